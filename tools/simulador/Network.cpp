// The network devices: a scale and the Aplipack automation server listening on loopback, and the
// Torfresma automation client connecting to the station.
#include <cstdio>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "Devices.h"
#include "Links.h"
#include "Scale.h"

namespace {

// The presence check has to come first: integer() would quietly return its fallback of 0 for an
// absent option, and 0 is itself an accepted port here.
int tcpPort(const Options& options) {
    if (!options.has(QStringLiteral("porta-tcp")))
        throw UsageError{QStringLiteral("%1 precisa de --porta-tcp N").arg(options.command)};
    return options.integer(QStringLiteral("porta-tcp"), 0, 0, 65535);
}

}  // namespace

// Options and script are parsed in full before the port opens, so a bad line throws UsageError
// while no client can have connected yet. The lambda hands back the server's send result; a false
// ends the script early and becomes exit status 1.
int runNetworkScale(const Options& options) {
    const int port = tcpPort(options);
    const ScaleFrameFormat format = ScaleFrameFormat::fromOptions(options);
    const QList<ScaleEvent> events = parseScaleScript(options.script, format);
    LineServer server(options.integer(QStringLiteral("espera-ms"), 30000, 0, 86400000));
    if (!server.listen(port)) return 1;
    const bool ok =
        runScaleScript(format, events, options.repeat, [&](const QByteArray& data) { return server.send(data); });
    server.finish();
    return ok ? 0 : 1;
}

int runAplipack(const Options& options) {
    const int port = tcpPort(options);
    QList<DelayedText> events;
    for (const QString& line : options.script) events.append(parseDelayedText(line));
    LineServer server(options.integer(QStringLiteral("espera-ms"), 30000, 0, 86400000));
    if (!server.listen(port)) return 1;
    // The script starts with the first client.
    if (!server.waitForClient()) return 1;
    // With a repeat of 0 the loop has no end of its own: it is left through a failed send or by
    // stopping the process.
    for (int round = 0; options.repeat == 0 || round < options.repeat; ++round) {
        for (const DelayedText& event : events) {
            pause(event.delayMs);
            // A line holding just a delay spends its pause and sends nothing. Text goes out as
            // Latin-1 with no terminator added and no backslash sequence decoded here.
            if (!event.text.isEmpty() && !server.send(event.text.toLatin1())) return 1;
        }
    }
    server.finish();
    return 0;
}

// Sends the script one frame at a time, each followed by a wait for the reply counter to move or
// for the timeout. A missing reply is logged and the script goes on; a failed connection ends the
// run with status 1.
int runTorfresma(const Options& options) {
    const QString host = options.text(QStringLiteral("host"));
    if (host.isEmpty()) throw UsageError{QStringLiteral("torfresma precisa de --host H")};
    const int port = tcpPort(options);
    const int replyMs = options.integer(QStringLiteral("resposta-ms"), 5000, 0, 86400000);
    const int waitMs = options.integer(QStringLiteral("espera-ms"), 10000, 0, 86400000);
    QList<DelayedText> events;
    for (const QString& line : options.script) events.append(parseDelayedText(line));

    // Declared before the reply log that is built on it, so on every return the log is destroyed
    // first.
    QTcpSocket socket;
    ReplyLog replies(socket);
    // Logs the station hanging up, not our own closing at the end.
    const QMetaObject::Connection hangUp = QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [&] {
        logLine(QStringLiteral("DESCONECTADO"), QStringLiteral("%1:%2").arg(host).arg(port));
    });
    if (!connectWithRetries(socket, host, port, waitMs)) return 1;
    for (int round = 0; options.repeat == 0 || round < options.repeat; ++round) {
        for (const DelayedText& event : events) {
            pause(event.delayMs);
            if (event.text.isEmpty()) continue;
            // The state is current because pause() ran the event loop just before. A station that
            // hung up in the meantime is dialled again before the frame is written.
            if (socket.state() != QAbstractSocket::ConnectedState && !connectWithRetries(socket, host, port, waitMs))
                return 1;
            const QByteArray frame = event.text.toLatin1();
            socket.write(frame);
            socket.flush();
            logLine(QStringLiteral("ENVIADO"), escapeForLog(frame));

            // Taken after the scripted pause, so a late reply to the previous frame that arrived
            // during it is not mistaken for the reply to this one.
            const int before = replies.count();
            QElapsedTimer clock;
            clock.start();
            while (replies.count() == before && clock.elapsed() < replyMs) pause(10);
            // Runs when the timeout passed with bytes still pending. The count is tested again
            // below, so SEM RESPOSTA is logged just when flushing did not move it.
            if (replies.count() == before && replies.pending()) replies.flush();
            if (replies.count() == before) logLine(QStringLiteral("SEM RESPOSTA"));
        }
    }
    if (replies.pending()) replies.flush();
    QObject::disconnect(hangUp);
    socket.disconnectFromHost();
    // The socket may already be unconnected at this point, where waiting for a disconnection makes
    // no sense; otherwise closing gets up to one second.
    if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(1000);
    return 0;
}
