/*
 * Starts a throwaway cupsd inside a temporary folder and points this process and its children at
 * it. The constructor runs one chain: create the folders, write both configuration files, start
 * the daemon, wait until its socket accepts a connection, redirect CUPS_SERVER, then create the
 * "zpl" queue with lpadmin. The first step that fails leaves its reason in m_erro and stops the
 * chain. The destructor stops the daemon and gives back the earlier CUPS_SERVER, so the
 * redirection is process-wide state that lasts as long as the object.
 */
#include "CupsPrivado.h"

#include <csignal>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cups/cups.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include "ImpressoraVirtual.h"

namespace {

// Searches PATH first and the two system folders second, since cupsd and lpadmin often sit in
// /usr/sbin, which an ordinary user's PATH may leave out. Returns an empty string when neither
// search finds the program.
QString programa(const QString& nome) {
    const QString achado = QStandardPaths::findExecutable(nome);
    return achado.isEmpty()
               ? QStandardPaths::findExecutable(nome, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")})
               : achado;
}

bool escrever(const QString& caminho, const QString& texto) {
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(texto.toUtf8()) >= 0;
}

// Connects and hangs up at once, because a socket file that exists does not prove that a process
// is listening on it.
bool aceitaConexao(const QByteArray& caminho) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    qstrncpy(endereco.sun_path, caminho.constData(), sizeof endereco.sun_path);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

// The earlier CUPS_SERVER has to be read before iniciar() overwrites it; the destructor restores
// it from this copy.
CupsPrivado::CupsPrivado(const QString& dispositivo) : m_servidorAnterior(qgetenv("CUPS_SERVER")) {
    // Guarantees that a failed start is visible through erro() even if a step returned false
    // without a message.
    if (!iniciar(dispositivo) && m_erro.isEmpty()) m_erro = QStringLiteral("cupsd não iniciou");
}

bool CupsPrivado::iniciar(const QString& dispositivo) {
    if (!m_pasta.isValid()) {
        m_erro = QStringLiteral("pasta temporária: ") + m_pasta.errorString();
        return false;
    }
    const QString cupsd = programa(QStringLiteral("cupsd"));
    if (cupsd.isEmpty()) {
        m_erro = QStringLiteral("cupsd não encontrado (pacote cups)");
        return false;
    }
    const QString d = m_pasta.path();
    for (const char* sub : {"spool", "cache", "state", "temp", "ppd", "log"}) {
        if (!QDir(d).mkpath(QString::fromLatin1(sub))) {
            m_erro = QStringLiteral("não foi possível criar %1/%2").arg(d, QString::fromLatin1(sub));
            return false;
        }
    }
    const QString conf = QStringLiteral(
                             "Listen %1/cups.sock\nLogLevel info\nBrowsing No\nWebInterface No\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                             .arg(d);
    // Every path hangs off the temporary folder, so this scheduler shares no spool, state or log
    // with one that the system runs.
    const QString arquivos = QStringLiteral(
                                 "ServerRoot %1\nRequestRoot %1/spool\nStateDir %1/state\nCacheDir %1/cache\n"
                                 "TempDir %1/temp\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                                 "PageLog %1/log/page_log\nPrintcap %1/printcap\n")
                                 .arg(d);
    if (!escrever(d + QStringLiteral("/cupsd.conf"), conf) ||
        !escrever(d + QStringLiteral("/cups-files.conf"), arquivos)) {
        m_erro = QStringLiteral("não foi possível escrever a configuração em ") + d;
        return false;
    }

    // -f keeps cupsd in the foreground. Without it the daemon would detach, and m_cupsd could
    // neither report its death nor stop it.
    m_cupsd.setProgram(cupsd);
    m_cupsd.setArguments({QStringLiteral("-f"), QStringLiteral("-c"), d + QStringLiteral("/cupsd.conf"),
                          QStringLiteral("-s"), d + QStringLiteral("/cups-files.conf")});
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    morrerComOPai(m_cupsd, SIGTERM);
    m_cupsd.start();
    if (!m_cupsd.waitForStarted(kGuardaMs)) {
        m_erro = QStringLiteral("cupsd não iniciou: ") + m_cupsd.errorString();
        return false;
    }
    const QByteArray sock = QFile::encodeName(socket());
    const QDeadlineTimer guarda(kGuardaMs);
    // A started process is not yet listening, so the socket is polled every 20 ms. The loop gives
    // up early when cupsd has exited, and otherwise when the guard time runs out.
    while (!aceitaConexao(sock)) {
        if (m_cupsd.state() == QProcess::NotRunning || guarda.hasExpired()) {
            QFile log(d + QStringLiteral("/log/error_log"));
            // Copies the daemon's output and its error log into the message, because the log
            // disappears with the temporary folder.
            m_erro = QStringLiteral("cupsd não aceitou conexões em %1: %2 %3")
                         .arg(QString::fromUtf8(sock), QString::fromUtf8(m_cupsd.readAll()),
                              log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString());
            return false;
        }
        QThread::msleep(20);
    }

    // The environment variable reaches child processes such as lpadmin; cupsSetServer redirects
    // libcups in this process. Both must be set before lpadmin runs, or the queue would be created
    // on another scheduler.
    qputenv("CUPS_SERVER", sock);
    cupsSetServer(sock.constData());
    const QString lpadmin = programa(QStringLiteral("lpadmin"));
    if (lpadmin.isEmpty()) {
        m_erro = QStringLiteral("lpadmin não encontrado (pacote cups-client)");
        return false;
    }
    // Placed after -p, -E enables the queue and makes it accept jobs; placed first, it would ask
    // for encryption instead. The default is set by a second call, which runs only if the queue
    // was created.
    return executar(lpadmin, {QStringLiteral("-p"), QStringLiteral("zpl"), QStringLiteral("-E"), QStringLiteral("-v"),
                              dispositivo}) &&
           executar(lpadmin, {QStringLiteral("-d"), QStringLiteral("zpl")});
}

bool CupsPrivado::executar(const QString& programa, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, args);
    // waitForFinished also returns false when the program could not start, so a missing binary, a
    // timeout, a crash and a nonzero exit all end in the same message.
    if (!p.waitForFinished(kGuardaMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_erro = QStringLiteral("%1 %2 falhou: %3").arg(programa, args.join(u' '), QString::fromUtf8(p.readAll()));
        return false;
    }
    return true;
}

bool CupsPrivado::filaEsvazia() const {
    const QDeadlineTimer guarda(kGuardaMs);
    for (;;) {
        cups_job_t* trabalhos = nullptr;
        // Asks for the active jobs of all users. The call gives -1 when it fails, which is not 0,
        // so an unreachable scheduler is retried until the guard time ends and never passes for an
        // empty queue.
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &trabalhos, "zpl", 0, CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(n, trabalhos);
        if (n == 0) return true;
        if (guarda.hasExpired()) return false;
        QThread::msleep(20);
    }
}

CupsPrivado::~CupsPrivado() {
    if (m_cupsd.state() != QProcess::NotRunning) {
        // Asks cupsd to exit and kills it only after the guard time. This happens in the
        // destructor body, while m_pasta still exists, so the daemon is not left running over a
        // deleted folder.
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(kGuardaMs)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(kGuardaMs);
        }
    }
    if (m_servidorAnterior.isEmpty())
        qunsetenv("CUPS_SERVER");
    else
        qputenv("CUPS_SERVER", m_servidorAnterior);
    // Drops the server name set in iniciar(), so libcups goes back to its normal lookup instead of
    // this object's socket.
    cupsSetServer(nullptr);
}
