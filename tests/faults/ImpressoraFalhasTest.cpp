// Label printer faults with the line running: the raw TCP printer refusing, dropping the
// connection, dropping it halfway through a label, or taking the connection and never reading;
// and the spooler's queue stopped or refusing jobs. Each failed label is a box with ERROR_9992 in
// bounded time, the label lock is let go, and the next box prints once the printer is back.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "../labels/CupsPrivado.h"
#include "Falhas.h"

namespace {

const QString kOk = QStringLiteral("RESPOSTA 200: Transação OK");

class ImpressoraFalhasTest : public FalhasTest {
protected:
    /// (Re)starts the virtual printer on the printer's port in the given mode.
    void ligarImpressora(const QStringList& modo) {
        m_impressora.reset();
        m_impressora = std::make_unique<Programa>(
            QStringLiteral(KORVA_IMPRESSORA_PATH),
            QStringList{"--pasta", etiquetas.path(), "--porta-tcp", QString::number(portaImpressora), "--sem-imagens"} +
                modo);
        ASSERT_TRUE(m_impressora->esperarLinha("ESCUTANDO")) << m_impressora->saida().toStdString();
    }

    /// One Torfresma box sent by the line's simulator; the station's replies to it.
    QStringList caixaTorfresma(quint16 porta, int preEtiqueta) {
        const QString quadro = QStringLiteral("000101010%1R1012%18500g").arg(preEtiqueta);
        Programa sim(QStringLiteral(KORVA_SIMULADOR_PATH),
                     {"torfresma", "--host", "127.0.0.1", "--porta-tcp", QString::number(porta), "--resposta-ms",
                      "30000", "--linha", "100 " + quadro});
        EXPECT_TRUE(sim.terminar()) << sim.saida().toStdString();
        QStringList respostas;
        for (const QString& l : sim.saida().split('\n'))
            if (l.startsWith("RESPOSTA ") || l.startsWith("SEM RESPOSTA")) respostas << l.trimmed();
        return respostas;
    }

    /// Waits until the text shows up once more in the station's output than `antes` times.
    bool esperarMais(const QString& texto, qsizetype antes) {
        QElapsedTimer t;
        t.start();
        while (m_host->saida().count(texto) <= antes && t.elapsed() < kLimiteMs) m_host->lerSaida(50);
        return m_host->saida().count(texto) > antes;
    }

