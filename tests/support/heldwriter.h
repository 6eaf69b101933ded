#pragma once
// A work table's writer held at work by the test (through the writers' hook,
// ledger/books/worktables.h): a writer thread that runs its statements while
// the object lives waits inside them until the test releases it, or until it
// is told to stop; a stopped one then waits until the test lets it end, so
// that a test sees for certain whether whoever stopped it waited for it.
// Header only; the hook goes with the object, once every writer has ended.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "ledger/books/worktables.h"
#include "platform/threads.h"

namespace testenv {

class HeldWriter {
public:
    using SetHook = void (*)(std::function<void(const std::atomic<bool>& stop)>);

    // setHook: the hook the writer calls (a ledger's monthly totals on their
    // thread: SetLedgerTotalsHook).
    explicit HeldWriter(SetHook setHook = SetWorkTableWriterHook) : setHook_(setHook) {
        setHook_([this](const std::atomic<bool>& stop) {
            writing = true;
            while (!released && !stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!stop.load()) return;
            stopSeen = true;
            while (!mayEnd) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    ~HeldWriter() {
        released = true;
        mayEnd = true;
        waitForWriters();
        setHook_({});
    }
    HeldWriter(const HeldWriter&) = delete;
    HeldWriter& operator=(const HeldWriter&) = delete;

    // Every writer ended and joined, the event loop running meanwhile; false
    // after ms milliseconds.
    static bool waitForWriters(int ms = 60000) {
        QElapsedTimer t;
        t.start();
        while (WorkTablesBeingWritten() || platform::threads::threadsLeft() > 0) {
            if (t.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::atomic<bool> writing{false};   // a writer ran its statements
    std::atomic<bool> released{false};  // writers go on
    std::atomic<bool> stopSeen{false};  // a writer was told to stop
    std::atomic<bool> mayEnd{false};    // a stopped writer goes on to its rollback

private:
    SetHook setHook_;
};

}  // namespace testenv
