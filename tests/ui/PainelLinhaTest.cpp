// The line's panel in the station window on the demo plant: records the station wrote and records
// of earlier in the day, read by the panel's own connection and drawn, and the operator's choice
// to show it kept by the workstation.
#include <QBarSet>
#include <QCheckBox>
#include <QDir>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QRegularExpression>
#include <QSettings>
#include <QTableWidget>
#include <QToolTip>

#include "EstacaoDemo.h"
#include "platform/Formats.h"
#include "station/PainelLinha.h"
#include "ui_TF_ProducaoAutomatizada.h"

namespace {

class PainelLinhaTest : public EstacaoDemoTest {
protected:
    void SetUp() override {
        EstacaoDemoTest::SetUp();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configuracao.path());
        qputenv("KORVA_PAINEL_INTERVALO_MS", "200");
    }
    void TearDown() override {
        EstacaoDemoTest::TearDown();
        qunsetenv("KORVA_PAINEL_INTERVALO_MS");
        plant().deslocarRelogio(QString());
    }

    /// A station window shown, not started, on the line given.
    void abrir(int linha = 1) {
        janela = std::make_unique<TF_ProducaoAutomatizada>();
        janela->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.get()));
        selecionarLinha(linha);
    }
    void selecionarLinha(int linha) {
        for (int i = 0; i < janela->linhas().size(); ++i) {
            if (janela->linhas()[i].value("id_linha_producao").toInt() == linha)
                janela->componentes().DBLookupComboBox1->setCurrentIndex(i);
        }
    }
    /// Waits for a reading begun after this call.
    bool esperarLeitura(int ms = 20000) {
        PainelLinha* painel = janela->painelLinha();
        const int antes = painel->leituras();
        return esperar([&] { return painel->leituras() >= antes + 2; }, ms);
    }

    QTemporaryDir configuracao;
};

QList<double> valores(const QBarSet* barras) {
    QList<double> v;
    for (int i = 0; i < barras->count(); ++i) v.append(barras->at(i));
    return v;
}

// The last hour of line 01 before the test's boxes: in the minute m minutes before noon, 8 + m % 5
// good boxes (Picanha, Contrafilé and Maminha in turn, a quarter kilo under, at and over their
// standard weight) and, every seventh minute, a box out of the weight range.
int boasHistorico(int m) {
    return m >= 1 && m <= 59 ? 8 + m % 5 : 0;
}
int falhasHistorico(int m) {
    return m >= 1 && m <= 59 && m % 7 == 0 ? 1 : 0;
}

