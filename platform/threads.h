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
// Every wait is on a std::mutex and std::condition_variable, which
// ThreadSanitizer sees.

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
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
    // Waits for the work to end (nothing when it did not start or was joined).
    void join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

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
