/*
 * Produces box labels on a thread of its own: for each label requested it gives the box a number
 * if needed, checks the request, registers the lot and prints. CriarEtq starts run, whose Execute
 * calls ProduzirEtiqueta once per label. That method validates first and opens a transaction when
 * the label has something to register; RegistrarEImprimirEtiqueta then does the work. Savepoints
 * let a failed step be undone while the lot's cancellation can still be committed. Operator
 * messages raised inside the transaction wait in m_aposTransacao until it has ended, because the
 * window thread may need the same connection.
 */
#include "U_GeraEtiquetaProducao.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QScopeGuard>

#include "LayoutRegistros.h"
#include "NumeroCaixa.h"
#include "SaidaImpressora.h"
#include "U_EtiquetaZPL.h"
#include "U_RastreioOrigem.h"
#include "database/U_BancoDados.h"
#include "module/ProducaoAutomatizada.h"
#include "platform/Exception.h"
#include "platform/Formats.h"
#include "platform/Text.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/Messages.h"

namespace {

/// Leaves the job at once: the remaining labels are not produced.
struct AbortarJob {};

// Points of a label's transaction: before a step whose failure the label survives, and where its
// printing began. ROLLBACK TO goes back to the newest point of the name.
constexpr const char* kPassoImpressao = "etiqueta_impressao";

// Identifiers travel as doubles; this gives the text used for them in messages and recorded
// reasons.
QString identificador(double id) {
    return DoubleParaTexto(id);
}

/// A bound value as the operator reads it: numbers in the general format, dates as the plant writes them.
QString textoDoValor(const QVariant& v) {
    // Null becomes an empty text, so a variable without a value is listed as a name followed by
    // nothing.
    if (v.isNull()) return QString();
    switch (v.metaType().id()) {
        case QMetaType::Double:
            return DoubleParaTexto(v.toDouble());
        case QMetaType::QDate:
            return v.toDate().toString(formatSettings().shortDateFormat);
        case QMetaType::QDateTime: {
            const QDateTime d = v.toDateTime();
            const QString dia = d.date().toString(formatSettings().shortDateFormat);
            // A time of exactly midnight is taken as no time: such a value shows the day alone,
            // while the same day at 08:30 shows both parts.
            return d.time() == QTime(0, 0) ? dia : dia + u' ' + d.time().toString(formatSettings().longTimeFormat);
        }
        default:
            return v.toString();
    }
}

// KorvaException and db::Error give their own message text; the what() of any other exception is
// read as UTF-8.
QString mensagemDoErro(const std::exception& e) {
    if (const auto* k = dynamic_cast<const KorvaException*>(&e)) return k->message();
    if (const auto* d = dynamic_cast<const db::Error*>(&e)) return d->message();
    return QString::fromUtf8(e.what());
}

/// A label that would print nothing is not printed.
QString semConteudo(const QString& id) {
    return QStringLiteral("O Layout Informado(") + id +
           QStringLiteral(
               ") não gerou conteúdo para a etiqueta: nenhum campo dos seus registros tem valor. Por "
               "favor, verifique!");
}

// An empty text is NULL for the plant's statements, as it was on the original server.
void vincularTexto(db::Query& q, const char* nome, const QString& valor) {
    // The helpers from here to vincularData share one order: the typed setter first, then NULL
    // over it when there is no value, so that the variable has its type in both cases.
    db::Param& p = q.paramByName(QLatin1String(nome));
    p.setText(valor);
    if (valor.isEmpty()) p.setNull();
}

void vincularNumero(db::Query& q, const char* nome, const QVariant& valor) {
    db::Param& p = q.paramByName(QLatin1String(nome));
    // A value that cannot be read as a number is bound as NULL, not reported: a text such as "abc"
    // ends the same way as a missing value.
    bool ok = false;
    const double numero = valor.toDouble(&ok);
    p.setReal(numero);
    if (valor.isNull() || !ok) p.setNull();
}

// For columns where the request uses 0 to say "none": 0 is stored as NULL and 12 as 12. Columns in
// which zero is a real quantity are bound with setReal directly.
void vincularNumeroNaoZero(db::Query& q, const char* nome, double valor) {
    db::Param& p = q.paramByName(QLatin1String(nome));
    p.setReal(valor);
    if (valor == 0) p.setNull();
}

void vincularDataHora(db::Query& q, const char* nome, const QDateTime& valor) {
    db::Param& p = q.paramByName(QLatin1String(nome));
    p.setDateTime(valor);
    if (!valor.isValid()) p.setNull();
}

/// The day only.
void vincularData(db::Query& q, const char* nome, const QVariant& valor) {
    db::Param& p = q.paramByName(QLatin1String(nome));
    // The day is taken from whatever the variant holds, dropping a time if there is one; a value
    // that gives no valid day is bound as NULL.
    const QDate dia = valor.toDate();
    p.setDate(dia);
    if (valor.isNull() || !dia.isValid()) p.setNull();
}

// Runs the requester's query again so that its window shows the new label. The callers in this
// unit reach it through atualizarJanela, because those datasets belong to the window thread.
void reabrir(db::Query* q) {
    if (!q) return;
    q->close();
    q->open();
}

}  // namespace

// One mutex for the whole process, created at the first call; C++ guarantees that two threads
// calling at once get the same one. The run method holds it for an entire job unless the job
// prints through the spooler.
std::mutex& SecaoCriticaEtiquetas() {
    static std::mutex secao;
    return secao;
}

void CancelarLoteNaoImpresso(const QString& banco, double idLoteEntrada, const QString& motivo) {
    // The package variables hold for this statement's transaction only, so no other statement on
    // the shared connection ever runs with them set.
    db::Query q(banco);
    // The exists clause is what makes the first part run: PostgreSQL does not evaluate a select in
    // a with clause that nothing reads, and the deletion would then go ahead without the two
    // variables. The third argument of set_config, true, limits each setting to the current
    // transaction.
    q.setSql({QStringLiteral("with v as (select set_config('pkg_lote_entrada.v_cancelando_impressao', '1', true),"),
              QStringLiteral("                  set_config('pkg_lote_entrada.v_motivo_nao_impressao', :motivo, true))"),
              QStringLiteral("delete from korva_pcp.lote_entrada"),
              QStringLiteral(" where id_lote_entrada = :id_lote_entrada and exists (select 1 from v)")});
    q.paramByName(QStringLiteral("motivo")).setText(motivo);
    q.paramByName(QStringLiteral("id_lote_entrada")).setReal(idLoteEntrada);
    q.execSql();
}

// The requesting thread is noted before start, since the job reads it in paradaSolicitada as soon
// as it waits for the printer. The caller owns the returned job, and destroying it stops the
// thread and waits for it.
std::unique_ptr<TGeraEtiquetaTesteira> TGeraEtiquetaTesteira::CriarEtq(const TEtiqueta& etiqueta, bool etqInterna) {
    std::unique_ptr<TGeraEtiquetaTesteira> job(new TGeraEtiquetaTesteira(etiqueta, etqInterna));
    job->m_solicitante = QThread::currentThread();
    job->start();
    return job;
}

TGeraEtiquetaTesteira::TGeraEtiquetaTesteira(const TEtiqueta& pedido, bool etqInterna) : etiqueta(pedido) {
    // An internal label job prints one label that stands for many: a request for 12 keeps 12 in
    // quantidadeEtiquetasInternas, for the layout's parameters, and sets the label count to 1. The
    // count must be saved before it is overwritten.
    if (etqInterna) {
        etiqueta.etiquetaInterna = true;
        quantidadeEtiquetasInternas = etiqueta.qtdEtiquetas;
        etiqueta.qtdEtiquetas = 1;
    } else {
        // A box label drops what only internal labels use, even when the request carries it, so
        // PreencherParametrosEtiqueta adds no additional entries for it.
        etiqueta.Q_ParametrosAdicionais = nullptr;
        etiqueta.atualizarQuantidadeEtiquetasInternasImpressas = false;
        etiqueta.etiquetaInterna = false;
    }
    dataBaseNameThread =
        etiqueta.dataBaseName.trimmed().isEmpty() ? QStringLiteral("data_base") : etiqueta.dataBaseName.trimmed();
}

// The thread works on this object's members, so the object may not go before run has returned. The
// interruption shortens that wait: Execute tests it before each label, and paradaSolicitada hands
// it to the waits for the printer.
TGeraEtiquetaTesteira::~TGeraEtiquetaTesteira() {
    requestInterruption();
    wait();
}

int TGeraEtiquetaTesteira::PausaAposEtiquetaMs() {
    // Read once, at the first call; a later change of the environment has no effect. A value of 0
    // is accepted and means no pause, while a missing, unreadable or negative one gives 800 ms.
    static const int ms = [] {
        bool ok = false;
        const int valor = qEnvironmentVariableIntValue("KORVA_PAUSA_ETIQUETA_MS", &ok);
        return ok && valor >= 0 ? valor : 800;
    }();
    return ms;
}

void TGeraEtiquetaTesteira::run() {
    std::unique_lock<std::mutex> trava(SecaoCriticaEtiquetas(), std::defer_lock);
    // Jobs that write to the printer port themselves run one at a time, and the lock is kept for
    // all labels of the job, pauses included. Spooler jobs skip it and can run side by side.
    if (!etiqueta.usaSpoolImpressora) trava.lock();
    const qint64 esperaAntes = EsperaEstadoImpressoraUs();
    try {
        Execute();
    } catch (const std::exception& e) {
        // Any other error ends the job without a message of its own; the requester may read it.
        m_erroFinal = mensagemDoErro(e);
    } catch (...) {
    }
    // The time spent waiting for the printer's state during this job is the difference of two
    // counter readings. FprocessoTerminado comes last, after the error text and this figure have
    // been stored.
    m_esperaImpressoraUs = EsperaEstadoImpressoraUs() - esperaAntes;
    FprocessoTerminado = true;
}

