// The labels of the station: a good box's label and a failed box's error label, each printed by a
// label job that the reading thread waits for.
#include <cmath>

#include <QDebug>
#include <QThread>

#include "ConsultasCiclo.h"
#include "EtiquetasImpressas.h"
#include "ThreadLeitura.h"
#include "database/U_BancoDados.h"
#include "labels/U_GeraEtiquetaProducao.h"
#include "module/ProducaoAutomatizada.h"
#include "module/U_Datamodule_Library.h"
#include "platform/Exception.h"
#include "platform/Formats.h"
#include "platform/PontoTeste.h"

namespace {

// Rounded to 3 decimals, halves away from zero.
double r3(double v) { return std::round(v * 1000.0) / 1000.0; }

/// Waits for the job; the reading thread wakes the moment the job's thread ends.
void aguardarJob(TGeraEtiquetaTesteira& job) {
    // No time limit is passed, so the reading thread stays here as long as the job runs, including
    // while an operator has a message to close.
    job.wait();
}

}  // namespace

// The workstation's label printer, from the station's scale and reader parameters.
QString TThreadLeitura::portaImpressora() const {
    // Returned as stored: ImpressaoErro trims it before use, while MontarPedidoEtiqueta hands it
    // on untrimmed, so blanks around the value reach the job there.
    return m_dados.parametrosProducao.value(QStringLiteral("porta_impressora_1")).toString();
}

// Job thread, while the reading thread waits for the job: the line stands until the operator
// closes the message, and a supervisor must see why without walking to the screen.
void TThreadLeitura::avisarEtiquetaAguardandoOperador(const TEtiqueta& etiqueta, const QString& mensagem,
                                                      bool aguardando) {
    // An order with a blank number is reported under the number of the box the thread is on, so
    // that the message still names a box.
    const QString caixa = etiqueta.numeroCaixa.trimmed().isEmpty() ? FNumeroCaixa : etiqueta.numeroCaixa;
    // The same callback reports both ends of the wait. The closing call needs just the box number
    // and returns before the product, layout and printer are looked at.
    if (!aguardando) {
        const QString texto = tr("Mensagem da etiqueta da caixa %1 fechada pelo operador").arg(caixa);
        naJanela([texto](IJanelaEstacao& j) { j.Monitoragem(texto); });
        return;
    }
    // ImpressaoErro does not fill the product code of its order, so for an error label the name
    // comes from FCodigoProduto, and from the fixed text when that is empty too.
    const QString produto = !etiqueta.codigoProduto.trimmed().isEmpty() ? etiqueta.codigoProduto
                            : !FCodigoProduto.isEmpty()                 ? FCodigoProduto
                                                                        : tr("não identificado");
    const QString impressora =
        etiqueta.portaImpressora.trimmed().isEmpty() ? tr("nenhuma") : etiqueta.portaImpressora.trimmed();
    // All values go into one arg call, which replaces the places in a single pass. Chained calls
    // would take a "%1" inside the job's message for a place of their own. simplified() folds line
    // breaks, so the entry stays on one line of the log.
    const QString texto =
        tr("Linha aguardando o operador: caixa %1 (pré-etiqueta %2), produto %3, layout %4, impressora %5: %6")
            .arg(caixa, FNumeroCaixa.isEmpty() ? QStringLiteral("-") : FNumeroCaixa, produto,
                 QString::number(qint64(etiqueta.idLayoutImpressao)), impressora, mensagem.simplified());
    qWarning().noquote() << texto;
    const QString progresso = tr("Aguardando o operador: mensagem da etiqueta da caixa %1").arg(caixa);
    // The texts are captured by value, so the closure does not depend on locals of this function
    // still existing when it runs.
    naJanela([texto, progresso](IJanelaEstacao& j) {
        j.Monitoragem(texto);
        j.AlterarProgresso(progresso);
    });
}

