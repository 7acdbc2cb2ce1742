#include "SaidaImpressora.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cups/cups.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include "EstadoImpressora.h"
#include "platform/Exception.h"
#include "platform/Text.h"

namespace {

thread_local qint64 t_esperaEstadoUs = 0;

// A wait looks at the job's stop this often.
constexpr int kFatiaEsperaMs = 50;

constexpr int kFonteMensagemPorta = 20;
constexpr int kFonteMensagemSpool = 9;

// The operator's messages of the printer output, in the active language.
QString traduzir(const char* texto) {
    return QCoreApplication::translate("SaidaImpressora", texto);
}

QString mensagemConexao(const QString& porta) {
    return traduzir(QT_TRANSLATE_NOOP("SaidaImpressora", "Problemas ao abrir conexão com a porta %1 da impressora !"))
        .arg(porta);
}

QString mensagemAbrir(const QString& porta) {
    return traduzir(QT_TRANSLATE_NOOP("SaidaImpressora", "Problemas ao abrir a porta %1 da impressora !")).arg(porta);
}

QString mensagemEnviar() {
    return traduzir(QT_TRANSLATE_NOOP("SaidaImpressora", "Problemas ao enviar dados para a impressora !"));
}

QString mensagemFechar() {
    return traduzir(QT_TRANSLATE_NOOP("SaidaImpressora", "Problemas ao fechar a conexão com a impressora !"));
}

QString mensagemLer(const QString& arquivo) {
    return traduzir(QT_TRANSLATE_NOOP("SaidaImpressora", "Problemas ao ler o arquivo de impressão \"%1\"!"))
        .arg(arquivo);
}

QString mensagemCodigo(const QString& texto, int codigo) {
    return texto + QStringLiteral("\r\r") +
           traduzir(QT_TRANSLATE_NOOP("SaidaImpressora", "Código Técnico do Erro => %1")).arg(codigo);
}

/// libcups keeps caches for the whole process (language, destinations) that it never frees. The
/// host unloads the module, and libcups with it, which would lose them: it stays loaded until the
/// process ends. Called before the first use of CUPS.
void manterCupsCarregada() {
    static std::once_flag feito;
    std::call_once(feito, [] {
        Dl_info info{};
        if (::dladdr(reinterpret_cast<void*>(&cupsGetNamedDest), &info) != 0 && info.dli_fname)
            ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    });
}

/// One printer output, in the stages of a text file assigned to a device: prepare, create
/// (rewrite), write, close.
class Saida {
public:
    virtual ~Saida() = default;
    virtual bool preparar() = 0;
    virtual bool criar() = 0;
    virtual bool escrever(const QByteArray& dados) = 0;
    virtual bool fechar() = 0;
    /// What the printer itself reported against the label, in place of the stage's message.
    virtual QString falhaImpressora() const { return {}; }
};

/// poll() on the descriptor until it is ready, the deadline passes or a stop is asked for: > 0
/// ready, 0 timed out or stopped, < 0 failed.
int esperarPronto(int fd, short eventos, const QDeadlineTimer& prazo, const TPedidoParada& parar) {
    for (;;) {
        if (parar && parar()) return 0;
        pollfd p{fd, eventos, 0};
        const int r = ::poll(&p, 1, int(std::min<qint64>(prazo.remainingTime(), kFatiaEsperaMs)));
        if (r < 0 && errno == EINTR) continue;
        if (r != 0 || prazo.hasExpired()) return r;
    }
}

/// Sleeps one slice of a wait; false once the deadline has passed or a stop was asked for.
bool aguardarFatia(const QDeadlineTimer& prazo, const TPedidoParada& parar) {
    if (prazo.hasExpired() || (parar && parar())) return false;
    QThread::msleep(std::min<qint64>(prazo.remainingTime(), kFatiaEsperaMs));
    return true;
}

/// Whether the directory open as `dir` is the label folder or lies beneath it. With no folder set,
/// nothing is.
bool naPastaEtiquetas(int dir) {
    const QString ajuste = qEnvironmentVariable("KORVA_PASTA_ETIQUETAS");
    if (ajuste.isEmpty()) return false;
    QString pasta = QFileInfo(ajuste).canonicalFilePath();
    if (pasta.isEmpty()) return false;
    // Where the descriptor really is, whatever path led to it.
    char destino[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(dir);
    const ssize_t n = ::readlink(link.constData(), destino, sizeof destino);
    if (n <= 0 || n >= ssize_t(sizeof destino)) return false;
    const QString aberto = QFile::decodeName(QByteArray(destino, n));
    if (aberto == pasta) return true;
    if (!pasta.endsWith(u'/')) pasta += u'/';
    return aberto.startsWith(pasta);
}

/// Writes all of the data with `escrita` (write or send on a non-blocking descriptor). A printer
/// that takes nothing for the whole wait is stuck; a stop ends the wait.
template <typename Escrita>
bool escreverTudo(int fd, const QByteArray& dados, const TPedidoParada& parar, Escrita escrita) {
    qsizetype feito = 0;
    while (feito < dados.size()) {
        const ssize_t n = escrita(fd, dados.constData() + feito, size_t(dados.size() - feito));
        if (n > 0) {
            feito += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (esperarPronto(fd, POLLOUT, QDeadlineTimer(kEsperaImpressoraMs), parar) <= 0) return false;
        } else {
            return false;
        }
    }
    return true;
}

/// Holds SIGPIPE back on this thread while it writes: a FIFO whose reader has gone answers EPIPE
/// instead of ending the process. A SIGPIPE the writing raised is taken away before unblocking.
class SemSigpipe {
public:
    SemSigpipe() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pendentes;
        m_jaPendente = ::sigpending(&pendentes) == 0 && sigismember(&pendentes, SIGPIPE) == 1;
        ::pthread_sigmask(SIG_BLOCK, &m_pipe, &m_antes);
    }
    ~SemSigpipe() {
        sigset_t pendentes;
        if (!m_jaPendente && ::sigpending(&pendentes) == 0 && sigismember(&pendentes, SIGPIPE) == 1) {
            const timespec zero{0, 0};
            while (::sigtimedwait(&m_pipe, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &m_antes, nullptr);
    }
    SemSigpipe(const SemSigpipe&) = delete;
    SemSigpipe& operator=(const SemSigpipe&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_antes;
    bool m_jaPendente = false;
};

/// A path the system opens for writing: a printer device or FIFO, or a file of the label folder,
/// rewritten. The port is a setting of the plant database, not of this machine, so nothing else is
/// written: no symbolic link is followed at the last component, and no file is created or
/// truncated outside the folder.
class SaidaArquivo : public Saida {
public:
    SaidaArquivo(const QString& caminho, TPedidoParada parar) : m_caminho(caminho), m_parar(std::move(parar)) {}
    ~SaidaArquivo() override {
        if (m_fd >= 0) ::close(m_fd);
    }

    bool preparar() override { return true; }

    bool criar() override {
        // Relative names are the working folder's, as the system opens them.
        const QFileInfo info(m_caminho);
        const QString nome = info.fileName();
        if (nome.isEmpty() || nome == u"." || nome == u"..") return false;
        const int dir = ::open(QFile::encodeName(info.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) return false;
        const bool aberta = abrir(dir, QFile::encodeName(nome));
        ::close(dir);
        return aberta;
    }

    bool escrever(const QByteArray& dados) override {
        const SemSigpipe semSigpipe;
        return escreverTudo(m_fd, dados, m_parar, ::write);
    }

    bool fechar() override { return ::close(std::exchange(m_fd, -1)) == 0; }

private:
    bool abrir(int dir, const QByteArray& nome) {
        // Non-blocking: a FIFO without a reader or a device that is not ready answers at once.
        constexpr int kModo = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        const QDeadlineTimer prazo(kEsperaImpressoraMs);
        for (;;) {
            m_fd = ::openat(dir, nome.constData(), kModo);
            if (m_fd >= 0) break;
            if (errno == EINTR) continue;
            if (errno == ENOENT && naPastaEtiquetas(dir)) {
                m_fd = ::openat(dir, nome.constData(), kModo | O_CREAT | O_EXCL, 0666);
                if (m_fd >= 0) break;
                // Made by someone else in the meantime: open it as it is.
                if (errno == EEXIST && !prazo.hasExpired()) continue;
                return false;
            }
            // A FIFO whose reader has not come yet.
            if (errno != ENXIO || !aguardarFatia(prazo, m_parar)) return false;
        }
        struct stat s {};
        if (::fstat(m_fd, &s) == 0) {
            if (S_ISCHR(s.st_mode) || S_ISFIFO(s.st_mode)) return true;
            if (S_ISREG(s.st_mode) && naPastaEtiquetas(dir) && ::ftruncate(m_fd, 0) == 0) return true;
        }
        ::close(std::exchange(m_fd, -1));
        return false;
    }

    QString m_caminho;
    TPedidoParada m_parar;
    int m_fd = -1;
};

/// A network label printer's raw port: the data goes over one TCP connection.
class SaidaRede : public Saida {
public:
    SaidaRede(const QString& endereco, const QString& host, const QString& porta, TPedidoParada parar)
        : m_endereco(endereco), m_host(host.toUtf8()), m_porta(porta.toUtf8()), m_parar(std::move(parar)) {}
    ~SaidaRede() override {
        if (m_fd >= 0) ::close(m_fd);
        if (m_enderecos) ::freeaddrinfo(m_enderecos);
    }

    bool preparar() override {
        addrinfo dicas{};
        dicas.ai_family = AF_INET;
        dicas.ai_socktype = SOCK_STREAM;
        dicas.ai_flags = AI_NUMERICSERV;
        return ::getaddrinfo(m_host.constData(), m_porta.constData(), &dicas, &m_enderecos) == 0 && m_enderecos;
    }

    bool criar() override {
        for (const addrinfo* a = m_enderecos; a; a = a->ai_next) {
            if (conectar(a)) return true;
        }
        return false;
    }

    bool escrever(const QByteArray& dados) override {
        MonitorImpressoras& monitor = MonitorImpressoras::instancia();
        if (monitor.modo(m_endereco) != MonitorImpressoras::Modo::SemEstado && !verificarEstado()) return false;
        if (monitor.modo(m_endereco) == MonitorImpressoras::Modo::ComEstado) {
            // The status request goes right behind the label: the printer answers it only once it
            // has every byte before it, so the answer confirms the delivery, and a fault that came
            // with the label (the paper ran out on it) leaves it unprinted too.
            if (!verificarEstado(dados)) return false;
        } else {
            if (!escreverTudo(m_fd, dados, m_parar, enviar)) return false;
            if (!confirmarEntrega()) return false;
        }
        // The end of the label. Its acknowledgement is not awaited: a printer that keeps its side
        // open delays it (delayed ACK), and every byte of the label has been acknowledged already.
        return ::shutdown(m_fd, SHUT_WR) == 0;
    }

    bool fechar() override {
        // What the printer sent back (status bytes) is of no use; left unread it would reset the
        // connection on close.
        char descarte[512];
        while (::recv(m_fd, descarte, sizeof descarte, MSG_DONTWAIT) > 0) {
        }
        return ::close(std::exchange(m_fd, -1)) == 0;
    }

    QString falhaImpressora() const override { return m_falha; }

private:
    static ssize_t enviar(int fd, const char* p, size_t n) { return ::send(fd, p, n, MSG_NOSIGNAL); }

    /// Asks the printer's host status (~HS) and waits a bounded time for the answer. False when
    /// the label must not count as printed: a fault, a printer that answered before and now is
    /// silent, a broken connection or a stop. A printer never heard from that stays silent is a
    /// plain TCP sink: it is printed to from now on without asking.
    bool verificarEstado(const QByteArray& antes = {}) {
        MonitorImpressoras& monitor = MonitorImpressoras::instancia();
        if (!escreverTudo(m_fd, antes + QByteArrayLiteral("~HS"), m_parar, enviar)) return false;
        QByteArray resposta;
        std::optional<EstadoHostZebra> estado;
        const QDeadlineTimer prazo(kEsperaEstadoMs);
        QElapsedTimer espera;
        espera.start();
        struct Somar {
            QElapsedTimer& e;
            ~Somar() { t_esperaEstadoUs += e.nsecsElapsed() / 1000; }
        } somar{espera};
        while (!(estado = LerEstadoHostZebra(resposta))) {
            const int r = esperarPronto(m_fd, POLLIN, prazo, m_parar);
            if (r < 0) return false;
            if (r == 0) break;
            char bloco[512];
            const ssize_t n = ::recv(m_fd, bloco, sizeof bloco, MSG_DONTWAIT);
            if (n > 0) {
                resposta.append(bloco, n);
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
                return false;
            }
        }
        if (m_parar && m_parar()) return false;
        if (!estado) {
            if (monitor.modo(m_endereco) == MonitorImpressoras::Modo::Desconhecido) {
                monitor.registrarSemEstado(m_endereco);
                monitor.informar(m_endereco,
                                 QCoreApplication::translate("EstadoImpressora", "sem verificação de estado"), true);
                return true;
            }
            return falhar(QCoreApplication::translate("EstadoImpressora", "não respondeu ao pedido de estado"));
        }
        monitor.registrarResposta(m_endereco);
        if (estado->falha()) return falhar(estado->descricao());
        monitor.informar(m_endereco, QCoreApplication::translate("EstadoImpressora", "pronta"), true);
        return true;
    }

    bool falhar(const QString& descricao) {
        m_falha = QCoreApplication::translate("EstadoImpressora", "Impressora %1: %2. A etiqueta não foi impressa.")
                      .arg(m_endereco, descricao);
        MonitorImpressoras::instancia().informar(m_endereco, descricao, false);
        return false;
    }

    bool conectar(const addrinfo* a) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) return false;
        m_fd = fd;
        int erro = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                erro = errno;
            } else if (esperarPronto(fd, POLLOUT, QDeadlineTimer(kEsperaImpressoraMs), m_parar) <= 0) {
                erro = ETIMEDOUT;
            } else {
                socklen_t tamanho = sizeof erro;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &erro, &tamanho) != 0) erro = errno;
            }
        }
        // Requests and answers of the status exchange go out at once, not held for an acknowledgement.
        const int semAtraso = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &semAtraso, sizeof semAtraso);
        // A reset here came after the printer accepted: the connection was made and then dropped,
        // which the writing finds out.
        if (erro == 0 || erro == ECONNRESET || erro == EPIPE) return true;
        ::close(std::exchange(m_fd, -1));
        return false;
    }

    /// The printer has the label once its TCP side acknowledged every byte: the send queue is
    /// empty. That takes a round trip, whether or not the printer then keeps the connection open.
    /// A reset or an error of the connection, a stop, or a queue that does not empty within the
    /// wait (a printer that takes nothing) is a label not delivered.
    bool confirmarEntrega() const {
        const QDeadlineTimer prazo(kEsperaImpressoraMs);
        int fatiaMs = 1;
        for (;;) {
            int erro = 0;
            socklen_t tamanho = sizeof erro;
            if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &erro, &tamanho) != 0 || erro != 0) return false;
            int pendentes = 0;
            if (::ioctl(m_fd, SIOCOUTQ, &pendentes) != 0) return false;
            if (pendentes == 0) return true;
            if (prazo.hasExpired() || (m_parar && m_parar())) return false;
            // Acknowledgements raise no event: look again soon, then less often. A reset ends the
            // wait at once.
            const int espera = int(std::min<qint64>(prazo.remainingTime(), fatiaMs));
            pollfd p{m_fd, 0, 0};
            const int r = ::poll(&p, 1, espera);
            // Both sides closed: no event will come any more, so the wait is a pause.
            if (r > 0 && (p.revents & POLLHUP) && !(p.revents & POLLERR)) QThread::msleep(espera);
            fatiaMs = std::min(fatiaMs * 2, kFatiaEsperaMs);
        }
    }

    QString m_endereco;
    QByteArray m_host;
    QByteArray m_porta;
    TPedidoParada m_parar;
    QString m_falha;
    addrinfo* m_enderecos = nullptr;
    int m_fd = -1;
};

