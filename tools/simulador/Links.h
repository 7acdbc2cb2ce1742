/*
 * Carries the simulators' bytes over a serial line or loopback TCP and logs the traffic through
 * logLine(), with payloads passed through escapeForLog(). SerialLine writes with blocking system
 * calls, while LineServer and ReplyLog do their receiving in Qt signal handlers, so new clients,
 * incoming data and quiet timeouts are only noticed while events are processed. On a LineServer,
 * listen() comes first, each send() waits for a client if there is none, and finish() ends the
 * connections. Failures are printed to stderr and returned as false, not thrown.
 */
#pragma once

// The simulators' line ends: a serial device or pseudo-terminal, a loopback server that feeds its
// clients, the automation client's reply log and its connection attempts.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "Script.h"

// Owns one file descriptor for its whole life. open() must succeed before write() is called, and
// is meant to be called once, since it overwrites m_fd without closing an earlier one.
class SerialLine {
public:
    SerialLine() = default;
    ~SerialLine() {
        if (m_fd >= 0) ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    bool open(const QString& path) {
        m_path = path;
        // O_NOCTTY keeps the device from becoming the process's controlling terminal, where a
        // hangup or control character could signal the simulator.
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0) return fail();
        // Terminal settings exist only on a tty; any other path that opens is used as it is.
        if (::isatty(m_fd)) {
            // Raw: no echo, no line editing and no newline translation, as a device line is.
            termios settings{};
            if (::tcgetattr(m_fd, &settings) != 0) return fail();
            ::cfmakeraw(&settings);
            // CLOCAL ignores the modem control lines, so a cable without carrier detect still
            // works; CREAD enables the receiver.
            settings.c_cflag |= CLOCAL | CREAD;
            if (::tcsetattr(m_fd, TCSANOW, &settings) != 0) return fail();
        }
        return true;
    }

    // Repeats after a partial write or EINTR until all bytes are accepted. The log line comes
    // last, so data cut short by an error is never logged as sent.
    bool write(const QByteArray& data) {
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t n = ::write(m_fd, data.constData() + done, static_cast<size_t>(data.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return fail();
            done += n;
        }
        logLine(QStringLiteral("ENVIADO"), escapeForLog(data));
        return true;
    }

private:
    // Reads errno, so it has to be called straight after the failing system call.
    bool fail() {
        std::fprintf(stderr, "simulador: %s: %s\n", m_path.toLocal8Bit().constData(), std::strerror(errno));
        return false;
    }

    QString m_path;
    int m_fd = -1;
};

inline QString peerName(const QTcpSocket* socket) {
    return QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
}

/// A loopback server that sends the same bytes to every connected client and logs what they send.
class LineServer {
public:
    explicit LineServer(int waitMs) : m_waitMs(waitMs) {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    }

    // With port 0 the system picks a free one, which is why the log takes the number from
    // serverPort().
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

    // May block for up to m_waitMs. The data is logged once, however many clients get it.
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
        // Works on a copy, because the disconnected handler removes entries from m_clients while
        // the waits below run.
        const QList<QPointer<QTcpSocket>> clients = m_clients;
        for (const QPointer<QTcpSocket>& client : clients) {
            // Each wait lasts up to a second; a client that takes nothing in that time ends the
            // loop. The pointer is tested again each round, as the socket may be gone by then.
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
            // Taken now for the later DESCONECTADO line: the peer address is available only while
            // connected.
            const QString name = peerName(socket);
            logLine(QStringLiteral("CONECTADO"), name);
            m_clients.append(socket);
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [socket] { logLine(QStringLiteral("RECEBIDO"), escapeForLog(socket->readAll())); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, name] {
                if (!m_closing) logLine(QStringLiteral("DESCONECTADO"), name);
                // Once the last client is removed, the next send() waits for a new one.
                m_clients.removeAll(socket);
                // Deferred, since the socket is still emitting the signal being handled.
                socket->deleteLater();
            });
        }
    }

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_clients;
    int m_waitMs;
    bool m_closing = false;  // our own closing is not logged as the peer leaving
};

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
            // Restarts the 100 ms on every arrival, so a reply split over several reads is logged
            // whole.
            m_quiet.start();
        });
    }

    int count() const { return m_count; }
    bool pending() const { return !m_pending.isEmpty(); }

    // Splits the pending bytes before each later status prefix: "200: ok400: bad" is cut at 7 and
    // counts as two replies. Called directly, it ends the pending data without waiting for the
    // pause; with nothing pending it logs nothing.
    void flush() {
        m_quiet.stop();
        qsizetype from = 0;
        while (from < m_pending.size()) {
            qsizetype next = m_pending.size();
            for (const char* status : {"200: ", "400: "}) {
                // Starting one past `from` skips the reply's own prefix; otherwise the cut would
                // fall at `from` and the loop would never advance.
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

// Tries until connected or waitMs has passed. Each attempt gets the time left, held between 1 and
// 1000 ms: with waitMs 2500 and 1800 elapsed, 700 ms. The deadline is checked after an attempt, so
// even waitMs 0 tries once.
inline bool connectWithRetries(QTcpSocket& socket, const QString& host, int port, int waitMs) {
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
        // Returns the socket to the unconnected state, which the next connectToHost() needs.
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