void TGeraEtiquetaTesteira::IniciarProcesso() {
    FprocessoTerminado = false;
    etiqueta.iteracaoEtiquetas = 0;
    // A request for zero or fewer labels produces one. Set here because the progress maximum below
    // and the loop in Execute both use the corrected count.
    if (etiqueta.qtdEtiquetas <= 0) etiqueta.qtdEtiquetas = 1;
    const int total = etiqueta.qtdEtiquetas;
    // The reference is tested twice: here, so that a request without a status bar never waits for
    // the window thread, and again inside the step, at the moment the window thread uses it.
    if (etiqueta.BarraStatus)
        atualizarJanela([this, total] {
            if (QObject* barra = etiqueta.BarraStatus) {
                QMetaObject::invokeMethod(barra, "clearMessage");
                QMetaObject::invokeMethod(barra, "showMessage", Q_ARG(QString, tr("Etiquetas : 1 de %1").arg(total)));
            }
        });
    if (etiqueta.BarraProgressao)
        atualizarJanela([this, total] {
            if (QObject* gauge = etiqueta.BarraProgressao) {
                gauge->setProperty("maximum", total);
                gauge->setProperty("value", 0);
            }
        });
}

void TGeraEtiquetaTesteira::Execute() {
    IniciarProcesso();
    // An interruption takes effect between labels: one already in production runs to its end,
    // apart from its waits for the printer, which end early.
    for (int i = 0; i < etiqueta.qtdEtiquetas; ++i) {
        if (isInterruptionRequested()) return;
        etiqueta.iteracaoEtiquetas += 1;
        // The first label keeps a number given by the requester; every further one gets a new one.
        if (etiqueta.numeroCaixa.toUpper() != u"ISENTO" &&
            (etiqueta.numeroCaixa.isEmpty() || etiqueta.iteracaoEtiquetas > 1)) {
            etiqueta.numeroCaixa = NumerarCaixa();
        }
        // Both flags start as true for each label, so a rejected label does not reject the next
        // one. ValidarEtiqueta and the registration steps lower validouEtq.
        validouEtq = true;
        etiqueta.retornoValidacaoTesteira = true;
        try {
            ProduzirEtiqueta();
        } catch (const AbortarJob&) {
            return;
        }
        etiqueta.retornoValidacaoTesteira = validouEtq;
        const int iteracao = etiqueta.iteracaoEtiquetas;
        const int total = etiqueta.qtdEtiquetas;
        // The gauge moves by one for every label worked through, a rejected one included, so it
        // reaches its maximum at the end of a job that was not cut short.
        if (etiqueta.BarraProgressao)
            atualizarJanela([this] {
                if (QObject* gauge = etiqueta.BarraProgressao)
                    gauge->setProperty("value", gauge->property("value").toInt() + 1);
            });
        if (etiqueta.BarraStatus)
            atualizarJanela([this, iteracao, total] {
                if (QObject* barra = etiqueta.BarraStatus) {
                    QMetaObject::invokeMethod(
                        barra, "showMessage",
                        Q_ARG(QString, tr("Etiquetas Impressas: %1 de %2").arg(iteracao).arg(total)));
                }
            });
        if (etiqueta.Q_Rastreabilidade) atualizarJanela([this] { reabrir(etiqueta.Q_Rastreabilidade); });
        if (etiqueta.Q_Resumo) atualizarJanela([this] { reabrir(etiqueta.Q_Resumo); });
        if (etiqueta.Q_BuscaPallet) {
            // The flag can be captured by reference because atualizarJanela blocks until the step
            // has run. The message comes after the step and not inside it, so the window thread is
            // free again when it is shown.
            bool falhou = false;
            atualizarJanela([this, &falhou] {
                etiqueta.Q_BuscaPallet->close();
                try {
                    etiqueta.Q_BuscaPallet->open();
                } catch (...) {
                    falhou = true;
                }
            });
            if (falhou) MostrarMensagem(tr("Problemas com a impressão da Etiqueta Pallet!"), 20);
        }
        if (etiqueta.Q_SaldoProducao)
            atualizarJanela([this] {
                db::Query* saldo = etiqueta.Q_SaldoProducao;
                if (!saldo) return;
                // Reopening loses the current row, so the product code is remembered first and
                // searched for again afterwards. When the product is no longer listed, the loop
                // leaves the dataset at its end; an empty result is closed.
                const QString produto = saldo->isActive() && !saldo->eof()
                                            ? saldo->fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString()
                                            : QString();
                reabrir(saldo);
                if (!produto.isEmpty()) {
                    for (saldo->first(); !saldo->eof(); saldo->next()) {
                        if (saldo->fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString() == produto) break;
                    }
                }
                if (saldo->isEmpty()) saldo->close();
            });
        // The confirmation panel and the pause follow a label that was valid and printed, or valid
        // in a request that asks for no printing. With neither, the label's result becomes whether
        // it was printed.
        if (validouEtq && (etiquetaImpressa || !etiqueta.imprimeTesteira)) {
            if (etiqueta.pnlConfirmaPesagem)
                atualizarJanela([this] {
                    if (QObject* painel = etiqueta.pnlConfirmaPesagem) {
                        painel->setProperty("visible", true);
                        QMetaObject::invokeMethod(painel, "repaint");
                    }
                });
            // Measures the pause as it really lasted, which can be longer than the configured
            // time, and adds it up in microseconds over the job.
            QElapsedTimer pausa;
            pausa.start();
            QThread::msleep(PausaAposEtiquetaMs());
            m_pausaUs += pausa.nsecsElapsed() / 1000;
            if (etiqueta.pnlConfirmaPesagem)
                atualizarJanela([this] {
                    if (QObject* painel = etiqueta.pnlConfirmaPesagem) painel->setProperty("visible", false);
                });
        } else {
            etiqueta.retornoValidacaoTesteira = etiquetaImpressa;
        }
    }
}

// Each update runs only for a reference the requester gave: a request without window objects
// never waits for the window thread.
void TGeraEtiquetaTesteira::atualizarJanela(const std::function<void()>& passo) {
    // The window thread may be running a statement that waits for the transaction's connection.
    Q_ASSERT(!m_transacao);
    // Blocks the job until the window thread has run the step, which is why passo can be captured
    // by reference. It must be called from another thread than the window's, or the blocking
    // connection would wait for itself. Exceptions are stopped inside the functor because Qt does
    // not carry them through its event loop.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&passo] {
            try {
                passo();
            } catch (...) {
                // Window updates never stop a label.
            }
        },
        Qt::BlockingQueuedConnection);
}

bool TGeraEtiquetaTesteira::paradaSolicitada() const {
    // Used for the waits on the printer, where an interruption of the requesting thread counts as
    // much as one of the job itself.
    return isInterruptionRequested() || (m_solicitante && m_solicitante->isInterruptionRequested());
}

// Runs the step now when no transaction is open and otherwise queues it. The step outlives the
// call, so it must capture by value whatever does not live as long as the job.
void TGeraEtiquetaTesteira::aposTransacao(std::function<void()> passo) {
    if (m_transacao) {
        m_aposTransacao.append(std::move(passo));
    } else {
        passo();
    }
}

void TGeraEtiquetaTesteira::encerrarTransacao(bool gravar) {
    // Declared first and therefore destroyed last: the local transaction below is released before
    // this guard runs the queued steps. They run even when the commit throws, so the operator
    // still gets the messages of a label that failed. The queue is emptied before the first step,
    // and one failing step does not hold back the rest.
    const auto depois = qScopeGuard([this] {
        const QList<std::function<void()>> passos = std::exchange(m_aposTransacao, {});
        for (const std::function<void()>& passo : passos) {
            try {
                passo();
            } catch (...) {
                // What waited is shown or refreshed as it would have been; it never changes the label.
            }
        }
    });
    // Released before what waited runs, which may need the window thread and so the connection.
    const std::unique_ptr<db::Transaction> transacao = std::move(m_transacao);
    if (transacao && gravar) transacao->commit();
}

// Sets a savepoint and keeps the two lot flags as they are at that moment. Database and flags must
// go back together: without the copy, a lot undone by voltarPasso would still count as registered.
// Without a transaction there is nothing to mark.
void TGeraEtiquetaTesteira::marcarPasso(const char* nome) {
    if (!m_transacao) return;
    m_transacao->savepoint(QLatin1String(nome));
    m_estadoNosPassos[QLatin1String(nome)] = {m_loteGerado, m_loteAnteriorRetirado};
}

// Undoes everything since the latest marcarPasso of this name. In PostgreSQL this also makes an
// aborted transaction usable again, so that further statements such as a cancellation can follow.
// Answers false without a transaction, where statements already run stay as they are.
bool TGeraEtiquetaTesteira::voltarPasso(const char* nome) {
    if (!m_transacao) return false;
    m_transacao->rollbackToSavepoint(QLatin1String(nome));
    // The lot as it was at that point: a registration or cancellation after it is gone.
    const EstadoLote estado = m_estadoNosPassos.value(QLatin1String(nome));
    m_loteGerado = estado.gerado;
    m_loteAnteriorRetirado = estado.anteriorRetirado;
    return true;
}

void TGeraEtiquetaTesteira::MostrarMensagem(const QString& texto, int tamanhoFonte) {
    // The operator's answer is awaited on the window thread, which may be waiting for the
    // connection the label's transaction keeps: the message waits for the label's end. No message
    // of a label changes how the label ends.
    if (m_transacao) {
        // Text and size are copied into the queued call, which goes through this method again once
        // the transaction has ended.
        m_aposTransacao.append([this, texto, tamanhoFonte] { MostrarMensagem(texto, tamanhoFonte); });
        return;
    }
    mensagemSincronizada = texto;
    tamanhoFonteMsg = tamanhoFonte;
    disparaSomErro = true;
    // The requester is told when the wait for the operator begins (true) and when it is over
    // (false), on the job's thread.
    if (etiqueta.aoAguardarOperador) etiqueta.aoAguardarOperador(etiqueta, texto, true);
    ExibeMensagemPadrao(mensagemSincronizada, tamanhoFonteMsg, disparaSomErro);
    if (etiqueta.aoAguardarOperador) etiqueta.aoAguardarOperador(etiqueta, texto, false);
}

