// Whole lines end to end: the real host with the module against the demo plant on the private
// PostgreSQL, driven by the line simulators over pseudo-terminals and loopback sockets; each box's
// records checked afterwards.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include "LinhaDemo.h"

namespace {

class LinhasTest : public LinhaDemoTest {
protected:
    void SetUp() override {
        LinhaDemoTest::SetUp();
        // Labels go to a file of the label folder: these tests look at the records.
        plant->exec(QStringLiteral("update korva_pcp.parametro_balanca set porta_impressora_1 = '%1'")
                        .arg(pasta.filePath("etiquetas.zpl")));
        qputenv("KORVA_PASTA_ETIQUETAS", QFile::encodeName(pasta.path()));
    }

    static QString simulador() { return QStringLiteral(KORVA_SIMULADOR_PATH); }

    QTemporaryDir pasta;
};

QString erro(const char* texto) {
    return QString::fromUtf8(texto);
}

/// The Torfresma peer's replies, in order.
QStringList respostasTorfresma(Programa& sim) {
    QStringList respostas;
    for (const QString& l : sim.saida().split('\n')) {
        if (l.startsWith("RESPOSTA ") || l.startsWith("SEM RESPOSTA")) respostas << l.trimmed();
    }
    return respostas;
}

TEST_F(LinhasTest, SerialReaderAndScaleLine) {
    // Two pseudo-terminal pairs: the station's reader and scale, and the simulators' ends.
    portasSeriais(pasta);
    const QString leitor = pasta.filePath("leitor");
    const QString balanca = pasta.filePath("balanca");

    Programa* station = host(1);
    ASSERT_TRUE(station->esperarLinha("estado: ERP Disponível - Aguardando...")) << station->saida().toStdString();

    // One box every two seconds; its code arrives 0.7 s into its period, while the scale holds the
    // box's weight for the whole period.
    struct Caixa {
        QString codigo;
        double pesoKg;
        QString mensagem;
        QString preEtiqueta;
        QString linha;
    };
    const std::vector<Caixa> caixas{
        {"0001010101010000001R1012%", 18.5, "Gerado Lote Entrada", "1010000001", "1"},
        {"0001010101010000002R1012", 18.5,
         erro("ERROR_0019: Layout de etiqueta com diferença no tamanho de caracteres permitidos.: "
              "0001010101010000002R1012"),
         "", "1"},  // no line of its own: the record keeps the line of the box before it
        {"0001010101019999999R1012%", 18.5, erro("ERROR_0004: Código não gerado no encaixotamento (Caixa não existe)"),
         "", ""},
        {"0001010101010000001R1012%", 18.5,
         erro("ERROR_0005: Código com etiqueta de caixa gerada (Caixa já utilizada)"), "1010000001", "1"},
        {"0001010201010000002R1012%", 5.0, erro("ERROR_0008: Peso abaixo do permitido"), "1010000002", "1"},
        {"0001010101050000001R1012%", 18.5,
         erro("ERROR_0014: Linha de produção não está ativa ou não pertence a linha automática"), "1050000001", "5"},
        {"0001010101010001195R1012%", 18.5, erro("ERROR_0018: Coleta de amostra não realizada!"), "1010001195", "1"},
        {"0001010101010000003R1012%", 0, erro("ERROR_0002: Não leitura de peso na balança"), "1010000003", "1"},
        {"0009999991010000004R1012%", 18.5, erro("ERROR_0006: Código sem ordem de produção"), "1010000004", "1"},
        {"0001010101010000005R1012%", 18.5, "Gerado Lote Entrada", "1010000005", "1"},
    };
    QStringList roteiroLeitor;
    QStringList roteiroBalanca;
    for (size_t i = 0; i < caixas.size(); ++i) {
        roteiroLeitor << QStringLiteral("%1 %2").arg(i == 0 ? 700 : 2000).arg(caixas[i].codigo);
        roteiroBalanca << QStringLiteral("%1 2000").arg(caixas[i].pesoKg, 0, 'f', 3);
    }
    QStringList argsLeitor{"leitor", "--porta", leitor + "-sim"};
    for (const QString& l : roteiroLeitor) argsLeitor << "--linha" << l;
    QStringList argsBalanca{"balanca", "--porta", balanca + "-sim", "--intervalo-ms", "50"};
    for (const QString& l : roteiroBalanca) argsBalanca << "--linha" << l;
    Programa simBalanca(simulador(), argsBalanca);
    Programa simLeitor(simulador(), argsLeitor);
    ASSERT_TRUE(simLeitor.terminar()) << simLeitor.saida().toStdString();
    ASSERT_TRUE(simBalanca.terminar()) << simBalanca.saida().toStdString();
    QThread::msleep(1500);
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();

    QStringList esperado;
    for (const Caixa& c : caixas) esperado << c.mensagem + "|" + c.preEtiqueta + "|" + c.linha;
    EXPECT_EQ(registros(), esperado) << station->saida().toStdString();
    // The good boxes' lots: the weight less the box's tare, the pieces and the order of the day.
    EXPECT_EQ(plant->column("select le.peso || '|' || le.quantidade || '|' || le.tara_total || '|' || "
                            "(le.id_tabela_pcp = pa.id_tabela_pcp) from korva_pcp.lote_entrada le "
                            "join korva_pcp.producao_automatica pa using (id_lote_entrada) order by 1"),
              (QStringList{"17.5300|12|0.9700|true", "17.5300|12|0.9700|true"}));
    EXPECT_EQ(plant->scalar("select count(distinct numero_caixa) from korva_pcp.lote_entrada").toInt(), 2);
}

TEST_F(LinhasTest, AplipackLine) {
    const quint16 porta = portaLivre();
    plant->exec(
        QStringLiteral("update korva_pcp.linha_producao set port_automatizacao = %1 where id_linha_producao = 2")
            .arg(porta));
    // The server must listen before the station connects.
    QStringList args{"aplipack", "--porta-tcp", QString::number(porta)};
    const QStringList mensagens{
        "1500 AP2000001;101010012;18.50",  // good
        "800 AP2000001;101010012;18.50",   // the same message again: taken once
        "800 AP2000002;101020012;05.00",   // too light
        "800 AP0000000;101010012;18.50",   // no pre-label
        "800 AP2000003;101010012;00000",   // no weight
        "800 AP2999999;101010012;18.50",   // unknown pre-label
        "800 AP2000004;101030012;10.81",   // standard weight: 10.114 kg net is recorded as 10
    };
    for (const QString& m : mensagens) args << "--linha" << m;
    Programa sim(simulador(), args);
    ASSERT_TRUE(sim.esperarLinha("ESCUTANDO"));
    Programa* station = host(2);
    ASSERT_TRUE(sim.terminar()) << sim.saida().toStdString();
    QThread::msleep(1500);
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();

    EXPECT_EQ(registros(),
              (QStringList{"Gerado Lote Entrada|2000001|2", erro("ERROR_0008: Peso abaixo do permitido|2000002|2"),
                           erro("ERROR_0001: Não leitura de pré-etiqueta na balança|0|2"),
                           erro("ERROR_0002: Não leitura de peso na balança||2"),
                           erro("ERROR_0004: Código não gerado no encaixotamento (Caixa não existe)||"),
                           "Gerado Lote Entrada|2000004|2"}))
        << plant->column("select string_plc from korva_pcp.producao_automatica order by 1").join(" / ").toStdString();
    EXPECT_EQ(
        plant->column("select string_plc from korva_pcp.producao_automatica order by id_producao_automatica limit 1"),
        QStringList{"0001010100002000001R1012%18500g"});
    EXPECT_EQ(plant->column("select peso || '|' || coalesce(peso_padrao_real::text, '') from korva_pcp.lote_entrada "
                            "order by id_lote_entrada"),
              (QStringList{"17.5300|", "10.0000|10.1140"}));
}

// The conveyor's server goes away after a box and comes back: the station says so at once and
// connects again by itself, without the operator and without waiting for the periodic renewal.
TEST_F(LinhasTest, AnAplipackServerThatRestartsIsConnectedAgain) {
    const quint16 porta = portaLivre();
    plant->exec(
        QStringLiteral("update korva_pcp.linha_producao set port_automatizacao = %1 where id_linha_producao = 2")
            .arg(porta));
    const QStringList servidor{"aplipack", "--porta-tcp", QString::number(porta)};
    auto primeiro = std::make_unique<Programa>(simulador(), servidor + QStringList{"--linha", "1500 AP2000001;101010012;18.50"});
    ASSERT_TRUE(primeiro->esperarLinha("ESCUTANDO"));
    QProcessEnvironment env;
    env.insert("KORVA_RECONEXAO_MS", "300");
    Programa* station = host(2, false, env);
    ASSERT_TRUE(primeiro->terminar()) << primeiro->saida().toStdString();
    ASSERT_TRUE(station->esperarLinha(QStringLiteral("estado: Ligação perdida: servidor Aplipack 127.0.0.1:%1").arg(porta)))
        << station->saida().toStdString();
    primeiro.reset();
    Programa segundo(simulador(), servidor + QStringList{"--linha", "800 AP2000004;101030012;10.81"});
    ASSERT_TRUE(segundo.terminar()) << segundo.saida().toStdString() << station->saida().toStdString();
    QThread::msleep(1500);
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();
    EXPECT_EQ(registros(), (QStringList{"Gerado Lote Entrada|2000001|2", "Gerado Lote Entrada|2000004|2"}))
        << station->saida().toStdString();
}

TEST_F(LinhasTest, TorfresmaLine) {
    const quint16 porta = portaLivre();
    plant->exec(
        QStringLiteral("update korva_pcp.linha_producao set port_automatizacao = %1 where id_linha_producao = 3")
            .arg(porta));
    Programa* station = host(3);
    ASSERT_TRUE(station->esperarLinha("estado: ERP Disponível - Aguardando...")) << station->saida().toStdString();
    QStringList args{"torfresma",     "--host", "127.0.0.1", "--porta-tcp", QString::number(porta),
                     "--resposta-ms", "3000"};
    for (const char* q : {"100 0001010101030000001R1012%18500g", "100 0001010101030000001R1012%18500g",
                          "100 0001010201030000002R1012%05000g", "100 0001010101039999999R1012%18500g",
                          "100 0001010101030000003R1000%18500g", "100 0001010101030000004R1012%A8500g"}) {
        args << "--linha" << q;
    }
    Programa sim(simulador(), args);
    ASSERT_TRUE(sim.terminar()) << sim.saida().toStdString();
    QThread::msleep(500);
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();

    EXPECT_EQ(respostasTorfresma(sim),
              (QStringList{"RESPOSTA 200: Transação OK", "SEM RESPOSTA",
                           erro("RESPOSTA 400: ERROR_0008: Peso abaixo do permitido"),
                           erro("RESPOSTA 400: ERROR_0004: Código não gerado no encaixotamento (Caixa não existe)"),
                           erro("RESPOSTA 400: ERROR_0011: Quantidade de peças abaixo do permitido"),
                           erro("RESPOSTA 400: ERROR_0002: Não leitura de peso na balança")}))
        << sim.saida().toStdString();
    EXPECT_EQ(registros().size(), 5);
    EXPECT_EQ(plant->scalar("select count(*) from korva_pcp.lote_entrada").toInt(), 1);
}

// A good box costs the station at most sixteen statements once the line's settings have been
// read (its first box reads them), its transaction's begin and commit and the marks of its label
// and answer included; each box's count comes from the station's per-box timing lines.
TEST_F(LinhasTest, AGoodBoxAfterTheFirstCostsAtMostSixteenStatements) {
    const quint16 porta = portaLivre();
    plant->exec(
        QStringLiteral("update korva_pcp.linha_producao set port_automatizacao = %1 where id_linha_producao = 3;"
                       "update korva_pcp.item_tabela_pcp set quantidade_produzir = 1e9;"
                       "insert into korva_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto,"
                       "                                    data_criacao, amostra)"
                       "  select 1030005000 + n, 3, 101, korva.sysdate(), 'N' from generate_series(1, 8) n")
            .arg(porta));
    const QString tempos = pasta.filePath("tempos.csv");
    QProcessEnvironment env;
    env.insert("KORVA_TEMPOS_CAIXA", tempos);
    env.insert("KORVA_PAUSA_ETIQUETA_MS", "0");
    Programa* station = host(3, false, env);
    ASSERT_TRUE(station->esperarLinha("estado: ERP Disponível - Aguardando...")) << station->saida().toStdString();
    QStringList args{"torfresma",     "--host", "127.0.0.1", "--porta-tcp", QString::number(porta),
                     "--resposta-ms", "3000"};
    for (int n = 1; n <= 8; ++n) args << "--linha" << QStringLiteral("0 000101010%1R1012%18500g").arg(1030005000 + n);
    Programa sim(simulador(), args);
    ASSERT_TRUE(sim.terminar()) << sim.saida().toStdString();
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();
    ASSERT_EQ(respostasTorfresma(sim), QStringList(8, QStringLiteral("RESPOSTA 200: Transação OK")))
        << sim.saida().toStdString();

    QFile arquivo(tempos);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    QList<int> comandos;
    for (const QByteArray& linha : arquivo.readAll().split('\n')) {
        const QList<QByteArray> campos = linha.split(';');
        if (campos.size() < 5) continue;
        EXPECT_EQ(campos[1], "ok") << linha.toStdString();
        comandos << campos[4].toInt();
    }
    ASSERT_EQ(comandos.size(), 8);
    for (int i = 1; i < comandos.size(); ++i) EXPECT_LE(comandos[i], 16) << "caixa " << i + 1;
}

TEST_F(LinhasTest, TheHostsDefaultModalStationRunsUntilItIsStopped) {
    const quint16 porta = portaLivre();
    plant->exec(
        QStringLiteral("update korva_pcp.linha_producao set port_automatizacao = %1 where id_linha_producao = 3")
            .arg(porta));
    // On a real display, as in the plant.
    std::unique_ptr<Programa> xvfb;
    const QProcessEnvironment env = telaVirtual(xvfb);
    ASSERT_FALSE(env.isEmpty()) << xvfb->saida().toStdString();
    Programa* station = host(3, true, env);
    ASSERT_TRUE(station->esperarLinha("estado: ERP Disponível - Aguardando...")) << station->saida().toStdString();
    Programa sim(simulador(),
                 {"torfresma", "--host", "127.0.0.1", "--porta-tcp", QString::number(porta), "--resposta-ms", "3000",
                  "--linha", "300 0001010101030000001R1012%18500g", "--linha", "100 0001010201030000002R1012%05000g"});
    ASSERT_TRUE(sim.terminar()) << sim.saida().toStdString();
    QThread::msleep(500);
    // The modal window still runs its line: nothing stopped it.
    EXPECT_FALSE(station->saida().contains("estado: Parado")) << station->saida().toStdString();
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();

    EXPECT_EQ(respostasTorfresma(sim),
              (QStringList{"RESPOSTA 200: Transação OK", erro("RESPOSTA 400: ERROR_0008: Peso abaixo do permitido")}))
        << sim.saida().toStdString();
    EXPECT_EQ(registros(), (QStringList{"Gerado Lote Entrada|1030000001|3",
                                        erro("ERROR_0008: Peso abaixo do permitido|1030000002|3")}));
}

// The host's default modal station, and a non-modal one.
class ParadaComMensagemTest : public LinhasTest, public ::testing::WithParamInterface<bool> {};

// The printer is out of paper: the box's label job shows its message and the line waits for the
// operator. The host told to stop then ends cleanly, with the box recorded and its label failed; the
// box's error label, refused by the same printer, waits for no one.
TEST_P(ParadaComMensagemTest, TheHostToldToStopWhileALabelMessageWaitsForTheOperatorEndsCleanly) {
    const bool modal = GetParam();
    const quint16 porta = portaLivre();
    plant->exec(QStringLiteral("update korva_pcp.linha_producao set port_automatizacao = %1, imprime_etiqueta_erro = 1,"
                               " id_layout_pre_etq_erro = 3 where id_linha_producao = 3")
                    .arg(porta));
    impressora({"--estado", "sem-papel"});
    // The message is a window the operator closes, on a display as in the plant.
    std::unique_ptr<Programa> xvfb;
    const QProcessEnvironment env = telaVirtual(xvfb);
    ASSERT_FALSE(env.isEmpty()) << xvfb->saida().toStdString();
    Programa* station = host(3, modal, env);
    ASSERT_TRUE(station->esperarLinha("estado: ERP Disponível - Aguardando...")) << station->saida().toStdString();
    Programa sim(simulador(), {"torfresma", "--host", "127.0.0.1", "--porta-tcp", QString::number(porta),
                               "--resposta-ms", "60000", "--linha", "100 0001010101030000001R1012%18500g"});
    ASSERT_TRUE(station->esperarLinha("Linha aguardando o operador")) << station->saida().toStdString();
    ASSERT_TRUE(station->esperarLinha(QString::fromUtf8("mensagem: Impressora 127.0.0.1:")))
        << station->saida().toStdString();

    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();
    const QString e9992 = erro("ERROR_9992: Erro na impressão da etiqueta testeira|1030000001|3");
    EXPECT_EQ(registros(), (QStringList{"Gerado Lote Entrada|1030000001|3", e9992, e9992}))
        << station->saida().toStdString();
    EXPECT_EQ(plant->scalar("select count(*) from korva_pcp.lote_entrada").toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Modos, ParadaComMensagemTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Modal") : std::string("NonModal");
                         });

TEST_F(LinhasTest, StoppingTheHostReleasesAThreadHeldUpInAStatement) {
    const quint16 porta = portaLivre();
    plant->exec(
        QStringLiteral("update korva_pcp.linha_producao set port_automatizacao = %1 where id_linha_producao = 3")
            .arg(porta));
    QProcessEnvironment env;
    env.insert("KORVA_ESPERA_ENCERRAMENTO_MS", "1000");
    Programa* station = host(3, false, env);
    ASSERT_TRUE(station->esperarLinha("estado: ERP Disponível - Aguardando...")) << station->saida().toStdString();
    // Another session holds the products: the box's order lookup waits for them.
    pg_conn* bloqueio = plant->connectAdmin();
    TestDatabase::query(bloqueio, "begin; lock table korva_ven.produto in access exclusive mode");
    Programa sim(simulador(), {"torfresma", "--host", "127.0.0.1", "--porta-tcp", QString::number(porta),
                               "--resposta-ms", "500", "--linha", "100 0001010101030000001R1012%18500g"});
    QElapsedTimer t;
    t.start();
    while (plant->scalar("select count(*) from pg_stat_activity where wait_event_type = 'Lock' and "
                         "application_name = 'korva-host'")
                   .toInt() == 0 &&
           t.elapsed() < 20000) {
        QThread::msleep(50);
    }
    ASSERT_LT(t.elapsed(), 20000) << station->saida().toStdString();

    // The host is stopped while the thread waits: the statement is cancelled, the thread ends with
    // its record and the module is released as usual.
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();
    TestDatabase::query(bloqueio, "rollback");
    plant->disconnect(bloqueio);
    const QString saida = station->saida();
    EXPECT_TRUE(saida.contains("canceling statement due to user request")) << saida.toStdString();
    EXPECT_FALSE(saida.contains("LibExit:")) << saida.toStdString();
    EXPECT_EQ(plant
                  ->scalar("select count(*) from korva_pcp.producao_automatica where id_pre_etiqueta = 1030000001 "
                           "and id_lote_entrada is null")
                  .toInt(),
              1);
    EXPECT_EQ(plant->scalar("select count(*) from korva_pcp.lote_entrada").toInt(), 0);
}

TEST_F(LinhasTest, AnOversizedTorfresmaFrameIsAFailedBoxAndTheLineGoesOn) {
    const quint16 porta = portaLivre();
    plant->exec(
        QStringLiteral("update korva_pcp.linha_producao set port_automatizacao = %1 where id_linha_producao = 3")
            .arg(porta));
    Programa* station = host(3);
    ASSERT_TRUE(station->esperarLinha("estado: ERP Disponível - Aguardando...")) << station->saida().toStdString();
    const QString enorme = "0001010101030000001R1012%" + QString(5000, u'9') + "g";
    Programa sim(simulador(),
                 {"torfresma", "--host", "127.0.0.1", "--porta-tcp", QString::number(porta), "--resposta-ms", "3000",
                  "--linha", "100 " + enorme, "--linha", "100 0001010101030000001R1012%18500g"});
    ASSERT_TRUE(sim.terminar()) << sim.saida().toStdString();
    QThread::msleep(500);
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();

    EXPECT_EQ(respostasTorfresma(sim),
              (QStringList{erro("RESPOSTA 400: ERROR_0019: Layout de etiqueta com diferença no tamanho de caracteres "
                                "permitidos."),
                           "RESPOSTA 200: Transação OK"}))
        << station->saida().toStdString();
    // The frame is kept as far as its column holds it.
    EXPECT_EQ(plant->column("select length(string_plc) || '|' || coalesce(id_pre_etiqueta::text, '') from "
                            "korva_pcp.producao_automatica order by id_producao_automatica"),
              (QStringList{"4000|", "31|1030000001"}));
}

}  // namespace
