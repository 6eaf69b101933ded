#include "platform/threads.h"

#include <atomic>
#include <system_error>
#include <vector>

namespace platform::threads {

namespace {
std::atomic<bool>& allowedFlag() {
    static std::atomic<bool> allowed{true};
    return allowed;
}

// The releases of the calling Thread's thread (null on any other thread).
thread_local std::vector<std::function<void()>>* threadEndings = nullptr;
}  // namespace

void setThreadsAllowed(bool allowed) { allowedFlag() = allowed; }
bool threadsAllowed() { return allowedFlag(); }

Thread::Thread(std::function<void()> work) {
    if (!threadsAllowed()) return;
    try {
        thread_ = std::thread([work = std::move(work)] {
            std::vector<std::function<void()>> endings;
            threadEndings = &endings;
            work();
            threadEndings = nullptr;
            for (auto it = endings.rbegin(); it != endings.rend(); ++it) (*it)();
        });
    } catch (const std::system_error&) {
        // No thread: started() is false and the caller does the work.
    }
}

bool atThreadEnd(std::function<void()> release) {
    if (!threadEndings) return false;
    threadEndings->push_back(std::move(release));
    return true;
}

Pool::Pool(int wanted, size_t queued) : tasks_(queued) {
    for (int i = 0; i < wanted && threadsAllowed(); ++i) {
        try {
            threads_.emplace_back([this, i] {
                while (std::optional<std::function<void(int)>> task = tasks_.pop()) (*task)(i);
            });
        } catch (const std::system_error&) {
            break;  // the threads started so far do the work
        }
    }
}

Pool::~Pool() {
    tasks_.close();
    for (std::thread& t : threads_) t.join();
}

void Pool::run(std::function<void(int)> task) {
    if (threads_.empty()) {
        task(0);
        return;
    }
    tasks_.push(std::move(task));  // open until the pool goes
}

}  // namespace platform::threads
