/*
 * Computes in a single query how much weight of one traced reception item came in, how much was
 * produced and what is left, and copies the row into a plain struct. The lots are summed per
 * origin before they are joined to the item, so the item, its reception and its product add only
 * descriptive columns to the sums.
 */
#include "U_RastreioOrigem.h"

#include "platform/db/Query.h"

TRastreioOrigem ConsultarRastreioOrigem(double idRastreioOrigem) {
    // A lot with a reception item counts as received. One without it counts as produced only if it
    // has a production id and no return item, and any other lot adds to neither sum.
    db::Query q(QStringLiteral("Data_Base"));
    // Received: lots that came in with the reception; produced: lots of production orders that are
    // no returns.
    q.setSql({
        QStringLiteral("select i.id_recepcao_item_rastreado, r.id_recepcao_produto as id_ordemRecebimento,"),
        QStringLiteral("       r.data_recepcao, pr.codigo_unidade_medida, x.Recepcionado, x.Produzido,"),
        QStringLiteral("       x.Recepcionado - x.Produzido as Saldo"),
        QStringLiteral("  from korva_pcp.recepcao_item_rastreado i"),
        QStringLiteral("  join korva_ven.recepcao_produto r on r.id_recepcao_produto = i.id_recepcao_produto"),
        QStringLiteral("  join korva_ven.produto pr on pr.sequencial_produto = i.sequencial_produto"),
        QStringLiteral("  join (select l.id_rastreio_origem,"),
        QStringLiteral("               coalesce(sum(l.peso) filter (where l.id_item_recepcao_produto is not null), 0)"),
        QStringLiteral("                 as Recepcionado,"),
        QStringLiteral("               coalesce(sum(l.peso) filter (where l.id_item_recepcao_produto is null"),
        QStringLiteral("                                              and l.id_tabela_pcp is not null"),
        QStringLiteral("                                              and l.id_item_lote_devolucao is null), 0)"),
        QStringLiteral("                 as Produzido"),
        QStringLiteral("          from korva_pcp.lote_entrada l"),
        QStringLiteral(
            "         group by l.id_rastreio_origem) x on x.id_rastreio_origem = i.id_recepcao_item_rastreado"),
        QStringLiteral(" where i.id_recepcao_item_rastreado = :id_recepcao_item_rastreado"),
        QStringLiteral("   and coalesce(i.ignorar_recepcao, 0) = 0"),
    });
    q.paramByName(QStringLiteral("id_recepcao_item_rastreado")).setReal(idRastreioOrigem);
    q.open();
    TRastreioOrigem r;
    // Besides an item without lots, which the inner join drops, an unknown id or an item whose
    // ignorar_recepcao is not 0 also ends here with the struct's defaults.
    if (q.eof()) return r;
    r.idOrdemRecebimento = q.fieldByName(QStringLiteral("id_ordemRecebimento")).asFloat();
    r.idRastreioOrigem = q.fieldByName(QStringLiteral("id_recepcao_item_rastreado")).asFloat();
    r.dataRecebimento = q.fieldByName(QStringLiteral("data_recepcao")).asDateTime();
    r.pesoRecepcionado = q.fieldByName(QStringLiteral("Recepcionado")).asFloat();
    r.pesoProduzido = q.fieldByName(QStringLiteral("Produzido")).asFloat();
    // Lots of 100 and 50 received and 30 produced give 150, 30 and a balance of 120; it goes
    // negative when more was produced than received.
    r.saldoProduzir = q.fieldByName(QStringLiteral("Saldo")).asFloat();
    r.unidadeMedida = q.fieldByName(QStringLiteral("codigo_unidade_medida")).asString();
    return r;
}
