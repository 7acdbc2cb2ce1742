// A line's traffic recorded by the real host while the simulators drive the demo plant, then played
// back with the simulator's replay against the host on a fresh demo plant: the same records come out.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "LinhaDemo.h"
#include "peripherals/Trafego.h"

namespace {

class GravacaoTrafegoTest : public LinhaDemoTest {
protected:
    void SetUp() override { novaPlanta(); }

    /// A fresh demo plant whose labels go to a file: these tests look at the records.
    void novaPlanta() {
        LinhaDemoTest::SetUp();
        plant->exec(QStringLiteral("update korva_pcp.parametro_balanca set porta_impressora_1 = '%1'")
                        .arg(pasta.filePath("etiquetas.zpl")));
        qputenv("KORVA_PASTA_ETIQUETAS", QFile::encodeName(pasta.path()));
    }

    static QString simulador() { return QStringLiteral(KORVA_SIMULADOR_PATH); }

    QProcessEnvironment gravando() const {
        QProcessEnvironment env;
        env.insert("KORVA_TRAFEGO_PASTA", gravacao.path());
        return env;
    }

    /// The recording's files of the line, oldest first.
    QStringList arquivos(int linha) const {
        QDir dir(gravacao.path());
        QStringList nomes = dir.entryList({QStringLiteral("linha-%1-*.txt").arg(linha)}, QDir::Files, QDir::Name);
        std::stable_partition(nomes.begin(), nomes.end(),
                              [](const QString& n) { return n.count(u'.') == 2; });  // rotated first
        QStringList caminhos;
        for (const QString& n : nomes) caminhos << dir.filePath(n);
        return caminhos;
    }

    QStringList argumentosReproducao(int linha) const {
        QStringList args{"reproduzir"};
        for (const QString& f : arquivos(linha)) args << "--arquivo" << f;
        return args;
    }

    /// Each box's record with its lot: message, pre-label, line, frame, and weight, pieces and tare.
    QStringList caixas() {
        return plant->column(
            "select pa.mensagem_erro || '|' || coalesce(pa.id_pre_etiqueta::text, '') || '|' || "
            "coalesce(pa.id_linha_producao::text, '') || '|' || coalesce(pa.string_plc, '') || '|' || "
            "coalesce(le.peso::text, '') || '|' || coalesce(le.quantidade::text, '') || '|' || "
            "coalesce(le.tara_total::text, '') from korva_pcp.producao_automatica pa "
            "left join korva_pcp.lote_entrada le using (id_lote_entrada) order by pa.id_producao_automatica");
    }

    /// The recorded records of one link and direction.
    QList<QByteArray> gravados(int linha, const QString& ligacao, bool enviados) const {
        QList<QByteArray> dados;
        for (const QString& f : arquivos(linha)) {
            for (const traffic::Record& r : traffic::readFile(f).records) {
                if (r.link == ligacao && r.sent == enviados) dados << r.data;
            }
        }
        return dados;
    }

