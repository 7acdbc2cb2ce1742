// Production order resolution, product data, dates and tare of the current box.
#include "ConsultasCiclo.h"
#include "ThreadLeitura.h"
#include "database/U_BancoDados.h"
#include "database/U_ClausulaIn.h"
#include "module/ProducaoAutomatizada.h"
#include "platform/Formats.h"
#include "platform/db/Database.h"

namespace {

double numero(db::Query& q, const char* campo) { return q.fieldByName(QLatin1String(campo)).asFloat(); }

}  // namespace

// Gives the day the box counts for. Before the start time in Q_Parametros it is still the previous
// day: with a start of 05:00, a box at 02:30 on the 10th belongs to the 9th. An empty start time
// means the calendar day. The first call also leaves Q_Parametros open, and DefinirDatas and
// CalcularTara read their own fields from it.
QDate TThreadLeitura::DiaProducao() {
    // Once per box: the order search and the box's dates take the same day.
    if (m_diaProducao.isValid()) return m_diaProducao;
    db::Query& parametros = consulta(QStringLiteral("Q_Parametros"));
    parametros.close();
    parametros.paramByName(QStringLiteral("codigo_empresa")).setReal(m_dados.linha.value(QStringLiteral("codigo_empresa")).toDouble());
    parametros.openRemembered();
    const QString inicioDia = parametros.fieldByName(QStringLiteral("hora_inicio_dia")).asString();
    const QString agora = parametros.fieldByName(QStringLiteral("hora_transacao")).asString();
    const QDate hoje = AgoraServidor().date();
    // "HH24:MI" texts compare as the times they are.
    m_diaProducao = !inicioDia.isEmpty() && agora < inicioDia ? hoje.addDays(-1) : hoje;
    return m_diaProducao;
}

QDateTime TThreadLeitura::AgoraServidor() {
    // The server's clock is read once per box: its records and label carry one moment.
    if (!m_agoraServidor.isValid()) m_agoraServidor = DataHoraServidor();
    return m_agoraServidor;
}

