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

void TEstadoEstacao::ssClientAutomatizacaoRead(const QByteArray& dados) {
    vRetornossClientAutomatizacao.gravar(AparaControle(QString::fromLatin1(dados)));
}

void TEstadoEstacao::ssServerAutomatizacaoClientRead(const QByteArray& dados) {
    vRetornossServerAutomatizacao.gravar(QString::fromLatin1(dados));
}
