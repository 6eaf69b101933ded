#pragma once
// The program's few tools for work on other threads (docs/threads.md says
// what runs where):
//   - BoundedQueue: items handed between threads, at most a given number
//     waiting; closed by the giving side, or failed with the exception that
//     ended its work, which the taking side then gets.
//   - Thread: a thread that either started or did not (the system may
//     refuse one): the caller then does the work itself. Joined when it goes.
//   - Pool: threads that take tasks from one queue; a pool that got no
//     thread runs each task on the caller. Closed and joined when it goes,
//     so no thread of it outlives main().
//   - letEnd: the one registry of threads nobody waits for now (a writer no
//     longer wanted, the general ledger's first rows' read and ordering of a
//     closed preview, a preview's PDF), joined once they have ended, and its
//     one exit policy (endUsersFiles): the exit waits for the threads that
//     write a user's file, and says which it gives up.
// Every wait is on a std::mutex and std::condition_variable, which
// ThreadSanitizer sees.

#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform::threads {

template <class T>
class BoundedQueue {
public:
    explicit BoundedQueue(size_t capacity) : capacity_(std::max<size_t>(1, capacity)) {}
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    // Adds item, waiting while the queue is full. False (item dropped) once
    // the queue is closed or failed.
    bool push(T item) {
        std::unique_lock lock(mutex_);
        notFull_.wait(lock, [this] { return closed_ || items_.size() < capacity_; });
        if (closed_) return false;
        items_.push_back(std::move(item));
        lock.unlock();
        notEmpty_.notify_one();
        return true;
    }

    // The next item, waiting while the queue is empty and open. Once it is
    // closed and empty: nothing; once failed and empty: throws the failure.
    std::optional<T> pop() {
        std::unique_lock lock(mutex_);
        notEmpty_.wait(lock, [this] { return closed_ || !items_.empty(); });
        if (items_.empty()) {
            if (error_) std::rethrow_exception(error_);
            return std::nullopt;
        }
        std::optional<T> item(std::move(items_.front()));
        items_.pop_front();
        lock.unlock();
        notFull_.notify_one();
        return item;
    }

    // No more items: the items queued are still taken, then pop() ends.
    void close() { end(nullptr); }
    // The giving side ended by error: the items queued are still taken, then
    // pop() throws error (the first one given).
    void fail(std::exception_ptr error) { end(std::move(error)); }

private:
    void end(std::exception_ptr error) {
        {
            std::lock_guard lock(mutex_);
            if (error && !error_ && !closed_) error_ = std::move(error);
            closed_ = true;
        }
        notEmpty_.notify_all();
        notFull_.notify_all();
    }

    const size_t capacity_;
    std::mutex mutex_;
    std::condition_variable notEmpty_, notFull_;
    std::deque<T> items_;
    bool closed_ = false;
    std::exception_ptr error_;
};

// For tests: whether threads may start (false: every Thread and Pool made
// afterwards starts none, as when the system refuses them).
void setThreadsAllowed(bool allowed);
bool threadsAllowed();

// Hands the calling thread's keepings back when its work ends: release runs
// on that thread after its work (the last one given first), while the
// program still runs. Only a Thread's thread ends before the program does:
// on any other thread (the GUI thread, a pool's) nothing is run, false is
// returned, and what the thread keeps stays for the process's life.
bool atThreadEnd(std::function<void()> release);

class Thread {
public:
    // Starts work on a thread of its own; started() says whether it did (if
    // not, work was not run and the caller does it).
    explicit Thread(std::function<void()> work);
    ~Thread() { join(); }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    bool started() const { return thread_.joinable(); }
    // Nothing runs on the thread any more: it did not start, or its work
    // returned and what the work held (the function's captures) was let go
    // on it. join() then does not wait.
    bool ended() const { return !thread_.joinable() || ended_.load(std::memory_order_acquire); }
    // Waits for the work to end (nothing when it did not start or was joined).
    void join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

// ------------------------------------------------- threads let end on their own
//
// A thread whose owner goes before its work has ended is handed to the one
// registry below, and nobody waits for it: the registry joins it once it
// has ended. The registry belongs to the program's main thread (the GUI
// thread): its functions are called there only (strict checks stop a
// process that calls them elsewhere), and what a thread leaves behind
// (kept, then) is let go and run there, after the join, never on the
// thread. With an application object, a timer of the main thread looks for
// ended threads every 20 ms while any are left; without one, each call
// below joins those that have ended. When the application object goes (or,
// without one, after main() returns), every thread left is told to stop
// (where its work has a stop flag) and joined; what they leave is then let
// go without its then.

// What a thread let end on its own leaves to the main thread.
struct Leaving {
    // Held until the thread is joined, then let go on the main thread: what
    // the work uses that must not be freed on the thread (a book whose
    // going touches the window's lists), or that must outlive the work.
    std::shared_ptr<void> kept = nullptr;
    // Run on the main thread in a turn of its event loop once the thread
    // has been joined (a preview told that its file is written). Never run
    // from inside letEnd() or threadsLeft().
    std::function<void()> then = nullptr;
    // The work's stop flag: set, the work ends soon (at its next statement,
    // its next page). Set when the application object goes; for a user's
    // file, by endUsersFiles() when it gives the file up. Null: the work
    // has no way to stop and runs to its end.
    std::shared_ptr<std::atomic<bool>> stop = nullptr;
    // The user's file the work writes, as the user knows it (a path, a
    // report's title): the program's exit waits for it (endUsersFiles)
    // while stop is not set. Empty: no file of the user's.
    QString usersFile = QString();
};

// Hands thread over: joined at once when it has ended (kept let go then,
// then run in a later turn), else when it has.
void letEnd(std::unique_ptr<Thread> thread, Leaving leaving = {});
// Threads handed over and not joined yet (those that ended are joined
// first; their then still runs in a later turn).
int threadsLeft();
// Of those, the ones writing a user's file that is still wanted (stop not set).
int usersFilesBeingWritten();
// The program's exit, while its event loop still runs: waits up to waitMs
// for the threads writing a user's file (the events running meanwhile,
// with their then, user input excluded: the screens take no input), then
// sets the stop flag of those still writing and returns their files as
// given. The caller says that it waits, and what was given up.
QStringList endUsersFiles(int waitMs);

// For the main thread's own lists (the work tables' holders): stops the
// process with what's name under strict checks when called on another
// thread while an application object exists.
void checkOnMainThread(const char* what);

class Pool {
public:
    // Starts up to `wanted` threads (those the system gives). At most
    // `queued` tasks wait for a thread; run() waits while that many do.
    Pool(int wanted, size_t queued);
    // Lets the threads finish the tasks given, then joins them.
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // The threads started, or 1 for the caller when none did: the number of
    // distinct `worker` indexes tasks get.
    int size() const { return std::max(1, int(threads_.size())); }
    // Runs task on a thread of the pool, or at once on the caller when the
    // pool has none. worker is the thread's index (0 on the caller), below
    // size(): a task may use state kept for that thread. A task catches what
    // its work throws.
    void run(std::function<void(int worker)> task);

private:
    BoundedQueue<std::function<void(int)>> tasks_;
    std::vector<std::thread> threads_;
};

}  // namespace platform::threads
