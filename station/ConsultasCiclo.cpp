/*
 * Builds the SQL texts, in PostgreSQL's dialect, that a packing station needs from choosing a
 * production order to recording a box and its separation lot. Nothing here runs a query or keeps
 * state: a function returns the statement as a list of lines, and the caller joins them, binds the
 * named placeholders and executes. Three texts are assembled from others: RegistroCaixa embeds
 * InsereLoteEntrada, LayoutCaixa embeds LayoutOrdem and Layout, and CandidatasNaListaDeChaves
 * wraps a candidate query handed to it, so a change to an embedded text's columns or placeholders
 * reaches its wrapper too. OrdemProducao reads the orders stored under key 9 of korva.clausula_in,
 * so that list has to be filled before it runs.
 */
#include "ConsultasCiclo.h"

namespace {

// Cuts a UTF-8 literal at its line feeds, one list entry per source line, empty lines included.
// The line feeds themselves are dropped, so whoever joins the list must put a line break or space
// between entries; without one, neighbours such as "union all" and "select 1 as fonte" in
// LayoutCaixa would fuse into one word.
QStringList linhas(const char* texto) { return QString::fromUtf8(texto).split(u'\n'); }

}  // namespace

namespace ConsultasCiclo {

// Candidate orders: the company's default order, then the orders scheduled for the day by
// priority. Production control, when the company uses it, admits only started orders.
QStringList OrdemProducaoDefault() {
    // The grupo column puts the default order (0) before the day's orders (1), whatever their
    // priorities. Rows are per order item, and union all keeps repeats: a default order also
    // scheduled for :data on this line comes back in both groups. Passing '0' as :codigo_produto
    // or 0 as :id_processo switches that filter off. Under production control the default order
    // needs history status 'S', while the day's orders also pass with 'A'; a company with no
    // parametros row counts as not using control. The order id leaves as nine-digit text, so 57
    // becomes '000000057'.
    return linhas(R"(select x.id_tabela_pcp, x.id_item_tabela_pcp, x.generica, x.id_linha_producao, x.data_etiqueta
  from (select to_char(t.id_tabela_pcp, 'FM000000000') as id_tabela_pcp, i.id_item_tabela_pcp,
               case when t.data_programacao is null then 1 else 0 end as generica, t.id_linha_producao,
               i.data_etiqueta, 0 as grupo, t.prioridade, i.prioridade_producao
          from korva_pcp.parametros p
          join korva_pcp.tabela_pcp t on t.id_tabela_pcp = p.id_tabela_pcp
          join korva_pcp.item_tabela_pcp i on i.id_tabela_pcp = t.id_tabela_pcp
          join korva_ven.produto pr on pr.sequencial_produto = i.sequencial_produto
         where p.codigo_empresa = :codigo_empresa
           and (:codigo_produto = '0' or pr.codigo_produto::text = :codigo_produto)
           and i.situacao not in ('C', 'P') and i.situacao = 'A'
           and t.situacao = 'A'
           and t.id_linha_producao = :id_linha_producao
           and (:id_processo = 0 or coalesce(i.id_processo, 0) = :id_processo)
           and (coalesce(p.utiliza_controle_producao, 0) = 0
                or (p.utiliza_controle_producao = 1
                    and korva_pcp.pkg_historico_horas_tabela_pcp_situacao_tabela_pcp(t.id_tabela_pcp) = 'Iniciada'
                    and korva_pcp.pkg_historico_horas_tabela_pcp_situacao_historico(t.id_tabela_pcp) = 'S'))
        union all
        select to_char(t.id_tabela_pcp, 'FM000000000'), i.id_item_tabela_pcp,
               case when t.data_programacao is null then 1 else 0 end, t.id_linha_producao,
               i.data_etiqueta, 1, t.prioridade, i.prioridade_producao
          from korva_pcp.tabela_pcp t
          join korva_pcp.item_tabela_pcp i on i.id_tabela_pcp = t.id_tabela_pcp
          join korva_ven.produto pr on pr.sequencial_produto = i.sequencial_produto
          left join korva_pcp.parametros p on p.codigo_empresa = t.codigo_empresa
         where t.data_programacao = :data
           and (:codigo_produto = '0' or pr.codigo_produto::text = :codigo_produto)
           and i.situacao not in ('C', 'P') and i.situacao = 'A'
           and t.situacao = 'A'
           and t.id_linha_producao = :id_linha_producao
           and (:id_processo = 0 or coalesce(i.id_processo, 0) = :id_processo)
           and (coalesce(p.utiliza_controle_producao, 0) = 0
                or (p.utiliza_controle_producao = 1
                    and korva_pcp.pkg_historico_horas_tabela_pcp_situacao_tabela_pcp(t.id_tabela_pcp) = 'Iniciada'
                    and korva_pcp.pkg_historico_horas_tabela_pcp_situacao_historico(t.id_tabela_pcp) in ('A', 'S')))) x
 order by x.grupo, x.prioridade, x.prioridade_producao)");
}

// The line's open orders of the product by priority, within the current shift.
QStringList PrioridadeOP() {
    // Unlike OrdemProducaoDefault, there is no date filter, and '0' is no wildcard for the
    // product: it would be compared as a code. An :id_processo of 0 still means any process. A
    // null answer from the shift function counts as 1, so the order stays visible. The last sort
    // key, 3, is the position of data_etiqueta_ordem in the select list, so a column inserted
    // before it would silently change the order of ties. A missing label date becomes the server's
    // current date there, while data_etiqueta still returns the null.
    return linhas(R"(select to_char(t.id_tabela_pcp, 'FM000000000') as id_tabela_pcp, t.prioridade,
       coalesce(date_trunc('day', i.data_etiqueta)::date, current_date) as data_etiqueta_ordem,
       i.id_item_tabela_pcp, case when t.data_programacao is null then 1 else 0 end as generica,
       i.data_etiqueta, t.descricao
  from korva_pcp.tabela_pcp t
  join korva_pcp.linha_producao l on l.id_linha_producao = t.id_linha_producao
  join korva_pcp.item_tabela_pcp i on i.id_tabela_pcp = t.id_tabela_pcp
  join korva_ven.produto pr on pr.sequencial_produto = i.sequencial_produto
  left join korva_pcp.parametros p on p.codigo_empresa = l.codigo_empresa
 where i.situacao = 'A'
   and t.situacao = 'A'
   and pr.codigo_produto::text = :codigo_produto
   and t.id_linha_producao = :id_linha_producao
   and (:id_processo = 0 or coalesce(i.id_processo, 0) = :id_processo)
   and coalesce(korva_pcp.pkg_linha_producao_visualizaopturno(t.id_tabela_pcp, t.id_linha_producao, 'I'), 1) = 1
   and (coalesce(p.utiliza_controle_producao, 0) = 0
        or (p.utiliza_controle_producao = 1
            and korva_pcp.pkg_historico_horas_tabela_pcp_situacao_tabela_pcp(t.id_tabela_pcp) = 'Iniciada'
            and korva_pcp.pkg_historico_horas_tabela_pcp_situacao_historico(t.id_tabela_pcp) in ('A', 'S')))
 order by t.prioridade, i.prioridade_producao, 3)");
}

// The orders of key list 9 with their first open item of the product (every open item when the
// line lets the operator choose the order).
QStringList OrdemProducao() {
    // The lateral join picks the item separately for each order. Its limit is null, which
    // PostgreSQL takes as no limit, when permite_selecionar_op is 1, and otherwise 1, also when
    // the flag is null. With two matching items in order 10 the first case gives two rows and the
    // second gives the one with the lowest prioridade_producao, ties going to the lower item id.
    // An order without a matching item still yields a row, with null item columns and 'Kg' as its
    // unit, so callers must test id_item_tabela_pcp. Status 'C' is the only one excluded here.
    return linhas(R"(select t.id_tabela_pcp, t.id_tabela_pcp || ' - ' || coalesce(t.descricao, '') as descricao, t.operacao,
       i.id_item_tabela_pcp, i.situacao, pr.codigo_produto, i.prioridade_producao, i.id_tabela_pcp as id_tabela_pcp_item,
       m.codigo_almoxarifado, i.imprime_etiqueta_pallet, i.id_layout_etiqueta_pallet, i.quantidade_produzida_pallet,
       case i.unidade_produzida_pallet when 'C' then 'Cx' else 'Kg' end as unidade_produzida_pallet,
       coalesce(i.enderecar_automaticamente, 0) as enderecar_automaticamente, i.id_endereco_almoxarifado,
       i.pallet_distinto, da.exige_etiqueta_interna
  from korva_pcp.tabela_pcp t
  join korva_pcp.linha_producao l on l.id_linha_producao = t.id_linha_producao
  left join lateral (select ii.*
                       from korva_pcp.item_tabela_pcp ii
                       join korva_ven.produto pp on pp.sequencial_produto = ii.sequencial_produto
                      where ii.id_tabela_pcp = t.id_tabela_pcp
                        and ii.id_tabela_pcp in (select c.numero from korva.clausula_in c where c.chave = 9)
                        and pp.codigo_produto::text = :codigo_produto
                        and ii.situacao <> 'C'
                      order by ii.prioridade_producao, ii.id_item_tabela_pcp
                      limit case when l.permite_selecionar_op = 1 then null else 1 end) i on true
  left join korva_ven.produto pr on pr.sequencial_produto = i.sequencial_produto
  left join korva_mat.material m on m.codigo_material = pr.codigo_material
  left join korva_ven.ordem_venda ov on ov.id_ordem_venda = i.id_ordem_venda
  left join korva_pec.destino_abate da on da.id_destino_abate = ov.id_destino_abate
 where t.id_tabela_pcp in (select c.numero from korva.clausula_in c where c.chave = 9)
   and coalesce(korva_pcp.pkg_linha_producao_visualizaopturno(t.id_tabela_pcp, t.id_linha_producao, 'I'), 1) = 1
 order by t.prioridade, i.prioridade_producao)");
}

// The product on the chosen order item: packaging, limits, dates, lot and layout.
QStringList DetalhesProduto() {
    // Item data comes from subquery o, joined on true: if the item id finds nothing, the o columns
    // are null and the coalesces fall back to the product. The order's own fields come from
    // :ordem_producao, not from the item's id_tabela_pcp, so both parameters must belong together.
    // Tolerance widens the plan: 200 with 5 percent gives 210. For a gross weight of 20,
    // limite_peso is 2 for origin 'T', 6 without an item, and with an item its minimum limit or,
    // if null, 18 at 10 percent variation. A stored minimum of 0 is kept, since only null falls
    // through.
    return linhas(R"(select distinct p.sequencial_produto, p.codigo_produto, p.descricao, p.codigo_barra, p.id_embalagem,
       p.permite_peso_padrao, p.tipo_peso_padrao, coalesce(p.quantidade_embalagem, 0) as quantidade_embalagem,
       coalesce(p.embalagem_individual, 0) as embalagem_individual, coalesce(p.embalagem_coletiva, 0) as embalagem_coletiva,
       p.especie_volume, p.peso_liquido, coalesce(p.peso_bruto, 0) as peso_bruto, p.tipo_classificacao, p.utiliza_gancheira,
       p.tara_gancheira, p.tara_carretilha, p.valida_producao_peso_padrao, p.variacao_peso_padrao_minimo,
       p.variacao_peso_padrao_maximo, m.id_layout_exp, coalesce(o.origem, lv.origem) as origem, o.id_tabela_pcp,
       o.id_item_tabela_pcp, coalesce(o.id_ordem_venda_ordem, o.id_ordem_venda) as id_ordem_venda, o.data_producao,
       o.operacao, o.qtd_minima_pecas, coalesce(o.qtd_maxima_pecas, 0) as qtd_maxima_pecas,
       o.quantidade_produzir + o.quantidade_produzir * coalesce(o.tolerancia, 0) / 100 as quantidade_produzir,
       coalesce(o.dias_validade, p.dias_validade) as dias_validade,
       coalesce(o.tipo_unidade_medida, 'U') as tipo_unidade_medida,
       coalesce(o.limite_minimo_peso, 0) as limite_minimo_peso, coalesce(o.limite_maximo_peso, 0) as limite_maximo_peso,
       o.numero_lote, o.operacao_lote, o.id_parametro_lote, coalesce(o.tara_ordem_producao, 0) as tara_ordem_producao,
       coalesce(o.id_idioma, le.id_idioma) as id_idioma,
       case when coalesce(p.calcula_validade_sobre, 'E') = 'E'
            then o.data_etiqueta + coalesce(o.dias_validade, p.dias_validade)::integer
            else o.data_abate + coalesce(o.dias_validade, p.dias_validade)::integer end as data_validade,
       o.data_etiqueta, coalesce(o.imprime_validade, 1) as imprime_validade, o.tara_embalagem as tara_embalagem_ordem,
       o.data_abate, o.dias_congelamento, o.sexo,
       case when coalesce(p.peso_bruto, 0) = 0 then 0
            when :origem = 'T' then p.peso_bruto * 0.10
            when o.id_item_tabela_pcp is not null
                 then coalesce(o.limite_minimo_peso, p.peso_bruto - p.peso_bruto * coalesce(o.percentual_variacao_embalagem, 0) / 100)
            else p.peso_bruto * 0.30 end as limite_peso,
       le.ativo, coalesce(o.lote_abate_etiqueta, 0) as lote_abate_etiqueta,
       case when o.operacao = 'P' and (coalesce(p.exige_etiqueta_interna, 0) = 1 or coalesce(o.exige_destino, 0) = 1)
            then 1 else 0 end as exige_etiqueta_interna,
       o.situacao as situacao_item, o.id_processo as id_processo_item
  from korva_ven.produto p
  left join korva_ven.linha lv on lv.id_linha = p.id_linha
  left join korva_mat.material m on m.codigo_material = p.codigo_material
  left join korva_ven.layout_exp le on le.id_layout_exp = m.id_layout_exp
  left join (select i.*, pl.numero_lote, pl.operacao_lote, t.origem, t.operacao, t.lote_abate_etiqueta,
                    t.id_ordem_venda as id_ordem_venda_ordem, da.exige_etiqueta_interna as exige_destino
               from korva_pcp.item_tabela_pcp i
               left join korva_pcp.parametro_lote pl on pl.id_parametro_lote = i.id_parametro_lote
               left join korva_pcp.tabela_pcp t on t.id_tabela_pcp = :ordem_producao
               left join korva_ven.ordem_venda ov on ov.id_ordem_venda = coalesce(t.id_ordem_venda, i.id_ordem_venda)
               left join korva_pec.destino_abate da on da.id_destino_abate = ov.id_destino_abate
              where i.id_item_tabela_pcp = :id_item_tabela_pcp) o on true
 where p.codigo_produto::text = :codigo_produto
   and (lv.origem = :origem or o.origem = :origem))");
}

// Packaging and tare of the product on the order item.
QStringList Tara() {
    // A non-zero tara_ordem_producao replaces the packaging's own weight; null and 0 both fall
    // back to emb.peso. For tara_embalagem the item's value wins, even when it is 0; otherwise it
    // is the result of peso_bruto_produto less that box weight, so 1.30 less 0.90 gives 0.40. The
    // item must also match the product in the join: an item of another product acts as no item,
    // which leaves tara_embalagem_prg at 0. tara_total passes 0 instead of the order's tare to the
    // function.
    return linhas(R"(select emb.utiliza_embalagem_plastica, coalesce(emb.peso_embalagem_plastica, 0) as peso_embalagem_plastica,
       coalesce(case when coalesce(i.tara_ordem_producao, 0) <> 0 then i.tara_ordem_producao else emb.peso end, 0)
           as peso_embalagem,
       p.quantidade_embalagem, p.embalagem_individual, p.embalagem_coletiva,
       coalesce(i.tara_embalagem, 0) + coalesce(i.tara_ordem_producao, 0) as tara_embalagem_prg,
       coalesce(i.tara_embalagem,
                korva_ven.peso_bruto_produto(p.sequencial_produto, 0, :p_qtd_pc, 1, i.tara_ordem_producao)
                - coalesce(case when coalesce(i.tara_ordem_producao, 0) <> 0 then i.tara_ordem_producao
                                else emb.peso end, 0)) as tara_embalagem,
       korva_ven.peso_bruto_produto(p.sequencial_produto, 0, :p_qtd_pc, 1, 0) as tara_total
  from korva_ven.produto p
  left join korva_ven.embalagem emb on emb.id_embalagem = p.id_embalagem
  left join korva_pcp.item_tabela_pcp i on i.id_item_tabela_pcp = :ID_ITEM_TABELA_PCP
                                        and i.sequencial_produto = p.sequencial_produto
 where p.codigo_produto::text = :codigo_produto)");
}

// Pieces still available from the raw material that entered the order: the heads that entered,
// converted by the item's deboning factor, less what the product, its group and its
// compositions already produced (the pieces boxed, summed by the server per product and item).
QStringList ValidarEtiqueta() {
    // With 50 heads and factor 2, 100 pieces are due; 30 boxed of the product and 40 of a group
    // sibling with factor 4, worth 40 / 4 * 2 = 20, leave 50. A sibling factor of 0 leaves the
    // quantity undivided, avoiding division by zero. For components only the product with the most
    // pieces counts (12 and 9 give 12), while compositions using the group are summed; neither is
    // converted. The result can be negative, and is null when the item has no factor. The last
    // head count needs one destination with mercado_interno 1 and tipo_destino 'D', as each match
    // counts the carcass again.
    return linhas(R"(select round(ent.cabecas * i.fator_rastreabilidade_desossa
             - (coalesce(sp.qtd, 0) + coalesce(sg.qtd, 0) + coalesce(sc.qtd, 0)), 2) as quantidade_pc_restante
  from korva_pcp.item_tabela_pcp i
  join korva_ven.produto p on p.sequencial_produto = i.sequencial_produto
  join korva_pcp.tabela_pcp t on t.id_tabela_pcp = i.id_tabela_pcp
  left join lateral (select sum(l.quantidade) as qtd from korva_pcp.ordem_pecas l
                      where l.id_tabela_pcp = i.id_tabela_pcp and l.sequencial_produto = p.sequencial_produto) sp on true
  left join lateral (select round(i.fator_rastreabilidade_desossa
                                  * sum(case when coalesce(ii.fator_rastreabilidade_desossa, 1) = 0 then l.quantidade
                                             else l.quantidade / coalesce(ii.fator_rastreabilidade_desossa, 1) end), 2) as qtd
                       from korva_pcp.ordem_pecas l
                       join korva_ven.produto pl on pl.sequencial_produto = l.sequencial_produto
                       join korva_pcp.item_tabela_pcp ii on ii.id_tabela_pcp = l.id_tabela_pcp
                                                        and ii.sequencial_produto = l.sequencial_produto
                                                        and ii.id_item_tabela_pcp = l.id_item_tabela_pcp
                      where l.id_tabela_pcp = i.id_tabela_pcp
                        and pl.id_grupo = p.id_grupo
                        and pl.sequencial_produto <> p.sequencial_produto) sg on true
  left join lateral (select coalesce((select max(x.s)
                                        from (select sum(l.quantidade) as s
                                                from korva_pcp.ordem_pecas l
                                                join korva_ven.produto pl on pl.sequencial_produto = l.sequencial_produto
                                               where l.id_tabela_pcp = i.id_tabela_pcp
                                                 and pl.id_grupo in (select f.id_grupo from korva_pcp.familia_composicao_produto f
                                                                      where f.sequencial_produto = p.sequencial_produto)
                                               group by l.sequencial_produto) x), 0)
                            + coalesce((select sum(l.quantidade) from korva_pcp.ordem_pecas l
                                         where l.id_tabela_pcp = i.id_tabela_pcp
                                           and l.sequencial_produto in (select f.sequencial_produto
                                                                          from korva_pcp.familia_composicao_produto f
                                                                         where f.id_grupo = p.id_grupo)), 0) as qtd) sc on true
  cross join lateral (
        select (select count(*) from korva_pec.pesagem_desossa pd
                  join korva_pcp.ordem_producao op on op.id_ordem_producao = pd.id_ordem_producao
                  join korva_pcp.linha_producao lp on lp.id_linha_producao = op.id_linha_producao
                 where op.id_tabela_pcp = i.id_tabela_pcp and lp.tipo_processo = 'D'
                   and pd.sequencial_produto in (select g.sequencial_produto from korva_pcp.grupo_materia_prima g
                                                  where g.id_grupo = p.id_grupo))
             + (select count(*) from korva_pec.pesagem_desossa pd
                  join korva_pcp.ordem_producao op on op.id_ordem_producao = pd.id_ordem_producao
                  join korva_pcp.linha_producao lp on lp.id_linha_producao = op.id_linha_producao
                 where op.id_tabela_pcp = i.id_tabela_pcp and lp.tipo_processo = 'D'
                   and pd.sequencial_produto not in (select g.sequencial_produto from korva_pcp.grupo_materia_prima g
                                                      where g.id_grupo = p.id_grupo))
             + (select count(*) from korva_pec.carcaca_pesagem cp
                  join korva_pec.lote_abate la on la.id_lote_abate = cp.id_lote_abate
                  join korva_pec.ordem_compra_gado oc on oc.id_ordem_compra_gado = la.id_ordem_compra_gado
                  join korva_pec.registro_abate ra on ra.id_registro_abate = cp.id_registro_abate
                  join korva_pcp.linha_producao lp on lp.id_linha_producao = cp.id_linha_producao
                  join korva_pcp.item_tabela_pcp ic on ic.id_item_tabela_pcp = cp.id_item_tabela_pcp
                  join korva_ven.ordem_venda ov on ov.id_ordem_venda = ic.id_ordem_venda
                  join korva_pec.destino_abate da on da.id_destino_abate = ov.id_destino_abate
                 where oc.data_abate = t.data_programacao and oc.codigo_empresa = t.codigo_empresa
                   and lp.tipo_processo = 'M' and cp.id_item_tabela_pcp = i.id_item_tabela_pcp
                   and ((da.modelo_rastreabilidade = 'N' and ra.resultado_classificacao in ('EX', 'NR'))
                        or (da.modelo_rastreabilidade in ('S', 'B') and ra.resultado_classificacao = 'EX')))
             + (select count(*) from korva_pec.carcaca_pesagem cp
                  join korva_pec.lote_abate la on la.id_lote_abate = cp.id_lote_abate
                  join korva_pec.ordem_compra_gado oc on oc.id_ordem_compra_gado = la.id_ordem_compra_gado
                  join korva_pec.registro_abate ra on ra.id_registro_abate = cp.id_registro_abate
                  join korva_pcp.linha_producao lp on lp.id_linha_producao = cp.id_linha_producao
                  join korva_pcp.item_tabela_pcp ic on ic.id_item_tabela_pcp = cp.id_item_tabela_pcp
                  cross join korva_pec.destino_abate da
                 where oc.data_abate = t.data_programacao and oc.codigo_empresa = t.codigo_empresa
                   and lp.tipo_processo = 'M' and cp.id_item_tabela_pcp = i.id_item_tabela_pcp
                   and ic.id_ordem_venda is null
                   and da.mercado_interno = 1 and da.tipo_destino = 'D') as cabecas) ent
 where i.id_item_tabela_pcp = :ID_ITEM_TABELA_PCP
   and p.codigo_produto::text = :CODIGO_PRODUTO)");
}

