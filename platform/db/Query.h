#pragma once

#include <memory>
#include <vector>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "Database.h"

namespace db {

class ResultSet;

/// One named bind variable of a query.
class Param {
public:
    explicit Param(QString name) : m_name(std::move(name)) {}

    QString name() const { return m_name; }
    ParamType type() const { return m_value.type; }
    QVariant value() const { return m_value.value; }
    bool isNull() const { return m_value.value.isNull(); }

    void setText(const QString& v) { set(ParamType::Text, v); }
    void setInteger(qint64 v) { set(ParamType::Integer, v); }
    void setReal(double v) { set(ParamType::Real, v); }
    void setDate(const QDate& v) { set(ParamType::Date, v); }
    void setDateTime(const QDateTime& v) { set(ParamType::DateTime, v); }
    void setBoolean(bool v) { set(ParamType::Boolean, v); }
    void setBytes(const QByteArray& v) { set(ParamType::Bytes, v); }
    /// SQL NULL, keeping the declared type when one was set.
    void setNull() { m_value.value = QVariant(); }
    /// Chooses the type from the variant: integers, reals, text, date, date-time, boolean, bytes; null stays null.
    void setValue(const QVariant& v);

    const BoundValue& bound() const { return m_value; }

private:
    void set(ParamType t, QVariant v) {
        m_value.type = t;
        m_value.value = std::move(v);
    }

    QString m_name;
    BoundValue m_value;
};

/// One column of the current row.
class Field {
public:
    Field(std::shared_ptr<const ResultSet> rows, int row, int column, QString name);

    QString name() const { return m_name; }
    bool isNull() const;
    /// The value as the column's type gives it; a null QVariant for SQL NULL.
    QVariant value() const;
    /// The column's type, as ResultSet::columnType gives it.
    QMetaType::Type dataType() const;
    /// Null gives the empty text.
    QString asString() const;
    /// Null or text that is no number gives 0.
    double asFloat() const;
    /// Reals are rounded; null or text that is no number gives 0.
    qint64 asInteger() const;
    QDateTime asDateTime() const;
    QDate asDate() const;
    bool asBoolean() const;
    QByteArray asBytes() const;

private:
    std::shared_ptr<const ResultSet> m_rows;
    int m_row;
    int m_column;
    QString m_name;
};

/// A statement on a named database, composed line by line, with `:name` bind variables.
/// Every statement is committed as it runs.
class Query {
public:
    explicit Query(QString databaseName = QStringLiteral("Data_Base"));
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& name);

    /// The statement's lines; closes the query and rebuilds the bind variables.
    void setSql(const QStringList& lines);
    void setSql(const QString& text) { setSql(QStringList{text}); }
    void addLine(const QString& line);
    void clearSql() { setSql(QStringList{}); }
    QStringList sql() const { return m_lines; }

    /// Bind variables in order of first appearance.
    const std::vector<Param>& params() const { return m_params; }
    /// The bind variable of that name (without regard to case); throws db::Error when the statement has none.
    Param& paramByName(const QString& name);
    bool hasParam(const QString& name) const;

    /// Runs a statement that returns rows and positions on the first.
    void open();
    /// Plans the statement for its values on every run instead of preparing it once.
    void setPrepared(bool preparar) { m_prepared = preparar; }
    /// As open(), for a statement whose rows cannot change while a line runs (its settings): while
    /// a RememberSettings lives, the rows of its first run with the same bind values are given
    /// again without asking the server.
    void openRemembered();
    /// Runs a statement; rows it returns are kept as well.
    void execSql();
    void close();
    bool isActive() const { return m_rows != nullptr; }

    bool eof() const;
    bool isEmpty() const { return recordCount() == 0; }
    void first();
    void next();
    int recordCount() const;
    int recNo() const { return m_row; }
    /// Rows touched by the last command.
    long long rowsAffected() const;

    QStringList fieldNames() const;
    /// The value at a row and column of the result, by position; a null QVariant outside it.
    QVariant value(int row, int column) const;
    /// The current row, column names in lower case; empty at the end.
    QVariantMap registro() const;
    /// Every row, column names in lower case.
    QList<QVariantMap> registros() const;
    bool hasField(const QString& name) const;
    /// The column of the current row; throws db::Error when the result has no such column.
    Field fieldByName(const QString& name) const;

private:
    void run();

    QString m_databaseName;
    QStringList m_lines;
    QString m_parsedText;
    std::vector<Param> m_params;
    std::shared_ptr<const ResultSet> m_rows;
    int m_row = 0;
    bool m_prepared = true;
};

/// Forgets the rows kept by Query::openRemembered(): a setting they came from has been changed
/// by this process (the connection's company).
void forgetRemembered();

/// Held by a running line: Query::openRemembered() keeps settings' rows, in every database, while
/// one lives. Each new holder starts from nothing, so a line starting reads its settings afresh;
/// the last one gone forgets them.
class RememberSettings {
public:
    RememberSettings();
    ~RememberSettings();
    RememberSettings(const RememberSettings&) = delete;
    RememberSettings& operator=(const RememberSettings&) = delete;
};

}  // namespace db
