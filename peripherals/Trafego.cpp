/*
 * Turns the bytes of a link into escaped text lines and back, and appends those lines to one file
 * per day from a background thread. A caller of record() formats its line first and queues it
 * under m_mutex; run() takes the whole queue at once and hands each line to write() with the mutex
 * released. write() opens the day's file, changes it at a new day or rotates it when full, and
 * opening one also prunes the old ones. In the other direction, readFile() splits a file into
 * lines and passes them through parseLine() and unescape().
 */
#include "Trafego.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include <QDir>
#include <QFileInfo>

namespace traffic {

namespace {

// Records queued beyond this wait for a disk that does not keep up: dropped, not held in memory.
constexpr qint64 kMaxQueuedBytes = 8 * 1024 * 1024;

// Returns -1 for a non-digit, which unescape() uses to refuse the sequence. Both cases are
// accepted, though escape() writes lower case.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Line feeds come out escaped, so a record stays on one line whatever its bytes. Doubling the
// backslash keeps a literal "\x41" in the data distinct from an escaped byte.
QByteArray escape(const QByteArray& bytes) {
    static const char digits[] = "0123456789abcdef";
    QByteArray text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        // Where char is signed, bytes from 0x80 up are negative and would index outside digits. As
        // unsigned, 0xe7 gives 14 and 7, written "\xe7".
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\') {
            text += "\\\\";
        } else if (u >= 0x20 && u < 0x7f) {
            text += c;
        } else {
            text += "\\x";
            text += digits[u >> 4];
            text += digits[u & 0xf];
        }
    }
    return text;
}

// On failure, bytes keeps what was decoded up to the bad backslash; parseLine() therefore decodes
// into a local record.
bool unescape(const QByteArray& text, QByteArray& bytes) {
    bytes.clear();
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c != '\\') {
            bytes += c;
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) == '\\') {
            bytes += '\\';
            ++i;
            continue;
        }
        if (i + 3 < text.size() && text.at(i + 1) == 'x' && hexValue(text.at(i + 2)) >= 0 &&
            hexValue(text.at(i + 3)) >= 0) {
            bytes += static_cast<char>(hexValue(text.at(i + 2)) * 16 + hexValue(text.at(i + 3)));
            // Together with the loop's own step this passes the four characters of "\x0d", which
            // gave 0 * 16 + 13 = 13.
            i += 3;
            continue;
        }
        return false;
    }
    return true;
}

// The link must hold no space, because parseLine() finds the fields by the first three spaces.
QByteArray formatLine(const Record& record) {
    return record.time.toString(Qt::ISODateWithMs).toLatin1() + ' ' + record.link.toUtf8() +
           (record.sent ? " TX " : " RX ") + escape(record.data) + '\n';
}

// Splits at the first three spaces, so later ones belong to the data: "<time> leitor RX 12 kg"
// yields the bytes "12 kg". The output record is assigned after every check has passed and is
// unchanged on false.
bool parseLine(const QByteArray& line, Record& record) {
    if (line.isEmpty() || line.startsWith('#')) return false;
    const qsizetype a = line.indexOf(' ');
    const qsizetype b = a < 0 ? -1 : line.indexOf(' ', a + 1);
    const qsizetype c = b < 0 ? -1 : line.indexOf(' ', b + 1);
    if (c < 0) return false;
    const QByteArray dir = line.mid(b + 1, c - b - 1);
    if (dir != "RX" && dir != "TX") return false;
    Record r;
    r.time = QDateTime::fromString(QString::fromLatin1(line.left(a)), Qt::ISODateWithMs);
    if (!r.time.isValid()) return false;
    r.link = QString::fromUtf8(line.mid(a + 1, b - a - 1));
    r.sent = dir == "TX";
    if (!unescape(line.mid(c + 1), r.data)) return false;
    record = std::move(r);
    return true;
}

FileContents readFile(const QString& path) {
    FileContents contents;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        contents.error = file.errorString();
        return contents;
    }
    const QByteArray all = file.readAll();
    qsizetype from = 0;
    while (from < all.size()) {
        const qsizetype end = all.indexOf('\n', from);
        if (end < 0) {
            contents.cutLast = true;
            break;
        }
        QByteArray line = all.mid(from, end - from);
        // Accepts files saved with CRLF line ends. No data is lost, since escape() writes a
        // carriage return byte as "\x0d".
        if (line.endsWith('\r')) line.chop(1);
        from = end + 1;
        Record record;
        if (parseLine(line, record)) {
            contents.records.append(std::move(record));
        } else if (!line.trimmed().isEmpty() && !line.startsWith('#')) {
            // parseLine() also returns false for comments and blanks, so the condition above keeps
            // those out of the count.
            ++contents.badLines;
        }
    }
    return contents;
}

