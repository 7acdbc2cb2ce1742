#pragma once

#include <QByteArray>
#include <QList>

/// Registers the box handshake uses, from the tag map.
struct Layout {
    int identificador = 0;
    int pronto = 0;
    int dados = 0;
    int dadosCount = 0;
    int registers = 0;  ///< registers served, from 0
};

/// One script line: a wait, then a box frame (an empty frame only waits).
struct Box {
    int delayMs = 0;
    QByteArray frame;
};

/// The simulated controller: serves the registers to any number of clients and runs the boxes.
class Controlador {
public:
    Controlador(const Layout& layout, QList<Box> boxes, int repeat, int dropAfter);

    /// Listens on 127.0.0.1:port (0: a free port) and runs until the script ends, the drop, or
    /// SIGTERM/SIGINT. Returns the exit status.
    int run(int port);

private:
    enum class State { Delay, Ready, Taken, Serving, Done, Dropped };

    void startBox(std::size_t index);
    void nextBox();
    void advance();

    Layout m_layout;
    QList<Box> m_boxes;
    int m_repeat;
    int m_dropAfter;
    State m_state = State::Serving;
    std::size_t m_index = 0;
    int m_round = 0;
    int m_taken = 0;
    long long m_deadlineMs = 0;
    unsigned short* m_registers = nullptr;
};
