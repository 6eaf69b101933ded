// The general ledger's preview of a generated year goes on answering while
// the rest of its book is read, written and cut into pages: after its first
// page, an event posted at any moment is answered after one turn of that work,
// never after the whole of it; the hourglass and the preview's status stand
// until the work ends and go with it; and the work table then holds what a
// build of the same range writes, also when the lines changed while the book
// was read. Closing the preview while its table is written returns at once
// and leaves the table as it was.

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "app/startup.h"
#include "bench/gen_company_year.h"
#include "gui/books/prtSoukanjoMotocho.h"
#include "gui/common/reportprinter.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/books/ledgerbooks.h"
#include "ledger/books/worktables.h"
#include "ledger/core/context.h"
#include "platform/msgbox.h"
#include "platform/reportengine.h"
#include "support/busyseen.h"
#include "support/currentcompany.h"
#include "support/heldwriter.h"
#include "support/testenv.h"

namespace {

// Enough lines for the rest of the book to take many turns; few enough for
// a test. RALVEK_LEDGER_LINES gives another number for a run by hand
// (1000000: the year of a busy shop).
int yearLines() {
    const int lines = qEnvironmentVariableIntValue("RALVEK_LEDGER_LINES");
    return lines > 0 ? lines : 120000;
}

// The work table's rows in order, as one text.
QString workTable() {
    const auto rows = gcnKaikei->query(QStringLiteral(
        "SELECT KANKOCODE, SIDAY, DENNO, DENMENO, KMCODE, AICODE, TEKIYO, KRKIN, KSKIN, ZAN FROM T_SKANMT_OUT"
        " ORDER BY rowid"));
    if (!rows) return QStringLiteral("(unreadable)");
    QString all;
    for (const platform::Row& r : *rows) {
        for (int c = 0; c < 10; ++c) all += r.text(c) + QLatin1Char('|');
        all += QLatin1Char('\n');
    }
    return all;
}

// Lets the event loop run a pass at a time until the screen's 表示 has
// opened its preview (its first page is read on a thread), so that the book
// is caught as it opens.
bool opened(LedgerScreen* s) {
    const QPointer<LedgerScreen> screen(s);
    QElapsedTimer waited;
    waited.start();
    while (screen && !screen->lblMessage->isHidden() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return screen && screen->lblMessage->isHidden();
}

}  // namespace

class TestLedgerPreviewAnswers : public QObject {
    Q_OBJECT

    std::unique_ptr<testenv::ShippedDb> db_;

    struct Run {
        int answers = 0;          // probes answered during the work
        qint64 longestWait = 0;   // ms, the longest a probe waited
        qint64 whole = 0;         // ms, the work after the first page
        bool hourglassThroughout = true, statusThroughout = true;
    };

    // Presses 表示 on the general ledger's screen, then posts a probe after
    // each answer until the preview's work has ended; during turn `change`
    // (of those while the book is read), change() is run.
    static Run previewAndProbe(platform::report::Preview*& preview, int changeAt = -1,
                               const std::function<void()>& change = {}) {
        QWidget menu;
        menu.show();
        QPointer<prtSoukanjoMotocho> screen = new prtSoukanjoMotocho;
        screen->showFrom(&menu);
        QCoreApplication::processEvents();
        screen->cmdHyouji->click();
        // The first page is read on a thread: the preview opens a few turns later.
        if (!opened(screen)) return {};
        Run run;
        const auto previews = platform::report::Preview::openPreviews();
        if (previews.size() != 1) return run;
        preview = previews.first();
        busyseen::Probe probe;
        QElapsedTimer whole, wait;
        whole.start();
        int reading = 0;
        const auto working = [&] { return preview && !preview->status().isEmpty(); };
        while (working()) {
            const QCursor* cursor = QApplication::overrideCursor();
            if (!cursor || cursor->shape() != Qt::WaitCursor) run.hourglassThroughout = false;
            if (preview->status().startsWith(QStringLiteral("元帳を読み込み中")) && reading++ == changeAt && change)
                change();
            probe.answered = false;
            wait.start();
            QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
            while (!probe.answered) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            run.longestWait = std::max(run.longestWait, wait.elapsed());
            ++run.answers;
        }
        run.whole = whole.elapsed();
        if (!preview) run.statusThroughout = false;
        delete screen;
        return run;
    }

private slots:
    void initTestCase() {
        testenv::isolate();
        PrepareProgram();
        SwitchSession({.name = QStringLiteral("ベンチ商店")});
        db_ = testenv::ShippedDb::open();
        QVERIFY(db_);
        bench::CompanyYearOptions options;
        options.lines = yearLines();
        QVERIFY(bench::generateCompanyYear(db_->connection(), options));
        QVERIFY(testenv::MakeCompanyCurrent(options.cid));
    }

