// The stand-in for the suite's host application: opens its own database connection, leaves the
// connection parameters for the module in KORVA.KORVA_SESSION, loads the module from its own
// folder and calls its exports.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <libpq-fe.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QSocketNotifier>

#include "platform/ThreadsAtExit.h"

namespace {

using ConnPtr = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

using DBSyncFn = void (*)(void*, void*, void*);
using ExFProducaoFn = void (*)(void*, bool);
using LibExitFn = void (*)();
using ValorFn = void (*)(const char*, void*);
using ExFPesquisaFn = int (*)(int, const char*, int, int, ValorFn, void*);

// These become the process exit status, so callers may depend on the numbers; the help text of
// --pesquisa quotes 6 for a cancelled search.
enum ExitCode { kOk = 0, kUsage = 1, kConnection = 2, kSchema = 3, kModule = 4, kLogin = 5, kCancelled = 6 };

// Leaves through std::exit, which runs the registered exit handlers but does not unwind main: the
// connection and the QApplication held there are not destroyed on this path.
[[noreturn]] void fail(ExitCode code, const QString& line) {
    std::fprintf(stderr, "host: %s\n", line.toUtf8().constData());
    std::exit(code);
}

// libpq messages can span several lines and end in a newline; one line keeps each host message to
// a single row of output.
QString firstLine(const char* text) { return QString::fromUtf8(text).section(u'\n', 0, 0).trimmed(); }

// What --db holds: a database name, or a connection string or URI (libpq's test: a URI prefix or
// an "="), and whether that names a password. libpq's parse message quotes the text, password and
// all: it is never shown.
struct Conninfo {
    bool valid = true;
    bool hasPassword = false;
};

// A plain name such as "plant" returns at once as valid and without password, and so does an empty
// text. The test has to agree with the one libpq applies when main lets it expand dbname,
// otherwise a connection string could pass here without being parsed.
Conninfo inspect(const QByteArray& conninfo) {
    Conninfo out;
    if (!conninfo.startsWith("postgresql://") && !conninfo.startsWith("postgres://") && !conninfo.contains('=')) {
        return out;
    }
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.constData(), &error);
    if (!options) {
        // On failure there is no option array, only the message, which libpq allocated and the
        // caller must free.
        PQfreemem(error);
        out.valid = false;
        return out;
    }
    // The array ends with an entry whose keyword is null. A password written in the URI's user
    // part or as a parameter ends up in the same option; an empty one counts as not given.
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val) out.hasPassword = true;
    }
    PQconninfoFree(options);
    return out;
}

// A conninfo value in single quotes, as libpq reads them.
QString quoted(const char* value) {
    QString v = QString::fromUtf8(value ? value : "");
    // Backslashes are doubled first; in the other order the ones added before quotes would be
    // doubled too. With this order a'b\c becomes 'a\'b\\c', and a null value becomes ''.
    v.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + v + u'\'';
}

// Sends the parameters as text and leaves their types to the server. Only pointers are passed,
// which is enough because the caller's byte arrays live until the call returns. An empty parameter
// arrives as an empty string, not as SQL NULL.
ResultPtr exec(PGconn* conn, const char* sql, std::initializer_list<QByteArray> params = {}) {
    std::vector<const char*> values;
    for (const QByteArray& p : params) values.push_back(p.constData());
    return ResultPtr(PQexecParams(conn, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0),
                     &PQclear);
}

// A null result, which libpq returns when it could not even send the statement, reads as a fatal
// error and so counts as failed.
bool ok(const ResultPtr& r) {
    const ExecStatusType s = PQresultStatus(r.get());
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

// Prefers the server's primary message, which carries no severity prefix or detail lines; errors
// raised by libpq itself have no such field and fall back to the first line of the full text.
QString errorOf(const ResultPtr& r) {
    const char* primary = PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY);
    return primary ? QString::fromUtf8(primary) : firstLine(PQresultErrorMessage(r.get()));
}

// SIGINT and SIGTERM end the host's event loops, so that the station stops its line and the
// module is released as on a normal exit.
int g_sinal[2] = {-1, -1};
// Remembers a stop request served while no outer loop was running. It is set by the notifier's
// slot, not inside the signal handler, so a plain bool is enough.
bool g_paradaPedida = false;

// Runs in signal context, where Qt calls are not allowed; writing one byte to the socket is, and
// the notifier at the other end does the real work in the event loop.
void aoSinal(int) {
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_sinal[0], &c, 1);
}

