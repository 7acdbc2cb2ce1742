/*
 * Runs SQL on PostgreSQL connections that are found by name in a process-wide registry. A
 * statement goes through execute, which turns the values into libpq parameters, opens or revives
 * the connection, runs the text directly or through a cached prepared statement, and returns a
 * result set or throws. The connection is either opened here and closed here, or adopted from a
 * caller who keeps ownership. m_mutex guards the connection for the whole statement and is taken
 * again by nested calls on the same thread, so it has to be recursive. Transaction ties begin,
 * commit and rollback to a scope.
 */
#include "Database.h"

#include <libpq-fe.h>
#include <poll.h>

#include <atomic>

#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QThread>

#include "DbError.h"
#include "ResultSet.h"

namespace db {

namespace {

std::atomic<quint64> s_statementsOffWindowThread{0};
std::atomic<quint64> s_statementNsOffWindowThread{0};

// With no application object there is no window thread to compare with, so each thread counts as
// off it.
bool offWindowThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() != app->thread();
}

// Counts a statement of a line or label job, and on leaving adds the time it took (waiting for the
// connection, the round trip, the server's work), so the benchmarks can tell the database's share.
class StatementClock {
public:
    StatementClock() : m_counted(offWindowThread()) {
        if (!m_counted) return;
        s_statementsOffWindowThread.fetch_add(1, std::memory_order_relaxed);
        m_clock.start();
    }
    ~StatementClock() {
        if (m_counted) s_statementNsOffWindowThread.fetch_add(quint64(m_clock.nsecsElapsed()), std::memory_order_relaxed);
    }
    StatementClock(const StatementClock&) = delete;
    StatementClock& operator=(const StatementClock&) = delete;

private:
    bool m_counted;
    QElapsedTimer m_clock;
};

// PostgreSQL type oids of the bind values (pg_type.dat).
constexpr Oid kOidBool = 16;
constexpr Oid kOidBytea = 17;
constexpr Oid kOidInt8 = 20;
constexpr Oid kOidDate = 1082;
constexpr Oid kOidTimestamp = 1114;
constexpr Oid kOidNumeric = 1700;

Oid oidOf(ParamType type) {
    switch (type) {
        case ParamType::Integer: return kOidInt8;
        // numeric keeps index use on the NUMBER-like key columns and converts to any number type.
        case ParamType::Real: return kOidNumeric;
        case ParamType::Date: return kOidDate;
        case ParamType::DateTime: return kOidTimestamp;
        case ParamType::Boolean: return kOidBool;
        case ParamType::Bytes: return kOidBytea;
        // Text travels untyped so the server converts it to the type the statement needs.
        case ParamType::Text:
        case ParamType::Unknown: return 0;
    }
    return 0;
}

// The text must match the type oidOf declares. Bytes are the exception: they go out raw, and
// execute marks them as binary format. Timestamps carry no zone because their declared type,
// timestamp without time zone, has none.
QByteArray wireText(const BoundValue& v) {
    switch (v.type) {
        case ParamType::Integer: return QByteArray::number(v.value.toLongLong());
        case ParamType::Real: {
            const double d = v.value.toDouble();
            if (std::isnan(d)) return "NaN";
            if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
            // The shortest form that reads back to the same double: 0.1 goes out as "0.1", without
            // a tail of binary rounding digits.
            return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        }
        case ParamType::Date: return v.value.toDate().toString(Qt::ISODate).toUtf8();
        case ParamType::DateTime: return v.value.toDateTime().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz").toUtf8();
        case ParamType::Boolean: return v.value.toBool() ? "t" : "f";
        case ParamType::Bytes: return v.value.toByteArray();
        case ParamType::Text:
        case ParamType::Unknown: return v.value.toString().toUtf8();
    }
    return {};
}

QString firstLine(const char* text) {
    return QString::fromUtf8(text).trimmed();
}

struct Registry {
    std::mutex mutex;
    std::vector<Database*> databases;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

Database::Database(QString databaseName) : m_name(std::move(databaseName)) {}

// Leaves the registry first, so that a lookup by name cannot hand out an object whose connection
// is already closed. An adopted connection is left open for its owner.
Database::~Database() {
    unregisterDatabase(this);
    m_cancel.reset();
    if (m_owned && m_conn) PQfinish(m_conn);
}

// Switches to a connection that stays the caller's. One opened here before is closed first, since
// no other pointer to it would be left.
void Database::adoptHandle(pg_conn* handle) {
    std::lock_guard lock(m_mutex);
    if (m_owned && m_conn) PQfinish(m_conn);
    m_conn = handle;
    m_owned = false;
    m_resetPending = false;
    prepararCancelamento();
}

// Has to run after each change of m_conn, including a reset in place: the cancel object describes
// one particular server session, and so do the prepared statement names.
void Database::prepararCancelamento() {
    // A new or forgotten connection has none of the statements the old one prepared.
    m_preparados.clear();
    std::shared_ptr<PGcancel> cancel;
    if (m_conn) cancel.reset(PQgetCancel(m_conn), &PQfreeCancel);
    std::lock_guard lock(m_cancelMutex);
    m_cancel = std::move(cancel);
}

// Meant to be called from another thread while a statement runs. It stays off m_mutex, which
// execute holds until the server answers, and waiting for it would make the cancel pointless. The
// shared pointer copy keeps the cancel object alive if the connection is replaced meanwhile. True
// means the request was delivered, not that the statement stopped; a statement that is cancelled
// fails in execute.
bool Database::cancelarComando() {
    std::shared_ptr<PGcancel> cancel;
    {
        std::lock_guard lock(m_cancelMutex);
        cancel = m_cancel;
    }
    if (!cancel) return false;
    char erro[256] = {};
    return PQcancel(cancel.get(), erro, int(sizeof erro)) == 1;
}

// close finishes owned connections alone, so an adopted handle is just forgotten and stays open.
void Database::detachHandle() { close(); }

pg_conn* Database::handle() const {
    std::lock_guard lock(m_mutex);
    return m_conn;
}

bool Database::connected() const {
    std::lock_guard lock(m_mutex);
    return m_conn != nullptr;
}

bool Database::ownsConnection() const {
    std::lock_guard lock(m_mutex);
    return m_conn && m_owned;
}

QStringList Database::params() const {
    std::lock_guard lock(m_mutex);
    return m_params;
}

void Database::setParams(const QStringList& lines) {
    std::lock_guard lock(m_mutex);
    if (m_conn) throw Error(QStringLiteral("Cannot change the parameters of %1 while it is connected").arg(m_name));
    m_params.clear();
    for (const QString& line : lines) {
        if (!line.isEmpty()) m_params.append(line);
    }
}

QString Database::param(const QString& name) const {
    std::lock_guard lock(m_mutex);
    for (const QString& line : m_params) {
        const qsizetype eq = line.indexOf(u'=');
        // Splits at the first equals sign, so the value may hold more of them: "SERVER NAME=host=a
        // port=5432" gives "host=a port=5432".
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0) return line.mid(eq + 1);
    }
    return {};
}

void Database::setAfterConnect(AfterConnect callback) {
    std::lock_guard lock(m_mutex);
    m_afterConnect = std::move(callback);
}

void Database::setAfterReset(AfterConnect callback) {
    std::lock_guard lock(m_mutex);
    m_afterReset = std::move(callback);
}

void Database::open() {
    std::lock_guard lock(m_mutex);
    if (!m_conn) openLocked();
}

void Database::close() {
    std::lock_guard lock(m_mutex);
    if (m_owned && m_conn) PQfinish(m_conn);
    m_conn = nullptr;
    m_owned = false;
    m_resetPending = false;
    prepararCancelamento();
}

void Database::openLocked() {
    // SERVER NAME is a libpq connection string or URI; empty values fall back to libpq's
    // environment (PGHOST, PGPASSWORD, the password file).
    const QByteArray server = param(QStringLiteral("SERVER NAME")).toUtf8();
    const QByteArray user = param(QStringLiteral("USER NAME")).toUtf8();
    const QByteArray password = param(QStringLiteral("PASSWORD")).toUtf8();
    // These arrays hold bare pointers into the byte arrays above, which must therefore live until
    // the connect call returns. A null key ends the list.
    std::vector<const char*> keys;
    std::vector<const char*> values;
    if (!server.isEmpty()) {
        keys.push_back("dbname");
        values.push_back(server.constData());
    }
    if (!user.isEmpty()) {
        keys.push_back("user");
        values.push_back(user.constData());
    }
    if (!password.isEmpty()) {
        keys.push_back("password");
        values.push_back(password.constData());
    }
    keys.push_back("application_name");
    values.push_back("producaoautomatizada");
    keys.push_back(nullptr);
    values.push_back(nullptr);

    // The last argument makes libpq expand a connection string given as dbname. The user and
    // password come later in the list and so override those inside the string.
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 1);
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString message = firstLine(PQerrorMessage(conn));
        // libpq returns a connection object even when connecting fails, and it must be freed. The
        // message is copied first because it lives inside that object.
        PQfinish(conn);
        throw Error(QStringLiteral("Não foi possível conectar ao banco de dados %1: %2").arg(m_name, message));
    }
    m_conn = conn;
    m_owned = true;
    prepararCancelamento();
    if (m_afterConnect && !m_connecting) {
        // The callback may run statements on this same object. The flag makes ensureAliveLocked
        // return at once for them and keeps the callback from being started again from within. If
        // the callback throws, the half-prepared connection is closed, and the next statement
        // starts afresh.
        m_connecting = true;
        try {
            m_afterConnect(*this);
        } catch (...) {
            m_connecting = false;
            PQfinish(m_conn);
            m_conn = nullptr;
            m_owned = false;
            prepararCancelamento();
            throw;
        }
        m_connecting = false;
    }
}

