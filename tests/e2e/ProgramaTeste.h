#pragma once

// Programs of the end-to-end tests: the host, the simulators, socat, with their output kept.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>

namespace {

constexpr int kLimiteMs = 60000;

/// A program of the test with its output kept.
class Programa {
public:
    Programa(const QString& programa, const QStringList& argumentos, const QProcessEnvironment& ambiente = {}) {
        m_processo.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& k : ambiente.keys()) env.insert(k, ambiente.value(k));
        m_processo.setProcessEnvironment(env);
        m_processo.start(programa, argumentos);
    }
    ~Programa() {
        if (m_processo.state() != QProcess::NotRunning) {
            m_processo.kill();
            m_processo.waitForFinished(5000);
        }
    }
    /// Waits for a line of output that contains the text.
    bool esperarLinha(const QString& texto, int ms = kLimiteMs) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            m_saida += QString::fromUtf8(m_processo.readAll());
            if (m_saida.contains(texto)) return true;
            if (m_processo.state() == QProcess::NotRunning) return false;
            m_processo.waitForReadyRead(50);
        }
        return false;
    }
    /// Collects what the program writes for up to `ms`.
    void lerSaida(int ms) {
        m_processo.waitForReadyRead(ms);
        m_saida += QString::fromUtf8(m_processo.readAll());
    }
    bool terminar(int ms = kLimiteMs) {
        const bool ok = m_processo.state() == QProcess::NotRunning || m_processo.waitForFinished(ms);
        m_saida += QString::fromUtf8(m_processo.readAll());
        return ok && m_processo.exitStatus() == QProcess::NormalExit && m_processo.exitCode() == 0;
    }
    /// Ends it as Ctrl+C would.
    bool interromper() {
        m_processo.terminate();
        return terminar();
    }
    /// Writes to the program's standard input.
    bool escrever(const QByteArray& dados) {
        m_processo.write(dados);
        return m_processo.waitForBytesWritten(5000);
    }
    QString saida() {
        m_saida += QString::fromUtf8(m_processo.readAll());
        return m_saida;
    }

private:
    QProcess m_processo;
    QString m_saida;
};

quint16 portaLivre() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

}  // namespace
