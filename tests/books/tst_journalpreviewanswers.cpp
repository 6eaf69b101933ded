// The journal book's 表示 on a generated year goes on answering while its
// work table is written and its pages are cut: an event posted at any moment
// is answered after at most one slice of that work, never after the whole
// of it; the caption stands until the preview opens, the hourglass until
// the book is whole. A second 表示 while the first preview's pages are cut
// waits for those; closing the preview ends its work at once, whatever
// its table's writer is doing, and leaves the table as it was; the last page
// pressed while the table is written waits with the window answering.

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QtTest>

#include "app/startup.h"
#include "bench/gen_company_year.h"
#include "gui/books/prtSiwakeNikki.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/books/journalbook.h"
#include "ledger/books/worktables.h"
#include "ledger/core/context.h"
#include "platform/msgbox.h"
#include "platform/reportengine.h"
#include "reports/reportregistry.h"
#include "support/busyseen.h"
#include "support/currentcompany.h"
#include "support/heldwriter.h"
#include "support/testenv.h"

namespace {

// Enough lines for many slices; few enough for a test.
constexpr int kLines = 120000;

bool hourglass() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

platform::report::Preview* onlyPreview() {
    const auto previews = platform::report::Preview::openPreviews();
    return previews.size() == 1 ? previews.first() : nullptr;
}

// The journal book's work table and header row, as one text.
QString journalTables() {
    QString all;
    for (const char* sql : {"SELECT * FROM T_SIALL_OUT ORDER BY rowid", "SELECT * FROM T_PRINTKOMOKU"}) {
        const auto rows = gcnKaikei->query(QString::fromLatin1(sql));
        if (!rows) return QStringLiteral("(unreadable)");
        for (const platform::Row& r : *rows) {
            for (int c = 0; c < r.size(); ++c) all += r.text(c) + QLatin1Char('|');
            all += QLatin1Char('\n');
        }
    }
    return all;
}

// A page's rows as text, every cell.
QString pageText(const platform::report::PagedReport& report, int page) {
    QStringList lines;
    for (const platform::report::Row& r : report.tableRows(page)) {
        QStringList cells{QString::number(int(r.kind)), r.text};
        for (const platform::report::Cell& c : r.cells)
            cells << (c.isAmount() ? QStringLiteral("#%1").arg(c.amount().raw()) : c.text());
        lines << cells.join(QLatin1Char('|'));
    }
    return lines.join(QLatin1Char('\n'));
}

// Nothing holds a lock on the database: a write begins at once.
bool nothingLocked() {
    const bool ok = gcnKaikei->exec(QStringLiteral("PRAGMA busy_timeout = 0")) &&
                    gcnKaikei->exec(QStringLiteral("BEGIN IMMEDIATE")) &&
                    gcnKaikei->exec(QStringLiteral("ROLLBACK"));
    return gcnKaikei->exec(QStringLiteral("PRAGMA busy_timeout = 5000")) && ok;
}

}  // namespace

class TestJournalPreviewAnswers : public QObject {
    Q_OBJECT

    std::unique_ptr<testenv::ShippedDb> db_;
    std::unique_ptr<QWidget> menu_;

    QPointer<prtSiwakeNikki> openScreen() {
        QPointer<prtSiwakeNikki> screen = new prtSiwakeNikki;
        screen->showFrom(menu_.get());
        QCoreApplication::processEvents();
        return screen;
    }

private slots:
    void initTestCase() {
        testenv::isolate();
        PrepareProgram();
        SwitchSession({.name = QStringLiteral("ベンチ商店")});
        db_ = testenv::ShippedDb::open();
        QVERIFY(db_);
        bench::CompanyYearOptions options;
        options.lines = kLines;
        QVERIFY(bench::generateCompanyYear(db_->connection(), options));
        QVERIFY(testenv::MakeCompanyCurrent(options.cid));
        menu_ = std::make_unique<QWidget>();
        menu_->show();
    }

    void cleanupTestCase() {
        SwitchSession({.name = QString()});
    }

