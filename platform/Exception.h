#pragma once

#include <stdexcept>

#include <QString>

/// An error of the module with its Portuguese message for the operator.
class KorvaException : public std::runtime_error {
public:
    explicit KorvaException(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
