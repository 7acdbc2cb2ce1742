// The database server restarts under a running station: the box in hand is kept in the local
// file, the station stops and says why, and once the server is back it starts again without a
// new host. Runs against a PostgreSQL of its own (tests/support/cluster-proprio).
#include <QDirIterator>

#include "EstacaoDemo.h"
#include "ui_TF_ProducaoAutomatizada.h"

namespace {

class ReinicioBancoTest : public EstacaoDemoTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        // The server is stopped under these: never the cluster other suites share.
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("KORVA_CLUSTER_PROPRIO"))
            << "run through tests/support/cluster-proprio";
        EstacaoDemoTest::SetUp();
        qputenv("KORVA_PASTA_CAIXAS_NAO_GRAVADAS", naoGravadas.path().toLocal8Bit());
    }
    void TearDown() override {
        EstacaoDemoTest::TearDown();
        qunsetenv("KORVA_PASTA_CAIXAS_NAO_GRAVADAS");
    }

    static bool servidor(const QStringList& argumentos) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral(KORVA_SOURCE_DIR "/tests/support/pg-servidor"), argumentos);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    /// What the station kept in its local file of boxes not recorded.
    QString naoGravadasDoDia() {
        QString texto;
        QDirIterator it(naoGravadas.path(), {"caixas-nao-gravadas-*.txt"}, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly)) texto += QString::fromUtf8(f.readAll());
        }
        return texto;
    }

    QTemporaryDir naoGravadas;
};

TEST_P(ReinicioBancoTest, TheBoxInHandIsKeptAndTheStationStartsAgainOnceTheServerIsBack) {
    BalancaContinua escala(balanca);
    escala.pesar(18500);
    iniciar();
    ler(71);
    ASSERT_TRUE(esperarRegistros(1));
    ASSERT_TRUE(esperarProgresso("ERP Disponível - Aguardando..."));
    const QStringList antes = plant().column(
        "select row(p.*)::text from korva_pcp.producao_automatica p order by id_producao_automatica");

    ASSERT_TRUE(servidor({"parar", GetParam()}));
    ler(72);
    const auto monitor = [&] { return janela->componentes().mmMonitorar->toPlainText(); };
    ASSERT_TRUE(esperarProgresso("Parado: sem conexão com o banco de dados", 30000)) << monitor().toStdString();
    EXPECT_EQ(janela->componentes().btnInicio->text(), QStringLiteral("Iniciar"));
    EXPECT_TRUE(monitor().contains(QStringLiteral("Caixa não gravada no banco de dados; guardada em ")))
        << monitor().toStdString();
    EXPECT_TRUE(naoGravadasDoDia().contains(codigo(72))) << naoGravadasDoDia().toStdString();

    ASSERT_TRUE(servidor({"iniciar"}));
    // The operator starts the line again: the station's connection comes back by itself.
    MessageRecorder::instance().clear();
    QTest::mouseClick(janela->componentes().btnInicio, Qt::LeftButton);
    ASSERT_TRUE(esperarProgresso("ERP Disponível - Aguardando...")) << monitor().toStdString();
    ler(73);
    ASSERT_TRUE(esperarRegistros(2)) << monitor().toStdString();
    escala.desligar();
    EXPECT_EQ(registros(), (QStringList{"Gerado Lote Entrada|1010000071", "Gerado Lote Entrada|1010000073"}));
    // Nothing written before the restart changed.
    const QStringList depois = plant().column(
        "select row(p.*)::text from korva_pcp.producao_automatica p order by id_producao_automatica");
    ASSERT_EQ(depois.size(), 2);
    EXPECT_EQ(depois[0], antes[0]);
    // The restored connection reads the same settings: both boxes' lots alike but for their number.
    EXPECT_EQ(plant().column("select count(distinct (sequencial_produto, peso, tipo_movimento, especie_movimento, "
                             "data_producao))::text from korva_pcp.lote_entrada"),
              QStringList{"1"});
}

TEST_P(ReinicioBancoTest, AServerRestartedBetweenTwoBoxesLeavesTheLineRunning) {
    BalancaContinua escala(balanca);
    escala.pesar(18500);
    iniciar();
    ler(81);
    ASSERT_TRUE(esperarRegistros(1));
    ASSERT_TRUE(esperarProgresso("ERP Disponível - Aguardando..."));
    ASSERT_TRUE(servidor({"parar", GetParam()}));
    ASSERT_TRUE(servidor({"iniciar"}));
    // The next box finds its connection gone and a new one made before its first statement.
    ler(82);
    ASSERT_TRUE(esperarRegistros(2)) << janela->componentes().mmMonitorar->toPlainText().toStdString();
    escala.desligar();
    EXPECT_EQ(registros(), (QStringList{"Gerado Lote Entrada|1010000081", "Gerado Lote Entrada|1010000082"}));
    EXPECT_EQ(janela->componentes().btnInicio->text(), QStringLiteral("Parar"));
    EXPECT_TRUE(naoGravadasDoDia().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Paradas, ReinicioBancoTest, ::testing::Values("fast", "immediate"));

}  // namespace