// Loads everything the box takes from its product: the order first, then the details on that
// order, and from these the limits, dates, tare and piece control. A failure is reported through
// vERRO and ends the load at that step, so the members set further down keep their earlier values.
// An empty code or "0" changes nothing, not even vERRO.
void TThreadLeitura::CarregarProduto(const QString& codigo) {
    if (codigo.isEmpty() || codigo == u"0") return;
    LocalizarOrdemProducao(codigo);
    db::Query& detalhes = consulta(QStringLiteral("Q_DetalhesProduto"));
    // Closed after the search, because LocalizarOrdemPrioritaria may have opened these details for
    // a priority item. If no order was found they stay closed.
    detalhes.close();
    db::Query& ordem = consulta(QStringLiteral("Q_OrdemProducao"));
    // A query that is not open counts as no order, the same as an id of 0.
    const double idOrdem = ordem.isActive() ? numero(ordem, "id_tabela_pcp") : 0;
    if (idOrdem == 0) {
        // AplicarLoteSeparacao takes the current order from this parameter, not from a field, so
        // it must not keep the order of an earlier box.
        detalhes.paramByName(QStringLiteral("ordem_producao")).setReal(0);
        vERRO = MensagensErro(6);
        return;
    }
    detalhes.paramByName(QStringLiteral("ordem_producao")).setReal(idOrdem);
    numero_op = DoubleParaTexto(idOrdem);
    // An order is known from here on, so an error left by an earlier step no longer applies; the
    // checks below set their own.
    vERRO.clear();
    detalhes.paramByName(QStringLiteral("id_item_tabela_pcp")).setReal(numero(ordem, "id_item_tabela_pcp"));
    detalhes.paramByName(QStringLiteral("codigo_produto")).setText(codigo);
    detalhes.paramByName(QStringLiteral("origem")).setText(Origem);
    detalhes.open();
    // The product is not valid on the order chosen for it (its origin, its material): without
    // its details the box has no limits, tare or dates of its own.
    if (detalhes.eof()) {
        vERRO = MensagensErro(6);
        return;
    }

    // The order item's state comes with the product's details.
    if (detalhes.fieldByName(QStringLiteral("situacao_item")).asString() == u"C") {
        // Refused before the process, limits, dates and tare are taken over from the item.
        vERRO = MensagensErro(16);
        return;
    }
    vIdProcesso = numero(detalhes, "id_processo_item");
    idioma_padrao = numero(detalhes, "id_idioma");
    FSequencialProduto = detalhes.fieldByName(QStringLiteral("sequencial_produto")).asString();

    if (!detalhes.eof()) {
        // The three lot members are taken together or not at all: an item without
        // id_parametro_lote leaves them untouched.
        if (Operacao != u"RE" && v_origem != u"T" && !detalhes.fieldByName(QStringLiteral("id_parametro_lote")).isNull()) {
            parametro_lote = numero(detalhes, "id_parametro_lote");
            operacao_lote = detalhes.fieldByName(QStringLiteral("operacao_lote")).asString();
            numero_lote = detalhes.fieldByName(QStringLiteral("numero_lote")).asString();
        }
        const double pesoBruto = numero(detalhes, "peso_bruto");
        const double limiteMaximo = numero(detalhes, "limite_maximo_peso");
        const double limiteMinimo = numero(detalhes, "limite_minimo_peso");
        // A limit of zero or less counts as not set, and the gross weight gives the range instead:
        // 20 kg without limits accepts from 14 kg (x 0.7) to 34 kg (x 1.7). Each side falls back
        // on its own.
        peso_maximo = limiteMaximo > 0 ? limiteMaximo : pesoBruto * 1.7;
        peso_minimo = limiteMinimo > 0 ? limiteMinimo : pesoBruto * 0.7;
        peca_minima = numero(detalhes, "qtd_minima_pecas");
        peca_maxima = numero(detalhes, "qtd_maxima_pecas");
        // Must run before the expiry date is worked out, since it sets p_data, the midnight from
        // which the days are counted.
        DefinirDatas();
        const double diasValidade = numero(detalhes, "dias_validade");
        const QDateTime dia = p_data;
        if (Operacao != u"RE" && Origem != u"T") {
            // The expiry date comes from the first source that has one: a fixed date in the
            // details, their number of days, then the days in the product table. Production on 10
            // March with 30 days expires on 9 April.
            if (!detalhes.fieldByName(QStringLiteral("data_validade")).isNull()) {
                data_Validade = detalhes.fieldByName(QStringLiteral("data_validade")).asDateTime();
            } else if (diasValidade > 0) {
                data_Validade = dia.addDays(qint64(diasValidade));
            } else {
                const QVariant dias = BuscaValor(QStringLiteral("KORVA_VEN.PRODUTO"), QStringLiteral("DIAS_VALIDADE"),
                                                 QStringLiteral("CODIGO_PRODUTO"), QString(), codigo);
                // No days in the product table leaves the expiry date null, while a stored 0 gives
                // the production day itself.
                data_Validade = dias.isNull() ? QVariant() : QVariant(dia.addDays(qint64(dias.toDouble())));
            }
        } else {
            // Here the days of the details are the only source; with 0 days the box expires on its
            // production day.
            data_Validade = dia.addDays(qint64(diasValidade));
        }
        sexo = detalhes.fieldByName(QStringLiteral("sexo")).asString();
    }
    // Needs the details still open, as it reads the product code and classification from them.
    CalcularTara();

    // Off unless an item with operation P finds a destination that asks for it.
    utilizaControlePC = false;
    if (detalhes.fieldByName(QStringLiteral("OPERACAO")).asString() == u"P") {
        try {
            db::Query destino;
            // An item tied to a sales order follows that order's destination; without one, the
            // first row of the general domestic-market query decides.
            const bool comVenda = !detalhes.fieldByName(QStringLiteral("ID_ORDEM_VENDA")).isNull();
            if (comVenda) {
                destino.setSql({QStringLiteral("select d.UTILIZA_CONTROLE_PECA, d.DATA_PRODUCAO_DATA_ABATE"),
                                QStringLiteral("  from KORVA_PEC.DESTINO_ABATE d"),
                                QStringLiteral("  join KORVA_VEN.ORDEM_VENDA ov on ov.id_destino_abate = d.id_destino_abate"),
                                QStringLiteral(" where ov.id_ordem_venda = :ID_ORDEM_VENDA")});
                destino.paramByName(QStringLiteral("ID_ORDEM_VENDA")).setReal(numero(detalhes, "ID_ORDEM_VENDA"));
            } else {
                destino.setSql({QStringLiteral("select d.UTILIZA_CONTROLE_PECA, d.DATA_PRODUCAO_DATA_ABATE"),
                                QStringLiteral("  from KORVA_PEC.DESTINO_ABATE d"),
                                QStringLiteral(" where d.MERCADO_INTERNO = 1 and d.TIPO_DESTINO = 'D'")});
            }
            // The destination's settings, as the line's, hold while the line runs.
            destino.openRemembered();
            if (!destino.eof()) {
                // Both must agree: the destination uses piece control and the line has not
                // switched it off.
                utilizaControlePC = destino.fieldByName(QStringLiteral("UTILIZA_CONTROLE_PECA")).asInteger() == 1 &&
                                    consulta(QStringLiteral("Q_LinhaProducao"))
                                            .fieldByName(QStringLiteral("DESATIVAR_CONTROLE_PC_PRODUZ"))
                                            .asInteger() == 0;
            }
        } catch (...) {
            utilizaControlePC = false;  // piece control stays off when its destination cannot be read
        }
    }
}

