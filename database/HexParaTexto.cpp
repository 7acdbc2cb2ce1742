// Kept apart from the lookups: the label templates decode with it and need no database.
#include "U_BancoDados.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

QString HexParaTexto(const QByteArray& hex) {
    const qsizetype byteCount = hex.size() / 2;
    QByteArray bytes;
    bytes.reserve(byteCount);
    for (qsizetype i = 0; i < byteCount; ++i) {
        const int high = hexDigit(hex[2 * i]);
        const int low = hexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) break;  // the text ends at the first pair that is no hexadecimal number
        bytes.append(char(high * 16 + low));
    }
    QString out;
    const qsizetype chars = bytes.size() / 2;
    out.reserve(chars);
    for (qsizetype i = 0; i < chars; ++i) {
        const auto lo = static_cast<unsigned char>(bytes[2 * i]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
        out.append(QChar(char16_t(lo | (hi << 8))));
    }
    return out;
}
