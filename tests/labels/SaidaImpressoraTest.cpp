// Printer output against real files, devices, a FIFO, the virtual network printer on loopback and
// a private CUPS scheduler whose queue sends to that printer.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include "CupsPrivado.h"
#include "ImpressoraVirtual.h"
#include "ZplRenderer.h"
#include "labels/SaidaImpressora.h"
#include "platform/Exception.h"

namespace {

// One call of the operator callback. The defaulted comparison lets a test check a whole list at
// once, so number, order, text and size of the messages must all agree.
struct Mensagem {
    QString texto;
    int tamanho;
    bool operator==(const Mensagem&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Mensagem; otherwise a failed comparison would print raw bytes instead of the text.
void PrintTo(const Mensagem& m, std::ostream* os) {
    *os << '(' << m.texto.toStdString() << ", " << m.tamanho << ')';
}

/// Collects what a job step shows to the operator.
struct Mensagens {
    std::vector<Mensagem> lista;
    // The callback holds a pointer to this object, so the Mensagens must stay alive and in place
    // for as long as a job step may call it.
    TMostrarMensagem mostrar() {
        return [this](const QString& texto, int tamanho) { lista.push_back({texto, tamanho}); };
    }
};

// A file that cannot be opened gives a null array, which compares equal to an empty one. Tests
// that must tell an absent file from an empty one therefore check QFileInfo::exists as well.
QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT returns from this helper alone: the test is marked as failed, but its body goes
// on. The data is flushed when f is destroyed, so the file is complete once the call returns.
void gravar(const QString& caminho, const QByteArray& dados) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << caminho.toStdString();
    f.write(dados);
}

/// The message EnviarTextoImpressora raised; empty when it raised nothing.
QString erroDeEnvio(const QString& texto, const QString& porta) {
    try {
        EnviarTextoImpressora(texto, porta);
    } catch (const KorvaException& e) {
        // Only KorvaException becomes a message. An exception of another type leaves the helper
        // and fails the test through GoogleTest.
        return e.message();
    }
    return QString();
}

// The accented letters take two bytes each in UTF-8 and one in Latin-1, so comparing with toUtf8()
// also checks the encoding that was sent.
const QString kZpl = QStringLiteral("^XA^CI28^FO40,40^FDPicanha bovina açaí^FS^XZ");

/// The routines that open a port: EnviarTextoImpressora and ImprimirArquivoPorta.
enum class Rotina { EnviarTexto, ArquivoPorta };

const char* nomeDa(Rotina r) {
    return r == Rotina::EnviarTexto ? "EnviarTextoImpressora" : "ImprimirArquivoPorta";
}

/// Sends one line of text to the port through the routine: the message it raised or showed (one
/// per line), empty when it wrote. `dados` holds no line break, so both routines write the same.
QString enviarPor(Rotina rotina, const QString& porta, const QByteArray& dados = kZpl.toUtf8(),
                  const TPedidoParada& parar = {}) {
    if (rotina == Rotina::EnviarTexto) {
        try {
            EnviarTextoImpressora(QString::fromUtf8(dados), porta, parar);
        } catch (const KorvaException& e) {
            return e.message();
        }
        return QString();
    }
    // The source label lives in a temporary folder of its own, apart from the label folder of the
    // fixture, and goes away when the call returns.
    QTemporaryDir pasta;
    const QString etiqueta = pasta.filePath(QStringLiteral("etiqueta.txt"));
    QFile f(etiqueta);
    // A label that could not be prepared yields a text that no test expects, so the failure shows
    // up in the comparison of the caller and is not taken for a successful send.
    if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size()) return QStringLiteral("sem arquivo");
    // QFile buffers what it writes. Without this close, ImprimirArquivoPorta could read a file
    // that is still empty or cut short.
    f.close();
    Mensagens m;
    const bool falha = ImprimirArquivoPorta(etiqueta, porta, m.mostrar(), parar);
    QStringList textos;
    for (const Mensagem& x : m.lista) textos << x.texto;
    // An empty result means success to the callers, so a failure reported without any message
    // needs a text of its own here.
    if (falha && textos.isEmpty()) textos << QStringLiteral("falha sem mensagem");
    return textos.join(u'\n');
}

// The port is quoted exactly as the caller wrote it, not as a resolved path, so tests pass the
// same string to the send and to this helper.
QString mensagemAbrir(const QString& porta) {
    return QStringLiteral("Problemas ao abrir a porta ") + porta + QStringLiteral(" da impressora !");
}

// The failure of the second stage: the port was opened, but the data could not be delivered. It
// does not name the port.
const QString kMensagemEnviar = QStringLiteral("Problemas ao enviar dados para a impressora !");

/// A send run on a thread of its own, so that a send that never ends fails the test instead of
/// holding it.
class EnvioEmSegundoPlano {
public:
    EnvioEmSegundoPlano(Rotina rotina, const QString& porta, const QByteArray& dados = kZpl.toUtf8(),
                        TPedidoParada parar = {}) {
        // The clock starts before the thread does, so the duration includes the launch of the
        // thread.
        m_inicio.start();
        // The lambda copies all the arguments, because the thread may still use them after the
        // constructor has returned and the temporaries of the caller are gone.
        m_resultado = std::async(std::launch::async, [=] { return enviarPor(rotina, porta, dados, parar); });
    }
    /// The message of the send once it has ended; nullopt when it was still running at the guard.
    std::optional<QString> resultado() {
        // On a timeout the future keeps its result, and the caller must go on to aguardarFim: the
        // destructor of a future made by std::async blocks until its thread ends.
        if (m_resultado.wait_for(std::chrono::milliseconds(kGuardaMs)) != std::future_status::ready)
            return std::nullopt;
        // Measured when this wait returns, not inside the thread. Whatever the test does between
        // constructing the object and calling resultado() counts too.
        m_duracaoMs = m_inicio.elapsed();
        // get() leaves the future without a state, so a message can be fetched once; a further
        // call would wait on an invalid future.
        return m_resultado.get();
    }
    /// Milliseconds from the start to the end of the send.
    qint64 duracaoMs() const { return m_duracaoMs; }
    /// Waits until the send ends, whatever it takes to end it.
    void aguardarFim(const std::function<void()>& liberar) {
        // Calls liberar again after every 50 ms in which the send has not ended, since one release
        // may free only part of the data a writer still holds. The result itself is left unread.
        while (m_resultado.valid() && m_resultado.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            liberar();
    }

private:
    QElapsedTimer m_inicio;
    // Stays -1 until resultado() has returned a message.
    qint64 m_duracaoMs = -1;
    // Declared last, so it is destroyed first: the wait for the thread in its destructor happens
    // while the other members still exist.
    std::future<QString> m_resultado;
};

/// Reads a FIFO until its writer closes it, from a thread of its own.
class LeitorFifo {
public:
    /// Opens the FIFO for reading after `atrasoMs`.
    LeitorFifo(const QString& fifo, int atrasoMs)
        : m_dados(std::async(std::launch::async, [fifo, atrasoMs] {
              // The delay runs in the reader's thread, so the constructor returns at once and the
              // test can start its send before the FIFO has a reader.
              QThread::msleep(atrasoMs);
              // A blocking open for reading waits here until a writer opens the other end, so a
              // reader started with no delay may come before or after the send.
              const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_CLOEXEC);
              QByteArray lidos;
              char bloco[4096];
              // read() returns 0 once the last writer has closed the FIFO, and that ends the loop;
              // an error ends it as well, keeping what was read so far.
              ssize_t n;
              while (fd >= 0 && (n = ::read(fd, bloco, sizeof bloco)) > 0) lidos.append(bloco, n);
              if (fd >= 0) ::close(fd);
              return lidos;
          })) {}
    // Blocks until the writer has closed its end, and can be called once, because get() gives the
    // result away.
    QByteArray dados() { return m_dados.get(); }

private:
    std::future<QByteArray> m_dados;
};

/// The working folder, which is also the label folder, is a fresh temporary folder.
class SaidaArquivoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_pasta.isValid());
        // Working folder and environment belong to the whole process, so the old folder is kept
        // for TearDown, and these tests cannot share a process with others running at the same
        // time.
        m_cwd = QDir::currentPath();
        QDir::setCurrent(m_pasta.path());
        qputenv("KORVA_PASTA_ETIQUETAS", QFile::encodeName(m_pasta.path()));
    }
    void TearDown() override {
        qunsetenv("KORVA_PASTA_ETIQUETAS");
        // Leaves the temporary folder before m_pasta is destroyed and removes it, so that the
        // process is not left in a working folder that no longer exists.
        QDir::setCurrent(m_cwd);
    }

    QString caminho(const QString& nome) const { return m_pasta.filePath(nome); }

    QTemporaryDir m_pasta;
    QString m_cwd;
};

