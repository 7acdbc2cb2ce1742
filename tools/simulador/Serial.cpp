// The serial devices: a scale and a barcode reader writing to a serial device or a pseudo-terminal.
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "Devices.h"
#include "Links.h"
#include "Scale.h"

namespace {

// Testing for an empty text catches both a missing --porta and one given without a path.
QString requiredPort(const Options& options) {
    const QString path = options.text(QStringLiteral("porta"));
    if (path.isEmpty()) throw UsageError{QStringLiteral("%1 precisa de --porta CAMINHO").arg(options.command)};
    return path;
}

}  // namespace

// The whole script is parsed before the line opens, so a bad line writes nothing. Pacing and
// repeats are left to runScaleScript(); a failed write comes back as false and gives status 1.
int runSerialScale(const Options& options) {
    const QString path = requiredPort(options);
    const ScaleFrameFormat format = ScaleFrameFormat::fromOptions(options);
    const QList<ScaleEvent> events = parseScaleScript(options.script, format);
    SerialLine line;
    if (!line.open(path)) return 1;
    const bool ok =
        runScaleScript(format, events, options.repeat, [&](const QByteArray& data) { return line.write(data); });
    return ok ? 0 : 1;
}

// Each script line is a delay and a code, and the code is framed at sending time. A repeat of 0
// runs until a write fails or the process is stopped.
int runSerialReader(const Options& options) {
    const QString path = requiredPort(options);
    const int start = options.integer(QStringLiteral("inicio"), 2, 0, 255);
    const int end = options.integer(QStringLiteral("fim"), 13, 0, 255);
    QList<DelayedText> events;
    for (const QString& l : options.script) events.append(parseDelayedText(l));
    SerialLine line;
    if (!line.open(path)) return 1;
    for (int round = 0; options.repeat == 0 || round < options.repeat; ++round) {
        for (const DelayedText& event : events) {
            pause(event.delayMs);
            if (event.text.isEmpty()) continue;
            // The casts turn the option numbers into single bytes: "250 789" waits 250 ms, then
            // with the defaults writes byte 2, "789", byte 13.
            if (!line.write(static_cast<char>(start) + event.text.toLatin1() + static_cast<char>(end))) return 1;
        }
    }
    return 0;
}
