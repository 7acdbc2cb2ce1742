// The four search dialogs on real rows of the plant database, driven as an operator drives them:
// the filter panel, Enter in the search box, title clicks, ticks, OK and Cancela.
#include <gtest/gtest.h>

#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "MessageRecorder.h"
#include "ModuloTest.h"
#include "dialogs/C_PesquisaGlobal.h"
#include "dialogs/C_PesquisaGlobal2.h"
#include "dialogs/C_PesquisaGlobal5.h"
#include "dialogs/C_PesquisaGlobal5Report.h"

namespace {

// Already ends in an order by, so a filter has to go in before it and a title click has to replace
// the order.
const QString kConsulta =
    QStringLiteral("select codigo, nome, ativo, cidade from public.pesquisa_teste order by codigo");

class PesquisaTest : public ModuloTest {
protected:
    // Hides the base version, so it must call it first: the plant database and the module
    // connection come from there.
    static void SetUpTestSuite() {
        ModuloTest::SetUpTestSuite();
        // The rows are picked to tell cases apart: Alface and alfafa differ in case, one cidade is
        // null, O'Brien holds a quote, and codigo 10 sorts differently as a number and as text.
        // Codes 1, 2 and 4 are active, 3 and 10 inactive.
        plant().exec(
            QStringLiteral("create table public.pesquisa_teste (codigo numeric, nome text, ativo numeric, cidade text);"
                           "insert into public.pesquisa_teste values (1, 'Alface', 1, 'Porto'), (2, 'alfafa', 1, null),"
                           " (3, 'O''Brien', 0, 'Lisboa'), (4, 'Batata', 1, 'Braga'), (10, 'Cebola roxa', 0, 'Porto');"
                           "grant select on public.pesquisa_teste to korva_user"));
    }

    // The recorder is shared by all tests, and several compare its whole list of texts.
    void SetUp() override { MessageRecorder::instance().clear(); }

    /// Runs `passo` once the dialog's own loop runs; a dialog still open afterwards is cancelled.
    static void noDialogo(QDialog& d, std::function<void()> passo) {
        // The zero timer fires when an event loop next runs, which is the one inside Open(). Call
        // this just before Open(): if Open() returned without a loop, the step would stay pending
        // and run in a later one.
        QTimer::singleShot(0, &d, [&d, passo] {
            passo();
            // Without this a step that leaves the dialog open would block the test for good.
            if (d.isVisible()) d.reject();
        });
    }

    /// The first column of every row the dialog shows, as text.
    static QStringList codigos(TPesquisaBase& d) {
        QStringList out;
        for (int r = 0; r < d.modelo().rowCount(); ++r) {
            // Found by name, so its place in the select does not matter, but the statement must
            // have a column called codigo.
            const int c = d.modelo().colunas().indexOf(QStringLiteral("codigo"));
            out << ModeloPesquisa::texto(d.modelo().valor(r, c));
        }
        return out;
    }

    static int linhasComeçandoPor(const QStringList& linhas, const QString& inicio) {
        int n = 0;
        for (const QString& l : linhas) n += l.startsWith(inicio) ? 1 : 0;
        return n;
    }

