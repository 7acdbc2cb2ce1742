// The real host program against the private PostgreSQL: the connection handed to the module,
// the session parameters consumed, and one clear line for every way it can fail.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "TestDatabase.h"

namespace {

struct HostRun {
    int exitCode = -1;
    QString err;
    QString out;
    QStringList errLines() const { return err.split(u'\n', Qt::SkipEmptyParts); }
};

HostRun runHost(const QStringList& args, const QProcessEnvironment& extra = {},
            const QString& program = QStringLiteral(KORVA_HOST_PATH)) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString& key : extra.keys()) env.insert(key, extra.value(key));
    p.setProcessEnvironment(env);
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << "host did not finish";
    HostRun r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    return r;
}

class HostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_plant = std::make_unique<TestDatabase>(); }
    static void TearDownTestSuite() { s_plant.reset(); }
    static TestDatabase& plant() { return *s_plant; }
    /// The database as the plant's operator.
    static QString db() { return QString::fromUtf8(plant().conninfo()); }

    static inline std::unique_ptr<TestDatabase> s_plant;
};

TEST_F(HostTest, HandsTheConnectionToTheModuleAndExitsCleanly) {
    const HostRun r = runHost({"--db", db(), "--language", "2", "--company", "7", "--no-station"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("DBSync: parameters SERVER NAME, USER NAME, LANGUAGE, DEFAULT COMPANY | language 2"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("module connected to database \"%1\"").arg(plant().name())));
    // The parameter rows were consumed by the module.
    EXPECT_EQ(plant().scalar("select count(*) from korva.korva_session_linhas").toInt(), 0);
}

TEST_F(HostTest, LanguageThatIsNoNumberSelectsPortuguese) {
    const HostRun r = runHost({"--db", db(), "--language", "x", "--no-station"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("| language 1")) << r.err.toStdString();
}

TEST_F(HostTest, UnreachableDatabase) {
    const HostRun r = runHost({"--db", "host=127.0.0.1 port=1 dbname=plant connect_timeout=5", "--no-station"});
    EXPECT_EQ(r.exitCode, 2);
    ASSERT_EQ(r.errLines().size(), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith("host: cannot connect to the database:")) << r.err.toStdString();
}

TEST_F(HostTest, WrongPasswordIsNeverShown) {
    const QString role = QStringLiteral("op_") + plant().name();
    plant().exec(QStringLiteral("create role %1 login password 'senha-certa-1' in role korva_user").arg(role));
    const QString tcp = QStringLiteral("host=127.0.0.1 port=%1 user=%2 dbname=%3")
                            .arg(qEnvironmentVariable("PGPORT"), role, plant().name());

    QProcessEnvironment env;
    env.insert("PGPASSWORD", "senha-errada-123");
    HostRun r = runHost({"--db", tcp, "--no-station"}, env);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.errLines().size(), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("password authentication failed")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("senha-errada-123"));

    QTemporaryDir dir;
    QFile file(dir.filePath("senha"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("senha-certa-1\n");
    file.close();
    r = runHost({"--db", tcp, "--password-file", file.fileName(), "--no-station"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("senha-certa-1"));
}

TEST_F(HostTest, PasswordOnTheCommandLineIsRefused) {
    const HostRun r = runHost({"--db", "postgresql://operador:segredo-77@localhost/plant", "--no-station"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errLines().size(), 1) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("segredo-77"));
}

TEST_F(HostTest, SuperuserLoginIsRefused) {
    const QString superusuario = qEnvironmentVariable("PGUSER", QStringLiteral("postgres"));
    QProcessEnvironment env;
    env.insert("PGUSER", superusuario);
    for (const QString& conexao : {QStringLiteral("dbname=") + plant().name(),
                                   QStringLiteral("dbname=%1 user=%2").arg(plant().name(), superusuario)}) {
        SCOPED_TRACE(conexao.toStdString());
        const HostRun r = runHost({"--db", conexao, "--no-station"}, env);
        EXPECT_EQ(r.exitCode, 5);
        ASSERT_EQ(r.errLines().size(), 1) << r.err.toStdString();
        EXPECT_EQ(r.err.trimmed(),
                  QStringLiteral("host: the login \"%1\" is a superuser: the station runs only with an "
                                 "operator login (a member of korva_user)")
                      .arg(superusuario));
    }
}

TEST_F(HostTest, MalformedConnectionStringNeverShowsItsPassword) {
    for (const QString& conexao :
         {QStringLiteral("postgresql://operador:segredo-88@[::1/plant"),
          QStringLiteral("postgresql://operador:segredo-88%zz@localhost/plant"),
          QStringLiteral("host=localhost password='segredo-88"), QStringLiteral("dbname=plant password segredo-88")}) {
        SCOPED_TRACE(conexao.toStdString());
        const HostRun r = runHost({"--db", conexao, "--no-station"});
        EXPECT_EQ(r.exitCode, 1);
        ASSERT_EQ(r.errLines().size(), 1) << r.err.toStdString();
        EXPECT_EQ(r.err.trimmed(), QStringLiteral("host: the connection string or URI given with --db is malformed"));
        EXPECT_FALSE(r.err.contains("segredo-88"));
    }
}

TEST_F(HostTest, APlainDatabaseNameStillConnects) {
    QProcessEnvironment env;
    env.insert("PGUSER", TestDatabase::operatorLogin());
    const HostRun r = runHost({"--db", plant().name(), "--no-station"}, env);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(
        QStringLiteral("module connected to database \"%1\" as %2").arg(plant().name(), TestDatabase::operatorLogin())))
        << r.err.toStdString();
}

TEST_F(HostTest, DatabaseWithoutThePlantSchema) {
    const QString empty = plant().name() + "_vazio";
    plant().exec(QStringLiteral("create database %1 template template0").arg(empty));
    const HostRun r = runHost({"--db", "dbname=" + empty + " user=" + TestDatabase::operatorLogin(), "--no-station"});
    plant().exec(QStringLiteral("drop database %1").arg(empty));
    EXPECT_EQ(r.exitCode, 3);
    ASSERT_EQ(r.errLines().size(), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("plant database schema is missing")) << r.err.toStdString();
}

TEST_F(HostTest, ModuleMissingBesideTheHost) {
    QTemporaryDir dir;
    const QString copy = dir.filePath("host");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVA_HOST_PATH), copy));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
    const HostRun r = runHost({"--db", db(), "--no-station"}, {}, copy);
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_TRUE(r.err.startsWith("host: cannot load the module")) << r.err.toStdString();
}

