// A registered box after its records committed: its label, then its answer to the line, each kept
// with the box once done (korva_pcp.caixa_registrada), and the boxes a stopped station left
// without a confirmed label.
#include <mutex>
#include <set>

#include <QDebug>

#include "ThreadLeitura.h"
#include "labels/PedidoEtiqueta.h"
#include "platform/Formats.h"
#include "platform/PontoTeste.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

namespace {

// Guards the set below; each access to the set takes it first.
std::mutex& mutexEmCurso() {
    static std::mutex m;
    return m;
}

// A multiset, because the same id can be held twice at once: with two holders of 42, the end of
// one still leaves 42 in hand for the other.
std::multiset<double>& emCurso() {
    static std::multiset<double> ids;
    return ids;
}

}  // namespace

// The id counts as in hand for as long as this object lives, so a local one covers the rest of its
// scope, early exits included.
TCaixaEmCurso::TCaixaEmCurso(double idRegistro) : m_id(idRegistro) {
    std::lock_guard lock(mutexEmCurso());
    emCurso().insert(m_id);
}

TCaixaEmCurso::~TCaixaEmCurso() {
    std::lock_guard lock(mutexEmCurso());
    const auto it = emCurso().find(m_id);
    // Erasing by iterator removes one entry; erasing by value would also drop those of other
    // holders.
    if (it != emCurso().end()) emCurso().erase(it);
}

// True only for the moment of the call, as the lock is released on return.
bool TCaixaEmCurso::contem(double idRegistro) {
    std::lock_guard lock(mutexEmCurso());
    return emCurso().count(idRegistro) > 0;
}

// Closes the label step and drops the stored request. For a line that gets no answer (:responde =
// 'N') the answer is marked as done too, since none will follow, and coalesce keeps an earlier
// time. With 'S' that column is left to marcarResposta().
void TThreadLeitura::confirmarEtiqueta(double idRegistro) {
    db::Query q;
    q.setSql({QStringLiteral("update korva_pcp.caixa_registrada"),
              QStringLiteral("   set etiqueta_confirmada = korva.sysdate(), pedido_etiqueta = null,"),
              QStringLiteral("       resposta_enviada = case when :responde = 'S' then resposta_enviada"),
              QStringLiteral("                               else coalesce(resposta_enviada, korva.sysdate()) end"),
              QStringLiteral(" where id_producao_automatica = :id_producao_automatica")});
    q.paramByName(QStringLiteral("responde")).setText(respondeLinha() ? QStringLiteral("S") : QStringLiteral("N"));
    q.paramByName(QStringLiteral("id_producao_automatica")).setReal(idRegistro);
    q.execSql();
}

// Also clears the stored request, which registrarFalhaEtiqueta() leaves in place for a line that
// is answered.
void TThreadLeitura::marcarResposta(double idRegistro) {
    db::Query q;
    q.setSql({QStringLiteral("update korva_pcp.caixa_registrada"),
              QStringLiteral("   set resposta_enviada = korva.sysdate(), pedido_etiqueta = null"),
              QStringLiteral(" where id_producao_automatica = :id_producao_automatica")});
    q.paramByName(QStringLiteral("id_producao_automatica")).setReal(idRegistro);
    q.execSql();
}

// vERRO must be set before the call, as both records take it. The two records and the box's mark
// share one transaction, so they are committed together. Returns the id of the second record,
// which the caller passes to ConcluirFalha().
double TThreadLeitura::registrarFalhaEtiqueta(double idRegistro) {
    db::Transaction transacao;
    // The label step's record, then the cycle's, as a label job that fails leaves them.
    gravarProducaoAutomatica(vERRO, false, false);
    const double id = gravarProducaoAutomatica(vERRO, true, FNumeroCaixa.isEmpty());
    db::Query q;
    // Setting falha_registrada takes the box out of the query in RetomarCaixasPendentes(). The
    // last case has no else, so with 'N' the stored request becomes null.
    q.setSql({QStringLiteral("update korva_pcp.caixa_registrada"),
              QStringLiteral("   set falha_registrada = korva.sysdate(),"),
              QStringLiteral("       resposta_enviada = case when :responde = 'S' then resposta_enviada"),
              QStringLiteral("                               else coalesce(resposta_enviada, korva.sysdate()) end,"),
              QStringLiteral("       pedido_etiqueta = case when :responde = 'S' then pedido_etiqueta end"),
              QStringLiteral(" where id_producao_automatica = :id_producao_automatica")});
    q.paramByName(QStringLiteral("responde")).setText(respondeLinha() ? QStringLiteral("S") : QStringLiteral("N"));
    q.paramByName(QStringLiteral("id_producao_automatica")).setReal(idRegistro);
    q.execSql();
    transacao.commit();
    return id;
}

