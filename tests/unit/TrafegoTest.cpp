// The traffic recording's file: its escaping, the size bound and rotation, a cut last line, and a
// disk that fails under it.
#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "peripherals/Trafego.h"

namespace {

using traffic::Record;
using traffic::Recorder;

// Sorted by name, which puts a day's rotated files, ending in a number such as ".001.txt", ahead
// of the day's own ".txt", because a digit sorts before a letter. The rotation test relies on
// this.
QStringList filesOf(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
}

// Takes each value through both layers: escape and unescape alone, then a whole line through
// formatLine and parseLine. A line break inside the data must not survive as one, or a record
// would spread over two lines.
TEST(TrafegoTest, BytesAreEscapedIntoOneLineAndBack) {
    struct Case {
        QByteArray bytes;
        QByteArray text;
    };
    // Printable ASCII stays as it is, a backslash is doubled and other bytes become \x with two
    // lower-case digits, so "ç" in UTF-8 turns into \xc3\xa7. Values with a NUL need the explicit
    // length, since a plain literal would end there.
    const Case cases[] = {
        {"AP2000001;101010012;18.50", "AP2000001;101010012;18.50"},
        {"200: Transação OK", "200: Transa\\xc3\\xa7\\xc3\\xa3o OK"},
        {QByteArray("\x02S018500\r", 9), "\\x02S018500\\x0d"},
        {QByteArray("a\nb\0c", 5), "a\\x0ab\\x00c"},
        {"C:\\x41", "C:\\\\x41"},  // a backslash that looks like an escape stays itself
        {"\x7f\xff", "\\x7f\\xff"},
        {" lead and trail ", " lead and trail "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(traffic::escape(c.bytes), c.text);
        QByteArray back;
        ASSERT_TRUE(traffic::unescape(c.text, back)) << c.text.constData();
        EXPECT_EQ(back, c.bytes);
        const Record r{QDateTime::currentDateTime(), QStringLiteral("leitor"), true, c.bytes};
        const QByteArray line = traffic::formatLine(r);
        ASSERT_TRUE(line.endsWith('\n'));
        EXPECT_EQ(line.count('\n'), 1);
        Record parsed;
        // parseLine takes the line without its line break, hence the chop.
        ASSERT_TRUE(traffic::parseLine(line.chopped(1), parsed)) << line.constData();
        EXPECT_EQ(parsed.data, c.bytes);
        EXPECT_EQ(parsed.link, u"leitor");
        EXPECT_TRUE(parsed.sent);
        // The clock's value has milliseconds, so the line must keep them for the times to be
        // equal.
        EXPECT_EQ(parsed.time, r.time);
    }
    // An unknown letter after the backslash, a single digit, nothing after the backslash, and a
    // digit that is not hexadecimal.
    for (const char* bad : {"a\\q", "a\\x4", "a\\", "\\xg0"}) {
        QByteArray out;
        EXPECT_FALSE(traffic::unescape(bad, out)) << bad;
    }
    Record r;
    // In turn: a comment, an empty line, an unknown direction, a time that cannot be read, and a
    // line that ends after the link.
    for (const char* notARecord : {"# comment", "", "2026-12-15T10:00:00.000 leitor XX abc", "yesterday leitor RX abc",
                                   "2026-12-15T10:00:00.000 leitor"}) {
        EXPECT_FALSE(traffic::parseLine(notARecord, r)) << notARecord;
    }
}

TEST(TrafegoTest, RecordsComeBackInOrderFromEveryLink) {
    QTemporaryDir folder;
    {
        // The inner block ends the recorder before the file is read; by then its records must have
        // been written, as nothing here calls flush().
        Recorder recorder({folder.path(), QStringLiteral("linha-1")});
        recorder.record(QStringLiteral("torfresma"), false, "0001010101030000001R1012%18500g");
        recorder.record(QStringLiteral("torfresma"), true, "200: Transação OK");
        recorder.record(QStringLiteral("balanca"), false, QByteArray("\x02S018500\r\x02", 10));
        recorder.record(QStringLiteral("leitor"), false, {});  // nothing received: no record
    }
    const QStringList files = filesOf(folder.path());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files.first(), QStringLiteral("linha-1-%1.txt").arg(QDate::currentDate().toString(Qt::ISODate)));
    const traffic::FileContents contents = traffic::readFile(QDir(folder.path()).filePath(files.first()));
    EXPECT_EQ(contents.badLines, 0);
    EXPECT_FALSE(contents.cutLast);
    ASSERT_EQ(contents.records.size(), 3);
    EXPECT_EQ(contents.records[0].link, u"torfresma");
    EXPECT_FALSE(contents.records[0].sent);
    EXPECT_TRUE(contents.records[1].sent);
    EXPECT_EQ(contents.records[1].data, QByteArray("200: Transação OK"));
    EXPECT_EQ(contents.records[2].data, QByteArray("\x02S018500\r\x02", 10));
    // Not strictly less: records made in quick succession can share a millisecond.
    EXPECT_LE(contents.records[0].time, contents.records[2].time);
}

TEST(TrafegoTest, FilesStayUnderTheBoundAndOnlyTheNewestAreKept) {
    QTemporaryDir folder;
    constexpr int kRecords = 200;
    {
        // At most 600 bytes a file and two rotated files kept. A line in the form used by the
        // cut-line test below takes 47 bytes with four digits of data, so about 12 fit in a file
        // and 200 records force many rotations.
        Recorder recorder({folder.path(), QStringLiteral("linha-3"), 600, 2});
        for (int i = 0; i < kRecords; ++i) {
            // Padding to four digits keeps the lines the same length, and toInt() below still
            // reads "0012" as 12.
            recorder.record(QStringLiteral("aplipack"), false, QByteArray::number(i).rightJustified(4, '0'));
            if (i % 7 == 0) recorder.flush();  // rotations inside a batch and between batches
        }
    }
    const QStringList files = filesOf(folder.path());
    // The day's file and the two newest rotated ones; another line's files are not counted.
    ASSERT_EQ(files.size(), 3) << files.join(' ').toStdString();
    QList<int> seen;
    // Oldest first: the rotated files by number, then the day's file.
    QStringList ordered = files.mid(0, 2);
    // The names come sorted, so the first two are the rotated files and the third is the day's;
    // the next check confirms that it carries no rotation number.
    ordered << files.at(2);
    EXPECT_FALSE(ordered.last().contains(QRegularExpression(QStringLiteral("\\.\\d{3}\\.txt$"))));
    for (const QString& name : ordered) {
        const QString path = QDir(folder.path()).filePath(name);
        EXPECT_LE(QFileInfo(path).size(), 600) << name.toStdString();
        const traffic::FileContents contents = traffic::readFile(path);
        EXPECT_EQ(contents.badLines, 0);
        for (const Record& r : contents.records) seen << r.data.toInt();
    }
    // What is left is the end of the recording, in order and without gaps.
    ASSERT_FALSE(seen.isEmpty());
    // The first number left depends on how many lines fit, so only the end and the steps of one
    // are fixed.
    EXPECT_EQ(seen.last(), kRecords - 1);
    for (qsizetype i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[i - 1] + 1);
}

// Works in two stages on the same file: a reader alone must leave out the unfinished line, then a
// new recorder must carry on after the last whole one.
TEST(TrafegoTest, ACutLastLineIsNoRecordAndIsDroppedWhenRecordingGoesOn) {
    QTemporaryDir folder;
    const QString path =
        QDir(folder.path()).filePath(QStringLiteral("linha-2-%1.txt").arg(QDate::currentDate().toString(Qt::ISODate)));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("2026-12-15T10:00:00.000-03:00 aplipack RX AP2000001;1010\n");
        file.write("2026-12-15T10:00:01.000-03:00 aplipack RX AP20");  // the station stopped here
    }
    traffic::FileContents contents = traffic::readFile(path);
    EXPECT_TRUE(contents.cutLast);
    ASSERT_EQ(contents.records.size(), 1);
    EXPECT_EQ(contents.records[0].data, QByteArray("AP2000001;1010"));