// Adds the box's entry lot and hands back the id drawn from the sequence. RegistroCaixa places
// this text inside a with clause, so it has to stay a single statement without a closing semicolon
// and keep returning id_lote_entrada, the column the production record and the stored box take
// from it.
QStringList InsereLoteEntrada() {
    // Columns and values are matched by position only, forty of each, so a new column needs its
    // value at the same place in the second list. Some are fixed rather than bound: estorno,
    // segunda_via, liberado and the container and vara figures start at 0 and producao at 1, while
    // the user comes from korva.usuario() on the server.
    return linhas(R"(insert into korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, data_producao, sequencial_produto, peso,
       tipo_movimento, especie_movimento, data_validade, quantidade, tipo_embalagem, tara_total, estorno, segunda_via,
       reprocessamento, reimpressao, producao, liberado, codigo_almoxarifado, tara_embalagem, tara_caixa, data_etiqueta,
       usuario_criacao, id_idioma, data_impressa, sexo, origem, nome_terminal, id_tabela_pcp, id_item_tabela_pcp,
       id_parametro_lote, id_linha_producao, codigo_sif, utiliza_processo_producao, peso_recipiente, qtde_vara,
       tara_total_vara, id_ordem_venda, data_abate, peso_padrao_real, id_processo)
values (nextval('korva_pcp.sq_lote_entrada'), :numero_caixa, :data_producao, :sequencial_produto, :peso, :tipo_movimento,
        :especie_movimento, :data_validade, :quantidade, :tipo_embalagem, :tara_total, 0, 0, :reprocessamento,
        :reimpressao, 1, 0, :codigo_almoxarifado, :tara_embalagem, :tara_caixa, :data_etiqueta, korva.usuario(),
        :id_idioma, :data_impressa, :sexo, :origem, :nome_terminal, :id_tabela_pcp, :id_item_tabela_pcp,
        :id_parametro_lote, :id_linha_producao, :codigo_sif, 0, 0, 0, 0, :id_ordem_venda, :data_abate,
        :peso_padrao_real, :id_processo)
returning id_lote_entrada)");
}

