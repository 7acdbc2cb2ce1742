#include "ZplBarcodes.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include <QChar>
#include <QList>

#include <zint.h>

namespace zpl {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

/// Encodes with zint at one pixel per module and keeps the modules only.
Symbol encode(int symbology, int inputMode, const QByteArray& data, int option1 = -1, int option2 = 0,
              int option3 = 0) {
    Symbol result;
    std::unique_ptr<zint_symbol, SymbolDeleter> s(ZBarcode_Create());
    if (!s) {
        result.error = QStringLiteral("out of memory");
        return result;
    }
    s->symbology = symbology;
    s->input_mode = inputMode;
    s->option_1 = option1;
    s->option_2 = option2;
    s->option_3 = option3;
    s->scale = 0.5f;  // zint's raster draws two pixels per module at scale 1
    s->show_hrt = 0;
    const int rc = ZBarcode_Encode_and_Buffer(s.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                              int(data.size()), 0);
    if (rc >= ZINT_ERROR || !s->bitmap) {
        result.error = QString::fromLatin1(s->errtxt);
        if (result.error.isEmpty()) result.error = QStringLiteral("zint error %1").arg(rc);
        return result;
    }
    result.text = QString::fromUtf8(reinterpret_cast<const char*>(s->text));

    const int w = s->bitmap_width;
    const bool linear = s->rows <= 1;
    const int h = linear ? 1 : s->bitmap_height;
    int first = 0;
    int last = w - 1;
    auto dark = [&](int x, int y) { return s->bitmap[(std::ptrdiff_t(y) * w + x) * 3] < 128; };
    if (linear) {
        // EAN leaves room for its digits on either side: keep the bars only.
        while (first < w && !dark(first, 0)) ++first;
        while (last > first && !dark(last, 0)) --last;
        if (first >= w) {
            result.error = QStringLiteral("empty symbol");
            return result;
        }
    }
    QImage img(last - first + 1, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        uchar* line = img.scanLine(y);
        for (int x = first; x <= last; ++x) line[x - first] = dark(x, y) ? 0 : 255;
    }
    result.modules = img;
    return result;
}

bool allDigits(const QByteArray& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// GS1 application identifiers whose data has a predefined length, by their first two digits:
/// the identifier's own length and its data's. Any other identifier runs to the next FNC1.
struct FixedAi {
    const char* prefix;
    int aiLength;
    int dataLength;
};
constexpr FixedAi kFixedAis[] = {
    {"00", 2, 18}, {"01", 2, 14}, {"02", 2, 14}, {"03", 2, 14}, {"04", 2, 16}, {"11", 2, 6},
    {"12", 2, 6},  {"13", 2, 6},  {"14", 2, 6},  {"15", 2, 6},  {"16", 2, 6},  {"17", 2, 6},
    {"18", 2, 6},  {"19", 2, 6},  {"20", 2, 2},  {"31", 4, 6},  {"32", 4, 6},  {"33", 4, 6},
    {"34", 4, 6},  {"35", 4, 6},  {"36", 4, 6},  {"41", 3, 13},
};

/// zint takes GS1 data as bracketed identifiers and places the FNC1 separators itself; each
/// FNC1-separated run of the printer's data becomes its identifiers in brackets.
QByteArray bracketed(const QList<QByteArray>& runs) {
    QByteArray out;
    for (const QByteArray& run : runs) {
        qsizetype pos = 0;
        while (pos < run.size()) {
            const QByteArray prefix = run.mid(pos, 2);
            const FixedAi* fixed = nullptr;
            for (const FixedAi& f : kFixedAis) {
                if (prefix == f.prefix) fixed = &f;
            }
            if (fixed && run.size() - pos >= fixed->aiLength + fixed->dataLength) {
                out += '[' + run.mid(pos, fixed->aiLength) + ']' + run.mid(pos + fixed->aiLength, fixed->dataLength);
                pos += fixed->aiLength + fixed->dataLength;
            } else {
                out += '[' + run.mid(pos, 2) + ']' + run.mid(pos + 2);
                pos = run.size();
            }
        }
    }
    return out;
}

}  // namespace

Symbol encodeCode128(const QByteArray& data, char mode) {
    if (mode == 'D') {
        Symbol s = encode(BARCODE_GS1_128, GS1_MODE | GS1PARENS_MODE | GS1NOCHECK_MODE, data);
        if (!s.modules.isNull()) s.text = QString::fromLatin1(data);
        return s;
    }
    QByteArray plain;
    QList<QByteArray> runs{QByteArray()};
    bool gs1 = false;
    bool subsetBOnly = true;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c != '>' || i + 1 >= data.size()) {
            plain += c;
            runs.last() += c;
            continue;
        }
        const char code = data[++i];
        switch (code) {
            case '<':
            case '0':
                plain += '>';
                runs.last() += '>';
                break;
            case '=':
                plain += '~';
                runs.last() += '~';
                break;
            case '8':
                if (plain.isEmpty() && runs.size() == 1) {
                    gs1 = true;
                } else if (gs1) {
                    runs.append(QByteArray());
                }
                break;
            case ':':
                break;
            default:  // start A or C, a change of subset, or a function the encoder places itself
                subsetBOnly = false;
                break;
        }
    }
    if (gs1) {
        runs.removeAll(QByteArray());
        Symbol s = encode(BARCODE_GS1_128, GS1_MODE | GS1NOCHECK_MODE, bracketed(runs));
        if (!s.modules.isNull()) s.text = QString::fromLatin1(plain);
        return s;
    }
    // Without invocation codes the printer stays in subset B; zint's plain Code 128 would switch
    // to C for digits and draw a shorter symbol than the printer.
    const int symbology = mode == 'N' && subsetBOnly ? BARCODE_CODE128B : BARCODE_CODE128;
    Symbol s = encode(symbology, DATA_MODE, plain);
    if (!s.modules.isNull()) s.text = QString::fromLatin1(plain);
    return s;
}

