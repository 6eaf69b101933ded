#include "ledger/books/worktables.h"

#include <sqlite3.h>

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

WriterLease& writerLease() {
    static WriterLease lease;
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

// ------------------------------------------------ threads nobody waits for

namespace {

using WriterHook = std::function<void(const std::atomic<bool>&)>;

WriterHook& writerHook() {
    static WriterHook hook;
    return hook;
}

int onWriterProgress(void* flag) {
    const auto& stop = *static_cast<const std::atomic<bool>*>(flag);
    if (const WriterHook& hook = writerHook()) hook(stop);
    return stop.load(std::memory_order_relaxed) ? 1 : 0;
}

struct LeftThread {
    std::unique_ptr<platform::threads::Thread> thread;
    std::shared_ptr<const std::atomic<bool>> ended;
};

// Joined when the program ends: every one of them was told to stop.
struct LeftThreads {
    std::vector<LeftThread> all;
    ~LeftThreads() {
        for (LeftThread& t : all) t.thread->join();
    }
};

LeftThreads& leftThreads() {
    // What the threads still use is made first, so that it goes after
    // them when the program ends (statics go in the reverse order).
    writerLease();
    writerHook();
    static LeftThreads left;
    return left;
}

// Joins those that have ended (at once: they have nothing left to do).
void joinEnded() {
    std::erase_if(leftThreads().all, [](LeftThread& t) {
        if (!t.ended->load(std::memory_order_acquire)) return false;
        t.thread->join();
        return true;
    });
}

}  // namespace

void LetWriterThreadEnd(std::unique_ptr<platform::threads::Thread> thread,
                        std::shared_ptr<const std::atomic<bool>> ended) {
    joinEnded();
    if (thread && thread->started()) leftThreads().all.push_back({std::move(thread), std::move(ended)});
}

int WriterThreadsLeft() {
    joinEnded();
    return int(leftThreads().all.size());
}

void StopWorkTableWriterWhen(platform::Connection& cn, const std::atomic<bool>* stop) {
    if (!stop) {
        sqlite3_progress_handler(cn.handle(), 0, nullptr, nullptr);
        return;
    }
    // Every thousand steps of the virtual machine: a few microseconds.
    sqlite3_progress_handler(cn.handle(), 1000, &onWriterProgress, const_cast<std::atomic<bool>*>(stop));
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
    ReleaseWorkTable(key);
    tableReaders().push_back({table, key, std::move(finish)});
}

void ReleaseWorkTable(const void* key) {
    std::erase_if(tableReaders(), [key](const TableReader& r) { return r.key == key; });
}

bool WorkTableHeld(const QString& table) {
    const auto& all = tableReaders();
    return std::any_of(all.begin(), all.end(), [&](const TableReader& r) { return r.table == table; });
}

void FinishWorkTableReaders(const QString& table) {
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
