#pragma once

#include <memory>

#include <QDialog>
#include <QString>

#include "platform/ui/Messages.h"

namespace Ui {
class F_MensagemPadrao;
}

class QLabel;
class QObject;
class QPushButton;

/// Where the error sound goes: the speakers, or a test's recorder.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    /// Starts playing the file and returns at once; the player lives as long as owner.
    virtual void play(const QString& fileName, QObject* owner) = 0;
    /// The system's default beep.
    virtual void beep() = 0;
};

/// Installs the sound output (not owned); nullptr restores the speakers.
void setSoundOutput(SoundOutput* output);
SoundOutput& soundOutput();

/// The error sound file: KORVA_SOM_ERRO, by default Erro.wav installed beside the programs.
QString errorSoundFile();

/// Large always-on-top message window of the label jobs, with an optional error sound.
class TF_MensagemPadrao : public QDialog {
    Q_OBJECT
public:
    explicit TF_MensagemPadrao(QWidget* parent = nullptr);
    ~TF_MensagemPadrao() override;

    QLabel* lblMsg = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnSim = nullptr;
    QPushButton* btnNao = nullptr;

    /// The error sound's player: the file it plays and whether that file exists.
    struct TPlayerErro {
        QString FileName;
        bool Enabled = false;
    } PlayerErro;

    /// Play the error sound when the window is shown.
    bool DisparaSomErro = false;

    /// Plays the error sound without waiting, or beeps when the file is missing; never fails.
    void TocaSomErro();

protected:
    void FormShow();
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::F_MensagemPadrao> m_ui;
};


/// The standard message window for a request, shown modally. Window thread.
ui::Button showStandardMessageWindow(const ui::MessageRequest& request);
