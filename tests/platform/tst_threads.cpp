// The thread tools: a queue that holds back its giver when full and ends its
// taker by close or by error, a thread that may not start, a pool that
// finishes its tasks and joins its threads when it goes, and the registry of
// threads let end on their own with the exit's wait for the users' files. A pool or thread
// that gets no thread runs in a child process of its own, so that an abort
// fails the case instead of the run.

#include "platform/threads.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QTimer>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace platform::threads;

class TestThreads : public QObject {
    Q_OBJECT

private slots:
    // Items come out in order; after close the queued ones still do, then
    // nothing, and a push is refused; after fail the queued ones, then the
    // error, every time.
    void queueEnds() {
        BoundedQueue<int> closed(4);
        QVERIFY(closed.push(1));
        QVERIFY(closed.push(2));
        closed.close();
        QVERIFY(!closed.push(3));
        QCOMPARE(closed.pop(), std::optional<int>(1));
        QCOMPARE(closed.pop(), std::optional<int>(2));
        QCOMPARE(closed.pop(), std::nullopt);

        BoundedQueue<int> failed(4);
        QVERIFY(failed.push(1));
        failed.fail(std::make_exception_ptr(std::runtime_error("disk full")));
        failed.fail(std::make_exception_ptr(std::runtime_error("a later error")));
        QVERIFY(!failed.push(2));
        QCOMPARE(failed.pop(), std::optional<int>(1));
        for (int i = 0; i < 2; ++i) {
            try {
                failed.pop();
                QFAIL("no error");
            } catch (const std::runtime_error& e) {
                QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("disk full"));
            }
        }
    }

    // A giver waits while the queue is full and goes on as the taker takes;
    // a taker waiting on an empty queue is woken by close.
    void queueBoundAndWakes() {
        BoundedQueue<int> queue(2);
        std::atomic<int> given{0};
        {
            Thread giver([&] {
                for (int i = 0; i < 100; ++i) {
                    if (!queue.push(i)) return;
                    ++given;
                }
                queue.close();
            });
            QVERIFY(giver.started());
            QTest::qWait(50);
            QVERIFY(given <= 2);  // held back: nothing has been taken
            for (int i = 0; i < 100; ++i) QCOMPARE(queue.pop(), std::optional<int>(i));
            QCOMPARE(queue.pop(), std::nullopt);
        }
        QCOMPARE(given.load(), 100);

        BoundedQueue<int> empty(1);
        std::optional<int> got = 7;
        Thread taker([&] { got = empty.pop(); });
        QVERIFY(taker.started());
        empty.close();
        taker.join();
        QCOMPARE(got, std::nullopt);
    }

    // Every task runs once, each on a worker index below size(); the tasks
    // still queued when the pool goes are run before its threads are joined.
    void poolRunsEveryTask() {
        std::atomic<int> ran{0};
        std::mutex mutex;
        std::set<int> workers;
        int size = 0;
        {
            Pool pool(3, 2);
            size = pool.size();
            QCOMPARE(size, 3);
            for (int i = 0; i < 200; ++i) {
                pool.run([&](int worker) {
                    {
                        std::lock_guard lock(mutex);
                        workers.insert(worker);
                    }
                    ++ran;
                });
            }
        }
        QCOMPARE(ran.load(), 200);
        QVERIFY(!workers.empty() && *workers.begin() >= 0 && *workers.rbegin() < size);
    }

    // A thread let end on its own is joined once it has ended: what it kept
    // is let go, and its then runs once, on the main thread, in a later turn
    // (never inside letEnd, also for a thread that ended before).
    void letEndJoinsOnTheMainThread() {
        const std::thread::id mainThread = std::this_thread::get_id();
        std::atomic<bool> go{false};
        std::thread::id freedOn, thenOn;
        int thens = 0;
        letEnd(std::make_unique<Thread>([&go] {
                   while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
               }),
               {.kept = std::shared_ptr<void>(nullptr,
                                              [&freedOn](void*) { freedOn = std::this_thread::get_id(); }),
                .then = [&] {
                    ++thens;
                    thenOn = std::this_thread::get_id();
                }});
        QCOMPARE(threadsLeft(), 1);
        go = true;
        QTRY_COMPARE(threadsLeft(), 0);
        QCOMPARE(thens, 1);
        QVERIFY(thenOn == mainThread && freedOn == mainThread);

        auto ended = std::make_unique<Thread>([] {});
        while (!ended->ended()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        letEnd(std::move(ended), {.then = [&thens] { ++thens; }});
        QCOMPARE(thens, 1);
        QTRY_COMPARE(thens, 2);
    }

    // The exit waits for the users' files still written, the event loop
    // running: one that ends in time is not named; one that does not end in
    // time is told to stop and named; one given up before (its stop set) is
    // neither waited for nor named.
    void exitWaitsForUsersFiles() {
        std::atomic<bool> release{false};
        const auto until = [](const std::atomic<bool>& a, const std::atomic<bool>& b) {
            while (!a && !b) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        auto inTime = std::make_shared<std::atomic<bool>>(false);
        auto late = std::make_shared<std::atomic<bool>>(false);
        auto dropped = std::make_shared<std::atomic<bool>>(true);
        bool inTimeTold = false;
        letEnd(std::make_unique<Thread>([&, inTime] { until(release, *inTime); }),
               {.then = [&inTimeTold] { inTimeTold = true; },
                .stop = inTime,
                .usersFile = QStringLiteral("a.pdf")});
        letEnd(std::make_unique<Thread>([&, late] { until(*late, *late); }),
               {.stop = late, .usersFile = QStringLiteral("b.pdf")});
        letEnd(std::make_unique<Thread>([&] { until(release, release); }),
               {.stop = dropped, .usersFile = QStringLiteral("c.pdf")});
        QCOMPARE(usersFilesBeingWritten(), 2);
        QTimer::singleShot(50, [&release] { release = true; });
        QCOMPARE(endUsersFiles(1000), QStringList{QStringLiteral("b.pdf")});
        QVERIFY(inTimeTold && !*inTime);
        QVERIFY(*late);
        QTRY_COMPARE(threadsLeft(), 0);
    }

    // What a Thread's work hands to atThreadEnd runs on that thread after the
    // work, the last given first; on any other thread (this one, a pool's)
    // nothing is taken.
    void releasesRunWhenTheThreadEnds() {
        std::vector<int> order;
        bool given = true, afterWork = false, sameThread = true;
        Thread thread([&] {
            const std::thread::id self = std::this_thread::get_id();
            for (int i = 1; i <= 2; ++i) {
                given = given && atThreadEnd([&, i, self] {
                            order.push_back(i);
                            sameThread = sameThread && std::this_thread::get_id() == self;
                        });
            }
            afterWork = order.empty();
        });
        thread.join();
        QVERIFY(given && afterWork && sameThread);
        QCOMPARE(order, (std::vector<int>{2, 1}));
        QVERIFY(!atThreadEnd([] {}));
        std::atomic<bool> taken{true};
        {
            Pool pool(1, 1);
            pool.run([&](int) { taken = atThreadEnd([] {}); });
        }
        QVERIFY(!taken);
    }

    // Without threads a thread reports that it did not start (its work not
    // run) and a pool runs each task at once on the caller, as worker 0.
    void withoutThreads() {
        const pid_t child = ::fork();
        if (child == 0) {
            setThreadsAllowed(false);
            bool ranThread = false;
            Thread thread([&] { ranThread = true; });
            thread.join();
            int ranOn = -1;
            {
                Pool pool(4, 1);
                if (pool.size() != 1) ::_exit(2);
                pool.run([&](int worker) { ranOn = worker; });
                if (ranOn != 0) ::_exit(3);  // run before run() returned
            }
            ::_exit(!thread.started() && !ranThread ? 0 : 4);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFEXITED(status), "the child was ended by a signal");
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

QTEST_GUILESS_MAIN(TestThreads)
#include "tst_threads.moc"
