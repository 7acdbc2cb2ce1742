#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

/// The ZPL of each box label the station printed, kept on disk per day so that the operator can
/// see a box's label from its row: `<data folder>/korva/etiquetas-impressas/<yyyy-MM-dd>/<box>.zpl`.
/// Days older than a week are removed when a new day starts.
namespace etiquetas_impressas {

QString Pasta(const QDate& dia);
/// Any thread. A box number that is no plain name is not kept.
void Guardar(const QDate& dia, const QString& numeroCaixa, const QByteArray& zpl);
/// Empty when the box's label was not kept.
QByteArray Ler(const QDate& dia, const QString& numeroCaixa);

}  // namespace etiquetas_impressas
