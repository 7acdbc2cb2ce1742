#include "PlantBuilder.h"

#include "TestDatabase.h"

namespace {

QString lit(const QString& s) {
    QString v = s;
    v.replace(u'\'', QStringLiteral("''"));
    return u'\'' + v + u'\'';
}

QString num(double d) { return QString::number(d, 'g', 17); }

}  // namespace

double PlantBuilder::empresa(const Empresa& e) {
    m_db.exec(QStringLiteral("insert into korva_fis.empresa (codigo_empresa, razao_social, sif) values (%1, %2, %3);"
                             "insert into korva.usuario_empresa (usuario, codigo_empresa) values ('POSTGRES', %1)")
                  .arg(num(e.codigo), lit(e.razaoSocial), num(e.sif)));
    return e.codigo;
}

void PlantBuilder::parametros(const Parametros& p) {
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
    m_db.exec(QStringLiteral("insert into korva_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, "
                             "utiliza_esteira_automatizada, fornecedor_esteira_automat, tipo_processo, timeout_pesagem, "
                             "imprime_etiqueta_erro) values (%1, %2, %3, %4, %5, %6, %7, %8, %9)")
                  .arg(num(l.id), num(l.empresa), lit(l.descricao))
                  .arg(l.ativa)
                  .arg(l.automatizada)
                  .arg(lit(l.fornecedor), lit(l.tipoProcesso))
                  .arg(l.timeoutPesagem)
                  .arg(l.imprimeEtiquetaErro));
    if (!l.usuario.isEmpty()) {
        m_db.exec(QStringLiteral("insert into korva_pcp.usuario_linha_producao (usuario, id_linha_producao) values (%1, %2)")
                      .arg(lit(l.usuario), num(l.id)));
    }
    return l.id;
}

double PlantBuilder::produto(const Produto& p) {
    const QString embalagem = num(p.sequencial);
    m_db.exec(QStringLiteral("insert into korva_ven.embalagem (id_embalagem, descricao, peso, peso_por_peca) "
                             "values (%1, 'Caixa', %2, %3);"
                             "insert into korva_ven.produto (sequencial_produto, codigo_produto, descricao, id_embalagem, "
                             "peso_liquido, peso_bruto, dias_validade) values (%1, %4, %5, %1, %6, %7, %8)")
                  .arg(embalagem, num(p.pesoEmbalagem), num(p.pesoPorPeca), num(p.codigo), lit(p.descricao),
                       num(p.pesoLiquido), num(p.pesoBruto))
                  .arg(p.diasValidade));
    return p.sequencial;
}

double PlantBuilder::ordem(const Ordem& o) {
    const QString data = o.programacao.isNull() ? QStringLiteral("null") : lit(o.programacao.toString(Qt::ISODate));
    m_db.exec(QStringLiteral("insert into korva_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, descricao, id_linha_producao, "
                             "data_programacao, prioridade, situacao, operacao) values (%1, %2, 'OP de teste', %3, %4, %5, %6, 'P')")
                  .arg(num(o.id), num(o.empresa), num(o.linha), data)
                  .arg(o.prioridade)
                  .arg(lit(o.situacao)));
    return o.id;
}

double PlantBuilder::item(const Item& i) {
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