TEST_F(SaidaArquivoTest, EnviarTextoImpressoraEscreveUtf8ComCrLfNumArquivoRecriado) {
    struct Caso {
        QString porta;  // relative names are opened in the working folder
        QString arquivo;
    };
    for (const Caso& c : {Caso{caminho("etiqueta.prn"), "etiqueta.prn"},
                          // Only "TSPRN" is the printer device here: "PRN" and "prn" are file names.
                          Caso{"PRN", "PRN"}, Caso{"prn", "prn"}}) {
        // The old content is much longer than the label, so a file that was overwritten without
        // being truncated would keep a tail of x and fail the exact comparison.
        gravar(caminho(c.arquivo), QByteArray(500, 'x'));  // rewritten, not appended to
        EXPECT_EQ(erroDeEnvio(kZpl, c.porta), QString()) << c.porta.toStdString();
        EXPECT_EQ(ler(caminho(c.arquivo)), kZpl.toUtf8() + "\r\n") << c.porta.toStdString();
    }
}

TEST_F(SaidaArquivoTest, EnviarTextoImpressoraDeBrancosNaoAbreNada) {
    // A null string, plain spaces, and a mix of tabs, line breaks and spaces: text without any
    // visible character counts as nothing to send and raises no error.
    for (const QString& brancos : {QString(), QStringLiteral("   "), QStringLiteral(" \t\r\n ")}) {
        EXPECT_EQ(erroDeEnvio(brancos, caminho("nada.prn")), QString());
        EXPECT_FALSE(QFileInfo::exists(caminho("nada.prn")));
        // Not even a port that could not be opened is touched.
        EXPECT_EQ(erroDeEnvio(brancos, QStringLiteral("/nao/existe/lp0")), QString());
    }
}

TEST_F(SaidaArquivoTest, EnviarTextoImpressoraMensagensDasEtapas) {
    struct Caso {
        QString porta;
        QString mensagem;
    };
    // The first two ports fail at the opening, and their message names the port. /dev/full opens
    // normally and refuses each write for lack of space, which gives the message of the sending
    // stage.
    for (const Caso& c : {
             Caso{"/nao/existe/lp0", "Problemas ao abrir a porta /nao/existe/lp0 da impressora !"},
             Caso{m_pasta.path(), "Problemas ao abrir a porta " + m_pasta.path() + " da impressora !"},
             // A device that takes no data: the output was created, the writing fails.
             Caso{"/dev/full", "Problemas ao enviar dados para a impressora !"},
         }) {
        EXPECT_EQ(erroDeEnvio(kZpl, c.porta), c.mensagem) << c.porta.toStdString();
    }
}

