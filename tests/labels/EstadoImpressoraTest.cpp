// The host status (~HS) of a network printer around each label, against the virtual Zebra: its
// faults, its silence once it has answered, a fault that comes with the label, and a plain TCP
// sink that never answers.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "ImpressoraVirtual.h"
#include "labels/EstadoImpressora.h"
#include "labels/SaidaImpressora.h"
#include "platform/Exception.h"

namespace {

const QString kZpl = QStringLiteral("^XA^FO40,40^FDCaixa 1^FS^XZ");
const QByteArray kRecebida = kZpl.toUtf8() + "\r\n";

QString erroDeEnvio(const QString& porta) {
    try {
        EnviarTextoImpressora(kZpl, porta);
    } catch (const KorvaException& e) {
        return e.message();
    }
    return QString();
}

QString naoImpressa(const ImpressoraVirtual& impressora, const QString& falha) {
    return QStringLiteral("Impressora %1: %2. A etiqueta não foi impressa.").arg(impressora.endereco(), falha);
}

class EstadoImpressoraTest : public ::testing::Test {
protected:
    // Loopback ports come back: what an earlier printer on one taught must not carry over.
    void SetUp() override { MonitorImpressoras::instancia().esquecer(); }
};

TEST_F(EstadoImpressoraTest, EachFaultKeepsTheLabelFromThePrinterAndTheNextPrintsOnceItIsBack) {
    struct Falha {
        QString estado;
        QString texto;
    };
    for (const Falha& f : {
             Falha{"sem-papel", "sem papel"},
             Falha{"sem-ribbon", "sem ribbon"},
             Falha{"cabeca-aberta", "cabeça de impressão aberta"},
             Falha{"pausada", "em pausa"},
             Falha{"buffer-cheio", "buffer de recepção cheio"},
             // Newer firmware is silent while in fault: once a printer has answered, silence is one.
             Falha{"sem-resposta", "não respondeu ao pedido de estado"},
         }) {
        SCOPED_TRACE(f.estado.toStdString());
        // Put into the fault from its command line, except silence, which a printer never heard
        // from cannot tell apart from a plain sink.
        const bool naPartida = f.estado != u"sem-resposta";
        ImpressoraVirtual impressora(naPartida ? QStringList{"--estado", f.estado} : QStringList{});
        ASSERT_EQ(impressora.erro(), QString());
        int impressas = 0;
        if (!naPartida) {
            ASSERT_EQ(erroDeEnvio(impressora.endereco()), QString());
            ++impressas;
            ASSERT_TRUE(impressora.mudarEstado(f.estado));
        }
        EXPECT_EQ(erroDeEnvio(impressora.endereco()), naoImpressa(impressora, f.texto));
        // The control command while it runs: back, the fault again, back again.
        ASSERT_TRUE(impressora.mudarEstado(QStringLiteral("pronta")));
        EXPECT_EQ(erroDeEnvio(impressora.endereco()), QString());
        ++impressas;
        ASSERT_TRUE(impressora.mudarEstado(f.estado));
        EXPECT_EQ(erroDeEnvio(impressora.endereco()), naoImpressa(impressora, f.texto));
        ASSERT_TRUE(impressora.mudarEstado(QStringLiteral("pronta")));
        EXPECT_EQ(erroDeEnvio(impressora.endereco()), QString());
        ++impressas;
        // Only the labels sent while it was ready reached it, whole and without the status query.
        EXPECT_EQ(impressora.etiquetas(impressas), QList<QByteArray>(impressas, kRecebida));
        EXPECT_TRUE(impressora.etiquetasJaGravadas().isEmpty());
    }
}

TEST_F(EstadoImpressoraTest, AFaultThatComesWithTheLabelCountsItAsNotPrinted) {
    ImpressoraVirtual impressora({"--estado-apos-etiqueta", "sem-papel"});
    ASSERT_EQ(impressora.erro(), QString());
    EXPECT_EQ(erroDeEnvio(impressora.endereco()), naoImpressa(impressora, QStringLiteral("sem papel")));
    // The printer took it, and ran out of paper on it.
    EXPECT_EQ(impressora.etiquetas(1), QList<QByteArray>{kRecebida});
    ASSERT_TRUE(impressora.comandar(QStringLiteral("estado-apos-etiqueta cabeca-aberta"),
                                    QStringLiteral("ESTADO-APOS-ETIQUETA cabeca-aberta")));
    ASSERT_TRUE(impressora.mudarEstado(QStringLiteral("pronta")));
    EXPECT_EQ(erroDeEnvio(impressora.endereco()),
              naoImpressa(impressora, QStringLiteral("cabeça de impressão aberta")));
    EXPECT_EQ(impressora.etiquetas(1), QList<QByteArray>{kRecebida});

    // The job step shows it at the port's message size.
    ASSERT_TRUE(impressora.mudarEstado(QStringLiteral("sem-papel")));
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("etiqueta.txt"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kZpl.toUtf8() + "\r\n");
    f.close();
    std::vector<std::pair<QString, int>> mensagens;
    EXPECT_TRUE(ImprimirArquivoPorta(arquivo, impressora.endereco(), [&](const QString& texto, int tamanho) {
        mensagens.emplace_back(texto, tamanho);
    }));
    EXPECT_EQ(mensagens, (std::vector<std::pair<QString, int>>{{naoImpressa(impressora, "sem papel"), 20}}));
    EXPECT_TRUE(impressora.etiquetasJaGravadas().isEmpty());
}

TEST_F(EstadoImpressoraTest, APlainTcpSinkIsFoundOutOnceAndThenPrintedTo) {
    ImpressoraVirtual receptor({"--estado", "sem-resposta"});
    ASSERT_EQ(receptor.erro(), QString());
    QSignalSpy observacoes(&MonitorImpressoras::instancia(), &MonitorImpressoras::observacao);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(erroDeEnvio(receptor.endereco()), QString()) << i;
    EXPECT_EQ(receptor.etiquetas(3), QList<QByteArray>(3, kRecebida));
    // Asked once; the labels after it went without waiting for an answer.
    EXPECT_EQ(receptor.linhas(QStringLiteral("CONSULTA-ESTADO ")).size(), 1);
    ASSERT_EQ(observacoes.size(), 1);
    EXPECT_EQ(observacoes[0][0].toString(), receptor.endereco());
    EXPECT_TRUE(observacoes[0][1].toString().contains(QStringLiteral("não responde ao pedido de estado")))
        << observacoes[0][1].toString().toStdString();
    EXPECT_EQ(MonitorImpressoras::instancia().modo(receptor.endereco()), MonitorImpressoras::Modo::SemEstado);
}

}  // namespace
