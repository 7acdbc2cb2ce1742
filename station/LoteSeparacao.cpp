// Separation lots and samples of the current box: the lot it goes into, its pre-label's weighing
// and sample mark, and the order rules of destinations that weigh orders one after the other.
#include <cmath>
#include <limits>

#include "ThreadLeitura.h"
#include "database/U_BancoDados.h"
#include "module/ProducaoAutomatizada.h"
#include "platform/Formats.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"

namespace {

// The day's lot sequence is unique (plantdb): a station that lost the race for "maximum + 1"
// draws again.
const QLatin1String kChaveSequenciaDia("lote_separacao_sequencia_dia");
constexpr int kTentativasSequencia = 20;

double numero(const db::Query& q, const char* campo) {
    return q.fieldByName(QLatin1String(campo)).asFloat();
}
int inteiro(const db::Query& q, const char* campo) {
    return int(q.fieldByName(QLatin1String(campo)).asInteger());
}

/// Rounds to the nearest integer; a half goes to the even neighbour.
double arredondarPar(double valor) {
    const double base = std::floor(valor);
    const double resto = valor - base;
    if (resto > 0.5) return base + 1;
    if (resto < 0.5) return base;
    return std::fmod(base, 2.0) == 0 ? base : base + 1;
}

/// Weights are kept to four decimals: equal weights compare equal whatever their binary sums.
bool mesmoPeso(double a, double b) {
    return std::llround(a * 10000) == std::llround(b * 10000);
}

}  // namespace

