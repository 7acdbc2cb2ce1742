#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>

#include "platform/db/Query.h"

/// The recorded accounting inconsistencies (KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO) as the
/// inconsistency window's grid and report read them. Window thread.
class InconsistenciaModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Empresa, Data, Chave, Especie, Documento, Descricao, ColumnCount };

    struct Registro {
        QVariant CODIGO_EMPRESA;
        QVariant DATA;
        QVariant CHAVE;
        QString ESPECIE;
        QString DOCUMENTO;
        QString DESCRICAO;       ///< the first 250 characters of DESCRICAO_ERRO
        QString DESCRICAO_ERRO;  ///< in full
    };

    explicit InconsistenciaModel(QObject* parent = nullptr);

    /// Closes and reopens Q_Inconsistencia and takes its rows.
    void open();
    void close();
    int recordCount() const { return int(m_registros.size()); }
    const QList<Registro>& registros() const { return m_registros; }
    /// The cell as the grid shows it.
    QString texto(int row, Column column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    db::Query Q_Inconsistencia;
    QList<Registro> m_registros;
};
