#include "platform/threads.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/checks.h"

namespace platform::threads {

namespace {
std::atomic<bool>& allowedFlag() {
    static std::atomic<bool> allowed{true};
    return allowed;
}

// The thread that loads the program (static initialisation runs on it): the
// main thread, the GUI thread's.
const std::thread::id kMainThread = std::this_thread::get_id();
// The releases of the calling Thread's thread (null on any other thread).
thread_local std::vector<std::function<void()>>* threadEndings = nullptr;
}  // namespace

void setThreadsAllowed(bool allowed) { allowedFlag() = allowed; }
bool threadsAllowed() { return allowedFlag(); }

Thread::Thread(std::function<void()> work) {
    if (!threadsAllowed()) return;
    try {
        thread_ = std::thread([this, work = std::move(work)]() mutable {
            std::vector<std::function<void()>> endings;
            threadEndings = &endings;
            work();
            threadEndings = nullptr;
            // What the work holds goes here, then what it asked to be
            // released at the thread's end (last given first), before
            // ended() says so.
            work = nullptr;
            for (auto it = endings.rbegin(); it != endings.rend(); ++it) (*it)();
            endings.clear();
            ended_.store(true, std::memory_order_release);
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

void checkOnMainThread(const char* what) {
    if (std::this_thread::get_id() != kMainThread && strictChecks())
        qFatal("%s is called on a thread other than the main thread", what);
}

// ------------------------------------------------- threads let end on their own

namespace {

struct LeftThread {
    std::unique_ptr<Thread> thread;
    Leaving leaving;
    bool joined = false;  // its then still to run
};

struct LeftThreads {
    std::vector<LeftThread> all;
    bool ticking = false;      // a look is due from the main thread's timer
    bool postRoutine = false;  // joinAllLeft is to run when the application object goes
    ~LeftThreads() { joinAll(); }

    // Every thread told to stop and joined; what they leave goes without its then.
    void joinAll() {
        std::vector<LeftThread> left = std::move(all);
        all.clear();
        for (LeftThread& t : left)
            if (t.leaving.stop) t.leaving.stop->store(true, std::memory_order_relaxed);
        for (LeftThread& t : left) t.thread->join();
    }
};

LeftThreads& leftThreads() {
    static LeftThreads left;
    return left;
}

bool stillWanted(const LeftThread& t) {
    return !t.leaving.usersFile.isEmpty() &&
           !(t.leaving.stop && t.leaving.stop->load(std::memory_order_relaxed));
}

// Joins the threads that have ended: those without a then go (what they
// kept with them), the others stay until their then has run.
void joinEnded() {
    std::vector<LeftThread>& all = leftThreads().all;
    std::vector<LeftThread> gone;
    for (size_t i = 0; i < all.size();) {
        LeftThread& t = all[i];
        if (!t.joined && t.thread->ended()) {
            t.thread->join();
            t.joined = true;
        }
        if (t.joined && !t.leaving.then) {
            gone.push_back(std::move(t));
            all.erase(all.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
    // What they kept goes with gone, once the list is whole again.
}

// Runs the then of each joined thread, one at a time: a then may run an
// event loop of its own (a message box), in which this runs again.
void runThens() {
    for (;;) {
        std::vector<LeftThread>& all = leftThreads().all;
        const auto it = std::find_if(all.begin(), all.end(), [](const LeftThread& t) { return t.joined; });
        if (it == all.end()) return;
        LeftThread done = std::move(*it);
        all.erase(it);
        if (done.leaving.then) done.leaving.then();
    }
}

void lookForEnded();

// Another look in 20 ms while threads are left, from the main thread's event loop.
void lookLater() {
    LeftThreads& left = leftThreads();
    if (left.all.empty() || left.ticking || !QCoreApplication::instance()) return;
    left.ticking = true;
    QTimer::singleShot(20, QCoreApplication::instance(), [] { lookForEnded(); });
}

void lookForEnded() {
    leftThreads().ticking = false;
    joinEnded();
    runThens();
    lookLater();
}

}  // namespace

void letEnd(std::unique_ptr<Thread> thread, Leaving leaving) {
    checkOnMainThread("letEnd");
    LeftThreads& left = leftThreads();
    if (thread) left.all.push_back({std::move(thread), std::move(leaving)});
    joinEnded();
    if (QCoreApplication::instance() && !left.postRoutine) {
        // Before the statics go (the drawing threads' pool, the work
        // tables' lease), while what the threads use still stands.
        left.postRoutine = true;
        qAddPostRoutine([] {
            leftThreads().postRoutine = false;
            leftThreads().ticking = false;
            leftThreads().joinAll();
        });
    }
    lookLater();
}

int threadsLeft() {
    checkOnMainThread("threadsLeft");
    joinEnded();
    lookLater();
    return int(leftThreads().all.size());
}

int usersFilesBeingWritten() {
    checkOnMainThread("usersFilesBeingWritten");
    const std::vector<LeftThread>& all = leftThreads().all;
    return int(std::count_if(all.begin(), all.end(), stillWanted));
}

QStringList endUsersFiles(int waitMs) {
    checkOnMainThread("endUsersFiles");
    if (usersFilesBeingWritten() > 0 && QCoreApplication::instance()) {
        QEventLoop loop;
        QTimer deadline, poll;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
            lookForEnded();
            if (usersFilesBeingWritten() == 0) loop.quit();
        });
        deadline.start(std::max(0, waitMs));
        poll.start(20);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Those that ended meanwhile have their then; the others are given up.
    lookForEnded();
    QStringList givenUp;
    for (LeftThread& t : leftThreads().all) {
        if (!stillWanted(t) || !t.leaving.stop) continue;
        t.leaving.stop->store(true, std::memory_order_relaxed);
        givenUp << t.leaving.usersFile;
    }
    return givenUp;
}

}  // namespace platform::threads
