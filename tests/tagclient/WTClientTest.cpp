// The tag client library on its own: time stamps, handles, server names, tag maps, and controllers
// that are down or silent (loopback sockets of the test itself).
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "WTClientLibrary.h"

namespace {

using Clock = std::chrono::steady_clock;

// Bound for a call that must fail: reaching it means a hang, not slowness.
constexpr auto kEndsWithin = std::chrono::seconds(10);

/// A socket bound to a free loopback port; its port, or 0.
int bindLoopback(int fd) {
    // The port stays 0 from the initialisation, which asks the system for a free one;
    // getsockname() then reads back which one it gave.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

/// A port nobody listens on: bound, read and released.
int closedPort() {
    // The socket is bound but never put into listening, and closing it gives the port back. A
    // connection there is refused as long as no other process takes the port meanwhile.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int port = bindLoopback(fd);
    ::close(fd);
    return port;
}

/// A controller that accepts connections and reads requests but never answers. It records the
/// Modbus unit id of each request (byte 6 of the MBAP header).
class SilentController {
public:
    SilentController() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        m_port = bindLoopback(m_listener);
        if (::listen(m_listener, 8) != 0) m_port = 0;
        // Started last, in the constructor's body: the listener is ready and all members exist by
        // then, also m_mutex and m_units, which are declared after the thread.
        m_thread = std::thread([this] { serve(); });
    }
    ~SilentController() {
        // The order matters: stop, join, then close. serve() uses m_clients without a lock, so the
        // descriptors may be touched here only once the thread has ended. It sees the flag within
        // one poll timeout of 20 ms.
        m_stop = true;
        m_thread.join();
        for (int fd : m_clients) ::close(fd);
        ::close(m_listener);
    }
    SilentController(const SilentController&) = delete;
    SilentController& operator=(const SilentController&) = delete;

    int port() const { return m_port; }  ///< 0 when the socket could not listen
    // Returns a copy made under the lock, because the serving thread may append while a test looks
    // at the list.
    std::vector<int> units() {
        std::lock_guard lock(m_mutex);
        return m_units;
    }

private:
    void serve() {
        while (!m_stop) {
            // Rebuilt on each pass, since clients come and go. Entry 0 is the listener and the
            // clients follow from 1, which is why the loop below starts there.
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
            for (int fd : m_clients) fds.push_back({fd, POLLIN, 0});
            // The short timeout brings the loop back to m_stop even when no client sends anything.
            if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
            // Walks the poll list and not m_clients, so a client can be erased from m_clients
            // inside the loop.
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                unsigned char request[260];
                const ssize_t n = ::recv(fds[i].fd, request, sizeof request, 0);
                // 0 means the peer closed, a negative result an error. The descriptor must leave
                // m_clients along with the close, or the destructor would close the same number
                // again.
                if (n <= 0) {
                    ::close(fds[i].fd);
                    std::erase(m_clients, fds[i].fd);
                } else if (n >= 7) {
                    // One recv() of at least 7 bytes, a whole MBAP header, counts as one request;
                    // the unit id is the header's last byte. Shorter pieces are not recorded.
                    std::lock_guard lock(m_mutex);
                    m_units.push_back(request[6]);
                }
            }
            // Accepted after the clients were served: the new descriptor has no entry in this
            // pass's poll list and is first polled on the next one.
            if (fds[0].revents & POLLIN) m_clients.push_back(::accept(m_listener, nullptr, nullptr));
        }
    }

    int m_listener = -1;
    int m_port = 0;
    // Belongs to the serving thread until it is joined, hence no lock.
    std::vector<int> m_clients;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    // Guarded by m_mutex; one entry per recorded request, in order of arrival, over all
    // connections.
    std::vector<int> m_units;
};

// Gives each test the shared library and an environment without WTCLIENT_TAGS. The variable is
// cleared before the test as well as after it, so neither a value inherited from the shell nor one
// left by another test chooses the tag map.
class WTClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        qunsetenv("WTCLIENT_TAGS");
        std::string error;
        wt = WTClientLibrary::load(error);
        // A fatal failure in SetUp() keeps the test body from running, so the tests use wt without
        // checking it.
        ASSERT_NE(wt, nullptr) << error;
    }
    void TearDown() override { qunsetenv("WTCLIENT_TAGS"); }

    // A server name without a unit part; such a connection addresses unit 1, as the silent
    // controller test checks.
    std::string server(int port) const { return "127.0.0.1:" + std::to_string(port); }

    // Points to the static object inside load(); it is not owned here.
    const WTClientLibrary* wt = nullptr;
};

