/*
 * Rewrites named bind variables as numbered placeholders in one pass from left to right. Each
 * branch of the loop recognises one kind of token, copies or replaces it whole and moves the index
 * past it, so a colon inside a quoted text or comment never reaches the branch for names. The
 * order of the names found gives the numbers the server sees.
 */
#include "BindParser.h"

namespace db {

namespace {

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

bool isDollarTagChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Length of a dollar-quote tag ("$$" or "$tag$") starting at i, 0 when there is none there.
qsizetype dollarTagLength(const QString& s, qsizetype i) {
    if (s[i] != u'$') return 0;
    qsizetype j = i + 1;
    if (j < s.size() && s[j].isDigit()) return 0;  // "$1" is a positional parameter, not a tag
    while (j < s.size() && isDollarTagChar(s[j])) ++j;
    // Both dollar signs count: "$$" gives 2 and "$tag$" gives 5.
    if (j < s.size() && s[j] == u'$') return j - i + 1;
    return 0;
}

}  // namespace

ParsedStatement parseBindVariables(const QString& sql) {
    ParsedStatement out;
    out.text.reserve(sql.size() + 8);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // Literal or quoted identifier: a doubled quote stays inside.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Steps past the closing quote; for an unterminated literal j is already n, and the
            // limit keeps it there.
            j = qMin(j + 1, n);
            out.text += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            // The line break stays out of the copy and is handled as an ordinary character on the
            // next pass.
            j = j < 0 ? n : j;
            out.text += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            // PostgreSQL block comments nest.
            int depth = 0;
            qsizetype j = i;
            while (j < n) {
                if (sql[j] == u'/' && j + 1 < n && sql[j + 1] == u'*') {
                    ++depth;
                    j += 2;
                } else if (sql[j] == u'*' && j + 1 < n && sql[j + 1] == u'/') {
                    j += 2;
                    if (--depth == 0) break;
                } else {
                    ++j;
                }
            }
            out.text += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (const qsizetype tag = dollarTagLength(sql, i); tag > 0) {
            const QString delimiter = sql.mid(i, tag);
            qsizetype end = sql.indexOf(delimiter, i + tag);
            end = end < 0 ? n : end + tag;
            out.text += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == u':' && i + 1 < n && sql[i + 1] == u':') {
            // Both colons are consumed together; otherwise the second one in "x::date" would start
            // a variable called date.
            out.text += u"::";
            i += 2;
        } else if (c == u':' && i + 1 < n && isNameChar(sql[i + 1]) && !(i > 0 && isNameChar(sql[i - 1]))) {
            // A colon right after a name character does not get here, so the slice "[1:n]" stays
            // as written.
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j])) ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            qsizetype index = -1;
            for (qsizetype k = 0; k < out.names.size(); ++k) {
                if (out.names[k].compare(name, Qt::CaseInsensitive) == 0) {
                    index = k;
                    break;
                }
            }
            // A repeated name reuses its number: "a = :id or b = :ID" becomes "a = $1 or b = $1",
            // with one entry in names.
            if (index < 0) {
                out.names.append(name);
                index = out.names.size() - 1;
            }
            out.text += u'$';
            out.text += QString::number(index + 1);
            i = j;
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}

}  // namespace db
