#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include <QString>
#include <QThread>

#include "TEtiqueta.h"

namespace db {
class Query;
}

/// The global label lock: jobs that print to a port run one after another. Lives until the
/// process ends.
std::mutex& SecaoCriticaEtiquetas();

/// Deletes the lot of a box whose label was not printed, with the reason, through the package
/// variables that let the deletion through for this one statement.
void CancelarLoteNaoImpresso(const QString& banco, double idLoteEntrada, const QString& motivo);

/// One label job: numbers, prints and reports the labels of one request on a thread of its own.
/// The requester owns the job: it polls processoTerminado() and then frees it. A wait for the
/// printer ends when the job is asked to terminate or its requester's thread is asked to stop, so
/// a stopping station never waits for a printer that takes nothing.
class TGeraEtiquetaTesteira : public QThread {
    Q_OBJECT
public:
    /// Creates the job and starts it at once; the request is copied.
    static std::unique_ptr<TGeraEtiquetaTesteira> CriarEtq(const TEtiqueta& etiqueta, bool etqInterna);
    ~TGeraEtiquetaTesteira() override;

    /// False while the job runs; true once it has finished, however it finished.
    bool processoTerminado() const { return FprocessoTerminado; }
    /// The job's copy of the request, as the job left it (read after it has finished).
    const TEtiqueta& etiquetaFinal() const { return etiqueta; }
    /// The last layout step printed its label.
    bool etiquetaFoiImpressa() const { return etiquetaImpressa; }
    /// The reason of the last lot cancellation the job asked for ("02-...", "03-...", "04-..."),
    /// whether or not the request had a lot to cancel; empty when none.
    QString motivoCancelamento() const { return m_motivoCancelamento; }
    /// Time the job spent in its pause after good labels, in microseconds.
    qint64 pausaUs() const { return m_pausaUs; }
    /// The pause after a good label: KORVA_PAUSA_ETIQUETA_MS when set (0 or more), else 800 ms.
    static int PausaAposEtiquetaMs();

protected:
    void run() override;

private:
    explicit TGeraEtiquetaTesteira(const TEtiqueta& etiqueta, bool etqInterna);

    void Execute();
    void IniciarProcesso();
    /// Shows a problem to the operator with the error sound and waits until it is closed.
    void MostrarMensagem(const QString& texto, int tamanhoFonte);
    QString NumerarCaixa();
    void CancelarLoteEntrada(const QString& motivo);
    bool ImprimirEtiqueta(bool secundaria);
    /// A record layout: the label file (or direct output) from its records and fields, then the print.
    bool ImprimirLayoutRegistros(const db::Query& layout, double idLayout);
    /// Marks the carcass's slaughter registrations as printed; not done by this station, which
    /// refuses requests that ask for it.
    void MarcarRegistroAbate();
    /// Runs a window update on the window thread and waits; its errors are swallowed.
    void atualizarJanela(const std::function<void()>& passo);
    /// The job or its requester has been asked to stop. Job thread.
    bool paradaSolicitada() const;

    bool validouEtq = false;
    bool etiquetaImpressa = false;
    bool Impressaodll = false;
    QString mensagemSincronizada;
    int tamanhoFonteMsg = 0;
    bool disparaSomErro = false;
    int quantidadeEtiquetasInternas = 0;
    TEtiqueta etiqueta;
    QString dataBaseNameThread;
    /// The thread that created the job; it waits for the job, so it outlives the job's run.
    QThread* m_solicitante = nullptr;
    QString m_motivoCancelamento;
    std::atomic<bool> FprocessoTerminado{false};
    qint64 m_pausaUs = 0;
};
