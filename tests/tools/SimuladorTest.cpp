// The line simulators run as real programs against pseudo-terminals and loopback sockets.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>

#include "ContainsInOrder.h"
#include "PseudoTerminal.h"
#include "peripherals/U_RotinaBalanca.h"

namespace {

// Upper bound for anything a test waits for; reaching it means the test failed, not that it was slow.
constexpr int kGuardMs = 20000;

// Runs one simulador process and splits its standard output into log lines. Output is taken in
// only by waitForLine() and finished(), so lines() and count() show what had been collected by the
// last of those calls; ask them for totals only after the program has ended.
class Simulator {
public:
    explicit Simulator(const QStringList& args) {
        m_process.setProgram(QStringLiteral(KORVA_SIMULADOR_PATH));
        m_process.setArguments(args);
        // Does not wait for the program to come up. If it cannot be started, waitForLine() returns
        // an empty string.
        m_process.start();
    }
    ~Simulator() {
        // A failed ASSERT leaves the test with the program still running; it is killed and waited
        // for, so that it does not outlive the test.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kGuardMs);
        }
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    /// The first log line that starts with `prefix`, waiting for it while the program runs.
    QString waitForLine(const QString& prefix) {
        QElapsedTimer guard;
        guard.start();
        for (;;) {
            // Collected before the state is checked, so a line printed just before the program
            // ended is still found. Lines stay in the list, so one that came earlier matches at
            // once.
            collect();
            for (const QString& line : std::as_const(m_lines))
                if (line.startsWith(prefix)) return line;
            if (m_process.state() == QProcess::NotRunning || guard.elapsed() > kGuardMs) return {};
            // Waits in short slices, so that the guard time and the end of the program are noticed
            // even when nothing is printed.
            m_process.waitForReadyRead(100);
        }
    }

    bool finished(int ms) {
        // The state is asked first because waitForFinished() returns false for a process that has
        // already ended. The collect() after it picks up the last output.
        const bool done = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(ms);
        collect();
        return done;
    }

    /// Waits for the program to end by itself and checks that it succeeded.
    ::testing::AssertionResult finish() {
        if (!finished(kGuardMs)) return ::testing::AssertionFailure() << "simulador did not stop";
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0)
            return ::testing::AssertionFailure()
                   << "exit code " << m_process.exitCode() << ": " << m_process.readAllStandardError().toStdString();
        return ::testing::AssertionSuccess();
    }

    const QStringList& lines() const { return m_lines; }
    int count(const QString& prefix) const {
        int n = 0;
        for (const QString& line : m_lines) n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

private:
    void collect() {
        // A read can end in the middle of a line; the rest waits in m_partial for the next one.
        // Lines are cut as bytes and decoded afterwards, so a UTF-8 character split between two
        // reads stays whole. A last line without a newline is not listed.
        m_partial += m_process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_partial.indexOf('\n')) >= 0) {
            m_lines.append(QString::fromUtf8(m_partial.left(end)));
            m_partial.remove(0, end + 1);
        }
    }

    QProcess m_process;
    QByteArray m_partial;
    QStringList m_lines;
};

// Reads the master side while the simulator runs and until every frame it logged has arrived.
QByteArray readFrames(PseudoTerminal& pty, Simulator& simulator, char end) {
    // Reading along while the program runs keeps the terminal's buffer from filling up and
    // blocking its writes.
    QByteArray bytes;
    while (!simulator.finished(20)) bytes += pty.ler(0);
    QElapsedTimer guard;
    guard.start();
    // The program has ended, so its count of ENVIADO lines is final. Each frame has one end
    // character, so equal counts mean that all frames are here; the guard ends the wait if one was
    // lost.
    while (bytes.count(end) < simulator.count(QStringLiteral("ENVIADO")) && guard.elapsed() < kGuardMs)
        bytes += pty.ler(50);
    return bytes;
}