// A file time counts 100 ns ticks from 1601, an OLE date counts days from 1899-12-30. Before that
// epoch the whole part counts back while the fraction still counts the time of day forward:
// 648000000000 ticks are 18 hours or 0.75 day, so day -109205 becomes -109205.75 and not
// -109204.25.
TEST_F(WTClientTest, FileTimeConvertsToOleDate) {
    struct Case {
        const char* what;
        WTFileTime fileTime;
        double date;
    };
    const Case cases[] = {
        {"1601-01-01, the file time epoch", 0, -109205.0},
        {"1601-01-01 18:00: counts back, time of day forward", 648000000000ULL, -109205.75},
        {"1899-12-29 06:00", 94352472000000000ULL, -1.25},
        {"1899-12-30, the OLE epoch", 94353120000000000ULL, 0.0},
        {"1900-01-01", 94354848000000000ULL, 2.0},
        {"1970-01-01, the Unix epoch", 116444736000000000ULL, 25569.0},
        {"2024-03-15 12:00", 133549776000000000ULL, 45366.5},
    };
    for (const Case& c : cases) {
        // A value that none of the cases expects, so a call that returns WT_OK without writing the
        // date is noticed.
        double date = 12345.0;
        EXPECT_EQ(wt->ConvertFileTimeToVBDate(c.fileTime, &date), WT_OK) << c.what;
        EXPECT_DOUBLE_EQ(date, c.date) << c.what;
    }
    EXPECT_EQ(wt->ConvertFileTimeToVBDate(0, nullptr), WT_ERROR_ARGUMENT);
    EXPECT_NE(wt->lastError(), "");
}

// Calls that return a handle or a count fail with -1, the others with WT_ERROR_ARGUMENT; either
// way an error text must be left behind.
TEST_F(WTClientTest, CallsWithUnknownHandlesAreErrors) {
    struct Case {
        const char* what;
        std::function<int()> call;
        int expected;
    };
    // The outputs start with contents that no failed call may leave in place. The lambdas hold
    // them by reference, so they can be checked after the loop.
    char name[100] = "untouched";
    WTValue value = wtValue("untouched");
    int quality = -1;
    WTFileTime stamp = 0;
    const Case cases[] = {
        {"AddOPCGroup", [&] { return wt->AddOPCGroup(-1, "", nullptr, nullptr); }, -1},
        {"NumberOfOPCItems", [&] { return wt->NumberOfOPCItems(0); }, -1},
        {"GetOPCItemName", [&] { return wt->GetOPCItemName(999, 0, name, sizeof name); }, WT_ERROR_ARGUMENT},
        {"AddOPCItem", [&] { return wt->AddOPCItem(999, 1, "PRONTO"); }, -1},
        {"ReadOPCItem", [&] { return wt->ReadOPCItem(999, 1, 1, &value, &stamp, &quality); }, WT_ERROR_ARGUMENT},
        {"WriteOPCItem", [&] { return wt->write(999, 1, 1, "1"); }, WT_ERROR_ARGUMENT},
        {"RemoveOPCItem", [&] { return wt->RemoveOPCItem(999, 1, 1); }, WT_ERROR_ARGUMENT},
        {"RemoveOPCGroup", [&] { return wt->RemoveOPCGroup(999, 1); }, WT_ERROR_ARGUMENT},
        {"DisconnectOPC", [&] { return wt->DisconnectOPC(-1); }, WT_ERROR_ARGUMENT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.expected) << c.what;
        EXPECT_NE(wt->lastError(), "") << c.what;
    }
    // A failed call still clears its outputs, so a caller that ignores the result cannot take an
    // old name or value for a fresh one.
    EXPECT_STREQ(name, "");
    EXPECT_EQ(value.kind, WT_VALUE_EMPTY);
    EXPECT_STREQ(value.text, "");
    EXPECT_EQ(quality, WT_QUALITY_BAD);
}

