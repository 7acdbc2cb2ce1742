#pragma once

#include <QString>
#include <QStringList>

/// The statements of the search dialogs: the caller's query wrapped between marker lines, the
/// filter line and the order line placed at their markers. The searched value is always the bind
/// variable :valor; a column is always one of the query's own columns, quoted as an identifier.
namespace pesquisa {

inline const QString kMarcaWhere = QStringLiteral("/* Clausula WHERE */");
inline const QString kMarcaOrderBy = QStringLiteral("/* Clausula ORDER BY */");

/// The operators of the filter, in the order of TF_PesquisaGlobal2's list.
QStringList OperadoresContendoPrimeiro();
/// The operators in the order of TF_PesquisaGlobal5's and TF_PesquisaGlobal5Report's lists.
QStringList OperadoresIniciadoPrimeiro();

enum class Caixa { Maiusculas, Minusculas, Identico };

/// The comparison part of a filter line and the value bound to :valor for it.
struct Comparacao {
    QString texto;  ///< e.g. "LIKE :valor"
    QString valor;  ///< the value with its wildcards
};
/// Throws KorvaException for an operator not in the lists.
Comparacao Predicado(const QString& operador, const QString& valor);

/// The name as a double-quoted identifier, embedded double quotes doubled.
QString Identificador(const QString& nome);
/// Letters a–z (or A–Z) changed alone; every other character stays as it is.
QString MaiusculasAscii(const QString& texto);
QString MinusculasAscii(const QString& texto);

/// The caller's query between the marker lines: "SELECT * FROM (" … ") P" then the two markers.
QStringList Envolver(const QString& sql);
/// As Envolver, with the wrapped query named T ("SELECT T.*  FROM (" … ") T ").
QStringList EnvolverComoT(const QString& sql);
/// As Envolver, plus an initial ORDER BY line when `campoOrdem` is not blank.
QStringList EnvolverOrdenado(const QString& sql, const QString& campoOrdem);

/// The filter line: WHERE, the column in the case mode's form, the comparison. Refuses, with a
/// message naming it, a column that is not one of `colunas`. Sets `valor` to the value to bind.
QString LinhaFiltro(const QString& coluna, const QStringList& colunas, Caixa caixa, const QString& operador,
                    const QString& texto, QString& valor);
/// Puts the filter line in place of the one between the markers (one filter line at most).
void TrocarFiltro(QStringList& linhas, const QString& linhaFiltro);
/// Replaces everything from the ORDER BY marker on by the marker and ORDER BY the column.
void TrocarOrdem(QStringList& linhas, const QString& coluna, const QStringList& colunas);

/// TF_PesquisaGlobal's title click: the caller's statement text ordered by the field, ascending,
/// or descending when it is already ordered ascending by it.
QString OrdenarPorTitulo(const QString& texto, const QString& campo);

}  // namespace pesquisa
