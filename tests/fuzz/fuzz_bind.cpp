// libFuzzer target for the bind variable parser. Names are distinct, made of name characters,
// and each $n names one of them; a statement without "$" reads back from its placeholders.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/db/BindParser.h"
#include "tests/fuzz/Invariante.h"

namespace {

bool caractereDeNome(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const db::ParsedStatement p = db::parseBindVariables(sql);
    for (qsizetype i = 0; i < p.names.size(); ++i) {
        const QString& nome = p.names.at(i);
        if (nome.isEmpty()) fail("a name is not empty");
        for (const QChar c : nome) {
            if (!caractereDeNome(c)) fail("a name holds name characters only");
        }
        for (qsizetype j = 0; j < i; ++j) {
            if (p.names.at(j).compare(nome, Qt::CaseInsensitive) == 0) fail("names are distinct regardless of case");
        }
    }
    if (p.names.size() > sql.count(u':')) fail("each name comes from a colon");
    if (sql.contains(u'$')) return 0;

    // Every "$" is a placeholder: putting the names back gives the statement, up to their case.
    QString volta;
    for (qsizetype i = 0; i < p.text.size(); ++i) {
        if (p.text.at(i) != u'$') {
            volta += p.text.at(i);
            continue;
        }
        qsizetype j = i + 1;
        while (j < p.text.size() && p.text.at(j) >= u'0' && p.text.at(j) <= u'9') ++j;
        bool ok = false;
        const qsizetype k = p.text.mid(i + 1, j - i - 1).toLongLong(&ok);
        if (!ok || k < 1 || k > p.names.size()) fail("a placeholder names a variable");
        volta += u':' + p.names.at(k - 1);
        i = j - 1;
    }
    if (volta.compare(sql, Qt::CaseInsensitive) != 0) fail("the statement reads back from its placeholders");
    return 0;
}