// Packets between start and end characters, trimmed of control characters and blanks as the
// station's packet handlers do.
QList<QByteArray> packets(const QByteArray& bytes, char start, char end) {
    // Bytes before a start character are skipped and a packet without its end is dropped.
    QList<QByteArray> list;
    qsizetype from = 0;
    for (;;) {
        const qsizetype s = bytes.indexOf(start, from);
        if (s < 0) break;
        const qsizetype e = bytes.indexOf(end, s + 1);
        if (e < 0) break;
        // The trimming compares bytes as unsigned; as signed characters, those above 127 would be
        // negative and be trimmed too.
        QByteArray packet = bytes.mid(s + 1, e - s - 1);
        while (!packet.isEmpty() && static_cast<unsigned char>(packet.front()) <= 32) packet.remove(0, 1);
        while (!packet.isEmpty() && static_cast<unsigned char>(packet.back()) <= 32) packet.chop(1);
        list.append(packet);
        from = e + 1;
    }
    return list;
}

// Runs of equal packets counted once: the timing decides how often a held weight repeats.
template <typename T>
QList<T> runs(const QList<T>& list) {
    // Only neighbours are merged: S S M S becomes S M S, so a return to an earlier packet still
    // shows.
    QList<T> out;
    for (const T& item : list)
        if (out.isEmpty() || out.back() != item) out.append(item);
    return out;
}

// For a simulator told to listen on port 0, where the system picks the port. The number follows
// the last colon of the log line. Without such a line the result is 0, which the callers reject.
int listeningPort(Simulator& simulator) {
    const QString line = simulator.waitForLine(QStringLiteral("ESCUTANDO "));
    return line.section(u':', -1).toInt();
}

// One run of the serial scale: the simulator's options with the framing they produce, then the
// settings with which the station reads those frames. weight and stable describe what is left
// after the last packet, not after each one.
struct SerialScaleCase {
    std::string name;
    QStringList options;
    char start;
    char end;
    QList<QByteArray> sequence;  // the packets, repeats counted once
    qint16 weightLength;
    qint16 decimals;
    QString stableCharacter;
    double weight;
    bool stable;
};

// Lets GoogleTest show a failing case by its name instead of a dump of its bytes.
void PrintTo(const SerialScaleCase& c, std::ostream* os) {
    *os << c.name;
}

class SerialScaleTest : public ::testing::TestWithParam<SerialScaleCase> {};

// A round trip: the simulator writes frames to a pseudo-terminal, and the station's own scale
// routine must get the script's last weight and stability back from them.
TEST_P(SerialScaleTest, FramesReadBackGiveTheWeight) {
    const SerialScaleCase& c = GetParam();
    PseudoTerminal pty;
    Simulator simulator(QStringList{QStringLiteral("balanca"), QStringLiteral("--porta"), pty.caminho()} + c.options);
    const QByteArray bytes = readFrames(pty, simulator, c.end);
    ASSERT_TRUE(simulator.finish());

    const QList<QByteArray> received = packets(bytes, c.start, c.end);
    // Compared before repeats are merged, so a lost frame, or two run together, is noticed.
    EXPECT_EQ(received.size(), simulator.count(QStringLiteral("ENVIADO")));
    EXPECT_EQ(runs(received), c.sequence);

    // The station's generic routine: stability character first, then the weight field.
    TBalanca balanca;
    // Positions count from 1. In "S012345" position 1 holds the S and the 6 digits from position 2
    // with 3 decimals give 12.345; in "P00023" 5 digits with 1 decimal give 2.3.
    balanca.setUtilizaEstabilizacaoBalanca(1);
    balanca.setPosicaoCaracterEstabilizacao(1);
    balanca.setCaracterPesoEstavel(c.stableCharacter);
    balanca.setPosicaoInicioPeso(2);
    balanca.setTamanhoPeso(c.weightLength);
    balanca.setCasasDecimaisPeso(c.decimals);
    for (const QByteArray& packet : received) balanca.processarString(QString::fromLatin1(packet));
    EXPECT_DOUBLE_EQ(balanca.Peso(), c.weight);
    EXPECT_EQ(balanca.PesoEstavel(), c.stable);
}

