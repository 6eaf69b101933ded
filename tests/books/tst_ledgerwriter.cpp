// The general ledger's work table written on a thread of its own, through a
// connection of its own, as the preview has it written: the caller reads the
// book's rows (also handing its first rows over to the book) meanwhile; a
// book dropped while its table is being written, and a refill that fails,
// leave the table whole. The same for the subsidiary ledger's refill and for
// the monthly totals a ledger's preview brings up to date on a thread. No
// widgets, so that ThreadSanitizer runs it.

#include <QtTest>

#include "ledger/books/ledgerbooks.h"
#include "ledger/books/worktables.h"
#include "ledger/core/monthstatus.h"
#include "ledgerfixture.h"
#include "platform/currency.h"
#include "platform/msgbox.h"
#include "platform/threads.h"
#include "support/heldwriter.h"

using namespace ledgerfixture;

class TestLedgerWriter : public QObject {
    Q_OBJECT

    std::unique_ptr<Company> co_;
    const LedgerRange year_ = range(QStringLiteral("2010/04"), QStringLiteral("2011/03"));
    const LedgerRange autumn_ = range(QStringLiteral("2010/09"), QStringLiteral("2010/11"));

    platform::Connection& cn() { return co_->cn(); }
    LedgerContext ctx() { return co_->ctx(); }

    // The work table's rows, one line each, in the order written.
    QStringList table() {
        QStringList out;
        const auto rows = cn().query(QStringLiteral(
            "SELECT KANKOCODE || '|' || SIDAY || '|' || DENNO || '|' || DENMENO || '|' || JUN || '|' || "
            "AICODE"
            " || '|' || AIHOCODE || '|' || TEKIYO || '|' || KRKIN || '|' || KSKIN || '|' || ZAN"
            " FROM T_SKANMT_OUT ORDER BY rowid"));
        if (!rows) return {QStringLiteral("query failed")};
        for (const auto& r : *rows) out << r.text(0);
        return out;
    }

