/*
 * Turns plain structs into insert statements and runs them through TestDatabase::exec, which
 * throws when the server refuses one. Values are pasted into the SQL text, not bound, so text goes
 * through lit and floating-point numbers through num. Rows refer to one another by the keys the
 * caller picked, so a test adds the referred row first: company, then line and product, then
 * order, then item. Where a method returns a key, it is the one passed in, ready for the next
 * struct.
 */
#include "PlantBuilder.h"

#include "TestDatabase.h"

namespace {

// Quotes text as an SQL literal by doubling each single quote: D'Avila becomes 'D''Avila'. An
// empty string becomes '' and not null, so callers that want null must test for it themselves.
QString lit(const QString& s) {
    QString v = s;
    v.replace(u'\'', QStringLiteral("''"));
    return u'\'' + v + u'\'';
}

// Seventeen significant digits carry a double to the server without loss. With the default of six,
// the key 1000000001 would be written as 1e+09 and no longer match its row.
QString num(double d) { return QString::number(d, 'g', 17); }

}  // namespace

double PlantBuilder::empresa(const Empresa& e) {
    // Both inserts travel in one exec, which PostgreSQL runs as a single transaction, so the
    // company never exists without its link to the operator. %1 appears twice and is filled with
    // the same code in both places.
    m_db.exec(QStringLiteral("insert into korva_fis.empresa (codigo_empresa, razao_social, sif) values (%1, %2, %3);"
                             "insert into korva.usuario_empresa (usuario, codigo_empresa) values (%4, %1)")
                  .arg(num(e.codigo), lit(e.razaoSocial), num(e.sif), lit(TestDatabase::operatorUser())));
    return e.codigo;
}

void PlantBuilder::parametros(const Parametros& p) {
    // Movement type 100 is common to all companies, so "on conflict do nothing" lets a second
    // company's call pass; the producao column of each parameter row points at it. An empty box
    // number format is stored as null, not as ''.
    m_db.exec(QStringLiteral("insert into korva_mat.tipo_movimentacao (codigo_tipo_movimentacao, descricao, codigo_especie) "
                             "values (100, 'Produção', 'PRD') on conflict do nothing;"
                             "insert into korva_pcp.parametros (codigo_empresa, producao, hora_inicio_dia) values (%1, 100, %2);"
                             "insert into korva_pcp.parametro_numero_etiqueta (codigo_empresa, formato_numero_caixa, "
                             "imprime_empresa) values (%1, %3, %4)")
                  .arg(num(p.empresa), lit(p.horaInicioDia),
                       p.formatoNumeroCaixa.isEmpty() ? QStringLiteral("null") : lit(p.formatoNumeroCaixa))
                  .arg(p.imprimeEmpresa));
}

double PlantBuilder::linha(const Linha& l) {
    // An arg call with several strings fills the lowest markers left in one pass, and the next
    // call goes on from there: %1 to %3, then ativa as %4, automatizada as %5, the two texts as %6
    // and %7, and the last two numbers as %8 and %9. The order of the calls must therefore follow
    // the order of the columns.
    m_db.exec(QStringLiteral("insert into korva_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, "
                             "utiliza_esteira_automatizada, fornecedor_esteira_automat, tipo_processo, timeout_pesagem, "
                             "imprime_etiqueta_erro) values (%1, %2, %3, %4, %5, %6, %7, %8, %9)")
                  .arg(num(l.id), num(l.empresa), lit(l.descricao))
                  .arg(l.ativa)
                  .arg(l.automatizada)
                  .arg(lit(l.fornecedor), lit(l.tipoProcesso))
                  .arg(l.timeoutPesagem)
                  .arg(l.imprimeEtiquetaErro));
    // The link is a separate statement, run after the line it points at is there. Clear usuario to
    // get a line that no login is tied to.
    if (!l.usuario.isEmpty()) {
        m_db.exec(QStringLiteral("insert into korva_pcp.usuario_linha_producao (usuario, id_linha_producao) values (%1, %2)")
                      .arg(lit(l.usuario), num(l.id)));
    }
    return l.id;
}

double PlantBuilder::produto(const Produto& p) {
    // Each product gets a packaging row of its own under the same key: product 100 uses packaging
    // 100. Changing the packaging weight for one product thus leaves the others alone.
    const QString embalagem = num(p.sequencial);
    m_db.exec(QStringLiteral("insert into korva_ven.linha (id_linha, descricao, origem) values (1, 'Bovinos', 'P') "
                             "on conflict do nothing;"
                             "insert into korva_ven.embalagem (id_embalagem, descricao, peso, peso_por_peca) "
                             "values (%1, 'Caixa', %2, %3);"
                             "insert into korva_ven.produto (sequencial_produto, codigo_produto, descricao, id_embalagem, "
                             "peso_liquido, peso_bruto, dias_validade, id_linha) values (%1, %4, %5, %1, %6, %7, %8, 1)")
                  .arg(embalagem, num(p.pesoEmbalagem), num(p.pesoPorPeca), num(p.codigo), lit(p.descricao),
                       num(p.pesoLiquido), num(p.pesoBruto))
                  .arg(p.diasValidade));
    return p.sequencial;
}

double PlantBuilder::ordem(const Ordem& o) {
    // A null date must reach the server as the bare word null; any other date goes in as a quoted
    // ISO text such as '2024-05-01'.
    const QString data = o.programacao.isNull() ? QStringLiteral("null") : lit(o.programacao.toString(Qt::ISODate));
    m_db.exec(QStringLiteral("insert into korva_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, descricao, id_linha_producao, "
                             "data_programacao, prioridade, situacao, operacao) values (%1, %2, 'OP de teste', %3, %4, %5, %6, 'P')")
                  .arg(num(o.id), num(o.empresa), num(o.linha), data)
                  .arg(o.prioridade)
                  .arg(lit(o.situacao)));
    return o.id;
}