// The first three cases use the default framing, characters 2 and 13, 6 digits and 3 decimals, so
// 12.3 is sent as 012300. INSTAVEL turns the leading S into M, and a decimal comma is read like a
// point. Holding a weight for 150 ms at an interval of 50 ms repeats its frame, hence the merged
// sequence. The last case sets its own format: 64 is '@' and 35 is '#'.
INSTANTIATE_TEST_SUITE_P(Cases, SerialScaleTest,
                         ::testing::Values(SerialScaleCase{"HeldWeight",
                                                           {"--intervalo-ms", "50", "--linha", "12.345 150"},
                                                           2,
                                                           13,
                                                           {"S012345"},
                                                           6,
                                                           3,
                                                           "S",
                                                           12.345,
                                                           true},
                                           SerialScaleCase{"SettlingWeight",
                                                           {"--linha", "INSTAVEL 12.3 0", "--linha", "12.345 0"},
                                                           2,
                                                           13,
                                                           {"M012300", "S012345"},
                                                           6,
                                                           3,
                                                           "S",
                                                           12.345,
                                                           true},
                                           SerialScaleCase{"MovingWeight",
                                                           {"--linha", "12.345 0", "--linha", "INSTAVEL 12,3 0"},
                                                           2,
                                                           13,
                                                           {"S012345", "M012300"},
                                                           6,
                                                           3,
                                                           "S",
                                                           12.3,
                                                           false},
                                           SerialScaleCase{
                                               "OwnFrameFormatRepeated",
                                               {"--inicio", "64", "--fim", "35", "--prefixo", "P", "--digitos", "5",
                                                "--decimais", "1", "--linha", "2.3 0", "--repetir", "2"},
                                               '@',
                                               '#',
                                               {"P00023"},
                                               5,
                                               1,
                                               "P",
                                               2.3,
                                               true}),
                         [](const ::testing::TestParamInfo<SerialScaleCase>& info) { return info.param.name; });

TEST(SimuladorTest, ReaderSendsEachCodeAsAPacket) {
    QTemporaryFile script;
    ASSERT_TRUE(script.open());
    // A script line is a pause in milliseconds and the code to send. Empty lines and comments,
    // indented ones too, send nothing.
    script.write("# codes of two pre-labels\n\n0 0000123450000001231R1005\n");
    script.write("  # an indented comment\n10 0000123450000001232R1005\n");
    // Closing writes the script out for the other process; the file itself stays until the object
    // is destroyed.
    script.close();

    PseudoTerminal pty;
    // The --linha entries follow the script file's. The last one, "20", is a pause without a code,
    // so it adds no packet and only three are expected.
    Simulator simulator(
        {"leitor", "--porta", pty.caminho(), "--roteiro", script.fileName(), "--linha", "5 ABC", "--linha", "20"});
    const QByteArray bytes = readFrames(pty, simulator, '\r');
    ASSERT_TRUE(simulator.finish());

    // The literal is split after each \x02 because a hexadecimal escape takes in all hex digits
    // that follow, and both the codes' zeros and the A of ABC are such digits.
    EXPECT_EQ(bytes,
              "\x02"
              "0000123450000001231R1005\r\x02"
              "0000123450000001232R1005\r\x02"
              "ABC\r");
    // The log spells control characters out as \x02 and \x0d, hence the doubled backslashes.
    EXPECT_EQ(simulator.lines(), QStringList({"ENVIADO \\x020000123450000001231R1005\\x0d",
                                              "ENVIADO \\x020000123450000001232R1005\\x0d", "ENVIADO \\x02ABC\\x0d"}));
}

