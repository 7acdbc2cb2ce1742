/*
 * Cuts a ZPL text into commands in one pass and reads numbers and letters out of their parameters.
 * splitCommands leaves each parameter text raw, since field data may hold commas. A caller that
 * wants separate values builds a Params from it, whose value readers go through raw and fall back
 * on an absent or malformed value.
 */
#include "ZplCommands.h"

#include <algorithm>
#include <cmath>

#include <QChar>

namespace zpl {

namespace {

bool isPrefix(char c) {
    return c == '^' || c == '~';
}

}  // namespace

std::vector<Command> splitCommands(const QByteArray& zpl) {
    QByteArray text = zpl;
    text.removeIf([](char c) { return c == '\r' || c == '\n'; });

    std::vector<Command> commands;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && !isPrefix(text[i])) ++i;
    while (i < n) {
        Command c;
        c.prefix = text[i++];
        // ^A is followed directly by the font name, which belongs to its parameters.
        const qsizetype nameLength = (i < n && (text[i] == 'A' || text[i] == 'a')) ? 1 : 2;
        c.name = text.mid(i, nameLength).toUpper();
        // Advances by what was really taken, as a name at the very end of the text can be shorter
        // than nameLength.
        i += c.name.size();
        qsizetype end = i;
        while (end < n && !isPrefix(text[end])) ++end;
        c.params = text.mid(i, end - i);
        i = end;
        commands.push_back(std::move(c));
    }
    return commands;
}

Params::Params(const QByteArray& text) : m_parts(text.split(',')) {}

QByteArray Params::raw(int index) const {
    return index >= 0 && index < m_parts.size() ? m_parts[index].trimmed() : QByteArray();
}

int Params::integer(int index, int fallback, int lo, int hi) const {
    bool ok = false;
    const double v = raw(index).toDouble(&ok);
    if (!ok || !std::isfinite(v)) return fallback;
    // Clamped while still a double: converting a value outside the range of int would be
    // undefined. Decimals are cut off, so "12.7" gives 12.
    if (v < lo) return lo;
    if (v > hi) return hi;
    return int(v);
}

double Params::real(int index, double fallback, double lo, double hi) const {
    bool ok = false;
    const double v = raw(index).toDouble(&ok);
    if (!ok || !std::isfinite(v)) return fallback;
    return std::clamp(v, lo, hi);
}

char Params::letter(int index, char fallback) const {
    const QByteArray r = raw(index);
    return r.isEmpty() ? fallback : char(QChar::toUpper(uchar(r[0])));
}

bool Params::yesNo(int index, bool fallback) const {
    const char c = letter(index, 0);
    return c == 'Y' ? true : c == 'N' ? false : fallback;
}

}  // namespace zpl
