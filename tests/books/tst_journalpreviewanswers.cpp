// The journal book's 表示 on a generated year goes on answering while its
// work table is written and its pages are cut: an event posted at any moment
// is answered after at most one slice of that work, never after the whole
// of it; the caption stands until the preview opens, the hourglass until
// the book is whole. A second 表示 while the first preview's pages are cut
// finishes those first; closing the preview ends its work.

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "app/startup.h"
#include "bench/gen_company_year.h"
#include "gui/books/prtSiwakeNikki.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "platform/msgbox.h"
#include "platform/reportengine.h"
#include "support/busyseen.h"
#include "support/currentcompany.h"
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
    // first is finished at once from the table it was reading, before the
    // table is written again; closing the second preview ends its work and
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
        screen->cmdHyouji->click();
        QVERIFY(first);
        QVERIFY(first->report().complete());
        QVERIFY(first->previewPageCount() > pagesBefore);
        QVERIFY(first->status().isEmpty());

        while (platform::report::Preview::openPreviews().size() < 2 && box.count() == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCOMPARE(box.count(), 0);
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
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestJournalPreviewAnswers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_journalpreviewanswers.moc"
