// Every barcode the renderer draws is read back from the label's picture, at each resolution
// the plant's printers have, to the exact data the printer would encode.
#include <gtest/gtest.h>

#include <memory>

#include <zint.h>
#include <QImage>

#include "ZplRenderer.h"
#include "ZplTestSupport.h"

namespace {

using zpltest::decode;

struct BarcodeCase {
    const char* name;
    // Both marks are replaced for each resolution before rendering, so one case serves them all.
    // For QR codes %1 is the magnification, and %2 is not used.
    const char* field;  ///< the barcode command and its data; %1 module width, %2 bar height in dots
    const char* type;   ///< as zbar names it
    QByteArray expected;
};

void PrintTo(const BarcodeCase& c, std::ostream* os) {
    *os << c.name;
}

// The expected text is what the symbol holds, not what the field says. EAN-13 gains its check
// digit, and "12345" is first padded to twelve digits: 000000012345, then 7. Interleaved 2 of 5
// needs an even count, so 1234567 gets a leading zero, or the check digit 0 when one is asked for.
// In the GS1 case the leading FNC1 yields no character, while the later one is read as \x1d.
const BarcodeCase kCases[] = {
    {"code128_plain", "^BY%1^BCN,%2,Y,N,N^FDABC-123 xyz^FS", "CODE-128", "ABC-123 xyz"},
    {"code128_digits_subset_b", "^BY%1^BCN,%2,Y,N,N^FD2612150001234^FS", "CODE-128", "2612150001234"},
    {"code128_start_c", "^BY%1^BCN,%2,N,N,N^FD>;1234567890^FS", "CODE-128", "1234567890"},
    {"code128_start_b_then_c", "^BY%1^BCN,%2,Y,N,N^FD>:AB>5123456^FS", "CODE-128", "AB123456"},
    {"code128_start_a_then_b", "^BY%1^BCN,%2,Y,N,N^FD>9ABC>6xy^FS", "CODE-128", "ABCxy"},
    {"code128_control_character", "^BY%1^BCN,%2,N,N,N^FH^FDA_09B^FS", "CODE-128", "A\tB"},
    {"code128_escaped_greater", "^BY%1^BCN,%2,Y,N,N^FDA><B^FS", "CODE-128", "A>B"},
    {"code128_automatic", "^BY%1^BCN,%2,Y,N,N,A^FDLOT 20261215 A^FS", "CODE-128", "LOT 20261215 A"},
    {"code128_turned", "^BY%1^BCR,%2,Y,N,N^FDTURNED 42^FS", "CODE-128", "TURNED 42"},
    {"code128_upside_down", "^BY%1^BCI,%2,Y,N,N^FDUPSIDE 7^FS", "CODE-128", "UPSIDE 7"},
    // GS1-128: FNC1 first, a fixed-length identifier (02), a variable one (10) closed by FNC1, then (37).
    {"gs1_128_fnc1", "^BY%1^BCN,%2,Y,N,N^FD>;>80217891234567891>610ABC>8>53712^FS", "CODE-128",
     "0217891234567891"
     "10ABC\x1d"
     "3712"},
    {"gs1_128_mode_d", "^BY%1^BCN,%2,Y,N,N,D^FD(01)17891234567891(3103)019010^FS", "CODE-128",
     "01178912345678913103019010"},
    {"ean13", "^BY%1^BEN,%2,Y,N^FD789123456789^FS", "EAN-13", "7891234567895"},
    {"ean13_short_padded", "^BY%1^BEN,%2,Y,N^FD12345^FS", "EAN-13", "0000000123457"},
    {"i2of5_even", "^BY%1,3.0^B2N,%2,Y,N,N^FD12345678^FS", "I2/5", "12345678"},
    {"i2of5_odd_padded", "^BY%1,2.5^B2N,%2,Y,N,N^FD1234567^FS", "I2/5", "01234567"},
    {"i2of5_check_digit", "^BY%1,2.0^B2N,%2,Y,N,Y^FD1234567^FS", "I2/5", "12345670"},
    {"qr_automatic", "^BQN,2,%1^FDQA,Hello ZPL 123^FS", "QR-Code", "Hello ZPL 123"},
    {"qr_manual_alphanumeric", "^BQN,2,%1^FDHM,AHELLO WORLD^FS", "QR-Code", "HELLO WORLD"},
    {"qr_utf8", "^CI28^BQN,2,%1^FDLA,Frigorífico ção^FS", "QR-Code", "Frigorífico ção"},
};

struct Resolution {
    int dotsPerMm;
    int module;  ///< ^BY module width the plant's templates use at this resolution
};
void PrintTo(const Resolution& r, std::ostream* os) {
    *os << r.dotsPerMm << " dots/mm";
}

// The module is a quarter of a millimetre in each pair: 2/8, 3/12 and 6/24.
const Resolution kResolutions[] = {{8, 2}, {12, 3}, {24, 6}};

class BarcodeReadBack : public ::testing::TestWithParam<std::tuple<BarcodeCase, Resolution>> {};

// Builds a label around the field, renders it and hands the picture to the decoder, so both the
// encoding and the drawing of the bars have to be right.
TEST_P(BarcodeReadBack, DecodesToThePrintedData) {
    const auto& [c, res] = GetParam();
    // Bars are 40 modules high: 80, 120 and 240 dots, or 10 mm at each resolution.
    const QString field = QString::fromUtf8(c.field)
                              .replace(QLatin1String("%1"), QString::number(res.module))
                              .replace(QLatin1String("%2"), QString::number(res.module * 40));
    // A label 100 mm square with the field 20 mm from its top and left edges, which leaves the
    // white margin a reader needs. At 8 dots/mm that is 800 dots and an origin of 160.
    const QByteArray zpl = "^XA^PW" + QByteArray::number(res.dotsPerMm * 100) + "^LL" +
                           QByteArray::number(res.dotsPerMm * 100) + "^FO" + QByteArray::number(res.dotsPerMm * 20) +
                           "," + QByteArray::number(res.dotsPerMm * 20) + field.toUtf8() + "^XZ";
    const zpl::Rendering r = zpl::render(zpl, res.dotsPerMm);
    ASSERT_EQ(r.labels.size(), 1);
    EXPECT_TRUE(r.unknownCommands.isEmpty()) << r.unknownCommands.join(u' ').toStdString();
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join(u'\n').toStdString();
    const auto found = decode(r.labels[0]);
    // Exactly one symbol: none means unreadable bars, and a second would mean that something else
    // in the picture reads as a code.
    ASSERT_EQ(found.size(), 1u) << zpl.toStdString();
    EXPECT_EQ(found[0].type.toStdString(), c.type);
    EXPECT_EQ(found[0].data.toStdString(), c.expected.toStdString()) << zpl.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Zpl, BarcodeReadBack,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::ValuesIn(kResolutions)),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them unique, so the case's name is joined with the
                             // resolution, as in ean13_8dpmm.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param).dotsPerMm) + "dpmm";
                         });

