// The module in Spanish and English, offscreen against a real plant database: the station window,
// the error list and the error dialog speak the chosen language, windows made before the switch
// follow it, and what the database holds stays as it was written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "DbTest.h"
#include "MessageRecorder.h"
#include "PlantBuilder.h"
#include "PseudoTerminal.h"
#include "dialogs/C_PesquisaGlobal5Report.h"
#include "dialogs/ExibicaoModal.h"
#include "dialogs/MensagensOperador.h"
#include "dialogs/ReportViewer.h"
#include "dialogs/U_Erro.h"
#include "dialogs/U_Preview.h"
#include "module/U_Datamodule_Library.h"
#include "platform/report/TableReport.h"
#include "station/U_ProducaoAutomatizada.h"
#include "ui_TF_ProducaoAutomatizada.h"

namespace {

// Stored once by the suite setup as the message of the only production record, then looked for
// unchanged in the error dialog and in the station grid under both languages. Its ERROR_0005
// prefix is also the code of the error list row whose description is expected translated.
const QString kErroCaixaUtilizada =
    QStringLiteral("ERROR_0005: Código com etiqueta de caixa gerada (Caixa já utilizada)");

// The texts expected in one language, given to LanguageTest as its parameter. Both constants below
// fill it by position, and nearly all the fields are strings, so a field added or moved here has
// to move in both of them: a swap still compiles and shows only as a failed comparison.
struct Idioma {
    // Handed to SetActiveLanguage: 2 for Spanish and 3 for English. Portuguese is 1, as the button
    // test at the end uses it.
    int numero;
    // Also the suffix of the test's name, so it has to be unique and hold only letters, digits or
    // underscores.
    const char* nome;
    QString titulo;
    QString iniciar;
    QString aguardando;
    QString linhaProducao;
    QString errosGerais;
    QString monitorar;
    QStringList colunas;
    QString erroTitulo;
    QString erroOk;
    QString copiar;
    QString fechar;
    QString listaTitulo;
    QStringList listaColunas;
    QString descricaoCaixaUtilizada;
    QString sair;
    QString pesquisaOk;
    QString pesquisaAtivos;
    QString pesquisaIniciado;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Idioma. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Idioma& idioma, std::ostream* os) {
    *os << idioma.nome;
}

const Idioma kEspanhol{
    2,
    "Spanish",
    QStringLiteral("Producción automática - Conexión balanza/lector serie"),
    QStringLiteral("Iniciar"),
    QStringLiteral("Esperando el inicio del proceso..."),
    QStringLiteral("Línea de producción"),
    QStringLiteral("Errores generales"),
    QStringLiteral("Monitorear"),
    {"Registro", "Serial", "Producto", "Descripción", "Peso bruto", "Tara", "Peso neto", "Cant.", "OP", "Número",
     "Mensaje"},
    QStringLiteral("Mensaje"),
    QStringLiteral("&Aceptar"),
    QStringLiteral("Copiar información técnica"),
    QStringLiteral("Cerrar"),
    QStringLiteral("Tabla de errores del PLC / ERP"),
    {"Código DataMatrix", "Descripción del error", ""},
    QStringLiteral("Código con etiqueta de caja ya generada (caja ya utilizada)"),
    QStringLiteral("&Salir"),
    QStringLiteral("&Aceptar"),
    QStringLiteral("Activos"),
    QStringLiteral("Empieza por"),
};

const Idioma kIngles{
    3,
    "English",
    QStringLiteral("Automated Production - Scale/Serial Reader Connection"),
    QStringLiteral("Start"),
    QStringLiteral("Waiting for the process to start..."),
    QStringLiteral("Production Line"),
    QStringLiteral("General errors"),
    QStringLiteral("Monitor"),
    {"Recorded", "Serial", "Product", "Description", "Gross Weight", "Tare", "Net Weight", "Qty", "Order", "Number",
     "Message"},
    QStringLiteral("Message"),
    QStringLiteral("&OK"),
    QStringLiteral("Copy technical information"),
    QStringLiteral("Close"),
    QStringLiteral("PLC / ERP Error Table"),
    {"DataMatrix Code", "Error Description", ""},
    QStringLiteral("Code already has a box label (box already used)"),
    QStringLiteral("E&xit"),
    QStringLiteral("&OK"),
    QStringLiteral("Active"),
    QStringLiteral("Starts with"),
};

// Runs each TEST_P once per language. The plant's rows are written once for the whole suite, while
// the station's parameters are written again before each test, because the pseudo terminals belong
// to the fixture and GoogleTest makes a new fixture every time.
class LanguageTest : public DbTest, public ::testing::WithParamInterface<Idioma> {
protected:
    // A static function hides the base's one instead of overriding it, and GoogleTest calls only
    // this one, so the base's setup has to be called here, before plant() is used. The tests share
    // these rows: one that adds a production record would break the row count another one asserts.
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        PlantBuilder b(plant());
        b.empresa({});
        b.parametros({});
        b.linha({.id = 1, .descricao = "Linha 01 - Desossa"});
        b.produto({});
        b.preEtiqueta({.id = 1000000001});
        // The text lands inside a quoted SQL literal, so the constant must not hold a single
        // quote.
        plant().exec(QStringLiteral("insert into korva_pcp.producao_automatica (id_producao_automatica, "
                                    "id_linha_producao, id_pre_etiqueta, data_criacao, mensagem_erro) values "
                                    "(1, 1, 1000000001, korva.sysdate(), '%1')")
                         .arg(kErroCaixaUtilizada));
    }