    static void escolher(QComboBox* combo, const QString& texto) {
        const int i = combo->findText(texto);
        // A failed assertion leaves only this helper; the calling step goes on with the old choice
        // in the combo.
        ASSERT_GE(i, 0) << texto.toStdString();
        combo->setCurrentIndex(i);
    }
};

// One search as the operator enters it, with the codes expected in the order of the query.
struct Filtro {
    const char* coluna;
    const char* operador;
    pesquisa::Caixa caixa;
    QString texto;
    QStringList esperados;
};

TEST_F(PesquisaTest, FilterByEachOperatorAndCaseModeKeepsTheValueAValue) {
    using pesquisa::Caixa;
    // Maiusculas and Minusculas ignore case: "alf" and "ALF" both find Alface (1) and alfafa (2),
    // while Identico finds only alfafa. The blanks around " 10 " do not count, and Iniciado reads
    // codigo as text, so "1" finds 1 and 10. The last two texts hold quotes and SQL, and must
    // simply match no name.
    const Filtro casos[] = {
        {"nome", "Contendo", Caixa::Maiusculas, "alf", {"1", "2"}},
        {"nome", "Contendo", Caixa::Minusculas, "ALF", {"1", "2"}},
        {"nome", "Contendo", Caixa::Identico, "alf", {"2"}},
        {"nome", "Iniciado", Caixa::Maiusculas, "a", {"1", "2"}},
        {"nome", "Finalizado", Caixa::Maiusculas, "ta", {"4"}},
        {"codigo", "=", Caixa::Identico, " 10 ", {"10"}},
        // Numbers compare as numbers: as text "10" would come before "3".
        {"codigo", ">", Caixa::Identico, "3", {"4", "10"}},
        {"codigo", "<=", Caixa::Identico, "2", {"1", "2"}},
        {"codigo", "<>", Caixa::Identico, "1", {"2", "3", "4", "10"}},
        {"codigo", "Iniciado", Caixa::Maiusculas, "1", {"1", "10"}},
        {"nome", "=", Caixa::Maiusculas, "o'brien", {"3"}},
        // An empty value still filters: a null in the column leaves the row out.
        {"cidade", "Contendo", Caixa::Maiusculas, "", {"1", "3", "4", "10"}},
        {"nome", "Contendo", Caixa::Identico, "x' or '1'='1", {}},
        {"nome", "=", Caixa::Identico, "'; drop table public.pesquisa_teste; --", {}},
    };
    // One dialog serves all cases, so a filter left over from the previous Open() would show up as
    // wrong rows.
    TF_PesquisaGlobal2 d;
    for (const Filtro& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2 [%3]").arg(c.coluna, c.operador, c.texto).toStdString());
        QStringList vistos;
        QStringList linhas;
        noDialogo(d, [&] {
            escolher(d.ComboBox1, c.coluna);
            escolher(d.ComboBox2, c.operador);
            (c.caixa == Caixa::Maiusculas   ? d.RadioMaiuscula
             : c.caixa == Caixa::Minusculas ? d.RadioMinuscula
                                            : d.RadioIdentico)
                ->setChecked(true);
            d.Word_Search->setText(c.texto);
            // Twice: the second search replaces the first one's filter line.
            d.B_Pesquisa->click();
            QTest::keyClick(d.Word_Search, Qt::Key_Return);
            // Rows and statement are copied while the dialog is still open, after the second
            // search.
            vistos = codigos(d);
            linhas = d.Query.sql();
        });
        // The step never accepts, so noDialogo cancels and the result is null.
        EXPECT_TRUE(d.Open(kConsulta, 1, 1, 1, pgWordSearch).isNull());
        EXPECT_EQ(vistos, c.esperados);
        // Two searches leave one WHERE line, not two.
        EXPECT_EQ(linhasComeçandoPor(linhas, "WHERE"), 1) << linhas.join('\n').toStdString();
        // The base query has no quote of its own, so one found here could only come from the typed
        // text.
        EXPECT_FALSE(linhas.join('\n').contains('\'')) << "the value is bound, never part of the statement";
    }
    // All five rows are still there after the text with the drop table.
    EXPECT_EQ(plant().scalar("select count(*) from public.pesquisa_teste").toInt(), 5);
    EXPECT_TRUE(MessageRecorder::instance().texts().isEmpty())
        << MessageRecorder::instance().texts().join('\n').toStdString();
}

TEST_F(PesquisaTest, Pesquisa2TitleClickOrdersAndTheFilterStaysOkReturnsTheResultField) {
    TF_PesquisaGlobal2 d;
    EXPECT_EQ(d.ComboBox2->itemText(0), QStringLiteral("Contendo"));
    QStringList aposTitulo;
    noDialogo(d, [&] {
        // The field numbers given to Open() count from 1: column 2 is nome, and the second
        // operator is Iniciado, after Contendo.
        EXPECT_EQ(d.ComboBox1->currentText(), QStringLiteral("nome"));
        EXPECT_EQ(d.ComboBox2->currentText(), QStringLiteral("Iniciado"));
        // Leaves out row 4, so four rows remain for the ordering.
        escolher(d.ComboBox2, "<>");
        d.RadioIdentico->setChecked(true);
        d.Word_Search->setText(QStringLiteral("Batata"));
        d.B_Pesquisa->click();
        QHeaderView* titulos = d.DBGrid1->horizontalHeader();
        // Clicks 5 pixels into the title of section 1 (nome), at half its height; the position is
        // relative to the header's viewport.
        QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {},
                          QPoint(titulos->sectionViewportPosition(1) + 5, titulos->height() / 2));
        aposTitulo = codigos(d);
        // Picks the second row in the new order; Enter in the grid then accepts it like OK.
        d.DBGrid1->setCurrentIndex(d.modelo().index(1, 0));
        QTest::keyClick(d.DBGrid1, Qt::Key_Return);
    });
    const QVariant escolhido = d.Open(kConsulta, 2, 2, 2, pgWordSearch);
    // Ordered by name, case as the server's collation orders it; Batata filtered out.
    EXPECT_EQ(aposTitulo.size(), 4);
    EXPECT_FALSE(aposTitulo.contains("4"));
    // The expected name is asked from the server with the same filter and order (offset 1 is the
    // second row), so the test does not depend on the collation.
    EXPECT_EQ(escolhido.toString(), plant()
                                        .scalar("select nome from public.pesquisa_teste where codigo <> 4 "
                                                "order by nome offset 1 limit 1")
                                        .toString());
}

