/*
 * Loads the recorded inconsistencies into memory and serves them as a read-only table. open() runs
 * the query and copies its rows into m_registros; from then on cells, row counts and registros()
 * are answered from that list and not from the query. The row order is the one the SQL gives.
 */
#include "InconsistenciaModel.h"

#include "platform/Formats.h"

namespace {

// Null gives an empty cell, which keeps it distinct from a real 0.
QString numero(const QVariant& v) { return v.isNull() ? QString() : DoubleParaTexto(v.toDouble()); }

}  // namespace

InconsistenciaModel::InconsistenciaModel(QObject* parent) : QAbstractTableModel(parent) {
    Q_Inconsistencia.setSql(QStringList{
        QStringLiteral("select i.*, substr(i.DESCRICAO_ERRO, 1, 250) as DESCRICAO"),
        QStringLiteral("  from KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO i"),
        QStringLiteral(" order by i.DATA, i.ESPECIE"),
    });
}

void InconsistenciaModel::close() {
    // The reset brackets the clearing, so attached views drop their old indexes instead of asking
    // for rows that are gone.
    beginResetModel();
    Q_Inconsistencia.close();
    m_registros.clear();
    endResetModel();
}

void InconsistenciaModel::open() {
    close();
    Q_Inconsistencia.open();
    // Rows are gathered in a local list first. If fetching throws, the model stays empty, as
    // close() left it, and views never see a half-filled list.
    QList<Registro> registros;
    for (; !Q_Inconsistencia.eof(); Q_Inconsistencia.next()) {
        const auto f = [this](const char* name) { return Q_Inconsistencia.fieldByName(QString::fromLatin1(name)); };
        registros.append(Registro{f("CODIGO_EMPRESA").value(), f("DATA").value(), f("CHAVE").value(),
                                  f("ESPECIE").asString(), f("DOCUMENTO").asString(), f("DESCRICAO").asString(),
                                  f("DESCRICAO_ERRO").asString()});
    }
    beginResetModel();
    m_registros = std::move(registros);
    endResetModel();
}

QString InconsistenciaModel::texto(int row, Column column) const {
    // at() needs a row in range; data() checks this, direct callers have to do it themselves.
    const Registro& r = m_registros.at(row);
    switch (column) {
        case Empresa: return numero(r.CODIGO_EMPRESA);
        case Data: return r.DATA.isNull() ? QString() : r.DATA.toDate().toString(formatSettings().shortDateFormat);
        case Chave: return numero(r.CHAVE);
        case Especie: return r.ESPECIE;
        case Documento: return r.DOCUMENTO;
        case Descricao: return r.DESCRICAO;
        case ColumnCount: break;
    }
    return {};
}

int InconsistenciaModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has zero rows.
    return parent.isValid() ? 0 : int(m_registros.size());
}

int InconsistenciaModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant InconsistenciaModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_registros.size()) return {};
    if (role == Qt::DisplayRole) return texto(index.row(), Column(index.column()));
    return {};
}

QVariant InconsistenciaModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // Answered before the section is looked at, so horizontal headers are centred whatever their
    // column.
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    if (role != Qt::DisplayRole) return {};
    switch (section) {
        case Empresa:
            return tr("Empresa");
        case Data:
            return tr("Data");
        case Chave:
            return tr("Chave");
        case Especie:
            return tr("Espécie");
        case Documento:
            return tr("Documento");
        case Descricao:
            return tr("Descrição");
        default: return {};
    }
}
