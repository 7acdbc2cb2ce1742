// "Asuan" lines end to end: the real host reads the simulated line controller's tags through the
// tag client library; each box's records, the ready-tag handshake and the labels checked.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include "LinhaDemo.h"

namespace {

QString erro(const char* texto) {
    return QString::fromUtf8(texto);
}

class AsuanTest : public LinhaDemoTest {
protected:
    /// Starts the controller with the boxes and points the workstation's tag server at it.
    Programa* controlador(const QStringList& quadros, const QStringList& extras = {}) {
        QStringList args{"--porta-tcp", "0"};
        for (const QString& q : quadros) args << "--linha" << q;
        m_controlador = std::make_unique<Programa>(QStringLiteral(KORVA_CONTROLADOR_PATH), args + extras);
        EXPECT_TRUE(m_controlador->esperarLinha("ESCUTANDO")) << m_controlador->saida().toStdString();
        const QString porta =
            QRegularExpression("ESCUTANDO 127\\.0\\.0\\.1:(\\d+)").match(m_controlador->saida()).captured(1);
        plant->exec(
            QStringLiteral("update korva_pcp.parametro_balanca set plc_tag_server = '127.0.0.1:%1'").arg(porta));
        return m_controlador.get();
    }

    /// Waits until the controller has logged `n` lines of the kind.
    bool esperarLog(const QString& tipo, int n, int ms = kLimiteMs) {
        QElapsedTimer t;
        t.start();
        while (log(tipo).size() < n && t.elapsed() < ms) m_controlador->esperarLinha(QStringLiteral("\n\n"), 100);
        return log(tipo).size() >= n;
    }

    /// The controller's log lines of one kind, in order.
    QStringList log(const QString& tipo) {
        QStringList linhas;
        for (const QString& l : m_controlador->saida().split('\n')) {
            if (l.startsWith(tipo)) linhas << l.trimmed();
        }
        return linhas;
    }