    void SetUp() override {
        plant().exec(
            QStringLiteral("delete from korva_pcp.parametro_balanca_item; delete from korva_pcp.parametro_balanca"));
        // Written again with the paths of this test's own terminals; a row left by the previous
        // test would name terminals already destroyed with their fixture.
        PlantBuilder(plant()).estacao({.portaLeitor = leitor.caminho(), .portaBalanca = balanca.caminho()});
        qputenv("ClientName", "ESTACAO01");
        // The recorder is one shared instance, so messages of an earlier test would otherwise
        // still be in it.
        MessageRecorder::instance().clear();
    }

    void TearDown() override {
        // The runners set by the tests capture local variables by reference. Emptying the runner
        // here, which happens even when an ASSERT leaves the test early, keeps a later dialog from
        // calling into a finished test.
        dialogs::setModalRunner({});
        qunsetenv("ClientName");
    }

    // The language events are posted to the windows, as at DBSync.
    static void mudarIdioma(TLangDispatcher& idiomas, int numero) {
        idiomas.SetActiveLanguage(numero);
        // No event loop runs in a test body, so the posted events would stay queued and the next
        // check would read the old texts.
        QCoreApplication::sendPostedEvents();
    }

    PseudoTerminal leitor;
    PseudoTerminal balanca;
};

