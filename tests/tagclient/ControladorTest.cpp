// The tag client library against the simulated line controller program on loopback: the tags the
// station uses, values, the box handshake, a controller that disappears, and many threads at once.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "ControladorProcess.h"
#include "WTClientLibrary.h"
#include "platform/Exception.h"

namespace {

using Clock = std::chrono::steady_clock;

// Bound for a call or a wait that must end: reaching it means a hang, not slowness.
constexpr auto kEndsWithin = std::chrono::seconds(10);

// One frame is 31 characters long and the other 32, against 32 data tags: the first leaves one
// zero behind it, the second fills the tags and has no zero to mark its end.
const char* const kFrame31 = "00001234500000012341AR05%12345g";
const char* const kFrame32 = "00005432100000098762BR10%123456g";

/// The station's tags on one connection: the ready (write) tag, the identification tag and the
/// data tags NAME[0..n-1], added in the station's order.
class Station {
public:
    // The constructor reports nothing itself: a test must check usable() before it relies on the
    // handles. When the connection fails, the other handles stay at -1 and data stays empty, so
    // data[0] does not exist then. Refused items are still pushed, which keeps the index in data
    // equal to the tag's index.
    Station(const WTClientLibrary& wt, const std::string& server, const std::string& pronto = "PRONTO",
            const std::string& identificador = "IDENTIFICADOR", const std::string& dados = "DADOS", int count = 32)
        : m_wt(wt) {
        conn = wt.ConnectOPC("", server.c_str(), 1);
        if (conn <= 0) return;
        int rate = 0;
        float deadBand = 0;
        group = wt.AddOPCGroup(conn, "", &rate, &deadBand);
        ready = wt.AddOPCItem(conn, group, pronto.c_str());
        ident = wt.AddOPCItem(conn, group, identificador.c_str());
        for (int i = 0; i < count; ++i)
            data.push_back(wt.AddOPCItem(conn, group, (dados + "[" + std::to_string(i) + "]").c_str()));
    }

    ::testing::AssertionResult usable() const {
        // The connection is checked before the data tags because a failed one leaves data empty,
        // and the loop below would find nothing to complain about.
        if (conn <= 0 || group <= 0 || ready <= 0 || ident <= 0)
            return ::testing::AssertionFailure() << m_wt.lastError();
        for (int item : data)
            if (item <= 0) return ::testing::AssertionFailure() << m_wt.lastError();
        return ::testing::AssertionSuccess();
    }

    std::string read(int item, int* status = nullptr) const { return m_wt.read(conn, group, item, status); }
    int write(int item, const std::string& text) const { return m_wt.write(conn, group, item, text); }

    /// Polls the identification tag as the station's cycle does, until it reads `want`.
    ::testing::AssertionResult waitForIdent(const std::string& want) const {
        const auto start = Clock::now();
        for (;;) {
            int status = WT_OK;
            const std::string value = read(ident, &status);
            // A failed read ends the wait at once with the library's own text; only a wrong value
            // is polled again, every 5 ms, until kEndsWithin has passed.
            if (status != WT_OK) return ::testing::AssertionFailure() << m_wt.lastError();
            if (value == want) return ::testing::AssertionSuccess();
            if (Clock::now() - start > kEndsWithin)
                return ::testing::AssertionFailure() << "identification still " << value;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    /// The frame as the station builds it: the character of each data tag, in order; the zeros
    /// past the frame's end must all be there.
    ::testing::AssertionResult readFrame(std::string& frame) const {
        frame.clear();
        // The first zero ends the frame, and from then on only zeros are accepted. Codes 65, 66,
        // 0, 0 give "AB", while 65, 0, 66 fails at the third tag. A frame that fills every tag
        // never sets this flag.
        bool ended = false;
        for (int item : data) {
            int status = WT_OK;
            const std::string value = read(item, &status);
            // The status has to be looked at before the conversion, since std::stoi throws on text
            // that holds no number.
            if (status != WT_OK) return ::testing::AssertionFailure() << m_wt.lastError();
            const int code = std::stoi(value);
            if (code == 0) {
                ended = true;
            } else if (ended) {
                return ::testing::AssertionFailure() << "character after the frame's end: " << value;
            } else {
                frame += static_cast<char>(code);
            }
        }
        return ::testing::AssertionSuccess();
    }

    /// The station's disconnection: every item, the group, the connection.
    ::testing::AssertionResult close() {
        // Handles are given back from the inside out: items, then their group, then the
        // connection. The first refusal stops the sequence and leaves the rest open. The class has
        // no destructor that does this, so a test calls close() itself.
        std::vector<int> items{ready, ident};
        items.insert(items.end(), data.begin(), data.end());
        for (int item : items)
            if (m_wt.RemoveOPCItem(conn, group, item) != WT_OK)
                return ::testing::AssertionFailure() << m_wt.lastError();
        if (m_wt.RemoveOPCGroup(conn, group) != WT_OK || m_wt.DisconnectOPC(conn) != WT_OK)
            return ::testing::AssertionFailure() << m_wt.lastError();
        return ::testing::AssertionSuccess();
    }

    // Every handle starts at -1, which usable() counts as a failure just like 0, so a step that
    // was never reached cannot pass for a valid handle.
    int conn = -1;
    int group = -1;
    int ready = -1;
    int ident = -1;
    std::vector<int> data;

private:
    // Held by reference, so the library object has to outlive the station.
    const WTClientLibrary& m_wt;
};

// Gives each test the loaded library and a directory for its own map and script files. The
// directory is a member of the fixture while the controllers are locals of the test bodies, so a
// controller is stopped before the files it was started with are removed.
class ControladorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A value inherited from the caller's environment would replace the map the tests count
        // on. TearDown() clears the variable again because qputenv() acts on the whole process and
        // would reach the next test.
        qunsetenv("WTCLIENT_TAGS");
        std::string error;
        wt = WTClientLibrary::load(error);
        // A fatal failure in SetUp() makes the framework skip the test body, so the bodies use wt
        // without a null check.
        ASSERT_NE(wt, nullptr) << error;
    }
    void TearDown() override { qunsetenv("WTCLIENT_TAGS"); }