QString TGeraEtiquetaTesteira::NumerarCaixa() {
    // The line's factory code is refreshed for each new number; when the lookup finds none, the
    // code already in the request is used. The label prints the same code, since the request is
    // updated before the number is made.
    QString fabrica;
    if (CodigoFabricaLinha(dataBaseNameThread, etiqueta.idLinhaProducao, fabrica))
        etiqueta.codigoFabricaCodBar = fabrica;
    return NovoNumeroCaixa(dataBaseNameThread, etiqueta.idLinhaProducao, etiqueta.codigoFabricaCodBar);
}

// Undoes what the label registered, in the order shelf reference, lot, earlier lot. It needs a
// usable transaction, so after a failed statement voltarPasso must have run first. The motivo
// parameter is the recorded reason; its leading number tells the step, such as 01 for the shelf or
// 04 for printing.
void TGeraEtiquetaTesteira::CancelarLoteEntrada(const QString& motivo) {
    m_motivoCancelamento = motivo;
    const double lote = etiqueta.idLoteEntradaGerado.toDouble();
    if (etiqueta.atualizaPrateleira) {
        db::Query q(dataBaseNameThread);
        q.setSql(
            QStringLiteral("update korva_pcp.item_prateleira set id_lote_entrada = null "
                           "where id_lote_entrada = :id_lote_entrada"));
        q.paramByName(QStringLiteral("id_lote_entrada")).setReal(lote);
        q.execSql();
    }
    if (etiqueta.geraLoteEntrada) {
        CancelarLoteNaoImpresso(dataBaseNameThread, lote, motivo);
        // Inside the label's transaction the variables would hold until its end: only the
        // deletion runs with them.
        if (m_transacao) {
            // Sets the cancelling flag to 0 and the reason to an empty text. Without this, later
            // statements of the same transaction would still run as part of a cancellation.
            db::Query q(dataBaseNameThread);
            q.setSql(
                QStringLiteral("select set_config('pkg_lote_entrada.v_cancelando_impressao', '0', true),"
                               " set_config('pkg_lote_entrada.v_motivo_nao_impressao', '', true)"));
            q.execSql();
        }
    }
    // Only a lot this job retired is restored: otherwise the latest movement of the day would be
    // taken from a lot the job never touched.
    if (etiqueta.reprocessamento == 1 && m_loteAnteriorRetirado) {
        db::Query q(dataBaseNameThread);
        // One statement restores the earlier lot and removes its newest movement of the day. The
        // window runs from today's midnight up to, but not including, tomorrow's, by the
        // database's clock; a lot without a movement today is restored and loses none.
        q.setSql({QStringLiteral("with l as (update korva_pcp.lote_entrada set reprocessamento = 0, cancelado = 0"),
                  QStringLiteral("            where id_lote_entrada = :id_lote_entrada returning id_lote_entrada)"),
                  QStringLiteral("delete from korva_pcp.conta_corrente_lote"),
                  QStringLiteral(" where id_conta_corrente_lote = (select max(c.id_conta_corrente_lote)"),
                  QStringLiteral("                                   from korva_pcp.conta_corrente_lote c"),
                  QStringLiteral("                                  where c.id_lote_entrada = :id_lote_entrada"),
                  QStringLiteral(
                      "                                    and c.data_criacao >= date_trunc('day', korva.sysdate())"),
                  QStringLiteral("                                    and c.data_criacao < date_trunc('day', "
                                 "korva.sysdate()) + interval '1 day')")});
        q.paramByName(QStringLiteral("id_lote_entrada")).setReal(etiqueta.idLoteAnteriorRep.toDouble());
        q.execSql();
        // Both flags are lowered once the work is done, so a second call for the same label does
        // not restore the earlier lot again, and callers that test m_loteGerado do not cancel
        // twice.
        m_loteAnteriorRetirado = false;
    }
    m_loteGerado = false;
}

bool TGeraEtiquetaTesteira::ImprimirEtiqueta(bool secundaria) {
    double id = etiqueta.idLayoutImpressao;
    if (secundaria) {
        // A request without a secondary layout counts as printed, so the caller can join both
        // results with a logical and. The fraction is cut off: 0 and 0.7 mean none, 12 means
        // layout 12.
        if (std::trunc(etiqueta.idLayoutImpressaoSecundaria) <= 0) return true;
        id = etiqueta.idLayoutImpressaoSecundaria;
    }
    db::Query layout(dataBaseNameThread);
    layout.setSql({QStringLiteral("select ID_LAYOUT_EXP, DESCRICAO, PREFIXO, EXTENSAO, TIPO, ID_IDIOMA, SQL, ATIVO,"),
                   QStringLiteral("       coalesce(NOVO_LAYOUT, 0) as NOVO_LAYOUT,"),
                   QStringLiteral("       LAYOUT_ETIQUETA, LAYOUT_ETIQUETA_300dpi, LAYOUT_ETIQUETA_600dpi"),
                   QStringLiteral("  from KORVA_VEN.LAYOUT_EXP where ID_LAYOUT_EXP = :ID_LAYOUT")});
    layout.paramByName(QStringLiteral("ID_LAYOUT")).setReal(id);
    layout.open();
    // A missing layout ends the whole job, because the following labels would ask for the same
    // one. The lot is cancelled here with its specific reason; m_loteGerado is then false, and the
    // general cancellation in RegistrarEImprimirEtiqueta leaves it alone.
    if (layout.eof()) {
        MostrarMensagem(tr("Verifique a existência do Layout Informado(%1)!").arg(identificador(id)), 20);
        // The box's lot does not outlive the job that could not print its label; its recorded
        // reason stays Portuguese whatever the operator's language.
        if (m_loteGerado)
            CancelarLoteEntrada(
                QStringLiteral("03-Verifique a existência do Layout Informado(%1)!").arg(identificador(id)));
        throw AbortarJob();
    }
    bool resultado = false;
    // A value of 1 means a ZPL template printed by TParametrosEtiquetaList; any other value, null
    // included, means a layout described by records and fields.
    if (layout.fieldByName(QStringLiteral("NOVO_LAYOUT")).asInteger() == 1) {
        TParametrosEtiquetaList lista;
        PreencherParametrosEtiqueta(lista, layout.fieldByName(QStringLiteral("SQL")).asString(), etiqueta,
                                    etiqueta.etiquetaInterna, quantidadeEtiquetasInternas);
        // The templates came with the layout's row.
        TParametrosEtiquetaList::LayoutLido lido;
        lido.sql = layout.fieldByName(QStringLiteral("SQL")).asString();
        lido.modelos[0] = layout.fieldByName(QStringLiteral("LAYOUT_ETIQUETA")).asString();
        lido.modelos[1] = layout.fieldByName(QStringLiteral("LAYOUT_ETIQUETA_300dpi")).asString();
        lido.modelos[2] = layout.fieldByName(QStringLiteral("LAYOUT_ETIQUETA_600dpi")).asString();
        // The point to return to if the printing fails. A failed statement would otherwise leave
        // the transaction aborted, and the lot could not be cancelled in it.
        marcarPasso();
        try {
            resultado = lista.ImprimirLayoutZPL(
                etiqueta.portaImpressora, etiqueta.sqlFixaImpressao, QString(), id,
                [this] { return paradaSolicitada(); },
                [this](const QByteArray& zpl) {
                    if (etiqueta.aoImprimirEtiqueta) etiqueta.aoImprimirEtiqueta(etiqueta, zpl);
                },
                &lido);
        } catch (const std::exception& e) {
            voltarPasso();
            MostrarMensagem(QString::fromUtf8(e.what()), 20);
            resultado = false;
        }
    } else {
        resultado = ImprimirLayoutRegistros(layout, id);
    }
    etiquetaImpressa = resultado;
    return resultado;
}

