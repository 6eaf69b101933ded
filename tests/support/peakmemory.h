#pragma once
// The memory a piece of work takes at its peak, measured in a child process:
// the child's highest resident size (getrusage) less its resident size when
// it began the work. The child shares what the test held before, so only
// what the work itself takes counts.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <functional>
#include <optional>

namespace peakmemory {

// Under AddressSanitizer freed memory waits in quarantine and every byte has
// its shadow: resident sizes there say nothing of the program's own needs,
// and the tests check their bounds only without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasured = false;
#else
constexpr bool kMeasured = true;
#endif

// The resident size of this process now, in KiB (0 when unknown).
inline long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

struct Growth {
    bool done = false;  // work returned true
    long kib = 0;       // the peak growth of the resident size
};

// Runs work in a child process; nullopt when the child did not end normally.
// The caller holds no open transaction (the child uses the same files).
inline std::optional<Growth> peakGrowthOf(const std::function<bool()>& work) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(fds[0]);
        const long before = residentKiB();
        Growth g;
        g.done = work();
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        g.kib = usage.ru_maxrss - before;
        const bool sent = ::write(fds[1], &g, sizeof g) == ssize_t(sizeof g);
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    Growth g;
    const bool got = ::read(fds[0], &g, sizeof g) == ssize_t(sizeof g);
    ::close(fds[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !got)
        return std::nullopt;
    return g;
}

// Appends copies of the first line of a set file (values quoted, CR LF)
// until the file holds about bytes, each copy with its value at position pos
// (from 1) numbered so that no two lines share a key.
inline bool growSetFile(const QString& path, int pos, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) return false;
    const QByteArray first = file.readLine();
    if (!first.endsWith("\r\n")) return false;
    QList<QByteArray> values = first.chopped(3).mid(1).split('"');  // "a","b" -> a , b
    QList<QByteArray> fields;
    for (qsizetype i = 0; i < values.size(); i += 2) fields << values[i];
    if (pos < 1 || pos > fields.size()) return false;
    file.seek(file.size());
    QByteArray block;
    for (qint64 n = 1; file.size() + block.size() < bytes; ++n) {
        fields[pos - 1] = "G" + QByteArray::number(n).rightJustified(9, '0');
        block += '"' + fields.join("\",\"") + "\"\r\n";
        if (block.size() >= (1 << 20)) {
            if (file.write(block) != block.size()) return false;
            block.clear();
        }
    }
    return file.write(block) == block.size();
}

}  // namespace peakmemory
