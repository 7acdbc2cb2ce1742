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
#include "Scale.h"

namespace {

QString peerName(const QTcpSocket* socket) {
    return QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
}

/// A loopback server that sends the same bytes to every connected client and logs what they send.
class LineServer {
public:
    explicit LineServer(int waitMs) : m_waitMs(waitMs) {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    }

    bool listen(int port) {
        if (!m_server.listen(QHostAddress::LocalHost, static_cast<quint16>(port))) {
            std::fprintf(stderr, "simulador: porta %d: %s\n", port, m_server.errorString().toLocal8Bit().constData());
            return false;
        }
        logLine(QStringLiteral("ESCUTANDO"), QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()));
        return true;
    }

    /// Waits for a client while none is connected; false when none came in time.
    bool waitForClient() {
        QElapsedTimer clock;
        clock.start();
        while (m_clients.isEmpty()) {
            if (clock.elapsed() >= m_waitMs) {
                std::fprintf(stderr, "simulador: nenhum cliente conectou em %d ms\n", m_waitMs);
                return false;
            }
            pause(10);
        }
        return true;
    }

    bool send(const QByteArray& data) {
        if (!waitForClient()) return false;
        for (const QPointer<QTcpSocket>& client : std::as_const(m_clients)) {
            if (!client) continue;
            client->write(data);
            client->flush();
        }
        logLine(QStringLiteral("ENVIADO"), escapeForLog(data));
        return true;
    }

    /// Lets every client receive what was sent, then closes the connections.
    void finish() {
        m_closing = true;
        const QList<QPointer<QTcpSocket>> clients = m_clients;
        for (const QPointer<QTcpSocket>& client : clients) {
            while (client && client->bytesToWrite() > 0 && client->waitForBytesWritten(1000)) {
            }
            if (client) client->disconnectFromHost();
            if (client && client->state() != QAbstractSocket::UnconnectedState) client->waitForDisconnected(1000);
        }
        m_server.close();
    }

private:
    void accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            const QString name = peerName(socket);
            logLine(QStringLiteral("CONECTADO"), name);
            m_clients.append(socket);
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [socket] { logLine(QStringLiteral("RECEBIDO"), escapeForLog(socket->readAll())); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, name] {
                if (!m_closing) logLine(QStringLiteral("DESCONECTADO"), name);
                m_clients.removeAll(socket);
                socket->deleteLater();
            });
        }
    }

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_clients;
    int m_waitMs;
    bool m_closing = false;  // our own closing is not logged as the peer leaving
};

int tcpPort(const Options& options) {
    if (!options.has(QStringLiteral("porta-tcp")))
        throw UsageError{QStringLiteral("%1 precisa de --porta-tcp N").arg(options.command)};
    return options.integer(QStringLiteral("porta-tcp"), 0, 0, 65535);
}

/// The automation client's replies carry no terminator: a pause in the data ends them, and
/// replies that arrive together are told apart by their status prefix.
class ReplyLog {
public:
    explicit ReplyLog(QTcpSocket& socket) : m_socket(socket) {
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(100);
        QObject::connect(&m_quiet, &QTimer::timeout, &m_quiet, [this] { flush(); });
        QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_quiet, [this] {
            m_pending += m_socket.readAll();
            m_quiet.start();
        });
    }

    int count() const { return m_count; }
    bool pending() const { return !m_pending.isEmpty(); }

    void flush() {
        m_quiet.stop();
        qsizetype from = 0;
        while (from < m_pending.size()) {
            qsizetype next = m_pending.size();
            for (const char* status : {"200: ", "400: "}) {
                const qsizetype at = m_pending.indexOf(status, from + 1);
                if (at > 0 && at < next) next = at;
            }
            logLine(QStringLiteral("RESPOSTA"), escapeForLog(m_pending.mid(from, next - from)));
            ++m_count;
            from = next;
        }
        m_pending.clear();
    }

private:
    QTcpSocket& m_socket;
    QTimer m_quiet;
    QByteArray m_pending;
    int m_count = 0;
};

bool connectWithRetries(QTcpSocket& socket, const QString& host, int port, int waitMs) {
    QElapsedTimer clock;
    clock.start();
    bool announced = false;
    for (;;) {
        socket.connectToHost(host, static_cast<quint16>(port));
        if (socket.waitForConnected(
                static_cast<int>(qBound<qint64>(qint64(1), qint64(waitMs) - clock.elapsed(), qint64(1000))))) {
            logLine(QStringLiteral("CONECTADO"), QStringLiteral("%1:%2").arg(host).arg(port));
            return true;
        }
        socket.abort();
        if (clock.elapsed() >= waitMs) {
            std::fprintf(stderr, "simulador: sem conexão com %s:%d em %d ms\n", host.toLocal8Bit().constData(), port,
                         waitMs);
            return false;
        }
        // The station may not be listening yet.
        if (!announced) logLine(QStringLiteral("AGUARDANDO"), QStringLiteral("%1:%2").arg(host).arg(port));
        announced = true;
        pause(100);
    }
}

}  // namespace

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
    for (int round = 0; options.repeat == 0 || round < options.repeat; ++round) {
        for (const DelayedText& event : events) {
            pause(event.delayMs);
            if (!event.text.isEmpty() && !server.send(event.text.toLatin1())) return 1;
        }
    }
    server.finish();
    return 0;
}

int runTorfresma(const Options& options) {
    const QString host = options.text(QStringLiteral("host"));
    if (host.isEmpty()) throw UsageError{QStringLiteral("torfresma precisa de --host H")};
    const int port = tcpPort(options);
    const int replyMs = options.integer(QStringLiteral("resposta-ms"), 5000, 0, 86400000);
    const int waitMs = options.integer(QStringLiteral("espera-ms"), 10000, 0, 86400000);
    QList<DelayedText> events;
    for (const QString& line : options.script) events.append(parseDelayedText(line));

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
            if (socket.state() != QAbstractSocket::ConnectedState && !connectWithRetries(socket, host, port, waitMs))
                return 1;
            const QByteArray frame = event.text.toLatin1();
            socket.write(frame);
            socket.flush();
            logLine(QStringLiteral("ENVIADO"), escapeForLog(frame));

            const int before = replies.count();
            QElapsedTimer clock;
            clock.start();
            while (replies.count() == before && clock.elapsed() < replyMs) pause(10);
            if (replies.count() == before && replies.pending()) replies.flush();
            if (replies.count() == before) logLine(QStringLiteral("SEM RESPOSTA"));
        }
    }
    if (replies.pending()) replies.flush();
    QObject::disconnect(hangUp);
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(1000);
    return 0;
}
