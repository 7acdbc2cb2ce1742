/*
 * Runs statements with named bind variables and walks their rows with a cursor. setSql() turns the
 * text into a placeholder statement and a list of Param; run() sends both to the named database
 * and keeps the shared ResultSet with the row index at 0. Field reads one column of a fixed row
 * and converts it on request. openRemembered() may take the rows from a process-wide map instead,
 * which one mutex guards and which fills only while a RememberSettings lives. The statement must
 * be set before its variables can be bound.
 */
#include "Query.h"

#include <cmath>
#include <map>
#include <mutex>

#include "BindParser.h"
#include "DbError.h"
#include "ResultSet.h"

namespace db {

void Param::setValue(const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        setNull();
        return;
    }
    switch (v.metaType().id()) {
        case QMetaType::Bool: setBoolean(v.toBool()); break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULong:
        case QMetaType::ULongLong: setInteger(v.toLongLong()); break;
        case QMetaType::Float:
        case QMetaType::Double: setReal(v.toDouble()); break;
        case QMetaType::QDate: setDate(v.toDate()); break;
        case QMetaType::QDateTime: setDateTime(v.toDateTime()); break;
        case QMetaType::QByteArray: setBytes(v.toByteArray()); break;
        // Types without a case of their own, such as QTime, travel as the text QVariant makes of
        // them.
        default: setText(v.toString()); break;
    }
}

Field::Field(std::shared_ptr<const ResultSet> rows, int row, int column, QString name)
    : m_rows(std::move(rows)), m_row(row), m_column(column), m_name(std::move(name)) {}

// A row past the end counts as null, so a Field taken at eof() reads as null instead of failing.
bool Field::isNull() const { return !m_rows || m_row >= m_rows->rowCount() || m_rows->isNull(m_row, m_column); }

QVariant Field::value() const { return m_rows ? m_rows->value(m_row, m_column) : QVariant(); }

QMetaType::Type Field::dataType() const {
    return m_rows ? m_rows->columnType(m_column) : QMetaType::UnknownType;
}

QString Field::asString() const {
    const QVariant v = value();
    if (v.isNull()) return QString();
    switch (v.metaType().id()) {
        // The shortest text that reads back as the same double: 0.1 gives "0.1", without trailing
        // digits.
        case QMetaType::Double: return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        case QMetaType::QDate: return v.toDate().toString(u"dd/MM/yyyy");
        case QMetaType::QDateTime: return v.toDateTime().toString(u"dd/MM/yyyy HH:mm:ss");
        case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        default: return v.toString();
    }
}

double Field::asFloat() const {
    const QVariant v = value();
    if (v.isNull()) return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0;
}

qint64 Field::asInteger() const {
    const QVariant v = value();
    if (v.isNull()) return 0;
    // A real of 2.5 gives 3. Text takes the path below and must be a whole number: "12" gives 12,
    // but "12.5" gives 0.
    if (v.metaType().id() == QMetaType::Double) return qRound64(v.toDouble());
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : 0;
}

QDateTime Field::asDateTime() const {
    const QVariant v = value();
    if (v.metaType().id() == QMetaType::QDate) return v.toDate().startOfDay();
    return v.toDateTime();
}

QDate Field::asDate() const { return asDateTime().date(); }

bool Field::asBoolean() const {
    const QVariant v = value();
    if (v.isNull()) return false;
    // Text counts as true only for "true", "t" or "1" after trimming. QVariant::toBool() would
    // also accept other non-empty text, such as "no".
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return s.compare(u"true", Qt::CaseInsensitive) == 0 || s == u"1" || s.compare(u"t", Qt::CaseInsensitive) == 0;
    }
    return v.toBool();
}

QByteArray Field::asBytes() const {
    const QVariant v = value();
    return v.isNull() ? QByteArray() : v.toByteArray();
}

Query::Query(QString databaseName) : m_databaseName(std::move(databaseName)) {}

Query::~Query() = default;

void Query::setDatabaseName(const QString& name) {
    // The rows came from the former database, so they go; the statement and its bound values stay.
    close();
    m_databaseName = name;
}

void Query::setSql(const QStringList& lines) {
    close();
    m_lines = lines;
    const ParsedStatement parsed = parseBindVariables(m_lines.join(u'\n'));
    m_parsedText = parsed.text;
    std::vector<Param> params;
    params.reserve(size_t(parsed.names.size()));
    // Rebuilds the list in the order of the parsed names. If :a and :b were bound and the new text
    // names :b and :c, then b keeps its value and type, c starts unbound and a is dropped.
    for (const QString& name : parsed.names) {
        // Keep what the caller already bound under a name that stays.
        auto kept = std::find_if(m_params.begin(), m_params.end(), [&](const Param& p) {
            return p.name().compare(name, Qt::CaseInsensitive) == 0;
        });
        params.push_back(kept != m_params.end() ? *kept : Param(name));
    }
    // Ends the life of the old elements: a reference obtained earlier from paramByName() must not
    // be used after this.
    m_params = std::move(params);
}

void Query::addLine(const QString& line) {
    // The whole statement is parsed again for each added line; values bound so far survive through
    // setSql().
    QStringList lines = m_lines;
    lines.append(line);
    setSql(lines);
}

Param& Query::paramByName(const QString& name) {
    for (Param& p : m_params) {
        if (p.name().compare(name, Qt::CaseInsensitive) == 0) return p;
    }
    throw Error(QStringLiteral("Parâmetro '%1' não encontrado").arg(name), {}, m_lines.join(u'\n'));
}

