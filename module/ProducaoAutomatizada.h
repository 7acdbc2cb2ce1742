#pragma once

#include <QDateTime>
#include <QString>

struct pg_conn;

/// The database server's current date and time.
QDateTime DataHoraServidor();

/// The host's connection parameters from KORVA.KORVA_SESSION ("*BDE*" rows in n_value order),
/// one "NAME=value" line each; the rows are consumed.
QString ParametrosSessaoBDE();

namespace modulo {

/// Load-time start-up: the module-wide objects and the short date format. Window thread.
void IniciarModulo();
/// Adopts the host's connection and parameters and selects the language. Window thread.
void SincronizarBanco(pg_conn* handle);
/// Frees the module-wide objects in creation order.
void FinalizarModulo();

}  // namespace modulo
