// controlador: a simulated line controller for tests and the demo. A Modbus TCP server whose holding
// registers follow a tag map, and which hands the station one box frame after another.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include <QString>
#include <QStringList>

#include <unistd.h>

#include "Controlador.h"
#include "Script.h"
#include "TagMap.h"

namespace {

// Turns the command line, the tag map and the script lines into a Layout and a list of boxes,
// hands both to a Controlador and returns the exit status of its run. The helpers refuse bad input
// by throwing UsageError, which main catches and turns into one line on stderr and status 2. The
// tags and the script lines are checked before the controller is built, so a bad line late in the
// script stops the program before any register is served.
const char* const usage = R"(uso: controlador --porta-tcp N [OPÇÕES]

  Controlador de linha simulado: servidor Modbus TCP em 127.0.0.1:N (0: porta livre; pronto quando
  escreve "ESCUTANDO 127.0.0.1:N"), com os registradores do mapa de tags. Para cada caixa do roteiro:
  espera o atraso, espera PRONTO = 1, põe os códigos dos caracteres do quadro em DADOS[0..] (o resto 0)
  e IDENTIFICADOR = 1, espera PRONTO = 0 e volta IDENTIFICADOR a 0. Termina depois do roteiro, ou com
  SIGTERM/SIGINT. Sem nenhum quadro no roteiro, só serve os registradores até ser terminado.

  --mapa ARQUIVO        mapa de tags "NOME ENDEREÇO [QUANTIDADE]" (padrão: WTClient.tags na pasta do
                        programa)
  --identificador NOME  --pronto NOME  --dados NOME
                        tags do aperto de mão (padrão: IDENTIFICADOR, PRONTO, DADOS)
  --cair-apos N         fecha os sockets e sai depois de N caixas lidas
  --roteiro ARQUIVO, --linha TEXTO (repetível), --repetir N (0: sem fim)
      Linhas: "[ATRASO_MS] QUADRO", até 32 caracteres (\xHH \r \n \t \\); "ATRASO_MS" sozinho só
      espera. Linhas vazias e iniciadas por # são ignoradas.

  Log: ESCUTANDO, CONECTADO, DESCONECTADO, PRONTO <valor>, QUADRO <quadro>, LIDO, CAIU, ENCERRADO.
)";

// Upper bound for a frame; run lowers it to the size of the data tag. With 20 registers in the map
// the limit is 20, with 40 it stays 32.
constexpr int kMaxFrame = 32;

// Without a readable link the current folder stands in for the program's own.
QString programFolder() {
    char path[4096];
    // readlink adds no terminator, so one byte of the buffer is held back for the one written
    // below.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return QStringLiteral(".");
    path[n] = '\0';
    const QString exe = QString::fromLocal8Bit(path);
    // Leaves out the last slash: "/opt/linha/controlador" gives "/opt/linha", and the caller adds
    // the slash again.
    return exe.left(exe.lastIndexOf(u'/'));
}

/// A leading number of up to 9 digits followed by a blank (or alone) is the delay; the rest of the
/// line is the frame. Frames themselves start with a longer run of digits, so they never clash.
Box parseBox(const QString& line, int maxFrame) {
    const QString text = line.trimmed();
    const qsizetype blank = text.indexOf(u' ');
    const QString first = blank < 0 ? text : text.left(blank);
    // Nine digits at most keep the delay within an int. "250 ABC" waits 250 ms and sends ABC,
    // while a first word of 13 digits belongs to the frame.
    bool isDelay = first.size() <= 9;
    for (const QChar c : first) isDelay = isDelay && c.isDigit();
    Box box;
    if (isDelay) {
        const DelayedText delayed = parseDelayedText(text);
        box.delayMs = delayed.delayMs;
        box.frame = unescape(delayed.text);
    } else {
        box.frame = unescape(text);
    }
    // Measured after unescape, so an escape counts by what it yields and not by its typed length.
    if (box.frame.size() > maxFrame)
        throw UsageError{QStringLiteral("quadro com mais de %1 caracteres: %2").arg(maxFrame).arg(line)};
    return box;
}

// Returns the entry that find points at, not a copy; run keeps the map in a local for as long as
// it uses the entries.
const tagclient::TagEntry& tagOf(const tagclient::TagMap& map, const QString& mapPath, const QString& name) {
    const tagclient::TagEntry* entry = map.find(name.toStdString());
    if (!entry) throw UsageError{QStringLiteral("mapa %1: falta a tag %2").arg(mapPath, name)};
    return *entry;
}

int run(const QStringList& args) {
    const Options options =
        parseOptions(QStringLiteral("controlador"), args,
                     {QStringLiteral("porta-tcp"), QStringLiteral("mapa"), QStringLiteral("identificador"),
                      QStringLiteral("pronto"), QStringLiteral("dados"), QStringLiteral("cair-apos")},
                     false);
    if (!options.has(QStringLiteral("porta-tcp"))) throw UsageError{QStringLiteral("falta --porta-tcp N")};
    const int port = options.integer(QStringLiteral("porta-tcp"), 0, 0, 65535);
    // The default 0 lies below the accepted 1 to 1000000, so 0 can only mean that the option was
    // not given.
    const int dropAfter = options.integer(QStringLiteral("cair-apos"), 0, 1, 1000000);

    const QString mapPath = options.text(QStringLiteral("mapa"), programFolder() + QStringLiteral("/WTClient.tags"));
    std::string error;
    const std::optional<tagclient::TagMap> map = tagclient::TagMap::load(mapPath.toStdString(), error);
    if (!map) throw UsageError{QString::fromStdString(error)};
    const auto& identificador =
        tagOf(*map, mapPath, options.text(QStringLiteral("identificador"), QStringLiteral("IDENTIFICADOR")));
    const auto& pronto = tagOf(*map, mapPath, options.text(QStringLiteral("pronto"), QStringLiteral("PRONTO")));
    const auto& dados = tagOf(*map, mapPath, options.text(QStringLiteral("dados"), QStringLiteral("DADOS")));

    Layout layout;
    layout.identificador = identificador.address;
    layout.pronto = pronto.address;
    layout.dados = dados.address;
    layout.dadosCount = dados.count;
    layout.registers = map->registerSpan();

    QList<Box> boxes;
    for (const QString& line : options.script) boxes.append(parseBox(line, std::min(kMaxFrame, dados.count)));
    Controlador controlador(layout, boxes, options.repeat, dropAfter);
    return controlador.run(port);
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
    // The empty test must come first, because first() needs an element. A call without arguments
    // is a usage error (stderr, 2); a request for help is not (stdout, 0).
    if (args.isEmpty() || args.first() == u"--ajuda" || args.first() == u"-h") {
        std::fputs(usage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    try {
        return run(args);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "controlador: %s\n", error.message.toLocal8Bit().constData());
        return 2;
    }
}
