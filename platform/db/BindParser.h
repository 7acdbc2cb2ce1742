#pragma once

#include <QString>
#include <QStringList>

namespace db {

/// A statement whose `:name` bind variables were replaced by PostgreSQL's `$n` placeholders.
struct ParsedStatement {
    QString text;       ///< the statement with `$1`, `$2`, ...
    QStringList names;  ///< bind variable names in order of first appearance; `$k` is names[k-1]
};

/// Finds the named bind variables of a statement. A name is made of letters, digits and underscores
/// and may occur several times (each occurrence gets the same placeholder; names are compared without
/// regard to case). Casts (`::type`), string literals, quoted identifiers, dollar-quoted bodies and
/// comments are left as they are.
ParsedStatement parseBindVariables(const QString& sql);

}  // namespace db
