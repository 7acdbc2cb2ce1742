#pragma once

#include <QByteArray>

#include "TEtiqueta.h"

/// A label request kept in the database, so that a box's label can be printed again exactly as it
/// was asked for (after the station stopped before its printer confirmed it). Only the request's
/// values travel: window objects, datasets and callbacks stay with the requester.
namespace pedido_etiqueta {

QByteArray Serializar(const TEtiqueta& etiqueta);
/// An empty or unreadable text gives false and leaves the request as it was.
bool Desserializar(const QByteArray& dados, TEtiqueta& etiqueta);

}  // namespace pedido_etiqueta