TEST_F(PesquisaTest, Pesquisa5AcceptsASingleRowAtOnceAndHidesRowid) {
    TF_PesquisaGlobal5 d;
    EXPECT_EQ(d.ComboBox2->itemText(0), QStringLiteral("Iniciado"));
    // ctid is PostgreSQL's own row position; under the name rowid it becomes the technical column
    // the dialog must hide.
    const QString consulta = QStringLiteral("select ctid::text as rowid, codigo, nome from public.pesquisa_teste");
    // Several rows: the dialog stays open on the first row.
    QStringList colunasDaLista;
    bool rowidOculto = false;
    QString primeira;
    bool abertoAposVarias = false;
    noDialogo(d, [&] {
        // Collected from the combo to show that rowid is not offered as a filter either.
        for (int i = 0; i < d.ComboBox1->count(); ++i) colunasDaLista << d.ComboBox1->itemText(i);
        rowidOculto = d.DBGrid1->isColumnHidden(0);
        // The button is off while the search box is empty, and typing turns it on.
        EXPECT_FALSE(d.B_Pesquisa->isEnabled());
        d.Word_Search->setText(QStringLiteral("a"));
        EXPECT_TRUE(d.B_Pesquisa->isEnabled());
        escolher(d.ComboBox1, "nome");
        escolher(d.ComboBox2, "Contendo");
        // Four names contain an "a" in either case (all but O'Brien), so the dialog has no single
        // row to accept.
        QTest::keyClick(d.Word_Search, Qt::Key_Return);
        abertoAposVarias = d.isVisible();
        // Column 2 is nome, after rowid (0) and codigo (1).
        primeira = ModeloPesquisa::texto(d.modelo().valor(d.linhaAtual(), 2));
    });
    EXPECT_TRUE(d.Open(consulta, 3, 1, 1, pgWordSearch, QStringLiteral("nome")).isNull());
    EXPECT_EQ(colunasDaLista, (QStringList{"codigo", "nome"}));
    EXPECT_TRUE(rowidOculto);
    EXPECT_TRUE(abertoAposVarias);
    EXPECT_EQ(primeira, plant()
                            .scalar("select nome from public.pesquisa_teste where upper(nome) like '%A%' "
                                    "order by nome limit 1")
                            .toString());

    // One row: accepted at once, as if OK were pressed; Enter runs the search with the button off.
    noDialogo(d, [&] {
        escolher(d.ComboBox1, "nome");
        escolher(d.ComboBox2, "Iniciado");
        // Only Batata begins with "bat".
        d.Word_Search->setText(QStringLiteral("bat"));
        d.B_Pesquisa->setEnabled(false);
        QTest::keyClick(d.Word_Search, Qt::Key_Return);
    });
    // Nothing pressed OK, and a cancel by noDialogo would give null: a value here proves the
    // dialog accepted by itself.
    EXPECT_EQ(d.Open(consulta, 3, 1, 1, pgWordSearch, QString()).toString(), QStringLiteral("Batata"));

    // None: the dialog stays open.
    bool abertoSemLinhas = false;
    noDialogo(d, [&] {
        d.Word_Search->setText(QStringLiteral("zzz"));
        QTest::keyClick(d.Word_Search, Qt::Key_Return);
        // Read inside the step, before noDialogo cancels the dialog.
        abertoSemLinhas = d.isVisible();
    });
    EXPECT_TRUE(d.Open(consulta, 3, 2, 1, pgWordSearch, QString()).isNull());
    EXPECT_TRUE(abertoSemLinhas);
}

