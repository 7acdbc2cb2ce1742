#include "GradeProducao.h"

#include <QDateTime>
#include <QLocale>

const QColor kCorErroGeral(255, 117, 117);
const QColor kCorCaixaUtilizada(255, 255, 128);

namespace {

struct DefinicaoColuna {
    const char* titulo;
    const char* campo;
    int largura;
    bool peso;
};

// Caption, field and width of each column, in the grid's order.
const DefinicaoColuna kColunas[] = {
    {"Registro", "data_criacao", 142, false}, {"Serial", "id_pre_etiqueta", 61, false},
    {"Produto", "codigo_produto", 70, false},  {"Descrição", "descproduto", 203, false},
    {"Peso Bruto", "peso", 96, true},          {"Tara", "tara", 65, true},
    {"Peso Liquido", "peso_liquido", 105, true}, {"Qtd", "qtd_pecas", 54, false},
    {"OP", "op", 83, false},                   {"Número", "numero_caixa", 89, false},
    {"Mensagem", "mensagem", 300, false},
};

// ",0.000;-,0.000": thousands grouped, three decimals, the plant's separators.
QString formatarPeso(const QVariant& v) {
    if (v.isNull()) return QString();
    static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    return brasil.toString(v.toDouble(), 'f', 3);
}

QString formatarNumero(const QVariant& v) {
    if (v.isNull()) return QString();
    if (v.metaType().id() == QMetaType::Double) return QString::number(v.toDouble(), 'f', 0);
    return v.toString();
}

}  // namespace

std::optional<QColor> cxGrid1DBTableView1CustomDrawCell(const QVariant& mensagem) {
    if (mensagem.isNull()) return std::nullopt;
    const QString texto = mensagem.toString().trimmed();
    if (!texto.contains(QStringLiteral("ERROR"))) return std::nullopt;
    bool ok = false;
    int codigo = texto.mid(6, 4).toInt(&ok);
    if (!ok) codigo = 0;
    if (codigo == 5) return kCorCaixaUtilizada;
    if ((codigo >= 1 && codigo <= 4) || (codigo >= 6 && codigo <= 9999)) return kCorErroGeral;
    return std::nullopt;
}

void TModeloGradeProducao::carregar(QList<QVariantMap> registros) {
    beginResetModel();
    m_registros = std::move(registros);
    endResetModel();
}

int TModeloGradeProducao::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_registros.size());
}

int TModeloGradeProducao::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : NumeroColunas; }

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
    if (orientation != Qt::Horizontal || section < 0 || section >= NumeroColunas) return {};
    if (role == Qt::DisplayRole) return QString::fromUtf8(kColunas[section].titulo);
    if (role == Qt::TextAlignmentRole && section == PesoBruto) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}
