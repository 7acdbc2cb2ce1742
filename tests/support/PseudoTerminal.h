#pragma once

#include <QByteArray>
#include <QString>

/// A pseudo-terminal pair: the station opens the device path as its serial port; the test
/// writes and reads the other end as the device would.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    /// The path the station opens (/dev/pts/N).
    QString caminho() const { return m_caminho; }
    /// Writes as the device.
    void escrever(const QByteArray& dados);
    /// What the station wrote, waiting up to `milissegundos` for something to arrive.
    QByteArray ler(int milissegundos);
    /// The device goes away as if unplugged: both ends close and the station's side hangs up.
    void desligar();

private:
    int m_mestre = -1;
    int m_escravo = -1;
    QString m_caminho;
};
