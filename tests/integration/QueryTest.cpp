/*
 * Runs db::Query against a live PostgreSQL server and checks what comes back. A query goes through
 * a fixed order: setSql parses the text and its named parameters, paramByName binds them, open or
 * execSql sends the statement, and fieldByName reads the current row until next reaches eof. The
 * plant() connection creates tables and sequences and grants them to korva_user, then serves as an
 * independent observer of what the queries wrote. Objects created here carry names that no other
 * test in the file uses.
 */
#include <thread>

#include <gtest/gtest.h>

#include "DbTest.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

namespace {

class QueryTest : public DbTest {};

// Parameter names match without regard to case, so :n and :N are one parameter even across two
// lines of the list, and the ::int casts are not taken for parameters. Binding 4 once gives 4 + 4
// = 8 and 4 * 10 = 40.
TEST_F(QueryTest, RepeatedNameBindsOneValue) {
    db::Query q;
    q.setSql({"select :n::int + :N::int as soma,", "       :n::int * 10 as vezes"});
    ASSERT_EQ(q.params().size(), 1u);
    q.paramByName("n").setInteger(4);
    q.open();
    EXPECT_EQ(q.fieldByName("SOMA").asInteger(), 8);
    EXPECT_EQ(q.fieldByName("vezes").asInteger(), 40);
}

TEST_F(QueryTest, TypedValuesRoundTrip) {
    db::Query q;
    q.setSql("select :t as t, :i as i, :r as r, :d as d, :dt as dt, :b as b, :bytes as bytes");
    q.paramByName("t").setText(QStringLiteral("Coxão mole"));
    // This is 2^53 + 1, the first positive integer a double cannot hold. A trip through floating
    // point anywhere would bring back 9007199254740992.
    q.paramByName("i").setInteger(9007199254740993LL);
    q.paramByName("r").setReal(12.345);
    q.paramByName("d").setDate(QDate(2026, 2, 28));
    q.paramByName("dt").setDateTime(QDateTime(QDate(2026, 12, 15), QTime(23, 59, 58, 123)));
    q.paramByName("b").setBoolean(true);
    // The explicit length is needed because the data starts with a zero byte, which would
    // otherwise end the array at once.
    q.paramByName("bytes").setBytes(QByteArray("\x00\x01\xff", 3));
    q.open();
    EXPECT_EQ(q.fieldByName("t").asString(), QStringLiteral("Coxão mole"));
    EXPECT_EQ(q.fieldByName("i").value().toLongLong(), 9007199254740993LL);
    EXPECT_EQ(q.fieldByName("r").asString(), QStringLiteral("12.345"));
    EXPECT_DOUBLE_EQ(q.fieldByName("r").asFloat(), 12.345);
    EXPECT_EQ(q.fieldByName("d").asDate(), QDate(2026, 2, 28));
    EXPECT_EQ(q.fieldByName("dt").asDateTime(), QDateTime(QDate(2026, 12, 15), QTime(23, 59, 58, 123)));
    EXPECT_TRUE(q.fieldByName("b").asBoolean());
    EXPECT_EQ(q.fieldByName("bytes").asBytes(), QByteArray("\x00\x01\xff", 3));
}

TEST_F(QueryTest, NullsOfEveryKind) {
    db::Query q;
    // Text travels untyped (the server converts it to what the statement needs), so a bare
    // "is null" test of a text needs its cast.
    q.setSql("select :a::text is null as a, :b::numeric is null as b, :c::date is null as c, null::numeric as n");
    // A value is bound first and then cleared, so the test shows that setNull replaces an earlier
    // value and not merely that an unset parameter is null.
    q.paramByName("a").setText(QStringLiteral("x"));
    q.paramByName("a").setNull();
    q.paramByName("b").setReal(1);
    q.paramByName("b").setNull();
    // An invalid QVariant is the other way to bind a null.
    q.paramByName("c").setValue(QVariant());
    q.open();
    EXPECT_TRUE(q.fieldByName("a").asBoolean());
    EXPECT_TRUE(q.fieldByName("b").asBoolean());
    EXPECT_TRUE(q.fieldByName("c").asBoolean());
    EXPECT_TRUE(q.fieldByName("n").isNull());
    // A null QString and an empty one compare equal in Qt, so this accepts either. The isNull
    // check above is what tells a null field from an empty one.
    EXPECT_EQ(q.fieldByName("n").asString(), QString());
    EXPECT_EQ(q.fieldByName("n").asFloat(), 0.0);
    EXPECT_EQ(q.fieldByName("n").asInteger(), 0);
}

TEST_F(QueryTest, ValuesThatLookLikeSqlStayValues) {
    plant().exec(
        "create table korva.teste_texto (id int primary key, texto varchar(200));"
        "grant insert on korva.teste_texto to korva_user");
    // Each text would break a statement assembled by pasting: a bare quote, a quote that closes
    // the literal and starts a new command, the marker syntax of named parameters, the server's
    // own $1 placeholder, and a backslash with a double quote.
    const QStringList values{QStringLiteral("O'Brien"), QStringLiteral("'; drop table korva.teste_texto; --"),
                             QStringLiteral(":id"), QStringLiteral("$1"), QStringLiteral("a\\b\"c")};
    db::Query insert;
    insert.setSql("insert into korva.teste_texto (id, texto) values (:id, :texto)");
    // One Query is executed repeatedly with fresh bindings and no new setSql. The index doubles as
    // the id, so ordering by id later returns the texts in list order.
    for (int i = 0; i < values.size(); ++i) {
        insert.paramByName("id").setInteger(i);
        insert.paramByName("texto").setText(values[i]);
        insert.execSql();
        EXPECT_EQ(insert.rowsAffected(), 1);
    }
    db::Query select;
    select.setSql("select texto from korva.teste_texto order by id");
    select.open();
    QStringList read;
    for (; !select.eof(); select.next()) read.append(select.fieldByName("texto").asString());
    EXPECT_EQ(read, values);
}

TEST_F(QueryTest, NavigationAndRecordCount) {
    db::Query q;
    q.setSql("select g as n from generate_series(1, 3) g order by g");
    q.open();
    EXPECT_EQ(q.recordCount(), 3);
    QList<qint64> seen;
    for (; !q.eof(); q.next()) seen.append(q.fieldByName("N").asInteger());
    EXPECT_EQ(seen, (QList<qint64>{1, 2, 3}));
    // Calling next beyond the last row is harmless and leaves eof set.
    q.next();
    EXPECT_TRUE(q.eof());
    // first rewinds within the rows already fetched, without another open.
    q.first();
    EXPECT_EQ(q.fieldByName("n").asInteger(), 1);

    // The same object takes new SQL while its earlier result is still open, and the next open
    // replaces that result.
    q.setSql("select 1 as n where false");
    q.open();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.recordCount(), 0);
    // With no current row, a column that exists in the result reads as null. Only a name absent
    // from the result throws, as UnknownNamesAreErrors shows.
    EXPECT_TRUE(q.fieldByName("n").isNull());
}