TEST_F(SaidaArquivoTest, ImprimirArquivoPorta) {
    const QString porta = caminho("porta.prn");
    // A folder in place of the label file exists but cannot be read as a file. That separates the
    // failure that shows a message from the silent one of a file that does not exist.
    const QString dirEtiqueta = caminho("uma-pasta");
    QDir().mkpath(dirEtiqueta);
    struct Caso {
        const char* nome;
        QByteArray conteudo;  // null: no label file at all
        QString arquivo;      // empty: the label file of the case
        QString porta;
        bool falha;
        QByteArray saida;  // null: the port is not created
        std::vector<Mensagem> mensagens;
    };
    // In conteudo and saida, {} is a null array and "" an empty one: the first means no file, the
    // second a file of zero bytes. In the first case, the three line breaks inside and after the
    // label are dropped and a single CR LF closes it. Labels with no content succeed without
    // creating the port.
    const std::vector<Caso> casos = {
        {"três linhas viram uma",
         "^XA^FO10,10\r\n^FDAçougue\n^FS^XZ\r\n",
         {},
         porta,
         false,
         "^XA^FO10,10^FDAçougue^FS^XZ\r\n",
         {}},
        {"bytes de 8 bits passam iguais", "^FD\xe7\xe3o\r\n", {}, porta, false, "^FD\xe7\xe3o\r\n", {}},
        {"arquivo vazio", "", {}, porta, false, {}, {}},
        {"só quebras de linha", "\r\n\r\n", {}, porta, false, {}, {}},
        {"arquivo inexistente falha calado", {}, {}, porta, true, {}, {}},
        {"arquivo ilegível",
         {},
         dirEtiqueta,
         porta,
         true,
         {},
         {{"Problemas ao ler o arquivo de impressão \"" + dirEtiqueta + "\"!", 20}}},
        {"porta que não abre",
         "^XA^XZ",
         {},
         "/nao/existe/lp0",
         true,
         {},
         {{"Problemas ao abrir a porta /nao/existe/lp0 da impressora !", 20}}},
        {"escrita que falha",
         "^XA^XZ",
         {},
         "/dev/full",
         true,
         {},
         {{"Problemas ao enviar dados para a impressora !", 20}}},
        {"prn em minúsculas é um arquivo", "^XA\n^XZ", {}, "prn", false, {}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Both files are removed before each case. Otherwise the check that a port was not created
        // would find the output of the case before it.
        QFile::remove(porta);
        const QString etiqueta = caminho("etiqueta.txt");
        QFile::remove(etiqueta);
        if (!c.conteudo.isNull()) gravar(etiqueta, c.conteudo);
        Mensagens m;
        EXPECT_EQ(ImprimirArquivoPorta(c.arquivo.isEmpty() ? etiqueta : c.arquivo, c.porta, m.mostrar()), c.falha);
        EXPECT_EQ(m.lista, c.mensagens);
        // Output is compared just for the regular port file; /dev/full and the path that does not
        // exist have nothing to read back, and "prn" is checked after the loop.
        if (c.porta == porta) {
            EXPECT_EQ(QFileInfo::exists(porta), !c.saida.isNull());
            EXPECT_EQ(ler(porta), c.saida);
        }
    }
    // The relative port "prn" ended up in the working folder, with "^XA\n^XZ" joined into one line
    // and closed by CR LF.
    EXPECT_EQ(ler(caminho("prn")), QByteArray("^XA^XZ\r\n"));
}

TEST_F(SaidaArquivoTest, EnviarTextoImpressoraNumDispositivoFifo) {
    const QString fifo = caminho("lp0");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The printer reads from the FIFO here instead of a network socket, so it has to be running
    // before the first send for that send to find a reader.
    ImpressoraVirtual impressora({QStringLiteral("--arquivo"), fifo});
    ASSERT_EQ(impressora.erro(), QString());
    EXPECT_EQ(erroDeEnvio(kZpl, fifo), QString());
    EXPECT_EQ(erroDeEnvio(QStringLiteral("^XA^FDsegunda^XZ"), fifo), QString());
    // Two separate sends open and close the FIFO one after the other. They must arrive as two
    // labels in the order sent, each with its own CR LF.
    EXPECT_EQ(impressora.etiquetas(2), (QList<QByteArray>{kZpl.toUtf8() + "\r\n", "^XA^FDsegunda^XZ\r\n"}));
}

TEST_F(SaidaArquivoTest, PortaQueLevaParaForaDaPastaNaoEAberta) {
    QTemporaryDir fora;
    ASSERT_TRUE(fora.isValid());
    const QString alvo = fora.filePath(QStringLiteral("alvo.txt"));
    // Known content that the end of the test reads again: any write that got through one of the
    // paths would change it.
    gravar(alvo, "segredo");
    const auto ligar = [](const QString& destino, const QString& ligacao) {
        ASSERT_EQ(::symlink(QFile::encodeName(destino).constData(), QFile::encodeName(ligacao).constData()), 0);
    };
    ligar(alvo, caminho("ligacao"));
    // The target of this link does not exist. Opening the port with creation through the link
    // would make the file in the outside folder, which the listing at the end would show.
    ligar(fora.filePath(QStringLiteral("criado.txt")), caminho("pendente"));
    ligar(fora.path(), caminho("pasta-de-fora"));
    // The device itself is an accepted port, as the next test shows; here it is refused because it
    // is reached through a link in the label folder.
    ligar(QStringLiteral("/dev/null"), caminho("nulo"));
    // The outside folder seen from the label folder, which is the working folder too.
    const QString irma = QStringLiteral("../") + QFileInfo(fora.path()).fileName();
    // The system resolves "sub" before it applies "..", so the folder must exist for "sub/../" to
    // be a path that really leads somewhere.
    QDir().mkpath(caminho("sub"));

    struct Caso {
        const char* nome;
        QString porta;
    };
    const std::vector<Caso> casos = {
        {"arquivo fora da pasta", alvo},
        {"arquivo novo fora da pasta", fora.filePath(QStringLiteral("novo.txt"))},
        {"ligação na pasta para um arquivo de fora", caminho("ligacao")},
        {"ligação pendente na pasta", caminho("pendente")},
        {"ligação na pasta para um dispositivo", caminho("nulo")},
        {"pasta de fora por uma ligação", caminho("pasta-de-fora/alvo.txt")},
        {"../ a partir da pasta", caminho("sub/../" + irma + "/alvo.txt")},
        {"../ relativo", irma + "/novo.txt"},
        {"a própria pasta", m_pasta.path()},
    };
    for (const Rotina rotina : {Rotina::EnviarTexto, Rotina::ArquivoPorta}) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(nomeDa(rotina)) + ": " + c.nome);
            // Every refusal looks like a port that does not open, quoted as it was given,
            // whichever routine was asked.
            EXPECT_EQ(enviarPor(rotina, c.porta), mensagemAbrir(c.porta));
        }
    }
    EXPECT_EQ(ler(alvo), QByteArray("segredo"));
    // Neither "novo.txt" nor "criado.txt" may appear: a refused port must not leave even an empty
    // file behind.
    EXPECT_EQ(QDir(fora.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"alvo.txt"});
}

