#pragma once

#include <QString>

/// Upper-cases the ASCII letters a-z only; accented letters keep their case.
QString upperAscii(const QString& text);
