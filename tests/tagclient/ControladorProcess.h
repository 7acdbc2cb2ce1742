#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include "ContainsInOrder.h"

/// The simulated controller program, run for one test and killed if the test leaves it running.
class ControladorProcess {
public:
    explicit ControladorProcess(const QStringList& args);
    ~ControladorProcess();
    ControladorProcess(const ControladorProcess&) = delete;
    ControladorProcess& operator=(const ControladorProcess&) = delete;

    /// The port of "ESCUTANDO 127.0.0.1:N", waiting for it; 0 when the program ended first.
    int port();
    /// "127.0.0.1:N" for ConnectOPC.
    std::string server();

    /// Waits until `count` log lines start with `prefix`; false when the program ended first.
    bool waitFor(const QString& prefix, int count = 1);
    /// Waits for the program to end by itself with status 0.
    ::testing::AssertionResult finish();
    /// Waits for the end; the exit status (-1 when it did not end or crashed).
    int exitCode();
    void terminate() { m_process.terminate(); }

    /// The log so far: every line the program wrote before its last answer is in it.
    const QStringList& lines();
    int count(const QString& prefix);
    QString errorOutput() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    void collect();

    QProcess m_process;
    QByteArray m_partial;
    QStringList m_lines;
    int m_port = -1;
};
