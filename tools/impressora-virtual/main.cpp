// impressora-virtual: a network ZPL label printer on loopback, for the tests and the demo. Every
// label it receives is stored as a file of its own.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>

#include "ZplRenderer.h"
#include "platform/ThreadsAtExit.h"

namespace {

const char* const kUso =
    R"(uso: impressora-virtual --pasta DIR (--porta-tcp N | --arquivo CAMINHO)
                          [--recusar | --derrubar | --derrubar-apos N | --parada | --manter-conexao MS]
                          [--dpmm N]
                          [--sem-imagens] [--estado ESTADO] [--estado-apos-etiqueta ESTADO]

  --porta-tcp N          escuta em 127.0.0.1:N como uma impressora ZPL de rede (0: uma porta livre)
  --pasta DIR            grava cada etiqueta recebida em DIR/etiqueta-NNNN.zpl e a sua imagem, como a
                         impressora a imprimiria, em DIR/etiqueta-NNNN.png
  --dpmm N               resolução da impressora das imagens: 8, 12 ou 24 pontos por mm (padrão 8)
  --sem-imagens          grava só o ZPL, sem desenhar a imagem (as medições do tempo da estação)
  --recusar              reserva a porta sem aceitar conexões: quem conecta é recusado
  --derrubar             aceita cada conexão e a derruba (reset) sem receber nenhum byte dela
  --derrubar-apos N      aceita cada conexão, recebe (e responde) os seus N primeiros bytes e a derruba
                         (reset) no meio do que vier depois; a etiqueta incompleta não é gravada
  --parada               aceita cada conexão e nunca lê: depois de poucos bytes não recebe mais nada
  --manter-conexao MS    depois do fim dos dados de quem enviou, mantém a conexão aberta por MS ms
                         e então a derruba (reset), como impressoras que só fecham por inatividade
  --arquivo CAMINHO      lê um arquivo ou FIFO em vez de TCP
  --estado ESTADO        o estado em que a impressora começa (padrão: pronta); ver abaixo
  --estado-apos-etiqueta ESTADO
                         passa ao ESTADO logo depois de gravar a próxima etiqueta (o papel que acaba
                         nela, por exemplo)

Estado (TCP): a impressora responde ao pedido de estado ~HS como uma Zebra, com três linhas
<STX>...<ETX><CR><LF> (linha 1: papel, pausa, buffer cheio; linha 2: cabeça aberta, ribbon).
Os estados são:
  pronta                 sem falhas
  sem-papel              campo "paper out" ligado
  sem-ribbon             campo "ribbon out" ligado
  cabeca-aberta          campo "head up" ligado
  pausada                campo "pause" ligado
  buffer-cheio           campo "buffer full" ligado
  sem-resposta           não responde ao ~HS (um receptor TCP simples, ou uma Zebra de firmware
                         novo em falha)
O ~HS nunca faz parte da etiqueta gravada; as etiquetas recebidas são gravadas em qualquer estado.

Controle enquanto roda, uma linha por comando na entrada padrão:
  estado ESTADO                 muda o estado já
  estado-apos-etiqueta ESTADO   muda o estado depois da próxima etiqueta gravada
Cada mudança de estado é registrada como "ESTADO ESTADO"; um comando inválido, como
"COMANDO-INVALIDO LINHA". Cada pedido de estado é registrado como "CONSULTA-ESTADO ESTADO".

Cada etiqueta termina em ^XZ (e na quebra de linha que o segue); o que sobra ao fim de uma conexão
é uma etiqueta também. Registra "ESCUTANDO 127.0.0.1:N" (ou "ESCUTANDO CAMINHO") quando pronta,
"ETIQUETA ARQUIVO" por etiqueta e "DERRUBADA 127.0.0.1:P" por conexão derrubada. Roda até
SIGTERM ou SIGINT.
)";

