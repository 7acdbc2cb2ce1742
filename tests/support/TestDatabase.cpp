/*
 * Clones a template into a uniquely named database for each TestDatabase and drops it in the
 * destructor. Administrative work goes through short-lived superuser connections to "postgres";
 * exec, scalar and column use m_own, a superuser connection to the clone, while connect logs in as
 * the operator. Connections opened by the connect methods are listed in m_connections and closed
 * with the object, unless disconnect takes one out earlier. Server errors surface as
 * std::runtime_error, except in the destructor.
 */
#include "TestDatabase.h"

#include <atomic>
#include <stdexcept>

#include <libpq-fe.h>
#include <poll.h>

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

// The cluster's superuser (PGUSER) unless a login is named.
PGconn* open(const QByteArray& dbname, const QByteArray& user = {}) {
    // libpq stops at the first null key, so without a user the list ends after dbname and the user
    // comes from the environment.
    const char* keys[] = {"dbname", user.isEmpty() ? nullptr : "user", nullptr};
    const char* values[] = {dbname.constData(), user.constData(), nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        // The text belongs to the connection, so it is copied before PQfinish frees it; a failed
        // connection has to be freed too.
        const std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("cannot connect to " + dbname.toStdString() + ": " + message);
    }
    return conn;
}

void run(PGconn* conn, const QString& sql) { TestDatabase::query(conn, sql); }

// A test may restart the server under the fixture: its connection comes back before a statement.
void alive(PGconn* conn) {
    // A stopped server may leave a notice and then the end of the stream on the socket, and only
    // reading them turns the status bad. The first poll does not wait, so a healthy idle
    // connection costs nothing; once something was read, later rounds wait up to 250 ms for the
    // close.
    for (int i = 0; i < 5 && PQstatus(conn) == CONNECTION_OK; ++i) {
        pollfd p{PQsocket(conn), POLLIN, 0};
        if (::poll(&p, 1, i == 0 ? 0 : 250) <= 0) break;
        if (PQconsumeInput(conn) != 1) break;
    }
    // PQreset reconnects inside the same PGconn, so pointers held elsewhere stay valid, but
    // session settings and temporary tables are gone.
    if (PQstatus(conn) != CONNECTION_OK) PQreset(conn);
}

QString literal(const QString& text) {
    QString v = text;
    v.replace(u'\'', QStringLiteral("''"));
    return u'\'' + v + u'\'';
}

// The operator's login, made once per cluster (suites of other test programs may be making it at
// the same moment). It must be what a plant gives its operators: a member of korva_user alone.
void prepareOperator(PGconn* admin) {
    const QString login = TestDatabase::operatorLogin();
    // The login is used both as a literal and as an unquoted name, so it must be a plain
    // lower-case identifier. The exception branch covers another program creating the role between
    // the check and the create.
    run(admin, QStringLiteral("DO $$ BEGIN "
                              "IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = %1) THEN "
                              "CREATE ROLE %2 LOGIN IN ROLE korva_user; END IF; "
                              "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$")
                   .arg(literal(login), login));
    // An existing role is left as it is by the block above, so its rights are read back. The one
    // accepted row is "false korva_user": a superuser would start with "true", and a second
    // membership would add a name after a comma.
    const QStringList shape = TestDatabase::query(
        admin,
        QStringLiteral("select r.rolsuper::text || ' ' || coalesce(string_agg(m.roleid::regrole::text, ',' "
                       "order by m.roleid::regrole::text), '') from pg_roles r "
                       "left join pg_auth_members m on m.member = r.oid where r.rolname = %1 group by r.rolsuper")
            .arg(literal(login)));
    if (shape != QStringList{QStringLiteral("false korva_user")}) {
        throw std::runtime_error(
            "the test login " + login.toStdString() +
            " must be a member of korva_user only and no superuser: " + shape.join(' ').toStdString());
    }
}

}  // namespace

