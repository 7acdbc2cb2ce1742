#pragma once

#include <array>
#include <mutex>

#include <QElapsedTimer>
#include <QList>
#include <QString>

/// The station's own times of its last boxes, always kept: the line's panel reads them while the
/// reading thread adds to them. A box costs one lock and one store.
class TAnelTempos {
public:
    static constexpr int kCapacidade = 100;

    void acrescentar(qint64 microssegundos) {
        std::lock_guard lock(m_mutex);
        m_tempos[m_proximo] = microssegundos;
        m_proximo = (m_proximo + 1) % kCapacidade;
        if (m_quantos < kCapacidade) ++m_quantos;
    }
    /// The kept times, oldest first.
    QList<qint64> tempos() const {
        std::lock_guard lock(m_mutex);
        QList<qint64> lista;
        lista.reserve(m_quantos);
        const int inicio = (m_proximo - m_quantos + kCapacidade) % kCapacidade;
        for (int i = 0; i < m_quantos; ++i) lista.append(m_tempos[(inicio + i) % kCapacidade]);
        return lista;
    }

private:
    mutable std::mutex m_mutex;
    std::array<qint64, kCapacidade> m_tempos{};
    int m_proximo = 0;
    int m_quantos = 0;
};

/// The station's own time per box: always measured (the line's panel shows the last ones), and for
/// the benchmarks, with KORVA_TEMPOS_CAIXA naming a file, each
/// box a line handles appends one line to it:
///   esteira;resultado;total_us;pausa_us;comandos;impressora_us;banco_us
/// total_us runs from the frame taken to the records written, the label at the printer and the
/// reply handed over; pausa_us is the label job's pause inside it; comandos counts the statements
/// the line and its label job ran for the box; impressora_us is the time inside total_us spent
/// waiting for the printer's answer to the status request (the printer's own time); banco_us is the
/// time inside total_us spent in those statements (connection, round trips, the server's work),
/// summed over the process' lines, so it is the box's own only with one line running. Without the
/// variable nothing is written.
class TemposCaixa {
public:
    static bool ativo();

    /// The frame was taken: the box's clock starts.
    void iniciar();
    void somarPausa(qint64 microssegundos) { m_pausaUs += microssegundos; }
    void somarImpressora(qint64 microssegundos) { m_impressoraUs += microssegundos; }
    /// The box is done; writes its line. Returns the box's time in microseconds, -1 when no box
    /// was started.
    qint64 concluir(const QString& esteira, bool ok);

private:
    QElapsedTimer m_relogio;
    qint64 m_pausaUs = 0;
    qint64 m_impressoraUs = 0;
    quint64 m_comandosInicio = 0;
    quint64 m_bancoInicioNs = 0;
};