Recorder::Recorder(Settings settings) : m_settings(std::move(settings)) {
    m_thread = std::thread([this] { run(); });
}

Recorder::~Recorder() {
    {
        // Setting the flag under the mutex keeps it from falling between the writer's test and its
        // wait, where the wake-up would be lost and join() would hang. Records already queued are
        // still written before the thread ends.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void Recorder::record(const QString& link, bool sent, const QByteArray& data) {
    if (data.isEmpty()) return;
    // Local time that carries its offset: the file reads the same anywhere, across a DST change too.
    const QDateTime now = QDateTime::currentDateTime();
    Record r{now.toOffsetFromUtc(now.offsetFromUtc()), link, sent, data};
    // The day comes from the record's own time, so a line queued just before midnight goes to that
    // day's file even if written after it.
    Pending pending{r.time.date(), formatLine(r)};
    {
        std::lock_guard lock(m_mutex);
        // The bound covers lines still waiting; the batch being written has already left the
        // count.
        if (m_queuedBytes + pending.line.size() > kMaxQueuedBytes) {
            ++m_failures;
            if (!m_failing) {
                m_failing = true;
                std::fprintf(stderr, "traffic: %s: the disk does not keep up, records dropped\n",
                             qPrintable(m_settings.folder));
            }
            return;
        }
        m_queuedBytes += pending.line.size();
        m_queue.push_back(std::move(pending));
    }
    m_wake.notify_one();
}

void Recorder::flush() {
    std::unique_lock lock(m_mutex);
    // An empty queue is not enough: the writer may have taken the batch and still be writing it.
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_writing; });
}

int Recorder::failures() const {
    std::lock_guard lock(m_mutex);
    return m_failures;
}

void Recorder::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty()) break;  // stopping with nothing left
        std::deque<Pending> batch;
        batch.swap(m_queue);
        m_queuedBytes = 0;
        // Must be set before the mutex is released, or flush() would see an empty queue and return
        // too early.
        m_writing = true;
        // Disk work runs unlocked so that record() can go on queueing, and because fail() takes
        // the same mutex and would deadlock.
        lock.unlock();
        bool ok = true;
        for (const Pending& p : batch) {
            if (!write(p)) {
                ok = false;
                break;  // the rest of the batch would fail the same way
            }
        }
        if (ok && m_file.isOpen() && !m_file.flush()) {
            ok = false;
            fail(m_file.errorString());
            // A full disk keeps what it refused in the file's buffer: dropped with the file, opened again later.
            m_file.close();
        }
        lock.lock();
        m_writing = false;
        if (ok) m_failing = false;
        if (m_queue.empty()) m_idle.notify_all();
    }
    m_file.close();
    m_idle.notify_all();
}

// Must be called without m_mutex held. A write failure counts once for its batch, however many
// records are dropped with it.
void Recorder::fail(const QString& why) {
    std::lock_guard lock(m_mutex);
    ++m_failures;
    if (m_failing) return;
    m_failing = true;
    std::fprintf(stderr, "traffic: %s: %s (the line goes on without recording)\n", qPrintable(m_settings.folder),
                 qPrintable(why));
}

bool Recorder::write(const Pending& pending) {
    if ((!m_file.isOpen() || pending.day != m_day) && !openFor(pending.day)) return false;
    // A line that fills the file exactly still fits: with a bound of 1000, 940 + 60 stays and 940
    // + 61 rotates. The size is not tested again after rotating, so a line longer than the bound
    // is written whole.
    if (m_file.size() > 0 && m_file.size() + pending.line.size() > m_settings.maxBytes && !rotate()) return false;
    if (m_file.write(pending.line) != pending.line.size()) {
        fail(m_file.errorString());
        m_file.close();  // opened again for the next records
        return false;
    }
    return true;
}

// Serves a new day, a rotation and a retry after a failure. Pruning comes last because it spares
// the file that m_file now names.
bool Recorder::openFor(const QDate& day) {
    m_file.close();
    m_day = day;
    QDir().mkpath(m_settings.folder);
    m_file.setFileName(QDir(m_settings.folder)
                           .filePath(QStringLiteral("%1-%2.txt").arg(m_settings.prefix, day.toString(Qt::ISODate))));
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Append)) {
        fail(m_file.errorString() + u' ' + m_file.fileName());
        return false;
    }
    if (m_file.size() > 0) {
        dropCutLine();
    } else {
        m_file.write(
            "# TIME LINK RX|TX BYTES (RX: received by the station; bytes other than printable ASCII as \\xHH)\n");
    }
    prune();
    return true;
}