// The socket pair and the notifier exist before the handlers are installed, so aoSinal never
// writes to an unset descriptor. If the pair cannot be created, the signals keep their former
// action.
void tratarSinais(QObject* contexto) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_sinal) != 0) return;
    auto* notificador = new QSocketNotifier(g_sinal[1], QSocketNotifier::Read, contexto);
    QObject::connect(notificador, &QSocketNotifier::activated, contexto, [] {
        char c;
        [[maybe_unused]] const auto n = ::read(g_sinal[1], &c, 1);
        g_paradaPedida = true;
        // Ends all the main thread's running event loops, nested ones of modal dialogs included,
        // but has no effect on a loop started later; g_paradaPedida covers that case.
        QCoreApplication::exit(0);
    });
    struct sigaction sa {};
    sa.sa_handler = aoSinal;
    sigemptyset(&sa.sa_mask);
    // System calls interrupted by the signal resume where they can, instead of failing with EINTR
    // in code that does not expect it.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// The offscreen platform warns each time a window's flags change; nothing is wrong then.
QtMessageHandler g_mensagensQt = nullptr;

// Compares the whole text, so only this exact message is dropped; the rest goes on to the handler
// that was installed before.
void filtrarMensagensQt(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto) {
    if (texto == u"This plugin does not support propagateSizeHints()") return;
    g_mensagensQt(tipo, contexto, texto);
}

}  // namespace