/// The states a Zebra reports in its answer to ~HS, by their names on the command line.
enum class Estado { Pronta, SemPapel, SemRibbon, CabecaAberta, Pausada, BufferCheio, SemResposta };

const std::pair<const char*, Estado> kEstados[] = {
    {"pronta", Estado::Pronta},
    {"sem-papel", Estado::SemPapel},
    {"sem-ribbon", Estado::SemRibbon},
    {"cabeca-aberta", Estado::CabecaAberta},
    {"pausada", Estado::Pausada},
    {"buffer-cheio", Estado::BufferCheio},
    {"sem-resposta", Estado::SemResposta},
};

std::optional<Estado> estadoPorNome(const QString& nome) {
    for (const auto& [n, e] : kEstados)
        if (nome == QLatin1String(n)) return e;
    return std::nullopt;
}

QString nomeDoEstado(Estado estado) {
    for (const auto& [n, e] : kEstados)
        if (e == estado) return QString::fromLatin1(n);
    return {};
}

struct UsoInvalido {
    QString mensagem;
};

struct Opcoes {
    int portaTcp = -1;
    QString pasta;
    QString arquivo;
    bool recusar = false;
    bool derrubar = false;
    bool parada = false;
    int derrubarApos = -1;  ///< >= 0: each connection is reset once it brought more than this many bytes
    int manterMs = -1;  ///< < 0: the printer ends its side when the sender ends its own
    int pontosPorMm = 8;
    bool semImagens = false;
    Estado estado = Estado::Pronta;
    std::optional<Estado> estadoAposEtiqueta;
};

int g_sinal[2] = {-1, -1};

void aoSinal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_sinal[1], &c, 1);
}

void registrar(const QString& evento, const QString& texto) {
    std::printf("%s %s\n", evento.toUtf8().constData(), texto.toUtf8().constData());
    std::fflush(stdout);
}

Opcoes lerOpcoes(const QStringList& args) {
    Opcoes o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString nome = args.at(i);
        QString valor;
        bool temValor = false;
        if (const qsizetype igual = nome.indexOf(u'='); igual >= 0) {
            valor = nome.mid(igual + 1);
            nome = nome.left(igual);
            temValor = true;
        }
        const auto pegarValor = [&] {
            if (temValor) return valor;
            if (i + 1 >= args.size()) throw UsoInvalido{nome + QStringLiteral(" sem valor")};
            return args.at(++i);
        };
        if (nome == u"--porta-tcp") {
            bool ok = false;
            o.portaTcp = pegarValor().toInt(&ok);
            if (!ok || o.portaTcp < 0 || o.portaTcp > 65535)
                throw UsoInvalido{QStringLiteral("--porta-tcp: 0 a 65535")};
        } else if (nome == u"--pasta") {
            o.pasta = pegarValor();
        } else if (nome == u"--arquivo") {
            o.arquivo = pegarValor();
        } else if (nome == u"--recusar" && !temValor) {
            o.recusar = true;
        } else if (nome == u"--derrubar" && !temValor) {
            o.derrubar = true;
        } else if (nome == u"--derrubar-apos") {
            bool ok = false;
            o.derrubarApos = pegarValor().toInt(&ok);
            if (!ok || o.derrubarApos < 0) throw UsoInvalido{QStringLiteral("--derrubar-apos: bytes")};
        } else if (nome == u"--parada" && !temValor) {
            o.parada = true;
        } else if (nome == u"--sem-imagens" && !temValor) {
            o.semImagens = true;
        } else if (nome == u"--dpmm") {
            o.pontosPorMm = pegarValor().toInt();
            if (o.pontosPorMm != 8 && o.pontosPorMm != 12 && o.pontosPorMm != 24)
                throw UsoInvalido{QStringLiteral("--dpmm: 8, 12 ou 24")};
        } else if (nome == u"--estado" || nome == u"--estado-apos-etiqueta") {
            const QString valor = pegarValor();
            const std::optional<Estado> e = estadoPorNome(valor);
            if (!e) throw UsoInvalido{nome + QStringLiteral(": estado desconhecido: ") + valor};
            (nome == u"--estado" ? o.estado : o.estadoAposEtiqueta.emplace()) = *e;
        } else if (nome == u"--manter-conexao") {
            bool ok = false;
            o.manterMs = pegarValor().toInt(&ok);
            if (!ok || o.manterMs < 0) throw UsoInvalido{QStringLiteral("--manter-conexao: milissegundos")};
        } else {
            throw UsoInvalido{QStringLiteral("opção desconhecida: ") + args.at(i)};
        }
    }
    if (o.pasta.isEmpty()) throw UsoInvalido{QStringLiteral("falta --pasta DIR")};
    if ((o.portaTcp < 0) == o.arquivo.isEmpty())
        throw UsoInvalido{QStringLiteral("informe --porta-tcp N ou --arquivo CAMINHO")};
    return o;
}