double PlantBuilder::item(const Item& i) {
    // The order and the product named here must be the keys given to ordem and produto; the struct
    // defaults (1000 and 100) match the defaults of those two.
    m_db.exec(QStringLiteral("insert into korva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, "
                             "situacao, quantidade_produzir, prioridade_producao) values (%1, %2, %3, %4, %5, %6)")
                  .arg(num(i.id), num(i.ordem), num(i.produto), lit(i.situacao), num(i.quantidadeProduzir))
                  .arg(i.prioridade));
    return i.id;
}

double PlantBuilder::preEtiqueta(const PreEtiqueta& p) {
    m_db.exec(QStringLiteral("insert into korva_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, "
                             "amostra) values (%1, %2, %3, %4)")
                  .arg(num(p.id), num(p.linha), num(p.produto), lit(p.amostra)));
    return p.id;
}

double PlantBuilder::destino(const Destino& d) {
    // With twelve markers, the chained calls keep filling the lowest one left, so %10 to %12 take
    // aleatoria, caixasColeta and controlePorOp. An empty formatacao becomes null, and
    // mercado_interno is fixed at 0.
    m_db.exec(QStringLiteral("insert into korva_pec.destino_abate (id_destino_abate, descricao, mercado_interno, "
                             "utiliza_separacao_lote, qtde_maxima_kg_lote, formatacao_lote, tempo_parada_lote, "
                             "utiliza_coleta_lote, coleta_primeira_caixa_lote, coleta_ultima_caixa_lote, "
                             "coleta_aleatoria_caixa_lote, qtde_caixa_coleta_lote, controle_lote_por_op) "
                             "values (%1, %2, 0, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12)")
                  .arg(num(d.id), lit(d.descricao))
                  .arg(d.separacaoLote)
                  .arg(num(d.maximoKgLote), d.formatacao.isEmpty() ? QStringLiteral("null") : lit(d.formatacao),
                       num(d.tempoParada))
                  .arg(d.coleta)
                  .arg(d.primeira)
                  .arg(d.ultima)
                  .arg(d.aleatoria)
                  .arg(d.caixasColeta)
                  .arg(d.controlePorOp));
    return d.id;
}

double PlantBuilder::ordemVenda(double id, double destino, double empresa) {
    // Ties a company to a destination, so both must have been added before.
    m_db.exec(QStringLiteral("insert into korva_ven.ordem_venda (id_ordem_venda, codigo_empresa, id_destino_abate) "
                             "values (%1, %2, %3)")
                  .arg(num(id), num(empresa), num(destino)));
    return id;
}

void PlantBuilder::estacao(const Estacao& e) {
    // The scale model is one shared row with key 1, which the item below refers to; later stations
    // find it already there.
    m_db.exec(QStringLiteral("insert into korva_pcp.balanca (id_balanca, nome_modelo_balanca, rotina) values (1, 'Toledo', 'G') "
                             "on conflict do nothing"));
    // The serial settings are fixed here, and a test varies only the reader, the printer and the
    // terminal flag. An empty portaLeitor is stored as '', unlike the scale's port below, which
    // becomes null.
    m_db.exec(QStringLiteral("insert into korva_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, balanca, "
                             "bits_segundos, bits_dados, bits_parada, paridade, controle_fluxo, inicio_string, fim_string, "
                             "posicoes_peso, tamanho_string, numero_decimais, posicoes_estab, caracter_estab, "
                             "utiliza_estabilizacao_balanca, quantidade_verificacao_peso, sleep, porta_leitor, "
                             "string_inicio_leitor, string_fim_leitor, bits_segundos_leitor, bits_dados_leitor, "
                             "bits_parada_leitor, paridade_leitor, controle_fluxo_leitor, terminal_sem_porta_serial, "
                             "porta_impressora_1, resolucao_impressora_zebra) values "
                             "(%1, %2, %3, 'Toledo', 9600, 8, 1, 'Nenhum', 'Nenhum', 2, 13, 2, 6, 3, 1, 'S', 1, 3, 0, %4, "
                             "%5, %6, 9600, 8, 1, 'Nenhum', 'Nenhum', %7, %8, '1')")
                  .arg(num(e.id), num(e.empresa), lit(e.nome), lit(e.portaLeitor), lit(e.inicioLeitor), lit(e.fimLeitor))
                  .arg(e.terminalSemPortaSerial)
                  .arg(lit(e.portaImpressora)));
    // Comes last because it refers to both the station (%2) and scale model 1. An empty port or
    // address and an ipPorta of 0 are stored as null, so a serial scale can leave the network
    // fields at their defaults and a network scale the port.
    m_db.exec(QStringLiteral("insert into korva_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, "
                             "id_balanca, descricao_balanca, padrao, comunicacao, porta, ip, ip_porta, detectar_porta_serial) "
                             "values (%1, %2, 1, 'Balança', 1, %3, %4, %5, %6, %7)")
                  .arg(num(e.item), num(e.id), lit(e.comunicacao),
                       e.portaBalanca.isEmpty() ? QStringLiteral("null") : lit(e.portaBalanca),
                       e.ip.isEmpty() ? QStringLiteral("null") : lit(e.ip),
                       e.ipPorta ? QString::number(e.ipPorta) : QStringLiteral("null"))
                  .arg(e.detectarPorta));
}
