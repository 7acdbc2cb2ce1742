// Rendered labels compared with the pictures kept in expected/: the plant's demo labels filled
// with sample values (data/), and a table of small formats, one feature each. A few dots may
// differ (font rasterising across Qt versions); a moved, missing or misshapen field does not pass.
// KORVA_ZPL_REGENERATE=1 writes the pictures anew: look at them before committing them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontDatabase>
#include <QImage>

#include "ZplRenderer.h"
#include "ZplTestSupport.h"

namespace {

// Renders each case in a table and compares the result with the stored PNG of the same name, as
// one generated test a case. The name ties the parts together: it selects the ZPL file when a case
// carries no ZPL of its own, the expected picture, and the name the test is listed under. With
// KORVA_ZPL_REGENERATE set to 1 the test saves its rendering as the new expected picture and skips
// the comparison. The installed fonts are checked by a test of their own.
struct PictureCase {
    // Two names must differ in more than dashes against underscores, since the test name turns one
    // into the other.
    const char* name;
    // The value the renderer gets; the 8, 12 or 24 at the end of a name is only text.
    int dotsPerMm;
    QByteArray zpl;  ///< empty: data/<name>.zpl
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PictureCase. Failures then show the case's name instead of its raw bytes.
void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

// A new row fails until its picture exists in expected/, so regenerate after adding one. Renaming
// a row means renaming its picture, and its file in data/ if it has one.
const PictureCase kCases[] = {
    {"caixa-8", 8, {}},
    {"caixa-12", 12, {}},
    {"caixa-24", 24, {}},
    {"erro-8", 8, {}},
    {"erro-12", 12, {}},
    {"erro-24", 24, {}},
    {"text-orientations", 8,
     "^XA^PW400^LL300^FO20,20^A0N,30,30^FDNormal^FS^FO360,20^A0R,30,30^FDRotated^FS"
     "^FO200,250^A0I,30,30^FDInverted^FS^FO20,70^A0B,30,30^FDBottom^FS^FO100,100^GB4,4,4^FS"
     "^FO100,100^A0N,24,48^FDWide^FS^FO100,140^A0N,48,20^FDTall^FS^XZ"},
    {"text-baseline", 8,
     "^XA^PW400^LL200^FO10,60^GB380,1,1^FS^FT20,60^A0N,40,40^FDBaseline gjp^FS"
     "^FO10,150^GB380,1,1^FS^FT300,150^A0R,30,30^FDUp^FS^XZ"},
    {"text-blocks", 8,
     "^XA^PW600^LL420^CI28"
     "^FO10,10^GB280,130,1^FS^FO10,10^A0N,24,24^FB280,5,0,L^FDEsquerda: texto que quebra em varias linhas^FS"
     "^FO310,10^GB280,130,1^FS^FO310,10^A0N,24,24^FB280,5,0,C^FDCentro: texto que quebra em varias linhas^FS"
     "^FO10,150^GB280,130,1^FS^FO10,150^A0N,24,24^FB280,5,4,R^FDDireita: texto que quebra em varias linhas^FS"
     "^FO310,150^GB280,130,1^FS^FO310,150^A0N,24,24^FB280,5,0,J^FDJustificado: texto que quebra em varias "
     "linhas^FS^FO10,290^GB580,60,1^FS^FO10,290^A0N,24,24^FB580,2,0,L,30^FDPrimeira\\&segunda linha "
     "recuada depois de uma quebra\\&terceira, sobre a segunda^FS"
     "^FO10,360^A0N,24,24^FB100,2,0,L^FDPalavraLongaQueNaoCabe^FS^XZ"},
    {"reverse", 8,
     "^XA^PW400^LL200^FO20,20^GB200,80,80^FS^FO40,40^FR^A0N,50,50^FDREVERSO^FS"
     "^FO20,120^GB160,60,3,B,4^FS^FO100,110^FR^GB200,40,40^FS^XZ"},
    {"graphics", 8,
     "^XA^PW400^LL300^FO10,10^GB120,80,6^FS^FO150,10^GB120,80,6,B,5^FS^FO290,10^GB100,80,80^FS"
     "^FO310,30^GB60,40,40,W^FS^FO10,110^GC80,4^FS^FO110,110^GC80,80^FS^FO210,110^GE170,80,5^FS"
     "^FO10,210^GD80,80,6,B,R^FS^FO110,210^GD80,80,6,B,L^FS^FO210,210^GB170,80,2,B,8^FS^XZ"},
    {"fonts", 8,
     "^XA^PW400^LL300^FO10,10^FDDefault A^FS^CFD,36^FO10,30^FDDefault D^FS^FO10,80^AAN,18,10^FDFont A 2x^FS"
     "^FO10,110^ADN,18,10^FDFont D^FS^FO10,140^AEN,28,15^FDFont E^FS^FO10,180^AHN,21,13^FDFont H^FS"
     "^FO10,220^A0N,40,30^FDFont 0^FS^FO200,220^A@N,40,40^FDFile^FS^XZ"},
    {"encodings", 8,
     "^XA^PW500^LL200^CI28^FO10,10^A0N,36,36^FDAção Mão Ñandú^FS^FO10,60^A0N,36,36^FH^FDHex _C3_A9 _5E _7E^FS"
     "^CI0^FO10,110^A0N,36,36^FH^FDLatin-1 _E7_E3o^FS^XZ"},
    {"home", 8, "^XA^PW300^LL200^LH50,40^FO0,0^GB100,60,4^FS^FO10,10^A0N,30,30^FDHome^FS^XZ"},
    {"barcodes-linear", 8,
     "^XA^PW600^LL700^BY2^FO20,20^BCN,80,Y,Y,N^FDABOVE-1234^FS^FO20,160^BCN,80,N,N,N^FD>;12345678^FS"
     "^FO20,270^BEN,80,Y,N^FD789123456789^FS^FO320,270^BY3,2.5^B2N,80,Y,N,N^FD1234567^FS"
     "^FO20,420^BY2^BCN,80,Y,N,N^FD>;>80217891234567891>610ABC^FS"
     "^FO20,560^BCN,80,Y,N,N,D^FD(01)17891234567891(3103)019010^FS^XZ"},
    {"barcodes-turned", 8,
     "^XA^PW500^LL500^BY2^FO20,20^BCR,80,Y,N,N^FDRIGHT^FS^FO150,20^BCB,80,Y,N,N^FDBOTTOM^FS"
     "^FO250,20^BCI,80,Y,N,N^FDINVERTED^FS^FT250,400^BCN,80,Y,N,N^FDFT^FS^XZ"},
    {"barcodes-matrix", 8,
     "^XA^PW500^LL300^FO20,20^BXN,6,200^FD0117891234567891^FS^FO200,20^BQN,2,4^FDQA,https://example.com/caixa^FS"
     "^FO20,200^BXR,4,200^FDTURNED^FS^FO380,20^BQN,2,3^FDHM,AHELLO^FS^XZ"},
};

// Without them Qt falls back to another font and every picture with text differs: say why.
TEST(ZplFonts, TheStandInFontsAreInstalled) {
    // An absent family gives an empty style list, so a missing font and a missing style both fail
    // here.
    EXPECT_TRUE(QFontDatabase::styles(QStringLiteral("DejaVu Sans")).contains(QLatin1String("Condensed Bold")))
        << "font 0 is drawn in DejaVu Sans Condensed Bold (fonts-dejavu-extra, installed by scripts/setup)";
    EXPECT_TRUE(QFontDatabase::styles(QStringLiteral("DejaVu Sans Mono")).contains(QLatin1String("Bold")))
        << "the bitmap fonts are drawn in DejaVu Sans Mono Bold (fonts-dejavu-core)";
}

// Carries only the parameter; the cases share no setup or state.
class Pictures : public ::testing::TestWithParam<PictureCase> {};

TEST_P(Pictures, MatchTheExpectedPicture) {
    const PictureCase& c = GetParam();
    const QByteArray zpl =
        c.zpl.isEmpty() ? zpltest::readTestFile(QStringLiteral("data/%1.zpl").arg(QLatin1String(c.name))) : c.zpl;
    // readTestFile returns empty bytes when the file cannot be read, so a missing data file stops
    // here and not later as a wrong label count.
    ASSERT_FALSE(zpl.isEmpty());
    const zpl::Rendering r = zpl::render(zpl, c.dotsPerMm);
    ASSERT_EQ(r.labels.size(), 1);
    // These two checks do not stop the test, so the picture is still compared, or written, after a
    // skipped command has been reported.
    EXPECT_TRUE(r.unknownCommands.isEmpty()) << r.unknownCommands.join(u' ').toStdString();
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join(u'\n').toStdString();

    const QString expectedPath = zpltest::testPath(QStringLiteral("expected/%1.png").arg(QLatin1String(c.name)));
    // An unset or non-numeric variable reads as 0, which means compare. A picture is written only
    // after the rendering gave exactly one label.
    if (qEnvironmentVariableIntValue("KORVA_ZPL_REGENERATE") == 1) {
        QDir().mkpath(zpltest::testPath(QStringLiteral("expected")));
        ASSERT_TRUE(r.labels[0].save(expectedPath, "PNG"));
        // Skipping leaves the test, so a regenerating run shows up as skipped and never as a
        // passed comparison.
        GTEST_SKIP() << "written " << expectedPath.toStdString();
    }
    const QImage expected(expectedPath);
    // A missing or unreadable PNG loads as a null image.
    ASSERT_FALSE(expected.isNull()) << expectedPath.toStdString();
    ASSERT_EQ(r.labels[0].size(), expected.size());
    const qint64 total = qint64(expected.width()) * expected.height();
    // One dot in a thousand may differ, but never fewer than 20 are allowed: a 400 by 300 label
    // has 120000 dots and allows 120, while one below 20000 dots keeps the 20.
    const qint64 tolerance = std::max<qint64>(20, total / 1000);
    EXPECT_LE(zpltest::differingPixels(r.labels[0], expected), tolerance);
}

// GoogleTest accepts only letters, digits and underscores in these names, so text-blocks runs as
// text_blocks.
INSTANTIATE_TEST_SUITE_P(Zpl, Pictures, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

}  // namespace
