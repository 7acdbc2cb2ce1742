#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <thread>

#include "TestDatabase.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

namespace {

class DatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_plant = std::make_unique<TestDatabase>(); }
    static void TearDownTestSuite() { s_plant.reset(); }
    static TestDatabase& plant() { return *s_plant; }

    static QString one(const QString& database, const QString& sql) {
        db::Query q(database);
        q.setSql(sql);
        q.open();
        return q.fieldByName(q.fieldNames().first()).asString();
    }

    static inline std::unique_ptr<TestDatabase> s_plant;
};

TEST_F(DatabaseTest, AdoptedHandleIsNeverClosed) {
    PGconn* conn = plant().connect();
    {
        db::Database d(QStringLiteral("Adotado"));
        db::registerDatabase(&d);
        d.adoptHandle(conn);
        EXPECT_TRUE(d.connected());
        EXPECT_FALSE(d.ownsConnection());
        EXPECT_EQ(one("adotado", "select 5 as cinco"), QStringLiteral("5"));
        d.detachHandle();
        EXPECT_FALSE(d.connected());
        EXPECT_EQ(PQstatus(conn), CONNECTION_OK);
        d.adoptHandle(conn);
    }  // destroyed while holding the handle
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK);
    EXPECT_EQ(TestDatabase::query(conn, "select 1"), QStringList{"1"});
}

TEST_F(DatabaseTest, ParametersReplacedOnlyWhileDetached) {
    PGconn* conn = plant().connect();
    db::Database d(QStringLiteral("Parametros"));
    d.setParams({"USER NAME=operador", "", "LANGUAGE=2"});
    EXPECT_EQ(d.params(), (QStringList{"USER NAME=operador", "LANGUAGE=2"}));
    EXPECT_EQ(d.param("language"), QStringLiteral("2"));
    EXPECT_EQ(d.param("User Name"), QStringLiteral("operador"));
    EXPECT_EQ(d.param("PASSWORD"), QString());
    d.adoptHandle(conn);
    EXPECT_THROW(d.setParams({"LANGUAGE=3"}), db::Error);
    EXPECT_EQ(d.param("LANGUAGE"), QStringLiteral("2"));
    d.detachHandle();
    d.setParams({"LANGUAGE=3"});
    EXPECT_EQ(d.params(), QStringList{"LANGUAGE=3"});
}

TEST_F(DatabaseTest, OpensOwnConnectionFromParametersAndPreparesIt) {
    db::Database d(QStringLiteral("Proprio"));
    db::registerDatabase(&d);
    d.setParams({QStringLiteral("SERVER NAME=") + plant().conninfo(), "DEFAULT COMPANY=1"});
    int prepared = 0;
    d.setAfterConnect([&](db::Database& sender) {
        ++prepared;
        EXPECT_EQ(&sender, &d);
        // The preparation runs statements on the connection being opened.
        db::Query q(QStringLiteral("PROPRIO"));
        q.setSql("select set_config('application_name', 'preparada', false)");
        q.execSql();
    });
    EXPECT_FALSE(d.connected());
    EXPECT_EQ(one("proprio", "select current_setting('application_name') as a"), QStringLiteral("preparada"));
    EXPECT_TRUE(d.ownsConnection());
    EXPECT_EQ(one("proprio", "select current_database() as d"), plant().name());
    EXPECT_EQ(prepared, 1);
    d.close();
    EXPECT_FALSE(d.connected());
}

