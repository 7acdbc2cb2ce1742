#pragma once

#include <stdexcept>

#include <QString>

namespace db {

/// A failed statement or connection: carries the server's message, its SQLSTATE and the statement.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message, QString sqlState = {}, QString statement = {});

    QString message() const { return m_message; }
    QString sqlState() const { return m_sqlState; }
    QString statement() const { return m_statement; }

private:
    QString m_message;
    QString m_sqlState;
    QString m_statement;
};

}  // namespace db
