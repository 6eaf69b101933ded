// The general and subsidiary ledger screens, the ledger line viewer and the
// ledger report, headless, on the sample year of the statement tests.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/startup.h"
#include "gui/books/InpSoukanjoMotchoH.h"
#include "gui/books/prtSoukanjoHojoMotocho.h"
#include "gui/books/prtSoukanjoMotocho.h"
#include "gui/common/reportprinter.h"
#include "gui/entry/InpKantanSiwake.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/books/ledgerbooks.h"
#include "ledger/books/worktables.h"
#include "ledger/core/monthstatus.h"
#include "ledger/core/printwork.h"
#include "platform/msgbox.h"
#include "platform/reportengine.h"
#include "platform/spreadgrid.h"
#include "platform/threads.h"
#include "statements/statementfixture.h"
#include "support/filedialogs.h"
#include "support/heldpdfwrite.h"
#include "support/heldwriter.h"

namespace {

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

template <typename T>
T* topLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
}

// A key as the user types it: to the screen's focus widget.
void typeKey(QWidget* screen, Qt::Key key) {
    QTest::keyClick(screen->focusWidget() ? screen->focusWidget() : screen, key);
    settle();
}

int indexOfKm(QComboBox* box, const QString& km) {
    return box->findData(km);
}

// A page's lines as text: kinds, emphasis, indentation and every cell.
QString pageText(const platform::report::PagedReport& report, int page) {
    QStringList lines;
    for (const platform::report::Row& r : report.tableRows(page)) {
        QStringList cells{QString::number(int(r.kind)), QString::number(r.bold), QString::number(r.indent),
                          r.text};
        for (const platform::report::Cell& c : r.cells)
            cells << (c.isAmount() ? QStringLiteral("#%1").arg(c.amount().raw()) : c.text());
        lines << cells.join(QLatin1Char('|'));
    }
    return lines.join(QLatin1Char('\n'));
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

platform::report::Preview* onlyPreview() {
    const auto previews = platform::report::Preview::openPreviews();
    return previews.size() == 1 ? previews.first() : nullptr;
}

QString pageCountText(platform::report::Preview* preview) {
    return preview->findChild<QLabel*>(QStringLiteral("pageCount"))->text();
}

// A posted event is answered: the window thread runs its event loop.
bool windowAnswers() {
    bool answered = false;
    QTimer::singleShot(0, [&] { answered = true; });
    QElapsedTimer t;
    t.start();
    while (!answered && t.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return answered;
}

// The rows of a work table in the order written, one line each.
QStringList workRows(platform::Connection& cn, const QString& table) {
    QStringList out;
    const auto rows = cn.query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
    if (!rows) return {QStringLiteral("query failed")};
    for (const auto& r : *rows) {
        QStringList cells;
        for (int c = 0; c < r.size(); ++c) cells << r.text(c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// What a preview showed when it opened: whether its report was complete
// then, and its page counter.
struct OpeningSeen : QObject {
    OpeningSeen() { qApp->installEventFilter(this); }
    ~OpeningSeen() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* p = qobject_cast<platform::report::Preview*>(o);
        if (p && e->type() == QEvent::Show && counter.isEmpty()) {
            complete = p->report().complete();
            counter = pageCountText(p);
        }
        return false;
    }
    bool complete = false;
    QString counter;
};

// Stands in for the print system while it lives: each printed file's
// report name and text.
struct PrintedFiles {
    PrintedFiles() {
        SetPrintStandIn([this](const QString& name, const QString& pdf) {
            names << name;
            texts << fixture::pdfText(pdf);
        });
    }
    ~PrintedFiles() { SetPrintStandIn({}); }
    QStringList names, texts;
};

}  // namespace

class TestLedgerScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Company> co_;
    std::unique_ptr<QWidget> menu_;

    template <typename S>
    QPointer<S> open() {
        QPointer<S> s = new S;
        s->showFrom(menu_.get());
        settle();
        return s;
    }

    static void closePreviews() {
        for (auto* p : platform::report::Preview::openPreviews()) p->close();
        settle();
    }

    // Sub-accounts on the bank (B1) and the cash (G1), named on every line
    // that reaches them, and lines enough between the two for a subsidiary
    // ledger of several pages.
    bool giveSubAccounts(int moreLines) {
        if (!co_->cn().exec(QStringLiteral("INSERT INTO T_HOJOKAMOKU VALUES ('51', '012', '01', 'B1',"
                                           " 'みずほ銀行', 0), ('51', '004', '01', 'G1', '本店金庫', 0)")))
            return false;
        for (int i = 0; i < moreLines; ++i)
            if (!co_->post(QStringLiteral("2010/%1/%2")
                               .arg(5 + i % 6, 2, 10, QLatin1Char('0'))
                               .arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                           QStringLiteral("121"), QStringLiteral("101"), 1000 + i))
                return false;
        for (const char* side : {"KR", "KS"})
            if (!co_->cn().exec(QStringLiteral("UPDATE T_SI_MEISAI SET %1AIHOCODE = '01'"
                                               " WHERE %1AICODE IN ('012', '004')")
                                    .arg(QLatin1String(side))))
                return false;
        return true;
    }

    // What the build on the window's thread leaves for the screen's range
    // (the whole year, every account): the work table's rows and the PDF's
    // text of the book printed from it.
    struct OldBuild {
        QStringList rows;
        QString pdfText;
    };
    OldBuild buildOnTheWindowThread(bool subsidiary, const LedgerRange& r) {
        OldBuild old;
        const bool built = subsidiary ? fixture::shown(PrintMotokanjo(co_->ctx(), r))
                                      : fixture::shown(PrintSokanjo(co_->ctx(), r));
        if (!built ||
            !WritePrintHeader(co_->ctx(), QStringLiteral("2010年 4月"), QStringLiteral("2011年 3月")))
            return old;
        old.rows = workRows(co_->cn(),
                            subsidiary ? QStringLiteral("T_SKANSUBMT_OUT") : QStringLiteral("T_SKANMT_OUT"));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("old.pdf"));
        if (WriteReportPdf(subsidiary ? QStringLiteral("R_HOJOMOTOTYO") : QStringLiteral("R_KANJYOMOTOTYO"),
                           pdf))
            old.pdfText = fixture::pdfText(pdf);
        return old;
    }

    // Every month of the year marked changed, as an import across the year leaves it.
    bool markEveryMonth() {
        return UpdateTukiSimebi(co_->ctx(), QStringLiteral("Kanjo"), QStringLiteral("0"), fixture::kFirstYM,
                                QStringLiteral("2011/03")) &&
               UpdateTukiSimebi(co_->ctx(), QStringLiteral("Hojo"), QStringLiteral("0"), fixture::kFirstYM,
                                QStringLiteral("2011/03"));
    }

    // The monthly totals and the months' marks, one line a row, sorted.
    QStringList totalsRows() {
        QStringList out;
        for (const char* t : {"T_TUKIKAN", "T_TUKIHOJO", "T_TUKISIME", "T_TUKISIMECHECK"}) {
            const auto rows = co_->cn().query(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(t)));
            if (!rows) return {QStringLiteral("query failed")};
            for (const auto& r : *rows) {
                QStringList cells{QLatin1String(t)};
                for (int c = 0; c < r.size(); ++c) cells << r.text(c);
                out << cells.join(QLatin1Char('|'));
            }
        }
        out.sort();
        return out;
    }

    QPointer<LedgerScreen> openLedger(bool subsidiary) {
        return subsidiary ? QPointer<LedgerScreen>(open<prtSoukanjoHojoMotocho>())
                          : QPointer<LedgerScreen>(open<prtSoukanjoMotocho>());
    }

    static void pressesData() {
        QTest::addColumn<bool>("subsidiary");
        QTest::addColumn<int>("mode");
        QTest::newRow("総勘定元帳 表示") << false << kReportPreview;
        QTest::newRow("総勘定元帳 印刷") << false << kReportPrint;
        QTest::newRow("補助元帳 表示") << true << kReportPreview;
        QTest::newRow("補助元帳 印刷") << true << kReportPrint;
    }

private slots:
    void initTestCase() {
        testenv::isolate();
        PrepareProgram();
        SwitchSession({.name = fixture::kCompanyName});
    }

    void init() {
        co_ = std::make_unique<fixture::Company>();
        QVERIFY(co_->open());
        QVERIFY(co_->postSampleYear());
        menu_ = std::make_unique<QWidget>();
        menu_->show();
    }

    void cleanup() {
        closePreviews();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != menu_.get() && qobject_cast<platform::Form*>(w)) delete w;
        menu_.reset();
        co_.reset();
    }

    // The subsidiary ledger's 表示: its table is refilled on a thread of its
    // own while the screen answers, its caption standing and a second press
    // doing nothing; the preview then opens at its first page while the rest
    // is still to be cut, and once whole its pages, and the table's rows,
    // are the very ones of the build on the window's thread.
    void subsidiaryPreviewWhileBuilt() {
        QVERIFY(giveSubAccounts(300));
        platform::ScriptedMsgBox box;
        auto s = open<prtSoukanjoHojoMotocho>();
        QPointer<platform::report::Preview> preview;
        OpeningSeen opening;
        {
            testenv::HeldWriter held;
            s->cmdHyouji->click();
            QTRY_VERIFY(held.writing);
            QVERIFY(windowAnswers());
            QVERIFY(s->lblMessage->isVisible());
            QCOMPARE(s->lblMessage->text(), QStringLiteral("総勘定補助元帳作成中！！"));
            s->cmdHyouji->click();
            s->cmdInsatu->click();
            QVERIFY(platform::report::Preview::openPreviews().isEmpty());
            held.released = true;
            QTRY_VERIFY(onlyPreview());
            preview = onlyPreview();
            QVERIFY(!opening.complete);
            QCOMPARE(opening.counter, QStringLiteral(" / … "));
            QVERIFY(!s->lblMessage->isVisible());
            QVERIFY(s->cmdDataHyoji->isEnabled());
        }
        QCOMPARE(preview->document().name, QStringLiteral("R_HOJOMOTOTYO"));
        QTRY_VERIFY(preview->report().complete() && preview->status().isEmpty());
        QCOMPARE(box.count(), 0);
        const QStringList rows = workRows(co_->cn(), QStringLiteral("T_SKANSUBMT_OUT"));
        const platform::report::PagedReport& shown = preview->report();
        QVERIFY(shown.pageCount() > 2);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("preview.pdf"));
        QVERIFY(preview->saveAsPdf(pdf));
        const OldBuild old = buildOnTheWindowThread(true, s->range());
        QVERIFY(rows.size() > 600);
        QCOMPARE(rows, old.rows);
        QCOMPARE(fixture::pdfText(pdf), old.pdfText);
        const std::unique_ptr<platform::report::PagedReport> fromTable =
            PageReport(QStringLiteral("R_HOJOMOTOTYO"));
        QVERIFY(fromTable);
        QCOMPARE(shown.pageCount(), fromTable->pageCount());
        for (int page = 0; page < shown.pageCount(); ++page)
            QCOMPARE(pageText(shown, page), pageText(*fromTable, page));
        QCOMPARE(box.count(), 0);
    }

    // A subsidiary ledger without a row: 表示 and 印刷 say so once its table
    // is built, and open or print nothing.
    void subsidiaryWithoutRows() {
        platform::ScriptedMsgBox box;
        PrintedFiles printed;
        auto s = open<prtSoukanjoHojoMotocho>();
        s->cmdHyouji->click();
        QTRY_COMPARE(box.count(), 1);
        s->cmdInsatu->click();
        QTRY_COMPARE(box.count(), 2);
        for (const auto& m : box.shown()) QCOMPARE(m.text, QStringLiteral("該当データがありません。"));
        QVERIFY(platform::report::Preview::openPreviews().isEmpty());
        QVERIFY(printed.names.isEmpty());
        QVERIFY(!s->lblMessage->isVisible());
        QCOMPARE(LedgerWorkRowCount(co_->ctx(), QStringLiteral("T_SKANSUBMT_OUT")), 0);
    }

    // 印刷 of either ledger: the book is built and its pages cut while the
    // screen answers, the message "印刷データを作成中..." standing, and the
    // file handed to the print system is the book the build on the window's
    // thread prints. Its PDF is written on a thread: the window answers and
    // the message stands until the file is handed over; the screen closed
    // meanwhile, the file is still printed, once, and the program's exit
    // waits for it.
    void printWhileBuilt_data() {
        QTest::addColumn<bool>("subsidiary");
        QTest::newRow("総勘定元帳") << false;
        QTest::newRow("総勘定補助元帳") << true;
    }
    void printWhileBuilt() {
        QFETCH(bool, subsidiary);
        QVERIFY(giveSubAccounts(50));
        platform::ScriptedMsgBox box;
        PrintedFiles printed;
        QPointer<LedgerScreen> s = subsidiary ? QPointer<LedgerScreen>(open<prtSoukanjoHojoMotocho>())
                                              : QPointer<LedgerScreen>(open<prtSoukanjoMotocho>());
        {
            testenv::HeldWriter held;
            s->cmdInsatu->click();
            QTRY_VERIFY(held.writing);
            QVERIFY(windowAnswers());
            QVERIFY(s->lblMessage->isVisible());
            QCOMPARE(s->lblMessage->text(), QStringLiteral("印刷データを作成中..."));
            s->cmdInsatu->click();
            QVERIFY(printed.names.isEmpty());
            held.released = true;
            QTRY_COMPARE(printed.names.size(), 1);
        }
        QVERIFY(!s->lblMessage->isVisible());
        QVERIFY(platform::report::Preview::openPreviews().isEmpty());
        QCOMPARE(printed.names.first(), s->texts().reportName);
        const OldBuild old = buildOnTheWindowThread(subsidiary, s->range());
        QVERIFY(!old.pdfText.isEmpty());
        QCOMPARE(printed.texts.first(), old.pdfText);

        {
            testenv::HeldPdfWrite pdf;
            s->cmdInsatu->click();
            QTRY_VERIFY(pdf.drawing);
            QVERIFY(windowAnswers());
            QVERIFY(s->lblMessage->isVisible());
            QCOMPARE(s->lblMessage->text(), QStringLiteral("印刷データを作成中..."));
            QCOMPARE(platform::threads::usersFilesBeingWritten(), 1);
            s->cmdBack->click();
            QTRY_VERIFY(s.isNull());
            QCOMPARE(printed.names.size(), 1);
            pdf.released = true;
            QTRY_COMPARE(printed.names.size(), 2);
        }
        settle();
        QCOMPARE(printed.names.size(), 2);
        QCOMPARE(printed.texts.last(), old.pdfText);
        QCOMPARE(box.count(), 0);
    }

    // The screen closed while its book's table is written (the writer held
    // inside its statements) goes at once. 表示: nobody waits for the
    // writer, which is stopped and rolls back on its own thread; the table
    // keeps its rows. 印刷 belongs to the application: the writer goes on
    // and the book is printed, once.
    void closedWhileTheBookIsWritten_data() {
        QTest::addColumn<bool>("subsidiary");
        QTest::addColumn<int>("mode");
        QTest::newRow("補助元帳 表示") << true << kReportPreview;
        QTest::newRow("補助元帳 印刷") << true << kReportPrint;
        QTest::newRow("総勘定元帳 印刷") << false << kReportPrint;
    }
    void closedWhileTheBookIsWritten() {
        QFETCH(bool, subsidiary);
        QFETCH(int, mode);
        QVERIFY(giveSubAccounts(20));
        platform::ScriptedMsgBox box;
        PrintedFiles printed;
        const LedgerRange cash{fixture::kFirstYM, fixture::kFirstYM, QStringLiteral("2010/06"),
                               QStringLiteral("101"), QStringLiteral("101")};
        QVERIFY(
            fixture::shown(subsidiary ? PrintMotokanjo(co_->ctx(), cash) : PrintSokanjo(co_->ctx(), cash)));
        const QString table = subsidiary ? QStringLiteral("T_SKANSUBMT_OUT") : QStringLiteral("T_SKANMT_OUT");
        const QStringList before = workRows(co_->cn(), table);
        QPointer<LedgerScreen> s = subsidiary ? QPointer<LedgerScreen>(open<prtSoukanjoHojoMotocho>())
                                              : QPointer<LedgerScreen>(open<prtSoukanjoMotocho>());
        {
            testenv::HeldWriter held;
            (mode == kReportPreview ? s->cmdHyouji : s->cmdInsatu)->click();
            QTRY_VERIFY(held.writing);
            s->cmdBack->click();
            QTRY_VERIFY(s.isNull());
            // Closed while the writer is still held: nobody waited for it.
            QVERIFY(WorkTablesBeingWritten());
            if (mode == kReportPreview) {
                QCOMPARE(platform::threads::threadsLeft(), 1);
                QTRY_VERIFY(held.stopSeen);
                held.mayEnd = true;
            } else {
                held.released = true;
                QTRY_COMPARE(printed.names.size(), 1);
                QVERIFY(!held.stopSeen);
            }
            QVERIFY(testenv::HeldWriter::waitForWriters());
        }
        settle();
        if (mode == kReportPreview) {
            QCOMPARE(workRows(co_->cn(), table), before);
            QVERIFY(printed.names.isEmpty());
        } else {
            QVERIFY(workRows(co_->cn(), table) != before);
            QCOMPARE(printed.names.size(), 1);
        }
        QVERIFY(platform::report::Preview::openPreviews().isEmpty());
        QCOMPARE(box.count(), 0);
    }

    // The program's exit while a print's book is still being built: with no
    // time to wait the print is stopped (its writer rolls back) and named;
    // with time, the exit waits for the pages, then for the file, which is
    // printed.
    void exitWhileAPrintIsPrepared() {
        platform::ScriptedMsgBox box;
        PrintedFiles printed;
        for (const int waitMs : {0, 60000}) {
            auto s = open<prtSoukanjoMotocho>();
            testenv::HeldWriter held;
            s->cmdInsatu->click();
            QTRY_VERIFY(held.writing);
            QCOMPARE(BookPrintsBeingPrepared(), 1);
            if (waitMs == 0) {
                QCOMPARE(EndBookPrints(waitMs), QStringList{QStringLiteral("総勘定元帳（印刷）")});
                QTRY_VERIFY(held.stopSeen);
                held.mayEnd = true;
            } else {
                held.released = true;
                QCOMPARE(EndBookPrints(waitMs), QStringList());
                QCOMPARE(platform::threads::endUsersFiles(waitMs), QStringList());
            }
            QCOMPARE(BookPrintsBeingPrepared(), 0);
            QVERIFY(testenv::HeldWriter::waitForWriters());
            settle();
            QCOMPARE(printed.names.size(), waitMs == 0 ? 0 : 1);
            delete s.data();
        }
        QCOMPARE(box.count(), 0);
    }

    // 表示 and 印刷 with every month marked changed: the monthly totals are
    // summed on a thread of their own (held there by the test) while the
    // screen answers, its caption standing and nothing shown or printed;
    // then the book is the one the build on the window's thread gives.
    void pressWhileTheTotalsAreSummed_data() { pressesData(); }
    void pressWhileTheTotalsAreSummed() {
        QFETCH(bool, subsidiary);
        QFETCH(int, mode);
        QVERIFY(giveSubAccounts(50));
        platform::ScriptedMsgBox box;
        PrintedFiles printed;
        QPointer<LedgerScreen> s = openLedger(subsidiary);
        const QString table = subsidiary ? QStringLiteral("T_SKANSUBMT_OUT") : QStringLiteral("T_SKANMT_OUT");
        QVERIFY(markEveryMonth());
        const QStringList marked = totalsRows();
        {
            testenv::HeldWriter held(SetLedgerTotalsHook);
            (mode == kReportPreview ? s->cmdHyouji : s->cmdInsatu)->click();
            QTRY_VERIFY(held.writing);
            QVERIFY(windowAnswers());
            QVERIFY(s->lblMessage->isVisible());
            QVERIFY(platform::report::Preview::openPreviews().isEmpty());
            QVERIFY(printed.names.isEmpty());
            held.released = true;
        }
        if (mode == kReportPreview) {
            QTRY_VERIFY(onlyPreview());
            QTRY_VERIFY(onlyPreview()->report().complete() && onlyPreview()->status().isEmpty());
        } else {
            QTRY_COMPARE(printed.names.size(), 1);
        }
        QVERIFY(testenv::HeldWriter::waitForWriters());
        const QStringList rows = workRows(co_->cn(), table);
        const QStringList summed = totalsRows();
        QVERIFY(summed != marked);
        // The same months summed on the window's thread give the same totals and book.
        QVERIFY(markEveryMonth());
        const OldBuild old = buildOnTheWindowThread(subsidiary, s->range());
        QVERIFY(old.rows.size() > 50);
        QCOMPARE(rows, old.rows);
        QCOMPARE(totalsRows(), summed);
        if (mode == kReportPrint) QCOMPARE(printed.texts.first(), old.pdfText);
        QCOMPARE(box.count(), 0);
    }

    // The screen closed while the totals are summed (held inside their
    // statements) goes at once: nobody waits for the summation. A 表示's is
    // stopped and rolls back on its own thread (the totals and the marks stay
    // as they were, nothing is shown, and the next press sums them whole); a
    // 印刷's goes on, as the print belongs to the application, and the book is
    // printed once.
    void closedWhileTheTotalsAreSummed_data() { pressesData(); }
    void closedWhileTheTotalsAreSummed() {
        QFETCH(bool, subsidiary);
        QFETCH(int, mode);
        QVERIFY(giveSubAccounts(20));
        platform::ScriptedMsgBox box;
        PrintedFiles printed;
        QVERIFY(markEveryMonth());
        const QStringList marked = totalsRows();
        QPointer<LedgerScreen> s = openLedger(subsidiary);
        const bool print = mode == kReportPrint;
        {
            testenv::HeldWriter held(SetLedgerTotalsHook);
            (print ? s->cmdInsatu : s->cmdHyouji)->click();
            QTRY_VERIFY(held.writing);
            s->cmdBack->click();
            // Closed while the summation is still held: nobody waited for it.
            QTRY_VERIFY(s.isNull());
            QVERIFY(WorkTablesBeingWritten());
            if (print) {
                // A print belongs to the application: the summation goes on.
                QVERIFY(!held.stopSeen);
                held.released = true;
            } else {
                QCOMPARE(platform::threads::threadsLeft(), 1);
                QTRY_VERIFY(held.stopSeen);
                held.mayEnd = true;
            }
            QVERIFY(testenv::HeldWriter::waitForWriters());
        }
        if (print) {
            QTRY_COMPARE(printed.names.size(), 1);
            QVERIFY(totalsRows() != marked);
        }
        settle();
        if (!print) {
            QCOMPARE(totalsRows(), marked);
            QVERIFY(printed.names.isEmpty());
        }
        QVERIFY(platform::report::Preview::openPreviews().isEmpty());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(box.count(), 0);

        s = openLedger(subsidiary);
        s->cmdHyouji->click();
        QTRY_VERIFY(onlyPreview());
        QVERIFY(testenv::HeldWriter::waitForWriters());
        QVERIFY(totalsRows() != marked);
        QCOMPARE(box.count(), 0);
    }

    // A summation that fails on its thread shows the message the summation
    // on the window's thread shows, once; nothing opens or is printed, the
    // caption goes and the totals stay as they were.
    void failingTotalsShowTheirMessage_data() { pressesData(); }
    void failingTotalsShowTheirMessage() {
        QFETCH(bool, subsidiary);
        QFETCH(int, mode);
        PrintedFiles printed;
        QVERIFY(co_->cn().exec(
            QStringLiteral("CREATE TRIGGER FAIL_TOTALS BEFORE INSERT ON T_TUKIKAN"
                           " WHEN NEW.DATEYM = '2010/09' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        QVERIFY(markEveryMonth());
        const QStringList marked = totalsRows();
        QPointer<LedgerScreen> s = openLedger(subsidiary);
        QStringList shown;
        {
            platform::ScriptedMsgBox box;
            (mode == kReportPreview ? s->cmdHyouji : s->cmdInsatu)->click();
            QTRY_VERIFY(!s->lblMessage->isVisible());
            QVERIFY(testenv::HeldWriter::waitForWriters());
            settle();
            for (const auto& m : box.shown()) shown << m.text;
        }
        QVERIFY(printed.names.isEmpty());
        QVERIFY(platform::report::Preview::openPreviews().isEmpty());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(totalsRows(), marked);
        // What the summation on the window's thread shows for the same range.
        platform::ScriptedMsgBox here;
        QVERIFY(!fixture::shown(subsidiary ? SubsidiaryLedgerBuild::PrepareTotals(co_->ctx(), s->range())
                                           : GeneralLedgerBook::PrepareTotals(co_->ctx(), s->range())));
        QStringList expected;
        for (const auto& m : here.shown()) expected << m.text;
        QVERIFY(!expected.isEmpty());
        QCOMPARE(shown, expected);
    }

    // "PDFで保存" pressed while the general ledger is still being written:
    // the preview's status says so from the press, all the while the press
    // waits for the book and the file is written, and nothing after.
    void pdfSaveSaysSoFromThePress() {
        platform::ScriptedMsgBox box;
        auto s = open<prtSoukanjoMotocho>();
        QTemporaryDir dir;
        QPointer<platform::report::Preview> preview;
        QStringList seen;
        const auto look = [&] {
            const QString now = preview ? preview->status() : QStringLiteral("closed");
            if (seen.isEmpty() || seen.last() != now) seen << now;
        };
        {
            testenv::HeldWriter held;
            s->cmdHyouji->click();
            QVERIFY(opened(s));
            preview = onlyPreview();
            QVERIFY(preview && !preview->report().complete());
            testenv::answerFileDialog(dir.path());
            preview->findChild<QAction*>(QStringLiteral("actionSaveAsPdf"))->trigger();
            look();
            QTRY_VERIFY(held.writing);
            for (int i = 0; i < 20; ++i) {
                QApplication::processEvents(QEventLoop::AllEvents, 5);
                look();
            }
            held.released = true;
        }
        const QString pdf = dir.filePath(QStringLiteral("総勘定元帳.pdf"));
        QElapsedTimer t;
        t.start();
        while (!(QFileInfo::exists(pdf) && preview && preview->status().isEmpty()) && t.elapsed() < 60000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            look();
        }
        look();
        QCOMPARE(seen, (QStringList{QStringLiteral("PDFファイルを保存中..."), QString()}));
        QVERIFY(preview->report().complete());
        QVERIFY(
            fixture::pdfText(pdf).contains(QStringLiteral("- 1 / %1 -").arg(preview->report().pageCount())));
        QCOMPARE(box.count(), 0);
    }

    // The lists: months up to the closing month, the accounts a ledger
    // offers; 表示(R) with nothing chosen covers everything, writes the months
    // into the header and enables データ表示(D); back returns to the menu.
    void previewWithNothingChosen() {
        QVERIFY(co_->cn().exec(QStringLiteral(
            "INSERT INTO T_DAY_INPUT (CID, INYM, OUTYM) VALUES ('51', '2011/04', '2011年 4月')")));
        QVERIFY(co_->cn().exec(QStringLiteral("UPDATE T_KANJO SET SIYOU = 'N' WHERE KMCODE = '747'")));
        platform::ScriptedMsgBox box;
        auto s = open<prtSoukanjoMotocho>();
        QVERIFY(s && s->isLoaded() && s->isVisible());
        QCOMPARE(s->windowTitle(), QStringLiteral("総勘定元帳 - テスト商事株式会社 - 第 5 期"));
        QCOMPARE(gstrCallForm, QStringLiteral("prtSoukanjoMotocho"));
        QCOMPARE(s->cmbTaisyoNenTuki1->count(), 12);
        QCOMPARE(s->cmbTaisyoNenTuki2->itemText(11), QStringLiteral("2011年 3月"));
        QCOMPARE(s->cmbTaisyoNenTuki1->currentIndex(), -1);
        QCOMPARE(indexOfKm(s->cmbTaisyoKamoku1, QStringLiteral("747")), -1);
        QVERIFY(indexOfKm(s->cmbTaisyoKamoku1, QStringLiteral("101")) >= 0);
        QVERIFY(!s->cmdDataHyoji->isEnabled());

        s->cmdHyouji->click();
        QVERIFY(opened(s));
        QCOMPARE(box.count(), 0);
        QCOMPARE(s->cmbTaisyoNenTuki1->currentIndex(), 0);
        QCOMPARE(s->cmbTaisyoNenTuki2->currentIndex(), 11);
        QCOMPARE(s->cmbTaisyoKamoku2->currentIndex(), s->cmbTaisyoKamoku2->count() - 1);
        const auto header = co_->cn().queryOne(QStringLiteral("SELECT KOMOKU6, KOMOKU7 FROM T_PRINTKOMOKU"));
        QVERIFY(header);
        QCOMPARE(header->text(0), QStringLiteral("2010年 4月"));
        QCOMPARE(header->text(1), QStringLiteral("2011年 3月"));
        const auto previews = platform::report::Preview::openPreviews();
        QCOMPARE(previews.size(), 1);
        QCOMPARE(previews.first()->document().name, QStringLiteral("R_KANJYOMOTOTYO"));
        QVERIFY(s->cmdDataHyoji->isEnabled());
        closePreviews();

        s->cmdBack->click();
        QVERIFY(menu_->isVisible());
        QTRY_VERIFY(s.isNull());
    }

    // 表示 of the general ledger opens the preview at its first page while
    // the rest of the book is still to be cut (the total left out); what
    // the user then does waits for the whole book, and the pages and the
    // PDF are the very ones of the book printed from the work table that
    // the same build wrote.
    void previewBeforeTheBookIsWhole_data() {
        QTest::addColumn<QString>("press");
        QTest::newRow("最後のページ") << "last";
        QTest::newRow("PDFで保存") << "pdf";
        QTest::newRow("the event loop") << "wait";
    }
    void previewBeforeTheBookIsWhole() {
        QFETCH(QString, press);
        platform::ScriptedMsgBox box;
        auto s = open<prtSoukanjoMotocho>();
        s->cmdHyouji->click();
        QVERIFY(opened(s));
        QCOMPARE(box.count(), 0);
        platform::report::Preview* preview = onlyPreview();
        QVERIFY(preview);
        const platform::report::PagedReport& shown = preview->report();
        QVERIFY(!shown.complete());
        QCOMPARE(pageCountText(preview), QStringLiteral(" / … "));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("preview.pdf"));
        if (press == QLatin1String("last")) {
            // The press waits for the book with the window answering.
            preview->findChild<QAction*>(QStringLiteral("actionLastPage"))->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(shown.complete() && !preview->actionWaiting(), 60000);
            QTRY_COMPARE(preview->pageView()->currentPage(), shown.pageCount() - 1);
            preview->pageView()->viewport()->repaint();
        } else if (press == QLatin1String("pdf")) {
            QVERIFY(preview->saveAsPdf(pdf));
        } else {
            // Whole once its pages are cut and the work table is written
            // after them: the toolbar then says nothing more.
            QTRY_VERIFY(shown.complete() && preview->status().isEmpty());
        }
        QCOMPARE(pageCountText(preview), QStringLiteral(" / %1 ").arg(shown.pageCount()));
        const std::unique_ptr<platform::report::PagedReport> fromTable =
            PageReport(QStringLiteral("R_KANJYOMOTOTYO"));
        QVERIFY(fromTable);
        QVERIFY(shown.pageCount() > 2);
        QCOMPARE(shown.pageCount(), fromTable->pageCount());
        QCOMPARE(shown.rowCount(), fromTable->rowCount());
        for (int page = 0; page < shown.pageCount(); ++page)
            QCOMPARE(pageText(shown, page), pageText(*fromTable, page));
        if (press == QLatin1String("pdf")) {
            const QString direct = dir.filePath(QStringLiteral("table.pdf"));
            QVERIFY(fromTable->writePdf(direct));
            const QString text = fixture::pdfText(pdf);
            QVERIFY(text.contains(QStringLiteral("- 1 / %1 -").arg(shown.pageCount())));
            QCOMPARE(text, fixture::pdfText(direct));
        }
        QCOMPARE(box.count(), 0);
    }

    // A line posted while the first page is on the screen, before the book
    // is read: the book no longer begins with that page, so the preview
    // closes and one laid out from the book as read opens in its place, its
    // pages those of the work table the same build wrote.
    void previewOfLinesChangedMeanwhile() {
        platform::ScriptedMsgBox box;
        auto s = open<prtSoukanjoMotocho>();
        s->cmdHyouji->click();
        QVERIFY(opened(s));
        QPointer<platform::report::Preview> first = onlyPreview();
        QVERIFY(first && !first->report().complete());
        const QString firstPage = pageText(first->report(), 0);
        QVERIFY(firstPage.contains(QStringLiteral("現金")));
        QVERIFY(co_->post(QStringLiteral("2010/04/01"), QStringLiteral("101"), QStringLiteral("511"), 777));
        QTRY_VERIFY(first.isNull());
        QTRY_VERIFY(onlyPreview() && onlyPreview()->report().complete());
        const platform::report::PagedReport& shown = onlyPreview()->report();
        QVERIFY(pageText(shown, 0) != firstPage);
        settle();
        const std::unique_ptr<platform::report::PagedReport> fromTable =
            PageReport(QStringLiteral("R_KANJYOMOTOTYO"));
        QVERIFY(fromTable);
        QCOMPARE(shown.pageCount(), fromTable->pageCount());
        for (int page = 0; page < shown.pageCount(); ++page)
            QCOMPARE(pageText(shown, page), pageText(*fromTable, page));
        QCOMPARE(box.count(), 0);
    }

    // The screen closed while its 表示 still reads the first page: no
    // preview opens, nothing is told, and the next 表示 shows the book.
    void screenClosedBeforeThePreviewOpens() {
        platform::ScriptedMsgBox box;
        auto s = open<prtSoukanjoMotocho>();
        s->cmdHyouji->click();
        QVERIFY(!s->lblMessage->isHidden());
        QVERIFY(platform::report::Preview::openPreviews().isEmpty());
        delete s;
        settle();
        QVERIFY(platform::report::Preview::openPreviews().isEmpty());
        QVERIFY(!QApplication::overrideCursor());
        auto again = open<prtSoukanjoMotocho>();
        again->cmdHyouji->click();
        QVERIFY(opened(again));
        QVERIFY(onlyPreview());
        QCOMPARE(box.count(), 0);
    }

    // Closing the preview before its book is whole ends the work: nothing
    // runs on, and the work table keeps the rows it had. A build of the
    // general ledger started before the preview's table is written writes
    // that table first, so the later build's rows are the ones that stay.
    void workLeftWhenThePreviewGoes() {
        platform::ScriptedMsgBox box;
        const LedgerRange cash{fixture::kFirstYM, fixture::kFirstYM, QStringLiteral("2011/03"),
                               QStringLiteral("101"), QStringLiteral("101")};
        QVERIFY(fixture::shown(PrintSokanjo(co_->ctx(), cash)));
        const qint64 cashRows = LedgerWorkRowCount(co_->ctx(), QStringLiteral("T_SKANMT_OUT"));
        auto s = open<prtSoukanjoMotocho>();
        s->cmdHyouji->click();
        QVERIFY(opened(s));
        QPointer<platform::report::Preview> preview = onlyPreview();
        QVERIFY(preview && !preview->report().complete());
        preview->close();
        QTRY_VERIFY(preview.isNull());
        settle();
        QCOMPARE(LedgerWorkRowCount(co_->ctx(), QStringLiteral("T_SKANMT_OUT")), cashRows);

        s->cmdHyouji->click();
        QVERIFY(opened(s));
        preview = onlyPreview();
        QVERIFY(preview && !preview->report().complete());
        QVERIFY(fixture::shown(PrintSokanjo(co_->ctx(), cash)));
        QCOMPARE(LedgerWorkRowCount(co_->ctx(), QStringLiteral("T_SKANMT_OUT")), cashRows);
        QTRY_VERIFY(preview->report().complete());
        settle();
        QCOMPARE(LedgerWorkRowCount(co_->ctx(), QStringLiteral("T_SKANMT_OUT")), cashRows);
        QVERIFY(preview->report().rowCount() > cashRows);
        QCOMPARE(box.count(), 0);
    }

    // The work table cannot be written once the preview is open: the
    // message, and the preview closes rather than pass for the whole book;
    // the table keeps its rows.
    void workTableFailsAfterTheFirstPage() {
        platform::ScriptedMsgBox box;
        const qint64 before = LedgerWorkRowCount(co_->ctx(), QStringLiteral("T_SKANMT_OUT"));
        auto s = open<prtSoukanjoMotocho>();
        s->cmdHyouji->click();
        QVERIFY(opened(s));
        QPointer<platform::report::Preview> preview = onlyPreview();
        QVERIFY(preview);
        // In the file, not a temporary one: the table is written through a
        // connection of its own.
        QVERIFY(
            gcnKaikei->exec(QStringLiteral("CREATE TRIGGER no_rows BEFORE INSERT ON T_SKANMT_OUT"
                                           " BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
        QTRY_VERIFY(preview.isNull());
        QVERIFY(gcnKaikei->exec(QStringLiteral("DROP TRIGGER no_rows")));
        QCOMPARE(box.count(), 1);
        QVERIFY(box.last().text.contains(QStringLiteral("disk full")));
        QVERIFY(box.last().text.endsWith(QStringLiteral("(PrintSokanjo)")));
        QCOMPARE(LedgerWorkRowCount(co_->ctx(), QStringLiteral("T_SKANMT_OUT")), before);
    }

    // A preview keeps its pages in a file of its own (named in the temporary
    // folder, and held open); closing the preview gives the file up, whether
    // its book was whole or still being read.
    void closedPreviewLeavesNoPageFile_data() {
        QTest::addColumn<bool>("whole");
        QTest::newRow("while the book is read") << false;
        QTest::newRow("the whole book") << true;
    }
    void closedPreviewLeavesNoPageFile() {
        QFETCH(bool, whole);
        platform::ScriptedMsgBox box;
        QTemporaryDir temp;
        const QByteArray before = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toUtf8());
        // The files in the temporary folder, named or held open.
        const auto pageFiles = [&] {
            qsizetype n = QDir(temp.path()).entryList({QStringLiteral("ralvek-pages-*")}, QDir::Files).size();
            const QDir fds(QStringLiteral("/proc/self/fd"));
            for (const QFileInfo& fd :
                 fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
                if (fd.symLinkTarget().startsWith(temp.path() + QLatin1Char('/'))) ++n;
            return n;
        };
        auto s = open<prtSoukanjoMotocho>();
        s->cmdHyouji->click();
        QVERIFY(opened(s));
        QPointer<platform::report::Preview> preview = onlyPreview();
        QVERIFY(preview);
        QVERIFY(pageFiles() >= 1);
        if (whole) QTRY_VERIFY(preview->report().complete() && preview->status().isEmpty());
        preview->close();
        QTRY_VERIFY(preview.isNull());
        settle();
        QCOMPARE(pageFiles(), 0);
        qputenv("TMPDIR", before);
        QCOMPARE(box.count(), 0);
    }

    // The range check: reversed months give the month warning (also when the
    // accounts are reversed too), reversed accounts the account warning;
    // nothing is built.
    void rangeWarnings_data() {
        QTest::addColumn<int>("month1");
        QTest::addColumn<int>("month2");
        QTest::addColumn<QString>("km1");
        QTest::addColumn<QString>("km2");
        QTest::addColumn<QString>("warning");
        const QString again = QStringLiteral("\r\nもう一度選択しなおしてください。");
        QTest::newRow("months reversed")
            << 5 << 2 << "101"
            << "999" << QStringLiteral("対象年月の指定が間違っています。") + again;
        QTest::newRow("accounts reversed")
            << 2 << 5 << "511"
            << "101" << QStringLiteral("勘定科目の指定が間違っています。") + again;
        QTest::newRow("both reversed") << 5 << 2 << "511"
                                       << "101" << QStringLiteral("対象年月の指定が間違っています。") + again;
        QTest::newRow("same month and account") << 3 << 3 << "101"
                                                << "101" << QString();
    }
    void rangeWarnings() {
        QFETCH(int, month1);
        QFETCH(int, month2);
        QFETCH(QString, km1);
        QFETCH(QString, km2);
        QFETCH(QString, warning);
        platform::ScriptedMsgBox box;
        auto s = open<prtSoukanjoMotocho>();
        s->cmbTaisyoNenTuki1->setCurrentIndex(month1);
        s->cmbTaisyoNenTuki2->setCurrentIndex(month2);
        s->cmbTaisyoKamoku1->setCurrentIndex(indexOfKm(s->cmbTaisyoKamoku1, km1));
        s->cmbTaisyoKamoku2->setCurrentIndex(std::max(0, indexOfKm(s->cmbTaisyoKamoku2, km2)));
        if (km2 == QStringLiteral("999"))
            s->cmbTaisyoKamoku2->setCurrentIndex(s->cmbTaisyoKamoku2->count() - 1);
        QCOMPARE(s->check_range(), warning.isEmpty());
        QCOMPARE(box.count(), warning.isEmpty() ? 0 : 1);
        if (!warning.isEmpty()) {
            QCOMPARE(box.last().text, warning);
            QCOMPARE(box.last().icon, platform::MsgIcon::Warning);
        }
    }

    // D before any preview (the button still disabled) opens the viewer on the
    // first chosen account alone; the viewer lists its lines without the
    // brought-forward row, dates as yyyy/mm/dd; 修 正 on a line opens the
    // daily entry on that day, and closing the daily entry shows the viewer
    // again with gstrCallForm naming the ledger screen.
    void viewerAndCorrection() {
        platform::ScriptedMsgBox box;
        auto s = open<prtSoukanjoMotocho>();
        s->cmbTaisyoKamoku1->setCurrentIndex(indexOfKm(s->cmbTaisyoKamoku1, QStringLiteral("121")));
        QVERIFY(!s->cmdDataHyoji->isEnabled());
        typeKey(s.data(), Qt::Key_D);
        QCOMPARE(box.count(), 0);
        QCOMPARE(s->cmbTaisyoKamoku2->currentData().toString(), QStringLiteral("121"));
        QVERIFY(!s->isVisible());
        QPointer<InpSoukanjoMotchoH> v = topLevel<InpSoukanjoMotchoH>();
        QVERIFY(v);
        QCOMPARE(v->windowTitle(), QStringLiteral("総勘定元帳表示 - テスト商事株式会社 - 第 5 期"));
        QCOMPARE(v->lblKoumoku->text(), s->cmbTaisyoKamoku1->currentText());
        QCOMPARE(v->lblKikan->text(), QStringLiteral("2010年 4月度 ～ 2011年 3月度"));
        QCOMPARE(v->spdSS->text(0, 3), QStringLiteral("相手科目　／　補助"));

        // 普通預金 moves in fewer than 18 lines of the sample year: the grid
        // keeps its 18 rows, the rest empty.
        const int lines = int(co_->count(
            QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI WHERE KRKOCODE = '012' OR KSKOCODE = '012'")));
        QVERIFY(lines > 5 && lines < 18);
        QCOMPARE(v->spdSS->maxRows(), 18);
        QCOMPARE(v->spdSS->text(1, 1), QStringLiteral("2010/07/05"));
        QCOMPARE(v->spdSS->text(1, 3), QStringLiteral("166　売掛金"));
        QCOMPARE(v->spdSS->text(1, 5), QStringLiteral("2,300,000"));
        QVERIFY(!v->spdSS->text(lines, 1).isEmpty());
        QVERIFY(v->spdSS->text(lines + 1, 1).isEmpty());
        QVERIFY(v->spdSS->isLocked(1, 1));

        // An empty row.
        v->spdSS->setActiveCell(15, 1);
        v->cmdSyusei->click();
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().text, QStringLiteral("選択された行にはデータがありません。"));

        // The line of 2010/08/31: E opens its day.
        int row = 0;
        for (int r = 1; r <= lines && !row; ++r)
            if (v->spdSS->text(r, 1) == QStringLiteral("2010/08/31")) row = r;
        QVERIFY(row > 0);
        v->spdSS->setActiveCell(row, 2);
        typeKey(v.data(), Qt::Key_E);
        QCOMPARE(box.count(), 1);
        QPointer<InpKantanSiwake> entry = topLevel<InpKantanSiwake>();
        QVERIFY(entry && entry->isLoaded());
        QCOMPARE(entry->denpyo()[2], QStringLiteral("2010/08/31"));
        QCOMPARE(entry->context().range.minDenCode, entry->denpyo()[0]);
        QCOMPARE(entry->context().range.maxDenCode, entry->denpyo()[0]);
        QCOMPARE(entry->context().callForm, QStringLiteral("InpSoukanjoMotchoH"));
        QVERIFY(!entry->context().fromMenu);
        QVERIFY(!v->isVisible());
        QCOMPARE(gstrCallForm, QStringLiteral("InpSoukanjoMotchoH"));

        // What the daily entry stores shows when the viewer comes back, on
        // the same row.
        const QString debitShown = v->spdSS->text(row, 5);
        const int amountCol = debitShown.isEmpty() || debitShown == QLatin1String("0") ? 6 : 5;
        const QString amountBefore = v->spdSS->text(row, amountCol);
        QVERIFY(co_->cn().exec(QStringLiteral(
            "UPDATE T_SI_MEISAI SET KRKIN = 12345670000, KSKIN = 12345670000 WHERE SIDAY = '2010/08/31'"
            " AND (KRKOCODE = '012' OR KSKOCODE = '012')")));
        QVERIFY(entry->unload());
        settle();
        QVERIFY(v->isVisible());
        QCOMPARE(gstrCallForm, QStringLiteral("prtSoukanjoMotocho"));
        QCOMPARE(v->spdSS->text(row, 1), QStringLiteral("2010/08/31"));
        QVERIFY2(v->spdSS->text(row, amountCol).startsWith(QStringLiteral("1,234,")),
                 qPrintable(amountBefore + QStringLiteral(" -> ") + v->spdSS->text(row, amountCol)));
        QCOMPARE(v->spdSS->activeRow(), row);

        // X returns to the ledger screen.
        typeKey(v.data(), Qt::Key_X);
        QTRY_VERIFY(v.isNull());
        QVERIFY(s->isVisible());
    }

    // The subsidiary viewer: rebuilt for the chosen account, its caption
    // alone, its column heading, and the sub-account of the row shown.
    void subsidiaryViewer() {
        QVERIFY(
            co_->cn().exec(QStringLiteral("INSERT INTO T_HOJOKAMOKU VALUES ('51', '012', '01', 'B1',"
                                          " 'みずほ銀行', 0)")));
        QVERIFY(co_->cn().exec(
            QStringLiteral("UPDATE T_SI_MEISAI SET KSAIHOCODE = '01' WHERE KSAICODE = '012'")));
        QVERIFY(co_->cn().exec(
            QStringLiteral("UPDATE T_SI_MEISAI SET KRAIHOCODE = '01' WHERE KRAICODE = '012'")));
        QVERIFY(co_->cn().exec(QStringLiteral("DELETE FROM T_SKANSUBMT_OUT")));
        platform::ScriptedMsgBox box;
        auto s = open<prtSoukanjoHojoMotocho>();
        QCOMPARE(gstrCallForm, QStringLiteral("prtSoukanjoHojoMotocho"));
        s->cmbTaisyoKamoku1->setCurrentIndex(indexOfKm(s->cmbTaisyoKamoku1, QStringLiteral("166")));
        s->cmdDataHyoji->setEnabled(true);
        s->cmdDataHyoji->click();
        settle();
        QCOMPARE(box.count(), 0);
        QPointer<InpSoukanjoMotchoH> v = topLevel<InpSoukanjoMotchoH>();
        QVERIFY(v);
        QCOMPARE(v->windowTitle(), QStringLiteral("総勘定補助元帳表示"));
        QCOMPARE(v->spdSS->text(0, 3), QStringLiteral("勘定科目／相手科目"));
        // 166 was collected into the bank on 2010/07/05.
        QCOMPARE(v->spdSS->text(1, 1), QStringLiteral("2010/07/05"));
        QCOMPARE(v->spdSS->text(1, 3), QStringLiteral("売掛金／普通預金"));
        QCOMPARE(v->lblKoumoku->text(), QStringLiteral("B1 みずほ銀行"));
        QVERIFY(v->spdSS->text(2, 1).isEmpty());
        v->cmdBack->click();
        settle();
        QVERIFY(s->isVisible());
    }

    // The report of the sample year: for three accounts the brought-forward
    // row, the lines in date order and the closing balance equal to the
    // balance sheet's figure at the year's end.
    void reportPdf_data() {
        QTest::addColumn<QString>("km");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("opening");
        QTest::newRow("現金") << "101"
                              << "現金"
                              << "300,000";
        QTest::newRow("普通預金") << "121"
                                  << "普通預金"
                                  << "1,500,000";
        QTest::newRow("買掛金") << "312"
                                << "買掛金"
                                << "330,000";
    }
    void reportPdf() {
        QFETCH(QString, km);
        QFETCH(QString, name);
        QFETCH(QString, opening);
        platform::ScriptedMsgBox box;
        QVERIFY(fixture::shown(BuildTaisyakuTaisyo(co_->ctx(), fixture::monthOf(QStringLiteral("2011/03")))));
        const qint64 closing = co_->row(QStringLiteral("T_TOTAL_MEISAI"), co_->ko(km)).zan;
        QVERIFY(fixture::shown(PrintSokanjo(
            co_->ctx(), {fixture::kFirstYM, fixture::kFirstYM, QStringLiteral("2011/03"), km, km})));
        QVERIFY(WritePrintHeader(co_->ctx(), QStringLiteral("2010年 4月"), QStringLiteral("2011年 3月")));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("ledger.pdf"));
        QVERIFY(WriteReportPdf(QStringLiteral("R_KANJYOMOTOTYO"), pdf));
        QCOMPARE(box.count(), 0);
        const QString text = fixture::pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("総勘定元帳")));
        QVERIFY(text.contains(km + QStringLiteral(" ") + name));
        QVERIFY(text.contains(QStringLiteral("2010年 4月度")) &&
                text.contains(QStringLiteral("2011年 3月度")));
        const QStringList broughtForward = fixture::linesWith(text, {QStringLiteral("繰越残高")});
        QCOMPARE(broughtForward.size(), 1);
        QVERIFY(broughtForward.first().contains(opening));

        // Date lines in order; the last one ends with the balance sheet's figure.
        QStringList dates;
        QString last;
        const QRegularExpression dated(QStringLiteral("^\\s*(\\d\\d\\.\\d\\d\\.\\d\\d)\\s"));
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const auto m = dated.match(line);
            if (!m.hasMatch()) continue;
            dates << m.captured(1);
            last = line;
        }
        const qint64 lines =
            co_->count(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI WHERE KRKOCODE = ? OR KSKOCODE = ?"),
                       {co_->ko(km), co_->ko(km)});
        QCOMPARE(dates.size(), int(lines));
        QStringList sorted = dates;
        sorted.sort();
        QCOMPARE(dates, sorted);
        QVERIFY2(last.trimmed().endsWith(QLocale(QLocale::English).toString(closing)), qPrintable(last));
    }

    // The whole book runs in the order of the account numbers (the build
    // writes the accounts from the highest internal code down). An account's
    // heading is the line before its brought-forward row.
    void reportInAccountOrder() {
        platform::ScriptedMsgBox box;
        QVERIFY(fixture::shown(
            PrintSokanjo(co_->ctx(), {fixture::kFirstYM, fixture::kFirstYM, QStringLiteral("2011/03"),
                                      QStringLiteral("101"), QStringLiteral("999")})));
        QVERIFY(WritePrintHeader(co_->ctx(), QStringLiteral("2010年 4月"), QStringLiteral("2011年 3月")));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("ledger.pdf"));
        QVERIFY(WriteReportPdf(QStringLiteral("R_KANJYOMOTOTYO"), pdf));
        const QStringList lines = fixture::pdfText(pdf).split(QLatin1Char('\n'));
        const QRegularExpression heading(QStringLiteral("^(\\d{3}) \\S"));
        QStringList accounts;
        for (int i = 0; i < lines.size(); ++i) {
            const auto m = heading.match(lines[i].trimmed());
            if (!m.hasMatch()) continue;
            int next = i + 1;
            while (next < lines.size() && lines[next].trimmed().isEmpty()) ++next;
            if (next < lines.size() && lines[next].trimmed().startsWith(QStringLiteral("繰越残高")))
                accounts << m.captured(1);
        }
        QVERIFY(accounts.size() > 3);
        QVERIFY(accounts.contains(QStringLiteral("101")));
        QStringList sorted = accounts;
        sorted.sort();
        QCOMPARE(accounts, sorted);
    }

    // The subsidiary ledger report keeps each sub-account together: its
    // heading once, its brought-forward row first (that row has no account
    // number of its own), then its lines in date order whatever the accounts
    // on their other side.
    void subsidiaryReportKeepsSubAccountsTogether() {
        QVERIFY(
            co_->cn().exec(QStringLiteral("INSERT INTO T_HOJOKAMOKU VALUES ('51', '012', '01', 'B1',"
                                          " 'みずほ銀行', 0), ('51', '004', '01', 'G1', '本店金庫', 0)")));
        for (const char* side : {"KR", "KS"})
            QVERIFY(co_->cn().exec(QStringLiteral("UPDATE T_SI_MEISAI SET %1AIHOCODE = '01'"
                                                  " WHERE %1AICODE IN ('012', '004')")
                                       .arg(QLatin1String(side))));
        platform::ScriptedMsgBox box;
        QVERIFY(fixture::shown(PrintSokanjo(co_->ctx(),
                                            {fixture::kFirstYM, fixture::kFirstYM, QStringLiteral("2011/03"),
                                             QStringLiteral("101"), QStringLiteral("999")},
                                            true)));
        QVERIFY(fixture::shown(
            PrintMotokanjo(co_->ctx(), {fixture::kFirstYM, fixture::kFirstYM, QStringLiteral("2011/03"),
                                        QStringLiteral("101"), QStringLiteral("999")})));
        QVERIFY(WritePrintHeader(co_->ctx(), QStringLiteral("2010年 4月"), QStringLiteral("2011年 3月")));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("subsidiary.pdf"));
        QVERIFY(WriteReportPdf(QStringLiteral("R_HOJOMOTOTYO"), pdf));
        QCOMPARE(box.count(), 0);
        const QStringList lines = fixture::pdfText(pdf).split(QLatin1Char('\n'));
        const QRegularExpression dated(QStringLiteral("^\\s*(\\d\\d\\.\\d\\d\\.\\d\\d)\\s"));
        for (const QString& heading : {QStringLiteral("B1 みずほ銀行"), QStringLiteral("G1 本店金庫")}) {
            int headings = 0;
            QStringList dates;
            bool inside = false;
            for (int i = 0; i < lines.size(); ++i) {
                const QString line = lines[i].trimmed();
                if (line == heading) {
                    ++headings;
                    inside = true;
                    int next = i + 1;
                    while (next < lines.size() && lines[next].trimmed().isEmpty()) ++next;
                    QVERIFY2(
                        next < lines.size() && lines[next].trimmed().startsWith(QStringLiteral("繰越残高")),
                        qPrintable(heading));
                } else if (line.startsWith(QStringLiteral("合"))) {
                    inside = false;
                } else if (inside) {
                    const auto m = dated.match(lines[i]);
                    if (m.hasMatch()) dates << m.captured(1);
                }
            }
            QCOMPARE(headings, 1);
            QVERIFY2(dates.size() > 1, qPrintable(heading));
            QStringList sorted = dates;
            sorted.sort();
            QCOMPARE(dates, sorted);
        }
    }

    // The subsidiary ledger's account column shows long names whole: the
    // account, the account on the other side and its sub-account, each of
    // the longest a name can be (15 full-width characters).
    void subsidiaryReportShowsLongNamesWhole() {
        const QString bank = QStringLiteral("みずほ銀行東京中央支店普通預金");
        const QString cash = QStringLiteral("本店金庫手元現金小口現金管理用");
        const QString cashSub = QStringLiteral("東京本社経理部小口現金出納係甲");
        QVERIFY(
            co_->cn().exec(QStringLiteral("UPDATE T_KANJO SET KANNAME = ? WHERE KOCODE = '012'"), {bank}));
        QVERIFY(
            co_->cn().exec(QStringLiteral("UPDATE T_KANJO SET KANNAME = ? WHERE KOCODE = '004'"), {cash}));
        QVERIFY(co_->cn().exec(
            QStringLiteral("INSERT INTO T_HOJOKAMOKU VALUES ('51', '012', '01', 'B1', 'みずほ', 0),"
                           " ('51', '004', '01', 'G1', ?, 0)"),
            {cashSub}));
        for (const char* side : {"KR", "KS"})
            QVERIFY(co_->cn().exec(QStringLiteral("UPDATE T_SI_MEISAI SET %1AIHOCODE = '01'"
                                                  " WHERE %1AICODE IN ('012', '004')")
                                       .arg(QLatin1String(side))));
        platform::ScriptedMsgBox box;
        QVERIFY(fixture::shown(PrintSokanjo(co_->ctx(),
                                            {fixture::kFirstYM, fixture::kFirstYM, QStringLiteral("2011/03"),
                                             QStringLiteral("101"), QStringLiteral("999")},
                                            true)));
        QVERIFY(fixture::shown(
            PrintMotokanjo(co_->ctx(), {fixture::kFirstYM, fixture::kFirstYM, QStringLiteral("2011/03"),
                                        QStringLiteral("101"), QStringLiteral("999")})));
        QVERIFY(WritePrintHeader(co_->ctx(), QStringLiteral("2010年 4月"), QStringLiteral("2011年 3月")));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("subsidiary.pdf"));
        QVERIFY(WriteReportPdf(QStringLiteral("R_HOJOMOTOTYO"), pdf));
        QCOMPARE(box.count(), 0);
        const QString text = fixture::pdfText(pdf).remove(QLatin1Char(' '));
        QVERIFY(text.contains(QStringLiteral("B1みずほ")));
        // The text comes back in compatibility form: "／" reads as "/", "…" as "...".
        // The line between the bank and the cash sub-account: the account,
        // then the bank and the sub-account on the other side.
        QVERIFY2(text.contains(cash + QLatin1Char('/') + bank + cashSub),
                 qPrintable(text.mid(text.indexOf(cashSub) - 100, 300)));
        QVERIFY(!text.contains(QStringLiteral("...")));
    }
};

QTEST_MAIN(TestLedgerScreens)
#include "tst_ledgerscreens.moc"
