// Registration of a good box: entry lot, the order item's progress and the production record.
#include "ThreadLeitura.h"
#include "database/U_BancoDados.h"
#include "labels/NumeroCaixa.h"
#include "module/ProducaoAutomatizada.h"
#include "platform/Formats.h"

void TThreadLeitura::RegistrarCaixa() {
    db::Query& parametros = consulta(QStringLiteral("Q_Parametros"));
    const double movimentoProducao = parametros.fieldByName(QStringLiteral("producao")).asFloat();
    v_especieMovimento = BuscaValorConfiguracao(QStringLiteral("KORVA_MAT.TIPO_MOVIMENTACAO"),
                                                QStringLiteral("CODIGO_ESPECIE"),
                                                QStringLiteral("CODIGO_TIPO_MOVIMENTACAO"), movimentoProducao)
                             .toString();
    const QString numeroCaixa = GerarNumeroCaixa();
    numeroCaixaRegistrada = numeroCaixa;

    db::Query& detalhes = consulta(QStringLiteral("Q_DetalhesProduto"));
    db::Query& lote = consulta(QStringLiteral("Q_InsereLoteEntrada"));
    const auto real = [&lote](const char* nome, double valor) { lote.paramByName(QLatin1String(nome)).setReal(valor); };
    const auto texto = [&lote](const char* nome, const QString& valor) { lote.paramByName(QLatin1String(nome)).setText(valor); };
    const auto data = [&lote](const char* nome, const QVariant& valor, bool diaApenas) {
        db::Param& p = lote.paramByName(QLatin1String(nome));
        if (diaApenas) {
            p.setDate(valor.toDate());
        } else {
            p.setDateTime(valor.toDateTime());
        }
        if (valor.isNull()) p.setNull();
    };
    texto("numero_caixa", numeroCaixa);
    data("data_producao", data_producao, false);
    real("sequencial_produto", TextoParaNumero(FSequencialProduto, 0));
    real("peso", Peso_Gravar);
    real("tipo_movimento", movimentoProducao);
    texto("especie_movimento", v_especieMovimento);
    data("data_validade", data_Validade, true);
    real("quantidade", TextoParaNumero(FPecas, 0));
    texto("tipo_embalagem", QStringLiteral("1"));
    real("tara_total", p_tara);
    lote.paramByName(QStringLiteral("reprocessamento")).setInteger(0);
    lote.paramByName(QStringLiteral("reimpressao")).setInteger(0);
    real("codigo_almoxarifado", codigo_almoxarifado);
    real("tara_embalagem", tara_embalagem);
    real("tara_caixa", peso_embalagem_externa);
    data("data_etiqueta", AgoraServidor(), false);
    real("id_idioma", idioma_padrao);
    data("data_impressa", data_impressa, false);
    texto("sexo", sexo);
    texto("origem", Origem);
    texto("nome_terminal", m_dados.nomeEstacao);
    real("id_tabela_pcp", detalhes.fieldByName(QStringLiteral("id_tabela_pcp")).asFloat());
    real("id_item_tabela_pcp", detalhes.fieldByName(QStringLiteral("id_item_tabela_pcp")).asFloat());
    real("id_parametro_lote", parametro_lote);
    real("id_linha_producao", vLinhaProducao);
    real("codigo_sif", parametros.fieldByName(QStringLiteral("sif")).asFloat());
    db::Param& venda = lote.paramByName(QStringLiteral("id_ordem_venda"));
    venda.setReal(detalhes.fieldByName(QStringLiteral("id_ordem_venda")).asFloat());
    if (detalhes.fieldByName(QStringLiteral("id_ordem_venda")).isNull()) venda.setNull();
    data("data_abate", data_abate, true);
    db::Param& padrao = lote.paramByName(QStringLiteral("peso_padrao_real"));
    padrao.setReal(vPesoPadraoReal);
    if (vPesoPadraoReal == 0) padrao.setNull();
    db::Param& processo = lote.paramByName(QStringLiteral("id_processo"));
    processo.setReal(vIdProcesso);
    if (vIdProcesso == 0) processo.setNull();
    // The lot's number is drawn inside its insert.
    lote.execSql();
    vIdLoteEntrada = lote.fieldByName(QStringLiteral("id_lote_entrada")).asFloat();

    if (vEsteira != u"Asuan") VerificaQuantidadeProduzida();

    // The production record: the pre-label, the lot and the order of the box.
    const QString mensagem = QStringLiteral("Gerado Lote Entrada");
    gravarProducaoAutomatica(mensagem, false, false);

    SolicitarEtiqueta(1, numeroCaixa);
}

QString TThreadLeitura::GerarNumeroCaixa() {
    QString fabrica;
    if (!CodigoFabricaLinha(QStringLiteral("Data_Base"), vLinhaProducao, fabrica)) fabrica.clear();
    return NovoNumeroCaixa(QStringLiteral("Data_Base"), vLinhaProducao, fabrica);
}

void TThreadLeitura::VerificaQuantidadeProduzida() {
    db::Query& detalhes = consulta(QStringLiteral("Q_DetalhesProduto"));
    const bool unidades = detalhes.fieldByName(QStringLiteral("tipo_unidade_medida")).asString() == u"U";
    db::Query q;
    // The item's boxes with producao = 1, by weight or by count: totals the server keeps as boxes
    // are written, so the check costs the same at the item's first box and at its ten-thousandth.
    q.setSql({QStringLiteral("select p.codigo_produto, coalesce(i.quantidade_produzir, 0) as quantidade_produzir,"),
              unidades ? QStringLiteral("       coalesce((select s.caixas from korva_pcp.item_tabela_pcp_produzido s")
                       : QStringLiteral("       coalesce((select s.peso from korva_pcp.item_tabela_pcp_produzido s"),
              QStringLiteral("                  where s.id_item_tabela_pcp = i.id_item_tabela_pcp), 0) as quantidade_produzida"),
              QStringLiteral("  from KORVA_PCP.ITEM_TABELA_PCP i"),
              QStringLiteral("  join KORVA_VEN.PRODUTO p on p.sequencial_produto = i.sequencial_produto"),
              QStringLiteral(" where i.id_item_tabela_pcp = :id_item_tabela_pcp"),
              QStringLiteral("   and p.codigo_produto::text = :codigo_produto")});
    q.paramByName(QStringLiteral("id_item_tabela_pcp")).setReal(detalhes.fieldByName(QStringLiteral("id_item_tabela_pcp")).asFloat());
    q.paramByName(QStringLiteral("codigo_produto")).setText(FCodigoProduto);
    q.open();
    if (q.eof()) return;
    if (q.fieldByName(QStringLiteral("quantidade_produzir")).asFloat() > q.fieldByName(QStringLiteral("quantidade_produzida")).asFloat()) {
        return;
    }
    db::Query fechar;
    fechar.setSql({QStringLiteral("update KORVA_PCP.ITEM_TABELA_PCP set situacao = 'C'"),
                   QStringLiteral(" where id_item_tabela_pcp = :id_item_tabela_pcp"),
                   QStringLiteral("   and sequencial_produto = :sequencial_produto")});
    fechar.paramByName(QStringLiteral("id_item_tabela_pcp")).setReal(detalhes.fieldByName(QStringLiteral("id_item_tabela_pcp")).asFloat());
    fechar.paramByName(QStringLiteral("sequencial_produto")).setReal(detalhes.fieldByName(QStringLiteral("sequencial_produto")).asFloat());
    fechar.execSql();
}
