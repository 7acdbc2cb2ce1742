// The line waits for the operator (a label's printer message on a real display, Xvfb) while the
// equipment keeps sending boxes: every box sent meanwhile is recorded and answered, in order, once
// the operator has closed the message.
#include <gtest/gtest.h>

#include "Falhas.h"

namespace {

class EsperaOperadorTest : public FalhasTest {
protected:
    /// The operator presses Enter on the open message window. False when none is open.
    bool fecharMensagem(const QProcessEnvironment& env) {
        Programa busca("xdotool", {"search", "--name", "^Mensagem$"}, env);
        busca.terminar();
        const QString janela = busca.saida().split('\n', Qt::SkipEmptyParts).value(0).trimmed();
        if (janela.isEmpty()) return false;
        Programa tecla("xdotool", {"windowfocus", "--sync", janela, "key", "Return"}, env);
        return tecla.terminar();
    }

    std::unique_ptr<Programa> m_xvfb;
};

TEST_F(EsperaOperadorTest, BoxesSentWhileTheLineWaitsForTheOperatorAreAllRecordedAndAnswered) {
    QProcessEnvironment env = telaVirtual(m_xvfb);
    ASSERT_FALSE(env.isEmpty()) << m_xvfb->saida().toStdString();
    impressora({"--sem-imagens", "--estado", "sem-papel"});
    const quint16 porta = portaLivre();
    plant->exec(
        QStringLiteral("update korva_pcp.linha_producao set port_automatizacao = %1 where id_linha_producao = 3")
            .arg(porta));
    env.insert("KORVA_PAUSA_ETIQUETA_MS", "0");
    // The host's default mode, as the plant runs it.
    Programa* station = host(3, true, env);
    ASSERT_TRUE(station->esperarLinha("estado: ERP Disponível - Aguardando...")) << station->saida().toStdString();

    ClienteBruto linha;
    ASSERT_TRUE(linha.conectar(porta));
    const auto quadro = [](int n) { return QStringLiteral("000101010%1R1012%18500g").arg(1030000000 + n).toLatin1(); };
    ASSERT_TRUE(linha.enviar(quadro(1)));
    ASSERT_TRUE(station->esperarLinha("Linha aguardando o operador")) << station->saida().toStdString();
    // Five more boxes while the message waits for Ok, each in a read of its own.
    for (int n = 2; n <= 6; ++n) {
        ASSERT_TRUE(linha.enviar(quadro(n)));
        QThread::msleep(200);
    }
    EXPECT_EQ(linha.respostas(300), QString());
    // Paper back in, then the operator closes the message.
    ASSERT_TRUE(m_impressora->escrever("estado pronta\n"));
    QThread::msleep(300);
    ASSERT_TRUE(fecharMensagem(env)) << station->saida().toStdString();

    const QString ok = QString::fromUtf8("200: Transação OK");
    const QString e9992 = QString::fromUtf8("ERROR_9992: Erro na impressão da etiqueta testeira");
    QElapsedTimer espera;
    espera.start();
    while (linha.respostas(100).count(ok) < 6 && espera.elapsed() < kLimiteMs) {
    }
    // The first box's label failed on the missing paper; the others printed once the wait ended.
    EXPECT_EQ(linha.respostas(500), ok + "400: " + e9992 + ok.repeated(5)) << station->saida().toStdString();
    QStringList esperados{"Gerado Lote Entrada|1030000001", e9992 + "|1030000001", e9992 + "|1030000001"};
    for (int n = 2; n <= 6; ++n) esperados << QStringLiteral("Gerado Lote Entrada|%1").arg(1030000000 + n);
    EXPECT_EQ(registrosApos(0), esperados);
    EXPECT_TRUE(esperarRotulos(5));
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();
    semCaixaDuplicada();
}

}  // namespace
