// The general ledger's preview closed at random moments while its book's
// lines are put in order on a thread of their own (held there a random few
// milliseconds): the close returns without waiting for the ordering, the
// book goes on the GUI thread (strict checks stop a process that touches
// the work tables' holders elsewhere), a 表示 pressed at once after each
// close reads a book again while the earlier ordering may still run, and the
// last preview ends whole, its work table the one a build writes, with no
// message. Built and run with ThreadSanitizer too (./test --sanitize=thread).

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/startup.h"
#include "bench/gen_company_year.h"
#include "gui/books/prtSoukanjoMotocho.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/books/ledgerbooks.h"
#include "ledger/books/worktables.h"
#include "ledger/core/context.h"
#include "platform/msgbox.h"
#include "platform/reportengine.h"
#include "platform/threads.h"
#include "support/currentcompany.h"
#include "support/heldwriter.h"
#include "support/testenv.h"

namespace {

// The work table's rows in order, as one text.
QString ledgerWorkTable() {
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

}  // namespace

class TestLedgerPreviewClose : public QObject {
    Q_OBJECT

    std::unique_ptr<testenv::ShippedDb> db_;

private slots:
    void initTestCase() {
        testenv::isolate();
        PrepareProgram();
        SwitchSession({.name = QStringLiteral("ベンチ商店")});
        db_ = testenv::ShippedDb::open();
        QVERIFY(db_);
        bench::CompanyYearOptions options;
        // Enough lines for several steps of reading and an ordering that
        // takes a while; few enough for a run under ThreadSanitizer.
        options.lines = 20000;
        QVERIFY(bench::generateCompanyYear(db_->connection(), options));
        QVERIFY(testenv::MakeCompanyCurrent(options.cid));
    }

    void cleanupTestCase() {
        SetLedgerOrderingHook({});
        SwitchSession({.name = QString()});
    }

    void closedWhileItsLinesAreOrdered() {
        platform::ScriptedMsgBox box;
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator random(seed);
        std::atomic<bool> ordering{false};
        std::atomic<int> holdMs{0};
        SetLedgerOrderingHook([&] {
            ordering = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs.load()));
        });
        QWidget menu;
        menu.show();
        QPointer<prtSoukanjoMotocho> screen = new prtSoukanjoMotocho;
        screen->showFrom(&menu);
        QCoreApplication::processEvents();
        const auto newest = [] {
            const QList<platform::report::Preview*> open = platform::report::Preview::openPreviews();
            return open.isEmpty() ? QPointer<platform::report::Preview>() : QPointer(open.last());
        };
        int closedWhileOrdered = 0;
        for (int round = 0; round < 8; ++round) {
            // Every other round the ordering is held past the close.
            const int delay = int(random.bounded(20));
            ordering = false;
            holdMs = round % 2 ? delay + 50 : int(random.bounded(20));
            // The press goes on once a refill stopped by the close before
            // has rolled back.
            screen->cmdHyouji->click();
            QTRY_VERIFY_WITH_TIMEOUT(newest() || box.count() > 0, 60000);
            QPointer<platform::report::Preview> preview = newest();
            QVERIFY(preview);
            QElapsedTimer waited;
            waited.start();
            while (!ordering && preview && box.count() == 0 && waited.elapsed() < 120000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QVERIFY2(ordering && preview,
                     qPrintable(box.count() ? box.last().text : QStringLiteral("no ordering")));
            QTest::qWait(delay);
            QVERIFY(preview);
            if (!preview->report().complete() &&
                preview->status().startsWith(QStringLiteral("元帳を読み込み中")))
                ++closedWhileOrdered;
            QTest::keyClick(preview, Qt::Key_Escape);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!preview);
            // The work tables' holders used meanwhile, as a book read to its
            // end or a journal book's preview does, while the closed
            // preview's ordering may still run.
            const int holder = 0;
            HoldWorkTable(QStringLiteral("T_SKANMT_OUT"), &holder, [] {});
            ReleaseWorkTable(&holder);
        }
        qInfo("%d of 8 closed before the book was read", closedWhileOrdered);
        QVERIFY(closedWhileOrdered > 0);

        // The last one is let end whole.
        holdMs = 0;
        screen->cmdHyouji->click();
        QTRY_VERIFY_WITH_TIMEOUT(newest() || box.count() > 0, 60000);
        QPointer<platform::report::Preview> last = newest();
        QVERIFY(last);
        QTRY_VERIFY_WITH_TIMEOUT(
            !last || box.count() > 0 || (last->report().complete() && last->status().isEmpty()), 120000);
        QVERIFY2(box.count() == 0, qPrintable(box.count() ? box.last().text : QString()));
        QVERIFY(last);
        QVERIFY(testenv::HeldWriter::waitForWriters());
        QTRY_COMPARE(platform::threads::threadsLeft(), 0);
        SetLedgerOrderingHook({});
        const QString shown = ledgerWorkTable();
        QVERIFY(shown.count(QLatin1Char('\n')) > 20000);
        QVERIFY(PrintSokanjo(CurrentLedgerContext(),
                             {QStringLiteral("2009/04"), QStringLiteral("2009/04"), QStringLiteral("2010/03"),
                              QStringLiteral("000"), QStringLiteral("999")}));
        QCOMPARE(ledgerWorkTable(), shown);
        delete last;
        delete screen;
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestLedgerPreviewClose test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ledgerpreviewclose.moc"