// Expects m_mutex to be held and m_conn to be set. A dead connection is replaced when owned, or
// reset in place when adopted; inside a transaction it is an error instead. Throws when no working
// connection can be had.
void Database::ensureAliveLocked() {
    if (m_connecting) return;
    // Nothing arrives on an idle connection unless the server is ending the connection: its farewell,
    // with the end of the stream right behind. Reading what is there tells, without a round trip,
    // whether the statement can be sent.
    if (PQstatus(m_conn) == CONNECTION_OK && !m_resetPending) {
        // The first poll does not wait, so a quiet connection costs one system call. Once
        // something has arrived, later passes wait up to 250 ms each for the end of the stream,
        // about one second over the five passes.
        for (int i = 0; i < 5 && PQstatus(m_conn) == CONNECTION_OK; ++i) {
            pollfd p{PQsocket(m_conn), POLLIN, 0};
            if (::poll(&p, 1, i == 0 ? 0 : 250) <= 0) break;
            if (PQconsumeInput(m_conn) != 1) break;
        }
    }
    if (PQstatus(m_conn) != CONNECTION_OK && m_inTransaction) {
        // The server ended the transaction with the connection; the next connection would run
        // the rest of it statement by statement.
        throw Error(QStringLiteral("Conexão com o banco de dados %1 perdida durante a transação: nada dela foi gravado")
                        .arg(m_name));
    }
    if (PQstatus(m_conn) != CONNECTION_OK) {
        if (m_owned) {
            // The fields are cleared before reopening, so a failed attempt leaves a null
            // connection and not a freed pointer. openLocked runs the after-connect callback
            // itself, hence the return before the after-reset step.
            PQfinish(m_conn);
            m_conn = nullptr;
            m_owned = false;
            prepararCancelamento();
            openLocked();
            return;
        }
        // An adopted handle stays the caller's: it is connected again in place, with the
        // parameters it was opened with.
        PQreset(m_conn);
        prepararCancelamento();
        if (PQstatus(m_conn) != CONNECTION_OK) {
            throw Error(QStringLiteral("Conexão com o banco de dados %1 perdida: %2")
                            .arg(m_name, firstLine(PQerrorMessage(m_conn))));
        }
        // Stays set until the after-reset callback has succeeded. If that throws, the next
        // statement finds a healthy connection but still runs the callback first, so session
        // settings are not skipped.
        m_resetPending = true;
    }
    if (m_resetPending && m_afterReset) {
        m_connecting = true;
        try {
            m_afterReset(*this);
        } catch (...) {
            m_connecting = false;
            throw;
        }
        m_connecting = false;
    }
    m_resetPending = false;
}

