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

/// A number formatted with a decimal pattern of the plant's reports and labels: "0" a digit always
/// shown, "#" a digit shown when significant, "." the decimal point, "," grouping of thousands;
/// any other character is copied. "00000000" pads to eight digits; "#,##0.00" gives "1.234,50".
/// Halves are rounded away from zero.
QString FormatarNumero(double valor, const QString& padrao);