void TThreadLeitura::AplicarLoteSeparacao() {
    if (!vERRO.isEmpty()) return;
    const double ordem =
        consulta(QStringLiteral("Q_DetalhesProduto")).paramByName(QStringLiteral("ordem_producao")).value().toDouble();
    const double sequencial = TextoParaNumero(FSequencialProduto, 0);
    const QDate dia = data_producao.toDate();

    // 1. The destination's settings.
    db::Query& destino = consulta(QStringLiteral("Q_DestinoOP"));
    destino.close();
    destino.paramByName(QStringLiteral("id_tabela_pcp")).setReal(ordem);
    destino.paramByName(QStringLiteral("sequencial_produto")).setReal(sequencial);
    // A destination with separation lots reserves the day's lots until the box's records commit.
    destino.paramByName(QStringLiteral("data_producao")).setDate(dia);
    destino.open();
    if (destino.eof() || inteiro(destino, "utiliza_separacao_lote") != 1) return;
    const double idDestino = numero(destino, "id_destino_abate");
    const double quantidadeProduzir = numero(destino, "quantidade_produzir");
    const bool controlePorOp = inteiro(destino, "controle_lote_por_op") == 1;
    const int coletaPrimeira = inteiro(destino, "coleta_primeira_caixa_lote");
    const int coletaUltima = inteiro(destino, "coleta_ultima_caixa_lote");
    const int coletaAleatoria = inteiro(destino, "coleta_aleatoria_caixa_lote");
    const int caixasColeta = inteiro(destino, "qtde_caixa_coleta_lote");
    const bool utilizaColeta = inteiro(destino, "utiliza_coleta_lote") == 1;
    // A destination without a stop time never splits a lot for a line standing still.
    const bool semTempoParada = destino.fieldByName(QStringLiteral("tempo_parada_lote")).isNull();
    const double tempoParada = numero(destino, "tempo_parada_lote");

    // The pre-label is written by number; one that is no number names no pre-label.
    const double preEtiqueta = TextoParaNumero(FNumeroCaixa, std::numeric_limits<double>::quiet_NaN());
    if (std::isnan(preEtiqueta)) {
        vERRO = MensagensErro(4);
        return;
    }

    // 2, 3. The latest lot of the day for the product, and its samples.
    db::Query& lote = consulta(QStringLiteral("Q_LoteSeparacao"));
    lote.close();
    lote.paramByName(QStringLiteral("sequencial_produto")).setReal(sequencial);
    lote.paramByName(QStringLiteral("id_lote_separacao")).setReal(0);
    lote.paramByName(QStringLiteral("data_producao")).setDate(dia);
    lote.open();
    const double idUltimoLote = numero(lote, "id_lote_separacao");
    const double limiteUltimoLote = numero(lote, "peso_limite_lote");
    const double amostrasPrevistas = numero(lote, "total_amostras");

    db::Query& amostras = consulta(QStringLiteral("Q_PreEtiquetaQtdAmostra"));
    amostras.close();
    amostras.paramByName(QStringLiteral("id_lote_separacao")).setReal(idUltimoLote);
    amostras.open();
    const double amostrasTiradas = numero(amostras, "qtd_amostras");

    // 4. The order's latest box and the figures of its lot.
    db::Query& pre = consulta(QStringLiteral("Q_PreEtiqueta"));
    pre.close();
    pre.paramByName(QStringLiteral("SEQUENCIAL_PRODUTO")).setReal(sequencial);
    pre.paramByName(QStringLiteral("ID_PRE_ETIQUETA")).setReal(0);
    pre.paramByName(QStringLiteral("ID_TABELA_PCP")).setReal(ordem);
    pre.paramByName(QStringLiteral("DATA_PRODUCAO")).setDate(dia);
    pre.open();
    const double totalPeso = numero(pre, "TOTAL_PESO_LIQUIDO");
    const double ultimaSequencia = numero(pre, "ULTIMA_SEQUENCIA");
    const double amostrasAutomaticas = numero(pre, "TOTAL_AMOSTRA_AUTOMATICA");
    const double media = numero(pre, "MEDIA_PESO_LIQUIDO");
    const QDateTime ultimaCaixa = pre.fieldByName(QStringLiteral("DATA_CRIACAO")).asDateTime();

    // 5. Orders weighed one after the other.
    if (controlePorOp) {
        if (idUltimoLote != 0 && totalPeso + Peso_Gravar > quantidadeProduzir) vERRO = MensagensErro(21);
        if (vERRO.isEmpty()) {
            db::Query& ativas = consulta(QStringLiteral("Q_BuscaOPAtiva"));
            ativas.close();
            ativas.paramByName(QStringLiteral("id_destino_abate")).setReal(idDestino);
            ativas.paramByName(QStringLiteral("id_linha_producao")).setReal(vLinhaProducao);
            ativas.paramByName(QStringLiteral("sequencial_produto")).setReal(sequencial);
            ativas.paramByName(QStringLiteral("data_producao")).setDate(dia);
            ativas.open();
            for (ativas.first(); !ativas.eof(); ativas.next()) {
                if (numero(ativas, "id_tabela_pcp") == ordem && numero(ativas, "RESTANTE") - Peso_Gravar < 0) {
                    vERRO = MensagensErro(21);
                    break;
                }
            }
            if (vERRO.isEmpty()) {
                for (ativas.first(); !ativas.eof(); ativas.next()) {
                    const double restante = numero(ativas, "RESTANTE");
                    if (restante - media > 0 && numero(ativas, "peso_liquido") > 0 &&
                        numero(ativas, "id_tabela_pcp") != ordem) {
                        vERRO = QStringLiteral("ERROR_0022: Operação não permitida! A O.P ( ") +
                                DoubleParaTexto(numero(ativas, "OP")) + QStringLiteral(" ), falta pesar ") +
                                FormatarNumero(restante, QStringLiteral("#,##0.00")) +
                                QStringLiteral(" Kg, é necessário concluir a mesma!");
                    }
                }
            }
        }
        if (!vERRO.isEmpty()) return;
    }

    // 6. Stay in the latest lot, or open a new one. Without a box of the order in a lot there is no
    // latest box: the order starts a lot of its own.
    const double total = totalPeso + Peso_Gravar;
    const QDateTime agora = AgoraServidor();
    const bool parada =
        !ultimaCaixa.isValid() || (!semTempoParada && double(ultimaCaixa.msecsTo(agora)) / 86400000.0 > tempoParada);
    const bool permanece =
        idUltimoLote != 0 && (total <= limiteUltimoLote || amostrasTiradas != amostrasPrevistas) && !parada;

    double idLote = 0;
    double sequenciaCaixa = 0;
    double automaticasAteAqui = 0;
    if (permanece) {
        // 7. The box goes into the latest lot; the lot closes when a box of average weight would
        // no longer fit.
        idLote = idUltimoLote;
        sequenciaCaixa = ultimaSequencia + 1;
        automaticasAteAqui = amostrasAutomaticas;
        // The box is added on the server: another station may have added one since the lot was read.
        db::Query atualizar;
        atualizar.setSql({QStringLiteral("update KORVA_PCP.LOTE_SEPARACAO"),
                          QStringLiteral("   set PESO_PRODUZIDO = coalesce(PESO_PRODUZIDO, 0) + :PESO_CAIXA,"),
                          QStringLiteral("       SITUACAO = :SITUACAO"),
                          QStringLiteral(" where ID_LOTE_SEPARACAO = :ID_LOTE_SEPARACAO")});
        atualizar.paramByName(QStringLiteral("PESO_CAIXA")).setReal(Peso_Gravar);
        atualizar.paramByName(QStringLiteral("SITUACAO"))
            .setText(total + media > limiteUltimoLote ? QStringLiteral("F") : QStringLiteral("A"));
        atualizar.paramByName(QStringLiteral("ID_LOTE_SEPARACAO")).setReal(idLote);
        atualizar.execSql();
    } else {
        // 8. A new lot; the latest one is closed.
        db::Query fechar;
        fechar.setSql({QStringLiteral("update KORVA_PCP.LOTE_SEPARACAO set SITUACAO = 'F'"),
                       QStringLiteral(" where ID_LOTE_SEPARACAO = :ID_LOTE_SEPARACAO")});
        fechar.paramByName(QStringLiteral("ID_LOTE_SEPARACAO")).setReal(idUltimoLote);
        fechar.execSql();

        idLote = ProximoValorSequencia(QStringLiteral("KORVA_PCP.SQ_LOTE_SEPARACAO"));
        db::Query& inserir = consulta(QStringLiteral("Q_InsereLoteSeparacao"));
        inserir.paramByName(QStringLiteral("id_lote_separacao")).setReal(idLote);
        db::Param& empresa = inserir.paramByName(QStringLiteral("codigo_empresa"));
        empresa.setReal(vCodigoEmpresaCaixa);
        if (vCodigoEmpresaCaixa == 0) empresa.setNull();
        inserir.paramByName(QStringLiteral("data_lote")).setDate(dia);
        inserir.paramByName(QStringLiteral("sequencial_produto")).setReal(sequencial);
        inserir.paramByName(QStringLiteral("peso_limite_lote"))
            .setReal(controlePorOp ? quantidadeProduzir : numero(destino, "qtde_maxima_kg_lote"));
        inserir.paramByName(QStringLiteral("peso_produzido")).setReal(Peso_Gravar);
        inserir.paramByName(QStringLiteral("total_amostras")).setReal(coletaPrimeira + coletaUltima + caixasColeta);
        inserir.paramByName(QStringLiteral("situacao")).setText(QStringLiteral("A"));
        // Stations reserve the day's lots (Q_DestinoOP); a writer that does not may still take the
        // sequence first. Inside the box's transaction the failed insert is undone alone.
        const bool emTransacao = db::database(QStringLiteral("Data_Base")).inTransaction();
        db::Query ponto;
        ponto.setPrepared(false);
        for (int tentativa = 1;; ++tentativa) {
            db::Query maximo;
            maximo.setSql({QStringLiteral("select coalesce(max(sequencia_lote), 0) as sequencia_lote"),
                           QStringLiteral("  from KORVA_PCP.LOTE_SEPARACAO"),
                           QStringLiteral(" where data_lote = :data_lote")});
            maximo.paramByName(QStringLiteral("data_lote")).setDate(dia);
            maximo.open();
            inserir.paramByName(QStringLiteral("sequencia_lote")).setReal(numero(maximo, "sequencia_lote") + 1);
            if (emTransacao) {
                ponto.setSql(QStringLiteral("savepoint lote_separacao_sequencia"));
                ponto.execSql();
            }
            try {
                inserir.execSql();
                break;
            } catch (const db::Error& e) {
                const bool outraEstacao = e.sqlState() == u"23505" && e.message().contains(kChaveSequenciaDia);
                if (!outraEstacao || tentativa == kTentativasSequencia) throw;
                if (emTransacao) {
                    ponto.setSql(QStringLiteral("rollback to savepoint lote_separacao_sequencia"));
                    ponto.execSql();
                }
            }
        }
        sequenciaCaixa = 1;
        automaticasAteAqui = 0;
        lote.close();
        lote.paramByName(QStringLiteral("id_lote_separacao")).setReal(idLote);
        lote.open();
    }

    // 9. The pre-label's weighing and lot; a sample mark it already had in a lot of the day stays.
    db::Query& alterar = consulta(QStringLiteral("Q_AlteraPreEtiqueta"));
    alterar.paramByName(QStringLiteral("peso_liquido")).setReal(Peso_Gravar);
    alterar.paramByName(QStringLiteral("tara")).setReal(p_tara);
    alterar.paramByName(QStringLiteral("pecas")).setReal(TextoParaNumero(FPecas, 0));
    alterar.paramByName(QStringLiteral("id_lote_separacao")).setReal(idLote);
    alterar.paramByName(QStringLiteral("data_criacao")).setDateTime(agora);
    alterar.paramByName(QStringLiteral("sequencia_etiqueta")).setReal(sequenciaCaixa);
    alterar.paramByName(QStringLiteral("id_tabela_pcp")).setReal(ordem);
    pre.close();
    pre.paramByName(QStringLiteral("ID_PRE_ETIQUETA")).setReal(preEtiqueta);
    pre.paramByName(QStringLiteral("ID_TABELA_PCP")).setReal(0);
    pre.open();
    db::Param& automatica = alterar.paramByName(QStringLiteral("amostra_automatica"));
    db::Param& dataSeparacao = alterar.paramByName(QStringLiteral("data_separacao_amostra"));
    db::Param& usuarioSeparacao = alterar.paramByName(QStringLiteral("user_separacao_amostra"));
    automatica.setReal(numero(pre, "amostra_automatica"));
    if (pre.fieldByName(QStringLiteral("amostra_automatica")).isNull()) automatica.setNull();
    dataSeparacao.setDateTime(pre.fieldByName(QStringLiteral("data_separacao_amostra")).asDateTime());
    if (pre.fieldByName(QStringLiteral("data_separacao_amostra")).isNull()) dataSeparacao.setNull();
    usuarioSeparacao.setText(pre.fieldByName(QStringLiteral("user_separacao_amostra")).asString());
    if (pre.fieldByName(QStringLiteral("user_separacao_amostra")).isNull()) usuarioSeparacao.setNull();
    alterar.paramByName(QStringLiteral("amostra")).setText(QStringLiteral("N"));

    // 10. Samples: the first box, the last one, or one at each step of the lot's weight.
    const double limiteLote = numero(lote, "peso_limite_lote");
    const double producaoLote = numero(lote, "peso_produzido");
    const double produzido = producaoLote + media;
    if (utilizaColeta) {
        bool amostra = false;
        if (coletaPrimeira == 1 && sequenciaCaixa == 1) {
            amostra = true;
        } else if ((coletaUltima == 1 && mesmoPeso(produzido, limiteLote)) || produzido >= quantidadeProduzir) {
            amostra = true;
        } else if (coletaAleatoria != 1) {
            vERRO = MensagensErro(18);
        } else {
            const int n = coletaPrimeira + coletaUltima + caixasColeta - 1;
            if (n > 0) {
                double passo = arredondarPar(limiteLote / n);
                const double k = automaticasAteAqui - coletaPrimeira + 1;
                if (k > 1) passo = k * passo;
                amostra = arredondarPar(producaoLote) >= passo;
            }
        }
        if (amostra) {
            alterar.paramByName(QStringLiteral("amostra")).setText(QStringLiteral("S"));
            automatica.setReal(1);
            dataSeparacao.setDateTime(AgoraServidor());
            usuarioSeparacao.setText(UsuarioBanco());
            vERRO = MensagensErro(20);
        }
    }

    // 11. The lot's last label: the latest lot's samples were complete before this box, or the
    // order's weight is reached.
    alterar.paramByName(QStringLiteral("ultima_etiqueta_lote"))
        .setReal(amostrasTiradas == amostrasPrevistas || produzido >= quantidadeProduzir ? 1 : 0);

    // 12. Written also for a box refused as a sample or for a sample not taken.
    alterar.paramByName(QStringLiteral("id_pre_etiqueta")).setReal(preEtiqueta);
    alterar.execSql();
}