// With preparar the statement may be kept on the server for reuse; without it the text is sent
// directly. A missing connection is opened on demand. Server errors are thrown with their SQLSTATE
// and the statement text.
std::shared_ptr<const ResultSet> Database::execute(const QString& statement, const std::vector<BoundValue>& values,
                                                   bool preparar) {
    std::vector<QByteArray> texts;
    std::vector<Oid> types;
    std::vector<const char*> pointers;
    std::vector<int> lengths;
    std::vector<int> formats;
    texts.reserve(values.size());
    for (const BoundValue& v : values) {
        const bool isNull = v.value.isNull();
        texts.push_back(isNull ? QByteArray() : wireText(v));
        types.push_back(oidOf(v.type));
        formats.push_back(v.type == ParamType::Bytes ? 1 : 0);
        lengths.push_back(int(texts.back().size()));
    }
    // A second pass, because the pointers refer to buffers owned by texts, which must be complete
    // by then. A null pointer is how libpq is told SQL NULL; the entry in texts is then just a
    // placeholder.
    for (size_t k = 0; k < values.size(); ++k) {
        pointers.push_back(values[k].value.isNull() ? nullptr : texts[k].constData());
    }
    const QByteArray sql = statement.toUtf8();

    const StatementClock clock;
    std::lock_guard lock(m_mutex);
    if (!m_conn) openLocked();
    ensureAliveLocked();
    PGresult* result = executarPreparado(sql, types, pointers, lengths, formats, preparar);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY) {
        // Both fields point into the result, so they are copied into strings before PQclear. When
        // the result itself is null they are null too, and the message comes from the connection.
        const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        QString message = primary ? QString::fromUtf8(primary) : firstLine(PQerrorMessage(m_conn));
        if (message.isEmpty()) message = QStringLiteral("Falha na execução do comando no banco de dados");
        const QString sqlState = state ? QString::fromLatin1(state) : QString();
        PQclear(result);
        throw Error(message, sqlState, statement);
    }
    return std::make_shared<const ResultSet>(result);
}