// The windows exist before the dispatcher does, and their texts are read three times: in
// Portuguese, in the chosen language, and in Portuguese again after the inner block has destroyed
// the dispatcher.
TEST_P(LanguageTest, WindowsMadeAtLoadTimeFollowTheLanguageSetAtDBSync) {
    const Idioma& idioma = GetParam();
    TF_Erro erro;
    TF_PesquisaGlobal5Report pesquisa;
    ASSERT_EQ(erro.windowTitle(), QStringLiteral("Mensagem"));
    ASSERT_EQ(pesquisa.B_OK->text(), QStringLiteral("&OK"));
    {
        TLangDispatcher idiomas;
        mudarIdioma(idiomas, idioma.numero);
        ASSERT_EQ(idiomas.ActiveLanguage(), idioma.numero);

        EXPECT_EQ(erro.windowTitle(), idioma.erroTitulo);
        EXPECT_EQ(erro.SpeedButton1->text(), idioma.erroOk);
        EXPECT_EQ(erro.Copiarinformaestcnicas1->text(), idioma.copiar);
        EXPECT_EQ(erro.Fechar1->text(), idioma.fechar);
        EXPECT_EQ(pesquisa.B_OK->text(), idioma.pesquisaOk);
        EXPECT_EQ(pesquisa.chkAtivos->text(), idioma.pesquisaAtivos);
        // The operator list shows names in the language and keeps the operator the filter uses.
        EXPECT_EQ(pesquisa.ComboBox2->itemText(0), idioma.pesquisaIniciado);
        EXPECT_EQ(pesquisa.ComboBox2->itemData(0).toString(), QStringLiteral("Iniciado"));

        // A box's error comes from the database as it was recorded: shown as it is.
        QString exibida;
        QString titulo;
        // Runs in place of the modal wait, reads the dialog while it is up and answers as if it
        // had been accepted. The cast to a reference throws if another kind of dialog arrives,
        // which fails the test.
        dialogs::setModalRunner([&](QDialog& d) {
            auto& janela = dynamic_cast<TF_Erro&>(d);
            exibida = janela.Memo1->toPlainText();
            titulo = janela.windowTitle();
            return int(QDialog::Accepted);
        });
        erro.Translate(kErroCaixaUtilizada);
        // If the dialog never ran, the captured text would still be empty and this would fail.
        // Looking for the message inside the text leaves room for anything the dialog puts around
        // it.
        EXPECT_TRUE(exibida.contains(kErroCaixaUtilizada)) << exibida.toStdString();
        EXPECT_EQ(titulo, idioma.erroTitulo);
    }
    // Back in Portuguese once the translation is gone.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(erro.windowTitle(), QStringLiteral("Mensagem"));
    EXPECT_EQ(erro.Copiarinformaestcnicas1->text(), QStringLiteral("Copiar informações técnicas"));
    EXPECT_EQ(pesquisa.chkAtivos->text(), QStringLiteral("Ativos"));
    EXPECT_EQ(pesquisa.ComboBox2->itemText(0), QStringLiteral("Iniciado"));
}

