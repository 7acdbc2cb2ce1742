// Plays a line's recorded traffic back against a station: what the station received goes out again
// through the simulators' line ends, in the recorded order and at the recorded pace (or faster).
#include <algorithm>
#include <map>
#include <memory>

#include <QFile>

#include "Devices.h"
#include "Links.h"
#include "peripherals/Trafego.h"

namespace {

/// The tag controller's script from the recorded tag reads: one box per raised identification tag,
/// its frame from the data tags read after it, each after the recorded pause before it.
QStringList controllerScript(const QList<traffic::Record>& records, double speed) {
    // One pass over the time-ordered records. A raised identification tag opens a box, later data
    // tags fill `values`, and the next raise or the end of the records closes it into a line of
    // the form "DELAY_MS FRAME".
    QStringList script;
    QDateTime previous;
    bool inBox = false;
    QDateTime boxTime;
    // Keyed by tag index, so the frame's bytes come out in index order whatever order the tags
    // were read in, and a tag read twice keeps its last value.
    std::map<int, int> values;
    // Does nothing when no box is open, which lets it be called before the first box and once more
    // after the last record.
    const auto close = [&] {
        if (!inBox) return;
        QByteArray frame;
        for (const auto& [index, code] : values) {
            // Indexes outside 0 to 31 and codes outside 1 to 255 add no byte: values {0: 65, 1:
            // 66, 2: 0} give the frame "AB".
            if (index >= 0 && index < 32 && code > 0 && code < 256) frame += static_cast<char>(code);
        }
        // The first box has no predecessor and gets 0. After that, two boxes raised 3000 ms apart
        // at speed 2 give 1500.
        const qint64 delay = previous.isValid() ? qint64(previous.msecsTo(boxTime) / speed) : 0;
        script << QStringLiteral("%1 %2").arg(qMax<qint64>(0, delay)).arg(QString::fromLatin1(traffic::escape(frame)));
        previous = boxTime;
        values.clear();
        inBox = false;
    };
    for (const traffic::Record& r : records) {
        if (r.link != u"tags" || r.sent) continue;
        const qsizetype equals = r.data.indexOf('=');
        if (equals < 0) continue;
        const int index = r.data.left(equals).toInt();
        const QByteArray value = r.data.mid(equals + 1);
        // Any value other than "1" leaves the open box as it is, so data tags read after the
        // identification tag drops still belong to it.
        if (index == 99) {
            if (value == "1") {
                close();
                inBox = true;
                boxTime = r.time;
            }
            continue;
        }
        // Data read before the first raise belongs to no known box and is dropped. A value that is
        // not a number becomes 0, which close() then leaves out.
        if (inBox) values[index] = value.toInt();
    }
    close();
    return script;
}

}  // namespace

