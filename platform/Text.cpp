/*
 * Cleans up text by comparing UTF-16 codes, without locale rules; a text of nothing but blanks is
 * trimmed to empty.
 */
#include "Text.h"

QString upperAscii(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - u'a' + u'A');
    }
    return out;
}

QString AparaControle(const QString& texto) {
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto[inicio].unicode() <= 32) ++inicio;
    while (fim > inicio && texto[fim - 1].unicode() <= 32) --fim;
    return texto.mid(inicio, fim - inicio);
}
