#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>

struct pg_conn;
struct pg_cancel;
struct pg_result;

namespace db {

class ResultSet;

/// How a bind value travels to the server.
enum class ParamType { Unknown, Text, Integer, Real, Date, DateTime, Boolean, Bytes };

struct BoundValue {
    ParamType type = ParamType::Unknown;
    QVariant value;  ///< null QVariant sends SQL NULL
};

/// A named database connection: adopts a connection handle it does not own, or opens one of its own
/// from its parameter list ("NAME=VALUE" lines) when a statement runs while it holds none.
/// Statements from several threads are serialised on the one connection.
class Database {
public:
    using AfterConnect = std::function<void(Database&)>;

    explicit Database(QString databaseName);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString databaseName() const { return m_name; }

    /// Takes a `PGconn*` that stays the caller's: it is never closed here.
    void adoptHandle(pg_conn* handle);
    /// Forgets an adopted handle; closes an own connection.
    void detachHandle();
    pg_conn* handle() const;
    bool connected() const;
    bool ownsConnection() const;

    QStringList params() const;
    /// Replaces the whole parameter list; refused while a connection is attached.
    void setParams(const QStringList& lines);
    /// Value of one parameter, names matched without regard to case; empty when missing.
    QString param(const QString& name) const;

    /// Runs on every connection the database opens itself (never on an adopted handle).
    void setAfterConnect(AfterConnect callback);
    /// Runs after an adopted handle lost its server and was connected again: the state its owner
    /// had set up on the server (company, formats) is gone with the old connection.
    void setAfterReset(AfterConnect callback);

    /// Opens an own connection unless one is attached.
    void open();
    /// Closes an own connection or forgets an adopted handle.
    void close();

    /// Runs one statement with `$n` placeholders; throws db::Error with the server's message.
    /// `preparar` false plans the statement afresh for its values on every run: for a statement
    /// whose best plan depends on them (a page of a day's records), which a prepared copy's
    /// generic plan would miss.
    std::shared_ptr<const ResultSet> execute(const QString& statement, const std::vector<BoundValue>& values,
                                             bool preparar = true);

    /// Asks the server to cancel the statement running on the connection, from any thread (the
    /// statement then fails in its own thread). False when there is nothing to ask.
    bool cancelarComando();

    /// Keeps the connection for the calling thread while it lives: statements of other threads
    /// wait, so that several statements that share session state (key lists) run as one unit.
    /// Statements of the holding thread run as usual.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> reservar() { return std::unique_lock(m_mutex); }

    /// True while a Transaction of this database is open.
    bool inTransaction() const;

private:
    friend class Transaction;
    /// BEGIN, COMMIT and ROLLBACK of a Transaction; the caller holds the reservation.
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction() noexcept;

    void openLocked();
    /// A connection whose server went away (a restart, a terminated backend) is connected again
    /// before the next statement is sent; throws db::Error while the server cannot be reached.
    /// Under m_mutex.
    void ensureAliveLocked();
    /// Keeps what cancelarComando() needs for the attached connection; under m_mutex.
    void prepararCancelamento();

    /// Runs a statement through the connection's prepared copy of it, preparing it the first time:
    /// the server plans each statement once per connection instead of on every run.
    pg_result* executarPreparado(const QByteArray& sql, const std::vector<unsigned int>& types,
                                 const std::vector<const char*>& values, const std::vector<int>& lengths,
                                 const std::vector<int>& formats, bool preparar);

    QString m_name;
    mutable std::recursive_mutex m_mutex;
    /// Statement names of this connection's prepared statements, by text and bind types; under m_mutex.
    std::map<std::pair<QByteArray, std::vector<unsigned int>>, QByteArray> m_preparados;
    pg_conn* m_conn = nullptr;
    bool m_owned = false;
    bool m_connecting = false;
    QStringList m_params;
    AfterConnect m_afterConnect;
    AfterConnect m_afterReset;
    /// An adopted handle was connected again and its owner's state on the server is not yet restored.
    bool m_resetPending = false;
    /// A Transaction is open: a connection lost now took its statements with it, and is not made
    /// again silently (what follows would commit on its own). Under m_mutex.
    bool m_inTransaction = false;
    // Apart from m_mutex, which a running statement holds.
    std::mutex m_cancelMutex;
    std::shared_ptr<pg_cancel> m_cancel;
};

/// One transaction on a database: the statements of the thread that opened it commit together or
/// not at all. It keeps the connection for that thread while it lives (statements of other threads
/// wait, see Database::reservar), so it must never wait for another thread that may need the
/// database meanwhile (the window thread, a label job). Rolled back unless committed; a connection
/// lost inside it fails its next statement instead of being made again.
class Transaction {
public:
    explicit Transaction(const QString& databaseName = QStringLiteral("Data_Base"));
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    /// Commits; throws db::Error when the server did not (a statement of the transaction had
    /// failed and its error was caught, or the connection went away): nothing of it was written.
    void commit();
    /// A point the transaction can go back to when the next statement fails on purpose (a
    /// unique key another host took first): ROLLBACK TO it undoes only what came after.
    void savepoint(const QString& name);
    void rollbackToSavepoint(const QString& name);

private:
    Database& m_db;
    std::unique_lock<std::recursive_mutex> m_reserva;
    bool m_ended = false;
};

/// Statements run so far by threads other than the window thread, in every database of the
/// process: the work of the lines and their label jobs, counted for the benchmarks.
quint64 statementsOffWindowThread();
/// The time those statements took, in nanoseconds: from asking for the connection to the result.
quint64 statementTimeOffWindowThreadNs();

/// Makes a database reachable by its name (matched without regard to case).
void registerDatabase(Database* database);
void unregisterDatabase(Database* database);
/// The database registered under the name, or nullptr.
Database* findDatabase(const QString& name);
/// Like findDatabase, but throws db::Error when no database has that name.
Database& database(const QString& name);

}  // namespace db
