// simulador: the line's devices for tests and the demo (scales, reader, automation peers).
#include <cstdio>

#include <QCoreApplication>
#include <QStringList>

#include "Devices.h"
#include "Scale.h"

namespace {

// A raw string, so the backslash sequences in the help print as typed. The defaults shown are
// plain text: a change to a default in the device code must be repeated here.
const char* const usage = R"(uso: simulador COMANDO [OPÇÕES]

  balanca      --porta CAMINHO [--inicio 2] [--fim 13] [--prefixo S] [--digitos 6] [--decimais 3]
               [--intervalo-ms 100]
      Balança serial num dispositivo serial ou pseudo-terminal. Linhas: "PESO_KG DURACAO_MS",
      "INSTAVEL PESO_KG DURACAO_MS" (prefixo "M"), "LIXO TEXTO" (bytes crus; \xHH \r \n \t \\).
  leitor       --porta CAMINHO [--inicio 2] [--fim 13]
      Leitor de código de barras serial. Linhas: "ATRASO_MS CODIGO".
  balanca-rede --porta-tcp N [opções de quadro da balanca] [--espera-ms 30000]
      Balança de rede: servidor TCP em 127.0.0.1:N (0: porta livre) que envia os quadros a cada
      cliente conectado. Linhas como as da balanca.
  aplipack     --porta-tcp N [--espera-ms 30000]
      Servidor de automação Aplipack em 127.0.0.1:N. Linhas: "ATRASO_MS MENSAGEM" (sem terminador).
  torfresma    --host H --porta-tcp N [--resposta-ms 5000] [--espera-ms 10000]
      Cliente de automação Torfresma. Linhas: "ATRASO_MS QUADRO"; após cada quadro espera a resposta.
  reproduzir   --arquivo ARQUIVO (repetível) [--velocidade 1] [--leitor CAMINHO] [--balanca CAMINHO]
               [--balanca-rede N] [--aplipack N] [--torfresma N [--host 127.0.0.1]]
               [--roteiro-controlador SAIDA] [--resposta-ms 5000] [--espera-ms 30000]
               [--atraso-inicial-ms 1000]
      Reproduz o tráfego gravado por uma estação (KORVA_TRAFEGO_PASTA): o que a estação recebeu de
      cada ligação volta a ela no ritmo gravado (--velocidade 2: duas vezes mais rápido). Leitor e
      balança seriais num pseudo-terminal; balança de rede e Aplipack como servidores TCP em
      127.0.0.1:N (esperam a estação conectar); Torfresma como cliente da porta N da estação, que
      espera a resposta da estação quando a gravação tem uma. As leituras de tags viram o roteiro
      do controlador (--roteiro-controlador). Ligações sem opção são ignoradas. O primeiro registro
      sai --atraso-inicial-ms depois que as ligações estão prontas.

Comuns: --roteiro ARQUIVO, --linha TEXTO (repetível), --lixo TEXTO (balanças: uma linha LIXO),
--repetir N (0: sem fim). Linhas vazias e iniciadas por # são ignoradas; "ATRASO_MS" sozinho só espera.
)";

// Matches the command name and gives parseOptions() the options that command may take; any name
// missing from its list is refused as unknown, so a device that reads a new option needs it added
// here as well. The device's return value becomes the exit status.
int run(const QString& command, const QStringList& args) {
    const QStringList frameOptions = scaleFrameOptions();
    // The final true allows --lixo. It is given to the two scale commands because
    // parseScaleScript() understands LIXO lines, while the delayed-text parser would refuse them
    // for having no delay.
    if (command == u"balanca")
        return runSerialScale(parseOptions(command, args, frameOptions + QStringList{QStringLiteral("porta")}, true));
    if (command == u"leitor")
        return runSerialReader(parseOptions(
            command, args, {QStringLiteral("porta"), QStringLiteral("inicio"), QStringLiteral("fim")}, false));
    if (command == u"balanca-rede")
        return runNetworkScale(parseOptions(
            command, args, frameOptions + QStringList{QStringLiteral("porta-tcp"), QStringLiteral("espera-ms")}, true));
    if (command == u"aplipack")
        return runAplipack(
            parseOptions(command, args, {QStringLiteral("porta-tcp"), QStringLiteral("espera-ms")}, false));
    if (command == u"torfresma")
        return runTorfresma(parseOptions(command, args,
                                         {QStringLiteral("host"), QStringLiteral("porta-tcp"),
                                          QStringLiteral("resposta-ms"), QStringLiteral("espera-ms")},
                                         false));
    // --arquivo is taken out by hand before parseOptions(), whose map keeps one value per name and
    // would lose all but the last file.
    if (command == u"reproduzir") {
        // Several files of a recording (a day's rotations) play in the order given.
        QStringList files;
        QStringList rest;
        for (qsizetype i = 0; i < args.size(); ++i) {
            // A trailing --arquivo with no value falls through to `rest`, where parseOptions()
            // reports the missing value.
            if (args.at(i) == u"--arquivo" && i + 1 < args.size()) {
                files << args.at(++i);
            } else if (args.at(i).startsWith(QStringLiteral("--arquivo="))) {
                // 10 is the length of "--arquivo=".
                files << args.at(i).mid(10);
            } else {
                rest << args.at(i);
            }
        }
        return runReplay(
            files, parseOptions(command, rest,
                                {QStringLiteral("velocidade"), QStringLiteral("leitor"), QStringLiteral("balanca"),
                                 QStringLiteral("balanca2"), QStringLiteral("balanca3"), QStringLiteral("balanca-rede"),
                                 QStringLiteral("aplipack"), QStringLiteral("torfresma"), QStringLiteral("host"),
                                 QStringLiteral("roteiro-controlador"), QStringLiteral("resposta-ms"),
                                 QStringLiteral("espera-ms"), QStringLiteral("atraso-inicial-ms")},
                                false));
    }
    // Reached when no branch above returned; main() prints the message and exits with 2.
    throw UsageError{QStringLiteral("comando desconhecido: %1").arg(command)};
}

}  // namespace

// Exit status 0 means the command finished, 1 that a device reported a failure such as a link or
// file that could not be opened, and 2 a usage error. The application object is created first
// because pause() and the sockets depend on Qt's event loop.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == u"--ajuda" || args.first() == u"-h") {
        // Help that was asked for goes to stdout with status 0. A call without arguments is a
        // mistake, so the same text goes to stderr with status 2.
        std::fputs(usage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    // The list cannot be empty here, as that case has just returned; what remains are the
    // command's own arguments.
    const QString command = args.takeFirst();
    try {
        return run(command, args);
    } catch (const UsageError& error) {
        // The message is converted to the locale's encoding for the terminal; the temporary byte
        // array lives until the call ends, so the pointer stays valid.
        std::fprintf(stderr, "simulador: %s\n", error.message.toLocal8Bit().constData());
        return 2;
    }
}