// The server ends the connection (a restart, an administrator): the next statement runs on a new
// one, prepared as the first one was; an adopted handle is connected again in place.
TEST_F(DatabaseTest, AConnectionEndedByTheServerIsMadeAgainBeforeTheNextStatement) {
    for (const bool adotada : {true, false}) {
        SCOPED_TRACE(adotada ? "adopted handle" : "own connection");
        db::Database d(QStringLiteral("Restabelecida"));
        db::registerDatabase(&d);
        d.setParams({QStringLiteral("SERVER NAME=") + plant().conninfo()});
        int preparacoes = 0;
        const auto preparar = [&](db::Database&) {
            ++preparacoes;
            db::Query q(QStringLiteral("Restabelecida"));
            q.setSql("select set_config('application_name', 'preparada', false)");
            q.execSql();
        };
        d.setAfterConnect(preparar);
        d.setAfterReset(preparar);
        PGconn* conn = adotada ? plant().connect() : nullptr;
        if (conn) d.adoptHandle(conn);
        const QString pid = one("restabelecida", "select pg_backend_pid()::text as p");
        const int antes = preparacoes;
        plant().exec(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
        // Until the backend has really ended.
        for (int i = 0; i < 100 && !plant().column(QStringLiteral("select 1 from pg_stat_activity where pid = %1")
                                                         .arg(pid)).isEmpty(); ++i)
            QThread::msleep(20);
        EXPECT_EQ(one("restabelecida", "select current_setting('application_name') as a"), QStringLiteral("preparada"));
        EXPECT_NE(one("restabelecida", "select pg_backend_pid()::text as p"), pid);
        EXPECT_EQ(preparacoes, antes + 1);
        if (conn) EXPECT_EQ(d.handle(), conn);
        d.close();
        db::unregisterDatabase(&d);
    }
}

// A transaction's rows are written together or not at all: left without a commit, after a failed
// statement whose error was caught, or when the server ended the connection in the middle.
TEST_F(DatabaseTest, ATransactionCommitsAllOrNothing) {
    plant().exec("create table if not exists public.transacao_teste (n integer);"
                 "grant select, insert on public.transacao_teste to public");
    db::Database d(QStringLiteral("Transacional"));
    db::registerDatabase(&d);
    d.setParams({QStringLiteral("SERVER NAME=") + plant().conninfo()});
    const auto inserir = [](int n) {
        db::Query q(QStringLiteral("Transacional"));
        q.setSql("insert into public.transacao_teste (n) values (:n)");
        q.paramByName("n").setInteger(n);
        q.execSql();
    };
    const auto linhas = [this] { return plant().column("select n from public.transacao_teste order by n"); };
    enum class Fim { Confirma, SemConfirmar, ErroEngolido, ConexaoPerdida };
    for (const Fim fim : {Fim::Confirma, Fim::SemConfirmar, Fim::ErroEngolido, Fim::ConexaoPerdida}) {
        SCOPED_TRACE(int(fim));
        plant().exec("delete from public.transacao_teste");
        bool falhou = false;
        try {
            db::Transaction t(QStringLiteral("Transacional"));
            EXPECT_TRUE(d.inTransaction());
            inserir(1);
            if (fim == Fim::ErroEngolido) {
                try {
                    db::Query q(QStringLiteral("Transacional"));
                    q.setSql("select 1 / 0");
                    q.open();
                } catch (const db::Error&) {
                }
            }
            if (fim == Fim::ConexaoPerdida) {
                const QString pid = one("transacional", "select pg_backend_pid()::text as p");
                plant().exec(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
                for (int i = 0; i < 100 && !plant().column(QStringLiteral("select 1 from pg_stat_activity where pid = %1")
                                                                 .arg(pid)).isEmpty(); ++i)
                    QThread::msleep(20);
                // Not made again in the middle: the rest would commit on its own.
                EXPECT_THROW(inserir(2), db::Error);
            }
            // After a caught error the commit itself must tell that nothing was written.
            if (fim != Fim::ErroEngolido) inserir(3);
            if (fim != Fim::SemConfirmar) t.commit();
        } catch (const db::Error&) {
            falhou = true;
        }
        EXPECT_FALSE(d.inTransaction());
        EXPECT_EQ(falhou, fim == Fim::ErroEngolido || fim == Fim::ConexaoPerdida);
        EXPECT_EQ(linhas(), fim == Fim::Confirma ? (QStringList{"1", "3"}) : QStringList());
        // The connection serves the next statement, outside any transaction.
        inserir(9);
        EXPECT_EQ(linhas().last(), QStringLiteral("9"));
    }
    d.close();
    db::unregisterDatabase(&d);
}

// While a transaction is open, another thread's statement on the shared connection waits for its
// end instead of running inside it.
TEST_F(DatabaseTest, AnotherThreadsStatementWaitsForTheTransaction) {
    plant().exec("create table if not exists public.transacao_espera (n integer);"
                 "grant select, insert on public.transacao_espera to public");
    db::Database d(QStringLiteral("Compartilhada"));
    db::registerDatabase(&d);
    d.setParams({QStringLiteral("SERVER NAME=") + plant().conninfo()});
    std::atomic<bool> outraTerminou{false};
    QString vistoPelaOutra;
    std::thread outra;
    {
        db::Transaction t(QStringLiteral("Compartilhada"));
        db::Query q(QStringLiteral("Compartilhada"));
        q.setSql("insert into public.transacao_espera (n) values (1)");
        q.execSql();
        outra = std::thread([&] {
            // Inside the transaction it would see the row not yet committed.
            vistoPelaOutra = one("compartilhada", "select count(*)::text from public.transacao_espera");
            outraTerminou = true;
        });
        QThread::msleep(300);
        EXPECT_FALSE(outraTerminou.load());
        // Rolled back: the other thread's statement then runs on its own.
    }
    outra.join();
    EXPECT_EQ(vistoPelaOutra, QStringLiteral("0"));
    d.close();
    db::unregisterDatabase(&d);
}

TEST_F(DatabaseTest, FailedPreparationFailsTheQueryAndLeavesNoConnection) {
    db::Database d(QStringLiteral("Falha"));
    db::registerDatabase(&d);
    d.setParams({QStringLiteral("SERVER NAME=") + plant().conninfo()});
    d.setAfterConnect([](db::Database&) {
        db::Query q(QStringLiteral("Falha"));
        q.setSql("select korva.procedimento_inexistente()");
        q.execSql();
    });
    db::Query q(QStringLiteral("Falha"));
    q.setSql("select 1");
    EXPECT_THROW(q.open(), db::Error);
    EXPECT_FALSE(d.connected());
}

TEST_F(DatabaseTest, UnreachableServerIsAClearError) {
    db::Database d(QStringLiteral("Inalcancavel"));
    db::registerDatabase(&d);
    d.setParams({"SERVER NAME=host=127.0.0.1 port=1 connect_timeout=2 dbname=nada"});
    db::Query q(QStringLiteral("Inalcancavel"));
    q.setSql("select 1");
    try {
        q.open();
        FAIL() << "connected";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível conectar ao banco de dados Inalcancavel")))
            << e.message().toStdString();
    }
}

// Each statement is planned once per connection: the second run of a text reuses the prepared copy;
// a text with a semicolon, a table whose columns changed under the plan and a new connection all still
// run as the text says.
TEST_F(DatabaseTest, StatementsArePreparedOncePerConnectionAndStillRunWhenTheyCannotBe) {
    PGconn* conn = plant().connect();
    db::Database d(QStringLiteral("Preparados"));
    db::registerDatabase(&d);
    d.adoptHandle(conn);
    const auto preparados = [] { return one("preparados", "select count(*) from pg_prepared_statements"); };
    const auto executar = [](const QString& sql) {
        db::Query q(QStringLiteral("Preparados"));
        q.setSql(sql);
        q.execSql();
    };

    const QString antes = preparados();
    EXPECT_EQ(one("preparados", "select 41 + 1 as r"), "42");
    EXPECT_EQ(one("preparados", "select 41 + 1 as r"), "42");
    // The two runs above share one prepared statement (the counting query was prepared already).
    EXPECT_EQ(preparados().toInt(), antes.toInt() + 1);

    executar("create temporary table mudanca (a int)");
    executar("insert into mudanca values (1);");
    EXPECT_EQ(one("preparados", "select * from mudanca"), "1");
    executar("alter table mudanca add column b int");
    executar("update mudanca set a = 2");
    EXPECT_EQ(one("preparados", "select * from mudanca"), "2");
    EXPECT_EQ(one("preparados", "select * from mudanca"), "2");

    // A bind value of another type is another prepared statement, not a failed conversion.
    db::Query q(QStringLiteral("Preparados"));
    q.setSql("select :v::text as r");
    q.paramByName("v").setInteger(7);
    q.open();
    EXPECT_EQ(q.fieldByName("r").asString(), "7");
    q.close();
    q.paramByName("v").setText("sete");
    q.open();
    EXPECT_EQ(q.fieldByName("r").asString(), "sete");

    // Another connection (the fixture closes both): the statements prepare again on it.
    d.detachHandle();
    d.adoptHandle(plant().connect());
    EXPECT_EQ(one("preparados", "select 41 + 1 as r"), "42");
    EXPECT_EQ(one("preparados", "select 41 + 1 as r"), "42");
    EXPECT_EQ(preparados(), "2");
    d.detachHandle();
}

}  // namespace