/// The printer text device: a text job on the default CUPS destination, started when the output is
/// created and queued when it is closed.
class SaidaTextoCups : public Saida {
public:
    ~SaidaTextoCups() override {
        if (m_destino) cupsFreeDests(1, m_destino);
    }

    bool preparar() override {
        manterCupsCarregada();
        m_destino = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
        return m_destino != nullptr;
    }

    bool criar() override {
        m_job = cupsCreateJob(CUPS_HTTP_DEFAULT, m_destino->name, "Etiqueta", 0, nullptr);
        if (m_job == 0) return false;
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, m_destino->name, m_job, "Etiqueta", CUPS_FORMAT_TEXT, 1) !=
            HTTP_STATUS_CONTINUE) {
            // A job without its document would hold the queue.
            cupsCancelJob2(CUPS_HTTP_DEFAULT, m_destino->name, m_job, 0);
            return false;
        }
        return true;
    }

    bool escrever(const QByteArray& dados) override {
        return cupsWriteRequestData(CUPS_HTTP_DEFAULT, dados.constData(), size_t(dados.size())) == HTTP_STATUS_CONTINUE;
    }

    bool fechar() override {
        return cupsFinishDocument(CUPS_HTTP_DEFAULT, m_destino->name) <= IPP_STATUS_OK_CONFLICTING;
    }

