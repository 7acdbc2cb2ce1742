/*
 * Wraps a libpq result and turns its text values into QVariants by the column's PostgreSQL type.
 * The constructor takes over the result and indexes the columns by lower-case name; value()
 * converts a cell at each call, and columnType() tells which type to expect. The destructor frees
 * the result, so pointers obtained from libpq must not outlive the object.
 */
#include "ResultSet.h"

#include <libpq-fe.h>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

namespace db {

namespace {

// pg_type.dat
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kChar = 18,
    kName = 19,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kUnknown = 705,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kNumeric = 1700,
};

QDateTime parseTimestamp(const char* text) {
    // "2026-12-15 10:20:30.123456", perhaps with a zone offset.
    QString s = QString::fromLatin1(text);
    // ISO 8601 puts a T between date and time. This relies on the server sending dates in ISO
    // style.
    s.replace(u' ', u'T');
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid()) dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid()) {
        // More than millisecond precision: cut the fraction to milliseconds.
        static const QRegularExpression fraction(QStringLiteral("\\.(\\d{3})\\d+"));
        // Turns ".123456" into ".123": the digits after the third are cut, not rounded. Text that
        // still does not parse, such as "infinity", returns an invalid QDateTime.
        s.replace(fraction, QStringLiteral(".\\1"));
        dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    }
    return dt;
}

}  // namespace

ResultSet::ResultSet(pg_result* result) : m_result(result) {
    m_rows = PQntuples(result);
    m_columns = PQnfields(result);
    for (int c = 0; c < m_columns; ++c) {
        const QString name = QString::fromUtf8(PQfname(result, c)).toLower();
        // The first of several equal names wins: with columns "id" and "ID", columnIndex() gives
        // the position of "id".
        if (!m_index.contains(name)) m_index.insert(name, c);
    }
}

// The result belongs to this object from construction on; a caller must not clear it too.
ResultSet::~ResultSet() { PQclear(m_result); }

QString ResultSet::columnName(int column) const { return QString::fromUtf8(PQfname(m_result, column)); }

int ResultSet::columnIndex(const QString& name) const { return m_index.value(name.toLower(), -1); }

bool ResultSet::isNull(int row, int column) const { return PQgetisnull(m_result, row, column) != 0; }

QVariant ResultSet::value(int row, int column) const {
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns) return {};
    // Must come before PQgetvalue(), which gives an empty string for NULL and would make it look
    // like empty text.
    if (PQgetisnull(m_result, row, column)) return {};
    const char* text = PQgetvalue(m_result, row, column);
    switch (PQftype(m_result, column)) {
        case kBool: return QVariant(text[0] == 't');
        case kInt2:
        case kInt4: return QVariant(QByteArray(text).toInt());
        case kInt8:
        case kOid: return QVariant(QByteArray(text).toLongLong());
        case kFloat4:
        case kFloat8:
        case kNumeric: return QVariant(QByteArray(text).toDouble());
        case kDate: return QVariant(QDate::fromString(QString::fromLatin1(text), Qt::ISODate));
        // Twelve characters hold hours to milliseconds: "10:20:30.123456" is read as
        // "10:20:30.123".
        case kTime: return QVariant(QTime::fromString(QString::fromLatin1(text).left(12), Qt::ISODateWithMs));
        case kTimestamp:
        case kTimestampTz: return QVariant(parseTimestamp(text));
        case kBytea: {
            size_t length = 0;
            // Decodes the escaped text into a buffer that libpq allocates, hence PQfreemem() after
            // the copy. The length is needed because the bytes may contain zeros. A null return,
            // when memory runs out, becomes an empty array.
            unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
            if (!bytes) return QVariant(QByteArray());
            QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(length));
            PQfreemem(bytes);
            return QVariant(out);
        }
        default: return QVariant(QString::fromUtf8(text));
    }
}

QMetaType::Type ResultSet::columnType(int column) const {
    if (column < 0 || column >= m_columns) return QMetaType::UnknownType;
    // Keep these cases in step with value(), so that the announced type is the one delivered.
    switch (PQftype(m_result, column)) {
        case kBool:
            return QMetaType::Bool;
        case kInt2:
        case kInt4:
            return QMetaType::Int;
        case kInt8:
        case kOid:
            return QMetaType::LongLong;
        case kFloat4:
        case kFloat8:
        case kNumeric:
            return QMetaType::Double;
        case kDate:
            return QMetaType::QDate;
        case kTime:
            return QMetaType::QTime;
        case kTimestamp:
        case kTimestampTz:
            return QMetaType::QDateTime;
        case kBytea:
            return QMetaType::QByteArray;
        case kChar:
        case kName:
        case kText:
        case kBpchar:
        case kVarchar:
        case kUnknown:
            return QMetaType::QString;
        default:
            // value() still delivers such columns, a uuid for instance, as a QString.
            return QMetaType::UnknownType;
    }
}

long long ResultSet::affectedRows() const {
    const char* n = PQcmdTuples(m_result);
    // The count arrives as text: an UPDATE of three rows gives "3". Commands without a count, such
    // as CREATE TABLE, give an empty string and so 0.
    return n && *n ? QByteArray(n).toLongLong() : 0;
}

}  // namespace db