// Returns the layout id for the current product, or 0 when the statement finds no row or the
// layout found is switched off. It reads Q_DetalhesProduto and Q_Parametros as they stand, so both
// must already hold the current box's data.
double TThreadLeitura::BuscarLayoutEtiqueta() {
    db::Query& detalhes = consulta(QStringLiteral("Q_DetalhesProduto"));
    db::Query& parametros = consulta(QStringLiteral("Q_Parametros"));
    const bool detalhesAbertos = detalhes.isActive() && !detalhes.eof();
    // The order item's layout, else the material's: one statement for both.
    db::Query layout;
    layout.setSql(ConsultasCiclo::LayoutCaixa());
    layout.paramByName(QStringLiteral("usar_ordem")).setText(Operacao != u"RE" ? QStringLiteral("S") : QStringLiteral("N"));
    const bool reprocesso =
        parametros.fieldByName(QStringLiteral("informar_layout_reprocesso")).asInteger() == 1 && Operacao == u"RP";
    layout.paramByName(QStringLiteral("layout_reprocesso")).setText(reprocesso ? QStringLiteral("S") : QStringLiteral("N"));
    layout.paramByName(QStringLiteral("codigo_produto"))
        .setText(detalhesAbertos ? detalhes.fieldByName(QStringLiteral("codigo_produto")).asString() : QString());
    db::Param& tabela = layout.paramByName(QStringLiteral("id_tabela_pcp"));
    // The order matters: without a current product row, setNull must come after setReal, or the
    // value just set would go to the statement instead of null.
    tabela.setReal(detalhes.fieldByName(QStringLiteral("id_tabela_pcp")).asFloat());
    if (!detalhesAbertos) tabela.setNull();
    layout.open();
    if (layout.eof()) return 0;
    // A row with fonte 0 is accepted without looking at ativo. For another fonte, ativo decides:
    // fonte 1 with ativo 0 gives 0 even when id_layout_exp is filled.
    if (layout.fieldByName(QStringLiteral("fonte")).asInteger() == 0)
        return layout.fieldByName(QStringLiteral("id_layout_exp")).asFloat();
    if (layout.fieldByName(QStringLiteral("ativo")).asInteger() == 0) return 0;
    return layout.fieldByName(QStringLiteral("id_layout_exp")).asFloat();
}