private:
    cups_dest_t* m_destino = nullptr;
    int m_job = 0;
};

/// HOST and PORT of a raw TCP printer's port name; no match for any other port.
QRegularExpressionMatch enderecoDeRede(const QString& porta) {
    static const QRegularExpression rede(QStringLiteral("^([A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?):([0-9]{1,5})$"));
    QRegularExpressionMatch m = rede.match(porta);
    if (m.hasMatch() && m.captured(2).toInt() > 0 && m.captured(2).toInt() <= 65535 && !QFileInfo::exists(porta))
        return m;
    return {};
}

std::unique_ptr<Saida> criarSaida(const QString& porta, bool prnDispositivo, const TPedidoParada& parar) {
    if (porta == u"TSPRN" || (prnDispositivo && porta == u"PRN")) return std::make_unique<SaidaTextoCups>();
    const QRegularExpressionMatch m = enderecoDeRede(porta);
    if (m.hasMatch()) return std::make_unique<SaidaRede>(porta, m.captured(1), m.captured(2), parar);
    return std::make_unique<SaidaArquivo>(porta, parar);
}

/// The lines of a text file joined without their line breaks (CR LF, LF or CR).
QByteArray juntarLinhas(const QByteArray& dados) {
    QByteArray texto;
    texto.reserve(dados.size());
    for (char c : dados) {
        if (c != '\r' && c != '\n') texto.append(c);
    }
    return texto;
}

}  // namespace