    quint16 portaImpressora = 0;
};

TEST_F(ImpressoraFalhasTest, EachRawPrinterFaultFailsOnlyItsBoxAndTheNextBoxPrintsOnceThePrinterIsBack) {
    portaImpressora = portaLivre();
    ligarImpressora({});
    const QString endereco = "127.0.0.1:" + QString::number(portaImpressora);
    plant->exec(QStringLiteral("update korva_pcp.parametro_balanca set porta_impressora_1 = '%1'").arg(endereco));
    const quint16 porta = portaLivre();
    plant->exec(
        QStringLiteral("update korva_pcp.linha_producao set port_automatizacao = %1 where id_linha_producao = 3")
            .arg(porta));
    Programa* station = hostRapido(3);
    ASSERT_TRUE(station->esperarLinha("estado: ERP Disponível - Aguardando...")) << station->saida().toStdString();

    const QString e9992 = QString::fromUtf8("ERROR_9992: Erro na impressão da etiqueta testeira");
    int preEtiqueta = 1030000000;
    // A ready printer first: it has answered its status, so its silence later is a fault.
    ASSERT_EQ(caixaTorfresma(porta, ++preEtiqueta), QStringList{kOk}) << station->saida().toStdString();
    QStringList esperados{"Gerado Lote Entrada|" + QString::number(preEtiqueta)};
    int impressas = 1;
    ASSERT_TRUE(esperarRotulos(impressas));

    struct Falha {
        const char* nome;
        QStringList modo;
        QString mensagem;
    };
    const Falha falhas[] = {
        {"refused", {"--recusar"}, "Problemas ao abrir a porta " + endereco + " da impressora !"},
        {"dropped on connect", {"--derrubar"}, "Problemas ao enviar dados para a impressora !"},
        // Its status answered, then dropped 60 bytes into the label.
        {"dropped mid-label", {"--derrubar-apos", "63"}, "Problemas ao enviar dados para a impressora !"},
        {"stalled", {"--parada"}, "Impressora " + endereco + ": não respondeu ao pedido de estado. A etiqueta não foi impressa."},
    };
    for (const Falha& f : falhas) {
        SCOPED_TRACE(f.nome);
        const QString mensagem = "[mensagem] Mensagem: " + f.mensagem;
        const qsizetype antes = station->saida().count(mensagem);
        ligarImpressora(f.modo);
        // The box is registered before its label; the label job gives up and the box fails.
        EXPECT_EQ(caixaTorfresma(porta, ++preEtiqueta), (QStringList{kOk, "RESPOSTA 400: " + e9992}))
            << station->saida().toStdString();
        const QString falhou = QString::number(preEtiqueta);
        esperados << "Gerado Lote Entrada|" + falhou << e9992 + "|" + falhou << e9992 + "|" + falhou;
        EXPECT_TRUE(esperarMais(mensagem, antes)) << station->saida().toStdString();
        EXPECT_TRUE(station->saida().contains("estado: ERP Disponível - Aguardando..."));
        // Back on the same port: the lock was let go and the next box prints, once.
        ligarImpressora({});
        EXPECT_EQ(caixaTorfresma(porta, ++preEtiqueta), QStringList{kOk}) << station->saida().toStdString();
        esperados << "Gerado Lote Entrada|" + QString::number(preEtiqueta);
        EXPECT_TRUE(esperarRotulos(++impressas)) << station->saida().toStdString();
    }
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();

    EXPECT_EQ(plant->column("select mensagem_erro || '|' || id_pre_etiqueta from korva_pcp.producao_automatica "
                            "order by id_producao_automatica"),
              esperados);
    semCaixaDuplicada();
    // Only the boxes printed while the printer was there have labels, each its own, none half.
    const QStringList labels = rotulos();
    const QStringList numeros = plant->column(
        "select le.numero_caixa from korva_pcp.lote_entrada le join korva_pcp.producao_automatica pa "
        "on pa.id_lote_entrada = le.id_lote_entrada where pa.id_pre_etiqueta in (select id_pre_etiqueta from "
        "korva_pcp.producao_automatica group by id_pre_etiqueta having count(*) = 1) order by le.id_lote_entrada");
    ASSERT_EQ(labels.size(), impressas);
    ASSERT_EQ(numeros.size(), impressas);
    for (int i = 0; i < impressas; ++i) {
        EXPECT_TRUE(labels[i].startsWith("^XA")) << i;
        EXPECT_TRUE(labels[i].contains("^FD" + numeros[i] + "^FS")) << i;
    }
}

/// Runs a CUPS command line tool on the private scheduler.
bool cups(const QString& programa, const QStringList& args) {
    QString caminho = QStandardPaths::findExecutable(programa);
    if (caminho.isEmpty()) caminho = QStandardPaths::findExecutable(programa, {"/usr/sbin", "/usr/bin"});
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(caminho, args);
    return p.waitForFinished(kLimiteMs) && p.exitCode() == 0;
}

TEST_F(ImpressoraFalhasTest, ErrorLabelsWaitInAStoppedSpoolerQueueAndAreRefusedByOneThatRejectsJobs) {
    // The demo's Aplipack line prints its error labels through the spooler.
    portaImpressora = portaLivre();
    ligarImpressora({});
    CupsPrivado spooler("socket://127.0.0.1:" + QString::number(portaImpressora));
    ASSERT_EQ(spooler.erro(), QString());
    ServidorBruto aplipack;
    plant->exec(
        QStringLiteral("update korva_pcp.linha_producao set port_automatizacao = %1 where id_linha_producao = 2")
            .arg(aplipack.porta()));
    Programa* station = hostRapido(2);
    ASSERT_TRUE(aplipack.esperarCliente()) << station->saida().toStdString();
    int caixa = 2000001;
    // A box too light: recorded, and its error label queued.
    const auto leve = [&] {
        return aplipack.enviar(QStringLiteral("AP%1;101020012;05.00").arg(++caixa).toLatin1());
    };
    const QString e0008 = QString::fromUtf8("ERROR_0008: Peso abaixo do permitido|");

    // Stopped: the job waits in the queue, the box is recorded, the line goes on.
    ASSERT_TRUE(cups("cupsdisable", {"zpl"}));
    qint64 desde = ultimoRegistro();
    ASSERT_TRUE(leve());
    ASSERT_TRUE(esperarCalma(desde, 1)) << station->saida().toStdString();
    EXPECT_EQ(registrosApos(desde), QStringList{e0008 + QString::number(caixa)});
    QThread::msleep(500);
    EXPECT_TRUE(rotulos().isEmpty());
    // Started again: the waiting label comes out, and the next one too.
    ASSERT_TRUE(cups("cupsenable", {"zpl"}));
    EXPECT_TRUE(esperarRotulos(1)) << station->saida().toStdString();
    desde = ultimoRegistro();
    ASSERT_TRUE(leve());
    ASSERT_TRUE(esperarCalma(desde, 1));
    EXPECT_TRUE(esperarRotulos(2));

    // Rejecting jobs: the operator is told the job could not be queued; the box stays recorded.
    ASSERT_TRUE(cups("cupsreject", {"zpl"}));
    const QString recusa = QString::fromUtf8("[mensagem] Mensagem: Problemas ao adicionar a impressão na fila de Impressão!");
    desde = ultimoRegistro();
    ASSERT_TRUE(leve());
    ASSERT_TRUE(esperarCalma(desde, 1));
    EXPECT_EQ(registrosApos(desde), QStringList{e0008 + QString::number(caixa)});
    EXPECT_TRUE(station->esperarLinha(recusa)) << station->saida().toStdString();
    ASSERT_TRUE(cups("cupsaccept", {"zpl"}));
    desde = ultimoRegistro();
    ASSERT_TRUE(leve());
    ASSERT_TRUE(esperarCalma(desde, 1));
    EXPECT_TRUE(esperarRotulos(3)) << station->saida().toStdString();
    EXPECT_TRUE(spooler.filaEsvazia());
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();

    EXPECT_EQ(rotulos().size(), 3);
    EXPECT_EQ(station->saida().count(recusa), 1) << station->saida().toStdString();
    EXPECT_EQ(plant->scalar("select count(*) from korva_pcp.producao_automatica").toInt(), 4);
}

}  // namespace
