#include "Formats.h"

#include <cmath>

FormatSettings& formatSettings() {
    static FormatSettings settings;
    return settings;
}

bool TextoParaDouble(const QString& texto, double& valor) {
    const QChar decimal = formatSettings().decimalSeparator;
    QString s = texto.trimmed();
    if (s.isEmpty()) return false;
    if (decimal != u'.') {
        if (s.contains(u'.')) return false;
        s.replace(decimal, u'.');
    }
    for (QChar c : s) {
        // Only what a decimal number may hold; QString::toDouble would also take "inf" or "nan".
        if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E')) return false;
    }
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    valor = v;
    return true;
}

QString DoubleParaTexto(double valor) {
    QString s = QString::number(valor, 'g', 15);
    s.replace(u'.', formatSettings().decimalSeparator);
    return s;
}