qint64 EsperaEstadoImpressoraUs() { return t_esperaEstadoUs; }

bool PortaDeRede(const QString& porta) {
    return enderecoDeRede(porta).hasMatch();
}

void EnviarTextoImpressora(const QString& texto, const QString& porta, const TPedidoParada& parar) {
    if (AparaControle(texto).isEmpty()) return;
    const std::unique_ptr<Saida> saida = criarSaida(porta, false, parar);
    if (!saida->preparar()) throw KorvaException(mensagemConexao(porta));
    if (!saida->criar()) throw KorvaException(mensagemAbrir(porta));
    const bool escrito = saida->escrever(texto.toUtf8() + "\r\n");
    const bool fechado = saida->fechar();
    if (!escrito && !saida->falhaImpressora().isEmpty()) throw ImpressoraEmFalha(saida->falhaImpressora());
    if (!escrito) throw KorvaException(mensagemEnviar());
    if (!fechado) throw KorvaException(mensagemFechar());
}

bool ImprimirArquivoPorta(const QString& arquivo, const QString& porta, const TMostrarMensagem& mostrar,
                          const TPedidoParada& parar) {
    if (!QFileInfo::exists(arquivo)) return true;
    QFile entrada(arquivo);
    if (!entrada.open(QIODevice::ReadOnly)) {
        mostrar(mensagemLer(arquivo), kFonteMensagemPorta);
        return true;
    }
    const QByteArray dados = entrada.readAll();
    if (entrada.error() != QFileDevice::NoError) {
        mostrar(mensagemLer(arquivo), kFonteMensagemPorta);
        return true;
    }
    // Bytes pass unchanged: the file and the port share the 8-bit code page.
    const QByteArray texto = juntarLinhas(dados);
    if (texto.isEmpty()) return false;

    const std::unique_ptr<Saida> saida = criarSaida(porta, true, parar);
    if (!saida->preparar()) {
        mostrar(mensagemConexao(porta), kFonteMensagemPorta);
        return true;
    }
    if (!saida->criar()) {
        mostrar(mensagemAbrir(porta), kFonteMensagemPorta);
        return true;
    }
    bool falha = false;
    if (!saida->escrever(texto + "\r\n")) {
        const QString falhaImpressora = saida->falhaImpressora();
        mostrar(falhaImpressora.isEmpty() ? mensagemEnviar() : falhaImpressora, kFonteMensagemPorta);
        falha = true;
    }
    if (!saida->fechar()) {
        mostrar(mensagemFechar(), kFonteMensagemPorta);
        falha = true;
    }
    return falha;
}

