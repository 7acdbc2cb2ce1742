/*
 * Plays a controller as a Modbus TCP server on the loopback address, offering the frames of a list
 * of boxes one after another through holding registers. A frame is handed over by two flags: the
 * client sets pronto to 1, the frame is copied and identificador raised, the client clears pronto,
 * and identificador drops again. advance is the state machine behind this; run owns the sockets
 * and the register map and calls it after each answered request and each wait. All of it happens
 * on one thread, so the registers need no lock. m_registers is set by run, so advance must not be
 * called before that.
 */
#include "Controlador.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>

#include <QString>

#include <arpa/inet.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Script.h"

namespace {

// A type that a signal handler may write; the loop in run reads it after each wait.
volatile std::sig_atomic_t g_stop = 0;

void onStopSignal(int) {
    g_stop = 1;
}

// The steady clock keeps a change of the system time from stretching or cutting a box's delay.
long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Asked once on connecting and kept with the client, because the address can no longer be looked
// up after the peer has gone.
QString peerName(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return QStringLiteral("?");
    char host[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(host)).arg(ntohs(address.sin_port));
}

/// SIGTERM and SIGINT are blocked except inside pselect, so a stop is never missed between the
/// flag's check and the wait.
class StopSignals {
public:
    StopSignals() {
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGTERM, &action, &m_oldTerm);
        ::sigaction(SIGINT, &action, &m_oldInt);
        // A client gone while we answer must not kill the controller.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, nullptr);
        // m_waitMask receives the mask from before the blocking. pselect swaps it in while
        // waiting, which is the one moment a stop signal can get through, and the destructor puts
        // it back.
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGTERM);
        sigaddset(&blocked, SIGINT);
        ::pthread_sigmask(SIG_BLOCK, &blocked, &m_waitMask);
    }
    // The mask goes back first, so a stop still pending reaches onStopSignal and not the earlier
    // handler, whose default action would end the process.
    ~StopSignals() {
        ::pthread_sigmask(SIG_SETMASK, &m_waitMask, nullptr);
        ::sigaction(SIGTERM, &m_oldTerm, nullptr);
        ::sigaction(SIGINT, &m_oldInt, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    const sigset_t* waitMask() const { return &m_waitMask; }

private:
    struct sigaction m_oldTerm {};
    struct sigaction m_oldInt {};
    sigset_t m_waitMask{};
};

}  // namespace

Controlador::Controlador(const Layout& layout, QList<Box> boxes, int repeat, int dropAfter)
    : m_layout(layout), m_boxes(std::move(boxes)), m_repeat(repeat), m_dropAfter(dropAfter) {
    // With no frame at all, advance would go round the empty boxes forever once their delays were
    // 0 and repeat was 0. At least one frame guarantees that it stops to wait for a client.
    bool anyFrame = false;
    for (const Box& box : std::as_const(m_boxes)) anyFrame = anyFrame || !box.frame.isEmpty();
    // Without a box the controller only serves its registers.
    if (anyFrame) startBox(0);
}

void Controlador::startBox(std::size_t index) {
    m_index = index;
    m_state = State::Delay;
    // The delay runs from the moment the box before it was finished, not from that box's own
    // deadline.
    m_deadlineMs = nowMs() + m_boxes.at(static_cast<qsizetype>(index)).delayMs;
}

void Controlador::nextBox() {
    if (m_index + 1 < static_cast<std::size_t>(m_boxes.size())) {
        startBox(m_index + 1);
        return;
    }
    // A round ends after the last box. Two boxes with a repeat of 3 are gone through six times in
    // all, then the state is Done; a repeat of 0 goes on without end.
    ++m_round;
    if (m_repeat != 0 && m_round >= m_repeat) {
        m_state = State::Done;
        return;
    }
    startBox(0);
}

// Moves through as many states as it can without waiting, and returns once it needs a register
// change or a later time. Calling it more often than needed does no harm.
void Controlador::advance() {
    for (;;) {
        switch (m_state) {
            case State::Delay:
                if (nowMs() < m_deadlineMs) return;
                // A box without a frame is only a pause: its delay passes and the next box starts.
                if (m_boxes.at(static_cast<qsizetype>(m_index)).frame.isEmpty()) {
                    nextBox();
                } else {
                    m_state = State::Ready;
                }
                break;
            case State::Ready: {
                if (m_registers[m_layout.pronto] != 1) return;
                const QByteArray& frame = m_boxes.at(static_cast<qsizetype>(m_index)).frame;
                // One byte goes into each register, and the rest are zeroed so that a short frame
                // leaves nothing of the one before. The cast keeps bytes from 0x80 up positive:
                // 0xE7 is stored as 231, not as 65511. Bytes beyond dadosCount are not sent.
                for (int i = 0; i < m_layout.dadosCount; ++i)
                    m_registers[m_layout.dados + i] = i < frame.size() ? static_cast<unsigned char>(frame.at(i)) : 0;
                // No request is answered between these writes, so a client never sees the flag
                // beside a half-copied frame.
                m_registers[m_layout.identificador] = 1;
                logLine(QStringLiteral("QUADRO"), escapeForLog(frame));
                m_state = State::Taken;
                break;
            }
            case State::Taken:
                if (m_registers[m_layout.pronto] != 0) return;
                m_registers[m_layout.identificador] = 0;
                logLine(QStringLiteral("LIDO"));
                ++m_taken;
                // Counts frames over all rounds; 0 or less means never drop. The check comes
                // before nextBox, so the drop wins over starting another box or finishing.
                if (m_dropAfter > 0 && m_taken >= m_dropAfter) {
                    m_state = State::Dropped;
                    return;
                }
                nextBox();
                break;
            // Nothing in this loop leads out of these states.
            case State::Serving:
            case State::Done:
            case State::Dropped:
                return;
        }
    }
}

