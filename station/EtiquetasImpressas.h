#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

/// What each box label and error label the station printed sent to the printer (ZPL, or the text
/// of a record layout), kept on disk per day so that the operator can
/// see a box's label from its row: `<data folder>/korva/etiquetas-impressas/<yyyy-MM-dd>/<box>.zpl`.
/// Days older than a week are removed when a new day starts.
namespace etiquetas_impressas {

QString Pasta(const QDate& dia);
/// Any thread. A box number that is no plain name is not kept.
void Guardar(const QDate& dia, const QString& numeroCaixa, const QByteArray& zpl);
/// Empty when the box's label was not kept.
QByteArray Ler(const QDate& dia, const QString& numeroCaixa);
/// The name an error label is kept under: its failure record's number, apart from box numbers.
QString NomeEtiquetaErro(const QString& idProducaoAutomatica);
/// The label is ZPL, so it has a picture; a record layout may print plain text.
bool EhZpl(const QByteArray& etiqueta);

}  // namespace etiquetas_impressas