// Needs m_caixa to hold a box. A box whose label is already confirmed goes straight to the answer;
// otherwise the label is printed, confirmed and then answered. A failed label leaves early through
// ConcluirFalha(), without the closing refresh of the normal path.
void TThreadLeitura::ConcluirCaixaRegistrada() {
    const TCaixaRegistrada caixa = *m_caixa;
    if (caixa.reenvio) {
        const QString texto =
            caixa.etiquetaConfirmada
                ? tr("Caixa %1 (pré-etiqueta %2) enviada de novo pela linha: já etiquetada, é respondida sem nova "
                     "etiqueta.")
                      .arg(caixa.numeroCaixa, FNumeroCaixa)
                : tr("Caixa %1 (pré-etiqueta %2) enviada de novo pela linha: registrada sem etiqueta confirmada, a "
                     "etiqueta é impressa.")
                      .arg(caixa.numeroCaixa, FNumeroCaixa);
        naJanela([texto](IJanelaEstacao& j) { j.Monitoragem(texto); });
    }
    if (!caixa.etiquetaConfirmada) {
        TEtiqueta pedido;
        bool impressa = false;
        // A stored request that cannot be read back leaves impressa false and is handled like a
        // failed print.
        if (pedido_etiqueta::Desserializar(caixa.pedido, pedido)) {
            // The workstation's printer of now: the operator may have changed it to mend a fault.
            pedido.portaImpressora = portaImpressora();
            impressa = ImprimirPedidoEtiqueta(pedido);
        }
        if (!impressa) {
            vERRO = MensagensErro(9992);
            const double idFalha = registrarFalhaEtiqueta(caixa.idRegistro);
            // The peer hears of the registration, then of its label's failure.
            if (respondeLinha()) responderTorfresma(QStringLiteral("200: Transação OK"));
            // The answer is marked only when ConcluirFalha() reports success; otherwise the box
            // keeps its state from registrarFalhaEtiqueta().
            if (ConcluirFalha(idFalha)) marcarResposta(caixa.idRegistro);
            return;
        }
        // Saved before the line is answered: if the station stops between the two, the label is
        // already on record as confirmed, so a box sent again need not be labelled twice.
        confirmarEtiqueta(caixa.idRegistro);
    }
    if (respondeLinha()) {
        ponto_teste::Passar("resposta");
        // Marked only once the answer has gone out, so a failed send leaves resposta_enviada as it
        // was.
        if (responderTorfresma(QStringLiteral("200: Transação OK"))) marcarResposta(caixa.idRegistro);
    }
    Aguardando();
    ExecutaBotaoAtualizar();
}