/// The printer's state, changed by the control commands and after a label.
class Painel {
public:
    explicit Painel(const Opcoes& o) : m_estado(o.estado), m_aposEtiqueta(o.estadoAposEtiqueta) {}

    Estado estado() const { return m_estado; }

    void mudar(Estado estado) {
        m_estado = estado;
        registrar(QStringLiteral("ESTADO"), nomeDoEstado(estado));
    }

    void mudarAposEtiqueta(Estado estado) { m_aposEtiqueta = estado; }

    /// A label was stored: the state set for after it takes over.
    void etiquetaGravada() {
        if (m_aposEtiqueta) mudar(*std::exchange(m_aposEtiqueta, std::nullopt));
    }

    /// The answer to ~HS, or nothing for a printer that does not answer.
    QByteArray respostaHs() const {
        registrar(QStringLiteral("CONSULTA-ESTADO"), nomeDoEstado(m_estado));
        if (m_estado == Estado::SemResposta) return {};
        const auto bit = [this](Estado e) { return m_estado == e ? '1' : '0'; };
        // Fields as the ZPL manual gives them; line 1: communication settings, paper out, pause,
        // label length, formats in buffer, buffer full, diagnostic mode, partial format, unused,
        // corrupt RAM, under and over temperature. Line 2: function settings, unused, head up,
        // ribbon out, thermal transfer, print mode, width mode, label waiting, labels remaining,
        // format while printing, graphics stored. Line 3: password, static RAM.
        const auto linha = [](const QByteArray& campos) { return '\x02' + campos + "\x03\r\n"; };
        QByteArray r;
        r += linha(QByteArray("030,") + bit(Estado::SemPapel) + ',' + bit(Estado::Pausada) + ",1218,000," +
                   bit(Estado::BufferCheio) + ",0,0,000,0,0,0");
        r += linha(QByteArray("001,0,") + bit(Estado::CabecaAberta) + ',' + bit(Estado::SemRibbon) +
                   ",1,2,6,0,00000000,1,000");
        r += linha("1234,0");
        return r;
    }

    /// One control line: "estado ESTADO" or "estado-apos-etiqueta ESTADO".
    void comando(const QString& linha) {
        const QStringList partes = linha.simplified().split(u' ');
        const std::optional<Estado> e = partes.size() == 2 ? estadoPorNome(partes[1]) : std::nullopt;
        if (e && partes[0] == u"estado") {
            mudar(*e);
        } else if (e && partes[0] == u"estado-apos-etiqueta") {
            mudarAposEtiqueta(*e);
            registrar(QStringLiteral("ESTADO-APOS-ETIQUETA"), nomeDoEstado(*e));
        } else if (!linha.trimmed().isEmpty()) {
            registrar(QStringLiteral("COMANDO-INVALIDO"), linha.trimmed());
        }
    }

private:
    Estado m_estado;
    std::optional<Estado> m_aposEtiqueta;
};