namespace {

// Only a single statement can be prepared; a text with a semicolon inside runs as it is.
bool preparavel(const QByteArray& sql) {
    // Trailing semicolons do not count: "select 1;" can be prepared and "a; b" cannot. The test
    // does not look at quotes, so a semicolon inside a literal also sends the text the direct way.
    QByteArray texto = sql.trimmed();
    while (texto.endsWith(';')) texto = texto.chopped(1).trimmed();
    return !texto.isEmpty() && !texto.contains(';');
}

QByteArray estadoSql(const PGresult* result) {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return state ? QByteArray(state) : QByteArray();
}

std::atomic<quint64> s_proximoPreparado{0};

}  // namespace

// Called with m_mutex held. The caller must clear the returned result, whichever path produced it.
PGresult* Database::executarPreparado(const QByteArray& sql, const std::vector<Oid>& types,
                                      const std::vector<const char*>& values, const std::vector<int>& lengths,
                                      const std::vector<int>& formats, bool preparar) {
    const int n = int(values.size());
    const auto direto = [&] {
        return PQexecParams(m_conn, sql.constData(), n, types.data(), values.data(), lengths.data(), formats.data(), 0);
    };
    if (!preparar || !preparavel(sql)) return direto();
    // Bounded: a connection that met many texts (record layouts build theirs) starts over.
    constexpr size_t kMaximoPreparados = 512;
    if (m_preparados.size() >= kMaximoPreparados) {
        PQclear(PQexec(m_conn, "DEALLOCATE ALL"));
        m_preparados.clear();
    }
    // The types are part of the key because a prepared statement fixes them: the same text bound
    // once as bigint and once as numeric gets two entries.
    const auto chave = std::make_pair(sql, types);
    auto it = m_preparados.find(chave);
    if (it == m_preparados.end()) {
        // Names unique in the process: an adopted connection may hold statements of an earlier owner.
        const QByteArray nome = "korva_" + QByteArray::number(s_proximoPreparado.fetch_add(1) + 1);
        PGresult* preparo = PQprepare(m_conn, nome.constData(), sql.constData(), n, types.data());
        // A failed preparation is not cached, so the same text is prepared again next time.
        if (PQresultStatus(preparo) != PGRES_COMMAND_OK) return preparo;  // the statement's own error
        PQclear(preparo);
        it = m_preparados.emplace(chave, nome).first;
    }
    PGresult* result = PQexecPrepared(m_conn, it->second.constData(), n, values.data(), lengths.data(),
                                      formats.data(), 0);
    const QByteArray estado = estadoSql(result);
    // A table changed under the plan (its columns), or the connection lost its statements: forget the
    // prepared copy and run the text itself, as before.
    if (estado == "0A000" || estado == "26000") {
        PQclear(result);
        // The name is read from the map entry, so this has to come before the erase.
        PQclear(PQexec(m_conn, ("DEALLOCATE " + it->second).constData()));
        m_preparados.erase(it);
        result = direto();
    }
    return result;
}

