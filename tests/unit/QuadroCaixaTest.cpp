#include <gtest/gtest.h>

#include "platform/Formats.h"
#include "station/QuadroCaixa.h"

namespace {

struct Case {
    const char* mensagem;
    const char* quadro;  ///< the composed frame, or the message itself when refused
    int erro;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.mensagem; }

class AplipackTest : public ::testing::TestWithParam<Case> {};

TEST_P(AplipackTest, ComposesTheFrameOrRefusesTheMessage) {
    formatSettings().decimalSeparator = u',';
    const quadro::Aplipack a = quadro::comporAplipack(QString::fromLatin1(GetParam().mensagem));
    EXPECT_EQ(a.erro, GetParam().erro);
    EXPECT_EQ(a.quadro, QString::fromLatin1(GetParam().quadro));
}

// Positions: 3-9 box, 11-16 product, 17-19 copied, 21-25 weight in kilograms.
INSTANTIATE_TEST_SUITE_P(
    Cases, AplipackTest,
    ::testing::Values(Case{"AB1234567X001234001 12.34", "0000012340001234567R1001%12340g", 0},
                      Case{"AB0000000X001234001 12.34", "0000012340000000000R1001%12340g", 0},
                      Case{"AB000000", "AB000000", 1},
                      Case{"AB1234567X001234001 00000", "AB1234567X001234001 00000", 2},
                      Case{"AB1234567X001234001 12a34", "AB1234567X001234001 12a34", 2},
                      // Grams beyond any number: missing, not a weight of "inf".
                      Case{"AB1234567X001234001 9e306", "AB1234567X001234001 9e306", 2},
                      Case{"AB1234567X001234001 1e300", "0000012340001234567R1001%1e+303g", 0},
                      // A message cut inside its weight (the rest arrives apart) weighs nothing.
                      Case{"AB1234567X001234001 12.", "AB1234567X001234001 12.", 2}));

}  // namespace