// Merges the recordings into one timeline, writes the controller script if asked, brings up the
// requested links, then plays the records that belong to them. Links are opened before the waits
// for clients, and the reply times are worked out before playing starts, so that neither disturbs
// the recorded pace. A link that fails ends the run with status 1.
int runReplay(const QStringList& files, const Options& options) {
    if (files.isEmpty()) throw UsageError{QStringLiteral("reproduzir precisa de --arquivo ARQUIVO")};
    bool speedOk = false;
    const double speed = options.text(QStringLiteral("velocidade"), QStringLiteral("1")).toDouble(&speedOk);
    if (!speedOk || speed <= 0) throw UsageError{QStringLiteral("--velocidade: esperado um número maior que zero")};
    const int replyMs = options.integer(QStringLiteral("resposta-ms"), 5000, 0, 86400000);
    const int waitMs = options.integer(QStringLiteral("espera-ms"), 30000, 0, 86400000);

    QList<traffic::Record> records;
    for (const QString& file : files) {
        const traffic::FileContents contents = traffic::readFile(file);
        // An unreadable file stops the run before any link is opened, while bad or cut lines are
        // just logged and the remaining records still play.
        if (!contents.error.isEmpty()) {
            std::fprintf(stderr, "simulador: %s: %s\n", qPrintable(file), qPrintable(contents.error));
            return 1;
        }
        if (contents.badLines > 0)
            logLine(QStringLiteral("LINHAS IGNORADAS"), QStringLiteral("%1 %2").arg(file).arg(contents.badLines));
        if (contents.cutLast) logLine(QStringLiteral("ULTIMA LINHA CORTADA"), file);
        records += contents.records;
    }
    // The sort must be stable: records with the same timestamp, such as a frame and its quick
    // reply, keep their order within a file and the order in which the files were given.
    std::stable_sort(records.begin(), records.end(),
                     [](const traffic::Record& a, const traffic::Record& b) { return a.time < b.time; });

    if (options.has(QStringLiteral("roteiro-controlador"))) {
        QFile out(options.text(QStringLiteral("roteiro-controlador")));
        const QStringList script = controllerScript(records, speed);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write((script.join(u'\n') + u'\n').toLatin1()) < 0) {
            std::fprintf(stderr, "simulador: %s: %s\n", qPrintable(out.fileName()), qPrintable(out.errorString()));
            return 1;
        }
        logLine(QStringLiteral("ROTEIRO CONTROLADOR"), QStringLiteral("%1 caixas").arg(script.size()));
    }

    // The line ends asked for; the links without one are left out.
    std::map<QString, std::unique_ptr<SerialLine>> serials;
    std::map<QString, std::unique_ptr<LineServer>> servers;
    // The same string serves as option name, map key and link name in the records, so a new link
    // must use one spelling for all three.
    for (const QString& link : {QStringLiteral("leitor"), QStringLiteral("balanca"), QStringLiteral("balanca2"),
                                QStringLiteral("balanca3")}) {
        if (!options.has(link)) continue;
        auto line = std::make_unique<SerialLine>();
        if (!line->open(options.text(link))) return 1;
        serials[link] = std::move(line);
    }
    for (const QString& link : {QStringLiteral("aplipack"), QStringLiteral("balanca-rede")}) {
        if (!options.has(link)) continue;
        auto server = std::make_unique<LineServer>(waitMs);
        // Listening starts here but clients are awaited further down, once every requested link is
        // up, so the station may connect to the servers in any order.
        if (!server->listen(options.integer(link, 0, 0, 65535))) return 1;
        servers[link] = std::move(server);
    }
    QTcpSocket torfresma;
    std::unique_ptr<ReplyLog> replies;
    QString torfresmaHost;
    if (options.has(QStringLiteral("torfresma"))) {
        torfresmaHost = options.text(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
        replies = std::make_unique<ReplyLog>(torfresma);
        // The range starts at 1, unlike the servers' ports: 0 can ask for a free port when
        // listening but is no port to connect to.
        if (!connectWithRetries(torfresma, torfresmaHost, options.integer(QStringLiteral("torfresma"), 0, 1, 65535),
                                waitMs))
            return 1;
    }

    QList<traffic::Record> events;
    std::map<QString, int> left;
    for (const traffic::Record& r : records) {
        // Records the station sent are its own output and are not played; they matter below just
        // as the times of its replies.
        if (r.sent) continue;
        if (serials.count(r.link) || servers.count(r.link) || (replies && r.link == u"torfresma")) {
            events.append(r);
        } else {
            // Counted per link so that a link without an end gives a single log line instead of
            // one for each record.
            ++left[r.link];
        }
    }
    for (const auto& [link, count] : left)
        logLine(QStringLiteral("IGNORADO"), QStringLiteral("%1 %2").arg(link).arg(count));
    // The station connects to the servers itself: the recording starts once it has.
    for (const auto& [link, server] : servers) {
        if (!server->waitForClient()) return 1;
    }
    // The recording does not hold when a link came up: the line is given a moment before its first bytes.
    pause(options.integer(QStringLiteral("atraso-inicial-ms"), 1000, 0, 86400000));

    // When the station answered each Torfresma frame (invalid: it did not): the equipment waits
    // for that reply before its next frame.
    QList<QDateTime> replyTimes;
    // Adds one entry for each received Torfresma record, in order, so the list can be walked in
    // step with the frames played below. It reads `records` because `events` no longer holds the
    // sent ones. Only the next Torfresma record counts: received at 0 ms, sent at 200 ms, received
    // at 1000 ms with nothing after gives 200 ms and then an invalid time.
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records[i].link != u"torfresma" || records[i].sent) continue;
        QDateTime reply;
        for (qsizetype j = i + 1; j < records.size(); ++j) {
            if (records[j].link != u"torfresma") continue;
            if (records[j].sent) reply = records[j].time;
            break;
        }
        replyTimes.append(reply);
    }

    int torfresmaIndex = 0;
    QDateTime previous;
    for (const traffic::Record& r : std::as_const(events)) {
        // A recorded gap of 1500 ms at speed 2 waits 750 ms; the cap of 24 hours keeps the value
        // within an int. The gap is negative when another link's record falls before the reply
        // just waited for, and pause() then returns without waiting.
        if (previous.isValid()) pause(int(qMin<qint64>(previous.msecsTo(r.time) / speed, 86400000)));
        previous = r.time;
        if (auto s = serials.find(r.link); s != serials.end()) {
            if (!s->second->write(r.data)) return 1;
        } else if (auto v = servers.find(r.link); v != servers.end()) {
            if (!v->second->send(r.data)) return 1;
        } else {
            // Must advance for each Torfresma frame, before any `continue`, or later frames would
            // be paired with the wrong reply. With a frame at 0 ms, its reply at 200 ms and the
            // next frame at 1000 ms, that next frame leaves 800 ms after the wait for the live
            // reply ends.
            const QDateTime replyTime = replyTimes.value(torfresmaIndex++);
            if (torfresma.state() != QAbstractSocket::ConnectedState &&
                !connectWithRetries(torfresma, torfresmaHost, options.integer(QStringLiteral("torfresma"), 0, 1, 65535),
                                    waitMs))
                return 1;
            torfresma.write(r.data);
            torfresma.flush();
            logLine(QStringLiteral("ENVIADO"), escapeForLog(r.data));
            // Nothing was answered in the recording, so nothing is waited for and the next gap is
            // measured from this frame's own time.
            if (!replyTime.isValid()) continue;
            const int before = replies->count();
            QElapsedTimer clock;
            clock.start();
            while (replies->count() == before && clock.elapsed() < replyMs) pause(10);
            if (replies->count() == before && replies->pending()) replies->flush();
            if (replies->count() == before) logLine(QStringLiteral("SEM RESPOSTA"));
            // The next frame keeps its recorded pause after the reply.
            previous = replyTime;
        }
    }
    // The log exists just when the Torfresma link was asked for, so it doubles as the flag for
    // closing the socket.
    if (replies) {
        if (replies->pending()) replies->flush();
        torfresma.disconnectFromHost();
        if (torfresma.state() != QAbstractSocket::UnconnectedState) torfresma.waitForDisconnected(1000);
    }
    for (const auto& [link, server] : servers) server->finish();
    logLine(QStringLiteral("FIM"), QStringLiteral("%1 registros").arg(events.size()));
    return 0;
}