    // The subsidiary ledger's work table, one line a row, in the order written.
    QStringList subsidiaryTable() {
        QStringList out;
        const auto rows = cn().query(QStringLiteral("SELECT * FROM T_SKANSUBMT_OUT ORDER BY rowid"));
        if (!rows) return {QStringLiteral("query failed")};
        for (const auto& r : *rows) {
            QStringList cells;
            for (int c = 0; c < r.size(); ++c) cells << r.text(c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    // What the plain build writes for a range (the work table left empty).
    QStringList writtenByPlainBuild(const LedgerRange& r) {
        if (!fixture::shown(PrintSokanjo(ctx(), r))) return {QStringLiteral("build failed")};
        const QStringList rows = table();
        if (!cn().exec(QStringLiteral("DELETE FROM T_SKANMT_OUT"))) return {QStringLiteral("delete failed")};
        return rows;
    }

    // The monthly totals and the months' marks, one line a row, sorted.
    QStringList totals() {
        QStringList out;
        for (const char* t : {"T_TUKIKAN", "T_TUKIHOJO", "T_TUKISIME", "T_TUKISIMECHECK"}) {
            const auto rows = cn().query(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(t)));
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

    // Every month of the year marked changed, as an import across the year leaves it.
    bool markEveryMonth() {
        return UpdateTukiSimebi(ctx(), QStringLiteral("Kanjo"), QStringLiteral("0"), year_.firstYM,
                                year_.toYM) &&
               UpdateTukiSimebi(ctx(), QStringLiteral("Hojo"), QStringLiteral("0"), year_.firstYM,
                                year_.toYM);
    }

    // The totals' tables kept aside, and put back as they were kept.
    bool keepTotals() {
        for (const char* t : {"T_TUKIKAN", "T_TUKIHOJO", "T_TUKISIME", "T_TUKISIMECHECK"})
            if (!cn().exec(QStringLiteral("DROP TABLE IF EXISTS temp.KEPT_%1").arg(QLatin1String(t))) ||
                !cn().exec(
                    QStringLiteral("CREATE TEMP TABLE KEPT_%1 AS SELECT * FROM %1").arg(QLatin1String(t))))
                return false;
        return true;
    }
    bool putTotalsBack() {
        for (const char* t : {"T_TUKIKAN", "T_TUKIHOJO", "T_TUKISIME", "T_TUKISIMECHECK"})
            if (!cn().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t))) ||
                !cn().exec(QStringLiteral("INSERT INTO %1 SELECT * FROM temp.KEPT_%1").arg(QLatin1String(t))))
                return false;
        return true;
    }

    static QStringList messages(const Result<Done>& r) {
        QStringList out;
        for (const Outcome& o : r.outcomes)
            out << o.message + QStringLiteral(" [%1]").arg(o.icon ? int(*o.icon) : -1);
        return out;
    }

private slots:
    void initTestCase() { testenv::isolate(); }

    void init() {
        co_ = std::make_unique<Company>();
        QVERIFY(co_->open());
        Year year(*co_);
        QVERIFY(year.generate());
    }

    void cleanup() { co_.reset(); }

    // The rows as the plain build writes them, while the caller reads the
    // book's rows, and while it hands first rows read through the indexes
    // over to the book; the refill runs once.
    void writtenWhileTheCallerReads() {
        platform::ScriptedMsgBox box;
        const QStringList expected = writtenByPlainBuild(year_);
        QVERIFY(expected.size() > 100);
        QVERIFY(fixture::shown(GeneralLedgerBook::PrepareTotals(ctx(), year_)));
        GeneralLedgerBook::Rows first(ctx(), year_);
        const QStringList firstRows = TakeBookRows(first, 25);
        const std::unique_ptr<GeneralLedgerBook> book = ReadBook(ctx(), year_);
        QVERIFY(book);
        GeneralLedgerBook::Rows before(*book);
        const QStringList bookRows = TakeBookRows(before);

        QVERIFY(book->startWritingWorkTable());
        QVERIFY(!book->startWritingWorkTable());
        GeneralLedgerBook::Rows meanwhile(*book);
        QCOMPARE(TakeBookRows(meanwhile), bookRows);
        QVERIFY(first.continueIn(*book));
        QCOMPARE(firstRows + TakeBookRows(first), bookRows);

        QVERIFY(fixture::shown(book->writeWorkTable()));
        QVERIFY(book->writingDone());
        QVERIFY(fixture::shown(book->writeWorkTable()));  // the first result, not a second refill
        QCOMPARE(table(), expected);
        QCOMPARE(box.count(), 0);
    }

    // The first rows begun on a thread of their own (as a preview's first
    // page reads them) are the book's first rows, go on through the caller's
    // connection past the slice read there and hand over to the book; the
    // same where no thread starts. A read dropped at once is left to end on
    // its own thread and changes nothing.
    void firstRowsReadOnAThread_data() {
        QTest::addColumn<bool>("threads");
        QTest::newRow("on a thread") << true;
        QTest::newRow("no thread") << false;
    }
    void firstRowsReadOnAThread() {
        QFETCH(bool, threads);
        platform::ScriptedMsgBox box;
        QVERIFY(fixture::shown(GeneralLedgerBook::PrepareTotals(ctx(), year_)));
        const std::unique_ptr<GeneralLedgerBook> book = ReadBook(ctx(), year_);
        QVERIFY(book);
        GeneralLedgerBook::Rows whole(*book);
        const QStringList bookRows = TakeBookRows(whole);
        QVERIFY(bookRows.size() > 200);
        platform::threads::setThreadsAllowed(threads);
        { GeneralLedgerBook::FirstRowsRead dropped(ctx(), year_); }
        GeneralLedgerBook::FirstRowsRead read(ctx(), year_);
        platform::threads::setThreadsAllowed(true);
        if (!threads) QVERIFY(read.done());
        QTRY_VERIFY(read.done());
        GeneralLedgerBook::Rows first(ctx(), year_, read);
        const QStringList firstRows = TakeBookRows(first, 200);
        QCOMPARE(firstRows, bookRows.mid(0, 200));
        QVERIFY(first.continueIn(*book));
        QCOMPARE(firstRows + TakeBookRows(first), bookRows);
        QCOMPARE(box.count(), 0);
    }

    // A book that goes while its table is written (the preview closed):
    // the table holds the rows before or the book's, whole, and the next
    // build writes it as usual.
    void droppedWhileWriting() {
        platform::ScriptedMsgBox box;
        const QStringList autumn = writtenByPlainBuild(autumn_);
        QVERIFY(fixture::shown(PrintSokanjo(ctx(), year_)));
        const QStringList year = table();
        QVERIFY(autumn != year);
        for (int i = 0; i < 3; ++i) {
            std::unique_ptr<GeneralLedgerBook> book = ReadBook(ctx(), autumn_);
            QVERIFY(book);
            QVERIFY(book->startWritingWorkTable());
            if (i > 0) {
                GeneralLedgerBook::Rows rows(*book);
                TakeBookRows(rows, i * 10);
            }
            book.reset();
            const QStringList now = table();
            QVERIFY2(now == year || now == autumn, qPrintable(QString::number(now.size())));
            QVERIFY(fixture::shown(PrintSokanjo(ctx(), year_)));
            QCOMPARE(table(), year);
        }
        QCOMPARE(box.count(), 0);
    }

    // A book that goes while its refill is held at work inside its
    // statements returns at once: the refill is stopped and rolls back on
    // its own thread with nobody waiting, and the table keeps its rows.
    void droppedWhileHeldAtWork() {
        platform::ScriptedMsgBox box;
        QVERIFY(fixture::shown(PrintSokanjo(ctx(), year_)));
        const QStringList year = table();
        {
            testenv::HeldWriter held;
            std::unique_ptr<GeneralLedgerBook> book = ReadBook(ctx(), autumn_);
            QVERIFY(book);
            QVERIFY(book->startWritingWorkTable());
            QTRY_VERIFY(held.writing);
            book.reset();
            QVERIFY(WorkTablesBeingWritten());
            QCOMPARE(platform::threads::threadsLeft(), 1);
            QTRY_VERIFY(held.stopSeen);
            held.mayEnd = true;
            QVERIFY(testenv::HeldWriter::waitForWriters());
        }
        QCOMPARE(table(), year);
        QCOMPARE(box.count(), 0);
    }

    // A refill that fails on its thread after some rows: its message comes
    // on the caller's thread when the caller takes the outcome, once, and
    // the table keeps the rows it had.
    void failedRefillKeepsTheTable() {
        QVERIFY(fixture::shown(PrintSokanjo(ctx(), year_)));
        const QStringList year = table();
        QVERIFY(
            cn().exec(QStringLiteral("CREATE TRIGGER FAIL_LATE BEFORE INSERT ON T_SKANMT_OUT"
                                     " WHEN (SELECT COUNT(*) FROM T_SKANMT_OUT) >= 60"
                                     " BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        const std::unique_ptr<GeneralLedgerBook> book = ReadBook(ctx(), autumn_);
        QVERIFY(book);
        QVERIFY(book->rowCount() > 60);
        QVERIFY(book->startWritingWorkTable());
        GeneralLedgerBook::Rows rows(*book);
        QCOMPARE(qint64(TakeBookRows(rows).size()), book->rowCount());
        platform::ScriptedMsgBox box;
        const Result<Done> written = book->writeWorkTable();
        const Result<Done> again = book->writeWorkTable();
        QVERIFY(!written);
        QVERIFY(!again);
        QCOMPARE(box.count(), 0);  // told, not shown
        QCOMPARE(written.outcomes.size() + again.outcomes.size(), size_t(1));
        QVERIFY2(written.outcomes.size() == 1 &&
                     written.outcomes[0].message.endsWith(QStringLiteral("(PrintSokanjo)")),
                 qPrintable(written.outcomes.empty() ? QString() : written.outcomes[0].message));
        QCOMPARE(table(), year);
    }

    // The subsidiary ledger's refill on a thread of its own writes the rows
    // the plain build writes, every one in the same place; a build dropped
    // while held at work returns at once (stopped, rolled back on its own
    // thread, nobody waiting) and leaves the table as it was; a refill that
    // fails tells its message on the caller's thread, the table kept.
    void subsidiaryLedgerOnItsThread() {
        platform::ScriptedMsgBox box;
        QVERIFY(fixture::shown(PrintMotokanjo(ctx(), autumn_)));
        const QStringList autumn = subsidiaryTable();
        QVERIFY(fixture::shown(PrintMotokanjo(ctx(), year_)));
        const QStringList year = subsidiaryTable();
        QVERIFY(year.size() > 50 && !autumn.isEmpty() && autumn != year);
        {
            testenv::HeldWriter held;
            QVERIFY(fixture::shown(SubsidiaryLedgerBuild::PrepareTotals(ctx(), autumn_)));
            std::optional<SubsidiaryLedgerBuild> build;
            build.emplace(ctx(), autumn_);
            QVERIFY(WorkTablesBeingWritten());
            QTRY_VERIFY(held.writing);
            QVERIFY(!build->done());
            build.reset();
            QCOMPARE(platform::threads::threadsLeft(), 1);
            QTRY_VERIFY(held.stopSeen);
            held.mayEnd = true;
            QVERIFY(testenv::HeldWriter::waitForWriters());
        }
        QCOMPARE(subsidiaryTable(), year);

        SubsidiaryLedgerBuild build(ctx(), autumn_);
        QTRY_VERIFY(build.done());
        QVERIFY(fixture::shown(build.finish()));
        QCOMPARE(subsidiaryTable(), autumn);

        QVERIFY(
            cn().exec(QStringLiteral("CREATE TRIGGER FAIL_SUB BEFORE INSERT ON T_SKANSUBMT_OUT"
                                     " WHEN (SELECT COUNT(*) FROM T_SKANSUBMT_OUT) >= 60"
                                     " BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        SubsidiaryLedgerBuild failing(ctx(), year_);
        const Result<Done> failed = failing.finish();
        QVERIFY(!failed);
        QCOMPARE(failed.outcomes.size(), size_t(1));
        QVERIFY(failed.outcomes[0].message.contains(QStringLiteral("refused")));
        QVERIFY(failed.outcomes[0].message.endsWith(QStringLiteral("(PrintMotokanjo)")));
        QCOMPARE(subsidiaryTable(), autumn);
        QCOMPARE(box.count(), 0);
    }
    // The monthly totals of a year whose every month is marked changed,
    // brought up to date on a thread of their own (and where no thread
    // starts), are the very rows, and marks, of the summation on the
    // caller's thread, for either ledger.
    void monthTotalsOnTheirThread_data() {
        QTest::addColumn<bool>("subsidiary");
        QTest::addColumn<bool>("threads");
        QTest::newRow("general ledger") << false << true;
        QTest::newRow("subsidiary ledger") << true << true;
        QTest::newRow("general ledger, no thread") << false << false;
        QTest::newRow("subsidiary ledger, no thread") << true << false;
    }
    void monthTotalsOnTheirThread() {
        QFETCH(bool, subsidiary);
        QFETCH(bool, threads);
        platform::ScriptedMsgBox box;
        QVERIFY(markEveryMonth());
        QVERIFY(keepTotals());
        const QStringList marked = totals();
        QVERIFY(fixture::shown(subsidiary ? SubsidiaryLedgerBuild::PrepareTotals(ctx(), year_)
                                          : GeneralLedgerBook::PrepareTotals(ctx(), year_)));
        const QStringList expected = totals();
        QVERIFY(expected.size() > 100 && expected != marked);
        QVERIFY(putTotalsBack());
        QCOMPARE(totals(), marked);

        platform::threads::setThreadsAllowed(threads);
        LedgerTotalsRun run(ctx(), year_, subsidiary);
        platform::threads::setThreadsAllowed(true);
        if (!threads) QVERIFY(run.done());
        QTRY_VERIFY(run.done());
        QVERIFY(fixture::shown(run.finish()));
        QCOMPARE(totals(), expected);
        QVERIFY(fixture::shown(run.finish()));  // the first outcome, not a second summation
        QCOMPARE(box.count(), 0);
    }

    // A summation dropped while held inside its statements (its screen
    // closed) returns at once: it is stopped and rolls back on its own
    // thread, nobody waiting, holding the lease until then; the totals and
    // the marks stay as they were, never half summed, and the next press
    // sums them whole.
    void monthTotalsDroppedWhileHeld() {
        platform::ScriptedMsgBox box;
        QVERIFY(markEveryMonth());
        const QStringList marked = totals();
        {
            testenv::HeldWriter held(SetLedgerTotalsHook);
            std::optional<LedgerTotalsRun> run;
            run.emplace(ctx(), year_, true);
            QVERIFY(WorkTablesBeingWritten());
            QTRY_VERIFY(held.writing);
            QVERIFY(!run->done());
            run.reset();
            QCOMPARE(platform::threads::threadsLeft(), 1);
            QTRY_VERIFY(held.stopSeen);
            QVERIFY(WorkTablesBeingWritten());
            held.mayEnd = true;
            QVERIFY(testenv::HeldWriter::waitForWriters());
        }
        QCOMPARE(totals(), marked);

        LedgerTotalsRun again(ctx(), year_, true);
        QTRY_VERIFY(again.done());
        QVERIFY(fixture::shown(again.finish()));
        const auto left = cn().scalar(
            QStringLiteral(
                "SELECT COUNT(*) FROM T_TUKISIME WHERE CID = ? AND (SYORIFLG = '0' OR SYORIFLGH = '0')"),
            {fixture::kCid});
        QVERIFY(left);
        QCOMPARE(left->toLongLong(), 0);
        QCOMPARE(box.count(), 0);
    }

    // A summation that fails on its thread (a statement refused, a month's
    // sum past what an amount holds) tells the caller's thread the message
    // the summation there tells, in the same box, and leaves the totals and
    // the marks as they were.
    void monthTotalsFailing_data() {
        QTest::addColumn<bool>("overflow");
        QTest::newRow("refused") << false;
        QTest::newRow("amount out of range") << true;
    }
    void monthTotalsFailing() {
        QFETCH(bool, overflow);
        platform::ScriptedMsgBox box;
        if (overflow) {
            // 999 lines of the largest amount between the two bank accounts
            // in one month: each line within range, their month's sum not.
            const QVariant top = fixture::yen(Currency::kMaxEnteredYen);
            QVERIFY(cn().exec(
                QStringLiteral(
                    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 10)"
                    " INSERT INTO T_SIWAKE (CID, DENCODE, DENNO, DENDAY, INDAY, KESSAN)"
                    " SELECT ?, printf('%05d', 90001 + i), printf('%05d', 90001 + i), '2010/09/01',"
                    " '2010/09/01', '0' FROM n"),
                {fixture::kCid}));
            QVERIFY(cn().exec(
                QStringLiteral(
                    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 999)"
                    " INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE,"
                    " KRHOKOCODE, KRKIN, KSKOCODE, KSHOKOCODE, KSKIN, TEKIYO)"
                    " SELECT printf('%05d', 90001 + i / 100), printf('%03d', i % 100 + 1), ?,"
                    " '2010/09/01', '2010/09', '0', '006', '', ?, '007', '', ?, '' FROM n"),
                {fixture::kCid, top, top}));
        } else {
            QVERIFY(cn().exec(
                QStringLiteral("CREATE TRIGGER FAIL_TOTALS BEFORE INSERT ON T_TUKIKAN"
                               " WHEN NEW.DATEYM = '2010/09' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        }
        QVERIFY(markEveryMonth());
        const QStringList marked = totals();
        const Result<Done> here = GeneralLedgerBook::PrepareTotals(ctx(), year_);
        QVERIFY(!here);
        QVERIFY(!here.outcomes.empty());
        if (overflow) QCOMPARE(here.outcomes.back().message, CurrencyOverflow::message());
        QCOMPARE(totals(), marked);

        LedgerTotalsRun run(ctx(), year_, false);
        QTRY_VERIFY(run.done());
        const Result<Done> there = run.finish();
        QVERIFY(!there);
        QCOMPARE(messages(there), messages(here));
        QCOMPARE(totals(), marked);
        QCOMPARE(box.count(), 0);  // told, not shown
    }
};

QTEST_GUILESS_MAIN(TestLedgerWriter)
#include "tst_ledgerwriter.moc"