TEST_F(PesquisaTest, PesquisaGlobalModesTitleTogglesAndResultsOfTheLastChosenRow) {
    TF_PesquisaGlobal d;
    // The caller's statement carries the filter and compares with upper(nome), so lower-case
    // typing such as "alf" can only match if the dialog binds it in capitals.
    d.Query.setSql(QStringLiteral("select codigo, nome from public.pesquisa_teste where upper(nome) like :WordSearch"));
    d.WordSearch = true;
    // Counts from 1, so the result is nome.
    d.ResultField = 2;
    QStringList iniciado;
    QStringList ordens;
    noDialogo(d, [&] {
        EXPECT_EQ(codigos(d).size(), 5);  // the empty search box lists every row
        d.Word_Search->setText(QStringLiteral("alf"));
        d.RadioButton2->setChecked(true);
        QTest::keyClick(d.Word_Search, Qt::Key_Return);
        iniciado = codigos(d);
        d.Word_Search->setText(QStringLiteral("a"));
        // This mode finds the text anywhere: "a" brings Batata and Cebola roxa too, which the
        // start-of-name mode would miss.
        d.RadioButton1->setChecked(true);
        QTest::keyClick(d.Word_Search, Qt::Key_Return);
        // Repeated clicks on one title switch the direction: ascending, descending, ascending
        // again.
        for (int clique = 0; clique < 3; ++clique) {
            d.OrdenaGridPorTitulo(0);
            ordens << codigos(d).join(',');
        }
        // Second row of the last ascending order 1,2,4,10, which is codigo 2, alfafa.
        d.DBGrid1->setCurrentIndex(d.modelo().index(1, 0));
        d.B_OK->click();
    });
    EXPECT_EQ(d.Open().toString(), QStringLiteral("alfafa"));
    EXPECT_EQ(iniciado, (QStringList{"1", "2"}));
    EXPECT_EQ(ordens, (QStringList{"1,2,4,10", "10,4,2,1", "1,2,4,10"}));
    EXPECT_EQ(d.GetResults(1).toInt(), 2);
    EXPECT_EQ(d.GetResults(2).toString(), QStringLiteral("alfafa"));
    // The query has two columns; a position past the last gives null.
    EXPECT_TRUE(d.GetResults(3).isNull());

    // A cancelled search leaves the last chosen row's values.
    noDialogo(d, [&] { d.B_Cancela->click(); });
    // Open() itself reports the cancel with null, so a caller must look at its result before using
    // GetResults().
    EXPECT_TRUE(d.Open().isNull());
    EXPECT_EQ(d.GetResults(2).toString(), QStringLiteral("alfafa"));
}

TEST_F(PesquisaTest, PesquisaGlobalTitleClickThatBreaksTheStatementIsAFilterError) {
    TF_PesquisaGlobal d;
    // The order by of the sub-select ends up in the middle of the rewritten statement.
    d.Query.setSql(
        QStringLiteral("select codigo, nome from public.pesquisa_teste where codigo in "
                       "(select codigo from public.pesquisa_teste order by 1 limit 3)"));
    QStringList depois;
    noDialogo(d, [&] {
        // The rewritten statement fails on the server; the dialog must report it and stay usable.
        d.OrdenaGridPorTitulo(1);
        depois = codigos(d);
    });
    d.Open();
    // Comparing the whole list also proves the message came only once.
    EXPECT_EQ(MessageRecorder::instance().texts(), QStringList{"Erro no filtro!"});
    // The three rows from before the click are still shown.
    EXPECT_EQ(depois.size(), 3);
}