/// Numbers and stores the labels.
class Gaveta {
public:
    /// Numbering goes on after the highest label already in the folder: a restart keeps them all.
    Gaveta(const QString& pasta, int pontosPorMm, Painel& painel)
        : m_pasta(pasta), m_pontosPorMm(pontosPorMm), m_painel(painel) {
        static const QRegularExpression nome(QStringLiteral("^etiqueta-(\\d+)\\.zpl$"));
        for (const QString& arquivo : m_pasta.entryList({QStringLiteral("etiqueta-*.zpl")}, QDir::Files)) {
            const QRegularExpressionMatch m = nome.match(arquivo);
            if (m.hasMatch()) m_contador = qMax(m_contador, m.captured(1).toInt());
        }
    }

    bool gravar(const QByteArray& etiqueta) {
        const QString caminho =
            m_pasta.absoluteFilePath(QStringLiteral("etiqueta-%1.zpl").arg(++m_contador, 4, 10, QChar(u'0')));
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(etiqueta) != etiqueta.size()) {
            std::fprintf(stderr, "impressora-virtual: %s: %s\n", qPrintable(caminho), qPrintable(f.errorString()));
            return false;
        }
        f.close();
        // The picture is there before the label is announced, so that whoever waits for the label
        // finds both.
        if (m_pontosPorMm > 0) desenhar(etiqueta, caminho.chopped(4));
        registrar(QStringLiteral("ETIQUETA"), caminho);
        m_painel.etiquetaGravada();
        return true;
    }

private:
    /// BASE.png, and BASE-2.png … when the data held several labels; the commands the renderer
    /// skipped go to the error output.
    void desenhar(const QByteArray& etiqueta, const QString& base) const {
        const zpl::Rendering r = zpl::render(etiqueta, m_pontosPorMm);
        for (qsizetype i = 0; i < r.labels.size(); ++i) {
            const QString png =
                i == 0 ? base + QStringLiteral(".png") : QStringLiteral("%1-%2.png").arg(base).arg(i + 1);
            if (!r.labels[i].save(png, "PNG"))
                std::fprintf(stderr, "impressora-virtual: %s: não foi possível gravar a imagem\n", qPrintable(png));
        }
        if (!r.unknownCommands.isEmpty())
            std::fprintf(stderr, "impressora-virtual: %s: comandos não desenhados: %s\n", qPrintable(base),
                         qPrintable(r.unknownCommands.join(u' ')));
    }

    QDir m_pasta;
    int m_pontosPorMm = 8;
    Painel& m_painel;
    int m_contador = 0;
};

/// Cuts one byte stream into labels: each ends after "^XZ" and the line break that follows it.
class Fluxo {
public:
    /// `esperaQuebra`: a stream that has an end waits for the line break that may follow "^XZ".
    explicit Fluxo(bool esperaQuebra) : m_esperaQuebra(esperaQuebra) {}

    void receber(const QByteArray& dados, Gaveta& gaveta) {
        receber(dados, gaveta, [] {});
    }

    /// Each ~HS in the data is taken out of it and answered through `responder`, in its place in
    /// the stream: the labels before it are stored first.
    template <typename Responder>
    void receber(const QByteArray& dados, Gaveta& gaveta, Responder responder) {
        QByteArray resto = std::exchange(m_retido, {}) + dados;
        for (;;) {
            const qsizetype hs = resto.toUpper().indexOf("~HS");
            if (hs < 0) break;
            m_buffer += resto.left(hs);
            cortar(gaveta, false);
            responder();
            resto.remove(0, hs + 3);
        }
        // The start of a query whose end has not come yet.
        const QByteArray fim = resto.right(2).toUpper();
        const qsizetype retido = fim.endsWith("~H") ? 2 : fim.endsWith('~') ? 1 : 0;
        m_retido = resto.right(retido);
        m_buffer += resto.chopped(retido);
        cortar(gaveta, m_esperaQuebra);
    }

