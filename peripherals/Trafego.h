#pragma once

// Recording of a line's traffic: every byte the station receives and sends on each link, with its
// time, in a plain-text file per line and day that a support engineer can read and the line
// simulator can play back.
//
// One record per line:  TIME LINK DIR BYTES
//   TIME   local time with milliseconds and offset (ISO 8601), e.g. 2026-12-15T18:51:20.123-03:00
//   LINK   leitor, balanca, balanca-rede, aplipack, torfresma or tags
//   DIR    RX (the station received) or TX (the station sent)
//   BYTES  printable ASCII as it is (spaces too); "\\" for a backslash; any other byte as \xHH
// Lines starting with "#" are comments. A last line without its newline was cut (a crash): it is
// not a record, and recording that goes on in the file drops it.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>

namespace traffic {

struct Record {
    QDateTime time;
    QString link;
    bool sent = false;  ///< false: the station received the bytes
    QByteArray data;
};

QByteArray escape(const QByteArray& bytes);
/// False on a backslash that is not "\\" or "\xHH".
bool unescape(const QByteArray& text, QByteArray& bytes);
/// The record's line, newline included.
QByteArray formatLine(const Record& record);
/// One line without its newline; false for a comment, a blank or a line that is not a record.
bool parseLine(const QByteArray& line, Record& record);

struct FileContents {
    QList<Record> records;
    int badLines = 0;      ///< lines neither records nor comments
    bool cutLast = false;  ///< the last line had no newline and was left out
    QString error;         ///< the file could not be read
};
FileContents readFile(const QString& path);

/// Writes a line's records to `<folder>/<prefix>-<yyyy-MM-dd>.txt`. A file that would grow past
/// the bound is renamed `<prefix>-<day>.NNN.txt` and a new one started; only the newest
/// `keptFiles` of those older files stay. Records are queued and written by a thread of its own,
/// so a slow or failing disk never holds the caller: a failure is told once on stderr and its
/// records are dropped.
class Recorder {
public:
    struct Settings {
        QString folder;
        QString prefix;
        qint64 maxBytes = 10 * 1024 * 1024;
        int keptFiles = 5;
    };
    explicit Recorder(Settings settings);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    /// Any thread; never waits for the disk.
    void record(const QString& link, bool sent, const QByteArray& data);
    /// Waits until what was queued so far is written (or dropped).
    void flush();
    /// Failures since the start (write errors and records dropped for a full queue).
    int failures() const;

    /// The recorder of a production line while recording is on (KORVA_TRAFEGO_PASTA names the
    /// folder, KORVA_TRAFEGO_LIMITE_KB bounds each file); null when off. Every reading thread of
    /// the line gets the same one.
    static std::shared_ptr<Recorder> forLine(qint64 line);

private:
    struct Pending {
        QDate day;
        QByteArray line;
    };
    void run();
    bool write(const Pending& pending);
    bool openFor(const QDate& day);
    bool rotate();
    void dropCutLine();
    void prune();
    void fail(const QString& why);

    const Settings m_settings;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Pending> m_queue;
    qint64 m_queuedBytes = 0;
    bool m_writing = false;
    bool m_stop = false;
    bool m_failing = false;  ///< a failure was told; the next success clears it
    int m_failures = 0;
    // Writer thread only.
    QFile m_file;
    QDate m_day;
    std::thread m_thread;
};

/// A link's hold on its line's recorder: a null recorder (recording off) costs one test.
struct Tap {
    std::shared_ptr<Recorder> recorder;
    QString link;
    void received(const QByteArray& data) const {
        if (recorder && !data.isEmpty()) recorder->record(link, false, data);
    }
    void sent(const QByteArray& data) const {
        if (recorder && !data.isEmpty()) recorder->record(link, true, data);
    }
};

}  // namespace traffic
