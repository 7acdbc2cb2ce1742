/*
 * Builds the SQL text of the station's queries and keeps one db::Query for each, found by name.
 * The text functions return lists of lines with named parameters and hold no values themselves,
 * except mainTable, which assembles two variants of the day's grid from shared parts. The
 * constructor stores these texts, together with those of ConsultasCiclo, in m_consultas, and
 * consulta is the single way to reach them. NomesCopiados picks out the subset a reading thread
 * copies, so a new cycle query has to be added both there and in the constructor. The line number
 * 0 is a shared convention: qEmpresa creates it and mainTable reads it as no line filter.
 */
#include "ConsultasEstacao.h"

#include "ConsultasCiclo.h"
#include "peripherals/Rotinas.h"
#include "platform/db/DbError.h"

namespace {

// The columns of a production line as the window and the reading thread read them.
const char* const kColunasLinha =
    "l.id_linha_producao, l.codigo_empresa, l.descricao, l.codigo_almoxarifado_producao, "
    "l.fornecedor_esteira_automat, l.utiliza_esteira_automatizada, l.id_layout_pre_etq_produto, "
    "l.layout_pre_etq_quantidade, l.tipo_processo, l.codigo_fabrica, l.desativar_controle_pc_produz, "
    "l.permite_selecionar_op, l.lote_abate_etiqueta_op_destino, l.informar_qtde_pecas, l.possui_etapas_producao, "
    "l.localiza_op_said_prod_codbarra, l.identifica_produto_produzir, l.permite_alt_dt_impres_sd_prd, "
    "l.id_layout_etq_entrada_desossa, l.id_layout_pre_etq_erro, l.imprime_etiqueta_erro, l.timeout_pesagem, "
    "l.host_automatizacao, l.port_automatizacao";

// The union matches columns by position, so the literal row must follow kColunasLinha in order and
// number, and its casts give the nulls a type. A column added to the constant needs a counterpart
// here, or the statement fails. The literal row comes back even for a user with no line. The final
// order applies to the whole union, so 'TODAS' is sorted among the line descriptions and need not
// come first. Using exists for the user's right keeps a line to one row however many matches the
// user has.
QStringList qEmpresa() {
    return {
        // "TODAS": every line of the day in the grid.
        QStringLiteral("select 0::numeric as id_linha_producao, 1::numeric as codigo_empresa, 'TODAS'::varchar as descricao,"),
        QStringLiteral("       null::numeric as codigo_almoxarifado_producao, null::varchar as fornecedor_esteira_automat,"),
        QStringLiteral("       1::numeric as utiliza_esteira_automatizada, null::numeric as id_layout_pre_etq_produto,"),
        QStringLiteral("       null::numeric as layout_pre_etq_quantidade, null::varchar as tipo_processo,"),
        QStringLiteral("       null::numeric as codigo_fabrica, null::numeric as desativar_controle_pc_produz,"),
        QStringLiteral("       null::numeric as permite_selecionar_op, null::numeric as lote_abate_etiqueta_op_destino,"),
        QStringLiteral("       null::numeric as informar_qtde_pecas, null::numeric as possui_etapas_producao,"),
        QStringLiteral("       null::numeric as localiza_op_said_prod_codbarra, null::numeric as identifica_produto_produzir,"),
        QStringLiteral("       null::numeric as permite_alt_dt_impres_sd_prd, null::numeric as id_layout_etq_entrada_desossa,"),
        QStringLiteral("       null::numeric as id_layout_pre_etq_erro, 1::numeric as imprime_etiqueta_erro,"),
        QStringLiteral("       7000::numeric as timeout_pesagem, null::varchar as host_automatizacao,"),
        QStringLiteral("       null::numeric as port_automatizacao"),
        QStringLiteral("union all"),
        QStringLiteral("select %1").arg(QLatin1String(kColunasLinha)),
        QStringLiteral("  from korva_pcp.linha_producao l"),
        QStringLiteral(" where l.ativa = 1"),
        QStringLiteral("   and l.utiliza_esteira_automatizada = 1"),
        QStringLiteral("   and l.codigo_empresa in (select ep.codigo_empresa from korva.empresas_permitidas ep)"),
        QStringLiteral("   and exists (select 1 from korva_pcp.usuario_linha_producao u"),
        QStringLiteral("                where u.id_linha_producao = l.id_linha_producao"),
        QStringLiteral("                  and u.usuario = trim(korva.usuario()))"),
        QStringLiteral(" order by descricao"),
    };
}

// Reads one line again with the same columns as qEmpresa and the same conditions of right and
// activity. It therefore returns no row, rather than a row to be checked, when the line has been
// deactivated, is no longer automated, belongs to a company that is not permitted or is not linked
// to the user.
QStringList qLinhaProducao() {
    return {
        QStringLiteral("select %1").arg(QLatin1String(kColunasLinha)),
        QStringLiteral("  from korva_pcp.linha_producao l, korva_fis.empresa e, korva_pcp.usuario_linha_producao u"),
        QStringLiteral(" where e.codigo_empresa = l.codigo_empresa"),
        QStringLiteral("   and l.codigo_empresa in (select ep.codigo_empresa from korva.empresas_permitidas ep)"),
        QStringLiteral("   and l.ativa = 1"),
        QStringLiteral("   and l.utiliza_esteira_automatizada = 1"),
        QStringLiteral("   and u.usuario = trim(korva.usuario())"),
        QStringLiteral("   and l.id_linha_producao = :id_linha_producao"),
    };
}

// The three tables are inner joined, so a company lacking its row in any of them gets no
// parameters at all; only habilitado_ue tolerates a missing row, read by a subquery that falls
// back to 0. Both times come as zero-padded 24-hour text, which lets them be compared as strings:
// '05:30' sorts before '14:05'.
QStringList qParametros() {
    return {
        QStringLiteral("select t.producao, t.reprocessamento, coalesce(t.reclassificacao::text, '') as reclassificacao,"),
        QStringLiteral("       t.miudos, t.desossa, to_char(t.hora_inicio_dia, 'HH24:MI') as hora_inicio_dia,"),
        QStringLiteral("       to_char(korva.sysdate(), 'HH24:MI') as hora_transacao, t.atualiza_tara_embalagem,"),
        QStringLiteral("       t.informar_layout_reprocesso, t.impressao_automatica_producao, t.impressao_automatica_miudos,"),
        QStringLiteral("       t.impressao_automatica_tendal, t.sql_carne_com_osso, t.utiliza_estocagem_producao,"),
        QStringLiteral("       t.utiliza_estocagem_miudos, t.tipo_mov_industrializado, t.tara_carretilha, t.tara_gancheira,"),
        QStringLiteral("       t.desmontar_pallet_ler_etq_exp,"),
        QStringLiteral("       coalesce((select pp.habilitado_ue from korva_pec.parametros pp"),
        QStringLiteral("                  where pp.codigo_empresa = e.codigo_empresa), 0) as habilitado_ue,"),
        QStringLiteral("       t.imprime_lote_abate_testeira, t.utiliza_controle_paradas, t.id_motivo_estorno,"),
        QStringLiteral("       p.imprime_empresa, e.sif"),
        QStringLiteral("  from korva_pcp.parametros t, korva_pcp.parametro_numero_etiqueta p, korva_fis.empresa e"),
        QStringLiteral(" where t.codigo_empresa = :codigo_empresa"),
        QStringLiteral("   and p.codigo_empresa = t.codigo_empresa"),
        QStringLiteral("   and e.codigo_empresa = t.codigo_empresa"),
    };
}

// The condition is added at the end of a text built elsewhere, so that text has to end inside its
// where clause and name the scale items PBI; a trailing order by there would break this statement.
// An item whose PADRAO is null counts as default here, unlike in qBalanca, which requires the
// value 1.
QStringList qParametrosProducao() {
    QStringList sql = SqlRotinasBalanca();
    sql.append(QStringLiteral("   AND COALESCE(PBI.PADRAO, 1) = 1"));
    return sql;
}

// Lists only the processes with pesagem_saida 'M', in sequence. possui_processo_irmao is a count
// that includes the row itself and also processes the outer filter leaves out: a process alone in
// its group gives 1, one of a pair gives 2, and a null agrupar gives 0 because null equals
// nothing. Compare it with 1, not with 0, to find a sibling.
QStringList qProcesso() {
    return {
        QStringLiteral("select lp.id_linha_producao_processo, lp.id_linha_producao, lp.id_processo,"),
        QStringLiteral("       p.descricao as descricao_processo, lp.sequencia, lp.pesagem_entrada,"),
        QStringLiteral("       case lp.pesagem_entrada when 'A' then 'Automática' else 'Manual' end as descricao_entrada,"),
        QStringLiteral("       lp.pesagem_saida,"),
        QStringLiteral("       case lp.pesagem_saida when 'A' then 'Automática' else 'Manual' end as descricao_saida,"),
        QStringLiteral("       lp.agrupar, lp.imprimir_etiqueta, lp.codigo_almoxarifado,"),
        QStringLiteral("       (select count(*) from korva_pcp.linha_producao_processo x"),
        QStringLiteral("         where x.id_linha_producao = lp.id_linha_producao"),
        QStringLiteral("           and x.agrupar = lp.agrupar) as possui_processo_irmao"),
        QStringLiteral("  from korva_pcp.linha_producao_processo lp, korva_pcp.processo p"),
        QStringLiteral(" where p.id_processo = lp.id_processo"),
        QStringLiteral("   and lp.id_linha_producao = :id_linha_producao"),
        QStringLiteral("   and lp.pesagem_saida = 'M'"),
        QStringLiteral(" order by lp.sequencia"),
    };
}

// The records of the day, newest first: boxes with their pre-label, product and lot, and records
// without a pre-label. A pre-label number that names no pre-label still shows its record.
//
// A page (`recentes` false) is numbered between :desde and :antes: each part walks the records by
// number from the newest and stops at :limite, so a page costs the same on a day of 20,000
// records. It is planned for its values on every run: a generic plan walks the whole day.
//
// The records numbered after :desde (`recentes` true, the refresh after a box) are taken first, so
// that the statement's one prepared plan starts from the number index whatever the day; the day and
// the line then choose among those few.
QStringList mainTable(bool recentes) {
    const QString fonte = recentes ? QStringLiteral("recentes") : QStringLiteral("korva_pcp.producao_automatica");
    // Builds one parenthesised side of the union. The parentheses let a side carry its own order
    // and limit, which SQL would otherwise apply to the whole union. The source is always aliased
    // pa, so the same columns and conditions serve the table and the recentes set.
    const auto parte = [&](const QStringList& colunas, const QStringList& juncoes, const QString& preEtiqueta) {
        QStringList sql{QStringLiteral("(") + colunas.join(u'\n')};
        sql << QStringLiteral("  from %1 pa").arg(fonte) << juncoes;
        // The day is a half-open range, from :data_criacao up to but not including the next day,
        // so a record created exactly at midnight belongs to one day only. The line number 0, that
        // of the 'TODAS' row, turns the line filter off.
        sql << QStringLiteral(" where ") + preEtiqueta
            << QStringLiteral("   and pa.data_criacao >= :data_criacao and pa.data_criacao < :data_criacao + 1")
            << QStringLiteral("   and (:id_linha_producao = 0 or pa.id_linha_producao = :id_linha_producao)");
        // Both bounds are exclusive. With :desde 0, :antes 501 and :limite 100 a side returns at
        // most the records 500 down to 401, and passing the lowest number shown as the next :antes
        // continues without repeating it.
        if (!recentes) {
            sql << QStringLiteral("   and pa.id_producao_automatica > :desde and pa.id_producao_automatica < :antes")
                << QStringLiteral(" order by pa.id_producao_automatica desc limit :limite)");
        } else {
            // The refresh has no order or limit inside its sides, so the parenthesis opened with
            // the select closes on the last condition.
            sql.last() += u')';
        }
        return sql;
    };
    QStringList sql;
    // The with clause has to precede the first side. A column of pa that a side starts to read
    // must be added to this list too; otherwise the page keeps working and only the refresh fails.
    if (recentes) {
        // Only the columns the parts read: a record's frame text stays out of the set.
        sql << QStringLiteral("with recentes as materialized (")
            << QStringLiteral("  select id_producao_automatica, id_pre_etiqueta, id_linha_producao, data_criacao,")
            << QStringLiteral("         mensagem_erro, id_tabela_pcp, id_lote_entrada, origem_automatica")
            << QStringLiteral("    from korva_pcp.producao_automatica where id_producao_automatica > :desde)");
    }
    // This side names the columns of the whole result. The product's tara_producao replaces the
    // lot's tare when it is neither null nor zero: with a net weight of 20 and a lot tare of 1.2,
    // peso is 21.2, but a tara_producao of 0.8 makes it 20.8. Without an entry lot peso is null,
    // while peso_liquido falls back to the pre-label's weight.
    sql << parte({QStringLiteral("select pa.id_producao_automatica, pa.id_pre_etiqueta::text as id_pre_etiqueta,"),
                  QStringLiteral("       pa.id_linha_producao, pa.data_criacao, pa.mensagem_erro as mensagem, le.data_etiqueta,"),
                  QStringLiteral("       coalesce(le.id_tabela_pcp, pa.id_tabela_pcp) as op, le.numero_caixa,"),
                  QStringLiteral("       le.peso + case when coalesce(pr.tara_producao, 0) <> 0 then pr.tara_producao"),
                  QStringLiteral("                      else le.tara_total end as peso,"),
                  QStringLiteral("       case when coalesce(pr.tara_producao, 0) <> 0 then pr.tara_producao"),
                  QStringLiteral("            else le.tara_total end as tara,"),
                  QStringLiteral("       coalesce(le.peso, pe.peso_liquido) as peso_liquido,"),
                  QStringLiteral("       pr.codigo_produto, pr.descricao as descproduto, le.quantidade as qtd_pecas")},
                 {QStringLiteral("  left join korva_pcp.pre_etiqueta pe on pe.id_pre_etiqueta = pa.id_pre_etiqueta"),
                  QStringLiteral("  left join korva_ven.produto pr on pr.sequencial_produto = pe.sequencial_produto"),
                  QStringLiteral("  left join korva_pcp.lote_entrada le on le.id_lote_entrada = pa.id_lote_entrada")},
                 QStringLiteral("pa.origem_automatica = 1\n   and pa.id_pre_etiqueta is not null"));
    // No record can be in both sides, since one requires a pre-label number and the other requires
    // its absence. A record with a pre-label number whose origem_automatica is not 1 appears in
    // neither.
    sql << QStringLiteral("union");
    // Must keep the same 14 positions as the first side, with null wherever there is no pre-label,
    // product or lot to read.
    sql << parte({QStringLiteral("select pa.id_producao_automatica, null, pa.id_linha_producao, pa.data_criacao,"),
                  QStringLiteral("       pa.mensagem_erro, null, pa.id_tabela_pcp, null, null, null, null, null, null, null")},
                 {}, QStringLiteral("pa.id_pre_etiqueta is null"));
    // Each side already holds its own newest records, so the newest of both are certain to be
    // among them: with :limite 100 at most 200 rows are sorted and 100 kept. The refresh returns
    // everything after :desde, and has neither :limite nor :antes to bind.
    sql << (recentes ? QStringLiteral(" order by 1 desc") : QStringLiteral(" order by 1 desc limit :limite"));
    return sql;
}

// Binds the station as :estacao, whereas the scale queries below call it :NOME_ESTACAO, so a
// caller cannot fill both with the same parameter names.
QStringList qParametrosPLC() {
    return {
        QStringLiteral("select plc_comunicacao, plc_tag_server, plc_tag_identificador, plc_tag_read_item1,"),
        QStringLiteral("       plc_tag_write_item1"),
        QStringLiteral("  from korva_pcp.parametro_balanca"),
        QStringLiteral(" where codigo_empresa = :codigo_empresa"),
        QStringLiteral("   and estacao = :estacao"),
    };
}

// The number comes from the sequence and is returned, so the caller learns it without a second
// query; mainTable orders and pages by this same number. The creation time is taken in the
// database and decides the grid's day, while data_producao is whatever the caller binds. A null
// :id_pre_etiqueta puts the record in mainTable's second side.
QStringList qInsereProducaoAutomatica() {
    return {
        QStringLiteral("insert into korva_pcp.producao_automatica (id_producao_automatica, id_linha_producao,"),
        QStringLiteral("       id_pre_etiqueta, id_lote_entrada, data_producao, data_criacao, usuario_criacao, string_plc,"),
        QStringLiteral("       mensagem_erro, id_tabela_pcp)"),
        QStringLiteral("values (nextval('korva_pcp.sq_producao_automatica'), :id_linha_producao, :id_pre_etiqueta,"),
        QStringLiteral("        :id_lote_entrada, :data_producao, korva.sysdate(), korva.usuario(), :string_plc, :mensagem_erro,"),
        QStringLiteral("        :id_tabela_pcp)"),
        QStringLiteral("returning id_producao_automatica"),
    };
}

// The station's serial ports, one per distinct port, numbered from 0; network scales share the
// row without a port.
QStringList qListaBalanca() {
    // Grouping puts all items without a port in one row, and PostgreSQL sorts nulls last, so that
    // row takes the highest index: ports COM1 and COM3 plus two network scales give 0, 1 and 2.
    // Items sharing a port are represented by the lowest item number. The order is that of text,
    // so COM10 comes before COM2.
    return {
        QStringLiteral("select (row_number() over (order by x.porta) - 1)::numeric as indice, x.porta,"),
        QStringLiteral("       x.id_parametro_balanca_item"),
        QStringLiteral("  from (select pbi.porta, min(pbi.id_parametro_balanca_item) as id_parametro_balanca_item"),
        QStringLiteral("          from korva_pcp.parametro_balanca_item pbi"),
        QStringLiteral("          join korva_pcp.parametro_balanca pb on pb.id_parametro_balanca = pbi.id_parametro_balanca"),
        QStringLiteral("         where pb.codigo_empresa = :CODIGO_EMPRESA"),
        QStringLiteral("           and pb.estacao = :NOME_ESTACAO"),
        QStringLiteral("         group by pbi.porta) x"),
        QStringLiteral(" order by x.porta"),
    };
}

// The station's default scale, with its position among the station's connection keys (the port,
// or for a network scale its address and port).
QStringList qBalanca() {
    // Serial ports sort ahead of network scales because their null port comes last, which keeps a
    // serial index equal to qListaBalanca's as long as the items of one port share the same
    // network columns. The key expression is written twice and must stay identical in both places,
    // or indice becomes null. The limit keeps the subquery to one value when a key occurs more
    // than once. A station with several default items gets several rows.
    return {
        QStringLiteral("with chaves as ("),
        QStringLiteral("  select coalesce(k.porta, k.ip || case when k.ip_porta is not null then ':' || k.ip_porta end) as chave,"),
        QStringLiteral("         (row_number() over (order by k.porta, k.ip_porta, k.ip) - 1)::numeric as indice"),
        QStringLiteral("    from (select i.porta, i.ip_porta, i.ip"),
        QStringLiteral("            from korva_pcp.parametro_balanca_item i"),
        QStringLiteral("            join korva_pcp.parametro_balanca s on s.id_parametro_balanca = i.id_parametro_balanca"),
        QStringLiteral("           where s.codigo_empresa = :CODIGO_EMPRESA"),
        QStringLiteral("             and s.estacao = :NOME_ESTACAO"),
        QStringLiteral("           group by i.porta, i.ip_porta, i.ip) k)"),
        QStringLiteral("select pb.descricao_balanca, b.id_balanca, pb.id_parametro_balanca_item, pb.porta,"),
        QStringLiteral("       pb.id_parametro_balanca,"),
        QStringLiteral("       (select c.indice from chaves c"),
        QStringLiteral("         where c.chave = coalesce(pb.porta, pb.ip || case when pb.ip_porta is not null"),
        QStringLiteral("                                                    then ':' || pb.ip_porta end)"),
        QStringLiteral("         limit 1) as indice,"),
        QStringLiteral("       pb.padrao, p.codigo_empresa, b.nome_modelo_balanca"),
        QStringLiteral("  from korva_pcp.parametro_balanca_item pb"),
        QStringLiteral("  join korva_pcp.balanca b on b.id_balanca = pb.id_balanca"),
        QStringLiteral("  join korva_pcp.parametro_balanca p on p.id_parametro_balanca = pb.id_parametro_balanca"),
        QStringLiteral(" where pb.padrao = 1"),
        QStringLiteral("   and p.codigo_empresa = :CODIGO_EMPRESA"),
        QStringLiteral("   and p.estacao = :NOME_ESTACAO"),
        QStringLiteral(" order by pb.padrao desc"),
    };
}

}  // namespace