// The search dialogs from the host: the report search lists its one row and takes it at once; the
// values chosen are printed one per line.
TEST_F(HostTest, SearchDialogPrintsTheChosenValues) {
    plant().exec(
        "create table public.pesquisa_host (sel text, codigo numeric, nome text);"
        "insert into public.pesquisa_host values ('0', 7, 'Maçã'), ('0', 8, 'Pêra');"
        "grant select on public.pesquisa_host to korva_user");
    const HostRun umaLinha = runHost({"--db", db(), "--pesquisa", "4", "--resultado", "2",
                                      "select codigo, nome from public.pesquisa_host "
                                      "where codigo = 7"});
    EXPECT_EQ(umaLinha.exitCode, 0) << umaLinha.err.toStdString();
    EXPECT_EQ(umaLinha.out, QStringLiteral("Maçã\n"));
    const HostRun multipla = runHost({"--db", db(), "--pesquisa", "4", "--multipla", "--resultado", "1",
                                      "select sel, codigo, nome from public.pesquisa_host where nome like 'P%'"});
    EXPECT_EQ(multipla.exitCode, 0) << multipla.err.toStdString();
    EXPECT_EQ(multipla.out, QStringLiteral("8\n"));

    const HostRun semDialogo = runHost({"--db", db(), "--pesquisa", "9", "select 1"});
    EXPECT_EQ(semDialogo.exitCode, 4);
    EXPECT_TRUE(semDialogo.err.contains("Pesquisa 9 não existe")) << semDialogo.err.toStdString();
    EXPECT_EQ(runHost({"--db", db(), "--pesquisa", "4"}).exitCode, 1) << "the statement is required";
}

}  // namespace