// Builds the whole order for a box label from the open queries, the station's data and the
// thread's fields for the current box. Nothing is printed here; the result goes to
// ImprimirPedidoEtiqueta. The weights, dates and lot fields must be set for this box before the
// call, since they are copied into the order as they are.
TEtiqueta TThreadLeitura::MontarPedidoEtiqueta(int copias, const QString& numeroCaixa) {
    db::Query& detalhes = consulta(QStringLiteral("Q_DetalhesProduto"));
    db::Query& parametros = consulta(QStringLiteral("Q_Parametros"));
    db::Query& linha = consulta(QStringLiteral("Q_LinhaProducao"));
    const auto d = [&detalhes](const char* campo) { return detalhes.fieldByName(QLatin1String(campo)); };
    // Gates the slaughter date, freezing date and sex below: with operation RE or origin T they
    // stay null in the order, even if the product row has them.
    const bool comLote = Operacao != u"RE" && Origem != u"T";

    TEtiqueta e;
    // This is a field of the thread, not of the order: building an order also clears it.
    validaPesoMinimoMaximo = false;
    e.imprimeTesteira = true;
    e.qtdEtiquetas = copias;
    e.numeroCaixa = numeroCaixa;
    e.imprimeCodigoFabricaCodBar = parametros.fieldByName(QStringLiteral("imprime_empresa")).asInteger() == 1;
    e.codigoFabricaCodBar = linha.fieldByName(QStringLiteral("codigo_fabrica")).asString();
    e.dataProducao = data_producao.toDateTime();
    e.dataImpressa = p_data;
    e.OrdemProducaoGenerica = generica == 0;
    e.utilizaRendimento = utiliza_rendimento.toInt() == 1;
    e.origemProcessoLinha = v_origem;
    e.operacaoProcessoTela = Operacao;
    e.numeroLote = TextoParaNumero(numero_lote, 0);
    e.pesoLiquido = Peso_Gravar;
    e.pesoPadraoReal = vPesoPadraoReal;
    // The net weight is the one to be recorded, and the aggregated tare goes on top: 20.000 with a
    // tare of 0.250 gives a gross weight of 20.250.
    e.pesoBruto = Peso_Gravar + taraAgregada;
    e.qtdPcMinima = int(d("qtd_minima_pecas").asInteger());
    e.qtdPcMaxima = int(d("qtd_maxima_pecas").asInteger());
    e.unidadeMedidaProduto = d("tipo_unidade_medida").asString();
    e.idIdioma = idioma_padrao;
    // With no usable layout this is 0, and the order is still built; the lookup does not stop it.
    e.idLayoutImpressao = BuscarLayoutEtiqueta();
    e.portaImpressora = portaImpressora();
    e.pesoMinimo = peso_minimo;
    e.pesoMaximo = peso_maximo;
    e.codigoSif = parametros.fieldByName(QStringLiteral("sif")).asString();
    e.idParametroLote = parametro_lote;
    e.tipoEmbalagem = 1;
    // Movement: reprocessing and reclassification lots move under their own types.
    const QVariant reprocessamento = parametros.fieldByName(QStringLiteral("REPROCESSAMENTO")).value();
    const QString reclassificacao = parametros.fieldByName(QStringLiteral("RECLASSIFICACAO")).asString();
    // The lot's operation decides here, not the screen's Operacao. For RP and RC the movement type
    // comes from the parameters, and tipo_movimento stands in when the parameter is null or empty.
    if (operacao_lote == u"RP") {
        e.especieMovimento = QStringLiteral("REP");
        e.tipoMovimento = reprocessamento.isNull() ? tipo_movimento : reprocessamento.toDouble();
    } else if (operacao_lote == u"RC") {
        e.especieMovimento = QStringLiteral("RCL");
        e.tipoMovimento = reclassificacao.isEmpty() ? tipo_movimento : TextoParaNumero(reclassificacao, tipo_movimento);
    } else {
        e.especieMovimento = v_especieMovimento;
        e.tipoMovimento = tipo_movimento;
    }
    // Each term and each difference is rounded to 3 decimals, so that binary remainders do not
    // build up over the subtractions. For example 1.2504 becomes 1.250, less 0.300, 0.100 and
    // 0.050 leaves 0.800, and an aggregated tare of 0.250 makes 1.050. The aggregated tare is
    // added because the gross weight above includes it too.
    e.tara = r3(r3(r3(r3(p_tara) - r3(p_pesoCarretilha)) - r3(p_pesoGancheira)) - r3(peso_embalagem_agregado)) + r3(taraAgregada);
    e.taraEmbalagem = tara_embalagem;
    e.taraCaixa = peso_embalagem_externa;
    e.idLinhaProducao = vLinhaProducao;
    e.dataValidade = data_Validade.toDateTime();
    e.dataAbate = comLote && !d("data_abate").isNull() ? QVariant(d("data_abate").asDateTime()) : QVariant();
    // Counted from the printed date, in whole days: 2.7 days is cut to 2, so 10 March gives 12
    // March. Zero or null days leave the date null rather than equal to p_data.
    e.dataCongelamento = comLote && d("dias_congelamento").asFloat() > 0
                             ? QVariant(p_data.addDays(qint64(d("dias_congelamento").asFloat())))
                             : QVariant();
    e.sexo = comLote ? d("sexo").value() : QVariant();
    e.idOrdemVenda = d("ID_ORDEM_VENDA").value();
    e.idTabelaPcp = d("ID_TABELA_PCP").value();
    e.idItemTabelaPcp = d("ID_ITEM_TABELA_PCP").value();
    e.sequencialProduto = d("sequencial_produto").asFloat();
    e.codigoProduto = d("codigo_produto").asString();
    e.validaPcPrdRastreabilidade = utilizaControlePC;
    e.nomeTerminal = m_dados.nomeEstacao;
    e.idProcesso = m_dados.processo.value(QStringLiteral("id_processo")).toDouble();
    e.agruparProcesso = m_dados.processo.value(QStringLiteral("agrupar")).toString();
    // A count of 1 is not enough: the flag needs possui_processo_irmao to be 2 or more.
    e.utilizaProcessoProducao = m_dados.processo.value(QStringLiteral("possui_processo_irmao")).toDouble() > 1;
    return e;
}