TEST_F(SaidaArquivoTest, PortasDeDispositivoFifoEArquivoDaPasta) {
    QTemporaryDir fora;
    ASSERT_TRUE(fora.isValid());
    // The FIFO lies outside the label folder on purpose: the restriction to that folder holds for
    // regular files, not for FIFOs and devices.
    const QString fifo = fora.filePath(QStringLiteral("lp0"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir().mkpath(caminho("sub"));
    const QByteArray esperado = kZpl.toUtf8() + "\r\n";
    for (const Rotina rotina : {Rotina::EnviarTexto, Rotina::ArquivoPorta}) {
        SCOPED_TRACE(nomeDa(rotina));
        // Files of the label folder: an old one is rewritten, a new one is made; a relative name is
        // the working folder's.
        for (const QString nome : {"existente.prn", "nova.prn", "sub/zebra.prn", "relativa.prn"}) {
            // The second routine runs over the same names, so what the first one wrote is removed;
            // otherwise "nova.prn" would not be new any more.
            QFile::remove(caminho(nome));
            // 500 bytes of old content, longer than the label, so that a rewrite without
            // truncation would leave a visible rest.
            if (nome == u"existente.prn") gravar(caminho(nome), QByteArray(500, 'x'));
            const QString porta = nome == u"relativa.prn" ? nome : caminho(nome);
            EXPECT_EQ(enviarPor(rotina, porta), QString()) << nome.toStdString();
            EXPECT_EQ(ler(caminho(nome)), esperado) << nome.toStdString();
        }
        // A character device and a FIFO need no label folder.
        EXPECT_EQ(enviarPor(rotina, QStringLiteral("/dev/null")), QString());
        // The reader has to exist before the send, since the send runs on this thread and nothing
        // could open the other end while it waits.
        LeitorFifo leitor(fifo, 0);
        EXPECT_EQ(enviarPor(rotina, fifo), QString());
        EXPECT_EQ(leitor.dados(), esperado);
    }
}

TEST_F(SaidaArquivoTest, SemPastaDeEtiquetasNenhumArquivoServe) {
    // SetUp has already set the variable, so it is removed here; TearDown removing it once more
    // does no harm.
    qunsetenv("KORVA_PASTA_ETIQUETAS");
    const QString fifo = caminho("lp0");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    gravar(caminho("existente.prn"), "antes");
    for (const Rotina rotina : {Rotina::EnviarTexto, Rotina::ArquivoPorta}) {
        SCOPED_TRACE(nomeDa(rotina));
        // An old file, a new one and a relative name are all refused although they lie in the
        // working folder: being there is not enough when no label folder is set.
        for (const QString& porta : {caminho("existente.prn"), caminho("nova.prn"), QStringLiteral("prn")})
            EXPECT_EQ(enviarPor(rotina, porta), mensagemAbrir(porta)) << porta.toStdString();
        EXPECT_EQ(enviarPor(rotina, QStringLiteral("/dev/null")), QString());
        LeitorFifo leitor(fifo, 0);
        EXPECT_EQ(enviarPor(rotina, fifo), QString());
        EXPECT_EQ(leitor.dados(), kZpl.toUtf8() + "\r\n");
    }
    // The refusal must come before any truncation, so the old content is still whole and the two
    // new names were never created.
    EXPECT_EQ(ler(caminho("existente.prn")), QByteArray("antes"));
    EXPECT_FALSE(QFileInfo::exists(caminho("nova.prn")));
    EXPECT_FALSE(QFileInfo::exists(caminho("prn")));

    // The folder may be named through a link of its own.
    const QString ligacao = caminho("sub-ligacao");
    // The link points at the folder that contains it. The variable then names the folder through
    // the link while the port uses the real path, so the port is accepted only if both lead to the
    // same place once links are resolved.
    ASSERT_EQ(::symlink(QFile::encodeName(m_pasta.path()).constData(), QFile::encodeName(ligacao).constData()), 0);
    qputenv("KORVA_PASTA_ETIQUETAS", QFile::encodeName(ligacao));
    EXPECT_EQ(enviarPor(Rotina::EnviarTexto, caminho("existente.prn")), QString());
    EXPECT_EQ(ler(caminho("existente.prn")), kZpl.toUtf8() + "\r\n");
}

/// Opens the FIFO for reading without waiting: a writer held in open() or write() by a FIFO that
/// nobody reads gets going again.
void liberarEscritor(const QString& fifo) {
    // With O_NONBLOCK, opening for reading succeeds at once even without a writer, and the arrival
    // of a reader wakes a writer that is blocked in its own open().
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    char bloco[65536];
    // Gives the awakened writer a moment to write, so that the loop below finds data to take out.
    QThread::msleep(20);
    // Ends when the FIFO is empty, which a non-blocking read reports as an error, or when the
    // writer has closed, which it reports as 0.
    while (::read(fd, bloco, sizeof bloco) > 0) {
    }
    ::close(fd);
}

TEST_F(SaidaArquivoTest, FifoSemLeitorNaoPrendeASaida) {
    const QString fifo = caminho("lp0");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const Rotina rotina : {Rotina::EnviarTexto, Rotina::ArquivoPorta}) {
        SCOPED_TRACE(nomeDa(rotina));
        // Nobody ever opens the FIFO for reading. The send has to give up by itself, and because
        // it never got past the opening, the opening message is expected.
        EnvioEmSegundoPlano envio(rotina, fifo);
        const std::optional<QString> mensagem = envio.resultado();
        if (!mensagem) {
            // The send is released before the scope ends; otherwise destroying envio would wait
            // for the thread and hang the test run.
            envio.aguardarFim([&] { liberarEscritor(fifo); });
            ADD_FAILURE() << "the send waited for a reader without end";
            continue;
        }
        EXPECT_EQ(*mensagem, mensagemAbrir(fifo));
    }
}

TEST_F(SaidaArquivoTest, FifoCujoLeitorChegaDepoisImprime) {
    const QString fifo = caminho("lp0");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const Rotina rotina : {Rotina::EnviarTexto, Rotina::ArquivoPorta}) {
        SCOPED_TRACE(nomeDa(rotina));
        // The reader comes 300 ms late, so the send finds no reader at first and must keep trying
        // instead of failing on the first attempt.
        LeitorFifo leitor(fifo, 300);
        EXPECT_EQ(enviarPor(rotina, fifo), QString());
        EXPECT_EQ(leitor.dados(), kZpl.toUtf8() + "\r\n");
    }
}

