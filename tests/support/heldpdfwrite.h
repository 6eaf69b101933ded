#pragma once
// A PDF's pages held as they are drawn (through the PDF writer's drawing
// hook): a write that draws a page while the object lives waits until the
// test releases it. Header only; the hook goes with the object, once every
// PDF write on a thread has ended and told its outcome.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/pdffile.h"
#include "platform/reportengine.h"

namespace testenv {

class HeldPdfWrite {
public:
    HeldPdfWrite() {
        platform::report::PdfFile::setDrawingHook([this] {
            drawing = true;
            while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    ~HeldPdfWrite() {
        released = true;
        QElapsedTimer t;
        t.start();
        while (platform::report::Preview::pdfWritesRunning() > 0 && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        platform::report::PdfFile::setDrawingHook({});
    }
    HeldPdfWrite(const HeldPdfWrite&) = delete;
    HeldPdfWrite& operator=(const HeldPdfWrite&) = delete;

    std::atomic<bool> drawing{false};   // a page is being drawn
    std::atomic<bool> released{false};  // the drawing goes on
};

}  // namespace testenv
