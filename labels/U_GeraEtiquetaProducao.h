#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include <QHash>
#include <QList>
#include <QString>
#include <QThread>
#include <QVariant>

#include "TEtiqueta.h"

namespace db {
class Query;
class Transaction;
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
/// A label that registers anything (lot, slaughter-lot shares, shelf, second copy, slaughter
/// registrations) runs in one transaction of the job's database, committed when the label ends:
/// printed, or cancelled with its reason. Its messages and window updates wait for that end.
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
    /// The reason of the last lot cancellation the job asked for ("01-..." to "06-..."), whether
    /// or not the request had a lot to cancel; empty when none.
    QString motivoCancelamento() const { return m_motivoCancelamento; }
    /// Time the job spent in its pause after good labels, in microseconds.
    qint64 pausaUs() const { return m_pausaUs; }
    /// Time the job waited for the printer's status answers, in microseconds.
    qint64 esperaImpressoraUs() const { return m_esperaImpressoraUs; }
    /// The pause after a good label: KORVA_PAUSA_ETIQUETA_MS when set (0 or more), else 800 ms.
    static int PausaAposEtiquetaMs();
    /// The message of an error that ended the job without a message of its own; empty when none.
    QString erroFinal() const { return m_erroFinal; }

protected:
    void run() override;

private:
    explicit TGeraEtiquetaTesteira(const TEtiqueta& etiqueta, bool etqInterna);

    void Execute();
    void IniciarProcesso();
    /// Shows a problem to the operator with the error sound and waits until it is closed.
    void MostrarMensagem(const QString& texto, int tamanhoFonte);
    QString NumerarCaixa();
    /// Steps 3.5 to 3.9 of one label: validation, lot, slaughter-lot shares, shelf, second copy
    /// and print.
    void ProduzirEtiqueta();
    /// The label's steps after its validation.
    void RegistrarEImprimirEtiqueta();
    /// The label, once validated, writes something beyond the layout's usage date.
    bool RegistraEtiqueta() const;
    /// Reads the requester's internal labels on the window thread, before the label's transaction.
    void LerEtiquetasInternas();
    /// Checks the request before its label; clears validouEtq and shows why when a check fails.
    void ValidarEtiqueta();
    /// The order checks of a request that is not a reprocessing or reclassification.
    void ValidarOrdem();
    /// Registers the box as an entry lot (with the lot it replaces, its internal labels and its
    /// automatic-production row); on a failure cancels it ("05-") and aborts the job.
    void GerarLoteEntrada();
    /// Books the box's pieces per slaughter lot; on a failure cancels the lot ("06-") and aborts.
    void AtualizarLoteAbate();
    /// A lot step failed: the operator is told, the lot cancelled with the step's code, the job ended.
    [[noreturn]] void FalharPassoLote(const QString& codigo, const std::exception& e);
    /// Places the box on a shelf; false after a failure, which cancelled the lot ("01-").
    bool AtualizarPrateleira();
    /// Marks the box's lot as printed again and logs the copy with its reason and workstation.
    void IniciarSegundaVia();
    /// Clears the second-copy mark of a label that did not print.
    void RetirarSegundaVia();
    void CancelarLoteEntrada(const QString& motivo);
    bool ImprimirEtiqueta(bool secundaria);
    /// A record layout: the label file (or direct output) from its records and fields, then the print.
    bool ImprimirLayoutRegistros(const db::Query& layout, double idLayout);
    /// Marks the carcass's slaughter registrations as printed, or as reprinted for a second copy.
    void MarcarRegistroAbate();
    /// Runs a window update on the window thread and waits; its errors are swallowed. Never while
    /// the label's transaction is open: the window thread may be waiting for the connection.
    void atualizarJanela(const std::function<void()>& passo);
    /// Runs `passo` once the label's transaction has ended, or at once when none is open.
    void aposTransacao(std::function<void()> passo);
    /// Ends the label's transaction, committing it or not, then runs what waited for its end,
    /// also when the commit fails.
    void encerrarTransacao(bool gravar);
    /// A point of the label's transaction to go back to when a following statement fails and the
    /// label goes on to cancel itself; it keeps what the job knows of its lot there. Nothing
    /// without a transaction.
    void marcarPasso(const char* nome = "etiqueta_passo");
    /// Undoes the statements since the newest point of the name, the failed one among them, so
    /// that the transaction can go on. False without a transaction.
    bool voltarPasso(const char* nome = "etiqueta_passo");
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
    QString m_erroFinal;
    /// The current label's lot was registered by this job and not cancelled yet.
    bool m_loteGerado = false;
    /// This job retired the lot the box replaces (reprocessing), so a cancellation restores it.
    bool m_loteAnteriorRetirado = false;
    /// The current label's transaction, while it is open.
    std::unique_ptr<db::Transaction> m_transacao;
    /// Messages and window updates held until the label's transaction ends, in order.
    QList<std::function<void()>> m_aposTransacao;
    /// What the job knew of its lot at the newest point of each name of the label's transaction.
    struct EstadoLote {
        bool gerado = false;
        bool anteriorRetirado = false;
    };
    QHash<QString, EstadoLote> m_estadoNosPassos;
    /// A failure of the printing was answered by the label's cancellation: the label ended.
    bool m_canceladaAposFalha = false;
    /// Undoing a label that ended the job failed: nothing of the label is kept.
    bool m_desfazerEtiqueta = false;
    /// The requester's internal labels read for the current label: the dataset was open, its IDs.
    bool m_etiquetasInternasAbertas = false;
    QList<QVariant> m_idsEtiquetasInternas;
    std::atomic<bool> FprocessoTerminado{false};
    qint64 m_pausaUs = 0;
    qint64 m_esperaImpressoraUs = 0;
};