TEST_P(LanguageTest, StationWindowAndErrorListSpeakTheLanguageWhileRecordsStayAsWritten) {
    const Idioma& idioma = GetParam();
    TLangDispatcher idiomas;
    mudarIdioma(idiomas, idioma.numero);

    TF_ProducaoAutomatizada janela;
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    Ui::TF_ProducaoAutomatizada& ui = janela.componentes();

    EXPECT_EQ(janela.windowTitle(), idioma.titulo);
    EXPECT_EQ(ui.btnInicio->text(), idioma.iniciar);
    EXPECT_EQ(ui.edtprogresso->text(), idioma.aguardando);
    EXPECT_EQ(ui.Label1->text(), idioma.linhaProducao);
    EXPECT_EQ(ui.lblErrosGerais->text(), idioma.errosGerais);
    EXPECT_EQ(ui.cbMonitorar->text(), idioma.monitorar);
    QStringList colunas;
    const QAbstractItemModel* grade = ui.cxGrid1->model();
    // Titles are gathered in column order and compared as one list, so a missing, extra or moved
    // column fails as well as a wrong title.
    for (int c = 0; c < grade->columnCount(); ++c) colunas.append(grade->headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(colunas, idioma.colunas);

    // The suite's single record. An ASSERT, since the next check reads row 0.
    ASSERT_EQ(grade->rowCount(), 1);
    EXPECT_EQ(grade->index(0, TModeloGradeProducao::Mensagem).data().toString(), kErroCaixaUtilizada);

    // The error list opens in the language; its codes stay as the records carry them.
    int previews = 0;
    dialogs::setModalRunner([&](QDialog& d) {
        ++previews;
        auto& preview = dynamic_cast<TF_Preview&>(d);
        EXPECT_EQ(preview.B_Sair->text(), idioma.sair);
        const report::TableReport& lista = *preview.ppViewer1->report();
        EXPECT_EQ(lista.header().title, idioma.listaTitulo);
        QStringList titulos;
        for (const report::Column& c : lista.columns()) titulos.append(c.title);
        EXPECT_EQ(titulos, idioma.listaColunas);
        // Without this flag a list lacking ERROR_0005 would skip every row and pass without
        // comparing a description.
        bool achou = false;
        for (const auto& linha : lista.rows()) {
            if (linha.value(0).toString() != u"ERROR_0005") continue;
            achou = true;
            EXPECT_EQ(linha.value(1).toString(), idioma.descricaoCaixaUtilizada);
        }
        EXPECT_TRUE(achou);
        // Leaves through the dialog's own button, so the caller receives the result that the click
        // set.
        preview.B_Sair->click();
        return preview.result();
    });
    QTest::mouseClick(ui.btnTabelaErros, Qt::LeftButton);
    // The click is handled before mouseClick returns, so the count can be checked at once; 0 would
    // mean that the checks inside the runner never ran.
    EXPECT_EQ(previews, 1);

    // Started and stopped in the language: the button follows the state, not its text.
    janela.btnInicioClick();
    ASSERT_TRUE(janela.executando());
    // Idioma holds no text for the running state, so this only checks that the button no longer
    // offers to start.
    EXPECT_NE(ui.btnInicio->text(), idioma.iniciar);
    EXPECT_TRUE(janela.PararEAguardar(10000));
    EXPECT_FALSE(janela.executando());
    EXPECT_EQ(ui.btnInicio->text(), idioma.iniciar);
}

TEST_P(LanguageTest, AnOpenStationWindowFollowsALanguageSwitchAndKeepsItsProgress) {
    const Idioma& idioma = GetParam();
    TF_ProducaoAutomatizada janela;
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    Ui::TF_ProducaoAutomatizada& ui = janela.componentes();
    ASSERT_EQ(ui.edtprogresso->text(), QStringLiteral("Aguardando iniciar o processo..."));

    TLangDispatcher idiomas;
    mudarIdioma(idiomas, idioma.numero);

    EXPECT_EQ(janela.windowTitle(), idioma.titulo);
    EXPECT_EQ(ui.btnInicio->text(), idioma.iniciar);
    EXPECT_EQ(ui.Label1->text(), idioma.linhaProducao);
    // Compares with the last expected title, which holds while the message is the last column of
    // the grid.
    EXPECT_EQ(ui.cxGrid1->model()->headerData(TModeloGradeProducao::Mensagem, Qt::Horizontal).toString(),
              idioma.colunas.last());
    // The last status stays until the station says something new.
    EXPECT_EQ(ui.edtprogresso->text(), QStringLiteral("Aguardando iniciar o processo..."));
}

// The names end in /Spanish and /English instead of /0 and /1.
INSTANTIATE_TEST_SUITE_P(Idiomas, LanguageTest, ::testing::Values(kEspanhol, kIngles),
                         [](const auto& info) { return std::string(info.param.nome); });

// Qt's own buttons (a confirmation's Yes and No) speak the chosen language too, through the
// system's Qt translations; English is Qt's own.
TEST(QtTextsTest, ConfirmationButtonsSpeakTheActiveLanguage) {
    struct Caso {
        int idioma;
        QString sim;
        QString nao;
    };
    const Caso casos[] = {{1, QStringLiteral("&Sim"), QStringLiteral("&Não")},
                          {2, QStringLiteral("&Sí"), QStringLiteral("&No")},
                          {3, QStringLiteral("&Yes"), QStringLiteral("&No")}};
    // One dispatcher goes through the three languages in turn, so each case also checks that the
    // previous language's buttons were replaced.
    TLangDispatcher idiomas;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.idioma);
        // No posted events need delivering here: the box is made after the switch.
        idiomas.SetActiveLanguage(caso.idioma);
        QString sim, nao;
        // showMessage blocks until the box is answered, so the reading is queued beforehand and
        // runs in the box's own event loop. The references it captures are still alive then, as
        // this iteration is waiting inside showMessage.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            sim = box->button(QMessageBox::Yes)->text();
            nao = box->button(QMessageBox::No)->text();
            // Ends the modal loop, and is why the answer expected below is No in every language.
            box->button(QMessageBox::No)->click();
        });
        ui::WidgetMessageSink janelas;
        const ui::Button resposta = janelas.showMessage({.kind = ui::MessageKind::Confirmation,
                                                         .caption = QStringLiteral("Korva"),
                                                         .text = QStringLiteral("Continuar?"),
                                                         .yesNo = true});
        EXPECT_EQ(resposta, ui::No);
        // The ampersand marking the shortcut key is part of the button's text, so it is compared
        // too.
        EXPECT_EQ(sim, caso.sim);
        EXPECT_EQ(nao, caso.nao);
    }
}

}  // namespace
