// simulador: the line's devices for tests and the demo (scales, reader, automation peers).
#include <cstdio>

#include <QCoreApplication>
#include <QStringList>

#include "Devices.h"
#include "Scale.h"

namespace {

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

Comuns: --roteiro ARQUIVO, --linha TEXTO (repetível), --lixo TEXTO (balanças: uma linha LIXO),
--repetir N (0: sem fim). Linhas vazias e iniciadas por # são ignoradas; "ATRASO_MS" sozinho só espera.
)";

int run(const QString& command, const QStringList& args) {
    const QStringList frameOptions = scaleFrameOptions();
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
    throw UsageError{QStringLiteral("comando desconhecido: %1").arg(command)};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == u"--ajuda" || args.first() == u"-h") {
        std::fputs(usage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    const QString command = args.takeFirst();
    try {
        return run(command, args);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "simulador: %s\n", error.message.toLocal8Bit().constData());
        return 2;
    }
}