// Prints a layout made of records and fields. The layout's statement is run first, its columns are
// used to assemble the fields, and a second statement built from both yields the label's text.
// That text goes straight to the printer or through a label file, as the assembled fields decide.
// Each failure on the way cancels the lot with its own reason.
bool TGeraEtiquetaTesteira::ImprimirLayoutRegistros(const db::Query& layout, double idLayout) {
    const QString id = identificador(idLayout);
    const auto mostrar = [this](const QString& texto, int tamanho) { MostrarMensagem(texto, tamanho); };
    const auto parar = [this] { return paradaSolicitada(); };
    QString arquivo;
    // The label file goes, whatever way the label ends.
    const auto apagar = qScopeGuard([&arquivo] {
        if (!arquivo.isEmpty()) QFile::remove(arquivo);
    });
    Impressaodll = false;
    bool sucesso = false;
    QByteArray impresso;  // what goes to the printer, for the requester's copy
    marcarPasso();
    try {
        arquivo = CriarArquivoEtiqueta(PastaArquivosEtiqueta(), etiqueta.numeroCaixa);
        // ATIVO null counts as inactive.
        if (layout.fieldByName(QStringLiteral("ATIVO")).asInteger() == 0) {
            MostrarMensagem(tr("O Layout Informado(%1) encontra-se inativo! Por favor, verifique!").arg(id), 20);
            throw KorvaException(
                QStringLiteral("O Layout Informado(%1) encontra-se inativo! Por favor, verifique!").arg(id));
        }

        // A fixed statement from the request replaces the layout's. The parameters are collected
        // from the one chosen, so its variables must belong to the vocabulary of
        // PreencherParametrosRegistro.
        const QString fixa = etiqueta.sqlFixaImpressao.trimmed();
        const QString comando = fixa.isEmpty() ? layout.fieldByName(QStringLiteral("SQL")).asString() : fixa;
        TParametrosEtiquetaList parametros;
        PreencherParametrosRegistro(parametros, comando, etiqueta);
        db::Query dados(dataBaseNameThread);
        dados.setSql(comando);
        VincularParametros(dados, parametros);
        dados.open();

        db::Query campos(dataBaseNameThread);
        campos.setSql({
            QStringLiteral(
                "select r.ordem as ordem_registro, l.ID_LAYOUT_EXP_CAMPO, l.ID_LAYOUT_EXP_REGISTRO, l.ORDEM,"),
            QStringLiteral("       l.TIPO, l.FORMATO, l.TAMANHO, l.CONTEUDO, l.NOME, l.ELIMINA_ESPACO_VAZIO, r.FIXO"),
            QStringLiteral("  from korva_ven.layout_exp_registro r"),
            QStringLiteral(
                "  join KORVA_VEN.LAYOUT_EXP_CAMPO l on l.id_layout_exp_registro = r.id_layout_exp_registro"),
            QStringLiteral(" where r.id_layout_exp = :id_layout_exp"),
            QStringLiteral(" order by r.ordem, l.ordem"),
        });
        campos.paramByName(QStringLiteral("id_layout_exp"))
            .setReal(layout.fieldByName(QStringLiteral("ID_LAYOUT_EXP")).asFloat());
        campos.open();
        TMontagemLayout montagem(dados);
        // Hands the fields over one by one in record and field order, as the query sorts them. The
        // answers of saidaDireta, comandoCompleto and valores are used only after the last field
        // has been handed over.
        for (; !campos.eof(); campos.next()) {
            const auto f = [&campos](const char* nome) { return campos.fieldByName(QLatin1String(nome)); };
            montagem.MontarCampoLayout({.tipo = f("TIPO").asString(),
                                        .formato = f("FORMATO").value(),
                                        .tamanho = f("TAMANHO").value(),
                                        .conteudo = f("CONTEUDO").asString(),
                                        .eliminaEspacoVazio = f("ELIMINA_ESPACO_VAZIO").asInteger() == 1,
                                        .ordemRegistro = f("ordem_registro").asInteger(),
                                        .fixo = f("FIXO").asInteger() == 1});
        }
        Impressaodll = montagem.saidaDireta();

        db::Query selecao(dataBaseNameThread);
        // The completed statement keeps the variables of the original one, whose parameters are
        // copied with type and value. The values that the assembly itself introduced follow as
        // text, and a null among them becomes NULL.
        selecao.setSql(montagem.comandoCompleto(comando));
        for (const db::Param& p : dados.params()) selecao.paramByName(p.name()) = p;
        for (const auto& [nome, valor] : montagem.valores()) {
            db::Param& p = selecao.paramByName(nome);
            p.setText(valor.toString());
            if (valor.isNull()) p.setNull();
        }
        selecao.open();

        // No row means nothing to print. The recorded reason and the message list every bound
        // variable as "name = value", one per line, so the weighing can be traced; sucesso stays
        // false.
        if (selecao.eof()) {
            QString variaveis;
            for (const db::Param& p : dados.params())
                variaveis += p.name() + QStringLiteral(" = ") + textoDoValor(p.value()) + u'\r';
            const QString total = QString::number(dados.params().size());
            CancelarLoteEntrada(QStringLiteral("02-Etiqueta não impressa, faça a pesagem novamente.Layout (%1) ! "
                                               "Parametros: %2Total parametros: %3")
                                    .arg(id, variaveis, total));
            MostrarMensagem(tr("Etiqueta não impressa, faça a pesagem novamente.Layout (%1) ! Parametros: %2Total "
                               "parametros: %3")
                                .arg(id, variaveis, total),
                            20);
        } else if (!Impressaodll) {
            const QStringList linhas = LinhasEtiqueta(selecao);
            // Checked before anything is written: a layout whose lines are all empty would feed a
            // blank label. The exception leads to the handler below, which cancels the lot.
            if (std::all_of(linhas.begin(), linhas.end(), [](const QString& l) { return l.isEmpty(); }))
                throw KorvaException(semConteudo(id));
            QFile saida(arquivo);
            const QByteArray conteudo = CodificarLinhas(linhas);
            impresso = conteudo;
            // A short write counts as a failure too, since the number of bytes written is compared
            // with the content's size.
            if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate) || saida.write(conteudo) != conteudo.size())
                throw KorvaException(QStringLiteral("O arquivo de etiqueta \"%1\" não pôde ser gravado: %2")
                                         .arg(arquivo, saida.errorString()));
            // A file that does not close whole is a label not printed, with no message of its own.
            sucesso = saida.flush();
            saida.close();
            sucesso = sucesso && saida.error() == QFileDevice::NoError;
        } else {
            const QString texto = TextoDireto(selecao);
            if (AparaControle(texto).isEmpty()) throw KorvaException(semConteudo(id));
            // The printer's own report is caught before the general handler so that its text
            // reaches the operator. In both cases sucesso stays false and the method goes on to
            // its end without an exception.
            try {
                EnviarTextoImpressora(texto, etiqueta.portaImpressora, parar);
                sucesso = true;
                impresso = texto.toUtf8() + "\r\n";
            } catch (const ImpressoraEmFalha& e) {
                // What the printer itself reports is for the operator to put right.
                MostrarMensagem(e.message(), 20);
            } catch (const std::exception&) {
                // Direct output that fails is a label not printed, with no message of its own.
            }
        }
    } catch (const std::exception& e) {
        // The rollback comes first, because the cancellation below needs a transaction that
        // accepts statements. The message is only queued while the transaction is open, so it is
        // not lost with the rollback.
        voltarPasso();
        const QString detalhe = layout.fieldByName(QStringLiteral("ID_LAYOUT_EXP")).asString() + QStringLiteral(" - ") +
                                layout.fieldByName(QStringLiteral("DESCRICAO")).asString() + QStringLiteral("!\r\r") +
                                mensagemDoErro(e);
        MostrarMensagem(tr("Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !") + u'\r' + detalhe, 9);
        CancelarLoteEntrada(QStringLiteral("03-Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r") +
                            detalhe);
        sucesso = false;
    }

    if (idLayout != 0) SetarDataUtilizacaoLayout(dataBaseNameThread, idLayout);
    if (etiqueta.setaImpressaoClassificacaoFinalRastreabilidade && !etiqueta.cracha.trimmed().isEmpty())
        MarcarRegistroAbate();
    // Only the file route prints here; direct output has already gone out. The two functions
    // report differently: the spooler's success is 0, while the port function answers true on
    // failure, hence the negation.
    if (!Impressaodll && sucesso) {
        sucesso = etiqueta.usaSpoolImpressora
                      ? ImprimirArquivoSpool(arquivo, QString(), mostrar) == 0
                      : !ImprimirArquivoPorta(arquivo, etiqueta.portaImpressora, mostrar, parar);
        if (!sucesso) CancelarLoteEntrada(QStringLiteral("04-Falha na impressão"));
    }
    // The requester's copy comes last, after the spooler or the port has taken the file, so it
    // receives labels that were really handed over.
    if (sucesso && etiqueta.aoImprimirEtiqueta) etiqueta.aoImprimirEtiqueta(etiqueta, impresso);
    Impressaodll = false;
    return sucesso;
}