TEST(SimuladorTest, NetworkScaleStreamIsCutIntoFrames) {
    // The garbage goes out ahead of the first frame and contains a start character of its own. The
    // weight is held for 100 ms at an interval of 20 ms, so its frame comes again after the one
    // that is lost.
    Simulator simulator({"balanca-rede", "--porta-tcp", "0", "--intervalo-ms", "20", "--lixo", "zz\\x02S9", "--linha",
                         "12.345 100", "--linha", "INSTAVEL 12.4 0", "--linha", "12.4 60"});
    const int port = listeningPort(simulator);
    ASSERT_GT(port, 0);

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    ASSERT_TRUE(socket.waitForConnected(kGuardMs));

    // As the station does: the start character 2 and frames of 8 characters after it.
    TBalanca balanca;
    balanca.setCaracterInicioString(2);
    balanca.setTamanhoBuffer(8);
    balanca.setUtilizaEstabilizacaoBalanca(1);
    balanca.setPosicaoCaracterEstabilizacao(1);
    balanca.setCaracterPesoEstavel(QStringLiteral("S"));
    balanca.setPosicaoInicioPeso(2);
    balanca.setTamanhoPeso(6);
    balanca.setCasasDecimaisPeso(3);

    QStringList frames;
    // A chunk may hold part of a frame or several. The first call hands the chunk over; further
    // calls with an empty string fetch the frames still buffered, until none is complete.
    auto cut = [&](const QByteArray& chunk) {
        QString frame = balanca.geraStringLeitura(QString::fromLatin1(chunk));
        while (!frame.isEmpty()) {
            frames.append(frame);
            balanca.processarString(frame);
            frame = balanca.geraStringLeitura(QString());
        }
    };
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(kGuardMs))
        cut(socket.readAll());
    // Takes what had arrived by the time the simulator closed the connection and ended the loop.
    cut(socket.readAll());
    ASSERT_TRUE(simulator.finish());

    // The garbage's start character takes the first frame out of step; the next one is whole again.
    const QString stx(QChar(2));
    // After "zz", the garbage's start character is followed by "S9", the true start character and
    // "S0123", which makes 8 characters. The leftover "45\r" is skipped up to the next start
    // character, and from there the frames are "S012345\r" and so on.
    EXPECT_EQ(runs(frames), QStringList({"S9" + stx + "S0123", "S012345\r", "M012400\r", "S012400\r"}));
    EXPECT_DOUBLE_EQ(balanca.Peso(), 12.4);
    // 12.4 is sent first as unstable and then as stable, so this holds only if the last frames
    // were processed too.
    EXPECT_TRUE(balanca.PesoEstavel());
    EXPECT_TRUE(containsInOrder(simulator.lines(), {"ENVIADO zz\\x02S9", "ENVIADO \\x02S012345\\x0d"}));
}

TEST(SimuladorTest, AplipackServerDeliversItsMessages) {
    // Only the first blank after the pause is a separator; the second one belongs to the message.
    // The 500 ms pause keeps the second message out of the first read below.
    Simulator simulator(
        {"aplipack", "--porta-tcp", "0", "--linha", "0 MSG-1", "--linha", QStringLiteral("500  dois espaços e ç")});
    const int port = listeningPort(simulator);
    ASSERT_GT(port, 0);

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    ASSERT_TRUE(socket.waitForConnected(kGuardMs));
    QByteArray received;
    while (received.size() < 5 && socket.waitForReadyRead(kGuardMs)) received += socket.readAll();
    EXPECT_EQ(received, "MSG-1");  // no terminator of its own

    // Sent during the pause before the second message, so the log must show it between the two
    // ENVIADO lines.
    socket.write("ack");
    ASSERT_TRUE(socket.waitForBytesWritten(kGuardMs));
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(kGuardMs))
        received += socket.readAll();
    received += socket.readAll();
    ASSERT_TRUE(simulator.finish());

    // On the socket the text is Latin-1, one byte for ç, while the log lines are read as UTF-8.
    // The two messages arrive joined, with only the second one's own blank between them.
    EXPECT_EQ(QString::fromLatin1(received), QStringLiteral("MSG-1 dois espaços e ç"));
    EXPECT_TRUE(containsInOrder(simulator.lines(),
                                {"ENVIADO MSG-1", "RECEBIDO ack", QStringLiteral("ENVIADO  dois espaços e ç")}));
    // The first line is compared without its port, which differs from run to run.
    EXPECT_EQ(simulator.lines().first().left(10), QStringLiteral("ESCUTANDO "));
}