TEST_F(QueryTest, ConversionsOfFields) {
    db::Query q;
    q.setSql("select 2.5::numeric as real_meio, 'abc'::text as texto, '42'::varchar as numero_texto, "
             "date '2026-03-01' as dia, 7::smallint as pequeno");
    q.open();
    // 2.5 is a telling value: truncation and rounding half to even would both give 2.
    EXPECT_EQ(q.fieldByName("real_meio").asInteger(), 3);  // rounded, as a real read as an integer
    // Text that is not a number converts to zero instead of throwing.
    EXPECT_EQ(q.fieldByName("texto").asFloat(), 0.0);
    EXPECT_EQ(q.fieldByName("numero_texto").asInteger(), 42);
    // A date read as text comes out as day/month/year, and read as a date and time it falls at
    // midnight.
    EXPECT_EQ(q.fieldByName("dia").asString(), QStringLiteral("01/03/2026"));
    EXPECT_EQ(q.fieldByName("dia").asDateTime(), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    EXPECT_EQ(q.fieldByName("pequeno").value().toInt(), 7);
}

TEST_F(QueryTest, ServerErrorCarriesServerMessage) {
    db::Query q;
    q.setSql("select * from korva.tabela_que_nao_existe");
    try {
        q.open();
        // FAIL returns from the test, so it is reached only when open did not throw.
        FAIL() << "no error";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains("tabela_que_nao_existe")) << e.message().toStdString();
        // 42P01 is PostgreSQL's code for an undefined table.
        EXPECT_EQ(e.sqlState(), QStringLiteral("42P01"));
        EXPECT_TRUE(e.statement().contains("tabela_que_nao_existe"));
    }
    // The connection stays usable after an error.
    q.setSql("select 1 as um");
    q.open();
    EXPECT_EQ(q.fieldByName("um").asInteger(), 1);
}

TEST_F(QueryTest, UnknownNamesAreErrors) {
    db::Query q;
    q.setSql("select 1 as um");
    EXPECT_THROW(q.paramByName("x"), db::Error);
    q.open();
    EXPECT_THROW(q.fieldByName("dois"), db::Error);
    // Constructing a query for an unknown database and giving it SQL must succeed, since both
    // stand outside the EXPECT_THROW. The name is resolved no later than open, which reports the
    // error.
    db::Query elsewhere(QStringLiteral("Banco_Inexistente"));
    elsewhere.setSql("select 1");
    EXPECT_THROW(elsewhere.open(), db::Error);
}