TEST_F(WTClientTest, StaleAndForeignHandlesOnALiveConnectionAreErrors) {
    SilentController controller;
    // A controller that never answers is enough here: connecting and adding groups or items sends
    // it no request, as the empty units() at the end confirms.
    const int conn = wt->ConnectOPC("", server(controller.port()).c_str(), 1);
    ASSERT_GT(conn, 0) << wt->lastError();
    const int group = wt->AddOPCGroup(conn, "", nullptr, nullptr);
    ASSERT_GT(group, 0);
    const int item = wt->AddOPCItem(conn, group, "HR3");
    ASSERT_GT(item, 0);
    // A second item that is never removed by itself, to show that removing the group takes its
    // items along.
    const int other = wt->AddOPCItem(conn, group, "HR4");
    ASSERT_GT(other, 0);
    EXPECT_EQ(wt->lastError(), "") << "a call that succeeds leaves no error";

    WTValue value{};
    char name[16];
    struct Case {
        const char* what;
        std::function<int()> call;
        int expected;
    };
    // The order of the cases is part of the test. The first ones need the live item; from "remove
    // an item" on, each step uses the state the one before it left, down to the closed connection.
    // A new case for a live handle belongs before the removals.
    const Case cases[] = {
        {"item in an unknown group", [&] { return wt->AddOPCItem(conn, group + 99, "HR3"); }, -1},
        {"no item name", [&] { return wt->AddOPCItem(conn, group, nullptr); }, -1},
        {"unknown item", [&] { return wt->ReadOPCItem(conn, group, item + 99, &value, nullptr, nullptr); },
         WT_ERROR_ARGUMENT},
        {"item read through an unknown group",
         [&] { return wt->ReadOPCItem(conn, group + 99, item, &value, nullptr, nullptr); }, WT_ERROR_ARGUMENT},
        {"read into nothing", [&] { return wt->ReadOPCItem(conn, group, item, nullptr, nullptr, nullptr); },
         WT_ERROR_ARGUMENT},
        {"write of nothing", [&] { return wt->WriteOPCItem(conn, group, item, nullptr, 0); }, WT_ERROR_ARGUMENT},
        {"name into no buffer", [&] { return wt->GetOPCItemName(conn, 0, nullptr, 10); }, WT_ERROR_ARGUMENT},
        {"name into a buffer of size 0", [&] { return wt->GetOPCItemName(conn, 0, name, 0); }, WT_ERROR_ARGUMENT},
        {"negative name index", [&] { return wt->GetOPCItemName(conn, -1, name, sizeof name); }, WT_ERROR_ARGUMENT},
        {"remove an item", [&] { return wt->RemoveOPCItem(conn, group, item); }, WT_OK},
        {"remove it again", [&] { return wt->RemoveOPCItem(conn, group, item); }, WT_ERROR_ARGUMENT},
        {"read the removed item", [&] { return wt->ReadOPCItem(conn, group, item, &value, nullptr, nullptr); },
         WT_ERROR_ARGUMENT},
        {"remove the group", [&] { return wt->RemoveOPCGroup(conn, group); }, WT_OK},
        {"its other item went with it", [&] { return wt->write(conn, group, other, "1"); }, WT_ERROR_ARGUMENT},
        {"remove the group again", [&] { return wt->RemoveOPCGroup(conn, group); }, WT_ERROR_ARGUMENT},
        {"disconnect", [&] { return wt->DisconnectOPC(conn); }, WT_OK},
        {"disconnect again", [&] { return wt->DisconnectOPC(conn); }, WT_ERROR_ARGUMENT},
        {"a group on the closed connection", [&] { return wt->AddOPCGroup(conn, "", nullptr, nullptr); }, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.expected) << c.what;
        // Checks both directions: a call that succeeds clears the error text of the case before
        // it, and a call that fails leaves one.
        EXPECT_EQ(wt->lastError().empty(), c.expected == WT_OK) << c.what << ": " << wt->lastError();
    }
    EXPECT_TRUE(controller.units().empty()) << "no request reached the controller";
}

TEST_F(WTClientTest, ControllerThatIsDownFailsTheConnection) {
    struct Case {
        const char* what;
        std::string server;
    };
    // Two ways of being down. The closed loopback port refuses at once; the second address may
    // give no answer at all, and then only a time limit inside the library ends the call.
    const Case cases[] = {
        {"nobody listens on the port", server(closedPort())},
        {"an address no packet reaches (TEST-NET-1)", "192.0.2.1:502"},
    };
    for (const Case& c : cases) {
        const auto start = Clock::now();
        EXPECT_EQ(wt->ConnectOPC("", c.server.c_str(), 1), -1) << c.what;
        EXPECT_LT(Clock::now() - start, kEndsWithin) << c.what;
        // The text has to blame the controller, which sets this failure apart from a malformed
        // server name.
        EXPECT_NE(wt->lastError().find("controller"), std::string::npos) << c.what << ": " << wt->lastError();
    }
}

