/*
 * Drives the error dialog's Translate against a real test database and checks two paths. An
 * ordinary error gets its wording from a server function, lands in Memo1 beside the raw text, and
 * is shown. A message containing CTB_ONLINE instead saves the staged accounting inconsistencies,
 * lists them and clears them. Where a result appears depends on global state: with a modal runner
 * set, the dialog itself goes to that runner, otherwise a message reaches the recorder. The tests
 * also share a log table of package calls, so the fixture resets the log, the recorder and the
 * runner around each test.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "MessageRecorder.h"
#include "ModuloTest.h"
#include "WidgetTestSupport.h"
#include "dialogs/ExibicaoModal.h"
#include "dialogs/U_Erro.h"
#include "dialogs/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/Exception.h"
#include "platform/db/Query.h"
#include "platform/ui/Messages.h"

namespace {

// Runs on the module's Data_Base connection rather than through plant(), so that session-bound
// work takes place in the session the dialog uses.
void executa(const QString& sql) {
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(sql);
    q.execSql();
}

// Stages one inconsistency on the module's own session, as the accounting integration does.
void registraInconsistencia(const QString& documento) {
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(QStringLiteral("select korva_fis.pkg_inconsistencia_contabil_registrar(1, date '2024-05-10', 99, "
                            "'NFE', :documento, 'Conta contábil não parametrizada')"));
    // The document number is bound as a parameter; the other arguments are fixed, so rows staged
    // by one test differ only in this value.
    q.paramByName(QStringLiteral("documento")).setText(documento);
    q.execSql();
}

class ErroTest : public ModuloTest {
protected:
    // Renames the two package functions and puts wrappers under their old names. Each wrapper logs
    // its name and then calls the original, so behaviour stays the same while the calls become
    // visible. The grants are needed because a plain SQL function runs with its caller's rights,
    // so korva_user itself must be able to insert into the log and draw from its sequence.
    static void SetUpTestSuite() {
        ModuloTest::SetUpTestSuite();
        // Every call of the accounting package is written down, so the tests see what ran.
        plant().exec(QStringLiteral(
            "create table public.chamadas (n serial, nome text);"
            "grant insert on public.chamadas to korva_user;"
            "grant usage on sequence public.chamadas_n_seq to korva_user;"
            "alter function korva_fis.pkg_inconsistencia_contabil_grava_inconsistencia() rename to grava_original;"
            "alter function korva_fis.pkg_inconsistencia_contabil_zera_inconsistencia() rename to zera_original;"
            "create function korva_fis.pkg_inconsistencia_contabil_grava_inconsistencia() returns void "
            "language sql as $$ insert into public.chamadas (nome) values ('grava'); "
            "select korva_fis.grava_original() $$;"
            "create function korva_fis.pkg_inconsistencia_contabil_zera_inconsistencia() returns void "
            "language sql as $$ insert into public.chamadas (nome) values ('zera'); "
            "select korva_fis.zera_original() $$;"));
    }

    // Clears what an earlier test may have left in the log, the saved rows, the module's staged
    // rows and the recorder. The order matters, because the zera call writes to the log itself.
    void SetUp() override {
        plant().exec(QStringLiteral("truncate public.chamadas; delete from korva_fis.inconsistencia_contabilizacao"));
        executa(QStringLiteral("select korva_fis.pkg_inconsistencia_contabil_zera_inconsistencia()"));
        // The zera call above went through the logging wrapper. Without this second truncate the
        // log would start with an extra "zera", and expectations such as {"grava", "zera"} would
        // fail.
        plant().exec(QStringLiteral("truncate public.chamadas"));
        MessageRecorder::instance().clear();
    }
    // The runner is global and the tests' lambdas capture their own locals by reference, so it
    // must be removed before a later test can call it. Tests that set no runner also rely on it
    // being empty.
    void TearDown() override { dialogs::setModalRunner({}); }

    // Sorting by the serial column returns the names in the order the calls were made, so a test
    // can check sequence as well as presence.
    static QStringList chamadas() {
        return plant().column(QStringLiteral("select nome from public.chamadas order by n"));
    }
    // The table name is spliced into the text because an identifier can't be bound as a parameter;
    // pass only fixed names.
    static int linhas(const QString& tabela) {
        return plant().scalar(QStringLiteral("select count(*) from %1").arg(tabela)).toInt();
    }
    // Asks the server for its wording of a raw message, through the same function whose absence
    // makes the dialog fall back to the raw text.
    static QString traducao(const QString& mensagem) {
        db::Query q(QStringLiteral("Data_Base"));
        q.setSql(QStringLiteral("select korva.pkg_erro_mensagem_erro(:m) as t"));
        q.paramByName(QStringLiteral("m")).setText(mensagem);
        q.open();
        return q.fieldByName(QStringLiteral("t")).asString();
    }
    // Returns a copy, so each call is a new snapshot and a reference into the result must not
    // outlive the expression that uses it.
    static std::vector<ui::MessageRequest> mensagens() { return MessageRecorder::instance().messages(); }

    // GoogleTest builds a new fixture for each test, so Memo1 and sMensagemTecnica never carry
    // over. The dialog is constructed before SetUp runs.
    TF_Erro erro;
};

TEST_F(ErroTest, OrdinaryErrorShowsTheServersWordingAndKeepsTheRawText) {
    const QString bruta = QStringLiteral(
        "ERROR:  duplicate key value violates unique constraint \"empresa_pkey\"\nDETAIL:  Key (codigo_empresa)=(1)");
    const QString exibida = traducao(bruta);
    // Pins the literal wording first. Otherwise the later comparisons with exibida would also pass
    // if the server and the dialog both gave an empty or unchanged text.
    ASSERT_EQ(exibida, QStringLiteral("Registro já cadastrado: a chave informada já existe (empresa_pkey)."));

    erro.Translate(bruta);
    ASSERT_EQ(mensagens().size(), 1u);
    EXPECT_EQ(mensagens()[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(mensagens()[0].caption, QStringLiteral("Mensagem"));
    EXPECT_EQ(mensagens()[0].text, exibida);
    EXPECT_EQ(erro.Memo1->toPlainText(), exibida);
    // The technical text keeps the "ERROR:" prefix and the DETAIL line that the displayed wording
    // leaves out.
    EXPECT_EQ(erro.sMensagemTecnica, bruta);
    EXPECT_TRUE(chamadas().isEmpty());
}

TEST_F(ErroTest, TheDialogItselfIsShownModallyWhenWindowsAreReal) {
    int exibicoes = 0;
    // Stands in for the modal loop: it receives the dialog already filled, acts as the operator
    // would, and its return value becomes the modal result.
    dialogs::setModalRunner([&](QDialog& d) {
        ++exibicoes;
        EXPECT_EQ(&d, &erro);
        EXPECT_TRUE(d.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(erro.Memo1->toPlainText(), QStringLiteral("O campo DESCRICAO é obrigatório."));
        // The window must be shown and active before the key press, since focus and shortcuts
        // depend on the active window.
        EXPECT_TRUE(widgettest::showActive(d));
        erro.Memo1->setFocus();
        // Enter in the message box is the Fechar item's shortcut.
        QTest::keyClick(erro.Memo1, Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
        // Passes on the result set by closing through Enter, which the check for Accepted after
        // Translate relies on.
        return d.result();
    });
    // This raw text has no "ERROR:" prefix, and the server still recognises it, naming the column
    // in upper case: "descricao" becomes DESCRICAO.
    erro.Translate(QStringLiteral("null value in column \"descricao\" of relation \"produto\""));
    EXPECT_EQ(exibicoes, 1);
    EXPECT_EQ(erro.result(), QDialog::Accepted);
    // With a runner installed the dialog is the only display; a recorded message here would mean
    // the error was shown twice.
    EXPECT_TRUE(mensagens().empty());
    EXPECT_EQ(erro.SpeedButton1->text(), QStringLiteral("&OK"));
    const QStringList itens{erro.PopupMenu1->actions()[0]->text(), erro.PopupMenu1->actions()[1]->text()};
    EXPECT_EQ(itens, (QStringList{"Copiar informações técnicas", "Fechar"}));
}

// No runner is set, so both errors reach the recorder, while Memo1 and the technical text hold
// just the latest. For "ORA-20001: segunda falha\nlinha técnica" the wording drops both the code
// prefix and the second line, but the copied text keeps them under the technical heading.
TEST_F(ErroTest, TwoOrdinaryErrorsInARowShowOnlyTheSecond) {
    erro.Translate(QStringLiteral("ERROR:  primeira falha"));
    erro.Translate(QStringLiteral("ORA-20001: segunda falha\nlinha técnica"));
    ASSERT_EQ(mensagens().size(), 2u);
    EXPECT_EQ(mensagens()[0].text, QStringLiteral("primeira falha"));
    EXPECT_EQ(mensagens()[1].text, QStringLiteral("segunda falha"));
    EXPECT_EQ(erro.Memo1->toPlainText(), QStringLiteral("segunda falha"));

    erro.Copiarinformaestcnicas1->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("****** Mensagem Exibida ******\nsegunda falha\n\n\n"
                             "****** Mensagem Técnica ******\nORA-20001: segunda falha\nlinha técnica\n"));
}

// Checks that Translate can be re-entered: errors arriving while a dialog is open must wait,
// leaving that dialog's texts untouched, and then get a dialog each.
TEST_F(ErroTest, ErrorsRaisedWhileTheDialogIsOpenAreShownAfterItInOrder) {
    // The module's handler is this dialog, as DBSync installs it.
    ui::setExceptionHandler([this](const QString& m) { erro.Translate(m); });
    struct Exibicao {
        QString memo;
        QString tecnica;
        QString copiado;
    };
    std::vector<Exibicao> exibicoes;
    int aberturas = 0;
    dialogs::setModalRunner([&](QDialog& d) {
        EXPECT_EQ(&d, &erro);
        // The runner is called once per dialog, so only the first opening may raise the extra
        // errors; otherwise each dialog would queue more and the sequence would not end.
        if (aberturas++ == 0) {
            // Event handlers that fail while the first dialog's event loop runs.
            for (const char* falha : {"ORA-20001: segunda falha\nlinha técnica", "ERROR:  terceira falha"}) {
                // Queued rather than called directly, so the failure comes out of an event
                // handler. ui::guarded catches the exception and hands it to the installed
                // handler, which calls Translate again.
                QTimer::singleShot(
                    0, &erro, [falha] { ui::guarded([falha] { throw KorvaException(QString::fromUtf8(falha)); }); });
            }
            QEventLoop laco;
            // The quit is queued after both failures, so the nested loop handles them before it
            // ends. The first dialog's texts are recorded only after that, which would expose a
            // later error overwriting them.
            QTimer::singleShot(0, &laco, &QEventLoop::quit);
            laco.exec();
        }
        // What the operator sees and copies in this dialog.
        exibicoes.push_back({erro.Memo1->toPlainText(), erro.sMensagemTecnica, erro.informacoesTecnicas()});
        return int(QDialog::Accepted);
    });
    erro.Translate(QStringLiteral("ERROR:  primeira falha"));
    // The handler captures this fixture, so it is removed before the first ASSERT, which could
    // leave the test early.
    ui::setExceptionHandler({});

    ASSERT_EQ(exibicoes.size(), 3u);
    const std::pair<QString, QString> esperadas[] = {
        {QStringLiteral("primeira falha"), QStringLiteral("ERROR:  primeira falha")},
        {QStringLiteral("segunda falha"), QStringLiteral("ORA-20001: segunda falha\nlinha técnica")},
        {QStringLiteral("terceira falha"), QStringLiteral("ERROR:  terceira falha")},
    };
    for (size_t i = 0; i < exibicoes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(exibicoes[i].memo, esperadas[i].first);
        EXPECT_EQ(exibicoes[i].tecnica, esperadas[i].second);
        EXPECT_EQ(exibicoes[i].copiado, QStringLiteral("****** Mensagem Exibida ******\n") + esperadas[i].first +
                                            QStringLiteral("\n\n\n****** Mensagem Técnica ******\n") +
                                            esperadas[i].second + u'\n');
    }

    // Once the queue is empty the next error is shown at once.
    exibicoes.clear();
    dialogs::setModalRunner([&](QDialog&) {
        exibicoes.push_back({erro.Memo1->toPlainText(), erro.sMensagemTecnica, QString()});
        return int(QDialog::Accepted);
    });
    erro.Translate(QStringLiteral("ERROR:  quarta falha"));
    ASSERT_EQ(exibicoes.size(), 1u);
    EXPECT_EQ(exibicoes[0].memo, QStringLiteral("quarta falha"));
}

TEST_F(ErroTest, CopiedTextWithAnEmptyAndAOneLineMessage) {
    struct Case {
        QString memo;
        QString tecnica;
        QString copiado;
    };
    // Each memo line brings its own line break, so an empty memo adds none: three breaks follow
    // the first heading instead of the line's break plus two blank lines. The technical text
    // always gets one closing break, so an empty one leaves two after its heading.
    const Case cases[] = {
        {QString(), QStringLiteral("falha técnica"),
         QStringLiteral("****** Mensagem Exibida ******\n\n\n****** Mensagem Técnica ******\nfalha técnica\n")},
        {QStringLiteral("Uma linha"), QStringLiteral("ERRO: uma linha"),
         QStringLiteral(
             "****** Mensagem Exibida ******\nUma linha\n\n\n****** Mensagem Técnica ******\nERRO: uma linha\n")},
        {QStringLiteral("Linha 1\nLinha 2"), QString(),
         QStringLiteral("****** Mensagem Exibida ******\nLinha 1\nLinha 2\n\n\n****** Mensagem Técnica ******\n\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo.toStdString());
        // The two sources are set directly, skipping Translate, so the exact layout is tested
        // without the server's wording changing the input.
        erro.Memo1->setPlainText(c.memo);
        erro.sMensagemTecnica = c.tecnica;
        erro.Copiarinformaestcnicas1Click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copiado);
        EXPECT_EQ(erro.informacoesTecnicas(), c.copiado);
    }
}

TEST_F(ErroTest, CtbOnlineAnywhereListsTheInconsistenciesAndCleansUp) {
    // Leaves known texts in the dialog, so the end of the test can prove that the CTB_ONLINE path
    // doesn't touch them.
    erro.Translate(QStringLiteral("ERROR:  anterior"));
    MessageRecorder::instance().clear();
    registraInconsistencia(QStringLiteral("NF-1"));
    registraInconsistencia(QStringLiteral("NF-2"));

    int janelas = 0;
    dialogs::setModalRunner([&](QDialog& d) {
        ++janelas;
        // The reference form of dynamic_cast throws if a different dialog is shown, so the checks
        // below can't run on the wrong window.
        auto& janela = dynamic_cast<TF_ProcessarContabilizacaoInconsistencia&>(d);
        EXPECT_EQ(janela.DS_Inconsistencia->recordCount(), 2);
        EXPECT_EQ(janela.totalRodape(), QStringLiteral("Total:2"));
        // Checked while the window is open: the rows have been saved but not yet cleared. Running
        // zera any earlier would leave nothing to list.
        EXPECT_EQ(chamadas(), QStringList{"grava"});
        return int(QDialog::Accepted);
    });
    erro.Translate(QStringLiteral("ORA-20000: Falha na integração CTB_ONLINE: ver inconsistências"));
    EXPECT_EQ(janelas, 1);
    EXPECT_EQ(chamadas(), (QStringList{"grava", "zera"}));
    EXPECT_EQ(linhas(QStringLiteral("korva_fis.inconsistencia_contabilizacao")), 0);
    EXPECT_EQ(linhas(QStringLiteral("korva_fis.inconsistencia_pendente_linhas")), 0);
    // The error's own message is not shown, and the last ordinary error stays as it was.
    EXPECT_TRUE(mensagens().empty());
    EXPECT_EQ(erro.Memo1->toPlainText(), QStringLiteral("anterior"));
    EXPECT_EQ(erro.sMensagemTecnica, QStringLiteral("ERROR:  anterior"));
}

TEST_F(ErroTest, CtbOnlineWithoutRealWindowsTellsTheSinkInstead) {
    registraInconsistencia(QStringLiteral("NF-3"));
    // The marker alone is enough. Without a runner the list window is replaced by a message with
    // its title and its footer count, and the clean-up still runs.
    erro.Translate(QStringLiteral("CTB_ONLINE"));
    ASSERT_EQ(mensagens().size(), 1u);
    EXPECT_EQ(mensagens()[0].caption, QStringLiteral("Inconsistências Contábeis"));
    EXPECT_EQ(mensagens()[0].text, QStringLiteral("Total:1"));
    EXPECT_EQ(chamadas(), (QStringList{"grava", "zera"}));
}

TEST_F(ErroTest, CtbOnlineWithNothingRecordedShowsNoWindowButStillCleansUp) {
    int janelas = 0;
    // Counts openings; the returned number only satisfies the runner's int result, as no call is
    // expected.
    dialogs::setModalRunner([&](QDialog&) { return ++janelas; });
    erro.Translate(QStringLiteral("Falha CTB_ONLINE"));
    EXPECT_EQ(janelas, 0);
    EXPECT_TRUE(mensagens().empty());
    EXPECT_EQ(chamadas(), (QStringList{"grava", "zera"}));
}

// The marker is matched case-sensitively, so this text takes the ordinary path: neither package
// function runs and the staged row is still pending afterwards.
TEST_F(ErroTest, LowerCaseCtbOnlineIsAnOrdinaryError) {
    registraInconsistencia(QStringLiteral("NF-4"));
    erro.Translate(QStringLiteral("falha ctb_online na integração"));
    ASSERT_EQ(mensagens().size(), 1u);
    EXPECT_EQ(mensagens()[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(mensagens()[0].text, QStringLiteral("falha ctb_online na integração"));
    EXPECT_TRUE(chamadas().isEmpty());
    EXPECT_EQ(linhas(QStringLiteral("korva_fis.inconsistencia_pendente_linhas")), 1);
}

TEST_F(ErroTest, WhenTheServerCannotWordTheErrorTheRawMessageIsShown) {
    // Renaming the function makes the wording query fail, which forces the fallback to the raw
    // message, prefix included.
    plant().exec(QStringLiteral("alter function korva.pkg_erro_mensagem_erro(text) rename to mensagem_erro_fora"));
    erro.Translate(QStringLiteral("ERROR:  falha qualquer"));
    // Restored before any assertion, because the database outlives this test and a failed ASSERT
    // would otherwise leave later tests without the function.
    plant().exec(QStringLiteral("alter function korva.mensagem_erro_fora(text) rename to pkg_erro_mensagem_erro"));
    ASSERT_EQ(mensagens().size(), 1u);
    EXPECT_EQ(mensagens()[0].text, QStringLiteral("ERROR:  falha qualquer"));
    EXPECT_EQ(erro.Memo1->toPlainText(), QStringLiteral("ERROR:  falha qualquer"));
    EXPECT_EQ(erro.sMensagemTecnica, QStringLiteral("ERROR:  falha qualquer"));
}

TEST_F(ErroTest, WhenTheInconsistencyListFailsTheCleanUpRunsAndTheRawMessageIsShown) {
    registraInconsistencia(QStringLiteral("NF-5"));
    int dialogosErro = 0;
    // Fails only for the list window; the pointer cast gives null for the error dialog, which is
    // then counted. The return type is spelled out because the callback must yield int while the
    // last return is an enum value.
    dialogs::setModalRunner([&](QDialog& d) -> int {
        if (dynamic_cast<TF_ProcessarContabilizacaoInconsistencia*>(&d))
            throw std::runtime_error("janela indisponível");
        ++dialogosErro;
        EXPECT_EQ(&d, &erro);
        return QDialog::Accepted;
    });
    EXPECT_NO_THROW(erro.Translate(QStringLiteral("Falha CTB_ONLINE")));
    // zera must run even though the window threw; otherwise the saved rows would turn up in the
    // next list.
    EXPECT_EQ(chamadas(), (QStringList{"grava", "zera"}));
    EXPECT_EQ(linhas(QStringLiteral("korva_fis.inconsistencia_contabilizacao")), 0);
    EXPECT_EQ(dialogosErro, 1);
    EXPECT_EQ(erro.Memo1->toPlainText(), QStringLiteral("Falha CTB_ONLINE"));
    EXPECT_EQ(erro.sMensagemTecnica, QStringLiteral("Falha CTB_ONLINE"));

    // Even a failing dialog never lets an error out of the handler.
    dialogs::setModalRunner([](QDialog&) -> int { throw std::runtime_error("sem tela"); });
    EXPECT_NO_THROW(erro.Translate(QStringLiteral("ERROR:  outra")));
}

}  // namespace