/// A FIFO whose reader holds it open without reading: after the pipe's capacity, nothing more is taken.
class FifoParado {
public:
    // The non-blocking open needs no writer, so the reader is in place before the send starts and
    // the send gets past its opening stage.
    explicit FifoParado(const QString& fifo)
        : m_fifo(fifo), m_fd(::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~FifoParado() { fechar(); }
    bool aberto() const { return m_fd >= 0; }
    /// More than the pipe holds.
    QByteArray dadosDemais() const { return QByteArray(::fcntl(m_fd, F_GETPIPE_SZ) + 4096, 'x'); }
    /// Waits until the pipe is full; false when the guard runs out first.
    bool esperarCheio() const {
        // Both sizes are in bytes: F_GETPIPE_SZ gives the capacity of the pipe and FIONREAD what
        // waits unread in it. With the usual Linux capacity of 65536, dadosDemais() makes 69632
        // bytes, so 4096 of them cannot fit.
        const int capacidade = ::fcntl(m_fd, F_GETPIPE_SZ);
        const QDeadlineTimer guarda(kGuardaMs);
        int pendentes = 0;
        // A failed ioctl counts as not yet full, and the loop polls every 10 ms until the guard
        // runs out.
        while ((::ioctl(m_fd, FIONREAD, &pendentes) != 0 || pendentes < capacidade) && !guarda.hasExpired())
            QThread::msleep(10);
        return pendentes >= capacidade;
    }
    /// Reads what is there, so that a writer held by the full pipe goes on.
    void esvaziar() const {
        char bloco[65536];
        // The descriptor is non-blocking, so the loop stops at an empty pipe instead of waiting
        // for more data.
        while (m_fd >= 0 && ::read(m_fd, bloco, sizeof bloco) > 0) {
        }
    }
    void fechar() {
        // The descriptor is replaced by -1 before it is closed, so the destructor does nothing
        // after an explicit fechar() and cannot close a number that has been reused elsewhere.
        if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
    }

private:
    QString m_fifo;
    int m_fd;
};

TEST_F(SaidaArquivoTest, FifoQueNaoLeNaoPrendeAEscrita) {
    const QString fifo = caminho("lp0");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const Rotina rotina : {Rotina::EnviarTexto, Rotina::ArquivoPorta}) {
        SCOPED_TRACE(nomeDa(rotina));
        // Declared before envio and so destroyed after it: the reader stays open until the thread
        // of the send has ended.
        FifoParado parado(fifo);
        ASSERT_TRUE(parado.aberto());
        EnvioEmSegundoPlano envio(rotina, fifo, parado.dadosDemais());
        const std::optional<QString> mensagem = envio.resultado();
        if (!mensagem) {
            envio.aguardarFim([&] { parado.esvaziar(); });
            ADD_FAILURE() << "the send waited for the reader without end";
            continue;
        }
        // A reader was there, so the opening worked; it is the writing that gives up once the full
        // pipe takes nothing more.
        EXPECT_EQ(*mensagem, kMensagemEnviar);
    }
}

TEST_F(SaidaArquivoTest, LeitorQueSaiNoMeioDaEscritaEUmaFalhaDeEnvio) {
    const QString fifo = caminho("lp0");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const Rotina rotina : {Rotina::EnviarTexto, Rotina::ArquivoPorta}) {
        SCOPED_TRACE(nomeDa(rotina));
        FifoParado parado(fifo);
        ASSERT_TRUE(parado.aberto());
        EnvioEmSegundoPlano envio(rotina, fifo, parado.dadosDemais());
        // A full pipe proves that the send is past its opening and still has bytes left to write.
        // Closing the reader earlier could turn the case into a failure to open.
        ASSERT_TRUE(parado.esperarCheio());
        // The writer is left without a reader: a broken pipe, not a signal that ends the process.
        parado.fechar();
        const std::optional<QString> mensagem = envio.resultado();
        if (!mensagem) {
            // The original reader is closed by now, so a writer that is still waiting can only be
            // freed by opening the FIFO anew.
            envio.aguardarFim([&] { liberarEscritor(fifo); });
            ADD_FAILURE() << "the send went on after its reader had gone";
            continue;
        }
        EXPECT_EQ(*mensagem, kMensagemEnviar);
    }
}

TEST_F(SaidaArquivoTest, PedidoDeParadaEncerraAEsperaPelaImpressora) {
    const QString fifo = caminho("lp0");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Caso {
        const char* nome;
        bool leitorParado;  // false: nobody opens the FIFO; true: a reader that reads nothing
        QString mensagem;
    };
    // The stop is tested in both places where a send can wait: without a reader it is still
    // opening, and with a reader that takes nothing it is writing. The message tells which stage
    // was interrupted.
    for (const Caso& c : {Caso{"abrindo", false, mensagemAbrir(fifo)}, Caso{"escrevendo", true, kMensagemEnviar}}) {
        for (const Rotina rotina : {Rotina::EnviarTexto, Rotina::ArquivoPorta}) {
            SCOPED_TRACE(std::string(nomeDa(rotina)) + ": " + c.nome);
            std::optional<FifoParado> parado;
            if (c.leitorParado) parado.emplace(fifo);
            // The flag is shared with the copies of the lambda held by the send, so it stays valid
            // for the thread; it is atomic because two threads use it.
            auto pedido = std::make_shared<std::atomic<bool>>(false);
            // More data than the pipe holds is needed to keep the writing stage waiting; for the
            // opening stage the normal label will do, since nothing is written.
            EnvioEmSegundoPlano envio(rotina, fifo, parado ? parado->dadosDemais() : kZpl.toUtf8(),
                                      [pedido] { return pedido->load(); });
            // Lets the send reach its wait first, so that the stop interrupts a wait in progress.
            // These 200 ms are part of duracaoMs().
            QThread::msleep(200);
            *pedido = true;
            const std::optional<QString> mensagem = envio.resultado();
            if (!mensagem) {
                envio.aguardarFim([&] { parado ? parado->esvaziar() : liberarEscritor(fifo); });
                ADD_FAILURE() << "the send went on waiting after the stop";
                continue;
            }
            EXPECT_EQ(*mensagem, c.mensagem);
            // Ended by the stop, not by the printer's time limit.
            EXPECT_LT(envio.duracaoMs(), kEsperaImpressoraMs);
        }
    }
}

