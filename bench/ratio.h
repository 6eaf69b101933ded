#pragma once
// The measuring side shared by the benchmarks: each heavy operation is timed
// against its floor, the same work done by plain SQL through SQLite (the C
// API or the sqlite3 shell) on a copy of the same database, its rows written
// to a file. The program's step and the floor run alternately, three times
// each by default, and the medians are compared. Every benchmark ends with
// one line per operation and size:
//
//   ratio <operation> <lines> <program s> <floor s> <ratio> <peak MB>
//
// peak MB is the peak resident memory of the program's step alone: before
// each step the freed heap is handed back (malloc_trim) and the process's
// high-water mark is reset to its current resident size (writing 5 to
// /proc/self/clear_refs); after the step the mark VmHWM is read. The largest
// of the runs is reported. Where the kernel does not allow the reset, the
// figure is the process's peak so far (and the line says "peak-of-process").
//
// A benchmark may instead give wall and processor time (compareWithCpu):
//
//   ratio <operation> <lines> <wall s> <floor wall s> <wall ratio> <cpu s> <floor cpu s> <cpu ratio> <peak MB>
//
// where CPU is user + system time of every thread of the process (getrusage)
// and peak MB is the whole process's resident high-water mark (VmHWM) over
// the line's runs, program and floor: reset to the resident size before the
// first run only, so that the generation of the data beforehand is left out
// but everything the process still holds counts.
//
// Times are printed with three decimals, more below 0.01 s (two significant
// digits, down to the clocks' microsecond), and ratios with two decimals,
// more below 0.1: a short floor keeps its figure instead of rounding to
// zero. A floor measured as no time at all has no ratio: the ratio field
// then reads "n/a" and the line ends with the reason.
//
// Header only.

#include <malloc.h>
#include <sys/resource.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

// The resident high-water mark of this process in kB (VmHWM), -1 unknown.
inline long residentPeakKilobytes() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Hands back the freed heap and resets the high-water mark; false when the
// kernel refused the reset.
inline bool resetResidentPeak() {
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1 && f.flush();
}

struct Sample {
    double seconds = 0;
    double peakMB = 0;
};

// One timed run of work; ok becomes false when work fails.
inline Sample timed(const std::function<bool()>& work, bool* ok, bool* peakIsStep = nullptr) {
    const bool reset = resetResidentPeak();
    if (peakIsStep) *peakIsStep = *peakIsStep && reset;
    const auto start = std::chrono::steady_clock::now();
    const bool done = work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!done) *ok = false;
    return {seconds, residentPeakKilobytes() / 1024.0};
}

struct Ratio {
    QString operation;
    bool withCpu = false;  // printed with processor times and the process's peak
    double programCpu = 0, floorCpu = 0;  // median seconds
    long long lines = 0;
    double program = 0;  // median seconds
    double floor = 0;    // median seconds
    double peakMB = 0;   // the largest peak of the program's runs
    bool peakIsStep = true;
    bool ok = true;
    bool target = false;  // floor is a target: printed as a target line with its verdict
};

inline std::vector<Ratio>& collected() {
    static std::vector<Ratio> all;
    return all;
}

inline double medianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// What one side of a comparison does: prepare (untimed, e.g. a fresh copy of
// the database) and the timed work.
struct Side {
    std::function<bool()> prepare;
    std::function<bool()> work;
};

// Runs program and floor alternately repeat times and records the medians.
// A failed preparation or run marks the line FAILED.
inline Ratio compare(const QString& operation, long long lines, int repeat, const Side& program,
                     const Side& floor) {
    Ratio r;
    r.operation = operation;
    r.lines = lines;
    std::vector<double> programTimes, floorTimes;
    for (int i = 0; i < repeat; ++i) {
        if (program.prepare && !program.prepare()) r.ok = false;
        const Sample p = timed(program.work, &r.ok, &r.peakIsStep);
        programTimes.push_back(p.seconds);
        r.peakMB = std::max(r.peakMB, p.peakMB);
        if (floor.prepare && !floor.prepare()) r.ok = false;
        bool ignored = true;
        floorTimes.push_back(timed(floor.work, &r.ok, &ignored).seconds);
    }
    r.program = medianOf(programTimes);
    r.floor = medianOf(floorTimes);
    collected().push_back(r);
    std::fprintf(stderr, "%s %lld: program %.3f s, floor %.3f s%s\n", qPrintable(operation), lines, r.program,
                 r.floor, r.ok ? "" : "  FAILED");
    return r;
}