// The codes tell the kind of failure and the system's errno; Falha() turns the last failure into
// the station's Portuguese message. It is given only the server name, so it must be called before
// another library call replaces that failure. Reading the codes first does not disturb it.
TEST_F(WTClientTest, FailuresCarryTheirCauseAsCodesAndTheStationWordsThem) {
    const std::string fechado = server(closedPort());
    SilentController mudo;
    const std::string silencioso = "127.0.0.1:" + std::to_string(mudo.port());
    // Neither 0 nor ECONNREFUSED, so both checks below prove that the call wrote it.
    int sistema = -1;
    EXPECT_EQ(wt->ConnectOPC("", fechado.c_str(), 1), -1);
    EXPECT_EQ(wt->WTLastErrorCode(&sistema), WT_ERROR_LINK);
    EXPECT_EQ(sistema, ECONNREFUSED);
    EXPECT_EQ(wt->Falha(QString::fromStdString(fechado)),
              QStringLiteral("o controlador %1 recusou a conexão").arg(QString::fromStdString(fechado)));

    const int conn = wt->ConnectOPC("", silencioso.c_str(), 1);
    ASSERT_GT(conn, 0) << wt->lastError();
    // A connection that succeeds resets both codes, so the refusal before it cannot be reported
    // again.
    EXPECT_EQ(wt->WTLastErrorCode(&sistema), WT_OK);
    EXPECT_EQ(sistema, 0);
    const int group = wt->AddOPCGroup(conn, "", nullptr, nullptr);
    EXPECT_LE(wt->AddOPCItem(conn, group, "NAO_EXISTE"), 0);
    // The system code is optional: null is accepted when only the kind matters.
    EXPECT_EQ(wt->WTLastErrorCode(nullptr), WT_ERROR_NAME);
    EXPECT_EQ(wt->Falha("x"), QStringLiteral("a tag não existe no mapa de tags do controlador x"));
    const int item = wt->AddOPCItem(conn, group, "HR5");
    WTValue value{};
    // The refused connection above gave WT_ERROR_LINK too, yet the station's words differ. The
    // message therefore depends on more than this code.
    EXPECT_EQ(wt->ReadOPCItem(conn, group, item, &value, nullptr, nullptr), WT_ERROR_LINK);
    EXPECT_EQ(wt->Falha("x"), QStringLiteral("o controlador x não respondeu a tempo"));
    EXPECT_EQ(wt->DisconnectOPC(conn), WT_OK);
}

TEST_F(WTClientTest, BadServerNamesAreRefused) {
    // Blank names, then ports that are missing, 0, above 65535 or not a number, then units that do
    // not fit a byte (300) or are not a number, then too many colons and a bracket left open.
    const char* const names[] = {"",
                                 "   ",
                                 "127.0.0.1:",
                                 "127.0.0.1:0",
                                 "127.0.0.1:70000",
                                 "127.0.0.1:50x",
                                 "127.0.0.1:502/300",
                                 "127.0.0.1:502/x",
                                 "a:b:c",
                                 "[::1"};
    for (const char* name : names) {
        EXPECT_EQ(wt->ConnectOPC("", name, 1), -1) << name;
        // This wording shows that the name itself was refused, before any question of whether a
        // controller answers.
        EXPECT_NE(wt->lastError().find("server name"), std::string::npos) << name << ": " << wt->lastError();
    }
    // Null for both names must end as an ordinary error; which text it leaves is not fixed here.
    EXPECT_EQ(wt->ConnectOPC(nullptr, nullptr, 1), -1);
    EXPECT_NE(wt->lastError(), "");
}

