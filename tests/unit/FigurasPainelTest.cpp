// The line panel's figures from the server's counts and the station's own times per box.
#include <gtest/gtest.h>

#include <optional>

#include "station/FigurasPainel.h"

namespace {

using painel::ContagemErro;
using painel::ContagemMinuto;
using painel::Figuras;
using painel::Leitura;
using painel::TotalProduto;

// The clock stands at 12:30:40, part-way through a minute, so a record at minutosAntes(0) falls in
// the current minute and minutosAntes(59), at 11:31:40, in the oldest one the panel still shows.
const QDateTime kAgora(QDate(2026, 3, 10), QTime(12, 30, 40));

// Steps back by whole minutes and keeps the 40 seconds, so the argument equals the minutosAtras
// the figures should give.
QDateTime minutosAntes(int minutos) {
    return kAgora.addSecs(-60 * minutos);
}

// Expected figures of one product. The difference is the mean less the standard, 18.5 - 18.0 =
// 0.5, and is absent when the standard is null or zero.
struct Produto {
    QString codigo;
    int caixas;
    std::optional<double> media;
    std::optional<double> padrao;
    std::optional<double> diferenca;
};

// One row of the table: the reading and times that go in, then the figures that must come out.
// Rows are filled by position, so a field added or moved here shifts the values of each row in
// casos().
struct Caso {
    const char* nome;
    Leitura leitura;
    // In microseconds, while the percentiles below are in milliseconds: a single 4000 gives 4.0
    // for both.
    QList<qint64> temposUs;
    // Expected.
    QList<std::pair<int, std::pair<int, int>>> minutos;  ///< minutes back with records: good, failed
    // Empty when the server's pace is null and also when it is zero, since no interval can be
    // derived from it.
    std::optional<double> ritmo;
    // A minute divided by the pace: 60000 / 12 = 5000 ms, 60000 / 20 = 3000 ms.
    std::optional<double> permitidoMs;
    QStringList falhas;  ///< code=count, most frequent first
    // The sum of the products' boxes, not of the minutes: the running line has 3 + 1 = 4 here,
    // though its last hour holds 2 + 4 good ones.
    int boas;
    // The sum of the error counts, whatever the minutes say: 1 + 3 + 2 + 1 = 7 in the failures
    // row, whose minutes hold only 3.
    int falhasDia;
    // Good boxes over good and failed ones, 4 / (4 + 1) = 0.8. It is 0.0 when there are only
    // failures, but empty when the day has no boxes at all.
    std::optional<double> parcela;
    std::optional<double> p50;
    std::optional<double> p95;
    QList<Produto> produtos;
};

// A null ritmo stands for a line without a pace. The line number and the clock are the same for
// each row, so the minutes must be built from kAgora.
Leitura leitura(QVariant ritmo, QList<ContagemMinuto> minutos, QList<ContagemErro> erros,
                QList<TotalProduto> produtos) {
    Leitura l;
    l.linha = 1;
    l.agora = kAgora;
    l.ritmoNominal = std::move(ritmo);
    l.minutos = std::move(minutos);
    l.erros = std::move(erros);
    l.produtos = std::move(produtos);
    return l;
}

// The values 1000 to 100000 make the percentiles easy to read, 50 ms and 95 ms. Falling order
// makes a calculation that forgets to sort fail.
QList<qint64> umACem() {
    QList<qint64> t;
    // Out of order, as a ring holds them.
    for (int i = 100; i >= 1; --i) t.append(qint64(i) * 1000);
    return t;
}

const QString kPesoAbaixo = QStringLiteral("ERROR_0008: Peso abaixo do permitido");
// The two layout messages share a code and differ only in the reading after it, so they must be
// counted together: 1 + 2 = 3.
const QString kLayoutA = QStringLiteral("ERROR_0019: Layout de etiqueta com diferença: 0001");
const QString kLayoutB = QStringLiteral("ERROR_0019: Layout de etiqueta com diferença: 0002");

// In the failures row two codes tie at 3. ERROR_0008 is expected first although the input starts
// with ERROR_0019, so a tie does not follow the order of arrival.
std::vector<Caso> casos() {
    return {
        {"empty day, no pace",
         leitura(QVariant(), {}, {}, {}),
         {},
         {},
         std::nullopt,
         std::nullopt,
         {},
         0,
         0,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {}},
        {"only failures, one code split by its reading",
         leitura(QVariant(12.0), {{minutosAntes(0), 0, 2}, {minutosAntes(5), 0, 1}},
                 {{kLayoutA, 1}, {kPesoAbaixo, 3}, {kLayoutB, 2}, {QStringLiteral("ERROR_9999"), 1}}, {}),
         {4000},
         {{0, {0, 2}}, {5, {0, 1}}},
         12.0,
         5000.0,
         {"ERROR_0008=3", "ERROR_0019=3", "ERROR_9999=1"},
         0,
         7,
         0.0,
         4.0,
         4.0,
         {}},
        {"nulls: no product, no weight, no standard, a zero standard, a zero pace",
         leitura(QVariant(0.0), {{minutosAntes(1), 3, 0}}, {},
                 {{QVariant(), QString(), 1, 0, 0, QVariant()},
                  {QVariant(101020), QStringLiteral("Contrafilé"), 2, 2, 39.5, QVariant()},
                  {QVariant(101030), QStringLiteral("Alcatra"), 1, 1, 10.2, QVariant(0.0)}}),
         {},
         {{1, {3, 0}}},
         std::nullopt,
         std::nullopt,
         {},
         4,
         0,
         1.0,
         std::nullopt,
         std::nullopt,
         {{"", 1, std::nullopt, std::nullopt, std::nullopt},
          {"101020", 2, 19.75, std::nullopt, std::nullopt},
          {"101030", 1, 10.2, std::nullopt, std::nullopt}}},
        {"a running line: the hour's edges, standards and the last hundred times",
         leitura(
             QVariant(20.0),
             {{minutosAntes(0), 2, 1}, {minutosAntes(59), 4, 0}, {minutosAntes(60), 9, 9}, {kAgora.addSecs(120), 9, 9}},
             {{kPesoAbaixo, 1}},
             {{QVariant(101010), QStringLiteral("Picanha"), 3, 3, 55.5, QVariant(18.0)},
              {QVariant(101040), QStringLiteral("Maminha"), 1, 1, 7.5, QVariant(8.0)}}),
         umACem(),
         {{0, {2, 1}}, {59, {4, 0}}},
         20.0,
         3000.0,
         {"ERROR_0008=1"},
         4,
         1,
         0.8,
         50.0,
         95.0,
         {{"101010", 3, 18.5, 18.0, 0.5}, {"101040", 1, 7.5, 8.0, -0.5}}},
    };
}

TEST(FigurasPainelTest, FiguresOfATableOfReadings) {
    for (const Caso& c : casos()) {
        SCOPED_TRACE(c.nome);
        const Figuras f = painel::calcular(c.leitura, c.temposUs);
        // The size is asserted, not just expected, because first() and last() below need a list
        // that isn't empty.
        ASSERT_EQ(f.porMinuto.size(), Figuras::kMinutos);
        EXPECT_EQ(f.porMinuto.first().minutosAtras, Figuras::kMinutos - 1);
        EXPECT_EQ(f.porMinuto.last().minutosAtras, 0);
        for (const painel::PontoMinuto& p : f.porMinuto) {
            // A minute that the row does not list must be zero. This is what catches the 9/9
            // records 60 minutes back and two minutes ahead of the clock, should they be counted.
            std::pair<int, int> esperado{0, 0};
            for (const auto& [atras, contagem] : c.minutos) {
                if (atras == p.minutosAtras) esperado = contagem;
            }
            EXPECT_EQ(std::make_pair(p.boas, p.falhas), esperado) << p.minutosAtras << " minutes back";
        }
        EXPECT_EQ(f.ritmoNominal, c.ritmo);
        EXPECT_EQ(f.intervaloPermitidoMs, c.permitidoMs);
        QStringList falhas;
        for (const painel::FalhaCodigo& x : f.falhas) falhas.append(x.codigo + u'=' + QString::number(x.quantidade));
        EXPECT_EQ(falhas, c.falhas);
        EXPECT_EQ(f.boasDia, c.boas);
        EXPECT_EQ(f.falhasDia, c.falhasDia);
        EXPECT_EQ(f.parcelaBoas, c.parcela);
        EXPECT_EQ(f.amostrasTempo, c.temposUs.size());
        EXPECT_EQ(f.p50Ms, c.p50);
        EXPECT_EQ(f.p95Ms, c.p95);
        ASSERT_EQ(f.produtos.size(), c.produtos.size());
        for (qsizetype i = 0; i < c.produtos.size(); ++i) {
            const painel::FiguraProduto& p = f.produtos[i];
            const Produto& e = c.produtos[i];
            EXPECT_EQ(p.codigo, e.codigo);
            EXPECT_EQ(p.caixas, e.caixas);
            // Stops before the dereference below when only one side has a mean.
            ASSERT_EQ(p.media.has_value(), e.media.has_value()) << p.codigo.toStdString();
            if (e.media) EXPECT_DOUBLE_EQ(*p.media, *e.media);
            EXPECT_EQ(p.padrao, e.padrao);
            ASSERT_EQ(p.diferenca.has_value(), e.diferenca.has_value()) << p.codigo.toStdString();
            // The subtraction may leave a rounding remainder, hence a tolerance instead of
            // equality.
            if (e.diferenca) EXPECT_NEAR(*p.diferenca, *e.diferenca, 1e-9);
        }
    }
}

TEST(FigurasPainelTest, TheTextOfAFailureIsItsMessageAfterTheCode) {
    const Figuras f = painel::calcular(leitura(QVariant(), {}, {{kPesoAbaixo, 2}}, {}), {});
    ASSERT_EQ(f.falhas.size(), 1);
    EXPECT_EQ(f.falhas[0].texto, QStringLiteral("Peso abaixo do permitido"));
}

// The result is always one of the samples, without interpolation: the rank is p% of the count,
// rounded up. Four samples at 50 give rank 2; three at 95 give 2.85, so rank 3, which is 30 once
// sorted. No samples give no value.
TEST(FigurasPainelTest, NearestRankPercentiles) {
    struct P {
        QList<qint64> amostras;
        double p;
        std::optional<qint64> esperado;
    };
    const std::vector<P> tabela{
        {{}, 50, std::nullopt}, {{7}, 50, 7},          {{7}, 95, 7},          {{30, 10, 20}, 50, 20},
        {{30, 10, 20}, 95, 30}, {{1, 2, 3, 4}, 50, 2}, {umACem(), 95, 95000}, {umACem(), 100, 100000},
    };
    for (const P& c : tabela)
        EXPECT_EQ(painel::percentil(c.amostras, c.p), c.esperado) << c.amostras.size() << " " << c.p;
}

}  // namespace
