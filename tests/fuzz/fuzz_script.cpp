// libFuzzer target for the simulators' command lines and script lines. A bad one is refused with
// UsageError and nothing else; the log's escapes read back as the bytes they show.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fuzzer/FuzzedDataProvider.h>

#include "tools/simulador/Script.h"
#include "tests/fuzz/Invariante.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    switch (fdp.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: {
            QStringList args;
            while (fdp.remaining_bytes() > 0) {
                const QString a = QString::fromUtf8(fdp.ConsumeRandomLengthString(40));
                // A script file is read from disk: not from here.
                if (a.startsWith(QLatin1String("--roteiro"))) continue;
                args.append(a);
            }
            // Only UsageError is caught, so any other exception ends the run as a crash.
            try {
                const Options o = parseOptions(QStringLiteral("balanca"), args,
                                               {QStringLiteral("porta"), QStringLiteral("intervalo")}, true);
                // Zero is within the range, so code using the count cannot take at least one
                // repetition for granted.
                if (o.repeat < 0 || o.repeat > 1000000) fail("the repeat count is within its range");
                for (const QString& linha : o.script) {
                    // Lines are trimmed before the test, so an indented "#" counts as a comment
                    // too.
                    if (linha.trimmed().isEmpty() || linha.trimmed().startsWith(u'#'))
                        fail("scripts hold no blank or comment lines");
                }
                // The result is dropped: the call is made to see that a value that is no number or
                // out of range is refused with UsageError like the rest.
                o.integer(QStringLiteral("intervalo"), 0, 0, 60000);
            } catch (const UsageError& e) {
                if (e.message.isEmpty()) fail("a usage error says why");
            }
            break;
        }
        case 1: {
            const QString linha = QString::fromUtf8(fdp.ConsumeRemainingBytesAsString());
            try {
                const DelayedText t = parseDelayedText(linha);
                if (t.delayMs < 0) fail("delays are not negative");
                // The text must match the raw end of the line, so trailing blanks have to be kept.
                // An empty text passes.
                if (!linha.endsWith(t.text)) fail("the text is the line's end");
            } catch (const UsageError& e) {
                if (e.message.isEmpty()) fail("a usage error says why");
            }
            break;
        }
        default: {
            const std::string s = fdp.ConsumeRemainingBytesAsString();
            // The explicit size keeps zero bytes, which the escapes must carry too.
            const QByteArray bytes(s.data(), qsizetype(s.size()));
            if (unescape(escapeForLog(bytes)) != bytes) fail("the log's escapes read back as the bytes");
            // Here the input is itself read as escaped text, so broken escapes are reached.
            // Nothing catches around it: unescape must take any text without throwing.
            unescape(QString::fromLatin1(bytes));
            break;
        }
    }
    return 0;
}