    /// The stream ended: what is left is a label of its own.
    void terminar(Gaveta& gaveta) {
        m_esperaQuebra = false;
        m_buffer += std::exchange(m_retido, {});
        cortar(gaveta, false);
        if (!m_buffer.isEmpty()) gaveta.gravar(std::exchange(m_buffer, {}));
    }

private:
    void cortar(Gaveta& gaveta, bool esperaQuebra) {
        for (;;) {
            const qsizetype fimZpl = m_buffer.indexOf("^XZ", m_busca);
            const qsizetype fimMinusculo = m_buffer.indexOf("^xz", m_busca);
            qsizetype marca = fimZpl < 0 ? fimMinusculo : fimMinusculo < 0 ? fimZpl : qMin(fimZpl, fimMinusculo);
            if (marca < 0) {
                m_busca = qMax<qsizetype>(0, m_buffer.size() - 2);
                return;
            }
            qsizetype fim = marca + 3;
            while (fim < m_buffer.size() && (m_buffer[fim] == '\r' || m_buffer[fim] == '\n')) ++fim;
            if (fim == m_buffer.size() && esperaQuebra) {
                m_busca = marca;  // the line break may still come
                return;
            }
            gaveta.gravar(m_buffer.left(fim));
            m_buffer.remove(0, fim);
            m_busca = 0;
        }
    }

    QByteArray m_buffer;
    QByteArray m_retido;
    qsizetype m_busca = 0;
    bool m_esperaQuebra;
};

QString nomePar(const sockaddr_in& a) {
    char ip[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(ip)).arg(ntohs(a.sin_port));
}

/// Drops every TCP segment that carries data, so that the kernel acknowledges none of it: the
/// connections are made, and whatever is sent on them is never received.
bool recusarDados(int fd) {
    static sock_filter programa[] = {
        BPF_STMT(BPF_LD | BPF_B | BPF_ABS, 12),  // the TCP header's data offset, in 32-bit words
        BPF_STMT(BPF_ALU | BPF_RSH | BPF_K, 4),
        BPF_STMT(BPF_ALU | BPF_LSH | BPF_K, 2),
        BPF_STMT(BPF_MISC | BPF_TAX, 0),
        BPF_STMT(BPF_LD | BPF_W | BPF_LEN, 0),
        BPF_JUMP(BPF_JMP | BPF_JGT | BPF_X, 0, 0, 1),  // longer than its header: data,
        BPF_STMT(BPF_RET | BPF_K, 0),                  // dropped
        BPF_STMT(BPF_RET | BPF_K, 0xffffffff),         // the rest of the connection passes
    };
    const sock_fprog filtro{sizeof programa / sizeof programa[0], programa};
    return ::setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &filtro, sizeof filtro) == 0;
}

/// Drops a connection with a reset.
void derrubar(int fd) {
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
}

/// The control lines that come on the standard input, one command each.
class Controle {
public:
    /// False once the input has ended: it is not watched any more.
    bool ler(Painel& painel) {
        char bloco[512];
        const ssize_t n = ::read(STDIN_FILENO, bloco, sizeof bloco);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
        if (n <= 0) return false;
        m_parcial.append(bloco, n);
        qsizetype fim;
        while ((fim = m_parcial.indexOf('\n')) >= 0) {
            painel.comando(QString::fromUtf8(m_parcial.left(fim)));
            m_parcial.remove(0, fim + 1);
        }
        return true;
    }

private:
    QByteArray m_parcial;
};

