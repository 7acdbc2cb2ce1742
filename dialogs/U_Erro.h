#pragma once

#include <memory>

#include <QDialog>
#include <QList>
#include <QString>

namespace Ui {
class F_Erro;
}

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

/// The error dialog in which every error escaping an event handler ends: the server's wording of
/// the error, with the raw text kept as technical information; errors of the online accounting
/// integration list their inconsistencies instead.
class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* parent = nullptr);
    ~TF_Erro() override;

    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Copiarinformaestcnicas1 = nullptr;
    QAction* Fechar1 = nullptr;

    /// The raw message of the last ordinary error shown.
    QString sMensagemTecnica;

    /// The module's handler of escaping errors: shows the message modally, or lists the accounting
    /// inconsistencies. When the server cannot word the message (or the list cannot be shown) the
    /// raw message is shown. An error that arrives while the dialog is open is shown after it, in
    /// order. Window thread; never throws.
    void Translate(const QString& mensagem);
    void SpeedButton1Click();
    void Copiarinformaestcnicas1Click();
    /// What Copiarinformaestcnicas1Click puts on the clipboard.
    QString informacoesTecnicas() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    QString mensagemServidor(const QString& mensagem) const;
    void processaInconsistenciaContabil();
    void exibe();
    void exibePendentes();

    /// An error waiting for the dialog: its shown text and its raw message.
    struct Pendente {
        QString texto;
        QString tecnica;
    };
    QList<Pendente> m_pendentes;
    bool m_exibindo = false;

    std::unique_ptr<Ui::F_Erro> m_ui;
};

/// The module's one error dialog, from load to unload.
extern TF_Erro* F_Erro;