TEST_F(PainelLinhaTest, ThePanelDrawsTheLinesRecordsAndTheStationsOwnTimes) {
    // The server's clock at noon; the records below are of the hour before, of the morning, of
    // another line and of yesterday.
    plant().relogioAs("12:00");
    plant().exec(
        "insert into korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, "
        "       id_linha_producao, producao)"
        "select 900000000 + m * 100 + i, 'H' || m || '-' || i, (array[100, 101, 105])[1 + i % 3],"
        "       (array[18.0, 20.0, 8.0])[1 + i % 3] + (i % 3 - 1) * 0.25, 1, 1"
        "  from generate_series(1, 59) m, generate_series(1, 12) i where i <= 8 + m % 5;"
        "insert into korva_pcp.producao_automatica (id_producao_automatica, id_linha_producao, id_lote_entrada,"
        "       data_criacao, mensagem_erro)"
        "select nextval('korva_pcp.sq_producao_automatica'), 1, le.id_lote_entrada,"
        "       current_date + time '12:00:30' - div(le.id_lote_entrada - 900000000, 100) * interval '1 minute',"
        "       'Gerado Lote Entrada'"
        "  from korva_pcp.lote_entrada le where le.id_lote_entrada >= 900000000 order by 1;"
        "insert into korva_pcp.producao_automatica (id_producao_automatica, id_linha_producao, data_criacao,"
        "       mensagem_erro)"
        "select nextval('korva_pcp.sq_producao_automatica'), 1, current_date + time '12:00:30' - m * interval "
        "'1 minute', 'ERROR_0003: Peso fora do range ou diferente com o primário'"
        "  from generate_series(7, 56, 7) m");
    const QString peso = QStringLiteral("ERROR_0002: Não leitura de peso na balança");
    plant().exec(
        QStringLiteral(
            "insert into korva_pcp.producao_automatica (id_producao_automatica, id_linha_producao, "
            "data_criacao, mensagem_erro) "
            "select nextval('korva_pcp.sq_producao_automatica'), v.linha, v.quando, v.mensagem "
            "  from (values (1, current_date + time '11:50:10', '%1'), (1, current_date + time '11:50:40', '%1'),"
            "               (1, current_date + time '09:00', 'ERROR_0008: Peso abaixo do permitido'),"
            "               (2, current_date + time '11:55', '%1'),"
            "               (1, current_date - 1 + time '11:58', '%1')) v(linha, quando, mensagem)")
            .arg(peso));
    const qsizetype anteriores = registros().size();
    BalancaContinua escala(balanca);
    iniciar();
    escala.pesar(18500);
    ler(41);
    ASSERT_TRUE(esperarRegistros(int(anteriores) + 1));
    ler(42);
    ASSERT_TRUE(esperarRegistros(int(anteriores) + 2));
    // A pre-label read again is a box already used: a failure the station records.
    ler(41);
    ASSERT_TRUE(esperarRegistros(int(anteriores) + 3));
    escala.desligar();
    const QStringList daEstacao = registros().mid(anteriores);
    ASSERT_EQ(daEstacao.size(), 3);
    EXPECT_EQ(daEstacao[0], "Gerado Lote Entrada|1010000041");
    EXPECT_EQ(daEstacao[1], "Gerado Lote Entrada|1010000042");
    EXPECT_TRUE(daEstacao[2].startsWith("ERROR_0005")) << daEstacao[2].toStdString();
    // Every box the line handled has its own time, the failure's too.
    ASSERT_TRUE(esperar([&] { return janela->estado()->temposCaixa.tempos().size() == 3; }, 10000));

    PainelLinha* painel = janela->painelLinha();
    ASSERT_FALSE(painel->isVisible());
    QTest::mouseClick(janela->opcaoPainel(), Qt::LeftButton);
    ASSERT_TRUE(painel->isVisible());
    ASSERT_TRUE(esperarLeitura());
    const painel::Figuras& f = painel->figuras();

    // Boxes per minute: the hour before noon as recorded, the two weight failures ten minutes
    // back, the station's boxes in the minute it runs (noon, or the next one or two if the boxes
    // above crossed a minute); the morning's failure is outside the hour, line 02's and yesterday's
    // are not this line's day. The line's pace is the demo's 12 boxes a minute.
    QLineSeries* boas = painel->serieBoas();
    QLineSeries* falhas = painel->serieFalhas();
    ASSERT_EQ(boas->count(), 60);
    ASSERT_EQ(falhas->count(), 60);
    const auto confere = [&](int passados) {
        double boasAgora = 0;
        double falhasAgora = 0;
        for (int i = 0; i < 60; ++i) {
            const int atras = -int(boas->at(i).x());
            if (atras <= passados) {
                boasAgora += boas->at(i).y();
                falhasAgora += falhas->at(i).y();
                continue;
            }
            const int m = atras - passados;
            if (boas->at(i).y() != boasHistorico(m)) return false;
            if (falhas->at(i).y() != falhasHistorico(m) + (m == 10 ? 2 : 0)) return false;
        }
        return boasAgora == 2 && falhasAgora == 1;
    };
    EXPECT_TRUE(confere(0) || confere(1) || confere(2));
    ASSERT_EQ(painel->serieRitmo()->count(), 2);
    EXPECT_EQ(painel->serieRitmo()->at(0).y(), 12);
    EXPECT_EQ(painel->serieRitmo()->at(1).y(), 12);

    // The day's failures by code, most frequent first, and the share of good boxes.
    ASSERT_EQ(f.falhas.size(), 4);
    EXPECT_EQ(f.falhas[0].codigo, "ERROR_0003");
    EXPECT_EQ(f.falhas[1].codigo, "ERROR_0002");
    EXPECT_EQ(f.falhas[2].codigo, "ERROR_0005");
    EXPECT_EQ(f.falhas[3].codigo, "ERROR_0008");
    // Drawn from the bottom up.
    EXPECT_EQ(valores(painel->barrasFalhas()), (QList<double>{1, 1, 2, 8}));
    emit painel->barrasFalhas()->hovered(true, 2);
    EXPECT_TRUE(QToolTip::text().contains("Não leitura de peso na balança")) << QToolTip::text().toStdString();
    QToolTip::hideText();
    int boasDoDia = 2;
    for (int m = 1; m <= 59; ++m) boasDoDia += boasHistorico(m);
    EXPECT_EQ(f.boasDia, boasDoDia);
    EXPECT_EQ(f.falhasDia, 12);
    ASSERT_EQ(painel->serieParcela()->count(), 2);
    EXPECT_EQ(painel->serieParcela()->slices()[0]->value(), boasDoDia);
    EXPECT_EQ(painel->serieParcela()->slices()[1]->value(), 12);

    // The station's own time per box against the 5 s the pace allows.
    const QList<qint64> tempos = janela->estado()->temposCaixa.tempos();
    EXPECT_EQ(f.amostrasTempo, 3);
    EXPECT_EQ(f.p50Ms, double(*painel::percentil(tempos, 50)) / 1000.0);
    EXPECT_EQ(f.p95Ms, double(*painel::percentil(tempos, 95)) / 1000.0);
    EXPECT_EQ(valores(painel->barrasTempo()), (QList<double>{*f.p50Ms, *f.p95Ms, 5000}));
    EXPECT_TRUE(painel->rotuloTempo()->text().contains(FormatarNumero(*f.p95Ms, QStringLiteral("#,##0.0"))))
        << painel->rotuloTempo()->text().toStdString();
    EXPECT_TRUE(painel->rotuloImpressora()->text().contains(pasta.filePath("etiquetas.zpl")));

    // The day's totals per product, as the boxes' entry lots hold them.
    const QStringList esperado = plant().column(
        "select p.codigo_produto || '|' || count(*) || '|' || to_char(sum(le.peso), 'FM999990.000') || '|' ||"
        "       to_char(p.peso_liquido, 'FM999990.000')"
        "  from korva_pcp.lote_entrada le join korva_ven.produto p on p.sequencial_produto = le.sequencial_produto"
        " group by p.codigo_produto, p.peso_liquido order by p.codigo_produto");
    ASSERT_EQ(esperado.size(), 3) << esperado.join('\n').toStdString();
    QTableWidget* tabela = painel->tabelaProdutos();
    ASSERT_EQ(tabela->rowCount(), esperado.size());
    // Weights as the plant writes them, like the grid: "3.194,560".
    const auto kg = [](double v) { return FormatarNumero(v, QStringLiteral("#,##0.000")); };
    for (int r = 0; r < tabela->rowCount(); ++r) {
        const QStringList e = esperado[r].split('|');
        EXPECT_EQ(tabela->item(r, 0)->text(), e[0]);
        EXPECT_EQ(tabela->item(r, 2)->text(), e[1]);
        EXPECT_EQ(tabela->item(r, 3)->text(), kg(e[2].toDouble()));
        EXPECT_EQ(tabela->item(r, 4)->text(), kg(e[2].toDouble() / e[1].toDouble()));
        EXPECT_EQ(tabela->item(r, 5)->text(), kg(e[3].toDouble()));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{3})*,[0-9]{3}$"))
                        .match(tabela->item(r, 3)->text())
                        .hasMatch())
            << tabela->item(r, 3)->text().toStdString();
    }

    // The panel's picture, in a window of a station's screen: kept with the test's artifacts, and
    // where KORVA_FOTO_PAINEL names.
    janela->showNormal();
    janela->resize(1280, 900);
    ASSERT_TRUE(esperarLeitura());
    const QPixmap foto = painel->grab();
    ASSERT_FALSE(foto.isNull());
    EXPECT_EQ(foto.deviceIndependentSize().toSize(), painel->size());
    QDir().mkpath(QStringLiteral(KORVA_ARTIFACTS_DIR));
    EXPECT_TRUE(foto.save(QStringLiteral(KORVA_ARTIFACTS_DIR "/painel-linha.png")));
    const QString destino = qEnvironmentVariable("KORVA_FOTO_PAINEL");
    if (!destino.isEmpty()) EXPECT_TRUE(foto.save(destino));
}

