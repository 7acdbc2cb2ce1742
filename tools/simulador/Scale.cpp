/*
 * Turns a scale script into ready-made frames and plays them at a steady pace. The frame format is
 * read from the options first, since parsing the script needs it to build each line's bytes; the
 * runner then takes those events and hands the bytes to a `send` callback. That callback is the
 * one tie to a transport, so serial and TCP scales share all of this code. Bad input throws
 * UsageError while parsing, and a lost line makes the runner return false.
 */
#include "Scale.h"

#include <cmath>

#include <QElapsedTimer>
#include <QRegularExpression>

namespace {

double parseKg(const QString& text, const QString& line) {
    bool ok = false;
    QString t = text;
    const double kg = t.replace(u',', u'.').toDouble(&ok);
    if (!ok || !std::isfinite(kg)) throw UsageError{QStringLiteral("peso inválido em: %1").arg(line)};
    return kg;
}

int parseDuration(const QString& text, const QString& line) {
    bool ok = false;
    const int ms = text.toInt(&ok);
    if (!ok || ms < 0) throw UsageError{QStringLiteral("duração inválida em: %1").arg(line)};
    return ms;
}

}  // namespace

QStringList scaleFrameOptions() {
    return {QStringLiteral("inicio"),  QStringLiteral("fim"),      QStringLiteral("prefixo"),
            QStringLiteral("digitos"), QStringLiteral("decimais"), QStringLiteral("intervalo-ms")};
}

ScaleFrameFormat ScaleFrameFormat::fromOptions(const Options& options) {
    ScaleFrameFormat format;
    format.start = options.integer(QStringLiteral("inicio"), format.start, 0, 255);
    format.end = options.integer(QStringLiteral("fim"), format.end, 0, 255);
    format.prefix = options.text(QStringLiteral("prefixo"), QStringLiteral("S")).toLatin1();
    format.digits = options.integer(QStringLiteral("digitos"), format.digits, 1, 18);
    format.decimals = options.integer(QStringLiteral("decimais"), format.decimals, 0, 9);
    format.intervalMs = options.integer(QStringLiteral("intervalo-ms"), format.intervalMs, 1, 3600000);
    return format;
}

QByteArray ScaleFrameFormat::frame(double kg, bool unstable) const {
    // Rounding comes before the cast because a product such as 12.345 * 1000 may land slightly
    // below the integer, and a cast would cut it to 12344.
    const double scaled = std::round(kg * std::pow(10.0, decimals));
    // Written as a negated "less than" so that NaN fails it too. The bound also keeps the cast to
    // qint64 within range.
    if (!(std::fabs(scaled) < 1e17)) throw UsageError{QStringLiteral("peso fora da faixa: %1").arg(kg)};
    // With the default format 12.345 kg becomes 12345, then "012345", and the frame is byte 2,
    // "S012345", byte 13. A tiny negative such as -0.0001 kg rounds to 0 here and so carries no
    // sign.
    const auto value = static_cast<qint64>(scaled);
    // The sign leads the zero padding: -1.5 kg with 6 digits and 3 decimals is -01500.
    QByteArray weight =
        QByteArray::number(value < 0 ? -value : value).rightJustified(value < 0 ? digits - 1 : digits, '0');
    if (value < 0) weight.prepend('-');
    QByteArray out;
    out += static_cast<char>(start);
    out += unstable ? QByteArray("M") : prefix;
    out += weight;
    out += static_cast<char>(end);
    return out;
}

QList<ScaleEvent> parseScaleScript(const QStringList& script, const ScaleFrameFormat& format) {
    QList<ScaleEvent> events;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString& line : script) {
        const QString trimmed = line.trimmed();
        ScaleEvent event;
        // The word must stand alone: "LIXOX" falls through to the weight parser and is refused
        // there. Testing the size first keeps at(4) within the string.
        if (trimmed.startsWith(QStringLiteral("LIXO")) && (trimmed.size() == 4 || trimmed.at(4).isSpace())) {
            event.garbage = true;
            // The payload is cut from the untrimmed line, past a single separator, so its own
            // blanks survive: "LIXO  A " sends " A ".
            const qsizetype at = line.indexOf(QStringLiteral("LIXO")) + 4;
            event.bytes = unescape(line.mid(at + 1));
            events.append(event);
            continue;
        }
        QStringList fields = trimmed.split(blanks, Qt::SkipEmptyParts);
        const bool unstable = !fields.isEmpty() && fields.first() == u"INSTAVEL";
        if (unstable) fields.removeFirst();
        if (fields.size() != 2)
            throw UsageError{QStringLiteral("esperado \"[INSTAVEL] PESO DURACAO_MS\": %1").arg(line)};
        event.bytes = format.frame(parseKg(fields.at(0), line), unstable);
        event.durationMs = parseDuration(fields.at(1), line);
        events.append(event);
    }
    return events;
}

bool runScaleScript(const ScaleFrameFormat& format, const QList<ScaleEvent>& events, int repeat,
                    const std::function<bool(const QByteArray&)>& send) {
    for (int round = 0; repeat == 0 || round < repeat; ++round) {
        for (const ScaleEvent& event : events) {
            if (event.garbage) {
                if (!send(event.bytes)) return false;
                continue;
            }
            // Frames keep their pace even when a send takes a while; at least one per line.
            QElapsedTimer clock;
            clock.start();
            // Send times are counted from the start of the event, not from the last send, so
            // delays do not add up. With an interval of 100 and a duration of 250, frames leave at
            // 0, 100 and 200 ms, and the last wait is cut to 50 ms so the event ends at 250. A
            // duration of 0 still sends one frame.
            qint64 sendAt = 0;
            do {
                if (!send(event.bytes)) return false;
                sendAt += format.intervalMs;
                const qint64 wait = qMin<qint64>(sendAt, event.durationMs) - clock.elapsed();
                if (wait > 0) pause(static_cast<int>(wait));
            } while (clock.elapsed() < event.durationMs);
        }
    }
    return true;
}
