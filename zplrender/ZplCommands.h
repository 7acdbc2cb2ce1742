#pragma once

#include <vector>

#include <QByteArray>
#include <QList>

namespace zpl {

/// One command of a ZPL text: its prefix and name ("^" "FO", "~" "DG"; ^A keeps the font name in
/// its parameters) and the raw text after the name, up to the next command.
struct Command {
    char prefix = '^';
    QByteArray name;
    QByteArray params;
};

/// Splits a ZPL text into its commands. Bytes before the first command are dropped, and so are
/// line breaks, which the printer ignores everywhere.
std::vector<Command> splitCommands(const QByteArray& zpl);

/// A command's comma-separated parameters, read with the printer's defaults for missing or
/// malformed values.
class Params {
public:
    explicit Params(const QByteArray& text);

    /// The integer at `index`, or `fallback` when it is empty or not a number; clamped to [lo, hi].
    int integer(int index, int fallback, int lo, int hi) const;
    double real(int index, double fallback, double lo, double hi) const;
    /// The first character of the parameter in upper case, or `fallback`.
    char letter(int index, char fallback) const;
    bool yesNo(int index, bool fallback) const;
    QByteArray raw(int index) const;
    int count() const { return int(m_parts.size()); }

private:
    QList<QByteArray> m_parts;
};

}  // namespace zpl
