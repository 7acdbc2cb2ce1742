// libFuzzer target for the traffic recording's lines: any line is a record or is refused, a record
// written again reads back as itself, and any bytes read back from their escapes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "peripherals/Trafego.h"
#include "tests/fuzz/Invariante.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    traffic::Record record;
    if (traffic::parseLine(input, record)) {
        if (!record.time.isValid()) fail("a record has a time");
        if (record.link.contains(u' ')) fail("a link has no blank");
        // The time's own text is Qt's to judge; the rest is ours.
        record.time = QDateTime::fromString(QStringLiteral("2026-12-15T10:00:00.000-03:00"), Qt::ISODateWithMs);
        const QByteArray line = traffic::formatLine(record);
        if (!line.endsWith('\n')) fail("a line ends with its newline");
        if (traffic::escape(record.data).contains('\n')) fail("the bytes never break the line");
        traffic::Record back;
        if (!traffic::parseLine(line.chopped(1), back)) fail("a written record reads back");
        if (back.data != record.data || back.sent != record.sent || back.link != record.link)
            fail("a written record reads back as itself");
    }
    QByteArray bytes;
    if (!traffic::unescape(traffic::escape(input), bytes) || bytes != input) fail("escaped bytes read back");
    return 0;
}
