/*
 * Fills an exception with message, SQLSTATE and statement; what() gives the message as UTF-8.
 */
#include "DbError.h"

namespace db {

Error::Error(const QString& message, QString sqlState, QString statement)
    : std::runtime_error(message.toStdString()),
      m_message(message),
      m_sqlState(std::move(sqlState)),
      m_statement(std::move(statement)) {}

}  // namespace db
