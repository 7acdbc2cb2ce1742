#pragma once

#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

struct pg_conn;

/// A fresh plant database for one test suite, cloned from the template that scripts/test
/// prepared (KORVA_TEST_TEMPLATE), dropped again at the end.
///
/// The station and the module always reach it as the plant's operator (a login that is a member
/// of korva_user only, created once per cluster); the fixture's own statements (exec, scalar,
/// column) run as the cluster's superuser, so a test may set up what an operator may not.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    /// The operator's login, and the name the plant's tables store for it (upper case).
    static QString operatorLogin() { return QStringLiteral("operador"); }
    static QString operatorUser() { return QStringLiteral("OPERADOR"); }

    QString name() const { return m_name; }
    /// libpq connection string of the database as the operator (PGHOST and PGPORT come from the
    /// environment).
    QByteArray conninfo() const;
    /// A new connection as the operator, closed with the database.
    pg_conn* connect();
    /// A new connection as the given login (the private cluster trusts its socket), closed with the database.
    pg_conn* connectAs(const QString& login);
    /// A new superuser connection, for set-up the operator may not do; closed with the database.
    pg_conn* connectAdmin();
    /// Closes a connection made by connect() before the end.
    void disconnect(pg_conn* conn);
    /// Runs SQL on a (superuser) connection of the fixture's own; throws on failure.
    void exec(const QString& sql);
    /// First column of the first row, or a null QVariant.
    QVariant scalar(const QString& sql);
    QStringList column(const QString& sql);

    /// Shifts the server clock (korva.sysdate()) of every session of the operator by the
    /// interval ('3 hours', '-1 day'); an empty interval puts it back. Only an administrator may.
    void deslocarRelogio(const QString& intervalo);
    /// Moves the operator's server clock to that time ('12:00') of today.
    void relogioAs(const QString& hora);

    /// Runs SQL on the given connection; throws on failure; returns the first column of the rows.
    static QStringList query(pg_conn* conn, const QString& sql);

private:
    QString m_name;
    pg_conn* m_own = nullptr;
    std::vector<pg_conn*> m_connections;
};
