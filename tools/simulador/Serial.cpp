// The serial devices: a scale and a barcode reader writing to a serial device or a pseudo-terminal.
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "Devices.h"
#include "Scale.h"

namespace {

class SerialLine {
public:
    SerialLine() = default;
    ~SerialLine() {
        if (m_fd >= 0) ::close(m_fd);
    }
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    bool open(const QString& path) {
        m_path = path;
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0) return fail();
        if (::isatty(m_fd)) {
            // Raw: no echo, no line editing and no newline translation, as a device line is.
            termios settings{};
            if (::tcgetattr(m_fd, &settings) != 0) return fail();
            ::cfmakeraw(&settings);
            settings.c_cflag |= CLOCAL | CREAD;
            if (::tcsetattr(m_fd, TCSANOW, &settings) != 0) return fail();
        }
        return true;
    }

    bool write(const QByteArray& data) {
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t n = ::write(m_fd, data.constData() + done, static_cast<size_t>(data.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return fail();
            done += n;
        }
        logLine(QStringLiteral("ENVIADO"), escapeForLog(data));
        return true;
    }

private:
    bool fail() {
        std::fprintf(stderr, "simulador: %s: %s\n", m_path.toLocal8Bit().constData(), std::strerror(errno));
        return false;
    }

    QString m_path;
    int m_fd = -1;
};

QString requiredPort(const Options& options) {
    const QString path = options.text(QStringLiteral("porta"));
    if (path.isEmpty()) throw UsageError{QStringLiteral("%1 precisa de --porta CAMINHO").arg(options.command)};
    return path;
}

}  // namespace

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
            if (!line.write(static_cast<char>(start) + event.text.toLatin1() + static_cast<char>(end))) return 1;
        }
    }
    return 0;
}
