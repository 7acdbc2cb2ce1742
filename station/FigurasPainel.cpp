/*
 * Reads a line's production records from the database and turns them into the figures a panel
 * draws. Coletor::ler runs four statements on its own connection and emits one Leitura, or an
 * error text if any of them throws. calcular then combines that reading with the station's times
 * per box; it touches neither the database nor shared state, so it can run on any thread. The
 * minute window is laid out the same way in both, and the two conditions kBoa and kFalha decide
 * for all counts what is a good box and what is a failure.
 */
#include "FigurasPainel.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <libpq-fe.h>

#include "platform/db/Query.h"

namespace painel {

// Sorts its own copy, so the caller's list keeps its order. The result is one of the samples,
// never a mean of two: for 20 samples and p 95 the rank is 19, index 18; for 4 samples and p 50 it
// is the second lowest. The clamp covers p 0, whose rank would give index -1.
std::optional<qint64> percentil(QList<qint64> amostras, double p) {
    if (amostras.isEmpty()) return std::nullopt;
    std::sort(amostras.begin(), amostras.end());
    const auto n = amostras.size();
    const auto posicao = qsizetype(std::ceil(p / 100.0 * double(n)));
    return amostras[std::clamp<qsizetype>(posicao - 1, 0, n - 1)];
}

namespace {

// Drops seconds and milliseconds, so that two results on the same clock lie a whole number of
// minutes apart.
QDateTime inicioMinuto(const QDateTime& t) {
    QDateTime m = t;
    m.setTime(QTime(t.time().hour(), t.time().minute()));
    return m;
}

}  // namespace

Figuras calcular(const Leitura& leitura, const QList<qint64>& temposUs) {
    Figuras f;
    // Each minute gets a point, even without records, since the reading lists only minutes that
    // have some. The oldest comes first, so a minute n back sits at index kMinutos - 1 - n.
    for (int i = Figuras::kMinutos - 1; i >= 0; --i) f.porMinuto.append(PontoMinuto{i, 0, 0});
    const QDateTime agora = inicioMinuto(leitura.agora);
    for (const ContagemMinuto& m : leitura.minutos) {
        // With the reading at 10:30:45, a count for 10:28 lies 120 seconds before 10:30, so 2
        // minutes back, and goes to index 57.
        const qint64 atras = inicioMinuto(m.minuto).secsTo(agora) / 60;
        // A minute outside the hour (a clock moved meanwhile) is left out.
        if (atras < 0 || atras >= Figuras::kMinutos) continue;
        PontoMinuto& ponto = f.porMinuto[Figuras::kMinutos - 1 - int(atras)];
        ponto.boas += m.boas;
        ponto.falhas += m.falhas;
    }

    // ok stays false for a null pace, and a pace of 0 fails the second test, so neither the pace
    // nor the time per box is set and nothing is divided by zero. A pace of 20 boxes a minute
    // allows 3000 ms per box.
    bool ok = false;
    const double ritmo = leitura.ritmoNominal.isNull() ? 0 : leitura.ritmoNominal.toDouble(&ok);
    if (ok && ritmo > 0) {
        f.ritmoNominal = ritmo;
        f.intervaloPermitidoMs = 60000.0 / ritmo;
    }

    // Messages of one code may differ after it (a code 19 carries the reading): one bar per code.
    for (const ContagemErro& e : leitura.erros) {
        // "ERROR_0019: 12.5" splits into the code "ERROR_0019" and the text "12.5". A message
        // without the separator is taken whole as the code, with no text.
        const qsizetype dois = e.mensagem.indexOf(QStringLiteral(": "));
        const QString codigo = (dois < 0 ? e.mensagem : e.mensagem.left(dois)).trimmed();
        const QString texto = dois < 0 ? QString() : e.mensagem.mid(dois + 2).trimmed();
        auto it =
            std::find_if(f.falhas.begin(), f.falhas.end(), [&](const FalhaCodigo& x) { return x.codigo == codigo; });
        if (it == f.falhas.end()) {
            f.falhas.append(FalhaCodigo{codigo, texto, e.quantidade});
        } else {
            // Only the quantity is added, so the text shown is that of the first message met with
            // this code.
            it->quantidade += e.quantidade;
        }
        f.falhasDia += e.quantidade;
    }
    // Equal counts are ordered by code, so bars with the same count do not change places from one
    // reading to the next.
    std::stable_sort(f.falhas.begin(), f.falhas.end(), [](const FalhaCodigo& a, const FalhaCodigo& b) {
        return a.quantidade != b.quantidade ? a.quantidade > b.quantidade : a.codigo < b.codigo;
    });

    for (const TotalProduto& p : leitura.produtos) {
        FiguraProduto figura;
        figura.codigo = p.codigo.isNull() ? QString() : p.codigo.toString();
        figura.descricao = p.descricao;
        figura.caixas = p.caixas;
        figura.pesoLiquido = p.pesoLiquido;
        // Divided by the boxes that have a weight, not by all of them: 10 boxes of which 8 weigh
        // 160 together average 20, not 16. With none weighed, the average and the difference stay
        // unset.
        if (p.pesadas > 0) figura.media = p.pesoLiquido / p.pesadas;
        // A standard of zero is the schema's default for a product that has none.
        if (!p.pesoPadrao.isNull() && p.pesoPadrao.toDouble() > 0) figura.padrao = p.pesoPadrao.toDouble();
        if (figura.media && figura.padrao) figura.diferenca = *figura.media - *figura.padrao;
        // The day's good boxes are the sum over the products. Boxes without a product still count,
        // as the statement groups them under a null code.
        f.boasDia += p.caixas;
        f.produtos.append(figura);
    }
    // Left unset on a day without boxes, which is not the same as a share of 0. 95 good boxes and
    // 5 failures give 0.95.
    if (f.boasDia + f.falhasDia > 0) f.parcelaBoas = double(f.boasDia) / double(f.boasDia + f.falhasDia);

    f.amostrasTempo = int(temposUs.size());
    // The samples are in microseconds and the figures in milliseconds. Without samples both
    // percentiles stay unset.
    if (const auto p50 = percentil(temposUs, 50)) f.p50Ms = double(*p50) / 1000.0;
    if (const auto p95 = percentil(temposUs, 95)) f.p95Ms = double(*p95) / 1000.0;
    return f;
}

namespace {

// A Coletor finds its database by name, so two of them alive at once need different names. The
// counter is atomic because they may be made on different threads.
QString nomeUnico() {
    static std::atomic<int> proximo{0};
    return QStringLiteral("Painel_Linha_%1").arg(++proximo);
}

// A good box has its entry lot (a box whose label failed lost it); a failure is a record with an
// error code. Other records count as neither.
const char* const kBoa = "le.id_lote_entrada is not null and coalesce(left(pa.mensagem_erro, 6), '') <> 'ERROR_'";
// A null message makes this condition null, which a filter or where clause treats as not met. kBoa
// needs its coalesce for the same reason: without it a good box with no message would not be
// counted.
const char* const kFalha = "left(pa.mensagem_erro, 6) = 'ERROR_'";

}  // namespace

Coletor::Coletor(const QString& conninfo) : m_banco(nomeUnico()) {
    // Needed for lido to cross threads: a queued connection can copy the argument only if its type
    // is registered.
    qRegisterMetaType<painel::Leitura>();
    m_banco.setParams({QStringLiteral("SERVER NAME=") + conninfo});
    // The station's own connection takes the operators' role; a query that hangs is given up so
    // that the panel's thread can always end.
    m_banco.setAfterConnect([](db::Database& banco) {
        QString papel = qEnvironmentVariable("KORVA_DB_ROLE");
        if (papel.isEmpty()) papel = QStringLiteral("korva_user");
        // The limit is 10 seconds per statement and holds for the session, as the last argument
        // false says. It stands outside the try, so a failure here is not swallowed as a refused
        // role is.
        banco.execute(QStringLiteral("select set_config('statement_timeout', '10000', false)"), {});
        try {
            banco.execute(QStringLiteral("select set_config('role', $1, false)"), {{db::ParamType::Text, papel}});
        } catch (const std::exception&) {
            // A login that holds the rights itself reads without the role.
        }
    });
    // ler opens its queries by this database's name, so it must be registered before the first
    // reading.
    db::registerDatabase(&m_banco);
}

Coletor::~Coletor() = default;

// Rebuilds a connection string from the options libpq reports, and returns an empty one for a null
// connection or a failed call. The result includes the password if the connection has one, so keep
// it out of logs and messages.
QString Coletor::conninfoDe(pg_conn* conexao) {
    QStringList partes;
    if (!conexao) return {};
    PQconninfoOption* opcoes = PQconninfo(conexao);
    if (!opcoes) return {};
    for (PQconninfoOption* o = opcoes; o->keyword; ++o) {
        if (!o->val || !*o->val) continue;
        QString valor = QString::fromUtf8(o->val);
        // Backslashes must be doubled before the quotes are escaped; the other way round, the
        // backslash put before a quote would itself be doubled and the quote would end the value.
        // So a'b becomes a\'b.
        valor.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
        partes.append(QStringLiteral("%1='%2'").arg(QString::fromUtf8(o->keyword), valor));
    }
    // libpq allocates the array, and the caller has to free it; the values were copied into partes
    // before this.
    PQconninfoFree(opcoes);
    return partes.join(u' ');
}

// One query object serves the four statements in turn, and each new text is followed by setting
// its own parameters. The reading is emitted only once all four have succeeded, so a receiver
// never gets half of one.
void Coletor::ler(double linha) {
    try {
        Leitura leitura;
        leitura.linha = linha;
        db::Query q(m_banco.databaseName());
        q.setSql({QStringLiteral("select korva.sysdate() as agora,"),
                  QStringLiteral("       (select l.ritmo_nominal from korva_pcp.linha_producao l"),
                  QStringLiteral("         where l.id_linha_producao = :linha) as ritmo")});
        q.paramByName(QStringLiteral("linha")).setReal(linha);
        q.open();
        leitura.agora = q.fieldByName(QStringLiteral("agora")).asDateTime();
        leitura.ritmoNominal = linha == 0 ? QVariant() : q.value(0, 1);
        const QDate dia = leitura.agora.date();
        QDateTime hora = leitura.agora;
        hora.setTime(QTime(hora.time().hour(), hora.time().minute()));
        // Goes back 59 minutes, not 60, because the running minute is one of the points: at
        // 10:30:45 the window starts at 09:31.
        hora = hora.addSecs(-60 * (Figuras::kMinutos - 1));

        const QString origem = QStringLiteral(
            "  from korva_pcp.producao_automatica pa"
            "  left join korva_pcp.lote_entrada le on le.id_lote_entrada = pa.id_lote_entrada");
        const QString daLinha = QStringLiteral("   and (:linha = 0 or pa.id_linha_producao = :linha)");

        q.setSql({QStringLiteral("select date_trunc('minute', pa.data_criacao) as minuto,"),
                  QStringLiteral("       count(*) filter (where %1) as boas,").arg(QLatin1String(kBoa)),
                  QStringLiteral("       count(*) filter (where %1) as falhas").arg(QLatin1String(kFalha)), origem,
                  QStringLiteral(" where pa.data_criacao >= :desde"), daLinha,
                  QStringLiteral(" group by 1 order by 1")});
        q.paramByName(QStringLiteral("linha")).setReal(linha);
        q.paramByName(QStringLiteral("desde")).setDateTime(hora);
        q.open();
        for (const QVariantMap& r : q.registros()) {
            leitura.minutos.append(ContagemMinuto{r.value(QStringLiteral("minuto")).toDateTime(),
                                                  r.value(QStringLiteral("boas")).toInt(),
                                                  r.value(QStringLiteral("falhas")).toInt()});
        }

        // The day is a half-open range, so a record at midnight belongs to the new day only. It is
        // taken from the server's clock, so a station with a wrong clock still reads the right
        // day.
        const QString doDia = QStringLiteral(" where pa.data_criacao >= :dia and pa.data_criacao < :dia + 1");
        // Grouped by what stands before the first colon, so messages that differ only in their
        // detail make one row; min picks one of them to show.
        q.setSql({QStringLiteral("select min(pa.mensagem_erro) as mensagem, count(*) as quantidade"),
                  QStringLiteral("  from korva_pcp.producao_automatica pa"), doDia,
                  QStringLiteral("   and %1").arg(QLatin1String(kFalha)), daLinha,
                  QStringLiteral(" group by split_part(pa.mensagem_erro, ':', 1)")});
        q.paramByName(QStringLiteral("linha")).setReal(linha);
        q.paramByName(QStringLiteral("dia")).setDate(dia);
        q.open();
        for (const QVariantMap& r : q.registros()) {
            leitura.erros.append(ContagemErro{r.value(QStringLiteral("mensagem")).toString(),
                                              r.value(QStringLiteral("quantidade")).toInt()});
        }

        // count(le.peso) skips null weights, which gives calcular its divisor. The left join keeps
        // boxes whose product is not found, with null code and standard weight.
        q.setSql({QStringLiteral("select pr.codigo_produto, pr.descricao, pr.peso_liquido as peso_padrao,"),
                  QStringLiteral("       count(*) as caixas, count(le.peso) as pesadas,"),
                  QStringLiteral("       coalesce(sum(le.peso), 0) as peso_liquido"), origem,
                  QStringLiteral("  left join korva_ven.produto pr on pr.sequencial_produto = le.sequencial_produto"),
                  doDia, QStringLiteral("   and %1").arg(QLatin1String(kBoa)), daLinha,
                  QStringLiteral(" group by pr.codigo_produto, pr.descricao, pr.peso_liquido"),
                  QStringLiteral(" order by pr.codigo_produto")});
        q.paramByName(QStringLiteral("linha")).setReal(linha);
        q.paramByName(QStringLiteral("dia")).setDate(dia);
        q.open();
        for (const QVariantMap& r : q.registros()) {
            TotalProduto p;
            p.codigo = r.value(QStringLiteral("codigo_produto"));
            p.descricao = r.value(QStringLiteral("descricao")).toString();
            p.pesoPadrao = r.value(QStringLiteral("peso_padrao"));
            p.caixas = r.value(QStringLiteral("caixas")).toInt();
            p.pesadas = r.value(QStringLiteral("pesadas")).toInt();
            p.pesoLiquido = r.value(QStringLiteral("peso_liquido")).toDouble();
            leitura.produtos.append(p);
        }
        emit lido(leitura);
    } catch (const std::exception& e) {
        emit falhou(QString::fromUtf8(e.what()));
    }
}

}  // namespace painel