TEST_F(PesquisaTest, Pesquisa5ReportActiveAndInactiveFilter) {
    TF_PesquisaGlobal5Report d;
    d.parametrosPesquisa.Sql = QStringLiteral("select codigo, nome, ativo from public.pesquisa_teste order by codigo");
    QStringList ativos, nenhum, inativos, ambos;
    bool colunaAtivoOculta = false;
    noDialogo(d, [&] {
        // The search of the show runs once the dialog's loop has started.
        QTest::qWait(50);
        ativos = codigos(d);
        // Column 2 is ativo: it drives the two check boxes and is neither shown nor, as the count
        // of 2 below proves, offered as a filter.
        colunaAtivoOculta = d.DBGrid1->isColumnHidden(2);
        EXPECT_EQ(d.ComboBox1->count(), 2);
        // Ativos starts ticked, so this click leaves neither situation chosen: the dialog warns
        // and the old rows stay.
        d.chkAtivos->click();
        nenhum = codigos(d);
        // Now only Inativos is ticked; the next click on Ativos adds the others, for all five
        // rows.
        d.chkInativos->click();
        inativos = codigos(d);
        d.chkAtivos->click();
        ambos = codigos(d);
    });
    // A cancel gives an empty optional, not an empty list.
    EXPECT_FALSE(d.Open().has_value());
    EXPECT_EQ(ativos, (QStringList{"1", "2", "4"}));
    EXPECT_TRUE(colunaAtivoOculta);
    EXPECT_EQ(nenhum, ativos) << "no query without a situation";
    EXPECT_EQ(MessageRecorder::instance().texts(),
              QStringList{QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !")});
    EXPECT_EQ(inativos, (QStringList{"3", "10"}));
    EXPECT_EQ(ambos.size(), 5);
    EXPECT_TRUE(d.parametrosPesquisa.Sql.isEmpty()) << "the parameters are reset after every use";
}

TEST_F(PesquisaTest, Pesquisa5ReportMultipleSelectionReturnsTheTickedRows) {
    TF_PesquisaGlobal5Report d;
    // The constant column sel holds the ticks; it exists only in the result, not in the table.
    const QString consulta = QStringLiteral("select '0' as sel, codigo, nome from public.pesquisa_teste");
    d.parametrosPesquisa.Sql = consulta;
    d.parametrosPesquisa.utilizaMultiplasSelecao = true;
    d.parametrosPesquisa.DefaultField = 1;
    QStringList lista;
    noDialogo(d, [&] {
        QTest::qWait(50);
        EXPECT_TRUE(d.pnlMultiplasSelecao->isVisible());
        EXPECT_EQ(d.ComboBox1->itemText(0), QStringLiteral("codigo")) << "SEL is not a filter column";
        // The ticked rows go from all 5 to none, then rows 0 and 2, then the other three, and back
        // to 0 and 2. Two inversions in a row must restore the choice.
        d.b_SelecionarTodos->click();
        d.b_InverterSelecao->click();
        for (int r : {0, 2}) d.modelo().setData(d.modelo().index(r, 0), Qt::Checked, Qt::CheckStateRole);
        d.b_InverterSelecao->click();
        d.b_InverterSelecao->click();
        d.B_OK->click();
    });
    const std::optional<QStringList> escolhidos = d.Open();
    // Must hold before the optional is dereferenced below.
    ASSERT_TRUE(escolhidos.has_value());
    EXPECT_EQ(escolhidos->size(), 2);
    // row_number() counts from 1, so grid rows 0 and 2 are n 1 and 3.
    EXPECT_EQ(*escolhidos, plant().column("select codigo::text from (select codigo, row_number() over () n from "
                                          "public.pesquisa_teste) x where n in (1, 3) order by n"));
    EXPECT_EQ(plant().scalar("select count(*) from public.pesquisa_teste").toInt(), 5)
        << "the ticks never reach the server";

    // A query of one row returns it, ticked or not, without OK.
    d.parametrosPesquisa.Sql = consulta + QStringLiteral(" where codigo = 4");
    // Set again because Open() resets the parameters after each use.
    d.parametrosPesquisa.utilizaMultiplasSelecao = true;
    // No step is scheduled: the call has to return by itself, and a dialog that stayed open would
    // hang the test here.
    EXPECT_EQ(d.Open(), std::optional<QStringList>(QStringList{"4"}));
}

}  // namespace