TestDatabase::TestDatabase() {
    static std::atomic<int> counter{0};
    const QByteArray source = templateName();
    // The process id separates test programs running at once and the counter separates databases
    // within one: process 4321 makes t_4321_0, then t_4321_1.
    m_name = QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter++);
    PGconn* admin = open("postgres");
    try {
        run(admin, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_name, QString::fromUtf8(source)));
        prepareOperator(admin);
    } catch (...) {
        PQfinish(admin);
        throw;
    }
    PQfinish(admin);
    m_own = connectAdmin();
}

TestDatabase::~TestDatabase() {
    // Connections handed out are closed here, so a caller must release one early through
    // disconnect and not by PQfinish, or it would be freed twice.
    for (PGconn* c : m_connections) PQfinish(c);
    try {
        PGconn* admin = open("postgres");
        // FORCE ends sessions this object does not track, such as those opened from conninfo(),
        // which would otherwise block the drop.
        PGresult* r = PQexec(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name).toUtf8());
        PQclear(r);
        PQfinish(admin);
    } catch (...) {
        // A database left behind dies with the private cluster.
    }
}

QByteArray TestDatabase::conninfo() const {
    return "dbname=" + m_name.toUtf8() + " user=" + operatorLogin().toUtf8();
}

pg_conn* TestDatabase::connect() {
    return connectAs(operatorLogin());
}

pg_conn* TestDatabase::connectAs(const QString& login) {
    PGconn* conn = open(m_name.toUtf8(), login.toUtf8());
    m_connections.push_back(conn);
    return conn;
}

pg_conn* TestDatabase::connectAdmin() {
    PGconn* conn = open(m_name.toUtf8());
    m_connections.push_back(conn);
    return conn;
}

void TestDatabase::disconnect(pg_conn* conn) {
    // Taken off the list first, so the destructor does not free it again.
    std::erase(m_connections, conn);
    PQfinish(conn);
}

void TestDatabase::exec(const QString& sql) { run(m_own, sql); }

QVariant TestDatabase::scalar(const QString& sql) {
    alive(m_own);
    PGresult* r = PQexec(m_own, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const std::string message = PQresultErrorMessage(r);
        PQclear(r);
        throw std::runtime_error(message);
    }
    QVariant out;
    // No row and an SQL null both give a null QVariant; any other value arrives as text, so a
    // count of 5 is "5".
    if (PQntuples(r) > 0 && !PQgetisnull(r, 0, 0)) out = QString::fromUtf8(PQgetvalue(r, 0, 0));
    PQclear(r);
    return out;
}

QStringList TestDatabase::column(const QString& sql) { return query(m_own, sql); }

void TestDatabase::deslocarRelogio(const QString& intervalo) {
    // Deleting first leaves at most one shift for the operator, and an empty intervalo just
    // removes it.
    exec(QStringLiteral("delete from korva.deslocamento_relogio where usuario = %1").arg(literal(operatorUser())));
    if (intervalo.isEmpty()) return;
    exec(QStringLiteral("insert into korva.deslocamento_relogio (usuario, deslocamento) values (%1, %2::interval)")
             .arg(literal(operatorUser()), literal(intervalo)));
}

void TestDatabase::relogioAs(const QString& hora) {
    // Stores the gap between today at hora and the server's present time: asking for 05:00 at
    // 14:30 gives -09:30:00.
    deslocarRelogio(
        scalar(QStringLiteral("select ((current_date + %1::time) - localtimestamp)::text").arg(literal(hora)))
            .toString());
}

QStringList TestDatabase::query(pg_conn* conn, const QString& sql) {
    alive(conn);
    PGresult* r = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const std::string message = PQresultErrorMessage(r);
        PQclear(r);
        throw std::runtime_error(message + " in: " + sql.toStdString());
    }
    QStringList out;
    for (int i = 0; i < PQntuples(r); ++i) {
        // Only the first column is kept. An SQL null becomes a null QString, which isNull() tells
        // from an empty text but == does not.
        out.append(PQgetisnull(r, i, 0) ? QString() : QString::fromUtf8(PQgetvalue(r, i, 0)));
    }
    PQclear(r);
    return out;
}
