#pragma once

#include <QElapsedTimer>
#include <QString>

/// The station's own time per box, for the benchmarks: with KORVA_TEMPOS_CAIXA naming a file, each
/// box a line handles appends one line to it:
///   esteira;resultado;total_us;pausa_us;comandos
/// total_us runs from the frame taken to the records written, the label at the printer and the
/// reply handed over; pausa_us is the label job's pause inside it; comandos counts the statements
/// the line and its label job ran for the box. Without the variable nothing is measured.
class TemposCaixa {
public:
    static bool ativo();

    /// The frame was taken: the box's clock starts.
    void iniciar();
    void somarPausa(qint64 microssegundos) { m_pausaUs += microssegundos; }
    /// The box is done; writes its line.
    void concluir(const QString& esteira, bool ok);

private:
    QElapsedTimer m_relogio;
    qint64 m_pausaUs = 0;
    quint64 m_comandosInicio = 0;
};
