/*
 * Checks that rows in korva_session and clausula_in belong to the connection that wrote them,
 * although all sessions share the underlying tables. Parameters written on the shared connection
 * are read once by ParametrosSessaoBDE and are then gone. Two open connections use the same names
 * and keys without meeting, and rows of a closed connection disappear when another one starts to
 * write.
 */
#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <QThread>

#include "DbTest.h"
#include "module/ProducaoAutomatizada.h"

namespace {

class SessionTest : public DbTest {};

TEST_F(SessionTest, ParametersAreReadInOrderAndConsumed) {
    plant().exec("delete from korva.korva_session");
    PGconn* conn = shared().handle();
    // n_value sets the order, fractions included, so 2.5 falls between 2 and 3. The mark is
    // removed wherever it occurs in a name that starts with it, which turns PASS*BDE*WORD into
    // PASSWORD. A name with the mark elsewhere is neither returned nor consumed.
    TestDatabase::query(conn,
                        "insert into korva.korva_session (name, c_value, n_value) values "
                        "('*BDE*LANGUAGE', '2', 3), ('*BDE*USER NAME', 'abc', 1), ('nao *BDE*', 'x', 0), "
                        "('*BDE*PASS*BDE*WORD', '', 2.5), ('*BDE*SERVER NAME', 'host=db', 2)");
    EXPECT_EQ(ParametrosSessaoBDE(), QStringLiteral("USER NAME=abc\nSERVER NAME=host=db\nPASSWORD=\nLANGUAGE=2\n"));
    EXPECT_EQ(ParametrosSessaoBDE(), QString());  // consumed
    EXPECT_EQ(TestDatabase::query(conn, "select name from korva.korva_session"), QStringList{"nao *BDE*"});
}

TEST_F(SessionTest, EachConnectionSeesOnlyItsOwnRows) {
    PGconn* a = plant().connect();
    PGconn* b = plant().connect();
    TestDatabase::query(a, "insert into korva.korva_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '2', 1)");
    TestDatabase::query(b, "insert into korva.korva_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '3', 1)");
    TestDatabase::query(a, "insert into korva.clausula_in (chave, numero) values (9, 100), (9, 101)");
    TestDatabase::query(b, "insert into korva.clausula_in (chave, numero) values (9, 200)");

    EXPECT_EQ(TestDatabase::query(a, "select c_value from korva.korva_session"), QStringList{"2"});
    EXPECT_EQ(TestDatabase::query(b, "select c_value from korva.korva_session"), QStringList{"3"});
    EXPECT_EQ(TestDatabase::query(a, "select numero from korva.clausula_in where chave = 9 order by 1"),
              (QStringList{"100", "101"}));
    EXPECT_EQ(TestDatabase::query(b, "select numero from korva.clausula_in where chave = 9"), QStringList{"200"});

    // The delete names no session, yet it leaves the row of b with the same key alone.
    TestDatabase::query(a, "delete from korva.clausula_in where chave = 9");
    EXPECT_EQ(TestDatabase::query(b, "select numero from korva.clausula_in where chave = 9"), QStringList{"200"});
}

// A connection purges at its first insert into either table what ended connections left in both.
TEST_F(SessionTest, RowsOfEndedSessionsArePurged) {
    PGconn* gone = plant().connect();
    TestDatabase::query(gone, "insert into korva.clausula_in (chave, numero) values (9, 1)");
    TestDatabase::query(gone, "insert into korva.korva_session (name, c_value) values ('x', 'y')");
    // Read while the connection still lives; the part before '@' is its server process id, used
    // below to wait for its end.
    const QString key = TestDatabase::query(gone, "select korva.chave_sessao()").first();
    plant().disconnect(gone);
    // The server needs a moment to forget the ended session.
    for (int i = 0; i < 50 && plant().scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = %1")
                                                  .arg(key.section('@', 0, 0)))
                                      .toInt() > 0;
         ++i) {
        // At most 50 rounds of 20 ms, about one second.
        QThread::msleep(20);
    }
    PGconn* next = plant().connect();
    TestDatabase::query(next, "insert into korva.korva_session (name, c_value) values ('x', 'z')");
    // These tables show the rows of all sessions, so leftovers can be looked up by key from
    // another connection.
    for (const char* tabela : {"korva.clausula_in_linhas", "korva.korva_session_linhas"}) {
        EXPECT_EQ(plant().scalar(QStringLiteral("select count(*) from %1 where sessao = '%2'").arg(tabela, key)).toInt(),
                  0)
            << tabela;
    }
    // The connection's own rows stay, also through its later inserts.
    TestDatabase::query(next, "insert into korva.clausula_in (chave, numero) values (9, 2)");
    EXPECT_EQ(TestDatabase::query(next, "select c_value from korva.korva_session"), QStringList{"z"});
    EXPECT_EQ(TestDatabase::query(next, "select numero from korva.clausula_in"), QStringList{"2"});
}

}  // namespace
