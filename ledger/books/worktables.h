#pragma once
// The lease on the books' work tables (T_SKANMT_OUT, T_SKANSUBMT_OUT,
// T_SIALL_OUT and the header row they share), without widgets.
//
// A work table written on a thread of its own (a book's table writer, for
// its preview or its print) holds the database's write lock for its whole
// transaction, and once its changes outgrow its page cache it holds the
// file exclusively: any other connection, the program's own too, then waits
// and fails with "database is locked" after its busy timeout. So:
//   - a thread writes a work table only while it holds the writer lease
//     (WorkTableWriter): writers take turns and never wait for each other's
//     lock inside SQLite;
//   - the GUI thread reads or writes the books in a later turn while a
//     writer is at work (WorkTablesBeingWritten), or, where it cannot wait
//     for a turn, waits for the writers first (WaitForWorkTableWriters);
//   - whoever still needs a work table over several turns of the event
//     loop holds it (HoldWorkTable), in the one registry of the books'
//     tables: a preview that reads the table (PreviewJob), a general ledger
//     whose refill is still to come (GeneralLedgerBook::holdWorkTable). A
//     later build of the same table first runs each holder's finish, which
//     reads the rest at once (the first build finished) or gives the table
//     up (the first build superseded), so that no reader ever sees two
//     builds' rows and no build waits on another's lock.

#include <QString>
#include <atomic>
#include <functional>
#include <memory>

namespace platform {
class Connection;
namespace threads {
class Thread;
}
}  // namespace platform

// A thread's write of a work table. Made by the thread that starts the
// writer, before it starts it, so that the GUI thread counts it as at work
// from then on; the writer calls begin() before it opens its transaction
// (waits for the writers before it) and end() after it has committed or
// rolled back. Going ends it, and one never begun just stops counting.
class WorkTableWriter {
public:
    WorkTableWriter();
    ~WorkTableWriter();
    WorkTableWriter(const WorkTableWriter&) = delete;
    WorkTableWriter& operator=(const WorkTableWriter&) = delete;

    void begin();
    void end();

private:
    enum class State { Waiting, Writing, Ended } state_ = State::Waiting;
};

// A writer of the books on a thread of its own (a work table's build, the
// ledgers' monthly totals): counted as a writer (WorkTableWriter) from its
// making on the GUI thread, its work run between the lease's begin() and
// end() with the stop flag it is to heed. Going before its work ended (its
// preview closed, its screen left, superseded) hands it over: the flag is
// set, the work stops at its next statement and rolls back, and the thread
// ends on its own (platform::threads::letEnd) with nobody waiting for it.
// Where no thread can start, started() is false and the caller does the work.
class WorkTableWriterThread {
public:
    explicit WorkTableWriterThread(std::function<void(const std::atomic<bool>& stop)> work);
    ~WorkTableWriterThread();
    WorkTableWriterThread(const WorkTableWriterThread&) = delete;
    WorkTableWriterThread& operator=(const WorkTableWriterThread&) = delete;

    bool started() const { return thread_ != nullptr; }
    // The work has ended (what it set may be read), or never started.
    bool done() const;
    // Waits for the work's end; at once when done().
    void join();

private:
    struct Shared {
        std::atomic<bool> stop{false};
        std::atomic<bool> done{false};
    };
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<platform::threads::Thread> thread_;
};

// Makes the writer's statements on its own connection cn stop (fail with
// SQLITE_INTERRUPT, so that the writer rolls back) once *stop is true
// (Connection::interruptWhen); call it on the writer's thread after opening
// cn (null stop: no longer, e.g. for the rollback). The statements also call
// the test hook below now and then. A writer nobody waits for any more (its
// book or build gone, superseded) is told to stop and let end on its own
// (platform::threads::letEnd).
void StopWorkTableWriterWhen(platform::Connection& cn, const std::atomic<bool>* stop);
// For tests: called on a writer's thread now and then while its statements
// run, with the writer's stop flag, so that a test can hold a writer at work
// (until it is told to stop, say); empty: none. Set while no writer runs.
void SetWorkTableWriterHook(std::function<void(const std::atomic<bool>& stop)> hook);

// A writer holds the lease or waits for it.
bool WorkTablesBeingWritten();
// Waits until no writer holds or waits for the lease.
void WaitForWorkTableWriters();

// A holder of table over several turns (see above); key tells holders apart,
// and a key holds one table at a time. The holder is released before its
// finish runs. The holders' list belongs to the GUI thread: these four are
// called there only (strict checks stop a process that calls them
// elsewhere), so whatever releases a holder (a book that goes) goes there.
void HoldWorkTable(const QString& table, const void* key, std::function<void()> finish);
void ReleaseWorkTable(const void* key);
// Whether anyone holds table now.
bool WorkTableHeld(const QString& table);
// Runs the finish of every holder of table now, oldest first.
void FinishWorkTableReaders(const QString& table);
