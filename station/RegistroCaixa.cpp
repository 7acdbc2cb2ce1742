// Registration of a good box: entry lot, the order item's progress and the production record.
#include <QDebug>

#include "ConsultasCiclo.h"
#include "ThreadLeitura.h"
#include "database/U_BancoDados.h"
#include "labels/NumeroCaixa.h"
#include "labels/PedidoEtiqueta.h"
#include "module/ProducaoAutomatizada.h"
#include "platform/Formats.h"
#include "platform/PontoTeste.h"
#include "platform/db/DbError.h"

// Records one good box with one execSql: it draws the box's number, builds the label request that
// carries it, binds the values to ConsultasCiclo::RegistroCaixa and executes it. Q_Parametros and
// Q_DetalhesProduto are only read here, so both must already stand on the rows of this box. The
// ids that come back go to vIdLoteEntrada and, with the number and the request, to m_caixa. An
// error thrown on the way leaves m_caixa as it was, even when numeroCaixaRegistrada already holds
// the new number.
void TThreadLeitura::RegistrarCaixa() {
    db::Query& parametros = consulta(QStringLiteral("Q_Parametros"));
    const double movimentoProducao = parametros.fieldByName(QStringLiteral("producao")).asFloat();
    v_especieMovimento = BuscaValorConfiguracao(QStringLiteral("KORVA_MAT.TIPO_MOVIMENTACAO"),
                                                QStringLiteral("CODIGO_ESPECIE"),
                                                QStringLiteral("CODIGO_TIPO_MOVIMENTACAO"), movimentoProducao)
                             .toString();
    const QString numeroCaixa = GerarNumeroCaixa();
    numeroCaixaRegistrada = numeroCaixa;

    // The label request is kept with the box, so that its label can be printed again as it was
    // asked for. One that cannot be made fails the label after the box's records, as a label
    // job that fails would.
    QByteArray pedido;
    try {
        pedido = pedido_etiqueta::Serializar(MontarPedidoEtiqueta(1, numeroCaixa));
    } catch (const db::Error&) {
        // A database error ends the registration before anything is bound. Any other failure is
        // only logged: pedido stays empty, is bound as null further down, and the box is still
        // recorded.
        throw;
    } catch (const std::exception& e) {
        qWarning().noquote() << "label request of box" << numeroCaixa << "not made:" << e.what();
    }

    db::Query& detalhes = consulta(QStringLiteral("Q_DetalhesProduto"));
    db::Query lote;
    lote.setSql(ConsultasCiclo::RegistroCaixa());
    const auto real = [&lote](const char* nome, double valor) { lote.paramByName(QLatin1String(nome)).setReal(valor); };
    const auto texto = [&lote](const char* nome, const QString& valor) { lote.paramByName(QLatin1String(nome)).setText(valor); };
    const auto data = [&lote](const char* nome, const QVariant& valor, bool diaApenas) {
        db::Param& p = lote.paramByName(QLatin1String(nome));
        if (diaApenas) {
            p.setDate(valor.toDate());
        } else {
            p.setDateTime(valor.toDateTime());
        }
        // The null flag is set after the value, so a missing date is stored as null whatever the
        // empty QVariant converted to.
        if (valor.isNull()) p.setNull();
    };
    // The entry lot.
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
    const double item = detalhes.fieldByName(QStringLiteral("id_item_tabela_pcp")).asFloat();
    real("id_tabela_pcp", detalhes.fieldByName(QStringLiteral("id_tabela_pcp")).asFloat());
    real("id_item_tabela_pcp", item);
    real("id_parametro_lote", parametro_lote);
    // The line the box is recorded under. id_linha_estacao further down takes the line in the
    // station's own data, m_dados, and the two may differ.
    real("id_linha_producao", vLinhaProducao);
    real("codigo_sif", parametros.fieldByName(QStringLiteral("sif")).asFloat());
    db::Param& venda = lote.paramByName(QStringLiteral("id_ordem_venda"));
    venda.setReal(detalhes.fieldByName(QStringLiteral("id_ordem_venda")).asFloat());
    // asFloat gives a number even for a missing order, so the field itself is asked whether it was
    // null.
    if (detalhes.fieldByName(QStringLiteral("id_ordem_venda")).isNull()) venda.setNull();
    data("data_abate", data_abate, true);
    db::Param& padrao = lote.paramByName(QStringLiteral("peso_padrao_real"));
    padrao.setReal(vPesoPadraoReal);
    // Zero counts as no value and is stored as null; vIdProcesso below follows the same rule.
    if (vPesoPadraoReal == 0) padrao.setNull();
    db::Param& processo = lote.paramByName(QStringLiteral("id_processo"));
    processo.setReal(vIdProcesso);
    if (vIdProcesso == 0) processo.setNull();
    // The production record: the pre-label, the lot and the order of the box.
    real("id_pre_etiqueta", TextoParaNumero(FNumeroCaixa, 0));
    texto("string_plc", FRetorno.left(kTamanhoTextoRegistro));
    texto("mensagem_erro", QStringLiteral("Gerado Lote Entrada"));
    db::Param& ordem = lote.paramByName(QStringLiteral("numero_op"));
    ordem.setReal(TextoParaNumero(numero_op, 0));
    if (numero_op.isEmpty()) ordem.setNull();
    // The box until its label and answer are done.
    real("id_linha_estacao", m_dados.linha.value(QStringLiteral("id_linha_producao")).toDouble());
    db::Param& guardado = lote.paramByName(QStringLiteral("pedido_etiqueta"));
    guardado.setBytes(pedido);
    if (pedido.isEmpty()) guardado.setNull();
    // The order item's progress, unless the line is an "Asuan" one.
    const bool unidades = detalhes.fieldByName(QStringLiteral("tipo_unidade_medida")).asString() == u"U";
    texto("verificar_quantidade", vEsteira != u"Asuan" ? QStringLiteral("S") : QStringLiteral("N"));
    texto("unidades", unidades ? QStringLiteral("S") : QStringLiteral("N"));
    // Items measured in "U" advance by one per box, others by the weight: a box with Peso_Gravar
    // 12.5 passes 1 in the first case and 12.5 in the second.
    real("acrescimo", unidades ? 1.0 : Peso_Gravar);
    texto("codigo_produto", FCodigoProduto);
    real("sequencial_produto_item", detalhes.fieldByName(QStringLiteral("sequencial_produto")).asFloat());
    lote.execSql();
    ponto_teste::Passar("lote-entrada");
    vIdLoteEntrada = lote.fieldByName(QStringLiteral("id_lote_entrada")).asFloat();
    TCaixaRegistrada caixa;
    caixa.idRegistro = lote.fieldByName(QStringLiteral("id_producao_automatica")).asFloat();
    caixa.numeroCaixa = numeroCaixa;
    caixa.pedido = pedido;
    // Assigned in one step once the ids have been read, so this method leaves no half-filled box
    // in m_caixa.
    m_caixa = caixa;
}

// Looks up the factory code of vLinhaProducao and passes it to NovoNumeroCaixa. When the lookup
// fails, fabrica is cleared so that nothing it may have left there gets into the number, and a
// number is still requested.
QString TThreadLeitura::GerarNumeroCaixa() {
    QString fabrica;
    if (!CodigoFabricaLinha(QStringLiteral("Data_Base"), vLinhaProducao, fabrica)) fabrica.clear();
    return NovoNumeroCaixa(QStringLiteral("Data_Base"), vLinhaProducao, fabrica);
}
