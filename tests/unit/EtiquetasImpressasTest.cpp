/*
 * Checks the store that keeps printed labels as files by day and box number: writing again
 * replaces the label, and a number unfit as a file name stores nothing. The fixture points the
 * data directory at a temporary folder, which has to happen before the first Guardar or Ler.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "station/EtiquetasImpressas.h"

namespace {

class EtiquetasImpressasTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dados.isValid());
        qputenv("XDG_DATA_HOME", m_dados.path().toLocal8Bit());
    }
    void TearDown() override { qunsetenv("XDG_DATA_HOME"); }

    QTemporaryDir m_dados;
    const QDate m_dia{2026, 3, 4};
};

TEST_F(EtiquetasImpressasTest, ALabelPrintedAgainReplacesTheKeptOneAndLeavesNothingElse) {
    etiquetas_impressas::Guardar(m_dia, QStringLiteral("000123"), "^XA^FDprimeira^FS^XZ");
    // The blanks around the number are dropped, so this reaches the same file; listing hidden
    // files too would reveal a leftover temporary one.
    etiquetas_impressas::Guardar(m_dia, QStringLiteral(" 000123 "), "^XA^FDsegunda^FS^XZ");
    EXPECT_EQ(etiquetas_impressas::Ler(m_dia, QStringLiteral("000123")), QByteArray("^XA^FDsegunda^FS^XZ"));
    EXPECT_EQ(QDir(etiquetas_impressas::Pasta(m_dia)).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("000123.zpl")});
}

TEST_F(EtiquetasImpressasTest, ABoxNumberThatIsNoPlainNameIsNotKept) {
    for (const char* numero : {"../000123", "a/b", "", "ISENTO DA CAIXA", "000123.zpl"}) {
        etiquetas_impressas::Guardar(m_dia, QString::fromUtf8(numero), "^XA^XZ");
        EXPECT_TRUE(etiquetas_impressas::Ler(m_dia, QString::fromUtf8(numero)).isEmpty()) << numero;
    }
    // "../000123" could land outside the day's folder, so the root is checked as well.
    EXPECT_TRUE(QDir(m_dados.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    const QDir pasta(etiquetas_impressas::Pasta(m_dia));
    EXPECT_TRUE(!pasta.exists() || pasta.entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