// Runs in a fixed order: environment, QApplication, options, connection, session rows, module,
// then either a search or the station, and finally the release. A failed step leaves through fail
// with its own exit code, so later steps can rely on the earlier ones.
int main(int argc, char* argv[]) {
    // Threads ended with the application finish leaving before the process does.
    std::atexit(platform::waitForThreadsAtExit);
    // Without a display Qt would abort: run offscreen instead.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        // Has to be set before QApplication is constructed, since the platform plugin is chosen
        // there. A platform already named in the environment is respected.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Qt warns on every start without a runtime folder; give it the one it would pick, quietly.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QDir::tempPath() + QStringLiteral("/runtime-") + QString::number(getuid());
        QDir().mkpath(runtime);
        // Qt expects a runtime folder that only its owner can use; wider permissions would bring a
        // warning back.
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }
    // Installed ahead of QApplication, so that messages from the platform plugin's start pass
    // through the filter too.
    g_mensagensQt = qInstallMessageHandler(filtrarMensagensQt);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korva-host"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Host of the automated production station."));
    parser.addHelpOption();
    const QCommandLineOption dbOption(
        QStringLiteral("db"),
        QStringLiteral("PostgreSQL URI or connection string, without password (default: the PG* variables)."),
        QStringLiteral("conninfo"));
    const QCommandLineOption passwordFileOption(QStringLiteral("password-file"),
                                                QStringLiteral("File whose first line is the password."),
                                                QStringLiteral("path"));
    const QCommandLineOption languageOption(QStringLiteral("language"),
                                            QStringLiteral("Interface language: 1 Portuguese, 2 Spanish, 3 English."),
                                            QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption companyOption(QStringLiteral("company"), QStringLiteral("Default company code."),
                                           QStringLiteral("code"), QStringLiteral("1"));
    const QCommandLineOption noStationOption(QStringLiteral("no-station"),
                                             QStringLiteral("Hand over the connection and exit without the station."));
    const QCommandLineOption nonModalOption(
        QStringLiteral("non-modal"),
        QStringLiteral("Open the station without the server-clock check and run until it is closed or the host "
                       "is interrupted."));
    const QCommandLineOption searchOption(
        QStringLiteral("pesquisa"),
        QStringLiteral("Instead of the station, open search dialog n (1 TF_PesquisaGlobal, 2 TF_PesquisaGlobal2, "
                       "3 TF_PesquisaGlobal5, 4 TF_PesquisaGlobal5Report) on the statement given as argument, and "
                       "print the chosen value or values, one per line (exit code 6 when cancelled)."),
        QStringLiteral("n"));
    const QCommandLineOption resultOption(QStringLiteral("resultado"),
                                          QStringLiteral("Search: 1-based column of the value printed."),
                                          QStringLiteral("column"), QStringLiteral("1"));
    const QCommandLineOption multipleOption(
        QStringLiteral("multipla"),
        QStringLiteral("Search 4: several rows may be ticked (the statement's first column is SEL)."));
    const QCommandLineOption pickOnlyOption(QStringLiteral("sem-filtro"),
                                            QStringLiteral("Searches 2 and 3: pick only, without the filter panel."));
    parser.addOptions({dbOption, passwordFileOption, languageOption, companyOption, noStationOption, nonModalOption,
                       searchOption, resultOption, multipleOption, pickOnlyOption});
    parser.addPositionalArgument(QStringLiteral("statement"), QStringLiteral("With --pesquisa: the search's SELECT."));
    parser.process(app);
    // The statement must arrive as a single argument, so it needs quoting in a shell: an unquoted
    // "select 1" comes as two and is refused. process() has already ended the program for --help
    // and unknown options.
    if (parser.isSet(searchOption) && parser.positionalArguments().size() != 1) {
        fail(kUsage, QStringLiteral("--pesquisa takes the statement as its one argument"));
    }

    const QByteArray conninfo = parser.value(dbOption).toUtf8();
    const Conninfo given = inspect(conninfo);
    if (!given.valid) {
        fail(kUsage, QStringLiteral("the connection string or URI given with --db is malformed"));
    }
    if (given.hasPassword) {
        fail(kUsage, QStringLiteral("a password on the command line is refused: use PGPASSWORD, the password file "
                                    "(~/.pgpass) or --password-file"));
    }
    QByteArray password;
    if (parser.isSet(passwordFileOption)) {
        QFile file(parser.value(passwordFileOption));
        if (!file.open(QIODevice::ReadOnly)) {
            fail(kUsage, QStringLiteral("cannot read the password file %1").arg(file.fileName()));
        }
        // Trimming removes the line end, and also any blanks around the password. An empty first
        // line leaves the password unset, and libpq then looks in its usual places.
        password = file.readLine().trimmed();
    }

    // The order matters: entries after dbname override what an expanded connection string says, so
    // the application name and a password from the file win over it.
    std::vector<const char*> keys{"dbname", "application_name"};
    std::vector<const char*> values{conninfo.constData(), "korva-host"};
    if (!password.isEmpty()) {
        keys.push_back("password");
        values.push_back(password.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // The final 1 lets libpq expand dbname when it holds a connection string or URI. Both arrays
    // end in a null pointer, as libpq requires.
    ConnPtr conn(PQconnectdbParams(keys.data(), values.data(), 1), &PQfinish);
    // Cleared only after connecting, because values holds a pointer into this buffer, not a copy.
    password.fill('\0');
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        fail(kConnection, QStringLiteral("cannot connect to the database: %1").arg(firstLine(PQerrorMessage(conn.get()))));
    }
    // The station works with the operator's rights only; a superuser could change anything on
    // the server through it.
    const char* superuser = PQparameterStatus(conn.get(), "is_superuser");
    // Only an explicit "off" passes; a server that does not report the setting is refused as well.
    if (!superuser || qstrcmp(superuser, "off") != 0) {
        fail(kLogin, QStringLiteral("the login \"%1\" is a superuser: the station runs only with an operator login "
                                    "(a member of korva_user)")
                         .arg(QString::fromUtf8(PQuser(conn.get()))));
    }

    // The suite's host prepares its own session before handing it over.
    const QByteArray company = parser.value(companyOption).toUtf8();
    // Runs one preparation statement and ends the host with kSchema when it fails, so the
    // statements below need no checks of their own.
    const auto prepare = [&](const char* sql, std::initializer_list<QByteArray> params) {
        const ResultPtr r = exec(conn.get(), sql, params);
        if (!ok(r)) {
            fail(kSchema, QStringLiteral("the plant database schema is missing or incomplete in database \"%1\" "
                                         "(apply plantdb/apply): %2")
                              .arg(QString::fromUtf8(PQdb(conn.get())), errorOf(r)));
        }
    };
    prepare("select korva.set_nls_parameters()", {});
    prepare("select korva.pkg_korva_set_empresa($1)", {company});
    // The asterisks are literal in LIKE and only % is a wildcard: this clears the names with the
    // prefix the loop below writes, so that old parameters do not stand beside the new ones.
    prepare("delete from korva.korva_session where name like '*BDE*%'", {});

    // The module's own connection, if it ever needs one, reaches the same server the same way.
    const QString server = QStringLiteral("host=%1 port=%2 dbname=%3")
                               .arg(quoted(PQhost(conn.get())), quoted(PQport(conn.get())), quoted(PQdb(conn.get())));
    // The server text looks like host='db1' port='5432' dbname='plant'. No password is among the
    // rows, so a connection opened from them must get one elsewhere.
    const std::vector<std::pair<QString, QString>> rows{
        {QStringLiteral("SERVER NAME"), server},
        {QStringLiteral("USER NAME"), QString::fromUtf8(PQuser(conn.get()))},
        {QStringLiteral("LANGUAGE"), parser.value(languageOption)},
        {QStringLiteral("DEFAULT COMPANY"), parser.value(companyOption)},
    };
    int order = 1;
    for (const auto& [name, value] : rows) {
        // The first row is stored as "*BDE*SERVER NAME" with n_value 1, the last as "*BDE*DEFAULT
        // COMPANY" with 4.
        ResultPtr r = exec(conn.get(), "insert into korva.korva_session(name, c_value, n_value) values ($1, $2, $3)",
                           {(QStringLiteral("*BDE*") + name).toUtf8(), value.toUtf8(), QByteArray::number(order++)});
        if (!ok(r)) fail(kSchema, QStringLiteral("cannot leave the session parameters: %1").arg(errorOf(r)));
    }

    // The full path keeps the lookup in the host's own folder instead of the system's library
    // path; QLibrary adds the platform's file prefix and suffix.
    QLibrary module(QCoreApplication::applicationDirPath() + QStringLiteral("/producaoautomatizada"));
    if (!module.load()) fail(kModule, QStringLiteral("cannot load the module: %1").arg(module.errorString()));
    // The casts are unchecked: a changed signature in the module would still compile here and fail
    // only when called, so the function types above must be kept in step with the exports.
    auto dbSync = reinterpret_cast<DBSyncFn>(module.resolve("DBSync"));
    auto libExit = reinterpret_cast<LibExitFn>(module.resolve("LibExit"));
    auto openStation = reinterpret_cast<ExFProducaoFn>(module.resolve("Ex_F_ProducaoAutomatizada"));
    // The station's export is not demanded here, since runs with --no-station or --pesquisa do
    // without it.
    if (!dbSync || !libExit) fail(kModule, QStringLiteral("the module lacks DBSync or LibExit"));

    // ConnPtr still owns the connection and closes it when main returns, after the module is gone,
    // so the module must not close it itself.
    dbSync(nullptr, conn.get(), nullptr);
    std::fprintf(stderr, "host: module connected to database \"%s\" as %s\n", PQdb(conn.get()), PQuser(conn.get()));

    tratarSinais(&app);
    if (parser.isSet(searchOption)) {
        auto openSearch = reinterpret_cast<ExFPesquisaFn>(module.resolve("Ex_F_Pesquisa"));
        if (!openSearch) fail(kModule, QStringLiteral("the module lacks Ex_F_Pesquisa"));
        const QByteArray statement = parser.positionalArguments().constFirst().toUtf8();
        // Captures nothing, so that it converts to the plain function pointer the module takes.
        // Values go to stdout and messages to stderr, and each line is flushed so a reading
        // program gets it at once.
        const ValorFn print = [](const char* value, void*) {
            std::fprintf(stdout, "%s\n", value);
            std::fflush(stdout);
        };
        // The fourth argument is a set of bits: 1 for several rows, 2 for pick only, 3 for both. A
        // search number that is not numeric becomes 0 and is left to the module to judge.
        const int chosen =
            openSearch(parser.value(searchOption).toInt(), statement.constData(), parser.value(resultOption).toInt(),
                       (parser.isSet(multipleOption) ? 1 : 0) | (parser.isSet(pickOnlyOption) ? 2 : 0), print, nullptr);
        libExit();
        module.unload();
        // A negative answer means the dialog did not open, 1 that something was chosen; other
        // values count as cancelled. The module is released first, because fail does not return.
        if (chosen < 0) fail(kModule, QStringLiteral("the search could not be opened"));
        return chosen == 1 ? kOk : kCancelled;
    }
    if (openStation && !parser.isSet(noStationOption)) {
        if (parser.isSet(nonModalOption)) {
            // Opened without modality, the station needs the host's event loop to live on. The
            // loop is skipped when no top-level window exists, since no closing window would then
            // end it.
            openStation(nullptr, false);
            // A signal served while the station opened has no loop to end yet: exec() would forget it.
            if (!g_paradaPedida && !QApplication::topLevelWidgets().isEmpty()) app.exec();
        } else {
            openStation(nullptr, true);
        }
    }

    // The module has to finish its own work while its code is still loaded and the connection and
    // QApplication still exist; unloading first would leave libExit pointing at unmapped code.
    libExit();
    module.unload();
    return kOk;
}
