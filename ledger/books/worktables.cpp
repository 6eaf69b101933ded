#include "ledger/books/worktables.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/connection.h"
#include "platform/threads.h"

namespace {

struct WriterLease {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    int writers = 0;  // holding or waiting
};

// Never destroyed, like the hook below: a writer let end on its own that
// is joined after main() returns (platform::threads::letEnd) still finds it.
WriterLease& writerLease() {
    static WriterLease& lease = *new WriterLease;
    return lease;
}

}  // namespace

WorkTableWriter::WorkTableWriter() {
    WriterLease& l = writerLease();
    const std::lock_guard lock(l.mutex);
    ++l.writers;
}

WorkTableWriter::~WorkTableWriter() {
    end();
}

void WorkTableWriter::begin() {
    if (state_ != State::Waiting) return;
    WriterLease& l = writerLease();
    std::unique_lock lock(l.mutex);
    l.changed.wait(lock, [&] { return !l.held; });
    l.held = true;
    state_ = State::Writing;
}

void WorkTableWriter::end() {
    if (state_ == State::Ended) return;
    WriterLease& l = writerLease();
    {
        const std::lock_guard lock(l.mutex);
        if (state_ == State::Writing) l.held = false;
        --l.writers;
        state_ = State::Ended;
    }
    l.changed.notify_all();
}

// ------------------------------------------------ writers told to stop

namespace {

using WriterHook = std::function<void(const std::atomic<bool>&)>;

WriterHook& writerHook() {
    static WriterHook& hook = *new WriterHook;
    return hook;
}

}  // namespace

void StopWorkTableWriterWhen(platform::Connection& cn, const std::atomic<bool>* stop) {
    cn.interruptWhen(stop, [](const std::atomic<bool>& flag) {
        if (const WriterHook& hook = writerHook()) hook(flag);
    });
}

void SetWorkTableWriterHook(std::function<void(const std::atomic<bool>&)> hook) {
    writerHook() = std::move(hook);
}

bool WorkTablesBeingWritten() {
    WriterLease& l = writerLease();
    const std::lock_guard lock(l.mutex);
    return l.writers > 0;
}

void WaitForWorkTableWriters() {
    WriterLease& l = writerLease();
    std::unique_lock lock(l.mutex);
    l.changed.wait(lock, [&] { return l.writers == 0; });
}

// ---------------------------------------------------------------- readers

namespace {

struct TableReader {
    QString table;
    const void* key;
    std::function<void()> finish;
};

std::vector<TableReader>& tableReaders() {
    static std::vector<TableReader> all;
    return all;
}

}  // namespace

void HoldWorkTable(const QString& table, const void* key, std::function<void()> finish) {
    platform::threads::checkOnMainThread("HoldWorkTable");
    ReleaseWorkTable(key);
    tableReaders().push_back({table, key, std::move(finish)});
}

void ReleaseWorkTable(const void* key) {
    platform::threads::checkOnMainThread("ReleaseWorkTable");
    std::erase_if(tableReaders(), [key](const TableReader& r) { return r.key == key; });
}

bool WorkTableHeld(const QString& table) {
    platform::threads::checkOnMainThread("WorkTableHeld");
    const auto& all = tableReaders();
    return std::any_of(all.begin(), all.end(), [&](const TableReader& r) { return r.table == table; });
}

void FinishWorkTableReaders(const QString& table) {
    platform::threads::checkOnMainThread("FinishWorkTableReaders");
    // Each finish releases its reader (or it is released here); one that
    // holds the table again is run again.
    for (;;) {
        auto& all = tableReaders();
        const auto it = std::find_if(all.begin(), all.end(), [&](const TableReader& r) { return r.table == table; });
        if (it == all.end()) return;
        TableReader first = std::move(*it);
        all.erase(it);
        first.finish();
    }
}