TEST(SaidaRedeTest, EnviarTextoImpressoraEntregaAEtiqueta) {
    ImpressoraVirtual impressora;
    ASSERT_EQ(impressora.erro(), QString());
    // The same printer is addressed by the address it reports and by host name with port, so name
    // resolution is covered too.
    for (const QString& porta : {impressora.endereco(), QStringLiteral("localhost:%1").arg(impressora.porta())}) {
        EXPECT_EQ(erroDeEnvio(kZpl, porta), QString()) << porta.toStdString();
        EXPECT_EQ(impressora.etiquetas(1), QList<QByteArray>{kZpl.toUtf8() + "\r\n"}) << porta.toStdString();
    }
}

TEST(SaidaRedeTest, EnviarTextoImpressoraMensagensDasEtapas) {
    ImpressoraVirtual recusa({QStringLiteral("--recusar")});
    ImpressoraVirtual derruba({QStringLiteral("--derrubar")});
    ASSERT_EQ(recusa.erro(), QString());
    ASSERT_EQ(derruba.erro(), QString());
    struct Caso {
        QString porta;
        QString mensagem;
    };
    // A printer that refuses the connection fails the opening stage; one that accepts it and then
    // drops it fails the sending stage.
    for (const Caso& c : {
             Caso{recusa.endereco(), "Problemas ao abrir a porta " + recusa.endereco() + " da impressora !"},
             Caso{derruba.endereco(), "Problemas ao enviar dados para a impressora !"},
         }) {
        EXPECT_EQ(erroDeEnvio(kZpl, c.porta), c.mensagem) << c.porta.toStdString();
    }
    // Exactly one dropped connection: the failed send did not quietly try again, which could print
    // a label twice on a real printer.
    EXPECT_EQ(derruba.linhas(QStringLiteral("DERRUBADA ")).size(), 1);
    EXPECT_TRUE(derruba.etiquetasJaGravadas().isEmpty());
}

TEST(SaidaRedeTest, ImprimirArquivoPorta) {
    ImpressoraVirtual impressora;
    ImpressoraVirtual derruba({QStringLiteral("--derrubar")});
    ASSERT_EQ(impressora.erro(), QString());
    ASSERT_EQ(derruba.erro(), QString());
    QTemporaryDir pasta;
    const QString etiqueta = pasta.filePath(QStringLiteral("etiqueta.txt"));
    gravar(etiqueta, "^XA\r\n^FDum^FS\r\n^XZ\r\n");

    Mensagens m;
    EXPECT_FALSE(ImprimirArquivoPorta(etiqueta, impressora.endereco(), m.mostrar()));
    EXPECT_EQ(impressora.etiquetas(1), QList<QByteArray>{"^XA^FDum^FS^XZ\r\n"});
    EXPECT_TRUE(m.lista.empty());

    // The same list serves both calls. It was empty after the first one, so the single message
    // below comes from the dropped connection.
    EXPECT_TRUE(ImprimirArquivoPorta(etiqueta, derruba.endereco(), m.mostrar()));
    EXPECT_EQ(m.lista, (std::vector<Mensagem>{{"Problemas ao enviar dados para a impressora !", 20}}));
}

// Printers that do not end their side of the connection when the label is over: one keeps it open
// until it drops it a while later (a reset, as printers that close idle connections do), one never
// reads. The first has every byte and must count as printed; the second has not and must not.
TEST(SaidaRedeTest, EntregaConfirmadaPelaImpressoraNaoPeloFimDaConexao) {
    ImpressoraVirtual mantem({QStringLiteral("--manter-conexao"), QStringLiteral("1500")});
    ImpressoraVirtual parada({QStringLiteral("--parada")});
    ASSERT_EQ(mantem.erro(), QString());
    ASSERT_EQ(parada.erro(), QString());
    QTemporaryDir pasta;
    const QString etiqueta = pasta.filePath(QStringLiteral("etiqueta.txt"));
    gravar(etiqueta, "^XA\r\n^FDdois^FS\r\n^XZ\r\n");

    EXPECT_EQ(erroDeEnvio(kZpl, mantem.endereco()), QString());
    EXPECT_EQ(mantem.etiquetas(1), QList<QByteArray>{kZpl.toUtf8() + "\r\n"});
    Mensagens m;
    EXPECT_FALSE(ImprimirArquivoPorta(etiqueta, mantem.endereco(), m.mostrar()));
    // The second label comes alone: etiquetas() hands out what arrived after the previous call,
    // not the first label again.
    EXPECT_EQ(mantem.etiquetas(1), QList<QByteArray>{"^XA^FDdois^FS^XZ\r\n"});
    EXPECT_TRUE(m.lista.empty());

    // More than the stalled printer's window: most of it stays in this side's queue.
    const QString grande = QStringLiteral("^XA^FD") + QString(64 * 1024, u'x') + QStringLiteral("^FS^XZ");
    EXPECT_EQ(erroDeEnvio(grande, parada.endereco()), QStringLiteral("Problemas ao enviar dados para a impressora !"));
}