bool Query::hasParam(const QString& name) const {
    return std::any_of(m_params.begin(), m_params.end(),
                       [&](const Param& p) { return p.name().compare(name, Qt::CaseInsensitive) == 0; });
}

void Query::run() {
    // Dropping the old rows first leaves the query closed when execute() throws, so they cannot be
    // mistaken for the new result.
    close();
    std::vector<BoundValue> values;
    values.reserve(m_params.size());
    // Values are matched by position, so they must keep the order that setSql() took from the
    // parser.
    for (const Param& p : m_params) values.push_back(p.bound());
    m_rows = database(m_databaseName).execute(m_parsedText, values, m_prepared);
    m_row = 0;
}

void Query::open() { run(); }

namespace {

// Rows of settings kept by openRemembered(), by database, statement and bind values. A line reads
// a few dozen; the bound only guards against a caller remembering what varies.
constexpr std::size_t kMaxRemembered = 512;
// Guards both the map and the holder count below.
std::mutex g_rememberedMutex;
std::map<QString, std::shared_ptr<const ResultSet>> g_remembered;
int g_holders = 0;

}  // namespace

void forgetRemembered() {
    std::lock_guard lock(g_rememberedMutex);
    // Drops only the map's references; a query already positioned on such rows keeps them through
    // its own pointer.
    g_remembered.clear();
}

RememberSettings::RememberSettings() {
    std::lock_guard lock(g_rememberedMutex);
    ++g_holders;
    // Clears even when other holders live: their next openRemembered() asks the server again.
    g_remembered.clear();
}

RememberSettings::~RememberSettings() {
    std::lock_guard lock(g_rememberedMutex);
    if (--g_holders == 0) g_remembered.clear();
}

void Query::openRemembered() {
    // The database name is lowered because databases are found without regard to case. The 0x1f
    // character separates the parts of the key.
    QString key = m_databaseName.toLower() + QChar(0x1f) + m_parsedText;
    for (const Param& p : m_params) {
        // Type and null mark keep look-alike values apart: integer 7 adds "2V7", text "7" adds
        // "1V7", an empty text "1V" and a null text "1N".
        key += QChar(0x1f) + QString::number(int(p.type())) +
               (p.isNull() ? QStringLiteral("N") : QStringLiteral("V") + p.value().toString());
    }
    {
        std::lock_guard lock(g_rememberedMutex);
        const auto found = g_holders > 0 ? g_remembered.find(key) : g_remembered.end();
        if (found != g_remembered.end()) {
            // The ResultSet is shared and constant; each query moves only its own row index over
            // it.
            m_rows = found->second;
            m_row = 0;
            return;
        }
    }
    // Runs without the mutex, so a slow statement does not hold up other threads' lookups. Two
    // threads may both miss the same key and both run it; emplace() then keeps the rows stored
    // first.
    run();
    std::lock_guard lock(g_rememberedMutex);
    // The last holder may have gone while the statement ran; the rows then serve this query alone.
    if (g_holders == 0) return;
    // At 512 entries the whole map is emptied rather than one entry chosen; later calls fill it
    // again.
    if (g_remembered.size() >= kMaxRemembered) g_remembered.clear();
    g_remembered.emplace(key, m_rows);
}

void Query::execSql() { run(); }

void Query::close() {
    // Releases only this query's share: a Field taken earlier still reads its row.
    m_rows.reset();
    m_row = 0;
}

bool Query::eof() const { return !m_rows || m_row >= m_rows->rowCount(); }

void Query::first() { m_row = 0; }

void Query::next() {
    // Stops at rowCount(), one past the last row, which is where eof() turns true.
    if (m_rows && m_row < m_rows->rowCount()) ++m_row;
}

int Query::recordCount() const { return m_rows ? m_rows->rowCount() : 0; }

long long Query::rowsAffected() const { return m_rows ? m_rows->affectedRows() : 0; }

QStringList Query::fieldNames() const {
    QStringList names;
    if (!m_rows) return names;
    for (int c = 0; c < m_rows->columnCount(); ++c) names.append(m_rows->columnName(c));
    return names;
}

QVariant Query::value(int row, int column) const {
    if (!m_rows || row < 0 || row >= m_rows->rowCount() || column < 0 || column >= m_rows->columnCount()) return {};
    return m_rows->value(row, column);
}

QVariantMap Query::registro() const {
    QVariantMap row;
    if (eof()) return row;
    // When two columns share a name, the later one replaces the earlier in the map, whereas
    // fieldByName() finds the first.
    for (int c = 0; c < m_rows->columnCount(); ++c) row.insert(m_rows->columnName(c).toLower(), m_rows->value(m_row, c));
    return row;
}

QList<QVariantMap> Query::registros() const {
    QList<QVariantMap> rows;
    if (!m_rows) return rows;
    rows.reserve(m_rows->rowCount());
    // Uses its own index, so the current row does not move.
    for (int r = 0; r < m_rows->rowCount(); ++r) {
        QVariantMap row;
        for (int c = 0; c < m_rows->columnCount(); ++c) row.insert(m_rows->columnName(c).toLower(), m_rows->value(r, c));
        rows.append(row);
    }
    return rows;
}

bool Query::hasField(const QString& name) const { return m_rows && m_rows->columnIndex(name) >= 0; }

Field Query::fieldByName(const QString& name) const {
    const int column = m_rows ? m_rows->columnIndex(name) : -1;
    if (column < 0) throw Error(QStringLiteral("Campo '%1' não encontrado").arg(name), {}, m_lines.join(u'\n'));
    // The Field is bound to the current row; after next() it still reads the old one, so ask for a
    // new Field per row.
    return Field(m_rows, m_row, column, m_rows->columnName(column));
}

}  // namespace db