    std::unique_ptr<Programa> m_controlador;
};

TEST_F(AsuanTest, BoxesFromTheControllersTags) {
    impressora();
    Programa* clp = controlador({"500 0001010101040000001R1012%18500g",  // good
                                 "300 0001010101040000002R1000%18500g",  // pieces "00"
                                 "300 0001010201040000003R1012%05000g",  // too light
                                 "300 0001010101049999999R1012%18500g",  // unknown pre-label
                                 "300 0001010201040000004R1012%21000g",  // good
                                 "600000"});                             // then stays up
    Programa* station = host(4);
    ASSERT_TRUE(esperarLog("LIDO", 5)) << clp->saida().toStdString() << station->saida().toStdString();
    QThread::msleep(1500);
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();

    EXPECT_EQ(registros(), (QStringList{"Gerado Lote Entrada|1040000001|4",
                                        erro("ERROR_0010: Não leitura de quantidade de peças|1040000002|4"),
                                        erro("ERROR_0008: Peso abaixo do permitido|1040000003|4"),
                                        erro("ERROR_0004: Código não gerado no encaixotamento (Caixa não existe)||"),
                                        "Gerado Lote Entrada|1040000004|4"}))
        << station->saida().toStdString();
    // The frame is made of the data tags' characters.
    EXPECT_EQ(
        plant->column("select string_plc from korva_pcp.producao_automatica order by id_producao_automatica limit 1"),
        QStringList{"0001010101040000001R1012%18500g"});
    // Every box was taken once: ready raised for each box and lowered once it was read.
    EXPECT_EQ(log("LIDO").size(), 5);
    EXPECT_EQ(log("PRONTO").first(), QStringLiteral("PRONTO 1"));
    // An "Asuan" line closes no order items.
    EXPECT_EQ(plant->scalar("select count(*) from korva_pcp.item_tabela_pcp where situacao = 'C'").toInt(), 0);

    // Good boxes' labels and the failed boxes' error labels, in the order of the boxes.
    const QStringList labels = rotulos();
    ASSERT_EQ(labels.size(), 5) << station->saida().toStdString();
    const QStringList caixas =
        plant->column("select numero_caixa from korva_pcp.lote_entrada order by id_lote_entrada");
    ASSERT_EQ(caixas.size(), 2);
    EXPECT_TRUE(labels[0].contains("^FD" + caixas[0] + "^FS")) << labels[0].toStdString();
    EXPECT_TRUE(labels[0].contains("Peso liquido: 17.530 kg")) << labels[0].toStdString();
    EXPECT_TRUE(labels[1].contains("CAIXA COM ERRO")) << labels[1].toStdString();
    EXPECT_TRUE(labels[4].contains("^FD" + caixas[1] + "^FS")) << labels[4].toStdString();
}

TEST_F(AsuanTest, StoppingLowersTheReadyTag) {
    Programa* clp = controlador({});
    Programa* station = host(4);
    ASSERT_TRUE(clp->esperarLinha("PRONTO 1")) << station->saida().toStdString();
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();
    EXPECT_TRUE(clp->esperarLinha("PRONTO 0", 5000)) << clp->saida().toStdString();
    EXPECT_TRUE(registros().isEmpty());
}

// The controller goes away: its failure is recorded as before, and instead of stopping the line
// the station says so and connects again until the controller is back.
TEST_F(AsuanTest, AControllerThatDisappearsIsRecordedAndConnectedAgainOnceItIsBack) {
    impressora();
    Programa* clp = controlador({"300 0001010101040000001R1012%18500g", "300 0001010101040000002R1012%18500g"},
                                {"--cair-apos", "1"});
    const QString porta = QRegularExpression("ESCUTANDO 127\\.0\\.0\\.1:(\\d+)").match(clp->saida()).captured(1);
    QProcessEnvironment env;
    env.insert("KORVA_RECONEXAO_MS", "300");
    Programa* station = host(4, false, env);
    ASSERT_TRUE(clp->terminar()) << clp->saida().toStdString();
    // The next look at the identification tag fails within the library's timeouts.
    ASSERT_TRUE(station->esperarLinha("estado: Ligação perdida: controlador de tags 127.0.0.1:" + porta, 20000))
        << station->saida().toStdString();
    // Tried again while it is away, without stopping the line.
    QThread::msleep(1500);
    EXPECT_FALSE(station->saida().contains("estado: Parado")) << station->saida().toStdString();
    m_controlador = std::make_unique<Programa>(QStringLiteral(KORVA_CONTROLADOR_PATH),
                                              QStringList{"--porta-tcp", porta, "--linha",
                                                          "300 0001010101040000003R1012%18500g", "--linha", "600000"});
    ASSERT_TRUE(m_controlador->esperarLinha("ESCUTANDO")) << m_controlador->saida().toStdString();
    // The third box is taken from the controller that came back, and its label has its time.
    ASSERT_TRUE(esperarLog("LIDO", 1, 30000)) << station->saida().toStdString();
    QElapsedTimer espera;
    espera.start();
    while (registros().size() < 3 && espera.elapsed() < 20000) QThread::msleep(100);
    QThread::msleep(2500);
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();
    const QStringList r = registros();
    ASSERT_EQ(r.size(), 3) << r.join('\n').toStdString() << station->saida().toStdString();
    EXPECT_TRUE(r[0].startsWith("Gerado Lote Entrada|1040000001|4"));
    EXPECT_TRUE(
        r[1].startsWith(erro("ERROR_9996: Tag referente ao identificador de leitura divergente ou não parametrizada|")))
        << r[1].toStdString();
    EXPECT_TRUE(r[2].startsWith("Gerado Lote Entrada|1040000003|4")) << r[2].toStdString();
}

TEST_F(AsuanTest, SetUpFailuresAreRecordedOnTheSelectedLine) {
    const QString e9993 = erro("ERROR_9993: Erro ao montar estrutura de leitura: Quantidade de tag's divergente|");
    const QString e9994 = erro("ERROR_9994: Erro ao buscar nomes da tag's na tabela de parâmetros|");
    const QString e9995 = erro("ERROR_9995: Tag referente ao servidor divergente ou não parametrizada|");
    const QString e9996 =
        erro("ERROR_9996: Tag referente ao identificador de leitura divergente ou não parametrizada|");
    struct Case {
        const char* nome;
        QString sql;            // applied after the controller is set up
        QStringList registros;  // message | pre-label | line
        bool pronto;            // the station raised the ready tag
    };
    const std::vector<Case> casos{
        // No tag server there: the warning, its record, and the line ends at its first read.
        {"unreachable server",
         QStringLiteral("update korva_pcp.parametro_balanca set plc_tag_server = '127.0.0.1:%1'").arg(portaLivre()),
         {e9995 + "|4", e9996 + "|0"},
         false},
        // No identification tag name: recorded once; adding it stops the start with its error.
        {"no identification tag",
         "update korva_pcp.parametro_balanca set plc_tag_identificador = null",
         {e9994 + "|4"},
         false},
        // Data tags the controller does not have: the structure error; the line still waits for boxes.
        {"data tags not in the map",
         "update korva_pcp.parametro_balanca set plc_tag_read_item1 = 'INEXISTENTE'",
         {e9993 + "|4"},
         true},
        // No parameter row for the workstation at all.
        {"no parameter row",
         "update korva_pcp.parametro_balanca set estacao = 'OUTRA'",
         {e9994 + "|4", e9995 + "|4", e9996 + "|0"},
         false},
    };
    for (const Case& c : casos) {
        SCOPED_TRACE(c.nome);
        SetUp();
        Programa* clp = controlador({});
        plant->exec(c.sql);
        Programa* station = host(4);
        // Until the records are written (a loaded machine takes its time), and a moment more for
        // any record that should not come.
        QElapsedTimer t;
        t.start();
        while (registros().size() < c.registros.size() && t.elapsed() < 30000) QThread::msleep(100);
        if (c.pronto) clp->esperarLinha("PRONTO 1", 10000);
        QThread::msleep(1000);
        ASSERT_TRUE(station->interromper()) << station->saida().toStdString();
        EXPECT_EQ(registros(), c.registros) << station->saida().toStdString();
        clp->lerSaida(500);
        EXPECT_EQ(clp->saida().contains("PRONTO 1"), c.pronto) << clp->saida().toStdString();
        if (c.registros.first() == e9995 + "|4") {
            EXPECT_TRUE(station->saida().contains(erro(".:: Advertência ::."))) << station->saida().toStdString();
        }
    }
}

TEST_F(AsuanTest, ABoxFailingEarlyOnTheFirstPassGetsItsErrorLabel) {
    impressora();
    // The thread's first box fails before its line is looked up; the second is good.
    Programa* clp =
        controlador({"500 0000000001040000001R1012%18500g", "300 0001010101040000002R1012%18500g", "600000"});
    Programa* station = host(4);
    ASSERT_TRUE(esperarLog("LIDO", 2)) << clp->saida().toStdString() << station->saida().toStdString();
    QThread::msleep(1500);
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();

    EXPECT_EQ(registros(), (QStringList{erro("ERROR_0001: Não leitura de pré-etiqueta na balança||"),
                                        "Gerado Lote Entrada|1040000002|4"}))
        << station->saida().toStdString();
    const QStringList labels = rotulos();
    ASSERT_EQ(labels.size(), 2) << station->saida().toStdString();
    EXPECT_TRUE(labels[0].contains("CAIXA COM ERRO")) << labels[0].toStdString();
    EXPECT_FALSE(labels[1].contains("CAIXA COM ERRO")) << labels[1].toStdString();
}

TEST_F(AsuanTest, AnUnreachableControllerIsNamedInTheOperatorsLanguage) {
    const QString servidor = QStringLiteral("127.0.0.1:%1").arg(portaLivre());
    // The window's status and the warning's caption are in the interface language too.
    struct Case {
        const char* idioma;
        QString mensagem;
        QString parado;
        QString advertencia;
    };
    for (const Case& c :
         {Case{"1", erro("Não foi possível conectar ao servidor de tags \"%1\": o controlador %1 recusou a conexão."),
               "estado: Parado", erro(".:: Advertência ::.")},
          Case{"3", "Could not connect to tag server \"%1\": controller %1 refused the connection.", "estado: Stopped",
               ".:: Warning ::."},
          Case{"2", erro("No fue posible conectar al servidor de tags \"%1\": el controlador %1 rechazó la conexión."),
               "estado: Detenido", ".:: Advertencia ::."}}) {
        SCOPED_TRACE(c.idioma);
        SetUp();
        plant->exec(QStringLiteral("update korva_pcp.parametro_balanca set plc_tag_server = '%1'").arg(servidor));
        QProcessEnvironment env;
        Programa* station = host(4, false, env, {"--language", c.idioma});
        ASSERT_TRUE(station->esperarLinha(c.parado, 20000)) << station->saida().toStdString();
        // The line is stopped once its record is in the grid; before that its thread still runs.
        ASSERT_TRUE(station->esperarLinha("grade:", 20000)) << station->saida().toStdString();
        ASSERT_TRUE(station->interromper()) << station->saida().toStdString();
        const QString saida = station->saida();
        // The operator's message names the cause in the interface language.
        QString aviso;
        for (const QString& l : saida.split('\n')) {
            if (l.contains(c.advertencia)) aviso = l;
        }
        EXPECT_TRUE(aviso.contains(c.mensagem.arg(servidor))) << saida.toStdString();
        EXPECT_FALSE(aviso.contains("Connection refused")) << aviso.toStdString();
        // The record keeps the system's own text.
        EXPECT_EQ(registros().first(),
                  erro("ERROR_9995: Tag referente ao servidor divergente ou não parametrizada|") + "|4");
    }
}

}  // namespace
