/*
 * Reads a subcommand's arguments and script lines, and supplies the logging, escaping and waiting
 * that the device loops use. Arguments become an Options value holding raw strings; numbers are
 * checked later, when a device asks for them with its own range. Script lines are kept as text
 * until the device parses them, either as delayed texts or in its own syntax. Errors in user input
 * are thrown as UsageError.
 */
#include "Script.h"

#include <cstdio>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

namespace {

// Trimming serves just to spot blanks and comments. The line itself is stored with its outer
// blanks, which may be part of a payload; the line ending goes, including the CR left when a CRLF
// file is split at LF.
void addScriptLine(QStringList& script, QString line) {
    while (line.endsWith(u'\r') || line.endsWith(u'\n')) line.chop(1);
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u'#')) return;
    script.append(line);
}

}  // namespace

// The fallback stands in for an absent option, not for an empty one: "--porta=" yields an empty
// string, so callers that need a value must test for that.
QString Options::text(const QString& name, const QString& fallback) const {
    return values.value(name, fallback);
}

// The fallback is returned without a range check, so the limits bind just what the user typed.
int Options::integer(const QString& name, int fallback, int min, int max) const {
    if (!values.contains(name)) return fallback;
    bool ok = false;
    const int value = values.value(name).toInt(&ok);
    if (!ok || value < min || value > max)
        throw UsageError{QStringLiteral("--%1: esperado um inteiro de %2 a %3, recebido \"%4\"")
                             .arg(name)
                             .arg(min)
                             .arg(max)
                             .arg(values.value(name))};
    return value;
}

Options parseOptions(const QString& command, const QStringList& args, const QStringList& accepted, bool garbageLines) {
    Options options;
    options.command = command;
    QStringList fileLines;
    QStringList commandLines;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString name = args.at(i);
        if (!name.startsWith(QStringLiteral("--")))
            throw UsageError{QStringLiteral("argumento inesperado: %1").arg(name)};
        name = name.mid(2);
        QString value;
        // Splits at the first '=', so "--linha=100 a=b" keeps "100 a=b" as its value. Without one,
        // the next argument is taken whatever it looks like, which lets a value start with a dash.
        const qsizetype equals = name.indexOf(u'=');
        if (equals >= 0) {
            value = name.mid(equals + 1);
            name = name.left(equals);
        } else {
            if (i + 1 >= args.size()) throw UsageError{QStringLiteral("--%1 sem valor").arg(name)};
            value = args.at(++i);
        }
        if (name == u"linha") {
            commandLines.append(value);
        } else if (name == u"lixo" && garbageLines) {
            // Joins the same list as --linha, so the two kinds of line keep their order on the
            // command line.
            commandLines.append(QStringLiteral("LIXO ") + value);
        } else if (name == u"roteiro") {
            QFile file(value);
            if (!file.open(QIODevice::ReadOnly))
                throw UsageError{QStringLiteral("roteiro %1: %2").arg(value, file.errorString())};
            // Assigned, not appended: when --roteiro is given twice, the last file's lines replace
            // the earlier ones.
            fileLines = QString::fromUtf8(file.readAll()).split(u'\n');
        } else if (name == u"repetir" || accepted.contains(name)) {
            options.values.insert(name, value);
        } else {
            throw UsageError{QStringLiteral("opção desconhecida para %1: --%2").arg(command, name)};
        }
    }
    // File lines come first wherever --roteiro stood among the arguments.
    for (const QString& line : fileLines) addScriptLine(options.script, line);
    for (const QString& line : commandLines) addScriptLine(options.script, line);
    options.repeat = options.integer(QStringLiteral("repetir"), 1, 0, 1000000);
    return options;
}

// Leading blanks are skipped, then exactly one blank after the delay is dropped: "250  A " gives
// 250 and " A ". A bare "250" gives an empty text, which the devices treat as a pause.
DelayedText parseDelayedText(const QString& line) {
    qsizetype start = 0;
    while (start < line.size() && line.at(start).isSpace()) ++start;
    qsizetype end = start;
    while (end < line.size() && !line.at(end).isSpace()) ++end;
    bool ok = false;
    const int delay = line.mid(start, end - start).toInt(&ok);
    if (!ok || delay < 0) throw UsageError{QStringLiteral("linha sem atraso em milissegundos: %1").arg(line)};
    return {delay, end < line.size() ? line.mid(end + 1) : QString()};
}

QString escapeForLog(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the
        // control-character test below; the cast prevents that.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            text += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else if (c == '\\')
            text += QStringLiteral("\\\\");
        else
            text += QChar(u);
    }
    return text;
}

QByteArray unescape(const QString& text) {
    const QByteArray in = text.toLatin1();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in.at(i) != '\\' || i + 1 >= in.size()) {
            out += in.at(i);
            continue;
        }
        const char next = in.at(i + 1);
        // Needs two characters after the x. For "\x0d" the index moves 3 here and one more in the
        // loop header, past all four characters. If they are not hexadecimal, the switch's default
        // keeps the backslash.
        if (next == 'x' && i + 3 < in.size()) {
            bool ok = false;
            const int code = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out += static_cast<char>(code);
                i += 3;
                continue;
            }
        }
        switch (next) {
            case 'r':
                out += '\r';
                ++i;
                break;
            case 'n':
                out += '\n';
                ++i;
                break;
            case 't':
                out += '\t';
                ++i;
                break;
            case '\\':
                out += '\\';
                ++i;
                break;
            default:
                // The index stays on the backslash, so the next round copies the following
                // character as ordinary text.
                out += '\\';
                break;
        }
    }
    return out;
}

void logLine(const QString& event, const QString& text) {
    const QByteArray line = (text.isEmpty() ? event : event + u' ' + text).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

void pause(int ms) {
    // Pending events are still handled, so a loop made up of zero delays does not starve the
    // sockets.
    if (ms <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    // Handlers connected to sockets run inside this nested loop, so callers must look at
    // connection state and reply counts again afterwards. Qt's default coarse timer may be off by
    // about 5 percent, hence the precise one.
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}