// Each request is left unanswered, so each read ends at the response timeout: the call fails, it
// does not hang, and the request carried the unit id of the server name.
TEST_F(WTClientTest, SilentControllerFailsReadsAndGetsTheNamedUnit) {
    SilentController controller;
    const std::string port = std::to_string(controller.port());
    struct Case {
        const char* machine;
        std::string server;
        int unit;
    };
    const Case cases[] = {
        {"", "127.0.0.1:" + port, 1},
        {"", "  localhost:" + port + "/7  ", 7},
        {"127.0.0.1", ":" + port + "/255", 255},
    };
    for (const Case& c : cases) {
        const int conn = wt->ConnectOPC(c.machine, c.server.c_str(), 1);
        ASSERT_GT(conn, 0) << c.server << ": " << wt->lastError();
        const int group = wt->AddOPCGroup(conn, "", nullptr, nullptr);
        const int item = wt->AddOPCItem(conn, group, "HR5");
        // The controller lives through all cases and its record keeps growing, so each case counts
        // from here.
        const std::size_t before = controller.units().size();

        const auto start = Clock::now();
        // Filled beforehand, so the checks below show that the failed read emptied it.
        WTValue value = wtValue("stale");
        int quality = -1;
        EXPECT_EQ(wt->ReadOPCItem(conn, group, item, &value, nullptr, &quality), WT_ERROR_LINK) << c.server;
        EXPECT_LT(Clock::now() - start, kEndsWithin) << c.server;
        EXPECT_NE(wt->lastError().find("timed out"), std::string::npos) << wt->lastError();
        EXPECT_EQ(value.kind, WT_VALUE_EMPTY);
        EXPECT_EQ(quality, WT_QUALITY_BAD);

        const std::vector<int> units = controller.units();
        // Exactly one more: the read sent a single request and did not repeat it after the
        // timeout. The wait for that timeout also gives the serving thread time to record it.
        ASSERT_EQ(units.size(), before + 1) << c.server;
        EXPECT_EQ(units.back(), c.unit) << c.server;
        EXPECT_EQ(wt->DisconnectOPC(conn), WT_OK);
    }
}

