#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

/// A bad command line or script line: the program prints it and exits with status 2.
struct UsageError {
    QString message;
};

/// One subcommand's command line: option values (the last one given wins) and its script.
struct Options {
    QString command;
    QMap<QString, QString> values;
    QStringList script;  ///< --roteiro lines, then --linha/--lixo lines in order; no comments or blanks
    int repeat = 1;      ///< 0 repeats without end

    QString text(const QString& name, const QString& fallback = {}) const;
    int integer(const QString& name, int fallback, int min, int max) const;
    bool has(const QString& name) const { return values.contains(name); }
};

/// Parses the arguments after the subcommand. `accepted` lists the options that take a value
/// besides the common ones (--roteiro, --linha, --repetir, and --lixo when `garbageLines`).
Options parseOptions(const QString& command, const QStringList& args, const QStringList& accepted, bool garbageLines);

/// A script line "DELAY_MS [TEXT]": TEXT is everything after the one blank that follows the delay.
struct DelayedText {
    int delayMs = 0;
    QString text;
};
DelayedText parseDelayedText(const QString& line);

/// Bytes as a log shows them: control characters as \xHH, the backslash doubled, the rest as Latin-1.
QString escapeForLog(const QByteArray& bytes);
/// The reverse for script texts: \xHH, \r, \n, \t and \\; any other backslash stays as it is.
QByteArray unescape(const QString& text);

/// One line on stdout, flushed at once: "EVENT" or "EVENT text".
void logLine(const QString& event, const QString& text = {});

/// Waits while the event loop runs, so sockets keep accepting, reading and writing.
void pause(int ms);