void Recorder::dropCutLine() {
    // A station stopped while writing leaves a record without its end: it would replay as a
    // shorter frame, so the file goes on from the last whole line.
    QFile reader(m_file.fileName());
    if (!reader.open(QIODevice::ReadOnly)) return;
    qint64 end = reader.size();
    constexpr qint64 kChunk = 64 * 1024;
    while (end > 0) {
        const qint64 from = qMax<qint64>(0, end - kChunk);
        if (!reader.seek(from)) return;
        const QByteArray chunk = reader.read(end - from);
        if (from + chunk.size() == reader.size() && chunk.endsWith('\n')) return;  // nothing cut
        const qsizetype newline = chunk.lastIndexOf('\n');
        if (newline >= 0) {
            // Keeps the newline itself: in "aaa\nbb" it is at 3, so the file is cut to 4 bytes.
            end = from + newline + 1;
            break;
        }
        end = from;
    }
    m_file.resize(end);
}

bool Recorder::rotate() {
    const QString current = m_file.fileName();
    m_file.close();
    const QString base = QStringLiteral("%1-%2").arg(m_settings.prefix, m_day.toString(Qt::ISODate));
    QDir dir(m_settings.folder);
    int next = 1;
    for (const QString& name : dir.entryList({base + QStringLiteral(".???.txt")}, QDir::Files)) {
        // Continues after the highest number present, so gaps left by pruning are not refilled:
        // with .003 and .004 left, the next is .005.
        next = qMax(next, name.mid(base.size() + 1, 3).toInt() + 1);
    }
    const QString rotated = dir.filePath(QStringLiteral("%1.%2.txt").arg(base).arg(next, 3, 10, QLatin1Char('0')));
    if (!QFile::rename(current, rotated)) {
        fail(QStringLiteral("cannot rename %1 to %2").arg(current, rotated));
        return false;
    }
    return openFor(m_day);
}

void Recorder::prune() {
    // Older files of this line sort by name: by day, then a day's rotations, then its last file.
    QDir dir(m_settings.folder);
    QStringList older = dir.entryList({m_settings.prefix + QStringLiteral("-\?\?\?\?-\?\?-\?\?*.txt")}, QDir::Files);
    const QString current = QFileInfo(m_file.fileName()).fileName();
    older.removeAll(current);
    std::sort(older.begin(), older.end(), [](const QString& a, const QString& b) {
        // "<day>.txt" is the newest of its day: it sorts after "<day>.NNN.txt".
        const QString da = a.left(a.size() - 4), db = b.left(b.size() - 4);
        // A rotated name has a period four characters from its end once ".txt" is gone. The others
        // get ".~~~", which sorts after any digits.
        const QString ka = da.size() > 0 && da.at(da.size() - 4) == u'.' ? da : da + QStringLiteral(".~~~");
        const QString kb = db.size() > 0 && db.at(db.size() - 4) == u'.' ? db : db + QStringLiteral(".~~~");
        return ka < kb;
    });
    // The current file is not counted: with seven older files and keptFiles at 5, the first two
    // are removed.
    for (qsizetype i = 0; i + m_settings.keptFiles < older.size(); ++i) QFile::remove(dir.filePath(older.at(i)));
}

std::shared_ptr<Recorder> Recorder::forLine(qint64 line) {
    const QString folder = qEnvironmentVariable("KORVA_TRAFEGO_PASTA").trimmed();
    if (folder.isEmpty()) return {};
    static std::mutex mutex;
    // Kept for the whole run: a reading thread made again goes on in the same file.
    static std::map<QString, std::shared_ptr<Recorder>> recorders;
    Settings settings;
    settings.folder = folder;
    settings.prefix = QStringLiteral("linha-%1").arg(line);
    bool ok = false;
    const qint64 kb = qEnvironmentVariableIntValue("KORVA_TRAFEGO_LIMITE_KB", &ok);
    // An unset, non-numeric, zero or negative limit leaves the default; 512 gives 524288 bytes.
    if (ok && kb > 0) settings.maxBytes = kb * 1024;
    std::lock_guard lock(mutex);
    std::shared_ptr<Recorder>& recorder = recorders[QDir(folder).filePath(settings.prefix)];
    // Settings take effect when the recorder is first made; a limit changed later does not reach
    // an existing one.
    if (!recorder) recorder = std::make_shared<Recorder>(settings);
    return recorder;
}

}  // namespace traffic