// A good box's records in one statement: its entry lot, its production record, the box as the
// station keeps it until its label and answer are done, and the order item closed when the box
// reaches its planned quantity. The item's produced totals come from before this statement (its
// trigger adds the box at the end), so the box is added here: one box, or its weight.
QStringList RegistroCaixa() {
    // The steps are chained as common table expressions so that one execution either stores all of
    // the records or none. Each later insert reads the generated ids from the returning clause of
    // the one before it: lote feeds registro, and registro feeds caixa and the final select.
    // PostgreSQL runs data-modifying parts to completion even when nothing selects from them,
    // which is why caixa needs no reference in the last select.
    QStringList texto{QStringLiteral("with lote as (")};
    // Placeholders of the embedded insert share one set of names with the rest of the statement,
    // so :data_producao, :numero_caixa or :id_item_tabela_pcp carry a single value throughout. The
    // order is the exception: the entry lot takes :id_tabela_pcp and the production record takes
    // :numero_op, and both must be bound.
    texto += InsereLoteEntrada();
    // The literal starts with the parenthesis that closes lote. Any :verificar_quantidade other
    // than 'S' leaves produzido empty, so no item is closed and itens_concluidos is 0. With
    // :unidades 'S' boxes are compared, otherwise weight, and :acrescimo must be in the same unit:
    // 99 boxes stored plus 1 against a plan of 100 gives not 100 > 100, which closes the item. A
    // null plan counts as 0 and therefore closes on the first checked box. The update also
    // requires the item's product to equal :sequencial_produto_item. itens_concluidos counts rows
    // updated, including an item that already had status 'C'.
    texto += linhas(R"(),
registro as (
insert into korva_pcp.producao_automatica (id_producao_automatica, id_linha_producao, id_pre_etiqueta, id_lote_entrada,
       data_producao, data_criacao, usuario_criacao, string_plc, mensagem_erro, id_tabela_pcp)
values (nextval('korva_pcp.sq_producao_automatica'), :id_linha_producao, :id_pre_etiqueta,
        (select lote.id_lote_entrada from lote), :data_producao, korva.sysdate(), korva.usuario(), :string_plc,
        :mensagem_erro, :numero_op)
returning id_producao_automatica, id_lote_entrada),
caixa as (
insert into korva_pcp.caixa_registrada (id_producao_automatica, id_lote_entrada, id_pre_etiqueta, numero_caixa,
       nome_terminal, id_linha_estacao, pedido_etiqueta)
values ((select r.id_producao_automatica from registro r), (select r.id_lote_entrada from registro r), :id_pre_etiqueta,
        :numero_caixa, :nome_terminal, :id_linha_estacao, :pedido_etiqueta)),
produzido as (
select i.id_item_tabela_pcp, coalesce(i.quantidade_produzir, 0) as quantidade_produzir,
       coalesce((select case when :unidades = 'S' then s.caixas else s.peso end
                   from korva_pcp.item_tabela_pcp_produzido s
                  where s.id_item_tabela_pcp = i.id_item_tabela_pcp), 0) + :acrescimo as quantidade_produzida
  from korva_pcp.item_tabela_pcp i
  join korva_ven.produto p on p.sequencial_produto = i.sequencial_produto
 where i.id_item_tabela_pcp = :id_item_tabela_pcp
   and p.codigo_produto::text = :codigo_produto
   and :verificar_quantidade = 'S'),
concluido as (
update korva_pcp.item_tabela_pcp i set situacao = 'C'
  from produzido q
 where i.id_item_tabela_pcp = q.id_item_tabela_pcp
   and i.sequencial_produto = :sequencial_produto_item
   and not q.quantidade_produzir > q.quantidade_produzida
returning i.id_item_tabela_pcp)
select r.id_producao_automatica, r.id_lote_entrada, (select count(*) from concluido) as itens_concluidos
  from registro r)");
    return texto;
}

