/*
 * Checks which name a station takes: the ClientName environment variable when it is usable,
 * otherwise the computer's own name. Each table row sets or unsets the variable, calls
 * NomeEstacao() and compares the result with the row's text or with computador(). The variable
 * belongs to the whole process, so it is cleared after each row.
 */
#include <gtest/gtest.h>

#include <QSysInfo>

#include "database/U_Estacao.h"
#include "platform/Text.h"

namespace {

// The host name up to its first dot, cut to 15 characters. Only ASCII letters are raised, as in
// the row where "estação 2" becomes "ESTAçãO 2".
QString computador() { return upperAscii(QSysInfo::machineHostName().section(u'.', 0, 0).left(15)); }

struct Case {
    // When usesComputer is true, expected is not looked at, as the name depends on the machine.
    const char* clientName;  // nullptr: not set
    bool usesComputer;
    QString expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << (c.clientName ? c.clientName : "(unset)"); }

class NomeEstacaoTest : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override { qunsetenv("ClientName"); }
};

TEST_P(NomeEstacaoTest, PrefersUsableClientName) {
    const Case& c = GetParam();
    if (c.clientName) {
        qputenv("ClientName", QByteArray(c.clientName));
    } else {
        qunsetenv("ClientName");
    }
    EXPECT_EQ(NomeEstacao(), c.usesComputer ? computador() : c.expected);
}

// Length counts without the outer blanks: "  ab  " and "abc" are refused, while " pc01 " has four
// characters left and is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, NomeEstacaoTest,
    ::testing::Values(Case{nullptr, true, {}},
                      Case{"", true, {}},
                      Case{"Console", true, {}},
                      Case{"MS Sans Serif", true, {}},
                      Case{"abc", true, {}},
                      Case{"    ", true, {}},
                      Case{"  ab  ", true, {}},
                      Case{"esta?cao", true, {}},
                      Case{"estac\xc3\xbf", true, {}},  // "ÿ"
                      Case{"console", false, QStringLiteral("CONSOLE")},  // the comparison is case-sensitive
                      Case{"balanca01", false, QStringLiteral("BALANCA01")},
                      Case{"estação 2", false, QStringLiteral("ESTAçãO 2")},
                      Case{" pc01 ", false, QStringLiteral(" PC01 ")}));  // kept as read, blanks included

TEST(NomeEstacaoComputador, IsAtMostFifteenCharactersInUpperCase) {
    qunsetenv("ClientName");
    const QString nome = NomeEstacao();
    EXPECT_FALSE(nome.isEmpty());
    EXPECT_LE(nome.size(), 15);
    EXPECT_EQ(nome, upperAscii(nome));
}

}  // namespace