TConsultasEstacao::TConsultasEstacao() {
    // Every query is created on the Data_Base connection. Adding a name twice replaces and
    // destroys the earlier query, so names must be unique.
    const auto add = [this](const char* nome, const QStringList& sql) {
        auto q = std::make_unique<db::Query>(QStringLiteral("Data_Base"));
        q->setSql(sql);
        m_consultas[QString::fromLatin1(nome)] = std::move(q);
    };
    add("Q_Empresa", qEmpresa());
    add("Q_LinhaProducao", qLinhaProducao());
    add("Q_Parametros", qParametros());
    add("Q_ParametrosProducao", qParametrosProducao());
    add("Q_Processo", qProcesso());
    // Both grid variants come from the same function and so return the same columns, which lets
    // rows of the refresh be merged with those of a page.
    add("MainTable", mainTable(false));
    add("MainTableRecentes", mainTable(true));
    add("Q_ParametrosPLC", qParametrosPLC());
    add("Q_InsereProducao_Automatica", qInsereProducaoAutomatica());
    // Registered without text so that lookup and copying find it; it needs a statement set before
    // it can be run.
    add("Q_Aux", {});
    add("Q_Balanca", qBalanca());
    // RegistroCaixa, LayoutCaixa and CandidatasNaListaDeChaves have no entry among these names, so
    // consulta cannot supply them.
    add("Q_OrdemProducaoDefault", ConsultasCiclo::OrdemProducaoDefault());
    add("Q_Prioridade_OP", ConsultasCiclo::PrioridadeOP());
    add("Q_OrdemProducao", ConsultasCiclo::OrdemProducao());
    add("Q_DetalhesProduto", ConsultasCiclo::DetalhesProduto());
    add("Q_Tara", ConsultasCiclo::Tara());
    add("Q_ValidarEtiqueta", ConsultasCiclo::ValidarEtiqueta());
    add("Q_InsereLoteEntrada", ConsultasCiclo::InsereLoteEntrada());
    add("Q_Layout_Ordem", ConsultasCiclo::LayoutOrdem());
    add("Q_Layout", ConsultasCiclo::Layout());
    add("Q_ListaBalanca", qListaBalanca());
    add("Q_DestinoOP", ConsultasCiclo::DestinoOP());
    add("Q_LoteSeparacao", ConsultasCiclo::LoteSeparacao());
    add("Q_PreEtiquetaQtdAmostra", ConsultasCiclo::PreEtiquetaQtdAmostra());
    add("Q_PreEtiqueta", ConsultasCiclo::PreEtiqueta());
    add("Q_BuscaOPAtiva", ConsultasCiclo::BuscaOPAtiva());
    add("Q_InsereLoteSeparacao", ConsultasCiclo::InsereLoteSeparacao());
    add("Q_AlteraPreEtiqueta", ConsultasCiclo::AlteraPreEtiqueta());
}