// User + system seconds of every thread of this process so far, and of its
// children that ended and were waited for: a floor that runs `sqlite3` or
// `iconv` as a child is charged their time too.
inline double cpuSeconds() {
    const auto seconds = [](int who) {
        rusage u{};
        getrusage(who, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    return seconds(RUSAGE_SELF) + seconds(RUSAGE_CHILDREN);
}

// As compare, timing wall and processor time of each side; the peak is the
// whole process's over the runs.
inline Ratio compareWithCpu(const QString& operation, long long lines, int repeat, const Side& program,
                            const Side& floor) {
    Ratio r;
    r.operation = operation;
    r.lines = lines;
    r.withCpu = true;
    std::vector<double> wall[2], cpu[2];
    r.peakIsStep = resetResidentPeak();
    const auto run = [&](const Side& side, int k) {
        if (side.prepare && !side.prepare()) r.ok = false;
        const double cpuBefore = cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        if (!side.work()) r.ok = false;
        wall[k].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu[k].push_back(cpuSeconds() - cpuBefore);
    };
    for (int i = 0; i < repeat; ++i) {
        run(program, 0);
        run(floor, 1);
    }
    r.program = medianOf(wall[0]);
    r.floor = medianOf(wall[1]);
    r.programCpu = medianOf(cpu[0]);
    r.floorCpu = medianOf(cpu[1]);
    r.peakMB = residentPeakKilobytes() / 1024.0;
    collected().push_back(r);
    std::fprintf(stderr, "%s %lld: program %.3f s (cpu %.3f s), floor %.3f s (cpu %.3f s)%s\n",
                 qPrintable(operation), lines, r.program, r.programCpu, r.floor, r.floorCpu,
                 r.ok ? "" : "  FAILED");
    return r;
}

// A line measured against a fixed target in place of a floor: floor s is
// the target itself.
inline Ratio againstTarget(const QString& operation, long long lines, int repeat, const Side& program,
                           double targetSeconds) {
    compareWithCpu(operation, lines, repeat, program, Side{{}, [] { return true; }});
    collected().back().floor = targetSeconds;
    collected().back().target = true;
    return collected().back();
}

// value with at least `decimals` decimals, and as many more as two
// significant digits need, up to six.
inline QByteArray figure(double value, int decimals = 3) {
    int d = decimals;
    if (value > 0 && std::isfinite(value)) d = std::max(d, 1 - int(std::floor(std::log10(value))));
    return QByteArray::number(value, 'f', std::min(d, 6));
}

// program / floor as printed, "n/a" when the floor took no measurable time
// (and why appended to *notes).
inline QByteArray ratioText(double program, double floor, const char* what, QByteArray* notes) {
    if (floor > 0) return figure(program / floor, 2);
    *notes += QByteArray(" (") + what + "ratio n/a: the floor measured 0 s)";
    return QByteArrayLiteral("n/a");
}

// A time against a target alone (no floor does the same work):
//   target <operation> <lines> <wall s> <cpu s> <target s> met|MISSED <peak MB>
// met when the wall time is at most the target.
inline void printTarget(const QString& operation, long long lines, double wall, double cpu, double target,
                        double peakMB, bool ok = true) {
    std::printf("target %s %lld %s %s %s %s %.1f%s\n", qPrintable(operation), lines, figure(wall).constData(),
                figure(cpu).constData(), figure(target).constData(), wall <= target ? "met" : "MISSED",
                peakMB, ok ? "" : " FAILED");
}

inline void printRatio(const Ratio& r) {
    if (r.target) {
        printTarget(r.operation, r.lines, r.program, r.programCpu, r.floor, r.peakMB, r.ok);
        return;
    }
    QByteArray notes;
    QByteArray line = "ratio " + r.operation.toUtf8() + ' ' + QByteArray::number(r.lines) + ' ' + figure(r.program) +
                      ' ' + figure(r.floor) + ' ' +
                      ratioText(r.program, r.floor, r.withCpu ? "wall " : "", &notes);
    if (r.withCpu)
        line += ' ' + figure(r.programCpu) + ' ' + figure(r.floorCpu) + ' ' +
                ratioText(r.programCpu, r.floorCpu, "cpu ", &notes);
    line += ' ' + QByteArray::number(r.peakMB, 'f', 1);
    if (!r.peakIsStep) line += " peak-of-process";
    if (!r.ok) line += " FAILED";
    std::printf("%s%s\n", line.constData(), notes.constData());
}

// Prints the ratio lines of every comparison made; true when all succeeded.
inline bool printRatios() {
    bool ok = true;
    for (const Ratio& r : collected()) {
        printRatio(r);
        ok = ok && r.ok;
    }
    std::fflush(stdout);
    return ok;
}

// ---- floors -------------------------------------------------------------

// A plain SQLite connection to file (no program code in between).
class PlainDb {
public:
    explicit PlainDb(const QString& file) {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "floor: cannot open %s\n", qPrintable(file));
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    ~PlainDb() { sqlite3_close(db_); }
    PlainDb(const PlainDb&) = delete;
    PlainDb& operator=(const PlainDb&) = delete;

    sqlite3* handle() const { return db_; }

    // sql prepared with the texts bound to ?1, ?2, ...; null (with the message
    // on stderr) when it cannot be prepared. The caller finalizes it.
    sqlite3_stmt* prepared(const QString& sql, const QStringList& params) {
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "floor: %s\n", sqlite3_errmsg(db_));
            sqlite3_finalize(st);
            return nullptr;
        }
        for (int i = 0; i < int(params.size()); ++i) {
            const QByteArray value = params[i].toUtf8();
            sqlite3_bind_text(st, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        }
        return st;
    }

    // Runs a script of statements.
    bool exec(const QString& sql) {
        if (!db_) return false;
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "floor: %s\n", error ? error : "failed");
            sqlite3_free(error);
            return false;
        }
        return true;
    }

    // Runs one statement with the values bound to ?1, ?2, ...; false (with
    // the message on stderr) when it fails.
    bool run(const QString& sql, const QStringList& params = {}) {
        if (!db_) return false;
        sqlite3_stmt* st = prepared(sql, params);
        if (!st) return false;
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) std::fprintf(stderr, "floor: %s\n", sqlite3_errmsg(db_));
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }

    // The first row of query (values bound as in run) as text fields; empty
    // when it fails or has no row.
    QStringList row(const QString& query, const QStringList& params = {}) {
        QStringList fields;
        if (!db_) return fields;
        sqlite3_stmt* st = prepared(query, params);
        if (!st) return fields;
        if (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                fields << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        }
        sqlite3_finalize(st);
        return fields;
    }

    // Stops any statement that runs longer than seconds (0: no limit): the
    // statement then fails as interrupted. For trying a form of a floor that
    // may take far longer than the other.
    void setTimeLimit(double seconds) {
        if (!db_) return;
        limit_ = seconds;
        if (seconds <= 0) {
            sqlite3_progress_handler(db_, 0, nullptr, nullptr);
            return;
        }
        started_ = std::chrono::steady_clock::now();
        sqlite3_progress_handler(
            db_, 100000,
            [](void* self) -> int {
                const auto* db = static_cast<const PlainDb*>(self);
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - db->started_).count() >
                       db->limit_;
            },
            this);
    }

    // Runs query with the text parameters and writes its rows to file, the
    // fields separated by tabs, one row a line. rows gets their number.
    bool queryToFile(const QString& query, const QStringList& params, const QString& file,
                     long long* rows = nullptr) {
        if (!db_) return false;
        sqlite3_stmt* st = prepared(query, params);
        if (!st) return false;
        std::FILE* out = std::fopen(QFile::encodeName(file).constData(), "wb");
        if (!out) {
            sqlite3_finalize(st);
            return false;
        }
        long long n = 0;
        int rc;
        const int columns = sqlite3_column_count(st);
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                if (c) std::fputc('\t', out);
                const auto* text = sqlite3_column_text(st, c);
                if (text) std::fwrite(text, 1, size_t(sqlite3_column_bytes(st, c)), out);
            }
            std::fputc('\n', out);
            ++n;
        }
        sqlite3_finalize(st);
        const bool closed = std::fclose(out) == 0;
        if (rows) *rows = n;
        if (rc != SQLITE_DONE) std::fprintf(stderr, "floor: %s\n", sqlite3_errmsg(db_));
        return rc == SQLITE_DONE && closed;
    }