    void cleanup() {
        for (platform::report::Preview* p : platform::report::Preview::openPreviews()) delete p;
        QCoreApplication::processEvents();
    }

    void answersWhileTheBookIsBuilt() {
        platform::ScriptedMsgBox box;
        QPointer<prtSiwakeNikki> screen = openScreen();
        screen->cmdHyouji->click();
        // The caption stands until the preview opens, which it does at its
        // first page before the work table is whole.
        QVERIFY(screen->lblMessage->isVisible() || onlyPreview());
        if (!onlyPreview()) QCOMPARE(screen->lblMessage->text(), QStringLiteral("仕訳日記帳作成中！！"));

        // A probe after each answer until the book is whole; the pages cut
        // while a probe waited tell how much work came before its answer.
        busyseen::Probe probe;
        int whileBuilt = 0, afterFirstPage = 0, mostPagesWaited = 0;
        bool hourglassThroughout = true, captionUntilOpen = true, statusShown = false, earlyPage = false;
        const auto whole = [] {
            platform::report::Preview* p = onlyPreview();
            return p && p->report().complete();
        };
        while (!whole()) {
            if (!hourglass()) hourglassThroughout = false;
            platform::report::Preview* preview = onlyPreview();
            if (!preview && !screen->lblMessage->isVisible()) captionUntilOpen = false;
            if (preview && preview->status().startsWith(QStringLiteral("ページ作成中"))) statusShown = true;
            const int before = preview ? preview->previewPageCount() : 0;
            probe.answered = false;
            QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
            while (!probe.answered) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (preview && preview->status().startsWith(QStringLiteral("仕訳日記帳を書き込み中"))) earlyPage = true;
            if (!preview || preview->status().startsWith(QStringLiteral("仕訳日記帳を書き込み中"))) {
                ++whileBuilt;
            } else if (platform::report::Preview* now = onlyPreview(); now == preview) {
                ++afterFirstPage;
                mostPagesWaited = std::max(mostPagesWaited, now->previewPageCount() - before);
            }
            if (box.count() > 0) break;
        }
        QCOMPARE(box.count(), 0);
        platform::report::Preview* preview = onlyPreview();
        QVERIFY(preview);
        const int pages = preview->previewPageCount();
        qInfo("%d answers while the table was written, %d after the first page; %d pages, at most %d cut"
              " before an answer",
              whileBuilt, afterFirstPage, pages, mostPagesWaited);
        QVERIFY(whileBuilt >= 1);
        // The first page was shown while the work table was still written.
        QVERIFY(earlyPage);
        // The pages come in many slices, and an answer never waits for more
        // than one of them: cutting them in one turn would be every page.
        QVERIFY2(afterFirstPage >= 4, qPrintable(QString::number(afterFirstPage)));
        QVERIFY2(mostPagesWaited * 4 < pages, qPrintable(QStringLiteral("%1 of %2").arg(mostPagesWaited).arg(pages)));
        QVERIFY(hourglassThroughout);
        QVERIFY(captionUntilOpen);
        QVERIFY(statusShown);
        QCoreApplication::processEvents();
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!screen->lblMessage->isVisible());
        QVERIFY(preview->status().isEmpty());
        QVERIFY(preview->report().rowCount() >= kLines);
        delete screen;
    }

    // A second 表示 while the first preview's pages are still cut: the
    // press returns at once, and the second starts once the first has read
    // the rest of the table at its own pace, before the table is written
    // again; closing the second preview ends its work and
    // its hourglass.
    // The program's connection never waits for a lock meanwhile: a read that
    // met a work table's writer would fail at once.
    void aSecondPreviewFinishesTheFirst() {
        platform::ScriptedMsgBox box;
        QVERIFY(gcnKaikei->exec(QStringLiteral("PRAGMA busy_timeout = 0")));
        QPointer<prtSiwakeNikki> screen = openScreen();
        screen->cmdHyouji->click();
        // Waited for turn by turn: a timed wait would let the pages run on.
        while (!onlyPreview()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QPointer<platform::report::Preview> first = onlyPreview();
        QVERIFY(!first->report().complete());
        const int pagesBefore = first->previewPageCount();
        // The press returns at once; the second preview starts once the
        // first's table is written, and opens with the first whole.
        screen->cmdHyouji->click();
        while (platform::report::Preview::openPreviews().size() < 2 && box.count() == 0 && first)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCOMPARE(box.count(), 0);
        QVERIFY(first);
        QVERIFY(first->report().complete());
        QVERIFY(first->previewPageCount() > pagesBefore);
        QVERIFY(first->status().isEmpty());
        QPointer<platform::report::Preview> second = platform::report::Preview::openPreviews().last();
        QVERIFY(!second->report().complete());
        second->close();
        QTRY_VERIFY(!second);
        QCoreApplication::processEvents();
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(first->previewPageCount(), first->report().pageCount());
        QVERIFY(gcnKaikei->exec(QStringLiteral("PRAGMA busy_timeout = 5000")));
        QCOMPARE(box.count(), 0);
        delete screen;
    }

    // The preview closed (Escape) while its work table is written: the close
    // returns while the writer is still held at work (nothing waits for it),
    // the writer is stopped and rolls back on its own thread, the tables stay
    // as the build before left them, and nothing stays locked. A 表示
    // pressed while the stopped writer has not ended returns at once too and
    // opens its preview once the writer has ended; leaving the screen before
    // then ends that work. A later preview then shows the whole book.
    void closeWhileTheTableIsWritten() {
        platform::ScriptedMsgBox box;
        const LedgerContext ctx = CurrentLedgerContext();
        const auto vouchers = ListJournalVouchers(ctx);
        QVERIFY(vouchers && !vouchers->empty());
        QVERIFY(BuildSiwakeNikki(ctx, JournalRangeOf(vouchers->front(), vouchers->front())));
        const QString before = journalTables();
        QVERIFY(before.count(QLatin1Char('\n')) > 1);
        {
            testenv::HeldWriter held;
            QPointer<prtSiwakeNikki> screen = openScreen();
            screen->cmdHyouji->click();
            QPointer<platform::report::Preview> preview = onlyPreview();
            QVERIFY(preview && !preview->report().complete());
            QTRY_VERIFY(held.writing);
            QElapsedTimer closing;
            closing.start();
            QTest::keyClick(preview, Qt::Key_Escape);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const qint64 closed = closing.elapsed();
            QVERIFY(!preview);
            // Returned before the writer ended: it is still held.
            QVERIFY(WorkTablesBeingWritten());
            qInfo("the close took %lld ms", closed);
            QVERIFY2(closed < 1000, qPrintable(QString::number(closed)));
            QTRY_VERIFY(held.stopSeen);

            // 表示 again while the stopped writer rolls back: the press
            // returns at once and the preview waits for the writer.
            closing.restart();
            screen->cmdHyouji->click();
            qInfo("表示 while the writer ends took %lld ms", qint64(closing.elapsed()));
            QVERIFY(platform::report::Preview::openPreviews().isEmpty());
            QVERIFY(WorkTablesBeingWritten());
            // Leaving the screen ends that work, also at once.
            delete screen;
            held.mayEnd = true;
            QVERIFY(testenv::HeldWriter::waitForWriters());
            QCoreApplication::processEvents();
            QVERIFY(platform::report::Preview::openPreviews().isEmpty());
        }
        QCOMPARE(journalTables(), before);
        QVERIFY(nothingLocked());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(box.count(), 0);

        // A later preview reads the whole book.
        QPointer<prtSiwakeNikki> screen = openScreen();
        screen->cmdHyouji->click();
        QTRY_VERIFY_WITH_TIMEOUT(onlyPreview() && onlyPreview()->report().complete(), 120000);
        QVERIFY(onlyPreview()->report().rowCount() >= kLines);
        QVERIFY(testenv::HeldWriter::waitForWriters());
        QVERIFY(nothingLocked());
        QCOMPARE(box.count(), 0);
        delete screen;
    }

    // 最終ページ pressed while the work table is written: the press returns
    // at once with the buttons that wait disabled; the window answers (a
    // timer's ticks keep coming) while the table is written and the pages
    // are cut; then the last page shows, and it is the last page of the
    // book printed from the table the build wrote. The toolbar's buttons
    // stay where they were while the page counter grows.
    void lastPageWhileTheTableIsWritten() {
        platform::ScriptedMsgBox box;
        testenv::HeldWriter held;
        QPointer<prtSiwakeNikki> screen = openScreen();
        screen->cmdHyouji->click();
        QPointer<platform::report::Preview> preview = onlyPreview();
        QVERIFY(preview && !preview->report().complete());
        QTRY_VERIFY(held.writing);
        auto* last = preview->findChild<QAction*>(QStringLiteral("actionLastPage"));
        auto* print = preview->findChild<QAction*>(QStringLiteral("actionPrint"));
        auto* pdf = preview->findChild<QAction*>(QStringLiteral("actionSaveAsPdf"));
        // Where the buttons stand while the page counter reads " / … ".
        auto* bar = preview->findChild<QToolBar*>();
        auto* zoomOut = preview->findChild<QAction*>(QStringLiteral("zoomOutAction"));
        const QRect lastAt = bar->widgetForAction(last)->geometry(),
                    zoomAt = bar->widgetForAction(zoomOut)->geometry();
        QCOMPARE(preview->findChild<QLabel*>(QStringLiteral("pageCount"))->text(), QStringLiteral(" / … "));
        last->trigger();
        QVERIFY(preview->actionWaiting());
        QVERIFY(!last->isEnabled() && !print->isEnabled() && !pdf->isEnabled());
        QVERIFY(WorkTablesBeingWritten());

        // Ticks every 10 ms; the writer goes on after the 20th.
        QTimer tick;
        tick.setInterval(10);
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        int ticks = 0;
        connect(&tick, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceTick.restart());
            if (++ticks == 20) held.released = true;
        });
        sinceTick.start();
        tick.start();
        bool statusShown = false;
        const auto shownLast = [&] {
            return preview && preview->report().complete() && !preview->actionWaiting() &&
                   preview->pageView()->currentPage() == preview->previewPageCount() - 1;
        };
        QElapsedTimer all;
        all.start();
        while (!shownLast() && preview && box.count() == 0 && all.elapsed() < 120000) {
            if (!preview->status().isEmpty()) statusShown = true;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        tick.stop();
        QVERIFY(shownLast());
        QCOMPARE(box.count(), 0);
        qInfo("%d ticks in %lld ms, the longest gap %lld ms", ticks, qint64(all.elapsed()), longestGap);
        QVERIFY(ticks > 20);
        QVERIFY(statusShown);
        // Generous: sanitizers and a loaded machine; the work would take
        // seconds in one handler.
        QVERIFY2(longestGap < 2000, qPrintable(QString::number(longestGap)));
        QVERIFY(last->isEnabled() && print->isEnabled() && pdf->isEnabled());
        // The counter grew to the book's page count; the buttons stayed put.
        QCOMPARE(preview->findChild<QLabel*>(QStringLiteral("pageCount"))->text(),
                 QStringLiteral(" / %1 ").arg(preview->previewPageCount()));
        QCOMPARE(bar->widgetForAction(last)->geometry(), lastAt);
        QCOMPARE(bar->widgetForAction(zoomOut)->geometry(), zoomAt);

        const std::unique_ptr<platform::report::PagedReport> fromTable =
            PageReport(QStringLiteral("R_SIWAKE_NIKKI"));
        QVERIFY(fromTable);
        const platform::report::PagedReport& shown = preview->report();
        QCOMPARE(shown.pageCount(), fromTable->pageCount());
        QVERIFY(shown.rowCount() >= kLines);
        const int lastPage = shown.pageCount() - 1;
        QVERIFY(!pageText(shown, lastPage).isEmpty());
        QCOMPARE(pageText(shown, lastPage), pageText(*fromTable, lastPage));
        delete screen;
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestJournalPreviewAnswers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_journalpreviewanswers.moc"
