/*
 * Puts an escaped error before the operator as a modal dialog and keeps its raw text for the
 * clipboard. Translate() is the entry: a message containing CTB_ONLINE opens the list of
 * accounting inconsistencies, while another is worded by a server query and queued with its raw
 * form. exibePendentes() empties that queue one dialog at a time, and m_exibindo tells a nested
 * Translate() call that the loop is already running.
 */
#include "U_Erro.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStyle>
#include <QToolButton>

#include "ExibicaoModal.h"
#include "U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/db/Query.h"
#include "platform/ui/Messages.h"
#include "ui_U_Erro.h"

Q_LOGGING_CATEGORY(lcErro, "korva.dialogs.erro")

TF_Erro* F_Erro = nullptr;

namespace {

// White card with a navy edge and a light band on the left.
QPixmap fundo(const QSize& size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    QLinearGradient band(0, 0, 150, 0);
    band.setColorAt(0, QColor(210, 225, 245));
    band.setColorAt(1, Qt::white);
    p.fillRect(QRect(0, 0, 150, size.height()), band);
    p.setPen(QPen(QColor(0, 0, 128), 2));
    // The pen is 2 wide and centred on the outline: for a width of 400 the outline runs from 1 to
    // 399, so the stroke covers 0 to 2 and 398 to 400 and is not cut off.
    p.drawRect(QRect(QPoint(1, 1), size - QSize(2, 2)));
    return pixmap;
}

void executa(const QString& bloco) {
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(bloco);
    q.execSql();
}

}  // namespace

TF_Erro::TF_Erro(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::F_Erro>()) {
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    Image1 = m_ui->Image1;
    Image2 = m_ui->Image2;
    Memo1 = m_ui->Memo1;
    SpeedButton1 = m_ui->SpeedButton1;

    Image1->setPixmap(fundo(Image1->size()));
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(tr("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addAction(tr("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    Fechar1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // The popup menu belongs to the memo: its shortcut works there.
    Fechar1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    Memo1->addAction(Fechar1);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(Memo1->mapToGlobal(pos)); });

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { ui::guarded([this] { SpeedButton1Click(); }); });
    connect(Fechar1, &QAction::triggered, this, [this] { ui::guarded([this] { SpeedButton1Click(); }); });
    connect(Copiarinformaestcnicas1, &QAction::triggered, this,
            [this] { ui::guarded([this] { Copiarinformaestcnicas1Click(); }); });
}

// Defined here because the unique_ptr must see the complete Ui::F_Erro to delete it, and the
// header just declares that class.
TF_Erro::~TF_Erro() = default;

// Made at load time, before the host's language is known: follows the language set at DBSync.
void TF_Erro::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    // retranslateUi() covers the widgets of the form; the two menu actions are made in the
    // constructor, so their texts are set again by hand.
    m_ui->retranslateUi(this);
    Copiarinformaestcnicas1->setText(tr("Copiar informações técnicas"));
    Fechar1->setText(tr("Fechar"));
}

void TF_Erro::Translate(const QString& mensagem) {
    try {
        QString texto;
        try {
            if (mensagem.contains(QStringLiteral("CTB_ONLINE"))) {
                processaInconsistenciaContabil();
                return;
            }
            texto = mensagemServidor(mensagem);
        } catch (const std::exception& e) {
            // Without the server's wording the operator still reads the error as it came.
            qCWarning(lcErro).noquote() << "error handler fell back to the raw message:" << e.what();
            texto = mensagem;
        }
        // Appending before the test matters: if B and C arrive while A is shown, both calls return
        // at once and the outer loop shows B, then C.
        m_pendentes.append({texto, mensagem});
        // A handler that failed inside the open dialog's event loop: its error waits its turn.
        if (m_exibindo) return;
        exibePendentes();
    } catch (...) {
        qCCritical(lcErro).noquote() << "error handler failed on:" << mensagem;
    }
}

void TF_Erro::exibePendentes() {
    m_exibindo = true;
    // Clears the flag on any way out; were it left true, later errors would be queued and not
    // shown.
    const auto fim = qScopeGuard([this] { m_exibindo = false; });
    while (!m_pendentes.isEmpty()) {
        // Taken off the queue before it is shown, so an entry whose dialog fails is logged once
        // and not tried again.
        const Pendente pendente = m_pendentes.takeFirst();
        sMensagemTecnica = pendente.tecnica;
        Memo1->setPlainText(pendente.texto);
        try {
            exibe();
        } catch (...) {
            qCCritical(lcErro).noquote() << "error dialog failed on:" << pendente.tecnica;
        }
    }
}

QString TF_Erro::mensagemServidor(const QString& mensagem) const {
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(QStringLiteral("select korva.pkg_erro_mensagem_erro(:1) as mensagem from dual"));
    // Bound as a parameter, so quotes in the error text cannot break the statement.
    q.paramByName(QStringLiteral("1")).setText(mensagem);
    q.open();
    return q.fieldByName(QStringLiteral("mensagem")).asString();
}

// Runs the first block, shows the list if it has rows, then runs the closing block. An exception
// from the window is held in falha so that the closing block still runs, and is then rethrown;
// Translate() answers a std::exception with the raw message.
void TF_Erro::processaInconsistenciaContabil() {
    executa(QStringLiteral("DO $$BEGIN  PERFORM korva_fis.pkg_inconsistencia_contabil_grava_inconsistencia(); END;$$"));
    std::exception_ptr falha;
    try {
        TF_ProcessarContabilizacaoInconsistencia janela;
        janela.DS_Inconsistencia->open();
        if (janela.DS_Inconsistencia->recordCount() > 0) {
            dialogs::execModal(janela, {ui::MessageKind::Information, janela.windowTitle(), janela.totalRodape(),
                                        false, ui::Ok});
        }
    } catch (...) {
        falha = std::current_exception();
    }
    executa(QStringLiteral(
        "DO $$BEGIN  PERFORM korva_fis.pkg_inconsistencia_contabil_zera_inconsistencia(); "
        "DELETE FROM korva_fis.inconsistencia_contabilizacao; END;$$"));
    if (falha) std::rethrow_exception(falha);
}

void TF_Erro::exibe() {
    dialogs::execModal(*this, {ui::MessageKind::Error, windowTitle(), Memo1->toPlainText(), false, ui::Ok});
}

void TF_Erro::SpeedButton1Click() { done(QDialog::Accepted); }

// Each memo line gets its own line break and each entry one more, so memo A with technical text X
// gives the first heading, A, two blank lines, the second heading and X. An empty memo leaves just
// the two blank lines.
QString TF_Erro::informacoesTecnicas() const {
    QString exibida;
    const QString memo = Memo1->toPlainText();
    if (!memo.isEmpty()) {
        for (const QString& linha : memo.split(u'\n')) exibida += linha + u'\n';
    }
    const QStringList entradas{QStringLiteral("****** Mensagem Exibida ******"), exibida, QString(),
                               QStringLiteral("****** Mensagem Técnica ******"), sMensagemTecnica};
    QString texto;
    for (const QString& e : entradas) texto += e + u'\n';
    return texto;
}

void TF_Erro::Copiarinformaestcnicas1Click() { QGuiApplication::clipboard()->setText(informacoesTecnicas()); }