    // Returns the full path of the written file. The QFile is closed when the function returns, so
    // its content is flushed before a caller hands the path to another program. A name used twice
    // in one test replaces the earlier content.
    QString writeFile(const QString& name, const QByteArray& content) {
        EXPECT_TRUE(m_dir.isValid());
        QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    // Set anew in SetUp() for each test; the fixture does not delete it.
    const WTClientLibrary* wt = nullptr;

private:
    QTemporaryDir m_dir;
};

// Each name is paired with the plain register name it should stand for: the value is written
// through the first and read back through the second. With DADOS starting at register 10, "
// DADOS[7] " has to land on 10 + 7 = 17, its outer spaces ignored.
TEST_F(ControladorTest, ItemNamesResolveToTheirRegisters) {
    ControladorProcess controller({QStringLiteral("--porta-tcp"), QStringLiteral("0")});
    const int conn = wt->ConnectOPC("", controller.server().c_str(), 1);
    ASSERT_GT(conn, 0) << wt->lastError();
    const int group = wt->AddOPCGroup(conn, "", nullptr, nullptr);
    ASSERT_GT(group, 0);

    struct Case {
        const char* name;
        int address;
    };
    const Case cases[] = {
        {"IDENTIFICADOR", 0}, {"PRONTO", 1},      {"DADOS", 10},           {"DADOS[0]", 10},
        {"DADOS[31]", 41},    {" DADOS[7] ", 17}, {"IDENTIFICADOR[0]", 0}, {"HR25", 25},
    };
    int value = 1000;
    for (const Case& c : cases) {
        const int item = wt->AddOPCItem(conn, group, c.name);
        ASSERT_GT(item, 0) << c.name << ": " << wt->lastError();
        const int direct = wt->AddOPCItem(conn, group, ("HR" + std::to_string(c.address)).c_str());
        ASSERT_GT(direct, 0);
        // Several names share a register, such as DADOS and DADOS[0]. A new value for each case,
        // from 1001 up, keeps the value left by the case before from passing as this one's.
        ++value;
        EXPECT_EQ(wt->write(conn, group, item, std::to_string(value)), WT_OK) << c.name << ": " << wt->lastError();
        EXPECT_EQ(wt->read(conn, group, direct), std::to_string(value)) << c.name;
    }

    // These sit just outside what is accepted: DADOS has indexes 0 to 31, so 32 is refused, 65536
    // is one more than 16 bits can hold, and "hr5" shows that case matters. The error text must
    // also mention the map file.
    const char* const unknown[] = {"NADA",      "DADOS[32]", "DADOS[x]", "DADOS[1", "DADOS[-1]",
                                   "PRONTO[1]", "HR65536",   "HR",       "hr5",     ""};
    for (const char* name : unknown) {
        EXPECT_EQ(wt->AddOPCItem(conn, group, name), -1) << name;
        EXPECT_NE(wt->lastError().find("WTClient.tags"), std::string::npos) << name << ": " << wt->lastError();
    }
    EXPECT_EQ(wt->DisconnectOPC(conn), WT_OK);
}

// Names outside Latin-1 in the tag map: the controller's options, the station's names (through its
// own binding) and the names the library lists meet byte for byte.
TEST_F(ControladorTest, Utf8TagNamesThroughTheStationsBinding) {
    const QString identificador = QStringLiteral("Balança_Ωmega");
    const QString pronto = QStringLiteral("Готово");
    const QString dados = QStringLiteral("Линия1");
    const QString longo = QString(50, QChar(0x03A9));  // 100 bytes of UTF-8: the longest name
    // A map line holds a name, its first register and, for an array, the number of elements. "10
    // 4" therefore covers registers 10 to 13, and the long name at 20 stays clear of them.
    const QString map =
        writeFile(QStringLiteral("linha.tags"),
                  (identificador + " 0\n" + pronto + " 1\n" + dados + " 10 4\n" + longo + " 20\n").toUtf8());
    // The library finds the map through this variable and the controller through --mapa. Both must
    // get the same file, and the variable has to be set before the connection is opened.
    qputenv("WTCLIENT_TAGS", map.toLocal8Bit());
    ControladorProcess controller({QStringLiteral("--porta-tcp"), QStringLiteral("0"), QStringLiteral("--mapa"), map,
                                   QStringLiteral("--identificador"), identificador, QStringLiteral("--pronto"), pronto,
                                   QStringLiteral("--dados"), dados, QStringLiteral("--linha"),
                                   QStringLiteral("0 Ab")});
    const int conn = wt->ConnectOPC("", controller.server().c_str(), 1);
    ASSERT_GT(conn, 0) << wt->lastError() << controller.errorOutput().toStdString();
    // The names are expected in the order of the map's lines, not sorted.
    QStringList nomes;
    for (int i = 0; i < wt->NumberOfOPCItems(conn); ++i) nomes << wt->NomeItem(conn, i);
    EXPECT_EQ(nomes, (QStringList{identificador, pronto, dados, longo}));

    const int group = wt->AddOPCGroup(conn, "", nullptr, nullptr);
    // The name goes through the station's own conversion, which is what throws for a name over the
    // limit further down. The pointer from constData() is used inside the same expression, while
    // the converted bytes are still alive.
    const auto add = [&](const QString& nome) {
        return wt->AddOPCItem(conn, group, TBibliotecaTags::TextoNome(nome).constData());
    };
    const int ready = add(pronto);
    const int ident = add(identificador);
    std::vector<int> data;
    data.reserve(4);
    for (int i = 0; i < 4; ++i) data.push_back(add(dados + u'[' + QString::number(i) + u']'));
    const int extra = add(longo);
    ASSERT_GT(ready, 0) << wt->lastError();
    ASSERT_GT(ident, 0) << wt->lastError();
    for (int item : data) ASSERT_GT(item, 0) << wt->lastError();
    ASSERT_GT(extra, 0) << wt->lastError();
    EXPECT_THROW(add(longo + u'x'), KorvaException);  // 101 bytes: refused before the library
    // The longest name reaches its own register.
    ASSERT_EQ(wt->write(conn, group, extra, "7"), WT_OK) << wt->lastError();
    EXPECT_EQ(wt->read(conn, group, wt->AddOPCItem(conn, group, "HR20")), "7");

    // The controller hands its box over through the tags it knows by the same names.
    ASSERT_EQ(wt->write(conn, group, ready, "1"), WT_OK) << wt->lastError();
    const auto start = Clock::now();
    // The loop ends on the value or on the time limit without telling which; the assertion after
    // it does.
    while (wt->read(conn, group, ident) != "1" && Clock::now() - start < kEndsWithin)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(wt->read(conn, group, ident), "1") << wt->lastError();
    std::vector<std::string> codes;
    codes.reserve(data.size());
    for (int item : data) codes.push_back(wt->read(conn, group, item));
    // The frame "Ab" arrives as the character codes 65 and 98, and the two unused tags of the four
    // must read zero.
    EXPECT_EQ(codes, (std::vector<std::string>{"65", "98", "0", "0"}));
    // Lowering the ready tag completes the only box of this controller, which is what lets
    // finish() see it end by itself.
    ASSERT_EQ(wt->write(conn, group, ready, "0"), WT_OK) << wt->lastError();
    ASSERT_TRUE(controller.finish());
    EXPECT_TRUE(containsInOrder(controller.lines(), {QStringLiteral("PRONTO 1"), QStringLiteral("QUADRO Ab"),
                                                     QStringLiteral("PRONTO 0"), QStringLiteral("LIDO")}));
    EXPECT_EQ(wt->DisconnectOPC(conn), WT_OK);
}

TEST_F(ControladorTest, ValuesAreWrittenAndReadBackAsIntegers) {
    ControladorProcess controller({QStringLiteral("--porta-tcp"), QStringLiteral("0")});
    const int conn = wt->ConnectOPC("", controller.server().c_str(), 1);
    ASSERT_GT(conn, 0) << wt->lastError();
    const int group = wt->AddOPCGroup(conn, "", nullptr, nullptr);
    const int item = wt->AddOPCItem(conn, group, "DADOS[10]");
    ASSERT_GT(item, 0);

    struct Case {
        const char* written;
        int kind;
        const char* read;  // null: refused, the register keeps its value
    };
    // Registers hold 16 bits, and both signed and unsigned spellings are taken, from -32768 to
    // 65535. Negative numbers come back as value + 65536: -1 reads as 65535 and -32768 as 32768.
    // The last two rows carry valid text, so it is the kind alone that gets them refused.
    const Case cases[] = {
        {"0", WT_VALUE_TEXT, "0"},
        {"1", WT_VALUE_TEXT, "1"},
        {"65535", WT_VALUE_TEXT, "65535"},
        {"-1", WT_VALUE_TEXT, "65535"},
        {"-32768", WT_VALUE_TEXT, "32768"},
        {" 42 ", WT_VALUE_TEXT, "42"},
        {"+7", WT_VALUE_TEXT, "7"},
        {"00012", WT_VALUE_TEXT, "12"},
        {"300", WT_VALUE_INTEGER, "300"},
        {"65536", WT_VALUE_TEXT, nullptr},
        {"-32769", WT_VALUE_TEXT, nullptr},
        {"abc", WT_VALUE_TEXT, nullptr},
        {"", WT_VALUE_TEXT, nullptr},
        {"1.5", WT_VALUE_TEXT, nullptr},
        {"0x10", WT_VALUE_TEXT, nullptr},
        {"12 34", WT_VALUE_TEXT, nullptr},
        {"+-5", WT_VALUE_TEXT, nullptr},
        {"5", WT_VALUE_EMPTY, nullptr},
        {"5", 99, nullptr},
    };
    // Holds what the register should contain now. It starts from a real read, so no initial value
    // is assumed, and moves on only after an accepted write; a refused one is then checked against
    // the older value.
    std::string current = wt->read(conn, group, item);
    for (const Case& c : cases) {
        const int status = wt->write(conn, group, item, c.written, c.kind);
        if (c.read) {
            EXPECT_EQ(status, WT_OK) << '"' << c.written << "\": " << wt->lastError();
            current = c.read;
        } else {
            EXPECT_EQ(status, WT_ERROR_VALUE) << '"' << c.written << '"';
            EXPECT_NE(wt->lastError(), "") << '"' << c.written << '"';
        }
        WTValue value{};
        // Preset to a value other than the expected one, so the check below proves that the call
        // filled it in.
        int quality = -1;
        ASSERT_EQ(wt->ReadOPCItem(conn, group, item, &value, nullptr, &quality), WT_OK) << wt->lastError();
        EXPECT_EQ(value.kind, WT_VALUE_INTEGER);
        EXPECT_EQ(std::string(value.text), current) << "after \"" << c.written << '"';
        EXPECT_EQ(quality, WT_QUALITY_GOOD);
    }
    EXPECT_EQ(wt->DisconnectOPC(conn), WT_OK);
}

TEST_F(ControladorTest, ReadIsStampedWithItsTime) {
    ControladorProcess controller({QStringLiteral("--porta-tcp"), QStringLiteral("0")});
    const int conn = wt->ConnectOPC("", controller.server().c_str(), 1);
    ASSERT_GT(conn, 0) << wt->lastError();
    const int group = wt->AddOPCGroup(conn, "", nullptr, nullptr);
    const int item = wt->AddOPCItem(conn, group, "IDENTIFICADOR");

    // The present time as an OLE date, a count of days with the time of day as the fraction.
    // Seconds since 1970 are divided by 86400 and added to 25569, the day number of 1 January
    // 1970; noon on the following day would be 25570.5.
    const auto oleNow = [] {
        const double seconds =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        return 25569.0 + seconds / 86400.0;
    };
    const double before = oleNow();
    WTValue value{};
    WTFileTime stamp = 0;
    ASSERT_EQ(wt->ReadOPCItem(conn, group, item, &value, &stamp, nullptr), WT_OK) << wt->lastError();
    const double after = oleNow();
    double date = 0;
    ASSERT_EQ(wt->ConvertFileTimeToVBDate(stamp, &date), WT_OK);
    // The two clock readings enclose the call, and the stamp must fall between them. A second of
    // slack at either end, expressed in days, leaves room for rounding between the time formats.
    const double oneSecond = 1.0 / 86400.0;
    EXPECT_GE(date, before - oneSecond);
    EXPECT_LE(date, after + oneSecond);
    EXPECT_EQ(wt->DisconnectOPC(conn), WT_OK);
}

TEST_F(ControladorTest, ControllerRefusalKeepsTheLink) {
    ControladorProcess controller({QStringLiteral("--porta-tcp"), QStringLiteral("0")});
    const int conn = wt->ConnectOPC("", controller.server().c_str(), 1);
    ASSERT_GT(conn, 0) << wt->lastError();
    const int group = wt->AddOPCGroup(conn, "", nullptr, nullptr);
    // The demo map names registers 0 to 41; the controller serves no more.
    const int beyond = wt->AddOPCItem(conn, group, "HR42");
    const int last = wt->AddOPCItem(conn, group, "HR41");

    // Adding HR42 only names a register; the refusal comes when it is read or written. The last
    // register served is 41, from DADOS at 10 with 32 elements: 10 + 31.
    int status = WT_OK;
    wt->read(conn, group, beyond, &status);
    EXPECT_EQ(status, WT_ERROR_CONTROLLER);
    EXPECT_NE(wt->lastError().find("Illegal data address"), std::string::npos) << wt->lastError();
    EXPECT_EQ(wt->write(conn, group, beyond, "1"), WT_ERROR_CONTROLLER);
    EXPECT_EQ(wt->write(conn, group, last, "7"), WT_OK) << wt->lastError();
    EXPECT_EQ(wt->read(conn, group, last), "7");
    // One CONECTADO line after two refusals and two good calls shows that the library kept its
    // connection and did not open another behind the caller's back.
    EXPECT_EQ(controller.count(QStringLiteral("CONECTADO")), 1) << controller.lines().join(u'\n').toStdString();
    EXPECT_EQ(wt->DisconnectOPC(conn), WT_OK);
}

// One run of the box handshake: how the controller is started, which tags the station opens and
// which frames must come out. The tag names and dataTags have to agree with the map and the
// options, since both sides are set up from them separately.
struct HandshakeCase {
    std::string name;
    QByteArray map;  // empty: the demo map beside the programs
    QStringList options;
    QByteArray script;
    std::string pronto, identificador, dados;
    int dataTags;
    std::vector<std::string> frames;  // the boxes in the order the station gets them
};

// The test framework finds this by argument-dependent lookup, so it must stay in the namespace of
// HandshakeCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const HandshakeCase& c, std::ostream* os) {
    *os << c.name;
}

class HandshakeTest : public ControladorTest, public ::testing::WithParamInterface<HandshakeCase> {};

// The station's side of every box: raise the ready tag, wait for the identification, read the data
// tags, lower the ready tag; the controller then clears the identification.
TEST_P(HandshakeTest, BoxesAreHandedOverOneByOne) {
    const HandshakeCase& c = GetParam();
    QStringList args{QStringLiteral("--porta-tcp"), QStringLiteral("0")};
    // With no map of its own the case leaves both the variable and --mapa unset, so that library
    // and controller fall back on the same demo map.
    if (!c.map.isEmpty()) {
        const QString map = writeFile(QStringLiteral("linha.tags"), c.map);
        qputenv("WTCLIENT_TAGS", map.toLocal8Bit());
        args << QStringLiteral("--mapa") << map;
    }
    args << QStringLiteral("--roteiro") << writeFile(QStringLiteral("caixas.txt"), c.script) << c.options;
    ControladorProcess controller(args);
    Station station(*wt, controller.server(), c.pronto, c.identificador, c.dados, c.dataTags);
    ASSERT_TRUE(station.usable());

    QStringList expectedLog;
    for (std::size_t box = 0; box < c.frames.size(); ++box) {
        SCOPED_TRACE("box " + std::to_string(box + 1));
        // The ready tag is still 0 here, so a nonzero identification would mean a box was offered
        // before the station asked, or that the previous one was not cleared.
        EXPECT_EQ(station.read(station.ident), "0") << "no box before the station is ready";
        ASSERT_EQ(station.write(station.ready, "1"), WT_OK) << wt->lastError();
        ASSERT_TRUE(station.waitForIdent("1"));
        std::string frame;
        ASSERT_TRUE(station.readFrame(frame));
        EXPECT_EQ(frame, c.frames[box]);
        ASSERT_EQ(station.write(station.ready, "0"), WT_OK) << wt->lastError();
        // Every request is answered in turn, so the next read already sees the box taken; after
        // the last box the controller ends.
        if (box + 1 < c.frames.size()) {
            EXPECT_EQ(station.read(station.ident), "0");
        }
        expectedLog << QStringLiteral("PRONTO 1") << QStringLiteral("QUADRO ") + QString::fromLatin1(c.frames[box])
                    << QStringLiteral("PRONTO 0") << QStringLiteral("LIDO");
    }
    // Waiting for the end comes first, because only then is the log complete enough to compare and
    // count.
    ASSERT_TRUE(controller.finish());
    EXPECT_TRUE(containsInOrder(controller.lines(), expectedLog));
    // The exact count also rules out a box offered beyond the expected ones.
    EXPECT_EQ(controller.count(QStringLiteral("QUADRO")), static_cast<int>(c.frames.size()));
    // The controller has already ended, yet closing must still succeed: giving back handles does
    // not depend on a working link.
    EXPECT_TRUE(station.close());
}

// In the first case the comment, the blank line and the bare "50" yield no box, and the number
// before a frame is not part of it. The script's frame comes before the one from --linha, and two
// rounds make four boxes. In the second, the script's \x7e escape becomes "~", and "12345678"
// fills all eight DATA tags with no zero after it. The case names become part of the test names,
// so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, HandshakeTest,
                         ::testing::Values(HandshakeCase{"DemoMapScriptRepeated",
                                                         {},
                                                         {QStringLiteral("--linha"),
                                                          QStringLiteral("20 ") + QLatin1String(kFrame32),
                                                          QStringLiteral("--repetir"), QStringLiteral("2")},
                                                         QByteArray("# boxes of the line\n") + kFrame31 + "\n\n50\n",
                                                         "PRONTO",
                                                         "IDENTIFICADOR",
                                                         "DADOS",
                                                         32,
                                                         {kFrame31, kFrame32, kFrame31, kFrame32}},
                                           HandshakeCase{"OwnMapAndTagNames",
                                                         "ID 100\nREADY 101\nDATA 200 8\n",
                                                         {QStringLiteral("--identificador"), QStringLiteral("ID"),
                                                          QStringLiteral("--pronto"), QStringLiteral("READY"),
                                                          QStringLiteral("--dados"), QStringLiteral("DATA")},
                                                         "AB\\x7eZ\n0 12345678\n",
                                                         "READY",
                                                         "ID",
                                                         "DATA",
                                                         8,
                                                         {"AB~Z", "12345678"}}),
                         [](const ::testing::TestParamInfo<HandshakeCase>& info) { return info.param.name; });

