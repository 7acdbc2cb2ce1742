// zpl-png as a user runs it: a ZPL file in, one PNG a label out, skipped commands named.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Starts the zpl-png program as a child process and checks its exit code, its error output and the
// PNG files it leaves beside the input in a temporary folder.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome zplPng(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(KORVA_ZPL_PNG_PATH), args);
    // False when the program could not start or ran longer than a minute. The failure is recorded
    // and whatever was gathered is still returned.
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(ZplPng, WritesOnePictureALabelAndNamesSkippedCommands) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile f(dir.filePath(QStringLiteral("duas.zpl")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The second label sets its own size; the first takes --size.
    f.write("^XA^FO0,0^GB10,10,10^FS^ZZ^XZ^XA^PW100^LL50^FO0,0^GB5,5,5^FS^XZ");
    // Closing writes out the buffered bytes before the other process reads the file.
    f.close();

    const Outcome r = zplPng({QStringLiteral("--dpmm"), QStringLiteral("12"), QStringLiteral("--size"),
                              QStringLiteral("60x40"), f.fileName()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("unknown command ^ZZ"))) << r.err.toStdString();
    const QImage first(dir.filePath(QStringLiteral("duas-1.png")));
    const QImage second(dir.filePath(QStringLiteral("duas-2.png")));
    EXPECT_EQ(first.size(), QSize(60, 40));
    EXPECT_EQ(second.size(), QSize(100, 50));
    // The box covers dots 0 to 9 both ways even at 12 dots a millimetre, as ZPL sizes are already
    // in dots; 30,20 is bare paper.
    EXPECT_EQ(qGray(first.pixel(5, 5)), 0);
    EXPECT_EQ(qGray(first.pixel(30, 20)), 255);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("duas-3.png"))));
}

TEST(ZplPng, RefusesBadArgumentsAndMissingFiles) {
    // No x.zpl is created here, so getting 2 and not the 1 of a missing file shows that bad
    // options are reported ahead of it.
    EXPECT_EQ(zplPng({QStringLiteral("--dpmm"), QStringLiteral("0"), QStringLiteral("x.zpl")}).exitCode, 2);
    EXPECT_EQ(zplPng({QStringLiteral("--size"), QStringLiteral("0x0"), QStringLiteral("x.zpl")}).exitCode, 2);
    EXPECT_EQ(zplPng({QStringLiteral("/nonexistent/label.zpl")}).exitCode, 1);
}

}  // namespace