// Chooses the orders the box may go to and opens Q_OrdemProducao on them. The default candidates
// come first, then Q_Prioridade_OP, then the same priority query with the code trimmed. Operation
// RE skips the search, so CarregarProduto goes on with Q_OrdemProducao as it stands.
void TThreadLeitura::LocalizarOrdemProducao(const QString& codigo) {
    if (Operacao == u"RE") return;
    // Key list 9 lives in the connection's session, which other stations of the host share:
    // clearing it, filling it and reading the orders through it is one unit.
    const auto reserva = db::database(QStringLiteral("Data_Base")).reservar();
    db::Query& prioridade = consulta(QStringLiteral("Q_Prioridade_OP"));
    const QString tipoProcesso = consulta(QStringLiteral("Q_LinhaProducao")).fieldByName(QStringLiteral("tipo_processo")).asString();
    // The candidates and, when they serve, the key list of their orders: one statement.
    const db::Query& candidatas = consulta(QStringLiteral("Q_OrdemProducaoDefault"));
    // A separate query carries the extended statement, so the SQL of Q_OrdemProducaoDefault stays
    // as it is and can be extended again for the next box.
    db::Query padrao(candidatas.databaseName());
    padrao.setSql(ConsultasCiclo::CandidatasNaListaDeChaves(candidatas.sql(), 9));
    padrao.paramByName(QStringLiteral("preencher")).setText(tipoProcesso != u"I" ? QStringLiteral("S") : QStringLiteral("N"));
    prioridade.close();
    const double processo = m_dados.processo.value(QStringLiteral("id_processo")).toDouble();
    padrao.paramByName(QStringLiteral("codigo_empresa")).setReal(m_dados.linha.value(QStringLiteral("codigo_empresa")).toDouble());
    // With either code empty, "0" is searched for instead.
    padrao.paramByName(QStringLiteral("codigo_produto")).setText(FCodigoProduto.isEmpty() || codigo.isEmpty() ? QStringLiteral("0") : codigo);
    padrao.paramByName(QStringLiteral("data")).setDate(DiaProducao());
    padrao.paramByName(QStringLiteral("id_linha_producao")).setReal(vLinhaProducao);
    padrao.paramByName(QStringLiteral("id_processo")).setReal(processo);
    padrao.open();

    // In this branch key list 9 was already filled by the statement itself; the other branch has
    // to fill it from the priorities.
    if (!padrao.eof() && !padrao.fieldByName(QStringLiteral("id_tabela_pcp")).asString().isEmpty() && tipoProcesso != u"I") {
        generica = numero(padrao, "generica");
    } else {
        prioridade.paramByName(QStringLiteral("id_linha_producao")).setReal(vLinhaProducao);
        prioridade.paramByName(QStringLiteral("codigo_produto")).setText(FCodigoProduto);
        prioridade.paramByName(QStringLiteral("id_processo")).setReal(processo);
        prioridade.open();
        if (!prioridade.eof() && !prioridade.fieldByName(QStringLiteral("id_tabela_pcp")).asString().isEmpty()) {
            generica = numero(prioridade, "generica");
        } else {
            LocalizarOrdemPrioritaria();
        }
        // Reads whichever run of the priority query came last, the one above or the one in
        // LocalizarOrdemPrioritaria. The list may end up empty.
        QList<double> ordens;
        for (prioridade.first(); !prioridade.eof(); prioridade.next()) ordens.append(numero(prioridade, "id_tabela_pcp"));
        PreencheClausulaIn(9, ordens);
    }
    // Opened only once key list 9 is complete, because the orders are read through it.
    db::Query& ordem = consulta(QStringLiteral("Q_OrdemProducao"));
    ordem.close();
    ordem.paramByName(QStringLiteral("codigo_produto")).setText(FCodigoProduto);
    ordem.open();
    ordem.first();
    if (numero(ordem, "ID_TABELA_PCP") == 0) vERRO = MensagensErro(6);
}

