#pragma once

#include <QString>

/// The module's run-time format settings, the plant's own (Brazilian): every date formatted or
/// parsed without an explicit pattern uses shortDateFormat (Qt's pattern letters); numbers use
/// the decimal and thousands separators below.
struct FormatSettings {
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");
    QString longTimeFormat = QStringLiteral("HH:mm:ss");
    QChar decimalSeparator = u',';
    QChar thousandSeparator = u'.';
};

FormatSettings& formatSettings();

/// Reads a decimal number with the module's decimal separator: blanks around it, a sign and an
/// exponent are accepted; any other character (a thousands separator included) fails.
bool TextoParaDouble(const QString& texto, double& valor);

/// A number in the general format: up to 15 significant digits, the module's decimal separator,
/// no thousands separators ("12,5", "12345", "0").
QString DoubleParaTexto(double valor);
