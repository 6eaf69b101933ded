#include "ledger/maintenance/compaction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <future>
#include <memory>

#include "kernel/dberror.h"
#include "kernel/globals.h"
#include "kernel/kaikeidb.h"
#include "platform/connection.h"
#include "platform/gatheredwrites.h"
#include "platform/threads.h"

namespace {

// The thread that closes a replaced database file (freeing its blocks) while
// the program goes on: made at the first compaction, joined after main()
// returns. Without a thread the file is closed at once on the caller.
platform::threads::Pool& closingThread() {
    static platform::threads::Pool pool(1, 16);
    return pool;
}

const QString kCompactFailure = QStringLiteral("DBの圧縮中にエラーが発生しました(CompactDB)。");
const QString kRenameFailure = QStringLiteral("ファイル名の変更中にエラーが発生しました(RenameFile)。");
const QString kWriterBusy = WriterBusyText(QStringLiteral("DBの最適化"));

// The database's write lock, held by a connection of its own from before the
// copy until the copy has replaced the file: no other connection (another
// program on the registered data source included) can commit in between, so
// no commit lands in the file that is about to be replaced. The program's
// own connection still reads the file for the copy under a shared lock.
// Null when another connection is writing (it does not let go within the
// connection's busy wait).
std::unique_ptr<platform::Connection> takeWriteLock(const QString& file) {
    // The connection ends on the closing thread: its path gets a buffer of
    // its own, so that no text of this thread's is shared (and its count
    // changed) across the two threads.
    auto guard = platform::Connection::open(QString(file.constData(), file.size()));
    if (!guard || !guard->begin()) return nullptr;
    return guard;
}

bool syncPath(const QString& path, bool folder) {
    const int fd = ::open(QFile::encodeName(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

QString copyPathOf(const QString& file) {
    return QFileInfo(file).absolutePath() + QStringLiteral("/bak_") + QFileInfo(file).fileName();
}

void step(const CompactionOptions& options, const QString& name) {
    if (options.step) options.step(name);
}

// Removes a file (or link) at path; a folder there is left alone.
bool removeFileAt(const QString& path) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) return false;
    return ::unlink(native.constData()) == 0;
}

// Gives the copy the mode and the owner of the file it replaces, so that the
// compaction never opens the books to other users of the machine.
bool takeOverMode(const QString& file, const QString& copy) {
    struct stat original {};
    if (::stat(QFile::encodeName(file).constData(), &original) != 0) return false;
    const QByteArray native = QFile::encodeName(copy);
    struct stat now {};
    if (::stat(native.constData(), &now) != 0) return false;
    if ((now.st_uid != original.st_uid || now.st_gid != original.st_gid) &&
        ::chown(native.constData(), original.st_uid, original.st_gid) != 0) {
        // Only the owner may be kept by a process of another user: the copy
        // stays this user's, which opens it to no one else.
        if (now.st_uid != ::geteuid()) return false;
    }
    return ::chmod(native.constData(), original.st_mode & 07777) == 0;
}

// Creates the copy empty (VACUUM INTO fills an empty file), readable by its
// owner only until it has the file's mode.
bool createEmptyCopy(const QString& copy) {
    const int fd = ::open(QFile::encodeName(copy).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd < 0) return false;
    return ::close(fd) == 0;
}

// Writes the compacted copy of the connection's database, its pages handed
// to the kernel 64 KiB at a time (gatheredWritesUri). The engine's own
// syncs of the copy and of its journal are turned off for the copy's
// writing: the copy is of no use until it has been checked, synced whole
// (syncPath) and renamed over the file, and a copy that a crash leaves
// half-written is removed as a leftover; the file itself is only read here.
// The connection's setting is put back afterwards; *restored says whether it
// was, since every later commit of the connection depends on it.
bool vacuumInto(platform::Connection& cn, const QString& copy, bool* restored) {
    platform::ScopedPragma unsynced(cn, "synchronous", "OFF");
    const bool written = cn.exec(QStringLiteral("VACUUM INTO ?"), {platform::gatheredWritesUri(copy)});
    *restored = unsynced.restore();
    return written;
}

// The program's connection opened afresh, with the settings it opens with:
// for a connection whose syncs could not be turned back on.
bool reopenConnection() {
    CloseKaikeiConnection();
    return OpenKaikeiConnection();
}

// The copy's structure checked: pages, b-trees, records, constraints. The
// check of every index against its table is left out: VACUUM INTO builds
// each index of the copy afresh from the rows it has just written, so an
// index cannot disagree with its table there, and that part of the check
// costs most of its time on a large file.
bool copyIsSound(const QString& copy) {
    auto cn = platform::Connection::open(copy);
    if (!cn) return false;
    const auto result = cn->query(QStringLiteral("PRAGMA quick_check"));
    return result && result->size() == 1 && result->front().text(0) == QStringLiteral("ok");
}

}  // namespace

void WaitForClosedDatabases() {
    // The closing thread takes its tasks in order: once this one has run,
    // every close handed over before it has ended. The promise's state is
    // shared, so the task may still be leaving it when this returns.
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    closingThread().run([closed](int) { closed->set_value(); });
    done.wait();
}

bool RemoveCompactionLeftovers(const QString& file) {
    if (file.isEmpty()) return true;
    const QString copy = copyPathOf(file);
    bool ok = true;
    for (const QString& suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        ok = removeFileAt(copy + suffix) && ok;
    return ok;
}

Result<Done> CompactKaikeiDatabase(const LedgerContext& ctx, const CompactionOptions& options) {
    if (!ctx.cn || ctx.cn->inTransaction()) {
        ctx.fail(kCompactFailure);
        return ctx.failed();
    }
    const QString file = ctx.cn->path();
    const QString copy = copyPathOf(file);
    std::unique_ptr<platform::Connection> writeLock = takeWriteLock(file);
    if (!writeLock) {
        ctx.fail(kWriterBusy);
        return ctx.failed();
    }
    // A copy (and its journal) that a killed compaction left behind is
    // removed; a folder standing at the copy's name is left alone and fails
    // the compaction.
    const bool cleared = RemoveCompactionLeftovers(file);
    if (cleared) step(options, QStringLiteral("copy"));
    bool restored = true;
    bool written = cleared && createEmptyCopy(copy) && vacuumInto(*ctx.cn, copy, &restored);
    if (!restored && !reopenConnection()) {
        RemoveCompactionLeftovers(file);
        ctx.fail(kCompactFailure);
        return ctx.failed();
    }
    written = written && (step(options, QStringLiteral("mode")), takeOverMode(file, copy));
    if (written) {
        // The copy goes to the disk while it is checked: the check only
        // reads it, and both are done before the rename. Should no thread
        // start for the sync, it runs after the check.
        platform::threads::BoundedQueue<bool> synced(1);
        platform::threads::Thread syncing([&synced, copy] {
            try {
                synced.push(syncPath(copy, false));
            } catch (...) {
                synced.fail(std::current_exception());
            }
        });
        const bool sound = copyIsSound(copy);
        written = (syncing.started() ? synced.pop().value_or(false) : syncPath(copy, false)) && sound;
    }
    if (!written) {
        if (cleared) RemoveCompactionLeftovers(file);
        ctx.fail(kCompactFailure);
        return ctx.failed();
    }

    CloseKaikeiConnection();
    const bool renamed =
        (!options.step || options.step(QStringLiteral("rename"))) &&
        std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()) == 0;
    // The write lock is let go only now. After a rename it is on the
    // replaced file, which it also holds open: it is closed on a helper
    // thread, so that the replaced file's blocks are freed there rather than
    // here (on a large file that takes tens of milliseconds, and nothing
    // needs to wait for it). A connection of another program that still has
    // the replaced file open is refused its next write by the engine (the
    // file has moved) rather than writing into it.
    if (renamed) {
        std::shared_ptr<platform::Connection> held(writeLock.release());
        closingThread().run([held](int) mutable {
            if (held->inTransaction()) (void)held->rollback();
            held.reset();
        });
        syncPath(QFileInfo(file).absolutePath(), true);
    } else {
        (void)writeLock->rollback();
        writeLock.reset();
        RemoveCompactionLeftovers(file);
    }

    platform::DbError error;
    if (renamed) step(options, QStringLiteral("reopen"));
    const bool reopened = OpenKaikeiConnection(&error);
    if (!renamed) {
        ctx.fail(kRenameFailure);
        return ctx.failed();
    }
    if (!reopened) {
        ctx.fail(kCompactFailure);
        return ctx.failed();
    }
    return ctx.done();
}