TEST_F(WTClientTest, TagMapIsListedAndBadMapsRefuseTheConnection) {
    SilentController controller;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes the map, points WTCLIENT_TAGS at it and returns what ConnectOPC returns. The same
    // path is rewritten each time, so the cases hold only if the map is read anew on each
    // connection. The checks inside are EXPECT because a fatal assertion cannot leave a function
    // that returns a value.
    const auto connectWithMap = [&](const QByteArray& content) {
        const QString path = dir.filePath(QStringLiteral("mapa.tags"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        // Closed before connecting, or the library could read a map that is still in this file's
        // buffer.
        file.close();
        qputenv("WTCLIENT_TAGS", path.toLocal8Bit());
        return wt->ConnectOPC("", server(controller.port()).c_str(), 1);
    };

    // A valid map with all the liberties the format allows: comments on their own and after an
    // entry, an empty line, leading blanks, a tab as separator and a CRLF line end. An entry is a
    // name, an address and an optional count, and the three names are listed in file order.
    const int conn = connectWithMap("# the line\n\n  IDENTIFICADOR\t0   # box present\nDADOS 10 32\r\nPRONTO 1\n");
    ASSERT_GT(conn, 0) << wt->lastError();
    ASSERT_EQ(wt->NumberOfOPCItems(conn), 3);
    const char* const names[] = {"IDENTIFICADOR", "DADOS", "PRONTO"};
    for (int i = 0; i < 3; ++i) {
        char name[100] = {};
        EXPECT_EQ(wt->GetOPCItemName(conn, i, name, sizeof name), WT_OK);
        EXPECT_STREQ(name, names[i]);
    }
    // Room for 4 characters and the NUL. A name that is cut is no error: the call still returns
    // WT_OK.
    char shortName[5];
    EXPECT_EQ(wt->GetOPCItemName(conn, 0, shortName, sizeof shortName), WT_OK);
    EXPECT_STREQ(shortName, "IDEN");
    char beyond[100] = "untouched";
    // Indexes run from 0 to 2 for three names, so 3 is the first one outside; the buffer is
    // emptied all the same.
    EXPECT_EQ(wt->GetOPCItemName(conn, 3, beyond, sizeof beyond), WT_ERROR_ARGUMENT);
    EXPECT_STREQ(beyond, "");
    EXPECT_EQ(wt->DisconnectOPC(conn), WT_OK);

    struct Case {
        QByteArray content;
        std::string error;
    };
    // Comment lines count in the reported line number, so the bad entry after one is at :2. A
    // block must end within the address range: two items from 65535 would reach 65536. HR5 is
    // refused as a tag because other tests already use such names as items without a map entry.
    const Case cases[] = {
        {"PRONTO\n", ":1: expected"},
        {"# comment\nPRONTO x\n", ":2: address"},
        {"PRONTO 70000\n", ":1: address"},
        {"DADOS 10 0\n", ":1: count"},
        {"DADOS 65535 2\n", ":1: count"},
        {"DADOS 10 32 1\n", ":1: expected"},
        {"HR5 1\n", "reserved"},
        {"DADOS[1] 2\n", "[ or ]"},
        {"PRONTO 1\nPRONTO 2\n", ":2: name \"PRONTO\" appears twice"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(connectWithMap(c.content), -1) << c.content.constData();
        EXPECT_NE(wt->lastError().find(c.error), std::string::npos) << c.content.constData() << wt->lastError();
    }
    // A map that is named but missing refuses the connection instead of falling back to the
    // default one, and the error names the file.
    qputenv("WTCLIENT_TAGS", dir.filePath(QStringLiteral("none.tags")).toLocal8Bit());
    EXPECT_EQ(wt->ConnectOPC("", server(controller.port()).c_str(), 1), -1);
    EXPECT_NE(wt->lastError().find("none.tags"), std::string::npos) << wt->lastError();
}

TEST_F(WTClientTest, Utf8NamesAreListedWholeAndNeverCutInsideACharacter) {
    SilentController controller;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string omegas;
    for (int i = 0; i < 50; ++i) omegas += "\u03A9";  // 100 bytes: the longest name
    const QString path = dir.filePath(QStringLiteral("mapa.tags"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("Линия1 10 32\nBalança_Ωmega 0\n" + omegas + " 5\n").c_str());
    file.close();
    qputenv("WTCLIENT_TAGS", path.toLocal8Bit());
    const int conn = wt->ConnectOPC("", server(controller.port()).c_str(), 1);
    ASSERT_GT(conn, 0) << wt->lastError();
    ASSERT_EQ(wt->NumberOfOPCItems(conn), 3);

    // The station's buffer: 100 bytes and the NUL.
    char whole[101];
    ASSERT_EQ(wt->GetOPCItemName(conn, 2, whole, sizeof whole), WT_OK);
    EXPECT_EQ(std::string(whole), omegas);

    struct Case {
        int index;
        int size;
        std::string name;
    };
    // The size includes the NUL, and a character that does not fit whole is left out. "Линия1"
    // takes 5 x 2 + 1 = 11 bytes and needs 12; with 11 the digit goes, with 10 only 9 bytes are
    // free and the fifth letter goes too. In "Balança_Ωmega" the Ω fills bytes 10 and 11, so it
    // first appears at size 12. The long name in 100 bytes keeps 49 letters, 98 bytes.
    const Case cases[] = {
        {0, 100, "Линия1"},
        {0, 12, "Линия1"},
        {0, 11, "Линия"},
        {0, 10, "Лини"},
        {0, 4, "Л"},
        {0, 2, ""},
        {1, 6, "Balan"},
        {1, 7, "Balan"},
        {1, 8, "Balanç"},
        {1, 10, "Balança_"},
        {1, 11, "Balança_"},
        {1, 12, "Balança_Ω"},
        {2, 100, omegas.substr(0, 98)},
    };
    for (const Case& c : cases) {
        // Filled with 'x' and exactly as large as announced, so the text compares equal only if
        // the call writes its own NUL.
        std::vector<char> buffer(static_cast<std::size_t>(c.size), 'x');
        ASSERT_EQ(wt->GetOPCItemName(conn, c.index, buffer.data(), c.size), WT_OK);
        EXPECT_EQ(std::string(buffer.data()), c.name) << c.index << " in " << c.size;
    }
    EXPECT_EQ(wt->DisconnectOPC(conn), WT_OK);
}

// SetUp() has cleared WTCLIENT_TAGS, so the library falls back to its own map. The test is tied to
// that map's contents: a tag added, renamed or moved there has to be changed here as well.
TEST_F(WTClientTest, DefaultTagMapIsTheOneBesideTheLibrary) {
    SilentController controller;
    const int conn = wt->ConnectOPC("", server(controller.port()).c_str(), 1);
    ASSERT_GT(conn, 0) << wt->lastError();
    ASSERT_EQ(wt->NumberOfOPCItems(conn), 3);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        char name[100] = {};
        wt->GetOPCItemName(conn, i, name, sizeof name);
        names.emplace_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"IDENTIFICADOR", "PRONTO", "DADOS"}));
    EXPECT_EQ(wt->DisconnectOPC(conn), WT_OK);
}

}  // namespace
