/*
 * Opens a raw pseudo-terminal pair and plays the device on the master end, while the station opens
 * the slave by its path. Bytes pass unchanged both ways until desligar or the destructor closes
 * the pair.
 */
#include "PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

PseudoTerminal::PseudoTerminal() {
    char nome[128] = {};
    termios modo{};
    // Raw mode turns off echo and line-ending translation, which would otherwise send the device's
    // bytes back to it or alter them.
    cfmakeraw(&modo);
    if (openpty(&m_mestre, &m_escravo, nome, &modo, nullptr) != 0) throw std::runtime_error("openpty failed");
    m_caminho = QString::fromLocal8Bit(nome);
    // The slave end stays open here so that writes before the station opens it are not lost
    // with a hang-up; the station's own open shares it.
}

PseudoTerminal::~PseudoTerminal() {
    if (m_mestre >= 0) ::close(m_mestre);
    if (m_escravo >= 0) ::close(m_escravo);
}

void PseudoTerminal::desligar() {
    if (m_mestre >= 0) ::close(m_mestre);
    if (m_escravo >= 0) ::close(m_escravo);
    // Marks both ends as closed so that the destructor does not close the descriptors again.
    m_mestre = m_escravo = -1;
}

void PseudoTerminal::escrever(const QByteArray& dados) {
    qsizetype feito = 0;
    while (feito < dados.size()) {
        // A write may take only part of the data, so the loop goes on from feito.
        const ssize_t n = ::write(m_mestre, dados.constData() + feito, size_t(dados.size() - feito));
        if (n <= 0) throw std::runtime_error("write to pty failed");
        feito += n;
    }
}

QByteArray PseudoTerminal::ler(int milissegundos) {
    // Does one read of at most 4096 bytes, so a longer or split message needs further calls. On a
    // timeout the result is empty.
    pollfd p{m_mestre, POLLIN, 0};
    QByteArray saida;
    if (::poll(&p, 1, milissegundos) > 0 && (p.revents & POLLIN)) {
        char buffer[4096];
        const ssize_t n = ::read(m_mestre, buffer, sizeof buffer);
        if (n > 0) saida.append(buffer, n);
    }
    return saida;
}
