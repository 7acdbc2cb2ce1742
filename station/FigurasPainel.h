#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include "platform/db/Database.h"

/// What the line's panel reads from the records of a line (no widgets): the server's counts, and
/// the figures the panel draws from them and from the station's own times per box.
namespace painel {

/// Records of one minute: good boxes and failures.
struct ContagemMinuto {
    QDateTime minuto;  ///< the minute's start, server time
    int boas = 0;
    int falhas = 0;
};

/// Failures of the day under one error code; `mensagem` is one of their recorded messages.
struct ContagemErro {
    QString mensagem;
    int quantidade = 0;
};

/// Good boxes of the day of one product. `pesoPadrao` is the product's standard net weight of a
/// box (korva_ven.produto.peso_liquido), null when the product has none.
struct TotalProduto {
    QVariant codigo;
    QString descricao;
    int caixas = 0;
    int pesadas = 0;  ///< boxes with a net weight
    double pesoLiquido = 0;
    QVariant pesoPadrao;
};

/// One reading of a line's records.
struct Leitura {
    double linha = 0;               ///< 0: every line
    QDateTime agora;                ///< the server's clock at the reading
    QVariant ritmoNominal;          ///< boxes per minute the line is built for; null when unknown
    QList<ContagemMinuto> minutos;  ///< the last hour's minutes that have records
    QList<ContagemErro> erros;
    QList<TotalProduto> produtos;
};

struct PontoMinuto {
    int minutosAtras = 0;  ///< 0: the minute running now
    int boas = 0;
    int falhas = 0;
    bool operator==(const PontoMinuto&) const = default;
};

struct FalhaCodigo {
    QString codigo;  ///< ERROR_nnnn
    QString texto;   ///< the recorded message after its code
    int quantidade = 0;
    bool operator==(const FalhaCodigo&) const = default;
};

struct FiguraProduto {
    QString codigo;
    QString descricao;
    int caixas = 0;
    double pesoLiquido = 0;
    std::optional<double> media;      ///< average net weight of the boxes weighed
    std::optional<double> padrao;     ///< the product's standard net weight
    std::optional<double> diferenca;  ///< average minus standard
    bool operator==(const FiguraProduto&) const = default;
};

/// What the panel draws.
struct Figuras {
    static constexpr int kMinutos = 60;
    QList<PontoMinuto> porMinuto;  ///< kMinutos points, the oldest minute first
    std::optional<double> ritmoNominal;
    QList<FalhaCodigo> falhas;  ///< most frequent first
    int boasDia = 0;
    int falhasDia = 0;
    std::optional<double> parcelaBoas;  ///< good boxes over all boxes of the day, 0 to 1
    int amostrasTempo = 0;
    std::optional<double> p50Ms;
    std::optional<double> p95Ms;
    std::optional<double> intervaloPermitidoMs;  ///< the time the nominal pace allows per box
    QList<FiguraProduto> produtos;
    bool operator==(const Figuras&) const = default;
};

/// The nearest-rank percentile (0-100) of the samples; none when there are none.
std::optional<qint64> percentil(QList<qint64> amostras, double p);

/// The figures of a reading and of the station's own times per box (microseconds).
Figuras calcular(const Leitura& leitura, const QList<qint64>& temposUs);

/// Reads a line's records on a connection of its own, so that neither the window nor the reading
/// thread waits for it. Lives in a worker thread; its slots run there.
class Coletor : public QObject {
    Q_OBJECT
public:
    /// `conninfo`: the libpq connection string of the plant (as the station's own connection).
    explicit Coletor(const QString& conninfo);
    ~Coletor() override;

    /// The connection string of an open connection, for a second connection to the same server
    /// as the same login.
    static QString conninfoDe(pg_conn* conexao);

    /// Gives up the statement running now, from any thread.
    void cancelar() { m_banco.cancelarComando(); }

public slots:
    /// Reads the records of the line (0: every line); emits lido or falhou.
    void ler(double linha);

signals:
    void lido(const painel::Leitura& leitura);
    void falhou(const QString& erro);

private:
    db::Database m_banco;
};

}  // namespace painel

Q_DECLARE_METATYPE(painel::Leitura)