// Runs the priority query again with the product code trimmed; the line and process parameters set
// by LocalizarOrdemProducao still apply. The result is handed back as the open Q_Prioridade_OP,
// from which the caller fills the key list.
void TThreadLeitura::LocalizarOrdemPrioritaria() {
    db::Query& prioridade = consulta(QStringLiteral("Q_Prioridade_OP"));
    prioridade.close();
    prioridade.paramByName(QStringLiteral("codigo_produto")).setText(FCodigoProduto.trimmed());
    prioridade.open();
    if (prioridade.eof() || prioridade.fieldByName(QStringLiteral("id_tabela_pcp")).asString().isEmpty()) return;
    generica = numero(prioridade, "generica");
    db::Query& ordem = consulta(QStringLiteral("Q_OrdemProducao"));
    db::Query& detalhes = consulta(QStringLiteral("Q_DetalhesProduto"));
    detalhes.close();
    // Q_OrdemProducao is reopened only after this method returns, so this is the order of its
    // previous read, or 0 when it is closed.
    detalhes.paramByName(QStringLiteral("ordem_producao")).setReal(ordem.isActive() ? numero(ordem, "id_tabela_pcp") : 0);
    detalhes.paramByName(QStringLiteral("id_item_tabela_pcp")).setReal(numero(prioridade, "id_item_tabela_pcp"));
    detalhes.paramByName(QStringLiteral("codigo_produto")).setText(FCodigoProduto.trimmed());
    detalhes.paramByName(QStringLiteral("origem")).setText(Origem);
    detalhes.open();
}

// Sets the box's dates, with those of the order item taking precedence over the calculated day and
// the server's clock.
void TThreadLeitura::DefinirDatas() {
    db::Query& parametros = consulta(QStringLiteral("Q_Parametros"));
    // Comes before the first read of Q_Parametros, because this call is what opens it for the box.
    const QDate dia = DiaProducao();
    tipo_movimento = parametros.fieldByName(QStringLiteral("producao")).asFloat();
    data_producao = dia;
    db::Query& detalhes = consulta(QStringLiteral("Q_DetalhesProduto"));
    if (detalhes.isActive() && !detalhes.fieldByName(QStringLiteral("data_producao")).isNull()) {
        data_producao = detalhes.fieldByName(QStringLiteral("data_producao")).asDate();
    }
    data_abate = !detalhes.fieldByName(QStringLiteral("DATA_ABATE")).isNull()
                     ? QVariant(detalhes.fieldByName(QStringLiteral("DATA_ABATE")).asDateTime())
                     : QVariant(AgoraServidor());
    // The printed date is the item's label date, else its production date, else the calculated
    // production day.
    if (!detalhes.fieldByName(QStringLiteral("data_etiqueta")).isNull()) {
        data_impressa = detalhes.fieldByName(QStringLiteral("data_etiqueta")).asDateTime();
    } else if (!detalhes.fieldByName(QStringLiteral("data_producao")).isNull()) {
        data_impressa = detalhes.fieldByName(QStringLiteral("data_producao")).asDateTime();
    } else {
        data_impressa = data_producao;
    }
    p_data = data_producao.toDate().startOfDay();
}