    {
        // Opens the day's file that already exists. Were the new line simply added after "AP20",
        // the two would run together into one line; instead exactly two whole records are
        // expected.
        Recorder recorder({folder.path(), QStringLiteral("linha-2")});
        recorder.record(QStringLiteral("aplipack"), false, "AP2000002;101010012;18.50");
    }
    contents = traffic::readFile(path);
    EXPECT_FALSE(contents.cutLast);
    EXPECT_EQ(contents.badLines, 0);
    ASSERT_EQ(contents.records.size(), 2);
    EXPECT_EQ(contents.records[0].data, QByteArray("AP2000001;1010"));
    EXPECT_EQ(contents.records[1].data, QByteArray("AP2000002;101010012;18.50"));
}

TEST(TrafegoTest, ADiskThatFailsIsToldOnceAndNeverHoldsTheCaller) {
    const QString dia = QDate::currentDate().toString(Qt::ISODate);
    struct Case {
        const char* name;
        // Sets up one kind of failure under the temporary folder and returns the folder to give to
        // the recorder.
        std::function<QString(const QString&)> prepare;  // the recording folder, made in a temporary one
    };
    const Case cases[] = {
        {"the folder is a file",
         [](const QString& base) {
             const QString blocked = QDir(base).filePath(QStringLiteral("not-a-folder"));
             QFile file(blocked);
             file.open(QIODevice::WriteOnly);
             return blocked;
         }},
        {"the disk is full",
         [&dia](const QString& base) {
             // On Linux /dev/full can be opened, but each write to it fails for lack of space. The
             // link bears the name of the day's file, so the recorder opens it as its own.
             QFile::link(QStringLiteral("/dev/full"), QDir(base).filePath(QStringLiteral("linha-1-%1.txt").arg(dia)));
             return base;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString recording = c.prepare(folder.path());
        // Capturing starts before the recorder exists and ends after it is destroyed, so a message
        // from either moment is counted too.
        testing::internal::CaptureStderr();
        {
            Recorder recorder({recording, QStringLiteral("linha-1")});
            for (int i = 0; i < 5; ++i) {
                recorder.record(QStringLiteral("leitor"), false, "0001010101010000001R1012%");
                // Flushing after each record makes five separate attempts; left together, the
                // records could fail as a single batch and the count below would fall short.
                recorder.flush();
            }
            EXPECT_GE(recorder.failures(), 5);
        }
        const std::string told = testing::internal::GetCapturedStderr();
        size_t count = 0;
        // Counts each occurrence of the prefix; five failures must still give one message.
        for (size_t at = told.find("traffic:"); at != std::string::npos; at = told.find("traffic:", at + 1)) ++count;
        EXPECT_EQ(count, 1u) << told;
    }
}

}  // namespace