// Runs one label job to its end and tells whether the label was printed. The order is taken by
// value, so the callbacks are set on this function's own copy. An exception does not leave the
// function: it becomes a message in the log and the window, and the result false.
bool TThreadLeitura::ImprimirPedidoEtiqueta(TEtiqueta e) {
    // The order is refused only if neither it nor the thread knows a product code. No message is
    // given in that case.
    if (e.codigoProduto.trimmed().isEmpty() && FCodigoProduto.trimmed().isEmpty()) return false;
    try {
        // Capturing this relies on aguardarJob below: the function waits for the job's end before
        // it returns.
        e.aoAguardarOperador = [this](const TEtiqueta& et, const QString& m, bool aguardando) {
            avisarEtiquetaAguardandoOperador(et, m, aguardando);
        };
        // Kept under the box's day, where its row in the grid finds it.
        e.aoImprimirEtiqueta = [dia = e.dataImpressa.date()](const TEtiqueta& et, const QByteArray& zpl) {
            etiquetas_impressas::Guardar(dia, et.numeroCaixa, zpl);
            ponto_teste::Passar("etiqueta");
        };
        auto job = TGeraEtiquetaTesteira::CriarEtq(e, false);
        aguardarJob(*job);
        // Read after the wait, when the job has its final figures. The operator's pause and the
        // printer's delay are handed over separately, so the box's timing can tell them from the
        // station's own work.
        m_tempos.somarPausa(job->pausaUs());
        m_tempos.somarImpressora(job->esperaImpressoraUs());
        // A job that ran to its end may still not have printed, so the job itself is asked.
        return job->etiquetaFoiImpressa();
    } catch (const std::exception& falha) {
        const QString texto = tr("Etiqueta da caixa %1 não impressa: %2").arg(e.numeroCaixa, QString::fromUtf8(falha.what()));
        qWarning().noquote() << texto;
        naJanela([texto](IJanelaEstacao& j) { j.Monitoragem(texto); });
        return false;
    }
}

// Prints the error label of a failed box with an order built from scratch, because the product
// data may not have been read when the box failed. numeroCaixa carries the failure record's
// number. True means that the job was made and ended; an exception gives false and a message in
// the window.
bool TThreadLeitura::ImpressaoErro(int quantidade, const QString& numeroCaixa, double idiomaEtiqueta) {
    try {
        TEtiqueta e;
        e.imprimeTesteira = true;
        e.portaImpressora = portaImpressora().trimmed();
        // Before its line was looked up (an "Asuan" line's first box failing early) the box takes
        // the error layout of the line the station runs.
        db::Query& linha = consulta(QStringLiteral("Q_LinhaProducao"));
        e.idLayoutImpressao = linha.isActive() && !linha.eof()
                                  ? linha.fieldByName(QStringLiteral("ID_LAYOUT_PRE_ETQ_ERRO")).asFloat()
                                  : m_dados.linha.value(QStringLiteral("id_layout_pre_etq_erro")).toDouble();
        e.codigoEmpresa = DataModule_Library ? DataModule_Library->EmpresaAtual() : QVariant();
        // An idiomaEtiqueta of 0 counts as not given, and 14 takes its place.
        e.idIdioma = idiomaEtiqueta != 0 ? idiomaEtiqueta : 14.0;
        e.qtdEtiquetas = quantidade;
        e.usaSpoolImpressora = true;
        e.numeroCaixa = numeroCaixa;
        e.dataBaseName = QStringLiteral("data_base");
        e.nomeTerminal = m_dados.nomeEstacao;
        e.aoAguardarOperador = [this](const TEtiqueta& et, const QString& m, bool aguardando) {
            avisarEtiquetaAguardandoOperador(et, m, aguardando);
        };
        // Kept under the failure record's number and day (the server's, as the record's), which
        // its row in the grid carries.
        e.aoImprimirEtiqueta = [dia = DataHoraServidor().date(), numeroCaixa](const TEtiqueta&, const QByteArray& zpl) {
            // The prefix keeps the two kinds of number apart: record 4711 is kept as "erro-4711"
            // and cannot replace the label of a box 4711 from the same day.
            etiquetas_impressas::Guardar(dia, etiquetas_impressas::NomeEtiquetaErro(numeroCaixa), zpl);
        };
        // A job that cannot be made leaves the error label unprinted; the box is recorded anyway.
        auto job = TGeraEtiquetaTesteira::CriarEtq(e, false);
        aguardarJob(*job);
        m_tempos.somarPausa(job->pausaUs());
        m_tempos.somarImpressora(job->esperaImpressoraUs());
        return true;
    } catch (const std::exception& e) {
        const QString texto =
            tr("Etiqueta de erro da caixa %1 não impressa: %2").arg(numeroCaixa, QString::fromUtf8(e.what()));
        qWarning().noquote() << texto;
        naJanela([texto](IJanelaEstacao& j) { j.Monitoragem(texto); });
        return false;
    }
}