// The order item's export layout (its reprocessing layout when asked for).
QStringList LayoutOrdem() {
    // The layout is chosen by :layout_reprocesso and its absence is shown by absence of the row:
    // an item whose chosen column is null is filtered out, with no fallback to the other layout.
    // The reprocessing id is returned in both modes. Because the layouts are left joined, an id
    // without a layout row still comes back, with null language and ativo. The search goes by
    // order and product, not item id, so several items of one product give several rows in no set
    // order.
    return linhas(R"(select case when :layout_reprocesso = 'S' then i.id_layout_exp_reprocesso else i.id_layout_exp end
           as id_layout_exp,
       case when :layout_reprocesso = 'S' then lr.id_idioma else l.id_idioma end as id_idioma,
       i.id_layout_exp_reprocesso,
       case when :layout_reprocesso = 'S' then lr.ativo else l.ativo end as ativo
  from korva_pcp.item_tabela_pcp i
  join korva_ven.produto p on p.sequencial_produto = i.sequencial_produto
  left join korva_ven.layout_exp l on l.id_layout_exp = i.id_layout_exp
  left join korva_ven.layout_exp lr on lr.id_layout_exp = i.id_layout_exp_reprocesso
 where p.codigo_produto::text = :codigo_produto
   and i.id_tabela_pcp = :id_tabela_pcp
   and case when :layout_reprocesso = 'S' then i.id_layout_exp_reprocesso else i.id_layout_exp end is not null)");
}