TEST_F(ControladorTest, ControllerThatDisappearsFailsCallsUntilItIsBack) {
    // With --cair-apos 1 the controller goes away after the first box although a second is
    // waiting, logs CAIU and still exits with status 0, which is why finish() succeeds.
    std::optional<ControladorProcess> first(
        std::in_place, QStringList{QStringLiteral("--porta-tcp"), QStringLiteral("0"), QStringLiteral("--linha"),
                                   QLatin1String(kFrame31), QStringLiteral("--linha"), QLatin1String(kFrame32),
                                   QStringLiteral("--cair-apos"), QStringLiteral("1")});
    // The port was picked at start-up because of the 0 in the options. It is kept here since the
    // second controller must listen on the same one for the old handles to reach it.
    const int port = first->port();
    Station station(*wt, first->server());
    ASSERT_TRUE(station.usable());
    ASSERT_EQ(station.write(station.ready, "1"), WT_OK);
    ASSERT_TRUE(station.waitForIdent("1"));
    ASSERT_EQ(station.write(station.ready, "0"), WT_OK);
    ASSERT_TRUE(first->finish());
    EXPECT_TRUE(containsInOrder(first->lines(), {QStringLiteral("LIDO"), QStringLiteral("CAIU")}));

    // The first call meets the closed link, the next ones a refused connection: all fail in time.
    const std::string where = "controller 127.0.0.1:" + std::to_string(port) + "/1";
    for (int item : {station.ident, station.ready, station.data[0]}) {
        const auto start = Clock::now();
        // The outputs start with recognisable leftovers. A failed read must overwrite them with an
        // empty value and bad quality, so that a caller who ignores the status does not go on with
        // old data.
        WTValue value = wtValue("stale");
        int quality = -1;
        EXPECT_EQ(wt->ReadOPCItem(station.conn, station.group, item, &value, nullptr, &quality), WT_ERROR_LINK);
        EXPECT_LT(Clock::now() - start, kEndsWithin);
        EXPECT_NE(wt->lastError().find(where), std::string::npos) << wt->lastError();
        EXPECT_EQ(value.kind, WT_VALUE_EMPTY);
        EXPECT_STREQ(value.text, "");
        EXPECT_EQ(quality, WT_QUALITY_BAD);
    }
    const auto start = Clock::now();
    EXPECT_EQ(station.write(station.ready, "1"), WT_ERROR_LINK);
    EXPECT_LT(Clock::now() - start, kEndsWithin);
    EXPECT_NE(wt->lastError().find(where), std::string::npos) << wt->lastError();

    // A controller back on the same port is used again through the same handles.
    ControladorProcess second({QStringLiteral("--porta-tcp"), QString::number(port)});
    ASSERT_EQ(second.port(), port) << second.errorOutput().toStdString();
    // There is no new ConnectOPC and no new item: the station still holds the handles from before
    // the loss, and the library has to restore the link beneath them on its own.
    EXPECT_EQ(station.write(station.ready, "1"), WT_OK) << wt->lastError();
    EXPECT_EQ(station.read(station.ready), "1");
    EXPECT_TRUE(station.close());
}

