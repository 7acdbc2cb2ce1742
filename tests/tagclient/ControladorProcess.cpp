/*
 * Runs the controller program as a child process and turns its standard output into a growing list
 * of whole lines that a test can wait on, count and search. Whatever looks at the log first calls
 * collect(), which moves bytes from the pipe through m_partial into m_lines. Waiting polls with
 * QProcess's blocking calls under the kGuardMs limit, so no event loop is needed.
 */
#include "ControladorProcess.h"

#include <QElapsedTimer>

namespace {

// Upper bound for anything a test waits for; reaching it means the test failed, not that it was slow.
constexpr int kGuardMs = 20000;

}  // namespace

ControladorProcess::ControladorProcess(const QStringList& args) {
    m_process.setProgram(QStringLiteral(KORVA_CONTROLADOR_PATH));
    m_process.setArguments(args);
    m_process.start();
}

ControladorProcess::~ControladorProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kGuardMs);
    }
}

int ControladorProcess::port() {
    if (m_port < 0) {
        // Zero is stored before the wait, so a program that never listened is not waited for
        // again. A line ending in ":5020" gives 5020.
        m_port = 0;
        if (waitFor(QStringLiteral("ESCUTANDO "))) {
            for (const QString& line : std::as_const(m_lines))
                if (line.startsWith(QStringLiteral("ESCUTANDO "))) m_port = line.section(u':', -1).toInt();
        }
    }
    return m_port;
}

std::string ControladorProcess::server() {
    return "127.0.0.1:" + std::to_string(port());
}

bool ControladorProcess::waitFor(const QString& prefix, int wanted) {
    QElapsedTimer guard;
    guard.start();
    for (;;) {
        collect();
        if (count(prefix) >= wanted) return true;
        if (m_process.state() == QProcess::NotRunning || guard.elapsed() > kGuardMs) {
            // The program may have written its last lines after the collect() above and then
            // ended, so the pipe is read once more before giving up.
            collect();
            return count(prefix) >= wanted;
        }
        m_process.waitForReadyRead(50);
    }
}

::testing::AssertionResult ControladorProcess::finish() {
    const int code = exitCode();
    if (code != 0)
        return ::testing::AssertionFailure() << "exit " << code << ": " << errorOutput().toStdString() << "\n"
                                             << m_lines.join(u'\n').toStdString();
    return ::testing::AssertionSuccess();
}

int ControladorProcess::exitCode() {
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(kGuardMs)) return -1;
    collect();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

const QStringList& ControladorProcess::lines() {
    collect();
    return m_lines;
}

int ControladorProcess::count(const QString& prefix) {
    collect();
    int n = 0;
    for (const QString& line : std::as_const(m_lines)) n += line.startsWith(prefix) ? 1 : 0;
    return n;
}

void ControladorProcess::collect() {
    // Takes in what already waits in the pipe, without an event loop.
    if (m_process.state() == QProcess::Running) m_process.waitForReadyRead(0);
    m_partial += m_process.readAllStandardOutput();
    qsizetype end;
    // Only whole lines are decoded; a UTF-8 character split between two reads stays in m_partial
    // until its line is complete.
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_partial.left(end)));
        m_partial.remove(0, end + 1);
    }
}
