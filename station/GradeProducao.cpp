/*
 * Holds the production records behind a grid and supplies its texts, colours and headers. Rows are
 * kept with the highest id_producao_automatica first, and the other steps rely on that order:
 * mesclar finds a record's place by it, fetchMore asks for what lies below the last row, and
 * aparar cuts from the end. carregar replaces the whole list, after which the others change it
 * with the model's begin and end calls, so that an attached view follows. Column facts come from
 * one table indexed by Coluna.
 */
#include "GradeProducao.h"

#include <limits>

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

const QColor kCorErroGeral(255, 117, 117);
const QColor kCorCaixaUtilizada(255, 255, 128);

namespace {

// The table of these is indexed directly with a Coluna value, so its rows must stay in the order
// of that enum. titulo is only marked for translation here and is translated in headerData; peso
// selects both the weight format and right alignment.
struct DefinicaoColuna {
    const char* titulo;
    const char* campo;
    int largura;
    bool peso;
};

// Caption, field and width of each column, in the grid's order.
const DefinicaoColuna kColunas[] = {
    {QT_TRANSLATE_NOOP("TModeloGradeProducao", "Registro"), "data_criacao", 142, false},
    {QT_TRANSLATE_NOOP("TModeloGradeProducao", "Serial"), "id_pre_etiqueta", 61, false},
    {QT_TRANSLATE_NOOP("TModeloGradeProducao", "Produto"), "codigo_produto", 70, false},
    {QT_TRANSLATE_NOOP("TModeloGradeProducao", "Descrição"), "descproduto", 203, false},
    {QT_TRANSLATE_NOOP("TModeloGradeProducao", "Peso Bruto"), "peso", 96, true},
    {QT_TRANSLATE_NOOP("TModeloGradeProducao", "Tara"), "tara", 65, true},
    {QT_TRANSLATE_NOOP("TModeloGradeProducao", "Peso Liquido"), "peso_liquido", 105, true},
    {QT_TRANSLATE_NOOP("TModeloGradeProducao", "Qtd"), "qtd_pecas", 54, false},
    {QT_TRANSLATE_NOOP("TModeloGradeProducao", "OP"), "op", 83, false},
    {QT_TRANSLATE_NOOP("TModeloGradeProducao", "Número"), "numero_caixa", 89, false},
    {QT_TRANSLATE_NOOP("TModeloGradeProducao", "Mensagem"), "mensagem", 300, false},
};

// ",0.000;-,0.000": thousands grouped, three decimals, the plant's separators.
QString formatarPeso(const QVariant& v) {
    // A missing weight shows as a blank cell, not as zero. 1234.5 shows as "1.234,500" whatever
    // the machine's own locale is.
    if (v.isNull()) return QString();
    static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    return brasil.toString(v.toDouble(), 'f', 3);
}

QString formatarNumero(const QVariant& v) {
    if (v.isNull()) return QString();
    // Whole numbers may arrive as doubles. The fixed format without decimals writes 54.0 as "54"
    // and keeps long numbers free of an exponent.
    if (v.metaType().id() == QMetaType::Double) return QString::number(v.toDouble(), 'f', 0);
    return v.toString();
}

}  // namespace

// Picks a row's colour from its message, or none for a null message or one without "ERROR". The
// code is read from a fixed place, four characters from position 6: "ERROR_0005: ..." gives 5 and
// the used-box colour, "ERROR_0019" gives 19 and the general error colour.
std::optional<QColor> cxGrid1DBTableView1CustomDrawCell(const QVariant& mensagem) {
    if (mensagem.isNull()) return std::nullopt;
    const QString texto = mensagem.toString().trimmed();
    if (!texto.contains(QStringLiteral("ERROR"))) return std::nullopt;
    bool ok = false;
    int codigo = texto.mid(6, 4).toInt(&ok);
    // Unreadable digits count as code 0, which falls in neither range below, so the row stays
    // uncoloured.
    if (!ok) codigo = 0;
    if (codigo == 5) return kCorCaixaUtilizada;
    if ((codigo >= 1 && codigo <= 4) || (codigo >= 6 && codigo <= 9999)) return kCorErroGeral;
    return std::nullopt;
}

// Records must come with the newest first, as they are not sorted here. haMais tells whether older
// ones remain to be fetched on scrolling.
void TModeloGradeProducao::carregar(QList<QVariantMap> registros, bool haMais) {
    beginResetModel();
    m_registros = std::move(registros);
    m_haMais = haMais;
    endResetModel();
}

// Drops the oldest rows beyond maximo: of 250 rows with a maximum of 200, rows 200 to 249 go. A
// negative maximum leaves the list alone.
void TModeloGradeProducao::aparar(int maximo) {
    if (maximo < 0 || m_registros.size() <= maximo) return;
    beginRemoveRows({}, maximo, int(m_registros.size()) - 1);
    m_registros.erase(m_registros.begin() + maximo, m_registros.end());
    // The rows just removed are still to be had from the search, so scrolling down must be able to
    // fetch them again.
    m_haMais = true;
    endRemoveRows();
}

