#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include <QString>
#include <QStringList>

#include "TemposCaixa.h"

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
    /// Appends what a stream delivered, keeping at most the last `limite` characters.
    void acrescentar(const QString& texto, qsizetype limite) {
        {
            std::lock_guard lock(m_mutex);
            m_valor += texto;
            if (m_valor.size() > limite) m_valor.remove(0, m_valor.size() - limite);
        }
        if (m_sinal) m_sinal->notificar();
    }
    /// Takes the text and leaves the holder empty, in one step.
    QString tomar() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_valor, QString());
    }

private:
    mutable std::mutex m_mutex;
    QString m_valor;
    TSinal* m_sinal;
};

/// A line's frames in arrival order (the reader's codes, the automation messages): each one is
/// taken once by the cycle, so that a frame that arrives while a box is being weighed, registered
/// or labelled, or while the line waits for the operator, becomes a later box instead of being
/// overwritten. Bounded: past its limit the oldest frame is handed back to be recorded as failed.
class TFilaLeituras {
public:
    static constexpr qsizetype kLimite = 256;

    explicit TFilaLeituras(TSinal* sinal, qsizetype limite = kLimite) : m_sinal(sinal), m_limite(limite) {}

    /// Adds a code; an empty one adds nothing. Returns the oldest code dropped to make room
    /// (empty when none was).
    QString acrescentar(const QString& codigo) {
        if (codigo.isEmpty()) return {};
        QString descartado;
        {
            std::lock_guard lock(m_mutex);
            if (m_fila.size() >= m_limite) descartado = m_fila.takeFirst();
            m_fila.append(codigo);
        }
        m_sinal->notificar();
        return descartado;
    }
    /// Takes the oldest code, empty when none waits.
    QString tomar() {
        std::lock_guard lock(m_mutex);
        return m_fila.isEmpty() ? QString() : m_fila.takeFirst();
    }
    /// The oldest code without taking it.
    QString ler() const {
        std::lock_guard lock(m_mutex);
        return m_fila.isEmpty() ? QString() : m_fila.first();
    }
    qsizetype tamanho() const {
        std::lock_guard lock(m_mutex);
        return m_fila.size();
    }
    /// Empties the queue and returns what it held.
    QStringList limpar() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_fila, QStringList());
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_fila;
    TSinal* m_sinal;
    qsizetype m_limite;
};

/// What the station window shares with its reading threads. Owned jointly, so that a thread that
/// outlives its window still finds it.
struct TEstadoEstacao {
    std::atomic<bool> vErroThread{false};
    std::atomic<bool> vReiniciaThread{false};

    /// Notified by every holder write and every stop request.
    TSinal sinal;
    TFilaLeituras vRetornoComPortLeitor{&sinal};
    TRetornoRecebido vRetornoComPortBalanca{&sinal};
    /// What the network scale sent and the cycle has not yet taken: every byte reaches the frame
    /// cutter once.
    TRetornoRecebido vRetornossClientBalanca{&sinal};
    TFilaLeituras vRetornossClientAutomatizacao{&sinal};
    TFilaLeituras vRetornossServerAutomatizacao{&sinal};
    /// The last automation message the cycle accepted; survives from thread to thread.
    TRetornoRecebido vControleValor;

    /// The station's own time of each of its last boxes, for the line's panel.
    TAnelTempos temposCaixa;

    /// The most a network scale's unread stream keeps (its newest characters).
    static constexpr qsizetype kLimiteBalancaRede = 4096;

    // Receive handlers of the station's peripherals (window thread): the reader's codes and the
    // automation messages are queued, the scale's frame replaces its holder whole and the network
    // scale's stream is appended.
    /// Returns a code dropped because too many waited (empty when none was).
    QString DataPacketLeitorPacket(const QString& pacote);
    void DataPacketBalancaPacket(const QString& pacote);
    void ssClientBalancaRead(const QByteArray& dados);
    /// Each message of the read (one per line when the peer ends them with a line break) is
    /// queued; returns the messages dropped because too many waited.
    QStringList ssClientAutomatizacaoRead(const QByteArray& dados);
    QStringList ssServerAutomatizacaoClientRead(const QByteArray& dados);
};