    void cleanupTestCase() {
        SwitchSession({.name = QString()});
    }

    void cleanup() {
        for (platform::report::Preview* p : platform::report::Preview::openPreviews()) delete p;
        QCoreApplication::processEvents();
    }

    void answersWhileTheBookIsRead() {
        platform::ScriptedMsgBox box;
        platform::report::Preview* preview = nullptr;
        const Run run = previewAndProbe(preview);
        QVERIFY2(preview, qPrintable(box.count() ? box.last().text : QStringLiteral("no preview")));
        QCOMPARE(box.count(), 0);
        qInfo("%d answers in %lld ms, the longest wait %lld ms", run.answers, qint64(run.whole), run.longestWait);
        // Many turns, none of them a large part of the whole: reading the
        // book, writing its table or cutting its pages in one turn would be
        // half of it or more.
        QVERIFY2(run.answers >= 10, qPrintable(QString::number(run.answers)));
        QVERIFY2(run.longestWait * 4 < run.whole,
                 qPrintable(QStringLiteral("waited %1 of %2 ms").arg(run.longestWait).arg(run.whole)));
        QVERIFY(run.hourglassThroughout);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(preview->report().complete());
        QVERIFY(preview->status().isEmpty());

        // The table written on its own thread is the one a build writes.
        const QString shown = workTable();
        QVERIFY(shown.count(QLatin1Char('\n')) > yearLines());
        QVERIFY(PrintSokanjo(CurrentLedgerContext(),
                             {QStringLiteral("2009/04"), QStringLiteral("2009/04"), QStringLiteral("2010/03"),
                              QStringLiteral("000"), QStringLiteral("999")}));
        QCOMPARE(workTable(), shown);
    }

    // A line changed while the book is read: the book is read again as it
    // is then, and its table is the one a build writes afterwards.
    void linesChangedWhileRead() {
        platform::ScriptedMsgBox box;
        platform::report::Preview* preview = nullptr;
        const auto change = [] {
            QVERIFY(gcnKaikei->exec(QStringLiteral(
                "UPDATE T_SI_MEISAI SET KRKIN = KRKIN + 10000, KSKIN = KSKIN + 10000"
                " WHERE rowid = (SELECT MAX(rowid) FROM T_SI_MEISAI)")));
        };
        const Run run = previewAndProbe(preview, 1, change);
        QVERIFY(preview);
        QCOMPARE(box.count(), 0);
        QVERIFY(run.hourglassThroughout);
        const QString shown = workTable();
        QVERIFY(PrintSokanjo(CurrentLedgerContext(),
                             {QStringLiteral("2009/04"), QStringLiteral("2009/04"), QStringLiteral("2010/03"),
                              QStringLiteral("000"), QStringLiteral("999")}));
        QCOMPARE(workTable(), shown);
    }

    // A second 表示 while the first preview's book is still read: both
    // previews end whole and no box appears, also when the program's
    // connection never waits for a lock (a read that met a work table's
    // writer would fail at once); the work table is the one a build writes.
    void aSecondPreviewWhileTheFirstIsRead() {
        platform::ScriptedMsgBox box;
        QVERIFY(gcnKaikei->exec(QStringLiteral("PRAGMA busy_timeout = 0")));
        QWidget menu;
        menu.show();
        QPointer<prtSoukanjoMotocho> screen = new prtSoukanjoMotocho;
        screen->showFrom(&menu);
        QCoreApplication::processEvents();
        screen->cmdHyouji->click();
        QVERIFY(opened(screen));
        QCOMPARE(platform::report::Preview::openPreviews().size(), 1);
        QPointer<platform::report::Preview> first = platform::report::Preview::openPreviews().first();
        // A few turns into the read, turn by turn (a timed wait would let it run on).
        for (int turns = 0; first && turns < 3;) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (first->status().startsWith(QStringLiteral("元帳を読み込み中"))) ++turns;
        }
        QVERIFY(first && !first->report().complete());
        screen->cmdHyouji->click();
        QVERIFY(opened(screen));
        QCOMPARE(platform::report::Preview::openPreviews().size(), 2);
        QPointer<platform::report::Preview> second = platform::report::Preview::openPreviews().last();
        const auto whole = [](const QPointer<platform::report::Preview>& p) {
            return p && p->report().complete() && p->status().isEmpty();
        };
        while ((!whole(first) || !whole(second)) && first && second && box.count() == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QVERIFY(gcnKaikei->exec(QStringLiteral("PRAGMA busy_timeout = 5000")));
        QVERIFY2(box.count() == 0, qPrintable(box.count() ? box.last().text : QString()));
        QVERIFY(whole(first) && whole(second));
        QCOMPARE(first->report().pageCount(), second->report().pageCount());
        QVERIFY(!QApplication::overrideCursor());
        const QString shown = workTable();
        QVERIFY(PrintSokanjo(CurrentLedgerContext(),
                             {QStringLiteral("2009/04"), QStringLiteral("2009/04"), QStringLiteral("2010/03"),
                              QStringLiteral("000"), QStringLiteral("999")}));
        QCOMPARE(workTable(), shown);
        delete screen;
    }