// The export layout of the product's material.
QStringList Layout() {
    // Inner joins throughout, so a product with no material, a material with no layout or a layout
    // id with no row gives an empty result, unlike LayoutOrdem. The upper-case names are unquoted
    // and PostgreSQL folds them to lower case, which lets LayoutCaixa read them as m.id_layout_exp
    // and m.ativo. The placeholder is spelled :CODIGO_PRODUTO here and :codigo_produto in
    // LayoutOrdem; both meet in LayoutCaixa's text, so binding has to serve both spellings.
    return linhas(R"(select M.ID_LAYOUT_EXP, L.ID_IDIOMA, L.ATIVO
  from KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M, KORVA_VEN.LAYOUT_EXP L
 where P.CODIGO_MATERIAL = M.CODIGO_MATERIAL
   and M.ID_LAYOUT_EXP = L.ID_LAYOUT_EXP
   and P.CODIGO_PRODUTO::text = :CODIGO_PRODUTO)");
}

// Runs a candidate query and, when :preencher is 'S', replaces the stored list of the given key
// with the orders found, all in one round trip; any other value only reads. The query passed in
// must expose id_tabela_pcp in a form that casts to numeric, as OrdemProducaoDefault does:
// '000000057' is stored as 57. With no candidates and 'S', the key's list ends up empty. Key 9 is
// the list OrdemProducao reads.
QStringList CandidatasNaListaDeChaves(const QStringList& candidatas, int chave) {
    // The statement's parts see one snapshot: the old rows of the key go, the new ones stay.
    QStringList texto{QStringLiteral("with candidatas as materialized (")};
    // Materialized above makes the candidate query run once, so the stored keys and the returned
    // rows come from the same result. The row number records the order in which the wrapped query
    // delivers its rows, since its own order by does not bind the outer select.
    texto += QStringLiteral("select c.*, row_number() over () as ordem_candidata from (");
    texto += candidatas;
    texto += QStringLiteral(") c),");
    // The key is filled in on this fragment alone, not on the joined text, so a percent sign
    // followed by a digit inside the candidate query is never taken for an argument. The delete
    // and the insert below test the same :preencher, otherwise the list could be cleared without
    // being refilled or gain rows on top of the old ones.
    texto += QStringLiteral("limpa as (delete from KORVA.CLAUSULA_IN where CHAVE = %1 and :preencher = 'S'),").arg(chave);
    texto += QStringLiteral("chaves as (insert into KORVA.CLAUSULA_IN (CHAVE, NUMERO)");
    // One key goes in per candidate row, so an order with two candidate items is stored twice.
    // OrdemProducao tests the list with in, where a repeated number does not repeat the order.
    texto += QStringLiteral("           select %1, c.id_tabela_pcp::numeric from candidatas c where :preencher = 'S')").arg(chave);
    // Sorting by the recorded number restores the candidates' own priority, so the first row is
    // the preferred order. The result carries ordem_candidata as an extra last column.
    texto += QStringLiteral("select * from candidatas order by ordem_candidata");
    return texto;
}