// Works out the box's tare and its parts. Everything is zeroed first, so closed details give a
// tare of 0 and no part survives from the previous box.
void TThreadLeitura::CalcularTara() {
    p_pesoCarretilha = p_pesoGancheira = peso_embalagem_externa = tara_embalagem = taraAgregada = peso_embalagem_agregado = 0;
    p_tara = 0;
    double deducaoPlastica = 0;
    db::Query& tara = consulta(QStringLiteral("Q_Tara"));
    tara.close();
    db::Query& detalhes = consulta(QStringLiteral("Q_DetalhesProduto"));
    if (!detalhes.isActive()) return;
    if (!FPecas.isEmpty() && FPecas != u"0") tara.paramByName(QStringLiteral("p_qtd_pc")).setReal(TextoParaNumero(FPecas, 0));
    tara.paramByName(QStringLiteral("codigo_produto")).setText(detalhes.fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString());
    tara.paramByName(QStringLiteral("ID_ITEM_TABELA_PCP"))
        .setReal(consulta(QStringLiteral("Q_OrdemProducao")).fieldByName(QStringLiteral("id_item_tabela_pcp")).asFloat());
    tara.open();
    vUtilizaEmbalagemPlastica = numero(tara, "utiliza_embalagem_plastica");
    peso_embalagem_externa = numero(tara, "PESO_EMBALAGEM");
    tara_embalagem = numero(tara, "tara_embalagem");
    // With plastic packaging the external packaging's weight is replaced by the plastic's. At 1.2
    // kg external and 0.3 kg plastic, 0.9 kg is deducted, and a total tare of 1.5 kg becomes 0.6
    // kg.
    if (vUtilizaEmbalagemPlastica == 1) {
        peso_embalagem_agregado = numero(tara, "peso_embalagem_plastica");
        taraAgregada = peso_embalagem_externa;
        deducaoPlastica = peso_embalagem_externa - peso_embalagem_agregado;
    }
    const double programada = numero(tara, "tara_embalagem_prg");
    // A programmed tare above zero replaces the total one; the plastic deduction applies to
    // either.
    p_tara = (programada > 0 ? programada : numero(tara, "TARA_TOTAL")) - deducaoPlastica;
    if (detalhes.fieldByName(QStringLiteral("tipo_classificacao")).asString() == u"CCO") {
        db::Query& parametros = consulta(QStringLiteral("Q_Parametros"));
        const double carretilha = numero(detalhes, "tara_carretilha");
        // The product's own weight wins when above zero, otherwise the general one from
        // Q_Parametros is used; the gancheira below follows the same rule, but only when the
        // product uses one.
        p_pesoCarretilha = carretilha > 0 ? carretilha : numero(parametros, "tara_carretilha");
        if (detalhes.fieldByName(QStringLiteral("utiliza_gancheira")).asInteger() == 1) {
            const double gancheira = numero(detalhes, "tara_gancheira");
            p_pesoGancheira = gancheira > 0 ? gancheira : numero(parametros, "tara_gancheira");
        }
    }
    // Both weights are still zero outside class CCO, so the sum changes nothing there. For CCO,
    // 0.6 kg with 2.5 and 1.5 kg gives 4.6 kg, the value AplicarLoteSeparacao writes to the
    // pre-label.
    p_tara = p_tara + p_pesoCarretilha + p_pesoGancheira;
}
