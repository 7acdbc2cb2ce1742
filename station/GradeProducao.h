#pragma once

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

    void carregar(QList<QVariantMap> registros);
    /// Merges the latest records (newest first, as the grid lists them): a record already shown is
    /// updated in place, a new one is inserted where its number puts it. Selections stay.
    /// Returns the numbers of the records inserted or changed; unchanged ones are left untouched.
    QList<double> mesclar(const QList<QVariantMap>& recentes);
    const QList<QVariantMap>& registros() const { return m_registros; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// The cell's text as the grid shows it.
    static QString textoCelula(const QVariantMap& registro, Coluna coluna);
    static int larguraColuna(Coluna coluna);

private:
    QList<QVariantMap> m_registros;
};

/// The colour of a row by its recorded message: the legend's light red for error codes 1-4 and
/// 6-9999, its light yellow for code 5 (box already used); none for every other message.
std::optional<QColor> cxGrid1DBTableView1CustomDrawCell(const QVariant& mensagem);

extern const QColor kCorErroGeral;     // RGB 255, 117, 117
extern const QColor kCorCaixaUtilizada;  // RGB 255, 255, 128
