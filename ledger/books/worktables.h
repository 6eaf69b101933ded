#pragma once
// The lease on the books' work tables (T_SKANMT_OUT, T_SIALL_OUT and the
// header row they share), without widgets.
//
// A work table written on a thread of its own (a preview's table writer)
// holds the database's write lock for its whole transaction, and once its
// changes outgrow its page cache it holds the file exclusively: any other
// connection, the program's own too, then waits and fails with "database is
// locked" after its busy timeout. So:
//   - a thread writes a work table only while it holds the writer lease
//     (WorkTableWriter): writers take turns and never wait for each other's
//     lock inside SQLite;
//   - the GUI thread reads or writes the books in a later turn while a
//     writer is at work (WorkTablesBeingWritten), or, where it cannot wait
//     for a turn, waits for the writers first (WaitForWorkTableWriters);
//   - a reader that reads a work table over several turns of the event loop
//     holds it (HoldWorkTable): a later build of the same table first runs
//     that reader's finish, which reads the rest at once or gives the table
//     up, so that no reader ever sees two builds' rows.

#include <QString>
#include <functional>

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

// A writer holds the lease or waits for it.
bool WorkTablesBeingWritten();
// Waits until no writer holds or waits for the lease.
void WaitForWorkTableWriters();

// A reader of table over several turns (see above); key tells readers apart,
// and a key holds one table at a time. The reader is released before its
// finish runs.
void HoldWorkTable(const QString& table, const void* key, std::function<void()> finish);
void ReleaseWorkTable(const void* key);
// Runs the finish of every reader holding table now.
void FinishWorkTableReaders(const QString& table);
