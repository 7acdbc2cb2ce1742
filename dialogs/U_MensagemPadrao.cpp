/*
 * Shows a message in a modal window above the others and returns the button that closed it.
 * showStandardMessageWindow() fills a new form, and showing it runs showEvent(), FormShow() and,
 * when asked for, TocaSomErro(). Sounds go through one shared output pointer, which gives way to
 * the speakers while it is null.
 */
#include "U_MensagemPadrao.h"

#include <cstdio>

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSoundEffect>
#include <QUrl>

#include "ExibicaoModal.h"
#include "ui_U_MensagemPadrao.h"

Q_LOGGING_CATEGORY(lcMensagemPadrao, "korva.dialogs.mensagem")

namespace {

class Speakers : public SoundOutput {
public:
    void play(const QString& fileName, QObject* owner) override {
        // The effect is a child of owner, so destroying the window also ends a sound still
        // playing.
        auto* effect = new QSoundEffect(owner);
        effect->setSource(QUrl::fromLocalFile(fileName));
        effect->play();  // starts once the file is loaded
    }
    void beep() override { QApplication::beep(); }
};

SoundOutput*& installedOutput() {
    static SoundOutput* output = nullptr;
    return output;
}


}  // namespace

// Keeps the bare pointer: an installed output must stay alive until it is replaced or nullptr is
// set.
void setSoundOutput(SoundOutput* output) { installedOutput() = output; }

SoundOutput& soundOutput() {
    static Speakers speakers;
    return installedOutput() ? *installedOutput() : speakers;
}

// The sound installed beside the programs, unless the plant names another.
QString errorSoundFile() {
    const QString arquivo = qEnvironmentVariable("KORVA_SOM_ERRO");
    // An empty variable counts as unset.
    return arquivo.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/Erro.wav") : arquivo;
}

TF_MensagemPadrao::TF_MensagemPadrao(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::F_MensagemPadrao>()) {
    m_ui->setupUi(this);
    // Dialog border without border icons, above every other window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    lblMsg = m_ui->lblMsg;
    btnOk = m_ui->btnOk;
    btnSim = m_ui->btnSim;
    btnNao = m_ui->btnNao;
    PlayerErro.FileName = errorSoundFile();
    connect(btnOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(btnSim, &QPushButton::clicked, this, [this] { done(ui::Yes); });
    connect(btnNao, &QPushButton::clicked, this, [this] { done(ui::No); });
}

TF_MensagemPadrao::~TF_MensagemPadrao() = default;

void TF_MensagemPadrao::TocaSomErro() {
    try {
        PlayerErro.Enabled = QFileInfo(PlayerErro.FileName).isFile();
        if (PlayerErro.Enabled) {
            soundOutput().play(PlayerErro.FileName, this);
        } else {
            soundOutput().beep();
        }
    } catch (const std::exception& e) {
        // The message matters more than its sound.
        qCWarning(lcMensagemPadrao) << "error sound:" << e.what();
    } catch (...) {
        qCWarning(lcMensagemPadrao) << "error sound failed";
    }
}

void TF_MensagemPadrao::FormShow() {
    if (DisparaSomErro) TocaSomErro();
    // Handles events already waiting, which can run other handlers before the show event returns.
    QCoreApplication::processEvents();
}

void TF_MensagemPadrao::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A station that echoes what it shows (KORVA_ECO_CONSOLE) echoes the message it waits on too.
    if (qEnvironmentVariableIntValue("KORVA_ECO_CONSOLE") == 1) {
        // simplified() folds line breaks and runs of spaces, so a message takes one output line.
        std::fprintf(stdout, "mensagem: %s\n", lblMsg->text().simplified().toUtf8().constData());
        // Flushed now, because the text could otherwise stay buffered while the dialog waits.
        std::fflush(stdout);
    }
    ui::guarded([this] { FormShow(); });
}

ui::Button showStandardMessageWindow(const ui::MessageRequest& request) {
    TF_MensagemPadrao form;
    // Zero or less keeps the font of the form.
    if (request.fontSize > 0) {
        QFont font = form.lblMsg->font();
        font.setPointSize(request.fontSize);
        form.lblMsg->setFont(font);
    }
    form.lblMsg->setText(request.text);
    // Has to be set before execModal(), since FormShow() reads it as the window appears.
    form.DisparaSomErro = request.errorSound;
    form.btnSim->hide();
    form.btnNao->hide();
    form.btnOk->show();
    const int result = dialogs::execModal(form);
    // The button handlers pass ui::Yes and ui::No to done(); a result that is neither is returned
    // as Ok.
    if (result == ui::Yes) return ui::Yes;
    if (result == ui::No) return ui::No;
    return ui::Ok;
}
