#pragma once

#include <QString>

/// Upper-cases the ASCII letters a-z only; accented letters keep their case.
QString upperAscii(const QString& text);

/// The text without the blanks and control characters (codes up to 32) at both ends.
QString AparaControle(const QString& texto);