TEST_F(QueryTest, DatabaseNameMatchedWithoutCase) {
    db::Query q(QStringLiteral("data_base"));
    q.setSql("select 1 as um");
    q.open();
    EXPECT_EQ(q.fieldByName("um").asInteger(), 1);
    // The addresses are compared, so a different casing must find the very same database object
    // and not an equal second one.
    EXPECT_EQ(db::findDatabase(QStringLiteral("DATA_BASE")), &shared());
}

TEST_F(QueryTest, EveryStatementIsCommitted) {
    plant().exec("create table korva.teste_commit (id int); grant insert on korva.teste_commit to korva_user");
    db::Query q;
    q.setSql("insert into korva.teste_commit values (1)");
    // No commit is called here. Were the insert left in an open transaction, the count through
    // plant() would be 0.
    q.execSql();
    // Another connection sees the row at once.
    EXPECT_EQ(plant().scalar("select count(*) from korva.teste_commit").toInt(), 1);
}

// Eight threads each run 150 rounds of a select and an insert. Assertions stay out of the threads,
// which only raise atomic counters that are checked after the joins.
TEST_F(QueryTest, ThreadsShareTheConnectionSafely) {
    plant().exec(
        "create table korva.teste_threads (thread int, n int); grant insert on korva.teste_threads to korva_user");
    constexpr int kThreads = 8;
    constexpr int kRounds = 150;
    std::atomic<int> wrong{0};
    std::atomic<int> errors{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong, &errors] {
            for (int i = 0; i < kRounds; ++i) {
                try {
                    db::Query q;
                    // The result identifies its caller: i stays below 1000, so thread 3 in round 7
                    // expects 3007 and a pad of 7 characters. An answer delivered to the wrong
                    // thread would differ in value.
                    q.setSql("select :a::int * 1000 + :b::int as v, repeat('x', :b::int) as pad");
                    q.paramByName("a").setInteger(t);
                    q.paramByName("b").setInteger(i);
                    q.open();
                    if (q.fieldByName("v").asInteger() != t * 1000 + i || q.fieldByName("pad").asString().size() != i) {
                        ++wrong;
                    }
                    db::Query insert;
                    insert.setSql("insert into korva.teste_threads values (:t, :n)");
                    insert.paramByName("t").setInteger(t);
                    insert.paramByName("n").setInteger(i);
                    insert.execSql();
                } catch (...) {
                    // An exception leaving a std::thread function would terminate the whole
                    // program, so it is counted instead.
                    ++errors;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(plant().scalar("select count(*) from korva.teste_threads").toInt(), kThreads * kRounds);
    // The total alone could hide one lost row offset by one written twice. Distinct pairs must
    // also come to 8 * 150 = 1200.
    EXPECT_EQ(plant().scalar("select count(distinct (thread, n)) from korva.teste_threads").toInt(), kThreads * kRounds);
}

// A setting read while a line runs is asked of the server once per bind value; outside a line,
// and after one, every open asks again.
TEST_F(QueryTest, SettingsAreRememberedOnlyWhileALineHoldsThem) {
    // nextval advances on every execution, which makes the sequence a counter of how often the
    // server was really asked. A repeated number means a remembered answer.
    plant().exec("create sequence korva.lida_config; grant usage on sequence korva.lida_config to korva_user");
    const auto ler = [](int chave) {
        db::Query q;
        q.setSql("select nextval('korva.lida_config') as n, :chave::int as chave");
        q.paramByName("chave").setInteger(chave);
        q.openRemembered();
        return q.fieldByName("n").asInteger();
    };
    const qint64 fora = ler(1);
    EXPECT_EQ(ler(1), fora + 1);
    qint64 primeira = 0;
    {
        // Remembering lasts as long as this object's scope. If fora is 1, the second read outside
        // gives 2, and the reads inside give 3, 3 again from memory, 4 for the new key 2, and 5
        // after forgetRemembered. The read after the block gives 6.
        db::RememberSettings linha;
        primeira = ler(1);
        EXPECT_EQ(primeira, fora + 2);
        EXPECT_EQ(ler(1), primeira);
        EXPECT_EQ(ler(2), primeira + 1);
        // The connection's company changed: what was read under the old one is read again.
        db::forgetRemembered();
        EXPECT_EQ(ler(1), primeira + 2);
    }
    EXPECT_EQ(ler(1), primeira + 3);
    {
        // A new scope starts with nothing remembered from the previous one, so key 1 goes to the
        // server again.
        db::RememberSettings novaLinha;
        EXPECT_EQ(ler(1), primeira + 4);
    }
}

}  // namespace