bool TModeloGradeProducao::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_haMais && m_buscaAnteriores;
}

void TModeloGradeProducao::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    // The search continues below the last row's id. An empty grid uses the largest double, so that
    // it starts from the newest record.
    const double antesDe = m_registros.isEmpty()
                               ? std::numeric_limits<double>::max()
                               : m_registros.last().value(QStringLiteral("id_producao_automatica")).toDouble();
    // One more than a page tells whether older records remain.
    QList<QVariantMap> anteriores;
    try {
        anteriores = m_buscaAnteriores(antesDe, kPagina + 1);
    } catch (...) {
        return;  // called from the view's event handling: a failed read is tried at the next scroll
    }
    // The extra record only proves that more remain. It is dropped here and comes back as the
    // first of the next page, since the last row kept sets the next limit.
    m_haMais = anteriores.size() > kPagina;
    if (m_haMais) anteriores.resize(kPagina);
    // m_haMais is already false at this point, so the view stops asking. Returning here also
    // avoids announcing an empty range of rows.
    if (anteriores.isEmpty()) return;
    const int primeira = int(m_registros.size());
    beginInsertRows({}, primeira, primeira + int(anteriores.size()) - 1);
    m_registros.append(anteriores);
    endInsertRows();
}

// Merges recent records into the rows and returns the ids that were added or changed, lowest
// first. Both lists must have the newest first. With rows 9, 7, 5 and recent records 8 and an
// unchanged 7, the 7 is skipped, the 8 goes in between 9 and 7, and the result is just 8.
QList<double> TModeloGradeProducao::mesclar(const QList<QVariantMap>& recentes) {
    const QString chave = QStringLiteral("id_producao_automatica");
    QList<double> alterados;
    // Oldest first: each record lands above the older ones already placed.
    for (qsizetype r = recentes.size() - 1; r >= 0; --r) {
        const double id = recentes[r].value(chave).toDouble();
        int linha = 0;
        while (linha < m_registros.size() && m_registros[linha].value(chave).toDouble() > id) ++linha;
        if (linha < m_registros.size() && m_registros[linha].value(chave).toDouble() == id) {
            // An identical record is not announced, so the view does not repaint it and the caller
            // does not count it as changed.
            if (m_registros[linha] == recentes[r]) continue;
            m_registros[linha] = recentes[r];
            alterados.append(id);
            emit dataChanged(index(linha, 0), index(linha, NumeroColunas - 1));
            continue;
        }
        // The view must be told before the list changes; linha is where the search stopped, which
        // is the end of the list for a record older than all rows.
        beginInsertRows({}, linha, linha);
        m_registros.insert(linha, recentes[r]);
        endInsertRows();
        alterados.append(id);
    }
    return alterados;
}

int TModeloGradeProducao::rowCount(const QModelIndex& parent) const {
    // The model is a flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_registros.size());
}

int TModeloGradeProducao::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : NumeroColunas; }

// A field missing from the record gives a null value and so an empty cell. The date and weight
// columns are settled first; then the text columns are shown as they are, and what remains goes
// through formatarNumero.
QString TModeloGradeProducao::textoCelula(const QVariantMap& registro, Coluna coluna) {
    const DefinicaoColuna& d = kColunas[coluna];
    const QVariant v = registro.value(QString::fromLatin1(d.campo));
    if (coluna == Registro) return v.isNull() ? QString() : v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (d.peso) return formatarPeso(v);
    if (coluna == Mensagem || coluna == Descricao || coluna == Numero || coluna == Serial) return v.toString();
    return formatarNumero(v);
}

int TModeloGradeProducao::larguraColuna(Coluna coluna) { return kColunas[coluna].largura; }

QVariant TModeloGradeProducao::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_registros.size()) return {};
    const QVariantMap& registro = m_registros[index.row()];
    const auto coluna = Coluna(index.column());
    switch (role) {
        case Qt::DisplayRole: return textoCelula(registro, coluna);
        case Qt::BackgroundRole: {
            // Every cell of a row is painted alike.
            if (auto cor = cxGrid1DBTableView1CustomDrawCell(registro.value(QStringLiteral("mensagem")))) return *cor;
            return {};
        }
        case Qt::TextAlignmentRole:
            if (kColunas[coluna].peso) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        default: return {};
    }
}

QVariant TModeloGradeProducao::headerData(int section, Qt::Orientation orientation, int role) const {
    // The section is checked before use because it indexes kColunas directly.
    if (orientation != Qt::Horizontal || section < 0 || section >= NumeroColunas) return {};
    if (role == Qt::DisplayRole) return QCoreApplication::translate("TModeloGradeProducao", kColunas[section].titulo);
    if (role == Qt::TextAlignmentRole && section == PesoBruto) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}