TEST_F(ControladorTest, CallsFromManyThreadsAtOnce) {
    ControladorProcess controller({QStringLiteral("--porta-tcp"), QStringLiteral("0")});
    const std::string server = controller.server();
    const int shared = wt->ConnectOPC("", server.c_str(), 1);
    ASSERT_GT(shared, 0) << wt->lastError();
    const int sharedGroup = wt->AddOPCGroup(shared, "", nullptr, nullptr);

    std::atomic<int> failures{0};
    // Each worker that records a text writes only the slot of its own number, and the vector never
    // grows while threads run, so the slots need no lock. The failure counter is shared by them
    // all and therefore atomic.
    std::vector<std::string> errors(8);
    std::vector<std::thread> threads;
    threads.reserve(7);
    // Threads sharing one connection, each on its own register.
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The rest is
        // captured by reference, which holds because the threads are joined before these locals go
        // away.
        threads.emplace_back([&, t] {
            const int item = wt->AddOPCItem(shared, sharedGroup, ("DADOS[" + std::to_string(t) + "]").c_str());
            for (int i = 0; i < 50; ++i) {
                // The values tell the threads apart: thread 2 writes 2000 to 2049. An answer
                // delivered to the wrong thread thus shows up as a mismatch, and the largest
                // value, 3049, fits a register.
                const std::string value = std::to_string(t * 1000 + i);
                if (wt->write(shared, sharedGroup, item, value) != WT_OK ||
                    wt->read(shared, sharedGroup, item) != value) {
                    errors[t] = wt->lastError();
                    ++failures;
                }
            }
        });
    }
    // Threads with connections of their own, opened and closed again and again.
    for (int t = 4; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                const int conn = wt->ConnectOPC("", server.c_str(), 1);
                const int group = wt->AddOPCGroup(conn, "", nullptr, nullptr);
                // Threads 4 and 5 use registers 24 and 25, away from registers 10 to 13 that the
                // sharing threads write through DADOS[0] to DADOS[3].
                const int item = wt->AddOPCItem(conn, group, ("HR" + std::to_string(20 + t)).c_str());
                const std::string value = std::to_string(i);
                // The conditions run from left to right and stop at the first failure, so nothing
                // is written on a connection that was not opened, and the error text taken below
                // belongs to the call that failed.
                if (conn <= 0 || wt->write(conn, group, item, value) != WT_OK || wt->read(conn, group, item) != value ||
                    wt->DisconnectOPC(conn) != WT_OK) {
                    errors[t] = wt->lastError();
                    ++failures;
                }
            }
        });
    }
    // A thread of wrong handles: its error texts stay its own while the others succeed.
    threads.emplace_back([&] {
        for (int i = 0; i < 200; ++i) {
            if (wt->read(shared, sharedGroup, 99999 + i).empty() && wt->lastError().empty()) ++failures;
            // Handle shared + 1000 belongs to no connection opened here, so the call must fail and
            // leave a text. An empty text would mean that another thread's success had wiped this
            // thread's error.
            if (wt->RemoveOPCGroup(shared + 1000, 1) == WT_OK || wt->lastError().empty()) ++failures;
        }
    });
    // Joining comes before the results are read and before the shared connection is closed, which
    // the first four threads use until they end.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    for (const std::string& error : errors) EXPECT_EQ(error, "");
    EXPECT_EQ(wt->DisconnectOPC(shared), WT_OK);
}

