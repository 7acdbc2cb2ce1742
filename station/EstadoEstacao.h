#pragma once

#include <atomic>
#include <mutex>

#include <QString>

/// One last-received text (a reader packet, a scale frame, an automation message): replaced and
/// read whole, each access indivisible, from the window thread and the reading thread.
class TRetornoRecebido {
public:
    QString ler() const {
        std::lock_guard lock(m_mutex);
        return m_valor;
    }
    void gravar(const QString& valor) {
        std::lock_guard lock(m_mutex);
        m_valor = valor;
    }
    void limpar() { gravar(QString()); }

private:
    mutable std::mutex m_mutex;
    QString m_valor;
};

/// What the station window shares with its reading threads. Owned jointly, so that a thread that
/// outlives its window still finds it.
struct TEstadoEstacao {
    std::atomic<bool> vErroThread{false};
    std::atomic<bool> vReiniciaThread{false};

    TRetornoRecebido vRetornoComPortLeitor;
    TRetornoRecebido vRetornoComPortBalanca;
    TRetornoRecebido vRetornossClientBalanca;
    TRetornoRecebido vRetornossClientAutomatizacao;
    TRetornoRecebido vRetornossServerAutomatizacao;
    /// The last automation message the cycle accepted; survives from thread to thread.
    TRetornoRecebido vControleValor;

    // Receive handlers of the station's peripherals (window thread): each replaces its holder whole.
    void DataPacketLeitorPacket(const QString& pacote);
    void DataPacketBalancaPacket(const QString& pacote);
    void ssClientBalancaRead(const QByteArray& dados);
    void ssClientAutomatizacaoRead(const QByteArray& dados);
    void ssServerAutomatizacaoClientRead(const QByteArray& dados);
};
