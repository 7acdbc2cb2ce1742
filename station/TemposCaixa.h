#pragma once

#include <QElapsedTimer>
#include <QString>

/// The station's own time per box, for the benchmarks: with KORVA_TEMPOS_CAIXA naming a file, each
/// box a line handles appends one line to it:
///   esteira;resultado;total_us;pausa_us;comandos;impressora_us
/// total_us runs from the frame taken to the records written, the label at the printer and the
/// reply handed over; pausa_us is the label job's pause inside it; comandos counts the statements
/// the line and its label job ran for the box; impressora_us is the time inside total_us spent
/// waiting for the printer's answer to the status request (the printer's own time). Without the
/// variable nothing is measured.
class TemposCaixa {
public:
    static bool ativo();

    /// The frame was taken: the box's clock starts.
    void iniciar();
    void somarPausa(qint64 microssegundos) { m_pausaUs += microssegundos; }
    void somarImpressora(qint64 microssegundos) { m_impressoraUs += microssegundos; }
    /// The box is done; writes its line.
    void concluir(const QString& esteira, bool ok);

private:
    QElapsedTimer m_relogio;
    qint64 m_pausaUs = 0;
    qint64 m_impressoraUs = 0;
    quint64 m_comandosInicio = 0;
};