void TGeraEtiquetaTesteira::MarcarRegistroAbate() {
    db::Query q(dataBaseNameThread);
    // The first copy is marked by the first four characters of the badge: CRACHA 12345 marks every
    // record of that day and company that begins with 1234. The second copy is left to a database
    // function that takes the same three variables, so the binding below serves both statements.
    if (!etiqueta.seta2ViaImpressa) {
        q.setSql({QStringLiteral("update KORVA_PEC.REGISTRO_ABATE set IMPRIMIU = 1"),
                  QStringLiteral(" where SUBSTR(CRACHA, 1, 4) = SUBSTR(cast(:CRACHA as text), 1, 4)"),
                  QStringLiteral("   and DATA_ABATE = :DATA_ABATE"),
                  QStringLiteral("   and CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    } else {
        q.setSql(QStringLiteral(
            "select korva_pec.pkg_registro_abate_marcar_segunda_via(:CRACHA, :DATA_ABATE, :CODIGO_EMPRESA)"));
    }
    vincularTexto(q, "CRACHA", etiqueta.cracha);
    vincularData(q, "DATA_ABATE", etiqueta.dataAbate);
    vincularNumero(q, "CODIGO_EMPRESA", etiqueta.codigoEmpresa);
    q.execSql();
}

// Takes one label from validation to the end of its transaction. Validation runs before the
// transaction opens, so its messages appear at once and a failed check cannot abort the
// registration. Afterwards the label either commits whole, commits only its cancellation, or is
// dropped.
void TGeraEtiquetaTesteira::ProduzirEtiqueta() {
    // The job object is reused for each label, so the per-label state is cleared first; a flag
    // left from the label before could cancel or restore the wrong lot.
    m_loteGerado = false;
    m_loteAnteriorRetirado = false;
    m_canceladaAposFalha = false;
    m_desfazerEtiqueta = false;
    m_etiquetasInternasAbertas = false;
    m_idsEtiquetasInternas.clear();
    m_estadoNosPassos.clear();
    // A cancellation of this label never reaches the lot of an earlier label of the job.
    if (etiqueta.geraLoteEntrada) etiqueta.idLoteEntradaGerado = QVariant();
    if (etiqueta.validaTesteira) ValidarEtiqueta();
    // A label that registers nothing runs without a transaction; its savepoint calls then do
    // nothing and its messages are shown immediately.
    if (!RegistraEtiqueta()) {
        RegistrarEImprimirEtiqueta();
        return;
    }
    // Must come before the transaction is created: the dataset is read through atualizarJanela,
    // which may not be called while a transaction is open.
    if (etiqueta.geraLoteEntrada && etiqueta.Q_EtiquetaInterna) LerEtiquetasInternas();
    // A crash at any moment leaves the label whole or not at all: no lot without its label, no
    // second-copy mark, shelf position or slaughter-lot share of a label that did not end.
    m_transacao = std::make_unique<db::Transaction>(dataBaseNameThread);
    try {
        RegistrarEImprimirEtiqueta();
    } catch (const AbortarJob&) {
        // The step that ended the job cancelled the label with its reason.
        encerrarTransacao(!m_desfazerEtiqueta);
        throw;
    } catch (...) {
        // Any other error commits only if RegistrarEImprimirEtiqueta managed to cancel the label
        // after the failure. The exception goes on to run, which keeps its text and ends the job.
        encerrarTransacao(m_canceladaAposFalha);
        throw;
    }
    encerrarTransacao(true);
}

// Answers whether the label has work that needs a transaction. The conditions mirror the steps of
// RegistrarEImprimirEtiqueta, so a registration step added there needs its condition here too, or
// it would run without a transaction and could not be undone.
bool TGeraEtiquetaTesteira::RegistraEtiqueta() const {
    const TEtiqueta& e = etiqueta;
    if (!validouEtq) return false;
    if (e.geraLoteEntrada || e.atualizaPrateleira) return true;
    if (e.atualizaLoteAbate == 1 && e.listaLoteAbate && !e.listaLoteAbate->isEmpty()) return true;
    return e.imprimeTesteira &&
           (e.seta2ViaImpressa || (e.setaImpressaoClassificacaoFinalRastreabilidade && !e.cracha.trimmed().isEmpty()));
}

// Copies the identifiers of the internal labels, so that GerarLoteEntrada can link them to the lot
// without touching the requester's dataset. A dataset that is not open is left closed and gives no
// identifiers.
void TGeraEtiquetaTesteira::LerEtiquetasInternas() {
    db::Query* internas = etiqueta.Q_EtiquetaInterna;
    // The requester's dataset is read and reopened on the window thread only.
    atualizarJanela([this, internas] {
        m_etiquetasInternasAbertas = internas->isActive();
        if (!m_etiquetasInternasAbertas) return;
        for (internas->first(); !internas->eof(); internas->next())
            m_idsEtiquetasInternas.append(internas->fieldByName(QStringLiteral("ID")).value());
    });
}

void TGeraEtiquetaTesteira::RegistrarEImprimirEtiqueta() {
    if (validouEtq && etiqueta.geraLoteEntrada) {
        etiqueta.producao = 1;
        GerarLoteEntrada();
    }
    // Called even for a rejected label, since it also takes the slaughter-lot list out of the
    // request; it registers nothing in that case.
    if (etiqueta.atualizaLoteAbate == 1) AtualizarLoteAbate();
    // A lot the shelf step had to cancel gets no label.
    if (validouEtq && etiqueta.atualizaPrateleira && !AtualizarPrateleira()) validouEtq = false;
    if (!validouEtq || !etiqueta.imprimeTesteira) return;

    bool segundaVia = false;
    bool impressa = false;
    // A label that was not printed leaves neither its second-copy mark nor its lot behind, however
    // the printing ended.
    const auto cancelar = [this, &segundaVia] {
        if (segundaVia) RetirarSegundaVia();
        if (m_loteGerado) CancelarLoteEntrada(QStringLiteral("04-Falha na impressão"));
    };
    try {
        // Marked twice under one name. If IniciarSegundaVia fails, the first point undoes it and
        // segundaVia is still false; if the printing fails later, the second point keeps the
        // copy's log row and cancelar clears the mark.
        marcarPasso(kPassoImpressao);
        if (etiqueta.seta2ViaImpressa) {
            IniciarSegundaVia();
            segundaVia = true;
            // The copy's log row stays when the printing then fails.
            marcarPasso(kPassoImpressao);
        }
        // The secondary label is tried only after the main one was printed, and both must succeed
        // for the label to stand.
        impressa = ImprimirEtiqueta(false) && ImprimirEtiqueta(true);
    } catch (const AbortarJob&) {
        // The step cancelled the label on purpose: nothing of the transaction failed.
        try {
            cancelar();
        } catch (...) {
            // The cancellation failed as well, so ProduzirEtiqueta must not commit a
            // half-cancelled label; the original AbortarJob is still the one passed on.
            m_desfazerEtiqueta = true;
        }
        throw;
    } catch (...) {
        // A failed statement leaves the transaction aborted: the printing is undone back to where
        // it began, and the cancellation follows in the same transaction.
        try {
            // The order matters: the rollback makes the transaction usable, the cancellation runs
            // in it, and the flag is raised last. If either of the first two throws, the flag
            // stays false and the whole label is dropped.
            voltarPasso(kPassoImpressao);
            cancelar();
            m_canceladaAposFalha = true;
        } catch (...) {
        }
        throw;
    }
    // The ordinary failure, without an exception. The lot may already have been cancelled with a
    // more precise reason; m_loteGerado is then false and that reason stays.
    if (!impressa) cancelar();
}

// Has a database function start the second copy of this box, with the reason and the terminal. An
// empty text or a missing number is passed as NULL.
void TGeraEtiquetaTesteira::IniciarSegundaVia() {
    db::Query q(dataBaseNameThread);
    q.setSql(
        QStringLiteral("select korva_pcp.pkg_segunda_via_iniciar(:numero_caixa, :ID_LOTE_ENTRADA, "
                       ":ID_MOTIVO_SEGUNDA_VIA, :ESTACAO)"));
    vincularTexto(q, "numero_caixa", etiqueta.numeroCaixa);
    vincularNumero(q, "ID_LOTE_ENTRADA", etiqueta.idLoteEntrada);
    vincularNumero(q, "ID_MOTIVO_SEGUNDA_VIA", etiqueta.idMotivoSegundaVia);
    vincularTexto(q, "ESTACAO", etiqueta.nomeTerminal);
    q.execSql();
}

// Clears the second-copy mark by box number, the key that is known even when the request names no
// lot.
void TGeraEtiquetaTesteira::RetirarSegundaVia() {
    db::Query q(dataBaseNameThread);
    q.setSql(QStringLiteral("update korva_pcp.lote_entrada set segunda_via = 0 where numero_caixa = :numero_caixa"));
    vincularTexto(q, "numero_caixa", etiqueta.numeroCaixa);
    q.execSql();
}

// Registers the box as a lot and then links everything that depends on it: the lot it replaces,
// its internal labels and the automatic production entry. Any failure ends the job through
// FalharPassoLote. Two savepoints split the work, one before the insert and one right after it.
void TGeraEtiquetaTesteira::GerarLoteEntrada() {
    marcarPasso();
    try {
        // The number is drawn before the insert because the later steps, the slaughter-lot shares
        // and a cancellation all refer to the lot by it. If the insert fails, the cancellation
        // simply finds no row to delete.
        etiqueta.idLoteEntradaGerado = ProximoValorSequencia(QStringLiteral("korva_pcp.sq_lote_entrada"));
        const QVariant lote = etiqueta.idLoteEntradaGerado;
        {
            db::Query q(dataBaseNameThread);
            q.setSql({
                QStringLiteral("insert into korva_pcp.lote_entrada"),
                QStringLiteral(
                    "  (id_lote_entrada, numero_caixa, data_producao, sequencial_produto, peso, tipo_movimento,"),
                QStringLiteral(
                    "   especie_movimento, id_parametro_lote, data_validade, quantidade, tipo_embalagem, tara_total,"),
                QStringLiteral(
                    "   reimpressao, producao, reprocessamento, tara_embalagem, tara_caixa, id_tabela_pcp, id_idioma,"),
                QStringLiteral(
                    "   id_item_tabela_pcp, data_impressa, data_abate, id_lote_anterior, data_congelamento, sexo,"),
                QStringLiteral(
                    "   codigo_sif, id_local_producao, id_linha_producao, id_ordem_venda, id_pallet, nome_terminal,"),
                QStringLiteral(
                    "   peso_padrao_real, ID_PROCESSO, AGRUPARPROCESSO, UTILIZA_PROCESSO_PRODUCAO, QTDE_VARA,"),
                QStringLiteral("   ID_RECIPIENTE_INDUSTRIAL, TARA_TOTAL_VARA, PESO_RECIPIENTE, ID_RECEPCAO_ORIGEM,"),
                QStringLiteral("   ID_RASTREIO_ORIGEM)"),
                QStringLiteral("values"),
                QStringLiteral(
                    "  (:id_lote_entrada, :numero_caixa, cast(:data_producao as date), :sequencial_produto, :peso,"),
                QStringLiteral(
                    "   :tipo_movimento, :especie_movimento, :id_parametro_lote, cast(:data_validade as date),"),
                QStringLiteral(
                    "   :quantidade, :tipo_embalagem, :tara_total, :reimpressao, :producao, :reprocessamento,"),
                QStringLiteral("   :tara_embalagem, :tara_caixa, :id_tabela_pcp, :id_idioma, :id_item_tabela_pcp,"),
                QStringLiteral(
                    "   cast(:data_impressa as date), :data_abate, :id_lote_anterior, :data_congelamento, :sexo,"),
                QStringLiteral("   :codigo_sif, :ID_LOCAL_PRODUCAO, :id_linha_producao, :id_ordem_venda, :id_pallet,"),
                QStringLiteral("   :NOME_TERMINAL, :peso_padrao_real, :ID_PROCESSO, :AGRUPARPROCESSO,"),
                QStringLiteral(
                    "   :UTILIZA_PROCESSO_PRODUCAO, :QTDE_VARA, :ID_RECIPIENTE_INDUSTRIAL, :TARA_TOTAL_VARA,"),
                QStringLiteral("   :PESO_RECIPIENTE, :ID_RECEPCAO_ORIGEM, :ID_RASTREIO_ORIGEM)"),
            });
            const TEtiqueta& e = etiqueta;
            vincularNumero(q, "id_lote_entrada", lote);
            vincularTexto(q, "numero_caixa", e.numeroCaixa);
            vincularDataHora(q, "data_producao", e.dataProducao);
            q.paramByName(QStringLiteral("sequencial_produto")).setReal(e.sequencialProduto);
            q.paramByName(QStringLiteral("peso")).setReal(e.pesoLiquido);
            q.paramByName(QStringLiteral("tipo_movimento")).setReal(e.tipoMovimento);
            vincularTexto(q, "especie_movimento", e.especieMovimento);
            q.paramByName(QStringLiteral("id_parametro_lote")).setReal(e.idParametroLote);
            vincularDataHora(q, "data_validade", e.dataValidade);
            q.paramByName(QStringLiteral("quantidade")).setInteger(e.qtdPC);
            vincularNumero(q, "tipo_embalagem", e.tipoEmbalagem);
            q.paramByName(QStringLiteral("tara_total")).setReal(e.tara);
            q.paramByName(QStringLiteral("reimpressao")).setInteger(e.reimpressao);
            q.paramByName(QStringLiteral("producao")).setInteger(e.producao);
            q.paramByName(QStringLiteral("reprocessamento")).setInteger(e.reprocessamento);
            q.paramByName(QStringLiteral("tara_embalagem")).setReal(e.taraEmbalagem);
            q.paramByName(QStringLiteral("tara_caixa")).setReal(e.taraCaixa);
            vincularNumero(q, "id_tabela_pcp", e.idTabelaPcp);
            q.paramByName(QStringLiteral("id_idioma")).setValue(e.idIdioma);
            vincularNumero(q, "id_item_tabela_pcp", e.idItemTabelaPcp);
            vincularDataHora(q, "data_impressa", e.dataImpressa);
            vincularData(q, "data_abate", e.dataAbate);
            vincularNumero(q, "id_lote_anterior", e.idLoteAnteriorRep);
            vincularData(q, "data_congelamento", e.dataCongelamento);
            vincularTexto(q, "sexo", e.sexo.toString());
            vincularTexto(q, "codigo_sif", e.codigoSif);
            vincularNumero(q, "ID_LOCAL_PRODUCAO", e.idLocalProducao);
            q.paramByName(QStringLiteral("id_linha_producao")).setReal(e.idLinhaProducao);
            vincularNumero(q, "id_ordem_venda", e.idOrdemVenda);
            vincularNumero(q, "id_pallet", e.idPallet);
            vincularTexto(q, "NOME_TERMINAL", e.nomeTerminal);
            // From here on several optional values use zero for "not given" and are stored as
            // NULL; a null variant reads as 0 and ends the same way.
            vincularNumeroNaoZero(q, "peso_padrao_real", e.pesoPadraoReal);
            vincularNumeroNaoZero(q, "ID_PROCESSO", e.idProcesso);
            vincularTexto(q, "AGRUPARPROCESSO", e.agruparProcesso);
            q.paramByName(QStringLiteral("UTILIZA_PROCESSO_PRODUCAO")).setReal(e.utilizaProcessoProducao ? 1 : 0);
            q.paramByName(QStringLiteral("QTDE_VARA")).setReal(e.qtdeVara);
            vincularNumeroNaoZero(q, "ID_RECIPIENTE_INDUSTRIAL", e.idRecipienteIndustrial);
            q.paramByName(QStringLiteral("TARA_TOTAL_VARA")).setReal(e.taraTotalVara);
            q.paramByName(QStringLiteral("PESO_RECIPIENTE")).setReal(e.pesoRecipiente);
            vincularNumeroNaoZero(q, "ID_RECEPCAO_ORIGEM", e.idRecepcaoOrigem.toDouble());
            vincularNumeroNaoZero(q, "ID_RASTREIO_ORIGEM", e.idRastreioOrigem.toDouble());
            q.execSql();
            // Raised directly after the insert, so that the savepoint below remembers the lot as
            // registered.
            m_loteGerado = true;
        }
        // A later step that fails leaves the lot for its cancellation to log.
        marcarPasso();

        if (etiqueta.reprocessamento == 1) {
            db::Query q(dataBaseNameThread);
            q.setSql(QStringLiteral(
                "select korva_pcp.pkg_lote_entrada_reprocessar(:id_lote_entrada) as RETIRADO from dual"));
            vincularNumero(q, "id_lote_entrada", etiqueta.idLoteAnteriorRep);
            q.open();
            // Remembers whether the earlier lot was really retired, which decides if
            // CancelarLoteEntrada restores it. The flag is set after the second savepoint: when a
            // later step of this method fails, the rollback undoes the retirement and puts the
            // flag back to false, and nothing is restored twice.
            m_loteAnteriorRetirado = q.fieldByName(QStringLiteral("RETIRADO")).asBoolean();
        }

        // The dataset was read before the label's transaction (LerEtiquetasInternas); it is
        // reopened on the window thread once the transaction has ended.
        if (db::Query* internas = etiqueta.Q_EtiquetaInterna; internas && m_etiquetasInternasAbertas) {
            for (const QVariant& id : std::as_const(m_idsEtiquetasInternas)) {
                db::Query q(dataBaseNameThread);
                q.setSql(
                    QStringLiteral("update KORVA_PCP.ETIQUETA_INTERNA set ID_LOTE_ENTRADA = :id_lote_entrada "
                                   "where ID_ETIQUETA_INTERNA = :ID_ETIQUETA_INTERNA"));
                vincularNumero(q, "id_lote_entrada", lote);
                vincularNumero(q, "ID_ETIQUETA_INTERNA", id);
                q.execSql();
            }
            // Queued, because the transaction is open here and the window thread could be waiting
            // for its connection.
            aposTransacao([this, internas] { atualizarJanela([internas] { reabrir(internas); }); });
        }

        if (etiqueta.geraProducaoAutomatica) {
            db::Query sq(dataBaseNameThread);
            sq.setSql(QStringLiteral(
                "select nextval('korva_pcp.sq_producao_automatica') as id_producao_automatica from dual"));
            sq.open();
            const double id = sq.fieldByName(QStringLiteral("id_producao_automatica")).asFloat();
            db::Query q(dataBaseNameThread);
            q.setSql({
                QStringLiteral("insert into korva_pcp.producao_automatica"),
                QStringLiteral("  (id_producao_automatica, id_linha_producao, id_pre_etiqueta, id_lote_entrada,"),
                QStringLiteral(
                    "   data_producao, data_criacao, usuario_criacao, string_plc, mensagem_erro, id_tabela_pcp,"),
                QStringLiteral("   origem_automatica)"),
                QStringLiteral(
                    "values (:id_producao_automatica, :id_linha_producao, :id_pre_etiqueta, :id_lote_entrada,"),
                QStringLiteral(
                    "        :data_producao, korva.sysdate(), korva.usuario(), :string_plc, :mensagem_erro,"),
                QStringLiteral("        :id_tabela_pcp, :origem_automatica)"),
            });
            q.paramByName(QStringLiteral("id_producao_automatica")).setReal(id);
            q.paramByName(QStringLiteral("id_linha_producao")).setReal(etiqueta.idLinhaProducao);
            q.paramByName(QStringLiteral("id_pre_etiqueta")).setReal(etiqueta.PreEtiquetaID);
            vincularNumero(q, "id_lote_entrada", lote);
            vincularDataHora(q, "data_producao", etiqueta.dataProducao);
            // Joins reading, pieces and weight with percent signs, the weight in thousandths of
            // its unit: a reading of 789 with 5 pieces and a weight of 12.5 gives 789%05%12500g.
            q.paramByName(QStringLiteral("string_plc"))
                .setText(etiqueta.PreEtiquetasLeitura + u'%' +
                         FormatarNumero(etiqueta.PreEtiquetaQtdePecas, QStringLiteral("00")) + u'%' +
                         DoubleParaTexto(etiqueta.pesoLiquido * 1000) + u'g');
            q.paramByName(QStringLiteral("mensagem_erro"))
                .setText(QStringLiteral("Gerado Lote Entrada (Saída de Produção)"));
            vincularNumero(q, "id_tabela_pcp", etiqueta.idTabelaPcp);
            q.paramByName(QStringLiteral("origem_automatica")).setInteger(0);
            q.execSql();
        }
    } catch (const std::exception& e) {
        FalharPassoLote(QStringLiteral("05"), e);
    }
}

// Shared ending of the registration steps; it never returns normally. The message is queued, the
// failed step undone and the cancellation recorded, and then the job is aborted, which lets
// ProduzirEtiqueta commit the cancellation. If the cancellation itself throws, that error leaves
// instead and the transaction is dropped without a commit.
void TGeraEtiquetaTesteira::FalharPassoLote(const QString& codigo, const std::exception& e) {
    // The recorded reason stays Portuguese whatever the operator's language.
    const QString erro = u'\r' + mensagemDoErro(e);
    MostrarMensagem(tr("Problemas ao gerar Etiqueta Testeira! ") + erro, 12);
    // The failed statement is undone so that the cancellation can follow it; a lot already
    // registered stays for the cancellation to log.
    voltarPasso();
    CancelarLoteEntrada(codigo + QStringLiteral("-Problemas ao gerar Etiqueta Testeira! ") + erro);
    throw AbortarJob();
}

void TGeraEtiquetaTesteira::AtualizarLoteAbate() {
    // The job owns the list from here on, whatever becomes of the label.
    const std::shared_ptr<QList<TLoteAbate>> lista = std::move(etiqueta.listaLoteAbate);
    etiqueta.listaLoteAbate.reset();
    if (!validouEtq || !lista) return;
    marcarPasso();
    try {
        for (const TLoteAbate& parte : *lista) {
            // The number is drawn for every share, also when the update finds an existing row and
            // the number goes unused.
            const double id = ProximoValorSequencia(QStringLiteral("KORVA_PCP.SQ_LOTE_ENTRADA_LOTE_ABATE"));
            db::Query q(dataBaseNameThread);
            // A share of a slaughter lot the box already has adds its pieces to it.
            q.setSql({
                QStringLiteral("with a as (update korva_pcp.lote_entrada_lote_abate"),
                QStringLiteral("              set quantidade_peca = quantidade_peca + :quantidade_peca"),
                QStringLiteral(
                    "            where id_lote_entrada = :id_lote_entrada and id_lote_abate = :id_lote_abate"),
                QStringLiteral("           returning 1)"),
                QStringLiteral("insert into korva_pcp.lote_entrada_lote_abate"),
                QStringLiteral("  (quantidade_peca, id_lote_entrada_lote_abate, id_lote_entrada, id_lote_abate)"),
                QStringLiteral(
                    "select :quantidade_peca, :id_lote_entrada_lote_abate, :id_lote_entrada, :id_lote_abate"),
                QStringLiteral(" where not exists (select 1 from a)"),
            });
            vincularNumero(q, "quantidade_peca", parte.quantidadePeca);
            q.paramByName(QStringLiteral("id_lote_entrada_lote_abate")).setReal(id);
            vincularNumero(q, "id_lote_entrada", etiqueta.idLoteEntradaGerado);
            vincularNumero(q, "id_lote_abate", parte.idLoteAbate);
            q.execSql();
        }
    } catch (const std::exception& e) {
        FalharPassoLote(QStringLiteral("06"), e);
    }
}

// Places the box on its shelf through a database function. A failure does not end the job: the
// placing is undone, the lot is cancelled with reason 01, and the false answer keeps the label
// from printing. The transaction then commits the cancellation, and the next label goes on.
bool TGeraEtiquetaTesteira::AtualizarPrateleira() {
    // The position commits with the rest of the label, not on its own.
    marcarPasso();
    try {
        db::Query q(dataBaseNameThread);
        q.setSql(QStringLiteral(
            "select korva_pcp.pkg_prateleira_atualizar(:tipo_prateleira, :sequencial_produto, :numero_caixa)"));
        vincularTexto(q, "tipo_prateleira", etiqueta.tipoPrateleira);
        q.paramByName(QStringLiteral("sequencial_produto")).setReal(etiqueta.sequencialProduto);
        vincularTexto(q, "numero_caixa", etiqueta.numeroCaixa);
        q.execSql();
        return true;
    } catch (const std::exception& e) {
        voltarPasso();
        CancelarLoteEntrada(QStringLiteral("01-") + mensagemDoErro(e));
        // The lot is gone and its label will not print: the operator is told why.
        MostrarMensagem(tr("Problemas ao gerar Etiqueta Testeira! ") + u'\r' + mensagemDoErro(e), 12);
        return false;
    }
}

// Runs the checks in order; after the first that fails the rest are skipped, so the operator
// normally gets one message per label. A query error is not treated alike everywhere: in check 1
// it rejects the label without a message, in checks 3, 5 and 6 it leaves the label valid, and in
// check 7 it leaves the method and ends the job.
void TGeraEtiquetaTesteira::ValidarEtiqueta() {
    const TEtiqueta& e = etiqueta;
    // The server's clock is read once, so that the stock horizon and the expiry are judged against
    // the same moment, whatever the workstation's clock shows.
    const QDateTime agora = DataHoraServidor();
    // Rejects the label and then tells the operator. No transaction is open during validation, so
    // the message is shown and answered before the checks go on.
    const auto falhar = [this](const QString& texto, int tamanho) {
        validouEtq = false;
        MostrarMensagem(texto, tamanho);
    };
    const auto dia = [](const QDate& d) { return d.toString(formatSettings().shortDateFormat); };
    const QString cr = QStringLiteral("\r");

    // 1. Pieces against the raw material that entered a traced order.
    if (e.validaPcPrdRastreabilidade) {
        try {
            db::Query q(dataBaseNameThread);
            q.setSql(
                QStringLiteral("select korva_pcp.quantidade_pc_restante(:CODIGO_PRODUTO, :ID_ITEM_TABELA_PCP) "
                               "as QUANTIDADE_PC_RESTANTE from dual"));
            vincularTexto(q, "CODIGO_PRODUTO", e.codigoProduto);
            vincularNumero(q, "ID_ITEM_TABELA_PCP", e.idItemTabelaPcp);
            q.open();
            // No balance (an item of another product, no factor) allows no piece.
            const double restante = q.eof() ? 0 : q.fieldByName(QStringLiteral("QUANTIDADE_PC_RESTANTE")).asFloat();
            // Equality passes: with 10 pieces left, a box of 10 is accepted and one of 12 is
            // refused.
            if (restante < e.qtdPC) {
                falhar(tr("Rastreabilidade Ativada para esta OP!") + cr + cr +
                           tr("Quantidade de Peças informada (%1) ultrapassou a quantidade restante possível(%2) em "
                              "Relação a Matéria Prima que Entrou na Produção!")
                               .arg(QString::number(e.qtdPC), DoubleParaTexto(restante)),
                       18);
            }
        } catch (const std::exception&) {
            validouEtq = false;
        }
    }

    // 2. The line's factory code, or the order checks.
    if (validouEtq) {
        // Lines of origin "T" need only their factory code, and only if the label prints it. The
        // others get the order checks of ValidarOrdem, except for the screen operations "RE" and
        // "RP".
        if (e.origemProcessoLinha == u"T") {
            if (e.imprimeCodigoFabricaCodBar && e.codigoFabricaCodBar.isEmpty()) {
                falhar(tr("É necessário parametrizar o Código de Fábrica no Cadastro de Linhas de Produção! Linha "
                          "código => %1")
                           .arg(DoubleParaTexto(e.idLinhaProducao)),
                       20);
            }
        } else if (e.operacaoProcessoTela != u"RE" && e.operacaoProcessoTela != u"RP") {
            ValidarOrdem();
        }
    }

    // 3. The production date within the stock horizon of the product's warehouse.
    if (validouEtq && e.validarDataValidade) {
        try {
            db::Query q(dataBaseNameThread);
            q.setSql({QStringLiteral("select coalesce(p.dias_futuros_estoque, 0) as DIAS"),
                      QStringLiteral(
                          "  from korva_ven.produto pr, korva_mat.almoxarifado a, korva_mat.parametro_materiais p"),
                      QStringLiteral(" where p.codigo_empresa = a.codigo_empresa"),
                      QStringLiteral("   and a.codigo_almoxarifado = pr.codigo_almoxarifado"),
                      QStringLiteral("   and pr.codigo_produto = cast(:codigo_produto as numeric)")});
            vincularTexto(q, "codigo_produto", e.codigoProduto);
            q.open();
            if (!q.eof()) {
                // The last day allowed is today plus the configured days and is itself allowed: on
                // 10 March with 2 days, a production date of 12 March passes and 13 March is
                // refused. A product without a parameter row is not limited.
                const QDate limite = agora.date().addDays(q.fieldByName(QStringLiteral("DIAS")).asInteger());
                if (limite < e.dataProducao.date()) {
                    falhar(tr("Data de Produção(%1) inválida!!").arg(dia(e.dataProducao.date())) + cr +
                               tr("A maior data possível setada nos parâmetros de Materiais (parâmetro \"Dias Futuro "
                                  "Estoque\") é %1.")
                                   .arg(dia(limite)) +
                               cr + tr("Altere o parâmetro ou modifique a data de produção na Ordem de Produção."),
                           20);
                }
            }
        } catch (const std::exception&) {
        }
    }

    // 4. Expiry, to the time of day. A request without one carries the platform's day zero.
    if (validouEtq) {
        const QDateTime validade =
            e.dataValidade.isValid() ? e.dataValidade : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        // The comparison includes the time, so an expiry stored as today at 00:00 is already past
        // at 08:00. A missing expiry becomes the year 1899 and is refused the same way.
        if (validade < agora) falhar(tr("Data de Validade(%1) inválida!!").arg(dia(validade.date())), 20);
    }

    // 5. A deboning order must have been started on the production control.
    if (validouEtq && e.utilizaRendimento && e.origemProcessoLinha == u"D" && e.operacaoProcessoTela != u"RE") {
        try {
            db::Query q(dataBaseNameThread);
            q.setSql(
                QStringLiteral("select substr(korva_pcp.pkg_historico_horas_tabela_pcp_situacao_tabela_pcp("
                               ":id_tabela_pcp), 1, 30) as situacao from dual"));
            vincularNumero(q, "id_tabela_pcp", e.idTabelaPcp);
            q.open();
            // The situation is compared with the exact text the database function returns, so any
            // other wording counts as not started.
            if (q.fieldByName(QStringLiteral("situacao")).asString() != u"Iniciada")
                falhar(tr("Ordem de Produção não Iniciada pelo Controle de Produção!"), 25);
        } catch (const std::exception&) {
        }
    }

    // 6. Yield control needs the product's family to have raw materials that are products.
    if (validouEtq && e.utilizaRendimento && e.origemProcessoLinha == u"D" && e.producao == 1) {
        try {
            db::Query q(dataBaseNameThread);
            q.setSql({QStringLiteral("select 1 from korva_ven.produto p, korva_pcp.grupo g, korva_pcp.familia f,"),
                      QStringLiteral(
                          "       korva_pcp.familia_materia_prima mp, korva_mat.material m, korva_ven.produto pmp"),
                      QStringLiteral(" where p.sequencial_produto = :sequencial_produto and p.id_grupo = g.id_grupo"),
                      QStringLiteral("   and g.id_familia = f.id_familia and f.id_familia = mp.id_familia"),
                      QStringLiteral("   and mp.codigo_material = m.codigo_material"),
                      QStringLiteral("   and m.codigo_material = pmp.codigo_material")});
            q.paramByName(QStringLiteral("sequencial_produto")).setReal(e.sequencialProduto);
            q.open();
            // One joined row is enough to pass. No row means that some link from the product over
            // its group and family to a raw material that is itself a product is missing.
            if (q.eof()) {
                falhar(tr("Rendimento ativado!!!") + cr +
                           tr("Produto %1 não possui \"parâmetro de rendimento\" cadastrado.")
                               .arg(e.codigoProduto.trimmed()) +
                           cr + tr("Processo abortado!"),
                       25);
            }
        } catch (const std::exception&) {
        }
    }

    // 7. The traced raw material's balance; its errors end the job.
    if (validouEtq && !e.idRastreioOrigem.isNull()) {
        // Only for a request that names a traced origin. The weight is compared with the balance
        // only when the unit is KG, in any case: with a balance of 100, a box of 100 passes and
        // one of 100.5 is refused. Other units are not compared.
        const TRastreioOrigem r = ConsultarRastreioOrigem(e.idRastreioOrigem.toDouble());
        if (e.pesoLiquido > r.saldoProduzir && r.unidadeMedida.toUpper() == u"KG") {
            falhar(tr("Atenção! Saldo a produzir insuficiente! Quantidade recepcionada: %1 Kg, Quantidade Produzida "
                      "%2 Kg. Ordem de Recebimento %3 de %4 ID. Rastreio: %5")
                       .arg(FormatarNumero(r.pesoRecepcionado, QStringLiteral("#####0.00")),
                            FormatarNumero(r.pesoProduzido, QStringLiteral("#####0.00")),
                            DoubleParaTexto(r.idOrdemRecebimento), textoDoValor(r.dataRecebimento),
                            DoubleParaTexto(r.idRastreioOrigem)),
                   18);
        }
    }
}

// Checks the order, the request's own figures and the order's item for lines that work from a
// production order. Like ValidarEtiqueta, it lowers validouEtq at the first failure, and the later
// blocks test that flag before they run.
void TGeraEtiquetaTesteira::ValidarOrdem() {
    const TEtiqueta& e = etiqueta;
    const auto falhar = [this](const QString& texto, int tamanho) {
        validouEtq = false;
        MostrarMensagem(texto, tamanho);
    };
    // Asks for the key column by its own value, so an answer that is not null means the key
    // exists. A lookup that fails also answers null and is reported to the operator as a missing
    // order or lot.
    const auto buscar = [](const char* tabela, const char* coluna, const QVariant& chave) {
        try {
            return BuscaValor(QLatin1String(tabela), QLatin1String(coluna), QLatin1String(coluna), QString(), chave);
        } catch (const std::exception&) {
            return QVariant();
        }
    };
    const QString cr = QStringLiteral("\r");

    // 2.1 Order and lot.
    if (buscar("KORVA_PCP.TABELA_PCP", "ID_TABELA_PCP", e.idTabelaPcp).isNull()) {
        falhar(tr("Ordem de Produção não informada!") + cr + tr("É necessário Informar!"), 24);
    } else if (buscar("KORVA_PCP.PARAMETRO_LOTE", "Numero_Lote", e.numeroLote).isNull()) {
        falhar(tr("Informe o Lote!"), 35);
    }
    // 2.2 to 2.7 The request itself.
    if (validouEtq && e.codigoProduto.trimmed().isEmpty()) falhar(tr("Informe o Produto!"), 35);
    if (validouEtq && e.qtdPC == 0) falhar(tr("Informe a Quantidade de Peças!"), 35);
    if (validouEtq && e.validaTara && e.tara < 0) falhar(tr("Tara inválida, não pode ser negativa!"), 30);
    if (validouEtq && e.validaPeso && e.pesoLiquido == 0) falhar(tr("Peso inválido!") + cr + tr("Peso 0(zerado)!"), 30);
    if (validouEtq && e.validaQtdMinima && e.qtdPC < e.qtdPcMinima) {
        falhar(tr("Quantidade inferior à quantidade mínima exigida para cada caixa!") + cr +
                   tr("( Mínimo: %1 )").arg(e.qtdPcMinima),
               20);
    }
    if (validouEtq && e.validaQtdMaxima && e.qtdPC > e.qtdPcMaxima) {
        falhar(
            tr("Quantidade superior à quantidade máxima permitida para cada caixa! ( Máximo: %1 )").arg(e.qtdPcMaxima),
            20);
    }
    // 2.8 The item's state and manual production entries.
    if (validouEtq) {
        try {
            db::Query q(dataBaseNameThread);
            q.setSql({QStringLiteral("select i.situacao, i.quantidade_produzida"),
                      QStringLiteral("  from korva_pcp.item_tabela_pcp i"),
                      QStringLiteral("  join korva_ven.produto p on p.sequencial_produto = i.sequencial_produto"),
                      QStringLiteral(" where i.id_item_tabela_pcp = :id_item_tabela_pcp"),
                      QStringLiteral("   and p.codigo_produto = cast(:codigo_produto as numeric)")});
            vincularNumero(q, "id_item_tabela_pcp", e.idItemTabelaPcp);
            vincularTexto(q, "codigo_produto", e.codigoProduto);
            q.open();
            // No row, such as an item that belongs to another product, passes this check. Unlike
            // most checks, a query error here rejects the label and shows its text.
            if (!q.eof()) {
                const QString situacao = q.fieldByName(QStringLiteral("situacao")).asString();
                if (situacao == u"P") {
                    falhar(tr("Item em Pausa!"), 35);
                } else if (situacao == u"C") {
                    falhar(tr("Item já concluído!"), 35);
                } else if (q.fieldByName(QStringLiteral("quantidade_produzida")).asFloat() > 0) {
                    falhar(tr("Operação não permitida! Já existe lançamento de produção manual para este produto %1 "
                              "e OP %2 !")
                               .arg(e.codigoProduto, textoDoValor(e.idTabelaPcp)),
                           18);
                }
            }
        } catch (const std::exception& erro) {
            falhar(mensagemDoErro(erro), 12);
        }
    }
    // 2.9 A generic order's item closes once this box passes its planned quantity and tolerance.
    if (validouEtq && e.OrdemProducaoGenerica) {
        try {
            db::Query q(dataBaseNameThread);
            q.setSql({
                QStringLiteral("select count(1) as quantidade, sum(l.peso) as peso, i.situacao,"),
                QStringLiteral(
                    "       i.quantidade_produzir + i.quantidade_produzir * coalesce(i.tolerancia, 0) / 100"),
                QStringLiteral("         as quantidade_produzir"),
                QStringLiteral("  from korva_ven.produto p, korva_pcp.lote_entrada l, korva_pcp.item_tabela_pcp i"),
                QStringLiteral(
                    " where l.id_tabela_pcp = i.id_tabela_pcp and l.sequencial_produto = i.sequencial_produto"),
                QStringLiteral("   and p.sequencial_produto = l.sequencial_produto"),
                QStringLiteral("   and l.id_tabela_pcp = :id_tabela_pcp"),
                QStringLiteral("   and p.codigo_produto = cast(:codigo_produto as numeric)"),
                QStringLiteral("   and l.id_item_tabela_pcp = i.id_item_tabela_pcp"),
                QStringLiteral("   and i.id_item_tabela_pcp = :id_item_tabela_pcp"),
                QStringLiteral(" group by i.situacao, i.quantidade_produzir, i.tolerancia"),
            });
            vincularNumero(q, "id_tabela_pcp", e.idTabelaPcp);
            vincularTexto(q, "codigo_produto", e.codigoProduto);
            vincularNumero(q, "id_item_tabela_pcp", e.idItemTabelaPcp);
            q.open();
            if (!q.eof() && q.fieldByName(QStringLiteral("situacao")).asString() == u"A") {
                // Adds the present box to what is registered, by weight, or by number of boxes for
                // unit "U". With 1000 planned and a tolerance of 5 the limit is 1050: 1040
                // registered plus a box of 12 makes 1052 and closes the item, while exactly 1050
                // leaves it open. The present label is not refused, and an item without any
                // registered lot gives no row and stays open.
                const double produzido = e.unidadeMedidaProduto != u"U"
                                             ? q.fieldByName(QStringLiteral("peso")).asFloat() + e.pesoLiquido
                                             : q.fieldByName(QStringLiteral("quantidade")).asFloat() + 1;
                if (q.fieldByName(QStringLiteral("quantidade_produzir")).asFloat() < produzido) {
                    db::Query u(dataBaseNameThread);
                    u.setSql(
                        QStringLiteral("update korva_pcp.item_tabela_pcp set situacao = 'C' "
                                       "where id_item_tabela_pcp = :id_item_tabela_pcp "
                                       "and sequencial_produto = :sequencial_produto"));
                    vincularNumero(u, "id_item_tabela_pcp", e.idItemTabelaPcp);
                    u.paramByName(QStringLiteral("sequencial_produto")).setReal(e.sequencialProduto);
                    u.execSql();
                }
            }
        } catch (const std::exception&) {
        }
    }
    // 2.10 A description of the product in the label's language. Both values are bound: the
    // language is the request's, never part of the statement's text.
    if (validouEtq && e.validaIdiomaProduto) {
        // Stays null when there is no row, when the description is NULL and when the query fails;
        // all three reject the label with the same message.
        QVariant descricao;
        try {
            db::Query q(QStringLiteral("Data_Base"));
            q.setSql(
                QStringLiteral("select DESCRICAO from KORVA_VEN.PRODUTO_PCP "
                               "where SEQUENCIAL_PRODUTO = :sequencial_produto and ID_IDIOMA = :id_idioma"));
            q.paramByName(QStringLiteral("sequencial_produto")).setReal(e.sequencialProduto);
            vincularNumero(q, "id_idioma", e.idIdioma);
            q.open();
            if (!q.eof()) descricao = q.fieldByName(QStringLiteral("DESCRICAO")).value();
        } catch (const std::exception&) {
        }
        if (descricao.isNull()) falhar(tr("Idioma não cadastrado para o produto selecionado!"), 20);
    }
    // 2.11 The weight range.
    if (validouEtq && e.validaPesoMinimoMaximo && (e.pesoLiquido > e.pesoMaximo || e.pesoLiquido < e.pesoMinimo)) {
        falhar(tr("Peso inválido!") + cr +
                   tr("Deve estar entre %1 e %2")
                       .arg(FormatarNumero(e.pesoMinimo, QStringLiteral("0.000 Kg")),
                            FormatarNumero(e.pesoMaximo, QStringLiteral("0.000 Kg"))),
               23);
    }
}