// Each name has to match one given to add in the constructor letter for letter, because consulta
// throws on any other. The grid, the line list, the process list and the station's parameter and
// scale queries are left out. The list is built once, on the first call, and the reference stays
// valid for the rest of the program.
const QStringList& TConsultasEstacao::NomesCopiados() {
    static const QStringList nomes{
        QStringLiteral("Q_DetalhesProduto"),     QStringLiteral("Q_OrdemProducao"),
        QStringLiteral("Q_Prioridade_OP"),       QStringLiteral("Q_OrdemProducaoDefault"),
        QStringLiteral("Q_InsereLoteEntrada"),   QStringLiteral("Q_Tara"),
        QStringLiteral("Q_Aux"),                 QStringLiteral("Q_InsereProducao_Automatica"),
        QStringLiteral("Q_Layout_Ordem"),        QStringLiteral("Q_Layout"),
        QStringLiteral("Q_LinhaProducao"),       QStringLiteral("Q_ValidarEtiqueta"),
        QStringLiteral("Q_DestinoOP"),           QStringLiteral("Q_LoteSeparacao"),
        QStringLiteral("Q_PreEtiquetaQtdAmostra"), QStringLiteral("Q_InsereLoteSeparacao"),
        QStringLiteral("Q_PreEtiqueta"),         QStringLiteral("Q_AlteraPreEtiqueta"),
        QStringLiteral("Q_BuscaOPAtiva"),
    };
    return nomes;
}

db::Query& TConsultasEstacao::consulta(const QString& nome) {
    // Uses find because the map's operator[] would insert an empty pointer for an unknown name,
    // and the dereference below would then fail. The reference returned lasts as long as this
    // object, since the map owns the query.
    auto it = m_consultas.find(nome);
    if (it == m_consultas.end()) throw db::Error(QStringLiteral("Consulta %1 não existe na estação").arg(nome));
    return *it->second;
}

const db::Query& TConsultasEstacao::consulta(const QString& nome) const {
    // Casting const away is sound only because the other overload searches without inserting; if
    // it ever created queries on demand, this call would modify a const object.
    return const_cast<TConsultasEstacao*>(this)->consulta(nome);
}