Symbol encodeEan13(const QByteArray& data) {
    QByteArray digits = data.left(12);
    if (!allDigits(digits)) return Symbol{QImage(), QString(), QStringLiteral("EAN-13 takes digits only")};
    digits = digits.rightJustified(12, '0');
    return encode(BARCODE_EANX, DATA_MODE, digits);
}

Symbol encodeInterleaved2of5(const QByteArray& data, bool checkDigit) {
    if (data.isEmpty() || !allDigits(data)) {
        return Symbol{QImage(), QString(), QStringLiteral("Interleaved 2 of 5 takes digits only")};
    }
    return encode(BARCODE_C25INTER, DATA_MODE, data, -1, checkDigit ? 1 : 0);
}

Symbol encodeDataMatrix(const QByteArray& data) {
    // The printer's ^BX draws square symbols unless told otherwise.
    return encode(BARCODE_DATAMATRIX, DATA_MODE, data, -1, 0, DM_SQUARE);
}

Symbol encodeQr(const QByteArray& data, char defaultCorrection) {
    char correction = defaultCorrection;
    QByteArray payload = data;
    const qsizetype comma = data.indexOf(',');
    if (comma >= 0 && comma <= 2) {
        const QByteArray head = data.left(comma).toUpper();
        if (!head.isEmpty() && QByteArray("HQML").contains(head[0])) correction = head[0];
        payload = data.mid(comma + 1);
        if (head.size() == 2 && head[1] == 'M' && !payload.isEmpty()) {
            const char charMode = char(QChar::toUpper(uchar(payload[0])));
            payload = payload.mid(charMode == 'B' ? 5 : 1);
        }
    }
    const int level = correction == 'L' ? 1 : correction == 'M' ? 2 : correction == 'H' ? 4 : 3;
    Symbol s = encode(BARCODE_QRCODE, DATA_MODE, payload, level);
    if (!s.modules.isNull()) s.text = QString::fromUtf8(payload);
    return s;
}

}  // namespace zpl