TEST(ImpressoraVirtualTest, ReiniciadaNaMesmaPastaContinuaANumeracao) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    // Lists the folder anew on each call, sorted by name; with numbers padded to four digits, that
    // is also the order of storage.
    const auto arquivos = [&] {
        return QDir(pasta.path()).entryList({QStringLiteral("*.zpl")}, QDir::Files, QDir::Name);
    };
    {
        // The block ends the first printer before the second one starts on the same folder, so two
        // of them never number files there at once.
        ImpressoraVirtual primeira({}, pasta.path());
        ASSERT_EQ(primeira.erro(), QString());
        for (const char* texto : {"^XA^FDum^FS^XZ", "^XA^FDdois^FS^XZ"})
            EXPECT_EQ(erroDeEnvio(QString::fromLatin1(texto), primeira.endereco()), QString());
        EXPECT_EQ(primeira.etiquetas(2).size(), 2);
        ASSERT_TRUE(primeira.parar());
    }
    {
        ImpressoraVirtual segunda({}, pasta.path());
        ASSERT_EQ(segunda.erro(), QString());
        EXPECT_EQ(erroDeEnvio(QStringLiteral("^XA^FDtres^FS^XZ"), segunda.endereco()), QString());
        EXPECT_EQ(segunda.etiquetas(1), QList<QByteArray>{"^XA^FDtres^FS^XZ\r\n"});
        ASSERT_TRUE(segunda.parar());
    }
    EXPECT_EQ(arquivos(), (QStringList{"etiqueta-0001.zpl", "etiqueta-0002.zpl", "etiqueta-0003.zpl"}));
    // The first label still has its own content, so the restarted printer did not begin again at
    // 0001 and overwrite it.
    EXPECT_EQ(ler(pasta.filePath(QStringLiteral("etiqueta-0001.zpl"))), QByteArray("^XA^FDum^FS^XZ\r\n"));

    // After the highest number present, whatever gaps lie below it.
    gravar(pasta.filePath(QStringLiteral("etiqueta-0041.zpl")), "antiga");
    ImpressoraVirtual terceira({}, pasta.path());
    ASSERT_EQ(terceira.erro(), QString());
    EXPECT_EQ(erroDeEnvio(QStringLiteral("^XA^FDquatro^FS^XZ"), terceira.endereco()), QString());
    EXPECT_EQ(terceira.etiquetas(1).size(), 1);
    // With 0001 to 0003 and 0041 present, the next number is 41 + 1 = 42, and the gap from 0004 to
    // 0040 is not filled.
    EXPECT_EQ(ler(pasta.filePath(QStringLiteral("etiqueta-0042.zpl"))), QByteArray("^XA^FDquatro^FS^XZ\r\n"));
    EXPECT_EQ(ler(pasta.filePath(QStringLiteral("etiqueta-0041.zpl"))), QByteArray("antiga"));
}

// Every stored label has its picture beside it, drawn at the printer's resolution.
TEST(ImpressoraVirtualTest, CadaEtiquetaTemSuaImagem) {
    // ^PW and ^LL count dots, not millimetres, so the picture is 400 by 200 pixels at both
    // resolutions.
    const QByteArray zpl = "^XA^PW400^LL200^FO20,20^A0N,40,40^FDCaixa 7^FS^FO20,80^BY2^BCN,60,N^FD1234^FS^XZ";
    for (const int dpmm : {8, 12}) {
        SCOPED_TRACE(dpmm);
        QTemporaryDir pasta;
        ImpressoraVirtual impressora({QStringLiteral("--dpmm"), QString::number(dpmm)}, pasta.path());
        ASSERT_EQ(impressora.erro(), QString());
        EXPECT_EQ(erroDeEnvio(QString::fromLatin1(zpl), impressora.endereco()), QString());
        ASSERT_EQ(impressora.etiquetas(1).size(), 1);
        const QImage imagem(pasta.filePath(QStringLiteral("etiqueta-0001.png")));
        ASSERT_FALSE(imagem.isNull());
        EXPECT_EQ(imagem.size(), QSize(400, 200));
        // The line end is added because the printer received the text with it. value(0) gives a
        // null image when nothing was drawn, which would fail the comparison instead of reading
        // past the list.
        const QImage esperada = zpl::render(zpl + "\r\n", dpmm).labels.value(0);
        // Both sides are brought to one format first, since an image loaded from PNG may have
        // another pixel format than the rendered one, and images of different formats do not
        // compare equal.
        EXPECT_EQ(imagem.convertToFormat(QImage::Format_Mono), esperada.convertToFormat(QImage::Format_Mono));
        ASSERT_TRUE(impressora.parar());
    }
    // What the printer has no picture for is a ZPL file alone.
    QTemporaryDir pasta;
    ImpressoraVirtual impressora({}, pasta.path());
    EXPECT_EQ(erroDeEnvio(QStringLiteral("texto sem formato"), impressora.endereco()), QString());
    // The text is stored as a label all the same, so the empty list of pictures below is not due
    // to a send that never arrived.
    ASSERT_EQ(impressora.etiquetas(1).size(), 1);
    EXPECT_EQ(QDir(pasta.path()).entryList({QStringLiteral("*.png")}, QDir::Files), QStringList());
}

TEST(SaidaSemCupsTest, SemServidorODispositivoDeTextoEOSpoolNaoAbrem) {
    QTemporaryDir pasta;
    const QByteArray inexistente = QFile::encodeName(pasta.filePath(QStringLiteral("cups.sock")));
    // A server name that begins with a slash is taken as a local socket path. Nothing listens at
    // this one, so a real scheduler on the machine is never reached by the test.
    cupsSetServer(inexistente.constData());
    const QString etiqueta = pasta.filePath(QStringLiteral("etiqueta.txt"));
    gravar(etiqueta, "^XA^XZ");

    EXPECT_EQ(erroDeEnvio(kZpl, QStringLiteral("TSPRN")),
              QStringLiteral("Problemas ao abrir conexão com a porta TSPRN da impressora !"));
    Mensagens m;
    // Here both names mean the printer device. For EnviarTextoImpressora just "TSPRN" does, and
    // "PRN" is an ordinary file name.
    for (const QString& porta : {QStringLiteral("TSPRN"), QStringLiteral("PRN")}) {
        EXPECT_TRUE(ImprimirArquivoPorta(etiqueta, porta, m.mostrar()));
    }
    EXPECT_NE(ImprimirArquivoSpool(etiqueta, QString(), m.mostrar()), 0);
    // The server setting outlives the test, so it goes back to the default for whatever uses CUPS
    // next.
    cupsSetServer(nullptr);

    const QString semPadrao = QStringLiteral(
        "Impressora Padrão não localizada !\rCaso não exista impressora Padrão Instale uma ou use impressão "
        "diretamente para porta da Impressora selecionando por exemplo a porta \"LPT1\"!");
    EXPECT_EQ(m.lista, (std::vector<Mensagem>{{"Problemas ao abrir conexão com a porta TSPRN da impressora !", 20},
                                              {"Problemas ao abrir conexão com a porta PRN da impressora !", 20},
                                              {semPadrao, 9}}));
}

