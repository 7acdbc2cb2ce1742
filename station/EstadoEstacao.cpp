#include "EstadoEstacao.h"

#include "peripherals/Rotinas.h"

// Socket texts arrive as 8-bit text in the plant's code page.
QString TEstadoEstacao::DataPacketLeitorPacket(const QString& pacote) {
    return vRetornoComPortLeitor.acrescentar(AparaControle(pacote));
}

void TEstadoEstacao::DataPacketBalancaPacket(const QString& pacote) { vRetornoComPortBalanca.gravar(AparaControle(pacote)); }

void TEstadoEstacao::ssClientBalancaRead(const QByteArray& dados) {
    vRetornossClientBalanca.acrescentar(QString::fromLatin1(dados), kLimiteBalancaRede);
}

namespace {

// A read holds one message, or several when the peer ends each with a line break.
QStringList enfileirar(TFilaLeituras& fila, const QByteArray& dados, bool aparar) {
    QStringList descartadas;
    for (const QByteArray& parte : dados.split('\n')) {
        for (const QByteArray& linha : parte.split('\r')) {
            QString mensagem = QString::fromLatin1(linha);
            if (aparar) mensagem = AparaControle(mensagem);
            if (mensagem.trimmed().isEmpty()) continue;
            const QString descartada = fila.acrescentar(mensagem);
            if (!descartada.isEmpty()) descartadas << descartada;
        }
    }
    return descartadas;
}

}  // namespace

QStringList TEstadoEstacao::ssClientAutomatizacaoRead(const QByteArray& dados) {
    return enfileirar(vRetornossClientAutomatizacao, dados, true);
}

QStringList TEstadoEstacao::ssServerAutomatizacaoClientRead(const QByteArray& dados) {
    return enfileirar(vRetornossServerAutomatizacao, dados, false);
}