int servirTcp(const Opcoes& o, Gaveta& gaveta, Painel& painel) {
    const int servidor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int um = 1;
    ::setsockopt(servidor, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    // Set on the listening socket, so that every connection has them from its first segment.
    const int minimo = 1;
    if ((o.derrubar && !recusarDados(servidor)) ||
        (o.parada && ::setsockopt(servidor, SOL_SOCKET, SO_RCVBUF, &minimo, sizeof minimo) != 0)) {
        std::fprintf(stderr, "impressora-virtual: %s\n", qPrintable(qt_error_string(errno)));
        return 1;
    }
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endereco.sin_port = htons(quint16(o.portaTcp));
    // Refusing: the port stays reserved but nobody listens, so every connection is refused.
    if (::bind(servidor, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
        (!o.recusar && ::listen(servidor, 16) != 0)) {
        std::fprintf(stderr, "impressora-virtual: porta %d: %s\n", o.portaTcp, qPrintable(qt_error_string(errno)));
        return 1;
    }
    socklen_t tamanho = sizeof endereco;
    ::getsockname(servidor, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
    registrar(QStringLiteral("ESCUTANDO"), nomePar(endereco));

    std::map<int, Fluxo> conexoes;
    // Connections held open after their sender's end (--manter-conexao) until their time, and
    // connections never read (--parada); neither is polled.
    std::map<int, QDeadlineTimer> mantidas;
    std::vector<int> paradas;
    std::map<int, qint64> bytesPorConexao;
    Controle controle;
    bool comControle = true;
    for (;;) {
        // The control input's place is fixed, ignored (-1) once it has ended.
        std::vector<pollfd> fds{{g_sinal[0], POLLIN, 0}, {comControle ? STDIN_FILENO : -1, POLLIN, 0}};
        if (!o.recusar) fds.push_back({servidor, POLLIN, 0});
        for (const auto& [fd, fluxo] : conexoes) fds.push_back({fd, POLLIN, 0});
        qint64 espera = -1;
        for (const auto& [fd, prazo] : mantidas)
            espera = espera < 0 ? prazo.remainingTime() : qMin(espera, prazo.remainingTime());
        if (::poll(fds.data(), fds.size(), int(espera)) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) break;
        if (fds[1].revents) comControle = controle.ler(painel);
        for (auto it = mantidas.begin(); it != mantidas.end();) {
            if (!it->second.hasExpired()) {
                ++it;
                continue;
            }
            derrubar(it->first);
            it = mantidas.erase(it);
        }
        if (!o.recusar && (fds[2].revents & POLLIN)) {
            sockaddr_in par{};
            socklen_t tamanhoPar = sizeof par;
            const int c = ::accept4(servidor, reinterpret_cast<sockaddr*>(&par), &tamanhoPar, SOCK_CLOEXEC);
            if (c >= 0 && o.derrubar) {
                // Logged first, so that whoever sees the reset finds the line already there.
                registrar(QStringLiteral("DERRUBADA"), nomePar(par));
                derrubar(c);
            } else if (c >= 0 && o.parada) {
                paradas.push_back(c);
            } else if (c >= 0) {
                conexoes.emplace(c, Fluxo(true));
            }
        }
        for (size_t k = o.recusar ? 2 : 3; k < fds.size(); ++k) {
            if (!fds[k].revents) continue;
            const int fd = fds[k].fd;
            char bloco[16384];
            ssize_t n = ::recv(fd, bloco, sizeof bloco, 0);
            // Dropped partway: what came up to the limit is taken, the rest of the label is lost.
            bool cortar = false;
            if (n > 0 && o.derrubarApos >= 0) {
                qint64& recebidos = bytesPorConexao[fd];
                cortar = recebidos + n > o.derrubarApos;
                if (cortar) n = ssize_t(o.derrubarApos - recebidos);
                recebidos += n;
            }
            if (cortar) {
                if (n > 0)
                    conexoes.at(fd).receber(QByteArray(bloco, n), gaveta, [&painel, fd] {
                        const QByteArray resposta = painel.respostaHs();
                        if (!resposta.isEmpty())
                            ::send(fd, resposta.constData(), size_t(resposta.size()), MSG_NOSIGNAL);
                    });
                sockaddr_in par{};
                socklen_t tamanhoPar = sizeof par;
                ::getpeername(fd, reinterpret_cast<sockaddr*>(&par), &tamanhoPar);
                registrar(QStringLiteral("DERRUBADA"), nomePar(par));
                conexoes.erase(fd);
                bytesPorConexao.erase(fd);
                derrubar(fd);
            } else if (n > 0) {
                conexoes.at(fd).receber(QByteArray(bloco, n), gaveta, [&painel, fd] {
                    const QByteArray resposta = painel.respostaHs();
                    if (!resposta.isEmpty()) ::send(fd, resposta.constData(), size_t(resposta.size()), MSG_NOSIGNAL);
                });
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                // Stored before the connection ends: the sender's wait for our end means it is on disk.
                conexoes.at(fd).terminar(gaveta);
                conexoes.erase(fd);
                bytesPorConexao.erase(fd);
                if (n == 0 && o.manterMs >= 0)
                    mantidas.emplace(fd, QDeadlineTimer(o.manterMs));
                else
                    ::close(fd);
            }
        }
    }
    for (auto& [fd, fluxo] : conexoes) {
        fluxo.terminar(gaveta);
        ::close(fd);
    }
    for (const auto& [fd, prazo] : mantidas) ::close(fd);
    for (const int fd : paradas) ::close(fd);
    ::close(servidor);
    return 0;
}

int lerArquivo(const Opcoes& o, Gaveta& gaveta) {
    const QByteArray caminho = QFile::encodeName(o.arquivo);
    struct stat info {};
    if (::stat(caminho.constData(), &info) != 0) {
        std::fprintf(stderr, "impressora-virtual: %s: %s\n", caminho.constData(), qPrintable(qt_error_string(errno)));
        return 1;
    }
    const bool fifo = S_ISFIFO(info.st_mode);
    // A FIFO is opened for writing too, so that it never reaches its end between two writers.
    const int fd = ::open(caminho.constData(), (fifo ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "impressora-virtual: %s: %s\n", caminho.constData(), qPrintable(qt_error_string(errno)));
        return 1;
    }
    registrar(QStringLiteral("ESCUTANDO"), o.arquivo);
    Fluxo fluxo(false);
    bool aberto = true;
    for (;;) {
        pollfd fds[2] = {{g_sinal[0], POLLIN, 0}, {aberto ? fd : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) break;
        if (!fds[1].revents) continue;
        char bloco[16384];
        const ssize_t n = ::read(fd, bloco, sizeof bloco);
        if (n > 0) {
            fluxo.receber(QByteArray(bloco, n), gaveta);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            fluxo.terminar(gaveta);
            aberto = false;
        }
    }
    fluxo.terminar(gaveta);
    ::close(fd);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Threads ended with the application finish leaving before the process does.
    std::atexit(platform::waitForThreadsAtExit);
    // The pictures need fonts, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && (args.first() == u"--ajuda" || args.first() == u"-h")) {
        std::fputs(kUso, stdout);
        return 0;
    }
    Opcoes o;
    try {
        o = lerOpcoes(args);
    } catch (const UsoInvalido& erro) {
        std::fprintf(stderr, "impressora-virtual: %s\n\n%s", qPrintable(erro.mensagem), kUso);
        return 2;
    }
    if (!QDir().mkpath(o.pasta)) {
        std::fprintf(stderr, "impressora-virtual: não foi possível criar %s\n", qPrintable(o.pasta));
        return 1;
    }
    if (::pipe2(g_sinal, O_CLOEXEC) != 0) return 1;
    struct sigaction acao {};
    acao.sa_handler = aoSinal;
    ::sigemptyset(&acao.sa_mask);
    ::sigaction(SIGTERM, &acao, nullptr);
    ::sigaction(SIGINT, &acao, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    // Started in the background of a terminal, the control input reads as ended instead of
    // stopping the printer.
    ::signal(SIGTTIN, SIG_IGN);

    Painel painel(o);
    Gaveta gaveta(o.pasta, o.semImagens ? 0 : o.pontosPorMm, painel);
    return o.arquivo.isEmpty() ? servirTcp(o, gaveta, painel) : lerArquivo(o, gaveta);
}