// zint allocates the symbol in C, so it has to go back through zint's own function; the owner in
// zintDataMatrix does this on each way out.
struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

/// zint's own modules of a DataMatrix, one bool a module, row by row.
std::vector<std::vector<bool>> zintDataMatrix(const QByteArray& data) {
    std::unique_ptr<zint_symbol, SymbolDeleter> s(ZBarcode_Create());
    s->symbology = BARCODE_DATAMATRIX;
    s->option_3 = DM_SQUARE;  // the printer's default shape
    // zint draws two pixels a module at scale 1, so one half gives one pixel a module and the
    // bitmap can be read as the matrix itself.
    s->scale = 0.5f;
    // Codes below ZINT_ERROR are success or warnings, for which zint still makes the symbol.
    EXPECT_LT(ZBarcode_Encode_and_Buffer(s.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                         int(data.size()), 0),
              ZINT_ERROR);
    std::vector<std::vector<bool>> m(std::size_t(s->bitmap_height), std::vector<bool>(std::size_t(s->bitmap_width)));
    for (int y = 0; y < s->bitmap_height; ++y) {
        // The bitmap has three bytes a pixel, so the index is multiplied by 3 and the first byte
        // decides: below 128 is a dark module.
        for (int x = 0; x < s->bitmap_width; ++x) m[y][x] = s->bitmap[(y * s->bitmap_width + x) * 3] < 128;
    }
    return m;
}

class DataMatrixModules : public ::testing::TestWithParam<Resolution> {};

// zbar does not read DataMatrix: the picture is sampled module by module and compared with what
// zint encodes for the same data.
TEST_P(DataMatrixModules, MatchZintsEncoding) {
    const Resolution res = GetParam();
    const QByteArray data = "01178912345678911026121501234";
    const int module = res.module * 2;
    // The origin is no multiple of the module size (4, 6 or 12 dots), so a symbol snapped to a
    // module grid would be found out.
    const int x0 = 37;
    const int y0 = 53;
    const QByteArray zpl = "^XA^PW600^LL600^FO" + QByteArray::number(x0) + "," + QByteArray::number(y0) + "^BXN," +
                           QByteArray::number(module) + ",200^FD" + data + "^FS^XZ";
    const zpl::Rendering r = zpl::render(zpl, res.dotsPerMm);
    ASSERT_EQ(r.labels.size(), 1);
    const QImage picture = zpltest::grey(r.labels[0]);
    const auto expected = zintDataMatrix(data);
    ASSERT_FALSE(expected.empty());
    for (std::size_t y = 0; y < expected.size(); ++y) {
        for (std::size_t x = 0; x < expected[y].size(); ++x) {
            // The centre of each module.
            const int px = x0 + int(x) * module + module / 2;
            // With 4-dot modules, row 3 is sampled at 53 + 12 + 2 = 67. Sampling the middle keeps
            // the check away from the edges between modules.
            const int py = y0 + int(y) * module + module / 2;
            ASSERT_EQ(zpltest::isDark(picture, px, py), bool(expected[y][x])) << "module " << x << "," << y;
        }
    }
    // Nothing drawn outside the symbol.
    EXPECT_EQ(expected.size(), expected[0].size()) << "square";
    // The area the symbol should cover. If the whole picture has as many dark pixels as this area,
    // none lie outside it.
    const QRect symbol(x0, y0, int(expected[0].size()) * module, int(expected.size()) * module);
    EXPECT_EQ(zpltest::darkPixels(picture), zpltest::darkPixels(picture, symbol));
}

INSTANTIATE_TEST_SUITE_P(Zpl, DataMatrixModules, ::testing::ValuesIn(kResolutions),
                         [](const auto& info) { return std::to_string(info.param.dotsPerMm) + "dpmm"; });

// Letters cannot go into EAN-13 or Interleaved 2 of 5. Each of the two fields must report one
// problem and draw nothing, and the label itself must still come out.
TEST(ZplBarcodes, RefusedDataIsAProblemNotACrash) {
    const zpl::Rendering r = zpl::render("^XA^FO10,10^BEN,50^FDABC^FS^FO10,100^B2N,50^FD12X4^FS^XZ", 8);
    ASSERT_EQ(r.labels.size(), 1);
    EXPECT_EQ(r.problems.size(), 2) << r.problems.join(u'\n').toStdString();
    EXPECT_EQ(zpltest::darkPixels(r.labels[0]), 0);
}

}  // namespace
