// The report engine's printing and preview: printing without a printer, and a
// preview that opens at the top and keeps its snapshot, a print job handed
// to the print system without waiting for it, and a preview's "PDFで保存"
// written with the window answering. (Its drawing and PDF
// output: tst_reportpaint.)

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/connection.h"
#include "platform/msgbox.h"
#include "platform/pdffile.h"
#include "platform/reportengine.h"
#include "reportfixture.h"
#include "support/filedialogs.h"
#include "support/testenv.h"

using namespace platform::report;
using namespace reportfixture;


// Writes a stand-in `lp` running script into bin and puts bin first on PATH
// (the caller puts the old PATH back).
static bool putStandInLpFirst(const QTemporaryDir& bin, const QString& script) {
    QFile lp(bin.filePath(QStringLiteral("lp")));
    if (!lp.open(QIODevice::WriteOnly)) return false;
    lp.write(QStringLiteral("#!/bin/sh\n%1\n").arg(script).toUtf8());
    lp.close();
    if (!lp.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) return false;
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + qgetenv("PATH"));
    return true;
}
class TestReportEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testenv::isolate(); }

    void printingWithoutPrinterFails() {
        if (!QPrinterInfo::availablePrinters().isEmpty()) QSKIP("this machine has a printer");
        QCOMPARE(print(ledgerDocument()), PrintResult::NoPrinter);
        QCOMPARE(print(ledgerDocument(), QStringLiteral("存在しないプリンタ")), PrintResult::NoPrinter);
    }

    // A job goes to the print system's command (`lp`, here a stand-in of
    // the test's own first on PATH, which waits for the test's word) and the
    // call returns at once: the hourglass stands and the event loop answers
    // while the command runs; when it ends, its refusal is shown with its
    // own reason, the hourglass goes and so does the job's file.
    void printJobRunsWithoutBlocking_data() {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");
        QTest::newRow("queued") << 0 << QStringLiteral("request id is Q-1 (1 file(s))") << QString();
        QTest::newRow("refused") << 1 << QStringLiteral("lp: The printer or class does not exist.")
                                 << printFailedMessage(QStringLiteral("lp: The printer or class does not exist."));
        QTest::newRow("refused without a word")
            << 2 << QString() << printFailedMessage(QStringLiteral("lp: 終了コード 2"));
    }
    void printJobRunsWithoutBlocking() {
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, message);
        QTemporaryDir bin;
        const QString go = bin.filePath(QStringLiteral("go")), args = bin.filePath(QStringLiteral("args"));
        const QByteArray path = qgetenv("PATH");
        QVERIFY(putStandInLpFirst(bin, QStringLiteral("printf '%s|' \"$@\" > '%1'\nwhile [ ! -e '%2' ]; do sleep 0.05; done\n"
                                                     "[ -n '%3' ] && echo '%3' >&2\nexit %4")
                                          .arg(args, go, output)
                                          .arg(exitCode)));
        platform::ScriptedMsgBox box;

        auto folder = std::make_unique<QTemporaryDir>();
        const QString folderPath = folder->path(), pdf = folder->filePath(QStringLiteral("report.pdf"));
        QVERIFY(writePdf(ledgerDocument(), pdf));
        QString error;
        QCOMPARE(submitPrintJob(std::move(folder), pdf, QStringLiteral("総勘定元帳"), QStringLiteral("NoSuchQueue"),
                                QStringLiteral("Ralvek"), &error),
                 PrintResult::Printed);
        qputenv("PATH", path);
        QCOMPARE(printJobsRunning(), 1);
        QVERIFY(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
        // The screens go on: a posted event is answered while lp waits.
        bool answered = false;
        QTimer::singleShot(0, [&] { answered = true; });
        QTRY_VERIFY(answered);
        QTRY_VERIFY(QFile::exists(args));
        QCOMPARE(printJobsRunning(), 1);
        QVERIFY(QFileInfo::exists(pdf));
        QCOMPARE(box.count(), 0);

        QFile(go).open(QIODevice::WriteOnly);
        QTRY_COMPARE(printJobsRunning(), 0);
        QTRY_VERIFY(!QFileInfo::exists(folderPath));
        QVERIFY(!QApplication::overrideCursor());
        if (message.isEmpty()) {
            QCOMPARE(box.count(), 0);
        } else {
            QCOMPARE(box.count(), 1);
            QCOMPARE(box.last().text, message);
            QCOMPARE(box.last().title, QStringLiteral("Ralvek"));
        }
        QFile a(args);
        QVERIFY(a.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(a.readAll()),
                 QStringLiteral("-d|NoSuchQueue|-t|総勘定元帳|--|") + pdf + QStringLiteral("|"));
    }

    // A print command that cannot start is said at once, with its reason.
    void printCommandMissing() {
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir empty;
        qputenv("PATH", QFile::encodeName(empty.path()));
        auto folder = std::make_unique<QTemporaryDir>();
        const QString folderPath = folder->path();
        QString error;
        const PrintResult result = submitPrintJob(std::move(folder), folderPath + QStringLiteral("/report.pdf"),
                                                  QStringLiteral("t"), QStringLiteral("q"), QString(), &error);
        qputenv("PATH", path);
        QCOMPARE(result, PrintResult::Failed);
        QVERIFY2(error.startsWith(QStringLiteral("lp: ")) && error.size() > 4, qPrintable(error));
        QCOMPARE(printJobsRunning(), 0);
        QVERIFY(!QFileInfo::exists(folderPath));
        QVERIFY(!QApplication::overrideCursor());
    }

    // At the program's end the print commands still running get their time:
    // one that queues its job meanwhile ends the wait at once (its job goes
    // to the print system); one that never returns is given up when the time
    // is out, its command stopped and its file removed, without a word of its
    // own (the caller tells the titles returned).
    void printJobsEndedAtExit_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("wait");
        QTest::addColumn<QStringList>("givenUp");
        QTest::newRow("queued while waiting") << QStringLiteral("sleep 0.3") << 20000 << QStringList();
        QTest::newRow("never returns") << QStringLiteral("exec sleep 600") << 300
                                       << QStringList{QStringLiteral("総勘定元帳")};
    }
    void printJobsEndedAtExit() {
        QFETCH(QString, command);
        QFETCH(int, wait);
        QFETCH(QStringList, givenUp);
        QTemporaryDir bin;
        const QByteArray path = qgetenv("PATH");
        QVERIFY(putStandInLpFirst(bin, command));
        platform::ScriptedMsgBox box;
        auto folder = std::make_unique<QTemporaryDir>();
        const QString folderPath = folder->path(), pdf = folder->filePath(QStringLiteral("report.pdf"));
        QVERIFY(writePdf(ledgerDocument(), pdf));
        const PrintResult submitted = submitPrintJob(std::move(folder), pdf, QStringLiteral("総勘定元帳"),
                                                     QStringLiteral("Q"), QStringLiteral("Ralvek"));
        qputenv("PATH", path);
        QCOMPARE(submitted, PrintResult::Printed);

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(endPrintJobs(wait), givenUp);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(printJobsRunning(), 0);
        QVERIFY(!QFileInfo::exists(folderPath));
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(box.count(), 0);
        // Nothing of the job is left to run into later.
        QTest::qWait(50);
        QCOMPARE(box.count(), 0);
    }

    // The preview opens on the top of the first page (where its title and
    // first rows are), the page's whole width in view, also when the window
    // is resized afterwards.
    void previewOpensAtTopOfFirstPage() {
        Preview* preview = showPreview(std::make_shared<Document>(ledgerDocument()));
        QVERIFY(preview);
        PageView* view = preview->pageView();
        const auto atTop = [&] {
            QCoreApplication::processEvents();
            const QScrollBar* bar = view->verticalScrollBar();
            return bar->maximum() > bar->minimum() && bar->value() == bar->minimum() && view->currentPage() == 0;
        };
        QTRY_VERIFY(atTop());
        QCOMPARE(view->fit(), PageView::Fit::Width);
        QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
        preview->resize(preview->width() * 11 / 10, preview->height());
        QTRY_VERIFY(atTop());
        preview->close();
        QTRY_VERIFY(Preview::openPreviews().isEmpty());
    }

    // Paging: the page buttons and the page number move through the pages,
    // and only the pages in view are held as images, wherever the view is.
    void previewPagesHoldingOnlyThePagesInView() {
        // Twelve pages: every group on a page of its own.
        Document doc = ledgerDocument();
        doc.table.pageBreakBetweenGroups = true;
        doc.table.groups.resize(12, doc.table.groups.front());
        Preview* preview = showPreview(std::make_shared<Document>(doc));
        QVERIFY(preview);
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        const int pages = preview->previewPageCount();
        QCOMPARE(pages, pageCount(doc));
        PageView* view = preview->pageView();
        auto* number = preview->findChild<QSpinBox*>(QStringLiteral("pageNumber"));
        QVERIFY(number);
        const auto press = [&](const char* action) {
            preview->findChild<QAction*>(QLatin1String(action))->trigger();
            view->viewport()->repaint();
        };
        const struct {
            const char* action;
            int page;
        } steps[] = {{"actionLastPage", pages - 1}, {"actionPreviousPage", pages - 2}, {"actionFirstPage", 0},
                     {"actionNextPage", 1},         {"actionNextPage", 2}};
        for (const auto& step : steps) {
            press(step.action);
            QCOMPARE(view->currentPage(), step.page);
            QCOMPARE(number->value(), step.page + 1);
            QVERIFY2(view->heldPages() >= 1 && view->heldPages() <= 3, qPrintable(QString::number(view->heldPages())));
        }
        number->setValue(7);
        view->viewport()->repaint();
        QCOMPARE(view->currentPage(), 6);
        // The whole page in view: still only what is shown.
        preview->findChild<QAction*>(QStringLiteral("fitPageAction"))->trigger();
        view->viewport()->repaint();
        QCOMPARE(view->currentPage(), 6);
        QVERIFY(view->heldPages() <= 3);
        preview->close();
        QTRY_VERIFY(Preview::openPreviews().isEmpty());
    }

    // The preview shows the rows read when it was opened, however the table
    // changes afterwards.
    void previewKeepsItsSnapshot() {
        QTemporaryDir dir;
        const QString dbPath = dir.filePath(QStringLiteral("work.db"));
        {
            QFile f(dbPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        auto cn = platform::Connection::open(dbPath);
        QVERIFY(cn);
        QVERIFY(cn->exec(QStringLiteral("CREATE TABLE WK_LIST (CODE TEXT, NAME TEXT, KIN INTEGER)")));
        auto fill = [&](const QStringList& names) {
            QVERIFY(cn->exec(QStringLiteral("DELETE FROM WK_LIST")));
            for (int i = 0; i < names.size(); ++i) {
                QVERIFY(
                    cn->exec(QStringLiteral("INSERT INTO WK_LIST VALUES (?, ?, ?)"),
                             {QString::number(i + 1), names[i], QVariant::fromValue(yen(1000 * (i + 1)))}));
            }
        };
        auto build = [&]() {
            auto doc = std::make_shared<Document>();
            doc->name = QStringLiteral("R_LIST");
            doc->title = QStringLiteral("一覧表");
            doc->table.columns = {
                {QStringLiteral("コード")}, {QStringLiteral("名称"), 3}, {QStringLiteral("金額"), 2}};
            const auto rows = cn->query(QStringLiteral("SELECT CODE, NAME, KIN FROM WK_LIST ORDER BY CODE"));
            for (const platform::Row& r : *rows) {
                doc->table.addRow(Row::detail({r.text(0), r.text(1), r.currency(2)}));
            }
            return doc;
        };

        fill({QStringLiteral("現金"), QStringLiteral("O'Brien商店")});
        Preview* preview = showPreview(build(), {QString(), QStringLiteral("Ralvek")});
        QVERIFY(preview->isVisible());
        QVERIFY(!preview->isModal());
        QVERIFY(preview->windowState() & Qt::WindowMaximized);
        // Readable at once: most of the work area, the page's whole width.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(preview->width() >= area.width() * 8 / 10 && preview->height() >= area.height() * 8 / 10);
        QCOMPARE(preview->pageView()->fit(), PageView::Fit::Width);
        QVERIFY(preview->findChild<QAction*>(QStringLiteral("actionSaveAsPdf")));
        QCOMPARE(Preview::openPreviews(), QList<Preview*>{preview});
        QTRY_VERIFY(preview->previewPageCount() == 1);

        QStringList many;
        for (int i = 0; i < 120; ++i) many << QStringLiteral("補充%1").arg(i);
        fill(many);
        QVERIFY(pageCount(*build()) > 1);

        const QString pdf = dir.filePath(QStringLiteral("preview.pdf"));
        QVERIFY(preview->saveAsPdf(pdf));
        const QString text = pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("O'Brien商店")));
        QVERIFY(text.contains(QStringLiteral("2,000")));
        QVERIFY(!text.contains(QStringLiteral("補充")));
        QCOMPARE(pdfPages(pdf), 1);
        QCOMPARE(preview->previewPageCount(), 1);

        preview->close();
        QTRY_VERIFY(Preview::openPreviews().isEmpty());
    }

    // "PDFで保存" writes the file on a thread of its own, the PDF writer held
    // at its first page here: the button's handler returns before the file
    // is written, the window answers meanwhile (the status line says what
    // runs; print and save are disabled), and the file then appears whole.
    // Closing the preview while the file is written returns while the writer
    // is still held (nothing waits for it) and leaves no file, whole or part.
    void previewSavesPdfWithTheWindowAnswering_data() {
        QTest::addColumn<bool>("closeWhileWritten");
        QTest::newRow("saved") << false;
        QTest::newRow("closed while written") << true;
    }
    void previewSavesPdfWithTheWindowAnswering() {
        QFETCH(bool, closeWhileWritten);
        platform::ScriptedMsgBox box;
        QTemporaryDir dir;
        Document doc = ledgerDocument();
        for (int i = 0; i < 3000; ++i) {
            doc.table.addRow(
                Row::detail({QString::number(i), QStringLiteral("補充%1").arg(i), yen(i), Cell()}));
        }
        std::shared_ptr<const PagedReport> report = PagedReport::of(doc);
        QVERIFY(report && report->pageCount() > 40);
        QPointer<Preview> preview = showPreview(report, {QString(), QStringLiteral("Ralvek")});
        auto* save = preview->findChild<QAction*>(QStringLiteral("actionSaveAsPdf"));
        auto* print = preview->findChild<QAction*>(QStringLiteral("actionPrint"));
        const QString pdf = dir.filePath(QStringLiteral("試算表.pdf"));  // the name suggested

        std::atomic<bool> hold{true};
        PdfFile::setDrawingHook([&hold] {
            while (hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        testenv::answerFileDialog(dir.path());
        save->trigger();
        // Returned with the writer held.
        QCOMPARE(Preview::pdfWritesRunning(), 1);
        QCOMPARE(preview->status(), QStringLiteral("PDFファイルを保存中..."));
        QVERIFY(!save->isEnabled() && !print->isEnabled());
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        tick.start(10);
        QTest::qWait(300);
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
        QVERIFY(!QFileInfo::exists(pdf));

        if (closeWhileWritten) {
            QTest::keyClick(preview, Qt::Key_Escape);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!preview);
            QCOMPARE(Preview::pdfWritesRunning(), 1);  // still held: nothing waited for it
        }
        hold = false;
        QTRY_COMPARE(Preview::pdfWritesRunning(), 0);
        PdfFile::setDrawingHook({});
        if (closeWhileWritten) {
            QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList());
        } else {
            QCOMPARE(preview->status(), QString());
            QVERIFY(save->isEnabled() && print->isEnabled());
            QCOMPARE(pdfPages(pdf), report->pageCount());
            QVERIFY(pdfText(pdf, report->pageCount()).contains(QStringLiteral("補充2999")));
            preview->close();
        }
        QCOMPARE(box.count(), 0);
        QTRY_VERIFY(Preview::openPreviews().isEmpty());
    }
};

QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