// Takes up the boxes of this terminal and line whose label is neither confirmed nor recorded as
// failed, oldest id first. Each is first claimed in the database, then printed and, on success,
// confirmed. A label that fails does not stop the boxes after it.
void TThreadLeitura::RetomarCaixasPendentes() {
    const double linhaEstacao = m_dados.linha.value(QStringLiteral("id_linha_producao")).toDouble();
    db::Query pendentes;
    pendentes.setSql({QStringLiteral("select c.id_producao_automatica, c.numero_caixa, c.id_pre_etiqueta, c.pedido_etiqueta"),
                      QStringLiteral("  from korva_pcp.caixa_registrada c"),
                      QStringLiteral(" where c.nome_terminal = :nome_terminal"),
                      QStringLiteral("   and c.id_linha_estacao = :id_linha_estacao"),
                      QStringLiteral("   and c.etiqueta_confirmada is null and c.falha_registrada is null"),
                      QStringLiteral(" order by c.id_producao_automatica")});
    pendentes.paramByName(QStringLiteral("nome_terminal")).setText(m_dados.nomeEstacao);
    pendentes.paramByName(QStringLiteral("id_linha_estacao")).setReal(linhaEstacao);
    pendentes.open();
    const QList<QVariantMap> caixas = pendentes.registros();
    bool algumaRetomada = false;
    for (const QVariantMap& c : caixas) {
        const double id = c.value(QStringLiteral("id_producao_automatica")).toDouble();
        // Another line of this host has it in hand.
        if (TCaixaEmCurso::contem(id)) continue;
        // Held to the end of this turn of the loop, each continue included. Two threads could both
        // pass the check above before either gets here; the claim below then lets only one go on.
        const TCaixaEmCurso emCurso(id);
        const QString numero = c.value(QStringLiteral("numero_caixa")).toString();
        const QString pre = DoubleParaTexto(c.value(QStringLiteral("id_pre_etiqueta")).toDouble());
        // Its failure record and its mark, together: a second start does not record it twice.
        db::Query falha;
        // The update returns the id only when falha_registrada was still null, and the insert
        // joins on that id, so a box already marked adds no record. Being one statement, the mark
        // and the record are saved together or not at all. The new record copies line, pre-label,
        // lot and date from the box's own and gets a fresh id.
        falha.setSql(
            {QStringLiteral("with marca as (update korva_pcp.caixa_registrada set falha_registrada = korva.sysdate()"),
             QStringLiteral("                where id_producao_automatica = :id and falha_registrada is null"),
             QStringLiteral("                returning id_producao_automatica)"),
             QStringLiteral("insert into korva_pcp.producao_automatica (id_producao_automatica, id_linha_producao,"),
             QStringLiteral("       id_pre_etiqueta, id_lote_entrada, data_producao, data_criacao, usuario_criacao,"),
             QStringLiteral("       string_plc, mensagem_erro, id_tabela_pcp)"),
             QStringLiteral("select nextval('korva_pcp.sq_producao_automatica'), pa.id_linha_producao,"),
             QStringLiteral("       pa.id_pre_etiqueta, pa.id_lote_entrada, pa.data_producao, korva.sysdate(),"),
             QStringLiteral("       korva.usuario(), pa.string_plc, cast(:mensagem_erro as text), pa.id_tabela_pcp"),
             QStringLiteral("  from korva_pcp.producao_automatica pa"),
             QStringLiteral("  join marca m on m.id_producao_automatica = pa.id_producao_automatica"),
             QStringLiteral("returning id_producao_automatica")});
        falha.paramByName(QStringLiteral("id")).setReal(id);
        falha.paramByName(QStringLiteral("mensagem_erro"))
            .setText(MensagensErro(9992) + QStringLiteral(": etiqueta não confirmada, a estação parou"));
        falha.execSql();
        // No returned row means the box was already claimed, so it is not printed here.
        if (falha.eof()) continue;
        // Set before printing: the failure record alone is reason enough for the refresh at the
        // end.
        algumaRetomada = true;
        naJanela([texto = tr("Caixa %1 (pré-etiqueta %2) registrada sem etiqueta confirmada: a estação parou. "
                             "A etiqueta é impressa de novo.")
                              .arg(numero, pre)](IJanelaEstacao& j) { j.Monitoragem(texto); });
        TEtiqueta pedido;
        bool impressa = false;
        if (pedido_etiqueta::Desserializar(c.value(QStringLiteral("pedido_etiqueta")).toByteArray(), pedido)) {
            pedido.portaImpressora = portaImpressora();
            impressa = ImprimirPedidoEtiqueta(pedido);
        }
        if (impressa) {
            // No answer goes to the line from here. Where the line expects one, resposta_enviada
            // stays as it was.
            confirmarEtiqueta(id);
            continue;
        }
        // The mark set above stays, so a later start does not pick this box up again; the operator
        // is told in the window and the log keeps a trace.
        const QString texto = tr("Etiqueta da caixa %1 (pré-etiqueta %2) não impressa: será impressa quando a linha "
                                 "enviar a caixa de novo.")
                                  .arg(numero, pre);
        qWarning().noquote() << texto;
        naJanela([texto](IJanelaEstacao& j) { j.Monitoragem(texto); });
    }
    // One refresh after the loop serves all the boxes, and none is made when no box was claimed.
    if (algumaRetomada) ExecutaBotaoAtualizar();
}