TEST_F(PainelLinhaTest, TheShowOrHideChoiceIsTheWorkstationsAndSurvivesANewWindow) {
    abrir();
    PainelLinha* painel = janela->painelLinha();
    QTableView* grade = janela->componentes().cxGrid1;
    EXPECT_FALSE(janela->opcaoPainel()->isChecked());
    EXPECT_FALSE(painel->isVisible());
    esperar([] { return false; }, 200);
    const QRect gradeSemPainel = grade->geometry();

    QTest::mouseClick(janela->opcaoPainel(), Qt::LeftButton);
    ASSERT_TRUE(painel->isVisible());
    ASSERT_TRUE(esperarLeitura());
    EXPECT_EQ(painel->serieRitmo()->count(), 2);
    // A line without a nominal pace draws none.
    selecionarLinha(3);
    ASSERT_TRUE(esperarLeitura());
    EXPECT_EQ(painel->serieRitmo()->count(), 0);
    EXPECT_FALSE(painel->figuras().intervaloPermitidoMs.has_value());
    EXPECT_EQ(valores(painel->barrasTempo()), (QList<double>{0, 0, 0}));

    // Hidden again, the window is laid out as without the panel.
    QTest::mouseClick(janela->opcaoPainel(), Qt::LeftButton);
    EXPECT_FALSE(painel->isVisible());
    EXPECT_TRUE(esperar([&] { return grade->geometry() == gradeSemPainel; }, 5000))
        << grade->geometry().height() << " " << gradeSemPainel.height();
    QTest::mouseClick(janela->opcaoPainel(), Qt::LeftButton);
    ASSERT_TRUE(painel->isVisible());

    // The same workstation's next window opens with the panel; another workstation's does not.
    janela.reset();
    abrir();
    EXPECT_TRUE(janela->opcaoPainel()->isChecked());
    EXPECT_TRUE(janela->painelLinha()->isVisible());
    ASSERT_TRUE(esperarLeitura());
    janela.reset();
    qputenv("ClientName", "ESTACAO02");
    abrir();
    EXPECT_FALSE(janela->opcaoPainel()->isChecked());
    EXPECT_FALSE(janela->painelLinha()->isVisible());
}

}  // namespace