int ImprimirArquivoSpool(const QString& arquivo, const QString& impressora, const TMostrarMensagem& mostrar) {
    // A failing call whose status still reads as success must not report the job as queued.
    const auto erroAtual = [] {
        const int codigo = int(cupsLastError());
        return codigo > int(IPP_STATUS_OK_CONFLICTING) ? codigo : int(IPP_STATUS_ERROR_INTERNAL);
    };

    manterCupsCarregada();
    const QByteArray nome = impressora.toUtf8();
    cups_dest_t* destino = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nome.isEmpty() ? nullptr : nome.constData(), nullptr);
    if (!destino) {
        mostrar(traduzir(QT_TRANSLATE_NOOP(
                    "SaidaImpressora",
                    "Impressora Padrão não localizada !\rCaso não exista impressora Padrão Instale uma ou "
                    "use impressão diretamente para porta da Impressora selecionando por exemplo a porta "
                    "\"LPT1\"!")),
                kFonteMensagemSpool);
        return erroAtual();
    }
    const std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)> dono(destino,
                                                                    [](cups_dest_t* d) { cupsFreeDests(1, d); });

    const QByteArray titulo = QFileInfo(arquivo).fileName().toUtf8();
    cups_option_t* opcoes = nullptr;
    const int numeroOpcoes = cupsAddOption("raw", "true", 0, &opcoes);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, destino->name, titulo.constData(), numeroOpcoes, opcoes);
    cupsFreeOptions(numeroOpcoes, opcoes);
    if (job == 0) {
        const int codigo = erroAtual();
        mostrar(mensagemCodigo(traduzir(QT_TRANSLATE_NOOP("SaidaImpressora",
                                                          "Problemas ao adicionar a impressão na fila de Impressão!")),
                               codigo),
                kFonteMensagemSpool);
        return codigo;
    }

    int codigo = 0;
    QFile entrada(arquivo);
    if (!entrada.open(QIODevice::ReadOnly)) {
        codigo = int(IPP_STATUS_ERROR_DOCUMENT_ACCESS);
    } else {
        const QByteArray dados = entrada.readAll();
        if (entrada.error() != QFileDevice::NoError) {
            codigo = int(IPP_STATUS_ERROR_DOCUMENT_ACCESS);
        } else if (cupsStartDocument(CUPS_HTTP_DEFAULT, destino->name, job, titulo.constData(), CUPS_FORMAT_RAW, 1) !=
                   HTTP_STATUS_CONTINUE) {
            codigo = erroAtual();
        } else if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, dados.constData(), size_t(dados.size())) !=
                   HTTP_STATUS_CONTINUE) {
            codigo = erroAtual();
            cupsFinishDocument(CUPS_HTTP_DEFAULT, destino->name);
        } else if (cupsFinishDocument(CUPS_HTTP_DEFAULT, destino->name) > IPP_STATUS_OK_CONFLICTING) {
            codigo = erroAtual();
            mostrar(mensagemCodigo(traduzir(QT_TRANSLATE_NOOP(
                                       "SaidaImpressora", "Problemas ao escalonar impressão na fila de Impressão!")),
                                   codigo),
                    kFonteMensagemSpool);
            return codigo;
        } else {
            return 0;
        }
    }
    mostrar(
        mensagemCodigo(traduzir(QT_TRANSLATE_NOOP(
                           "SaidaImpressora", "Problemas ao transferir dados da impressão para fila de Impressão!")),
                       codigo),
        kFonteMensagemSpool);
    // A job that never gets its document would hold the queue.
    cupsCancelJob2(CUPS_HTTP_DEFAULT, destino->name, job, 0);
    return codigo;
}