TEST(SimuladorTest, TorfresmaClientLogsTheStationsReplies) {
    // A port that was free a moment ago; the client starts before anything listens on it.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();

    const QByteArray frame1 = "0000123450000001231R1005%12345g";
    const QByteArray frame2 = "0000123450000001232R1005%12400g";
    Simulator simulator({"torfresma", "--host", "127.0.0.1", "--porta-tcp", QString::number(port), "--resposta-ms",
                         "300", "--linha", "0 " + QString::fromLatin1(frame1), "--linha",
                         "0 " + QString::fromLatin1(frame2), "--linha", "0 FRAME3"});
    // The station starts listening only after the client has reported that it is waiting, so the
    // client must have kept trying after a first failure.
    ASSERT_FALSE(simulator.waitForLine(QStringLiteral("AGUARDANDO")).isEmpty());

    QTcpServer station;
    ASSERT_TRUE(station.listen(QHostAddress::LocalHost, port));
    ASSERT_TRUE(station.waitForNewConnection(kGuardMs));
    // The accepted socket is a child of the server. Declared after station, it is destroyed first
    // and removes itself from its parent, so it is not deleted twice.
    std::unique_ptr<QTcpSocket> peer(station.nextPendingConnection());
    // TCP may deliver a frame in pieces, so it reads until size bytes are there. It returns all it
    // got, so surplus bytes make the comparison fail as well.
    auto readFrame = [&](qsizetype size) {
        QByteArray bytes = peer->readAll();
        while (bytes.size() < size && peer->waitForReadyRead(kGuardMs)) bytes += peer->readAll();
        return bytes;
    };

    EXPECT_EQ(readFrame(frame1.size()), frame1);
    peer->write(QStringLiteral("200: Transação OK").toLatin1());
    peer->flush();
    EXPECT_EQ(readFrame(frame2.size()), frame2);
    // A box registered whose label then failed: both replies at once.
    peer->write(QStringLiteral("200: Transação OK400: ERROR_9992: Erro na impressão da etiqueta testeira").toLatin1());
    peer->flush();
    // This frame gets no reply. The client waits out its 300 ms, logs SEM RESPOSTA and closes the
    // connection, which ends the loop below.
    EXPECT_EQ(readFrame(6), "FRAME3");
    while (peer->state() == QAbstractSocket::ConnectedState && peer->waitForReadyRead(kGuardMs)) peer->readAll();
    ASSERT_TRUE(simulator.finish());

    // The two replies written at once are logged as two RESPOSTA lines, split where the second
    // status code begins, although nothing separates them in the stream.
    EXPECT_EQ(simulator.lines(),
              QStringList({QStringLiteral("AGUARDANDO 127.0.0.1:%1").arg(port),
                           QStringLiteral("CONECTADO 127.0.0.1:%1").arg(port), "ENVIADO " + QString::fromLatin1(frame1),
                           QStringLiteral("RESPOSTA 200: Transação OK"), "ENVIADO " + QString::fromLatin1(frame2),
                           QStringLiteral("RESPOSTA 200: Transação OK"),
                           QStringLiteral("RESPOSTA 400: ERROR_9992: Erro na impressão da etiqueta testeira"),
                           "ENVIADO FRAME3", "SEM RESPOSTA"}));
}

