#include <gtest/gtest.h>

#include "database/U_BancoDados.h"

namespace {

struct Case {
    const char* hex;
    QString text;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.hex; }

class HexParaTextoTest : public ::testing::TestWithParam<Case> {};

TEST_P(HexParaTextoTest, DecodesUtf16LittleEndianDigits) {
    EXPECT_EQ(HexParaTexto(GetParam().hex), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HexParaTextoTest,
    ::testing::Values(Case{"41004200", QStringLiteral("AB")},
                      Case{"410042", QStringLiteral("A")},       // three bytes make one code unit
                      Case{"4100420", QStringLiteral("A")},      // an odd trailing digit is ignored
                      Case{"4", QString()},
                      Case{"", QString()},
                      Case{"e700e300", QStringLiteral("çã")},     // lower-case digits
                      Case{"ac20", QString(QChar(0x20AC))},        // euro sign: high byte second
                      Case{"4100zz0042004300", QStringLiteral("A")},  // decoding stops at the first bad pair
                      Case{"zz00", QString()}));

}  // namespace
