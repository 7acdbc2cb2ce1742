#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <QString>

/// Wakes the reading thread when a peripheral delivered something or a stop was asked for, so
/// that it waits without spinning.
class TSinal {
public:
    void notificar() {
        {
            std::lock_guard lock(m_mutex);
            ++m_versao;
        }
        m_cv.notify_all();
    }
    /// Waits for a notification newer than `versao` or the timeout; returns the current version.
    unsigned long long aguardar(unsigned long long versao, std::chrono::milliseconds limite) {
        std::unique_lock lock(m_mutex);
        m_cv.wait_for(lock, limite, [&] { return m_versao != versao; });
        return m_versao;
    }
    unsigned long long versao() {
        std::lock_guard lock(m_mutex);
        return m_versao;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    unsigned long long m_versao = 0;
};

/// One last-received text (a reader packet, a scale frame, an automation message): replaced and
/// read whole, each access indivisible, from the window thread and the reading thread.
class TRetornoRecebido {
public:
    explicit TRetornoRecebido(TSinal* sinal = nullptr) : m_sinal(sinal) {}

    QString ler() const {
        std::lock_guard lock(m_mutex);
        return m_valor;
    }
    void gravar(const QString& valor) {
        {
            std::lock_guard lock(m_mutex);
            m_valor = valor;
        }
        if (m_sinal) m_sinal->notificar();
    }
    void limpar() {
        std::lock_guard lock(m_mutex);
        m_valor.clear();
    }

private:
    mutable std::mutex m_mutex;
    QString m_valor;
    TSinal* m_sinal;
};

/// What the station window shares with its reading threads. Owned jointly, so that a thread that
/// outlives its window still finds it.
struct TEstadoEstacao {
    std::atomic<bool> vErroThread{false};
    std::atomic<bool> vReiniciaThread{false};

    /// Notified by every holder write and every stop request.
    TSinal sinal;
    TRetornoRecebido vRetornoComPortLeitor{&sinal};
    TRetornoRecebido vRetornoComPortBalanca{&sinal};
    TRetornoRecebido vRetornossClientBalanca{&sinal};
    TRetornoRecebido vRetornossClientAutomatizacao{&sinal};
    TRetornoRecebido vRetornossServerAutomatizacao{&sinal};
    /// The last automation message the cycle accepted; survives from thread to thread.
    TRetornoRecebido vControleValor;

    // Receive handlers of the station's peripherals (window thread): each replaces its holder whole.
    void DataPacketLeitorPacket(const QString& pacote);
    void DataPacketBalancaPacket(const QString& pacote);
    void ssClientBalancaRead(const QByteArray& dados);
    void ssClientAutomatizacaoRead(const QByteArray& dados);
    void ssServerAutomatizacaoClientRead(const QByteArray& dados);
};
