#include "TestDatabase.h"

#include <atomic>
#include <stdexcept>

#include <libpq-fe.h>

#include <QCoreApplication>

namespace {

QByteArray templateName() {
    const QByteArray name = qgetenv("KORVA_TEST_TEMPLATE");
    if (name.isEmpty()) {
        throw std::runtime_error(
            "KORVA_TEST_TEMPLATE is not set: the database tests need the PostgreSQL that scripts/test starts");
    }
    return name;
}

PGconn* open(const QByteArray& dbname) {
    const char* keys[] = {"dbname", nullptr};
    const char* values[] = {dbname.constData(), nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("cannot connect to " + dbname.toStdString() + ": " + message);
    }
    return conn;
}

void run(PGconn* conn, const QString& sql) { TestDatabase::query(conn, sql); }

}  // namespace

TestDatabase::TestDatabase() {
    static std::atomic<int> counter{0};
    const QByteArray source = templateName();
    m_name = QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter++);
    PGconn* admin = open("postgres");
    try {
        run(admin, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_name, QString::fromUtf8(source)));
    } catch (...) {
        PQfinish(admin);
        throw;
    }
    PQfinish(admin);
    m_own = connect();
}

TestDatabase::~TestDatabase() {
    for (PGconn* c : m_connections) PQfinish(c);
    try {
        PGconn* admin = open("postgres");
        PGresult* r = PQexec(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name).toUtf8());
        PQclear(r);
        PQfinish(admin);
    } catch (...) {
        // A database left behind dies with the private cluster.
    }
}

QByteArray TestDatabase::conninfo() const { return "dbname=" + m_name.toUtf8(); }

pg_conn* TestDatabase::connect() {
    PGconn* conn = open(m_name.toUtf8());
    m_connections.push_back(conn);
    return conn;
}

void TestDatabase::disconnect(pg_conn* conn) {
    std::erase(m_connections, conn);
    PQfinish(conn);
}

void TestDatabase::exec(const QString& sql) { run(m_own, sql); }

QVariant TestDatabase::scalar(const QString& sql) {
    PGresult* r = PQexec(m_own, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const std::string message = PQresultErrorMessage(r);
        PQclear(r);
        throw std::runtime_error(message);
    }
    QVariant out;
    if (PQntuples(r) > 0 && !PQgetisnull(r, 0, 0)) out = QString::fromUtf8(PQgetvalue(r, 0, 0));
    PQclear(r);
    return out;
}

QStringList TestDatabase::column(const QString& sql) { return query(m_own, sql); }

QStringList TestDatabase::query(pg_conn* conn, const QString& sql) {
    PGresult* r = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const std::string message = PQresultErrorMessage(r);
        PQclear(r);
        throw std::runtime_error(message + " in: " + sql.toStdString());
    }
    QStringList out;
    for (int i = 0; i < PQntuples(r); ++i) {
        out.append(PQgetisnull(r, i, 0) ? QString() : QString::fromUtf8(PQgetvalue(r, i, 0)));
    }
    PQclear(r);
    return out;
}
