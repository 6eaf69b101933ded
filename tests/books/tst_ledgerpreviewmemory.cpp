// The general ledger of a year of 100,000 journal lines previewed through its
// screen and paged through, in a process of its own whose whole peak of
// resident memory must stay under 300 MB: the preview keeps the pages out of
// memory and draws only those in view. The child is this program started
// again with --child; the parent reads the child's peak from the kernel
// (getrusage of its waited-for children), not from the child's own word.
// Linux counts the forking process's peak into the child's, so the figure is
// the larger of the child's own peak and this small program's: never less.

#include <sys/resource.h>
#include <sys/time.h>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <cstdio>

#include "app/startup.h"
#include "bench/gen_company_year.h"
#include "gui/books/prtSoukanjoMotocho.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "platform/msgbox.h"
#include "platform/reportengine.h"
#include "support/currentcompany.h"
#include "support/peakmemory.h"
#include "support/testenv.h"

namespace {

constexpr int kLines = 100000;
constexpr long kCapKilobytes = 300L * 1024;

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The child's journey; its exit code says where it failed (0: all done).
int previewAndPage() {
    testenv::isolate();
    PrepareProgram();
    SwitchSession({.name = QStringLiteral("ベンチ商店")});
    platform::ScriptedMsgBox box;
    auto db = testenv::ShippedDb::open();
    if (!db) return 2;
    bench::CompanyYearOptions options;
    options.lines = kLines;
    if (!bench::generateCompanyYear(db->connection(), options) || !testenv::MakeCompanyCurrent(options.cid))
        return 3;

    QWidget menu;
    menu.show();
    QPointer<prtSoukanjoMotocho> screen = new prtSoukanjoMotocho;
    screen->showFrom(&menu);
    settle();
    screen->cmdHyouji->click();  // the whole year, every account
    // The first page is read on a thread: the preview opens a few turns later.
    QElapsedTimer waited;
    waited.start();
    while (screen && !screen->lblMessage->isHidden() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    settle();
    if (box.count() != 0) {
        std::fprintf(stderr, "message: %s\n", qPrintable(box.last().text));
        return 4;
    }
    const auto previews = platform::report::Preview::openPreviews();
    if (previews.size() != 1) return 5;
    platform::report::Preview* preview = previews.first();
    platform::report::PageView* view = preview->pageView();
    const auto press = [&](const char* action) {
        preview->findChild<QAction*>(QLatin1String(action))->trigger();
        view->viewport()->repaint();
    };
    // The last page at once: it shows once the rest of the book is cut,
    // the event loop running meanwhile.
    press("actionLastPage");
    while (!preview->report().complete() || preview->actionWaiting() ||
           view->currentPage() != preview->previewPageCount() - 1)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    view->viewport()->repaint();
    const int pages = preview->previewPageCount();
    std::printf("pages %d\n", pages);
    // Both sides of every line: far more pages than a screen holds.
    if (pages < kLines / 50) return 6;
    if (view->currentPage() != pages - 1) return 7;
    press("actionFirstPage");
    for (int i = 0; i < 20; ++i) press("actionNextPage");
    if (view->currentPage() != 20) return 8;
    preview->findChild<QSpinBox*>(QStringLiteral("pageNumber"))->setValue(pages / 2);
    view->viewport()->repaint();
    if (view->currentPage() != pages / 2 - 1 || view->heldPages() > 3) return 9;
    preview->close();
    settle();
    delete screen;
    SwitchSession({.name = QString()});
    return 0;
}

}  // namespace

class TestLedgerPreviewMemory : public QObject {
    Q_OBJECT

private slots:
    void previewOfALongLedgerStaysUnder300MB() {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        QVERIFY(child.waitForFinished(280000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, qPrintable(QStringLiteral("step %1; %2").arg(child.exitCode()).arg(out)));
        rusage children{};
        QCOMPARE(getrusage(RUSAGE_CHILDREN, &children), 0);
        qInfo("%s; peak of the child: %ld MB", qPrintable(out.trimmed()), children.ru_maxrss / 1024);
        // Under AddressSanitizer resident sizes say nothing of the program's
        // own needs; the paging itself is still checked there.
        if (!peakmemory::kMeasured) return;
        QVERIFY2(children.ru_maxrss > 0 && children.ru_maxrss < kCapKilobytes,
                 qPrintable(QStringLiteral("%1 kB").arg(children.ru_maxrss)));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--child"))) return previewAndPage();
    TestLedgerPreviewMemory test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ledgerpreviewmemory.moc"