int Controlador::run(int port) {
    // Made before the socket, so a stop that arrives during setup stays pending until the first
    // pselect.
    const StopSignals stopSignals;
    modbus_t* context = modbus_new_tcp("127.0.0.1", port);
    // The layout's positions must all lie below m_layout.registers, since advance indexes the map
    // directly.
    modbus_mapping_t* mapping = context ? modbus_mapping_new(0, 0, m_layout.registers, 0) : nullptr;
    // A failure at any of the three steps ends up as -1, so one branch reports it and frees just
    // what was made. The message is printed first, while errno still belongs to the failed call.
    const int server = mapping ? modbus_tcp_listen(context, 16) : -1;
    if (server < 0) {
        std::fprintf(stderr, "controlador: porta %d: %s\n", port, modbus_strerror(errno));
        if (mapping) modbus_mapping_free(mapping);
        if (context) modbus_free(context);
        return 1;
    }
    m_registers = mapping->tab_registers;
    // With port 0 the system picks one, so the port is read back from the socket for the log.
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&bound), &length);
    logLine(QStringLiteral("ESCUTANDO"), QStringLiteral("127.0.0.1:%1").arg(ntohs(bound.sin_port)));

    std::map<int, QString> clients;
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    // The last value logged, so that polling by clients adds no lines.
    unsigned short pronto = m_registers[m_layout.pronto];
    // A first box without delay becomes ready here, before the first wait.
    advance();
    while (!g_stop && m_state != State::Done && m_state != State::Dropped) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(server, &readable);
        int highest = server;
        for (const auto& [fd, name] : clients) {
            FD_SET(fd, &readable);
            highest = std::max(highest, fd);
        }
        timespec wait{};
        // A null timeout waits without limit. Only Delay depends on time; the other states change
        // when a client writes.
        const timespec* timeout = nullptr;
        if (m_state == State::Delay) {
            // pselect rejects a negative time, so a deadline already past becomes 0. 2500 ms left
            // splits into 2 s and 500000000 ns.
            const long long left = std::max(0LL, m_deadlineMs - nowMs());
            wait.tv_sec = static_cast<time_t>(left / 1000);
            wait.tv_nsec = static_cast<long>(left % 1000) * 1000000L;
            timeout = &wait;
        }
        const int ready = ::pselect(highest + 1, &readable, nullptr, nullptr, timeout, stopSignals.waitMask());
        // An interrupted wait falls through with ready below 0: both blocks below are skipped and
        // the loop condition then sees g_stop.
        if (ready < 0 && errno != EINTR) {
            std::fprintf(stderr, "controlador: select: %s\n", modbus_strerror(errno));
            break;
        }
        if (ready > 0 && FD_ISSET(server, &readable)) {
            const int client = ::accept(server, nullptr, nullptr);
            // An fd_set has no room for descriptors from FD_SETSIZE up, so such a client is closed
            // at once.
            if (client >= 0 && client < FD_SETSIZE) {
                clients.emplace(client, peerName(client));
                logLine(QStringLiteral("CONECTADO"), clients.at(client));
            } else if (client >= 0) {
                ::close(client);
            }
        }
        // After a failed pselect the set means nothing, hence the check of ready. A client
        // accepted just above is not marked in it yet and waits for the next round.
        for (auto it = clients.begin(); ready > 0 && it != clients.end();) {
            if (!FD_ISSET(it->first, &readable)) {
                ++it;
                continue;
            }
            // One context serves every client, so it is pointed at the right socket before each
            // exchange.
            modbus_set_socket(context, it->first);
            const int received = modbus_receive(context, query);
            // -1 means the peer left or the exchange failed, and the client is dropped. A result
            // of 0 gets no reply and keeps the connection.
            if (received == -1 || (received > 0 && modbus_reply(context, query, received, mapping) == -1)) {
                logLine(QStringLiteral("DESCONECTADO"), it->second);
                ::close(it->first);
                it = clients.erase(it);
                continue;
            }
            // Every request is answered before the next is read, so each change is seen.
            if (m_registers[m_layout.pronto] != pronto) {
                pronto = m_registers[m_layout.pronto];
                logLine(QStringLiteral("PRONTO"), QString::number(pronto));
            }
            // Runs before the next client's request is read, so that client already sees the
            // effect of this one's write.
            advance();
            ++it;
        }
        // Covers the wait that ran out with no client ready, which is how a delay ends while
        // nobody is asking.
        advance();
    }

    if (m_state == State::Dropped) logLine(QStringLiteral("CAIU"));
    if (g_stop) logLine(QStringLiteral("ENCERRADO"));
    // Clients still connected see their connection close, whether the run finished, dropped or was
    // stopped.
    for (const auto& [fd, name] : clients) ::close(fd);
    ::close(server);
    // m_registers points into this map, so advance must not run from here on.
    modbus_mapping_free(mapping);
    modbus_free(context);
    return 0;
}