// Gathers the box's possible layouts in one query, the order item's first and the product's
// second, so the caller can take the first usable row. Inactive layouts are not dropped: ativo is
// returned for the caller to judge. fonte tells the origin, 0 for the order and 1 for the product.
// If :usar_ordem is not 'S' the first half returns nothing, yet its placeholders remain in the
// text and still need values.
QStringList LayoutCaixa() {
    QStringList texto{QStringLiteral("select 0 as fonte, o.id_layout_exp, o.ativo from (")};
    texto += LayoutOrdem();
    texto += QStringLiteral(") o where :usar_ordem = 'S'");
    texto += QStringLiteral("union all");
    texto += QStringLiteral("select 1 as fonte, m.id_layout_exp, m.ativo from (");
    texto += Layout();
    texto += QStringLiteral(") m");
    // Coming after the second select, this sorts the whole union, not just its last half. union
    // all alone promises no order, and without it the product's layout could come ahead of the
    // order's.
    texto += QStringLiteral("order by fonte");
    return texto;
}

// The separation-lot settings of the destination the order item is sold to. A destination that
// uses separation lots reserves the day's lots for this box's transaction.
QStringList DestinoOP() {
    // All joins are inner, so an item without a sales order or destination gives no row and
    // reserves nothing. The reservation happens as a side effect of the select, and only where
    // utiliza_separacao_lote is 1; as it belongs to the transaction, LoteSeparacao and any new lot
    // should follow in that same transaction. quantidade_produzir is brought to weight: unit 'P'
    // is taken as it is, otherwise it is multiplied by the net weight, so 40 units of 25 give
    // 1000. The lookup is by order and product, so two such items give two rows.
    return linhas(
        R"(select d.id_destino_abate, d.sigla, d.utiliza_separacao_lote, d.qtde_maxima_kg_lote, d.formatacao_lote,
       d.tempo_parada_lote, d.coleta_primeira_caixa_lote, d.coleta_aleatoria_caixa_lote, d.qtde_caixa_coleta_lote,
       d.coleta_ultima_caixa_lote, d.utiliza_coleta_lote, t.id_familia,
       case when it.tipo_unidade_medida = 'P' then it.quantidade_produzir
            else it.quantidade_produzir * pr.peso_liquido end as quantidade_produzir,
       d.controle_lote_por_op,
       case when d.utiliza_separacao_lote = 1 then korva_pcp.bloquear_lotes_separacao(:data_producao) end
           as lotes_do_dia_reservados
  from korva_pcp.item_tabela_pcp it
  join korva_pcp.tabela_pcp t on t.id_tabela_pcp = it.id_tabela_pcp
  join korva_ven.produto pr on pr.sequencial_produto = it.sequencial_produto
  join korva_ven.ordem_venda ov on ov.id_ordem_venda = it.id_ordem_venda
  join korva_pec.destino_abate d on d.id_destino_abate = ov.id_destino_abate
 where it.id_tabela_pcp = :id_tabela_pcp
   and it.sequencial_produto = :sequencial_produto)");
}

