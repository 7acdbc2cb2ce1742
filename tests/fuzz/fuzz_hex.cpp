// libFuzzer target for HexParaTexto: any bytes decode without harm, and the hexadecimal UTF-16LE
// text of any string, in either case of digits, decodes back to the string.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "database/U_BancoDados.h"
#include "tests/fuzz/Invariante.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (HexParaTexto(bytes).size() > bytes.size() / 4) fail("four digits make one character");

    // The same bytes as UTF-16 code units, written as the database writes them.
    QString original;
    for (size_t i = 0; i + 1 < size; i += 2) original.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));
    QByteArray hex;
    for (const QChar c : original) {
        const char16_t u = c.unicode();
        hex += QByteArray::number(u & 0xFF, 16).rightJustified(2, '0');
        hex += QByteArray::number(u >> 8, 16).rightJustified(2, '0');
    }
    if (size % 2) hex = hex.toUpper();
    if (HexParaTexto(hex) != original) fail("hexadecimal UTF-16LE decodes back");
    // A pair that is no hexadecimal number ends the text there.
    if (HexParaTexto(hex + "zz" + hex) != original) fail("the text ends at the first pair that is no number");
    return 0;
}
