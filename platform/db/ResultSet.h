#pragma once

#include <memory>

#include <QHash>
#include <QString>
#include <QVariant>

struct pg_result;

namespace db {

/// The rows of one statement, fetched whole; readable from any thread once built.
class ResultSet {
public:
    explicit ResultSet(pg_result* result);
    ~ResultSet();
    ResultSet(const ResultSet&) = delete;
    ResultSet& operator=(const ResultSet&) = delete;

    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }
    QString columnName(int column) const;
    /// Column index by name, without regard to case; -1 when missing.
    int columnIndex(const QString& name) const;
    bool isNull(int row, int column) const;
    /// The value converted from the column's type: integers, reals (numeric too), text, date,
    /// date-time, boolean, bytes; a null QVariant for SQL NULL.
    QVariant value(int row, int column) const;
    /// The type value() gives for the column's values (QMetaType::QString for character types);
    /// QMetaType::UnknownType for a type whose values the layer only passes on as text.
    QMetaType::Type columnType(int column) const;
    /// Rows touched by a command (insert, update, delete).
    long long affectedRows() const;

private:
    pg_result* m_result;
    int m_rows = 0;
    int m_columns = 0;
    QHash<QString, int> m_index;
};

}  // namespace db