// One separation lot: with :id_lote_separacao 0 the latest of the day for the product.
QStringList LoteSeparacao() {
    // The two halves exclude each other through :id_lote_separacao. The parentheses keep order by
    // and limit on the first half; without them both would apply to the union. Latest means the
    // highest id, and no row comes back when the product has no lot on that day. With a non-zero
    // id the date and product are ignored, though they must still be bound.
    return linhas(R"((select l.*
   from korva_pcp.lote_separacao l
  where :id_lote_separacao = 0
    and l.data_lote = :data_producao
    and l.sequencial_produto = :sequencial_produto
  order by l.id_lote_separacao desc
  limit 1)
union all
select l.*
  from korva_pcp.lote_separacao l
 where :id_lote_separacao <> 0
   and l.id_lote_separacao = :id_lote_separacao)");
}

// Counts the pre-labels of a lot that are marked as samples. As a plain aggregate it returns one
// row in every case, with 0 for a lot without samples or an unknown id, so the caller need not
// handle an empty result.
QStringList PreEtiquetaQtdAmostra() {
    return linhas(R"(select count(amostra) as qtd_amostras
  from korva_pcp.pre_etiqueta
 where amostra = 'S'
   and id_lote_separacao = :id_lote_separacao)");
}

// Pre-labels in separation lots with their lot's running figures, the latest box first.
QStringList PreEtiqueta() {
    // Window totals are computed after the where clause, so they cover only the rows that pass the
    // filters: labels of 20, 22 and 24 in a lot give a total of 66 and a mean of 22.00, but asking
    // for the first label alone gives 20 and 20.00. A 0 turns off the product, label or order
    // filter; the creation day always applies. Two items of the same product in one order would
    // repeat the label and inflate the sums. etiqueta is nineteen digits: product 1234 and label
    // 56 give 0000012340000000056.
    return linhas(R"(select t.*, s.data_lote,
       sum(t.peso_liquido) over lote as total_peso_liquido,
       max(t.sequencia_etiqueta) over lote as ultima_sequencia,
       sum(t.amostra_automatica) over lote as total_amostra_automatica,
       round(sum(t.peso_liquido) over lote / count(*) over lote, 2) as media_peso_liquido,
       case when t.amostra = 'S' then 'Pesagem Selecionada para Amostra' else '' end as descricao_amostra,
       korva_pcp.pkg_lote_separacao_etiqueta_lote(s.data_lote, pr.codigo_produto, s.sequencia_lote, d.formatacao_lote)
           as etiqueta_lote,
       d.qtde_maxima_kg_lote, d.qtde_caixa_coleta_lote, pr.codigo_produto, pr.descricao as descricao_produto,
       to_char(t.data_criacao, 'HH24:MI') as hora_criacao,
       lpad(pr.codigo_produto::text, 9, '0') || lpad(t.id_pre_etiqueta::text, 10, '0') as etiqueta
  from korva_pcp.pre_etiqueta t
  join korva_pcp.lote_separacao s on s.id_lote_separacao = t.id_lote_separacao
  join korva_pcp.item_tabela_pcp it on it.id_tabela_pcp = t.id_tabela_pcp
                                   and it.sequencial_produto = t.sequencial_produto
  join korva_ven.ordem_venda ov on ov.id_ordem_venda = it.id_ordem_venda
  join korva_pec.destino_abate d on d.id_destino_abate = ov.id_destino_abate
  join korva_ven.produto pr on pr.sequencial_produto = t.sequencial_produto
 where (:sequencial_produto = 0 or it.sequencial_produto = :sequencial_produto)
   and (:id_pre_etiqueta = 0 or t.id_pre_etiqueta = :id_pre_etiqueta)
   and (:id_tabela_pcp = 0 or it.id_tabela_pcp = :id_tabela_pcp)
   and t.data_criacao::date = :data_producao
window lote as (partition by s.id_lote_separacao)
 order by s.sequencia_lote desc, t.sequencia_etiqueta desc nulls last)");
}

