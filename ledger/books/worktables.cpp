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

// ------------------------------------------------ writers on their threads

WorkTableWriterThread::WorkTableWriterThread(std::function<void(const std::atomic<bool>& stop)> work)
    : shared_(std::make_shared<Shared>()) {
    // Counted as a writer from here, before the thread starts, so that the
    // GUI thread reads nothing meanwhile; a writer never begun (no thread)
    // goes with the work and stops counting.
    auto writer = std::make_shared<WorkTableWriter>();
    thread_ = std::make_unique<platform::threads::Thread>(
        [shared = shared_, writer, work = std::move(work)]() mutable {
            writer->begin();
            work(shared->stop);
            writer->end();
            writer.reset();
            // Last: what the work set is read once this is seen.
            shared->done.store(true, std::memory_order_release);
        });
    if (!thread_->started()) thread_.reset();
}

WorkTableWriterThread::~WorkTableWriterThread() {
    if (!thread_) return;
    if (shared_->done.load(std::memory_order_acquire)) {
        thread_->join();
        return;
    }
    shared_->stop.store(true, std::memory_order_relaxed);
    platform::threads::letEnd(std::move(thread_));
}

bool WorkTableWriterThread::done() const {
    return !thread_ || shared_->done.load(std::memory_order_acquire);
}

void WorkTableWriterThread::join() {
    if (!thread_) return;
    thread_->join();
    thread_.reset();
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
        const auto it =
            std::find_if(all.begin(), all.end(), [&](const TableReader& r) { return r.table == table; });
        if (it == all.end()) return;
        TableReader first = std::move(*it);
        all.erase(it);
        first.finish();
    }
}