TEST(SimuladorTest, BadCommandLinesStopWithUsageStatus) {
    // One mistake per command line: a missing port, a script line without a pause, an unknown
    // option, a TCP port above 65535, an unknown mode, a replay without a recording and a speed of
    // 0.
    for (const QStringList& args :
         {QStringList{"balanca"}, QStringList{"balanca", "--porta", "/dev/null", "--linha", "x"},
          QStringList{"leitor", "--porta", "/dev/null", "--desconhecida", "1"},
          QStringList{"aplipack", "--porta-tcp", "70000"}, QStringList{"voar"}, QStringList{"reproduzir"},
          QStringList{"reproduzir", "--arquivo", "/dev/null", "--velocidade", "0"}}) {
        // Adds the arguments to a failure message, which would otherwise not tell the rounds of
        // the loop apart.
        SCOPED_TRACE(args.join(u' ').toStdString());
        QProcess process;
        process.start(QStringLiteral(KORVA_SIMULADOR_PATH), args);
        ASSERT_TRUE(process.waitForFinished(kGuardMs));
        EXPECT_EQ(process.exitCode(), 2);
        EXPECT_TRUE(process.readAllStandardError().startsWith("simulador: "));
    }
}

// An "Asuan" line's recorded tag reads become the line controller's script: one box per raised
// identification tag, its frame from the data tags, after the recorded pause at the replay's speed.
TEST(SimuladorTest, ReplayTurnsRecordedTagReadsIntoTheControllersScript) {
    QTemporaryFile recording;
    ASSERT_TRUE(recording.open());
    // Records one box as the station would: tag 99 raised, the frame as one character code per tag
    // in tags 0 to 31, the answer on tag 98, then tag 99 lowered. Both frames have 31 characters,
    // so tag 31 holds 0, and that 0 must not reach the script.
    const auto box = [&](const char* time, const QByteArray& frame) {
        recording.write(QByteArray(time) + " tags RX 99=1\n");
        for (int i = 0; i < 32; ++i) {
            const int code = i < frame.size() ? static_cast<unsigned char>(frame.at(i)) : 0;
            recording.write(QByteArray(time) + " tags RX " + QByteArray::number(i) + '=' + QByteArray::number(code) +
                            '\n');
        }
        recording.write(QByteArray(time) + " tags TX 98=1\n");
        recording.write(QByteArray(time) + " tags RX 99=0\n");
    };
    recording.write("# a comment\n");
    box("2026-12-15T10:00:00.000-03:00", "0001010101040000001R1012%18500g");
    // Another device's record between the boxes: it must be counted as ignored and leave the
    // script unchanged.
    recording.write("2026-12-15T10:00:01.000-03:00 leitor RX \\x02ignored\n");
    box("2026-12-15T10:00:03.000-03:00", "0001010201040000002R1012%05000g");
    recording.write("2026-12-15T10:00:04.000-03:00 tags RX 99=");  // cut by a crash
    // The file stays open, so the records must be flushed before the other process reads them.
    recording.flush();
    QTemporaryFile script;
    ASSERT_TRUE(script.open());

    // script was opened first only to have a file name to pass on.
    Simulator replay({"reproduzir", "--arquivo", recording.fileName(), "--velocidade", "2", "--roteiro-controlador",
                      script.fileName(), "--atraso-inicial-ms", "0"});
    ASSERT_TRUE(replay.finish());
    // No record is left to replay directly: the tag reads went into the script and the reader's
    // line was ignored, hence FIM 0.
    EXPECT_TRUE(
        containsInOrder(replay.lines(), {QStringLiteral("ROTEIRO CONTROLADOR 2 caixas"),
                                         QStringLiteral("IGNORADO leitor 1"), QStringLiteral("FIM 0 registros")}));
    EXPECT_EQ(replay.count(QStringLiteral("ULTIMA LINHA CORTADA")), 1);
    // Reads through the handle opened before the run, which works because the program writes into
    // the existing file instead of putting a new one in its place.
    script.seek(0);
    // The boxes were recorded 3 s apart, which is 1500 ms at speed 2; the first one gets the
    // initial delay of 0.
    EXPECT_EQ(script.readAll(),
              QByteArray("0 0001010101040000001R1012%18500g\n1500 0001010201040000002R1012%05000g\n"));
}

}  // namespace