// Orders of the line, destination and day still open for the product, with what their lots
// still miss. An order whose lot's last label was printed is done.
QStringList BuscaOPAtiva() {
    // peso_liquido adds every pre-label of the order and product already placed in a separation
    // lot, whatever its day, and restante is the destination's lot maximum less that sum: 1000
    // less 640 leaves 360, and an order without labels keeps the full 1000. It goes negative once
    // the maximum is passed. The closing dates come from the latest history entry and, like
    // situacao_op, are returned without filtering, so the caller has to decide whether a closed
    // order still counts. One label with ultima_etiqueta_lote 1 removes the order for this
    // product.
    return linhas(R"(select t.id_tabela_pcp, t.id_tabela_pcp as op, t.descricao, t.prioridade, h.data_fechamento,
       h.usuario_fechamento, h.data_encerramento, t.situacao as situacao_op, it.quantidade_produzir,
       d.programado_op, d.qtde_maxima_kg_lote, coalesce(p.peso_liquido, 0) as peso_liquido,
       d.qtde_maxima_kg_lote - coalesce(p.peso_liquido, 0) as restante
  from korva_pcp.tabela_pcp t
  join korva_pcp.item_tabela_pcp it on it.id_tabela_pcp = t.id_tabela_pcp
  join korva_ven.ordem_venda ov on ov.id_ordem_venda = it.id_ordem_venda
  join korva_pec.destino_abate d on d.id_destino_abate = ov.id_destino_abate
  left join lateral (select hh.data_fechamento, hh.usuario_fechamento, hh.data_encerramento
                       from korva_pcp.historico_horas_tabela_pcp hh
                      where hh.id_tabela_pcp = t.id_tabela_pcp
                      order by hh.data_inicio desc, hh.id_historico_horas_tabela_pcp desc
                      limit 1) h on true
  left join lateral (select sum(pe.peso_liquido) as peso_liquido
                       from korva_pcp.pre_etiqueta pe
                      where pe.id_tabela_pcp = t.id_tabela_pcp
                        and pe.sequencial_produto = it.sequencial_produto
                        and pe.id_lote_separacao is not null) p on true
 where it.sequencial_produto = :sequencial_produto
   and t.id_linha_producao = :id_linha_producao
   and d.id_destino_abate = :id_destino_abate
   and t.data_programacao = :data_producao
   and not exists (select 1 from korva_pcp.pre_etiqueta u
                    where u.id_tabela_pcp = t.id_tabela_pcp
                      and u.sequencial_produto = it.sequencial_produto
                      and u.ultima_etiqueta_lote = 1)
 order by t.prioridade, t.id_tabela_pcp)");
}

// Creates a separation lot under an id supplied by the caller, unlike InsereLoteEntrada, which
// draws its own, and returns nothing; the caller therefore has to obtain an unused id beforehand
// and keep it for the pre-label. data_lote and sequencial_produto are what LoteSeparacao later
// searches by, and the highest id counts there as the latest lot, so ids must grow with time.
QStringList InsereLoteSeparacao() {
    return linhas(
        R"(insert into korva_pcp.lote_separacao (id_lote_separacao, codigo_empresa, data_lote, sequencial_produto,
       sequencia_lote, peso_limite_lote, peso_produzido, total_amostras, situacao)
values (:id_lote_separacao, :codigo_empresa, :data_lote, :sequencial_produto, :sequencia_lote, :peso_limite_lote,
        :peso_produzido, :total_amostras, :situacao))");
}

// Writes a weighed box's data to its pre-label and ties it to a lot and order. Every listed column
// is overwritten on each call, so a caller changing one of them must bind the current values of
// the others or lose them. An unknown id updates no row and raises no error, which only the
// affected-row count reveals. The values steer other queries: the lot and weight feed the sums in
// PreEtiqueta and BuscaOPAtiva, amostra 'S' the count in PreEtiquetaQtdAmostra, and
// ultima_etiqueta_lote 1 ends the order in BuscaOPAtiva.
QStringList AlteraPreEtiqueta() {
    return linhas(R"(update korva_pcp.pre_etiqueta
   set peso_liquido = :peso_liquido, tara = :tara, pecas = :pecas, id_lote_separacao = :id_lote_separacao,
       data_criacao = :data_criacao, sequencia_etiqueta = :sequencia_etiqueta, amostra = :amostra,
       amostra_automatica = :amostra_automatica, user_separacao_amostra = :user_separacao_amostra,
       data_separacao_amostra = :data_separacao_amostra, ultima_etiqueta_lote = :ultima_etiqueta_lote,
       id_tabela_pcp = :id_tabela_pcp
 where id_pre_etiqueta = :id_pre_etiqueta)");
}

}  // namespace ConsultasCiclo
