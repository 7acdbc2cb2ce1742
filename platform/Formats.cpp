/*
 * Converts between numbers and text with one process-wide set of separators. Reading and writing
 * both pass through the form with a decimal point that Qt uses, and swap the separator at the
 * edge. The settings object is shared and changeable, so a new separator affects later calls in
 * both directions.
 */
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
    // With a comma as separator, a point is refused instead of being taken as decimal: "1.234"
    // fails rather than becoming 1.234.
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
    // The output is written on success alone, so a caller's default survives a failed read.
    valor = v;
    return true;
}

QString DoubleParaTexto(double valor) {
    QString s = QString::number(valor, 'g', 15);
    s.replace(u'.', formatSettings().decimalSeparator);
    return s;
}

QString FormatarNumero(double valor, const QString& padrao) {
    const FormatSettings& f = formatSettings();
    const qsizetype ponto = padrao.indexOf(u'.');
    const QString inteira = ponto < 0 ? padrao : padrao.left(ponto);
    const QString decimal = ponto < 0 ? QString() : padrao.mid(ponto + 1);
    int casas = 0;
    int casasObrigatorias = 0;
    for (QChar c : decimal) {
        if (c == u'0') {
            ++casas;
            casasObrigatorias = casas;
        } else if (c == u'#') {
            ++casas;
        }
    }
    int digitosMinimos = 0;
    for (QChar c : inteira) digitosMinimos += c == u'0' ? 1 : 0;
    const bool agrupar = inteira.contains(u',');

    // With "#,##0.00", casas is 2 and escala 100: 1234.5 becomes "1234.50" here and "1.234,50" at
    // the end.
    const double escala = std::pow(10.0, casas);
    const double arredondado = std::round(std::fabs(valor) * escala) / escala;
    QString numero = QString::number(arredondado, 'f', casas);
    QString parteInteira = numero.section(u'.', 0, 0);
    QString parteDecimal = casas > 0 ? numero.section(u'.', 1, 1) : QString();
    while (parteDecimal.size() > casasObrigatorias && parteDecimal.endsWith(u'0')) parteDecimal.chop(1);
    if (parteInteira == u"0" && digitosMinimos == 0) parteInteira.clear();
    while (parteInteira.size() < digitosMinimos) parteInteira.prepend(u'0');
    if (agrupar) {
        // Inserting from the right keeps the remaining positions valid: "1234567" gets separators
        // at 4, then at 1.
        for (qsizetype i = parteInteira.size() - 3; i > 0; i -= 3) parteInteira.insert(i, f.thousandSeparator);
    }
    // Characters of the pattern that are no digit places are kept around the number.
    QString prefixo;
    QString sufixo;
    for (QChar c : inteira) {
        if (c != u'0' && c != u'#' && c != u',') prefixo += c;
    }
    for (QChar c : decimal) {
        if (c != u'0' && c != u'#') sufixo += c;
    }
    QString saida = prefixo + parteInteira;
    if (!parteDecimal.isEmpty()) saida += f.decimalSeparator + parteDecimal;
    saida += sufixo;
    // The rounded value decides the sign, so -0.001 with two places gives "0,00".
    if (valor < 0 && arredondado != 0) saida.prepend(u'-');
    return saida;
}