private:
    sqlite3* db_ = nullptr;
    double limit_ = 0;
    std::chrono::steady_clock::time_point started_;
};

// Runs the sqlite3 shell on file with script on its standard input (and
// extra arguments before the file); true when it exits with 0 and writes no
// error.
inline bool sqliteShell(const QString& file, const QString& script, const QStringList& options = {}) {
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), QStringList(options) << QStringLiteral("-bail") << file);
    if (!shell.waitForStarted()) {
        std::fprintf(stderr, "floor: the sqlite3 shell does not start\n");
        return false;
    }
    shell.write(script.toUtf8());
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    const QByteArray errors = shell.readAllStandardError();
    if (!errors.isEmpty()) std::fprintf(stderr, "floor (sqlite3): %s\n", errors.left(400).constData());
    return shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0 && errors.isEmpty();
}

// Runs a shell command line (sh -c); true when it exits with 0.
inline bool shellCommand(const QString& command) {
    QProcess sh;
    sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    return sh.waitForFinished(-1) && sh.exitStatus() == QProcess::NormalExit && sh.exitCode() == 0;
}

inline QString shellQuote(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Replaces to by a copy of from.
inline bool copyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    for (const char* suffix : {"-journal", "-wal", "-shm"}) QFile::remove(to + QLatin1String(suffix));
    if (!QFile::copy(from, to)) return false;
    return QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace bench
