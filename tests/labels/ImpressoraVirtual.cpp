/*
 * Runs the virtual printer as a child process and follows it through its standard output, which
 * serves as the event log. Complete lines gather in m_linhas and stay there, so waiting means
 * polling that list until enough matching lines appear, the process ends or the guard expires.
 * Labels travel as file paths in "ETIQUETA " lines, and m_tomadas remembers how many were handed
 * out. Commands go in through standard input.
 */
#include "ImpressoraVirtual.h"

#include <algorithm>
#include <csignal>

#include <sys/prctl.h>

#include <QDeadlineTimer>
#include <QFile>

void morrerComOPai(QProcess& processo, int sinal) {
    // Runs in the child between fork and exec, and the setting survives exec; it must therefore be
    // installed before start().
    processo.setChildProcessModifier([sinal] { ::prctl(PR_SET_PDEATHSIG, sinal); });
}

ImpressoraVirtual::ImpressoraVirtual(const QStringList& opcoes, const QString& pasta) {
    QStringList args{QStringLiteral("--pasta"), pasta.isEmpty() ? m_pasta.path() : pasta};
    if (!opcoes.contains(QStringLiteral("--arquivo"))) args << QStringLiteral("--porta-tcp") << QStringLiteral("0");
    m_processo.setProgram(QStringLiteral(KORVA_IMPRESSORA_VIRTUAL_PATH));
    m_processo.setArguments(args + opcoes);
    morrerComOPai(m_processo, SIGKILL);
    m_processo.start();
    if (!m_processo.waitForStarted(kGuardaMs)) {
        m_erro = QStringLiteral("impressora-virtual não iniciou: ") + m_processo.errorString();
        return;
    }
    const QDeadlineTimer guarda(kGuardaMs);
    while (linhas(QStringLiteral("ESCUTANDO ")).isEmpty()) {
        if (m_processo.state() == QProcess::NotRunning || guarda.hasExpired()) {
            m_erro = QStringLiteral("impressora-virtual não ficou pronta: ") +
                     QString::fromUtf8(m_processo.readAllStandardError());
            return;
        }
        m_processo.waitForReadyRead(100);
    }
    // The port is whatever follows the last colon: a line ending in ":40123" gives 40123, and text
    // that is no number gives 0.
    m_porta = linhas(QStringLiteral("ESCUTANDO ")).first().section(u':', -1).toInt();
}

ImpressoraVirtual::~ImpressoraVirtual() {
    if (m_processo.state() == QProcess::NotRunning) return;
    m_processo.terminate();
    if (!m_processo.waitForFinished(kGuardaMs)) {
        m_processo.kill();
        m_processo.waitForFinished(kGuardaMs);
    }
}

bool ImpressoraVirtual::parar() {
    // Also keeps kill() from getting process id 0, which would signal the test's own process
    // group.
    if (m_processo.state() == QProcess::NotRunning) return true;
    ::kill(pid_t(m_processo.processId()), SIGINT);
    return m_processo.waitForFinished(kGuardaMs);
}

QString ImpressoraVirtual::endereco() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_porta);
}

void ImpressoraVirtual::coletar() {
    // What is in the pipe already, without waiting for more.
    while (m_processo.state() == QProcess::Running && m_processo.waitForReadyRead(0)) {
    }
    // Outside the loop, so output left by a process that has ended is still read.
    m_parcial += m_processo.readAllStandardOutput();
    qsizetype fim;
    // An unfinished line stays in m_parcial for the next call, so UTF-8 is decoded from whole
    // lines only.
    while ((fim = m_parcial.indexOf('\n')) >= 0) {
        m_linhas.append(QString::fromUtf8(m_parcial.left(fim)));
        m_parcial.remove(0, fim + 1);
    }
}

QStringList ImpressoraVirtual::linhas(const QString& prefixo) {
    coletar();
    QStringList out;
    for (const QString& l : std::as_const(m_linhas))
        if (l.startsWith(prefixo)) out.append(l);
    return out;
}

QList<QByteArray> ImpressoraVirtual::etiquetas(int quantidade) {
    const QDeadlineTimer guarda(kGuardaMs);
    // With 1 label taken and 4 requested, this waits for 5 log lines.
    while (linhas(QStringLiteral("ETIQUETA ")).size() < m_tomadas + quantidade &&
           m_processo.state() != QProcess::NotRunning && !guarda.hasExpired()) {
        m_processo.waitForReadyRead(100);
    }
    QList<QByteArray> out;
    const QStringList gravadas = linhas(QStringLiteral("ETIQUETA "));
    while (m_tomadas < gravadas.size() && out.size() < quantidade) {
        // "ETIQUETA " has 9 characters; the rest is the path. An unreadable file still counts as
        // taken.
        QFile f(gravadas.at(m_tomadas++).mid(9));
        out.append(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ilegível>"));
    }
    return out;
}

QList<QByteArray> ImpressoraVirtual::etiquetasJaGravadas() {
    return etiquetas(int(linhas(QStringLiteral("ETIQUETA ")).size()) - m_tomadas);
}

bool ImpressoraVirtual::comandar(const QString& linha, const QString& confirmacao) {
    const auto vezes = [&] {
        const QStringList l = linhas(confirmacao);
        return std::count(l.begin(), l.end(), confirmacao);
    };
    // Counted before writing, since an earlier identical confirmation remains in the log.
    const auto antes = vezes();
    m_processo.write(linha.toUtf8() + '\n');
    m_processo.waitForBytesWritten(kGuardaMs);
    const QDeadlineTimer guarda(kGuardaMs);
    while (vezes() == antes) {
        if (m_processo.state() == QProcess::NotRunning || guarda.hasExpired()) return false;
        m_processo.waitForReadyRead(100);
    }
    return true;
}
