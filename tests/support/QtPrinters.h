/*
 * Google Test finds these PrintTo overloads by argument type, so a test file must include this
 * header before it compares such values.
 */
#pragma once

#include <ostream>

#include <QString>
#include <QStringList>
#include <QVariant>

// Readable Qt values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']'; }
// A null variant prints as <null>, which sets it apart from an empty string.
inline void PrintTo(const QVariant& v, std::ostream* os) {
    *os << (v.isNull() ? std::string("<null>") : v.toString().toStdString());
}
