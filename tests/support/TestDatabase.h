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
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    QString name() const { return m_name; }
    /// libpq connection string of the database (PGHOST and PGPORT come from the environment).
    QByteArray conninfo() const;
    /// A new connection, closed with the database.
    pg_conn* connect();
    /// Closes a connection made by connect() before the end.
    void disconnect(pg_conn* conn);
    /// Runs SQL on a connection of the fixture's own; throws on failure.
    void exec(const QString& sql);
    /// First column of the first row, or a null QVariant.
    QVariant scalar(const QString& sql);
    QStringList column(const QString& sql);

    /// Runs SQL on the given connection; throws on failure; returns the first column of the rows.
    static QStringList query(pg_conn* conn, const QString& sql);

private:
    QString m_name;
    pg_conn* m_own = nullptr;
    std::vector<pg_conn*> m_connections;
};
