// The preview of every registered report settles at the usual screen sizes in
// each fit mode: a fit that the vertical scroll bar would undo (the bar shown,
// the page narrowed, the bar no longer needed, the page widened again) must not
// repeat, so the event loop goes idle after a few relayouts. And its keys:
// Home, End and the zoom keys.

#include <QAction>
#include <QScrollBar>
#include <QtTest>

#include "app/startup.h"
#include "gui/common/reportprinter.h"
#include "kernel/globals.h"
#include "platform/msgbox.h"
#include "platform/reportengine.h"
#include "support/chartlistfixture.h"
#include "support/testenv.h"

using platform::report::PageView;
using platform::report::Preview;

namespace {

// Counts the view's relayouts: its viewport's resizes and its vertical bar's
// showing and hiding. A view that does not settle is stopped after many (its
// bars switched off), so that the test fails with the count rather than
// spinning in the event loop.
class Relayouts : public QObject {
public:
    explicit Relayouts(PageView* view) : view_(view) {
        view->viewport()->installEventFilter(this);
        view->verticalScrollBar()->installEventFilter(this);
    }
    int count = 0;
    static constexpr int kStopAfter = 200;
    // Counts from here on towards the stop.
    void startWindow() { stoppedAt_ = count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((watched == view_->viewport() && event->type() == QEvent::Resize) ||
            (watched == view_->verticalScrollBar() &&
             (event->type() == QEvent::Show || event->type() == QEvent::Hide))) {
            if (++count - stoppedAt_ > kStopAfter) {
                stoppedAt_ = count;
                view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            }
        }
        return false;
    }
    int stoppedAt_ = 0;

private:
    PageView* view_;
};

// A document of its own in the orientation, with the given number of pages.
std::shared_ptr<platform::report::PagedReport> pages(platform::report::Orientation orientation, int count) {
    using namespace platform::report;
    Document doc;
    doc.name = QStringLiteral("R_FIT");
    doc.title = QStringLiteral("合わせ");
    doc.orientation = orientation;
    for (int p = 0; p < count; ++p) {
        FormPage page;
        page.texts.push_back({QRectF(20, 40, 100, 10), QStringLiteral("%1 ページ").arg(p + 1)});
        doc.formPages.push_back(page);
    }
    return PagedReport::of(doc);
}

}  // namespace

class TestPreviewFit : public QObject {
    Q_OBJECT

    std::unique_ptr<testenv::ShippedDb> db_;

    // Resizes the preview to w×h and counts the relayouts until the event
    // loop has nothing more to do for it: false when they do not end.
    static bool settles(Preview* preview, Relayouts& relayouts, int w, int h, QString* why) {
        if (preview->pageView()->verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded) {
            preview->pageView()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
        }
        relayouts.startWindow();
        const int before = relayouts.count;
        preview->resize(w, h);
        for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
        const int settled = relayouts.count;
        for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
        if (relayouts.count != settled || settled - before > 6) {
            *why = QStringLiteral("%1x%2: %3 relayouts, then %4 more").arg(w).arg(h).arg(settled - before).arg(
                relayouts.count - settled);
            return false;
        }
        return true;
    }

    // Every fit mode at the four screen sizes, and (sweep) at window heights
    // below each (title bars and panels take some of the screen), so that the
    // height at which the bar would come and go is met in every orientation.
    static void checkEverySize(Preview* preview, const QString& what, bool sweep = true) {
        PageView* view = preview->pageView();
        Relayouts relayouts(view);
        const QList<QSize> screens = {{800, 600}, {1024, 768}, {1280, 1024}, {1366, 768}};
        for (const PageView::Fit fit : {PageView::Fit::Width, PageView::Fit::Page, PageView::Fit::None}) {
            view->setFit(fit);
            for (const QSize& screen : screens) {
                const int lowest =
                    fit == PageView::Fit::None || !sweep ? screen.height() : screen.height() - 100;
                for (int h = screen.height(); h >= lowest; h -= 6) {
                    QString why;
                    QVERIFY2(settles(preview, relayouts, screen.width(), h, &why),
                             qPrintable(what + QStringLiteral(", fit %1: ").arg(int(fit)) + why));
                    if (fit == PageView::Fit::Width) QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
                }
            }
            // Fitting again is idempotent: the same size gives the same page.
            if (fit != PageView::Fit::None) {
                const int before = relayouts.count;
                view->setFit(fit);
                for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
                QCOMPARE(relayouts.count, before);
            }
        }
    }

private slots:
    void initTestCase() {
        testenv::isolate();
        PrepareProgram();
        db_ = testenv::ShippedDb::open();
        QVERIFY(db_);
        chartlistfixture::fill(db_->connection());
    }

    void cleanup() {
        for (Preview* p : Preview::openPreviews()) delete p;
    }

    // Every report's preview at the four screen sizes in each fit mode. The
    // engine lays every report out on A4 in one of the two orientations, so
    // the heights below each screen size are swept once per orientation and
    // length (one page, two, many) in the table below rather than for each
    // report again: the run stays short under the sanitizer on a busy machine.
    void everyRegisteredReportSettles() {
        const QStringList names = RegisteredReports();
        QVERIFY(names.size() >= 12);
        for (const QString& name : names) {
            platform::ScriptedMsgBox box;
            std::shared_ptr<const platform::report::PagedReport> report = PageReport(name);
            QVERIFY2(report, qPrintable(name + QStringLiteral(": ") + (box.count() ? box.last().text : QString())));
            auto* preview = new Preview(report, {});
            preview->show();
            checkEverySize(preview, name, false);
            delete preview;
            if (QTest::currentTestFailed()) return;
        }
    }

    // Either orientation with one page (the one that fits without a bar at
    // one size and not at another), two, and many: the heights swept.
    void everyOrientationAndLengthSettles_data() {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("count");
        for (const int count : {1, 2, 30}) {
            QTest::addRow("portrait, %d pages", count) << int(platform::report::Orientation::Portrait) << count;
            QTest::addRow("landscape, %d pages", count) << int(platform::report::Orientation::Landscape) << count;
        }
    }
    void everyOrientationAndLengthSettles() {
        QFETCH(int, orientation);
        QFETCH(int, count);
        auto report = pages(platform::report::Orientation(orientation), count);
        QVERIFY(report);
        QCOMPARE(report->pageCount(), count);
        auto* preview = new Preview(report, {});
        preview->show();
        checkEverySize(preview, QString::fromLatin1(QTest::currentDataTag()));
        delete preview;
    }

    // Home and End go to the first and last page, Ctrl with + and - zoom.
    void keysPageAndZoom() {
        auto report = pages(platform::report::Orientation::Portrait, 5);
        auto* preview = new Preview(report, {});
        preview->resize(1024, 700);
        preview->show();
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        preview->activateWindow();
        PageView* view = preview->pageView();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_End);
        QCOMPARE(view->currentPage(), 4);
        QTest::keyClick(view, Qt::Key_Home);
        QCOMPARE(view->currentPage(), 0);
        QCOMPARE(view->verticalScrollBar()->value(), 0);

        const auto pageWidth = [&] { return view->horizontalScrollBar()->maximum() + view->viewport()->width(); };
        const int fitted = pageWidth();
        QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(view->fit(), PageView::Fit::None);
        const int larger = pageWidth();
        QVERIFY2(larger > fitted, qPrintable(QStringLiteral("%1 -> %2").arg(fitted).arg(larger)));
        QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
        QVERIFY(view->horizontalScrollBar()->maximum() == 0);
        delete preview;
    }
};

QTEST_MAIN(TestPreviewFit)
#include "tst_previewfit.moc"