    QTemporaryDir pasta;
    QTemporaryDir gravacao;
};

TEST_F(GravacaoTrafegoTest, ASerialReaderAndScaleLinePlaysBackToTheSameRecords) {
    portasSeriais(pasta);
    const QString leitor = pasta.filePath("leitor");
    const QString balanca = pasta.filePath("balanca");

    // Recorded: a good box, a light one, one without weight and a good one again.
    Programa* station = host(1, false, gravando());
    ASSERT_TRUE(station->esperarLinha("estado: ERP Disponível - Aguardando...")) << station->saida().toStdString();
    {
        Programa simBalanca(simulador(),
                            {"balanca", "--porta", balanca + "-sim", "--intervalo-ms", "50", "--linha", "18.500 2000",
                             "--linha", "5.000 2000", "--linha", "0 2000", "--linha", "18.500 2000"});
        Programa simLeitor(simulador(),
                           {"leitor", "--porta", leitor + "-sim", "--linha", "700 0001010101010000001R1012%", "--linha",
                            "2000 0001010201010000002R1012%", "--linha", "2000 0001010101010000003R1012%", "--linha",
                            "2000 0001010101010000005R1012%"});
        ASSERT_TRUE(simLeitor.terminar()) << simLeitor.saida().toStdString();
        ASSERT_TRUE(simBalanca.terminar()) << simBalanca.saida().toStdString();
    }
    QThread::msleep(1500);
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();
    const QStringList gravadas = caixas();
    ASSERT_EQ(gravadas.size(), 4) << station->saida().toStdString();
    EXPECT_TRUE(gravadas.first().startsWith("Gerado Lote Entrada|1010000001|1|")) << gravadas.join('\n').toStdString();
    EXPECT_EQ(plant->scalar("select count(*) from korva_pcp.lote_entrada").toInt(), 2);
    // The recording holds the reader's codes whole, as they came.
    QByteArray lidos;
    for (const QByteArray& d : gravados(1, "leitor", false)) lidos += d;
    QByteArray esperados;
    for (const char* codigo : {"0001010101010000001R1012%", "0001010201010000002R1012%", "0001010101010000003R1012%",
                               "0001010101010000005R1012%"}) {
        esperados += '\x02' + QByteArray(codigo) + '\r';
    }
    EXPECT_EQ(lidos, esperados);
    EXPECT_FALSE(gravados(1, "balanca", false).isEmpty());

    // Played back against the station on a fresh plant.
    novaPlanta();
    apontarPortasSeriais(pasta);
    station = host(1);
    ASSERT_TRUE(station->esperarLinha("estado: ERP Disponível - Aguardando...")) << station->saida().toStdString();
    Programa reproducao(
        simulador(), argumentosReproducao(1) + QStringList{"--leitor", leitor + "-sim", "--balanca", balanca + "-sim"});
    ASSERT_TRUE(reproducao.terminar()) << reproducao.saida().toStdString();
    QThread::msleep(1500);
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();
    EXPECT_EQ(caixas(), gravadas) << station->saida().toStdString();
}

TEST_F(GravacaoTrafegoTest, ASerialReaderAndNetworkScaleLinePlaysBackToTheSameRecords) {
    portasSeriais(pasta);
    const QString leitor = pasta.filePath("leitor");
    // The workstation weighs with its network scale, frames of 8 characters after STX.
    const auto balancaRede = [this](quint16 porta) {
        plant->exec(QStringLiteral("update korva_pcp.parametro_balanca_item set padrao = 0 where "
                                   "id_parametro_balanca_item = 101;"
                                   "update korva_pcp.parametro_balanca_item set padrao = 1, ip_porta = %1, "
                                   "tamanho_buffer = 8 where id_parametro_balanca_item = 102")
                        .arg(porta));
    };
    quint16 porta = portaLivre();
    balancaRede(porta);
    QStringList gravadas;
    {
        // One weight throughout: the scale's frames start when the station connects, the reader's
        // codes when the station waits, so only a steady weight gives each box a known one.
        Programa simBalanca(simulador(), {"balanca-rede", "--porta-tcp", QString::number(porta), "--intervalo-ms",
                                          "50", "--linha", "18.500 9000"});
        ASSERT_TRUE(simBalanca.esperarLinha("ESCUTANDO")) << simBalanca.saida().toStdString();
        Programa* station = host(1, false, gravando());
        ASSERT_TRUE(station->esperarLinha("estado: ERP Disponível - Aguardando...")) << station->saida().toStdString();
        Programa simLeitor(simulador(),
                           {"leitor", "--porta", leitor + "-sim", "--linha", "700 0001010101010000001R1012%", "--linha",
                            "1500 0001010201010000002R1012%", "--linha", "1500 0001010101010000001R1012%"});
        ASSERT_TRUE(simLeitor.terminar()) << simLeitor.saida().toStdString();
        QThread::msleep(1500);
        ASSERT_TRUE(station->interromper()) << station->saida().toStdString();
        gravadas = caixas();
    }
    // Two boxes weighed by the network scale (less the tare of 0.97 kg), and the first read again.
    ASSERT_EQ(gravadas,
              (QStringList{"Gerado Lote Entrada|1010000001|1|0001010101010000001R1012%18500g|17.5300|12|0.9700",
                           "Gerado Lote Entrada|1010000002|1|0001010201010000002R1012%18500g|17.5300|12|0.9700",
                           "ERROR_0005: Código com etiqueta de caixa gerada (Caixa já utilizada)|1010000001|1|"
                           "0001010101010000001R1012%18500g|||"}));
    EXPECT_TRUE(gravados(1, "balanca-rede", false).join().contains("\x02S018500\r"));

    novaPlanta();
    apontarPortasSeriais(pasta);
    porta = portaLivre();
    balancaRede(porta);
    Programa reproducao(simulador(), argumentosReproducao(1) + QStringList{"--leitor", leitor + "-sim", "--balanca-rede",
                                                                           QString::number(porta)});
    ASSERT_TRUE(reproducao.esperarLinha("ESCUTANDO")) << reproducao.saida().toStdString();
    Programa* station = host(1);
    ASSERT_TRUE(reproducao.terminar()) << reproducao.saida().toStdString();
    QThread::msleep(1500);
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();
    EXPECT_EQ(caixas(), gravadas) << reproducao.saida().toStdString();
}

TEST_F(GravacaoTrafegoTest, AnAplipackLinePlaysBackToTheSameRecords) {
    const auto apontar = [this](quint16 porta) {
        plant->exec(
            QStringLiteral("update korva_pcp.linha_producao set port_automatizacao = %1 where id_linha_producao = 2")
                .arg(porta));
    };
    quint16 porta = portaLivre();
    apontar(porta);
    {
        Programa sim(simulador(),
                     {"aplipack", "--porta-tcp", QString::number(porta), "--linha", "1500 AP2000001;101010012;18.50",
                      "--linha", "800 AP2000002;101020012;05.00", "--linha", "800 AP2000003;101010012;00000", "--linha",
                      "800 AP2000004;101030012;10.81"});
        ASSERT_TRUE(sim.esperarLinha("ESCUTANDO"));
        Programa* station = host(2, false, gravando());
        ASSERT_TRUE(sim.terminar()) << sim.saida().toStdString();
        QThread::msleep(1500);
        ASSERT_TRUE(station->interromper()) << station->saida().toStdString();
    }
    const QStringList gravadas = caixas();
    ASSERT_EQ(gravadas.size(), 4);
    EXPECT_EQ(gravados(2, "aplipack", false).join(),
              QByteArray("AP2000001;101010012;18.50AP2000002;101020012;05.00AP2000003;101010012;00000"
                         "AP2000004;101030012;10.81"));

    novaPlanta();
    porta = portaLivre();
    apontar(porta);
    Programa reproducao(simulador(), argumentosReproducao(2) + QStringList{"--aplipack", QString::number(porta)});
    ASSERT_TRUE(reproducao.esperarLinha("ESCUTANDO")) << reproducao.saida().toStdString();
    Programa* station = host(2);
    ASSERT_TRUE(reproducao.terminar()) << reproducao.saida().toStdString();
    QThread::msleep(1500);
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();
    EXPECT_EQ(caixas(), gravadas) << reproducao.saida().toStdString();
}

TEST_F(GravacaoTrafegoTest, ATorfresmaLinePlaysBackWaitingForEachReply) {
    const auto apontar = [this](quint16 porta) {
        plant->exec(
            QStringLiteral("update korva_pcp.linha_producao set port_automatizacao = %1 where id_linha_producao = 3")
                .arg(porta));
    };
    const auto respostas = [](Programa& sim) {
        QStringList r;
        for (const QString& l : sim.saida().split('\n')) {
            if (l.startsWith("RESPOSTA ") || l.startsWith("SEM RESPOSTA")) r << l.trimmed();
        }
        return r;
    };
    quint16 porta = portaLivre();
    apontar(porta);
    Programa* station = host(3, false, gravando());
    ASSERT_TRUE(station->esperarLinha("estado: ERP Disponível - Aguardando...")) << station->saida().toStdString();
    QStringList originais;
    {
        // The same frame twice: the second gets no reply, and the replay does not wait for one.
        Programa sim(simulador(),
                     {"torfresma", "--host", "127.0.0.1", "--porta-tcp", QString::number(porta), "--resposta-ms",
                      "3000", "--linha", "100 0001010101030000001R1012%18500g", "--linha",
                      "100 0001010101030000001R1012%18500g", "--linha", "100 0001010201030000002R1012%05000g"});
        ASSERT_TRUE(sim.terminar()) << sim.saida().toStdString();
        originais = respostas(sim);
    }
    QThread::msleep(500);
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();
    const QStringList gravadas = caixas();
    ASSERT_EQ(gravadas.size(), 2);
    EXPECT_EQ(gravados(3, "torfresma", true).size(), 2);

    novaPlanta();
    porta = portaLivre();
    apontar(porta);
    station = host(3);
    ASSERT_TRUE(station->esperarLinha("estado: ERP Disponível - Aguardando...")) << station->saida().toStdString();
    Programa reproducao(simulador(), argumentosReproducao(3) +
                                         QStringList{"--torfresma", QString::number(porta), "--resposta-ms", "3000"});
    ASSERT_TRUE(reproducao.terminar()) << reproducao.saida().toStdString();
    QThread::msleep(500);
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();
    EXPECT_EQ(caixas(), gravadas) << reproducao.saida().toStdString();
    // The replay waited for the two replies and for none after the repeated frame.
    QStringList reproduzidas = respostas(reproducao);
    EXPECT_EQ(reproduzidas, (QStringList{originais.value(0), originais.value(2)})) << reproducao.saida().toStdString();
    EXPECT_EQ(originais.value(1), "SEM RESPOSTA");
}

TEST_F(GravacaoTrafegoTest, AnAsuanLinesTagReadsPlayBackThroughTheController) {
    const auto controlador = [this](const QStringList& args) {
        auto clp =
            std::make_unique<Programa>(QStringLiteral(KORVA_CONTROLADOR_PATH),
                                       QStringList{"--porta-tcp", "0"} + args + QStringList{"--linha", "600000"});
        EXPECT_TRUE(clp->esperarLinha("ESCUTANDO")) << clp->saida().toStdString();
        const QString porta = QRegularExpression("ESCUTANDO 127\\.0\\.0\\.1:(\\d+)").match(clp->saida()).captured(1);
        plant->exec(
            QStringLiteral("update korva_pcp.parametro_balanca set plc_tag_server = '127.0.0.1:%1'").arg(porta));
        return clp;
    };
    const auto lidos = [](Programa& clp, int n) {
        QElapsedTimer t;
        t.start();
        while (clp.saida().count("\nLIDO") < n && t.elapsed() < kLimiteMs) clp.lerSaida(100);
        return clp.saida().count("\nLIDO") >= n;
    };
    QStringList gravadas;
    {
        // After the boxes the controller stays up.
        auto clp =
            controlador({"--linha", "500 0001010101040000001R1012%18500g", "--linha",
                         "300 0001010201040000003R1012%05000g", "--linha", "300 0001010201040000004R1012%21000g"});
        Programa* station = host(4, false, gravando());
        ASSERT_TRUE(lidos(*clp, 3)) << clp->saida().toStdString() << station->saida().toStdString();
        QThread::msleep(1500);
        ASSERT_TRUE(station->interromper()) << station->saida().toStdString();
        gravadas = caixas();
    }
    ASSERT_EQ(gravadas.size(), 3);
    // Each box's identification and the ready tag's writes are in the recording.
    EXPECT_EQ(gravados(4, "tags", false).count("99=1"), 3);
    EXPECT_FALSE(gravados(4, "tags", true).isEmpty());

    novaPlanta();
    const QString roteiro = pasta.filePath("controlador.txt");
    Programa conversao(simulador(), argumentosReproducao(4) + QStringList{"--roteiro-controlador", roteiro});
    ASSERT_TRUE(conversao.terminar()) << conversao.saida().toStdString();
    ASSERT_TRUE(conversao.saida().contains("ROTEIRO CONTROLADOR 3 caixas")) << conversao.saida().toStdString();
    auto clp = controlador({"--roteiro", roteiro});
    Programa* station = host(4);
    ASSERT_TRUE(lidos(*clp, 3)) << clp->saida().toStdString() << station->saida().toStdString();
    QThread::msleep(1500);
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();
    EXPECT_EQ(caixas(), gravadas) << clp->saida().toStdString();
}

}  // namespace
