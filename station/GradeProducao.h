#pragma once

#include <functional>
#include <optional>

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QVariantMap>

/// The station grid over MainTable: one row per automatic-production record of the day.
class TModeloGradeProducao : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna {
        Registro,
        Serial,
        Produto,
        Descricao,
        PesoBruto,
        Tara,
        PesoLiquido,
        Qtd,
        OP,
        Numero,
        Mensagem,
        NumeroColunas
    };

    using QAbstractTableModel::QAbstractTableModel;

    /// Rows read at a time: a day of a busy line is tens of thousands of records, of which the
    /// operator reads the latest; older ones are read as the grid is scrolled down to them.
    static constexpr int kPagina = 200;
    /// Reads up to `quantos` records numbered below `antesDe`, newest first.
    using BuscaAnteriores = std::function<QList<QVariantMap>(double antesDe, int quantos)>;
    void definirBuscaAnteriores(BuscaAnteriores busca) { m_buscaAnteriores = std::move(busca); }

    /// The newest records; `haMais` when older ones were left on the server.
    void carregar(QList<QVariantMap> registros, bool haMais = false);
    /// Merges the latest records (newest first, as the grid lists them): a record already shown is
    /// updated in place, a new one is inserted where its number puts it. Selections stay.
    /// Returns the numbers of the records inserted or changed; unchanged ones are left untouched.
    QList<double> mesclar(const QList<QVariantMap>& recentes);
    const QList<QVariantMap>& registros() const { return m_registros; }
    /// Lets go of the rows below the newest `maximo`; scrolling down reads them again.
    void aparar(int maximo);

    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// The cell's text as the grid shows it.
    static QString textoCelula(const QVariantMap& registro, Coluna coluna);
    static int larguraColuna(Coluna coluna);

private:
    QList<QVariantMap> m_registros;
    bool m_haMais = false;
    BuscaAnteriores m_buscaAnteriores;
};

/// The colour of a row by its recorded message: the legend's light red for error codes 1-4 and
/// 6-9999, its light yellow for code 5 (box already used); none for every other message.
std::optional<QColor> cxGrid1DBTableView1CustomDrawCell(const QVariant& mensagem);

extern const QColor kCorErroGeral;     // RGB 255, 117, 117
extern const QColor kCorCaixaUtilizada;  // RGB 255, 255, 128
