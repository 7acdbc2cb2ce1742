#pragma once

#include <QString>

// Box numbers: a sequence value formatted by the company's pattern, followed by the line's
// factory code when the company prints it.

/// The line's factory code; false when it cannot be read.
bool CodigoFabricaLinha(const QString& banco, double idLinhaProducao, QString& codigoFabrica);

/// A new box number for a box of the line, or the empty text on any failure (no sequence, a
/// factory code that is no number, a bad pattern, a database error).
QString NovoNumeroCaixa(const QString& banco, double idLinhaProducao, const QString& codigoFabrica);