/// A private CUPS scheduler whose default queue "zpl" sends raw to the virtual printer.
class SaidaCupsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_impressora = std::make_unique<ImpressoraVirtual>();
        // Without a printer there is no address for the queue, so s_cups stays null. Failures are
        // not asserted here; SetUp reports them in each test.
        if (s_impressora->erro().isEmpty())
            s_cups = std::make_unique<CupsPrivado>(QStringLiteral("socket://") + s_impressora->endereco());
    }
    static void TearDownTestSuite() {
        // The scheduler goes first, because its queue sends to the printer and must not be left
        // with a destination that has gone.
        s_cups.reset();
        s_impressora.reset();
    }
    void SetUp() override {
        // The order matters: the printer error explains a null s_cups, and the pointer must be
        // checked before erro() is called through it.
        ASSERT_EQ(s_impressora->erro(), QString());
        ASSERT_TRUE(s_cups);
        ASSERT_EQ(s_cups->erro(), QString()) << "the tests of CUPS output need a private cupsd";
        ASSERT_TRUE(m_pasta.isValid());
    }

    QString etiqueta(const QByteArray& conteudo) {
        // A new number for every call, so several labels of one test never overwrite each other
        // while a job may still need the earlier file.
        QString caminho = m_pasta.filePath(QStringLiteral("etiqueta-%1.txt").arg(++m_arquivos));
        gravar(caminho, conteudo);
        return caminho;
    }

    // Printer and scheduler are shared by the suite, whereas folder and counter are new for each
    // test. A test should therefore collect every label it sends, or the next one may find it.
    static inline std::unique_ptr<ImpressoraVirtual> s_impressora;
    static inline std::unique_ptr<CupsPrivado> s_cups;
    QTemporaryDir m_pasta;
    int m_arquivos = 0;
};

TEST_F(SaidaCupsTest, TsprnEnviaOTextoEmUtf8AImpressoraPadrao) {
    EXPECT_EQ(erroDeEnvio(kZpl, QStringLiteral("TSPRN")), QString());
    EXPECT_EQ(s_impressora->etiquetas(1), QList<QByteArray>{kZpl.toUtf8() + "\r\n"});
}

TEST_F(SaidaCupsTest, ImprimirArquivoPortaNoDispositivoDeTexto) {
    for (const QString& porta : {QStringLiteral("TSPRN"), QStringLiteral("PRN")}) {
        Mensagens m;
        // The byte e7 alone is not valid UTF-8, so its unchanged arrival shows that the file is
        // passed on as bytes and never decoded as text. Mixed line ends are dropped, and one CR LF
        // is added.
        EXPECT_FALSE(ImprimirArquivoPorta(etiqueta("^XA\r\n^FD\xe7^FS\n^XZ"), porta, m.mostrar()));
        EXPECT_TRUE(m.lista.empty());
        EXPECT_EQ(s_impressora->etiquetas(1), QList<QByteArray>{"^XA^FD\xe7^FS^XZ\r\n"}) << porta.toStdString();
    }
}

TEST_F(SaidaCupsTest, ImprimirArquivoSpoolEntregaOArquivoSemMudanca) {
    // The inner line breaks are the point: the port routine would join these lines, while the
    // spool must deliver them as they are in the file.
    const QByteArray zpl = "^XA\r\n^FO40,40^FDaçaí^FS\r\n^XZ\r\n";
    // An empty name chooses the default queue, which is "zpl" here, so both rounds reach the same
    // printer.
    for (const QString& impressora : {QString(), QStringLiteral("zpl")}) {
        Mensagens m;
        EXPECT_EQ(ImprimirArquivoSpool(etiqueta(zpl), impressora, m.mostrar()), 0);
        EXPECT_TRUE(m.lista.empty());
        EXPECT_EQ(s_impressora->etiquetas(1), QList<QByteArray>{zpl}) << impressora.toStdString();
    }
}

TEST_F(SaidaCupsTest, ImprimirArquivoSpoolMensagensECodigos) {
    Mensagens m;
    // The result is the IPP status of the step that failed. An unknown queue shows the same text
    // as having no default printer, although the code tells them apart from other failures.
    EXPECT_EQ(ImprimirArquivoSpool(etiqueta("^XA^XZ"), QStringLiteral("nenhuma"), m.mostrar()),
              int(IPP_STATUS_ERROR_NOT_FOUND));
    // The queue is valid this time, so the failure comes from the document. Its message carries
    // the numeric status after "Erro => ".
    EXPECT_EQ(ImprimirArquivoSpool(m_pasta.filePath(QStringLiteral("sumiu.txt")), QString(), m.mostrar()),
              int(IPP_STATUS_ERROR_DOCUMENT_ACCESS));
    EXPECT_EQ(m.lista, (std::vector<Mensagem>{
                           {"Impressora Padrão não localizada !\rCaso não exista impressora Padrão Instale uma ou use "
                            "impressão diretamente para porta da Impressora selecionando por exemplo a porta \"LPT1\"!",
                            9},
                           {"Problemas ao transferir dados da impressão para fila de Impressão!\r\rCódigo Técnico do "
                            "Erro => " +
                                QString::number(int(IPP_STATUS_ERROR_DOCUMENT_ACCESS)),
                            9},
                       }));
    // The job that got no document does not hold the queue.
    EXPECT_TRUE(s_cups->filaEsvazia());
}

}  // namespace