bool Database::inTransaction() const {
    std::lock_guard lock(m_mutex);
    return m_inTransaction;
}

void Database::beginTransaction() {
    std::lock_guard lock(m_mutex);
    if (m_inTransaction) throw Error(QStringLiteral("Transação já aberta no banco de dados %1").arg(m_name));
    // The flag is set after begin succeeds. Until then execute may still replace a dead
    // connection; from then on ensureAliveLocked refuses to.
    execute(QStringLiteral("begin"), {}, false);
    m_inTransaction = true;
}

void Database::commitTransaction() {
    std::lock_guard lock(m_mutex);
    // A failed statement whose error was caught leaves the transaction aborted: COMMIT would then
    // roll it back and answer as if all went well.
    const bool abortada = !m_conn || PQstatus(m_conn) != CONNECTION_OK || PQtransactionStatus(m_conn) != PQTRANS_INTRANS;
    if (abortada) {
        rollbackTransaction();
        throw Error(QStringLiteral("Transação abortada no banco de dados %1: nada dela foi gravado").arg(m_name));
    }
    try {
        // The flag is still set here, so a connection found dead at this moment raises an error
        // instead of sending the commit to a new session. It is cleared on failure too, or the
        // next begin would be refused.
        execute(QStringLiteral("commit"), {}, false);
    } catch (...) {
        m_inTransaction = false;
        throw;
    }
    m_inTransaction = false;
}

// Called from a destructor, so it must not throw. It uses PQexec directly because execute can
// throw or reconnect. Without an open transaction it does nothing, and calling it twice does no
// harm.
void Database::rollbackTransaction() noexcept {
    std::lock_guard lock(m_mutex);
    if (!m_inTransaction) return;
    m_inTransaction = false;
    // A connection that went away took its transaction with it.
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) return;
    PQclear(PQexec(m_conn, "rollback"));
}

// The reservation comes before begin and, being a member, is released after the destructor body
// has rolled back.
Transaction::Transaction(const QString& databaseName) : m_db(database(databaseName)), m_reserva(m_db.reservar()) {
    m_db.beginTransaction();
}

Transaction::~Transaction() {
    if (!m_ended) m_db.rollbackTransaction();
}

void Transaction::commit() {
    // Set before the attempt: commitTransaction leaves no transaction open even when it throws, so
    // the destructor has nothing to undo.
    m_ended = true;
    m_db.commitTransaction();
}

// A savepoint name is an identifier and cannot travel as a bind value, so it is joined to the text
// and must be valid SQL as given.
void Transaction::savepoint(const QString& name) {
    m_db.execute(QStringLiteral("savepoint ") + name, {}, false);
}

// Also lifts the aborted state a failed statement leaves behind, so the work before the savepoint
// can still be committed.
void Transaction::rollbackToSavepoint(const QString& name) {
    m_db.execute(QStringLiteral("rollback to savepoint ") + name, {}, false);
}

quint64 statementsOffWindowThread() {
    return s_statementsOffWindowThread.load(std::memory_order_relaxed);
}

quint64 statementTimeOffWindowThreadNs() {
    return s_statementNsOffWindowThread.load(std::memory_order_relaxed);
}

// The registry keeps a bare pointer and does not own the object; the destructor of Database takes
// it out again.
void registerDatabase(Database* database) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.databases.push_back(database);
}

void unregisterDatabase(Database* database) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase(r.databases, database);
}

// Names are compared without regard to case, and the first one registered wins. The lock covers
// the list but not the returned object, which must outlive its use by the caller.
Database* findDatabase(const QString& name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (Database* d : r.databases) {
        if (d->databaseName().compare(name, Qt::CaseInsensitive) == 0) return d;
    }
    return nullptr;
}

// For callers that cannot go on without the database: an unknown name throws instead of giving
// null.
Database& database(const QString& name) {
    Database* d = findDatabase(name);
    if (!d) throw Error(QStringLiteral("Banco de dados \"%1\" não encontrado").arg(name));
    return *d;
}

}  // namespace db