    // The preview closed (Escape) while its work table is written: the close
    // returns while the refill is still held at work, the refill is stopped
    // and rolled back on its own thread, the table keeps the rows of the
    // build before, and nothing stays locked. A 表示 pressed before the
    // refill has ended waits for it with the screen answering, then shows
    // the whole book.
    void closeWhileTheTableIsWritten() {
        platform::ScriptedMsgBox box;
        QVERIFY(PrintSokanjo(CurrentLedgerContext(),
                             {QStringLiteral("2009/04"), QStringLiteral("2009/04"), QStringLiteral("2009/04"),
                              QStringLiteral("000"), QStringLiteral("999")}));
        const QString before = workTable();
        QVERIFY(before.count(QLatin1Char('\n')) > 1);
        {
            testenv::HeldWriter held;
            QWidget menu;
            menu.show();
            QPointer<prtSoukanjoMotocho> screen = new prtSoukanjoMotocho;
            screen->showFrom(&menu);
            QCoreApplication::processEvents();
            screen->cmdHyouji->click();
            QVERIFY(opened(screen));
            QCOMPARE(platform::report::Preview::openPreviews().size(), 1);
            QPointer<platform::report::Preview> preview = platform::report::Preview::openPreviews().first();
            // The book is read turn by turn, then its table written.
            QTRY_VERIFY_WITH_TIMEOUT(held.writing || !preview || box.count() > 0, 120000);
            QVERIFY(preview && held.writing);
            QElapsedTimer closing;
            closing.start();
            QTest::keyClick(preview, Qt::Key_Escape);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const qint64 closed = closing.elapsed();
            QVERIFY(!preview);
            // Returned before the refill ended: it is still held.
            QVERIFY(WorkTablesBeingWritten());
            qInfo("the close took %lld ms", closed);
            QVERIFY2(closed < 1000, qPrintable(QString::number(closed)));
            QTRY_VERIFY(held.stopSeen);
            held.mayEnd = true;
            QVERIFY(testenv::HeldWriter::waitForWriters());
            delete screen;
        }
        QCOMPARE(workTable(), before);
        QVERIFY(gcnKaikei->exec(QStringLiteral("PRAGMA busy_timeout = 0")));
        const bool unlocked =
            gcnKaikei->exec(QStringLiteral("BEGIN IMMEDIATE")) && gcnKaikei->exec(QStringLiteral("ROLLBACK"));
        QVERIFY(gcnKaikei->exec(QStringLiteral("PRAGMA busy_timeout = 5000")));
        QVERIFY(unlocked);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(box.count(), 0);

        // Closed again, and 表示 pressed before the stopped refill has
        // ended: the press returns at once, its caption standing, and goes
        // on once the refill has ended, to the whole book.
        {
            testenv::HeldWriter held;
            QWidget menu;
            menu.show();
            QPointer<prtSoukanjoMotocho> screen = new prtSoukanjoMotocho;
            screen->showFrom(&menu);
            QCoreApplication::processEvents();
            screen->cmdHyouji->click();
            QVERIFY(opened(screen));
            QPointer<platform::report::Preview> preview = platform::report::Preview::openPreviews().value(0);
            QTRY_VERIFY_WITH_TIMEOUT(held.writing || !preview || box.count() > 0, 120000);
            QVERIFY(preview && held.writing);
            preview->close();
            QTRY_VERIFY(!preview && held.stopSeen);
            QElapsedTimer pressed;
            pressed.start();
            screen->cmdHyouji->click();
            qInfo("表示 while the refill ends took %lld ms", qint64(pressed.elapsed()));
            QVERIFY(platform::report::Preview::openPreviews().isEmpty());
            QVERIFY(screen->lblMessage->isVisible());
            held.mayEnd = true;
            held.released = true;
            QTRY_VERIFY_WITH_TIMEOUT(platform::report::Preview::openPreviews().size() == 1 || box.count() > 0,
                                     60000);
            QPointer<platform::report::Preview> again = platform::report::Preview::openPreviews().value(0);
            QTRY_VERIFY_WITH_TIMEOUT(!again || (again->report().complete() && again->status().isEmpty()),
                                     120000);
            QVERIFY(again);
            QVERIFY(testenv::HeldWriter::waitForWriters());
            QVERIFY(workTable().count(QLatin1Char('\n')) > yearLines());
            delete again;
            delete screen;
        }
        QCOMPARE(box.count(), 0);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestLedgerPreviewAnswers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ledgerpreviewanswers.moc"