TEST_F(ControladorTest, ControllerStopsOnSigterm) {
    ControladorProcess controller(
        {QStringLiteral("--porta-tcp"), QStringLiteral("0"), QStringLiteral("--linha"), QLatin1String(kFrame31)});
    // Asking for the port waits until the controller is listening; without it the signal could
    // arrive while the program was still starting.
    ASSERT_GT(controller.port(), 0);
    controller.terminate();
    // Zero means the program caught the signal and left in order; had the signal killed it,
    // exitCode() would give -1.
    EXPECT_EQ(controller.exitCode(), 0);
    EXPECT_EQ(controller.lines().last(), QStringLiteral("ENCERRADO"));
    EXPECT_EQ(controller.count(QStringLiteral("QUADRO")), 0) << "no box before the station was ready";
}

// Every bad command line must end the program with status 2 and a message that names the problem,
// before it starts to listen. The length limit follows the map in use: 33 characters are too many
// for the demo map's 32 data tags, and the five of "ABCDE" for a map with 4.
TEST_F(ControladorTest, ControllerRefusesBadCommandLines) {
    const QString noReady = writeFile(QStringLiteral("sem-pronto.tags"), "IDENTIFICADOR 0\nDADOS 10 32\n");
    const QString shortData = writeFile(QStringLiteral("dados-curtos.tags"), "IDENTIFICADOR 0\nPRONTO 1\nDADOS 10 4\n");
    struct Case {
        QStringList args;
        QString error;
    };
    // A valid port option put in front of the other cases, so that each fails for its own mistake
    // and not for the missing port, which the first case tests.
    const QString port0[] = {QStringLiteral("--porta-tcp"), QStringLiteral("0")};
    const Case cases[] = {
        {{QStringLiteral("--linha"), QStringLiteral("ABC")}, QStringLiteral("--porta-tcp")},
        {{port0[0], port0[1], QStringLiteral("--linha"), QString(33, u'A')}, QStringLiteral("mais de 32")},
        {{port0[0], port0[1], QStringLiteral("--mapa"), shortData, QStringLiteral("--linha"), QStringLiteral("ABCDE")},
         QStringLiteral("mais de 4")},
        {{port0[0], port0[1], QStringLiteral("--mapa"), QStringLiteral("/nao/existe.tags")},
         QStringLiteral("cannot be read")},
        {{port0[0], port0[1], QStringLiteral("--mapa"), noReady}, QStringLiteral("falta a tag PRONTO")},
        {{port0[0], port0[1], QStringLiteral("--cair-apos"), QStringLiteral("0")}, QStringLiteral("--cair-apos")},
        {{port0[0], port0[1], QStringLiteral("--opcao"), QStringLiteral("x")}, QStringLiteral("desconhecida")},
    };
    for (const Case& c : cases) {
        ControladorProcess controller(c.args);
        EXPECT_EQ(controller.exitCode(), 2) << c.args.join(u' ').toStdString();
        // Reading the error output empties it, so the text is kept for both the check and its
        // failure message.
        const QString error = controller.errorOutput();
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        EXPECT_EQ(controller.count(QStringLiteral("ESCUTANDO")), 0);
    }
}

}  // namespace
