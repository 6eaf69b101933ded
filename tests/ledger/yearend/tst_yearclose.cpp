// Closing a fiscal year: balances carried into the next year, the profit once,
// the period moved on, the old year kept and removed, vouchers renumbered, and
// every failure leaving the database as it was.

#include <QtTest>

#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/summation/msum.h"
#include "ledger/yearend/yearclose.h"
#include "platform/clock.h"
#include "platform/connection.h"
#include "platform/msgbox.h"
#include "support/failingconnection.h"
#include "support/shownoutcome.h"
#include "support/testenv.h"

namespace {

// Company id for every row the tests write; rows under company '52' check that the close and the
// figures ignore other companies.
const QString kCid = QStringLiteral("51");

// One account of the test chart. Its code serves as both KOCODE and KMCODE, total names the
// account it rolls up into, and opening is written to T_KANJO and T_KISYUZAN alike.
struct ChartRow {
    const char* code;
    const char* kind;  // SYORIKBN
    const char* side;  // TAIKBN
    const char* total; // TOCODE
    qint64 opening;
};

// 004/020/030 assets, 150/152/173 liabilities, 172 capital, 180 and
// 250/255 income and expenses; 171 carries the profit brought forward.
const ChartRow kChart[] = {
    {"010", "1", "0", "113", 0},   {"113", "1", "0", "001", 0},   {"160", "1", "1", "176", 0},
    {"170", "1", "1", "176", 0},   {"171", "1", "1", "170", 0},   {"176", "1", "1", "002", 0},
    {"190", "1", "1", "003", 0},   {"260", "1", "0", "270", 0},   {"270", "1", "0", "003", 0},
    {"348", "1", "1", "003", 0},   {"353", "1", "1", "003", 0},   {"004", "0", "0", "010", 1000},
    {"020", "0", "0", "010", 0},   {"030", "0", "0", "010", 500}, {"150", "0", "1", "160", 400},
    {"152", "0", "1", "160", 0},   {"172", "0", "1", "170", 300}, {"173", "0", "1", "170", 800},
    {"180", "0", "1", "190", 0},   {"250", "0", "0", "260", 0},   {"255", "0", "0", "270", 0},
};

// Wraps whole yen as a Currency in a QVariant so it binds as a query parameter. Raw stored values
// are compared later through Currency::fromYen(...).raw().
QVariant yen(qint64 v) { return QVariant::fromValue(Currency::fromYen(v)); }

}  // namespace

// Each slot gets a fresh copy of the shipped database from init(), which cleanup() drops. The
// helpers build one company, post vouchers, run the summation and read balances and text back
// through the same connection.
class TestYearClose : public QObject {
    Q_OBJECT

    std::unique_ptr<testenv::ShippedDb> db_;
    // Points into db_, so it is valid only between init() and cleanup().
    platform::Connection* cn_ = nullptr;
    std::unique_ptr<platform::FixedClock> clock_;
    // Counter behind voucher codes, reset in init() so each test numbers from 00001.
    int voucher_ = 0;

    // On failure the message carries the statement and the driver's error. QVERIFY2 returns only
    // from exec, so the caller goes on running, but the test is already marked failed.
    void exec(const QString& sql, const QVariantList& params = {}) {
        QVERIFY2(cn_->exec(sql, params), qPrintable(sql + QStringLiteral(": ") + cn_->lastError().text()));
    }

    // Clears the company's rows from each table, then writes the company, the chart, opening
    // balances, sub-accounts and month rows, and switches the session last.
    void setUpCompany(const QString& kisyu, const QString& kimatu) {
        for (const char* t : {"T_SIWAKE", "T_SI_MEISAI", "T_TUKIKAN", "T_TUKIHOJO", "T_TUKISIME",
                              "T_TUKISIMECHECK", "T_HOJOKAMOKU", "T_KISYUZAN", "T_DAY_TORAN", "T_DAY_INPUT",
                              "WK_COMPANY", "T_COMP_MAIN"})
            exec(QStringLiteral("DELETE FROM %1 WHERE CID = ?").arg(QLatin1String(t)), {kCid});
        // The same row goes to both company tables with NENDOSU 5. KISYUM is the month of KISYU,
        // e.g. "2009/04/01".left(7) = "2009/04".
        for (const char* t : {"WK_COMPANY", "T_COMP_MAIN"})
            exec(QStringLiteral("INSERT INTO %1 (CID, COMPANY, GKBN, KANCNG, KISYU, KIMATU, KISYUM, NENDOSU)"
                                " VALUES (?, '試験商店', '1', '0', ?, ?, ?, 5)")
                     .arg(QLatin1String(t)),
                 {kCid, kisyu, kimatu, kisyu.left(7)});
        // T_KANJO is deleted without a CID filter, so the whole chart is replaced by kChart.
        exec(QStringLiteral("DELETE FROM T_KANJO"));
        for (const ChartRow& r : kChart) {
            exec(QStringLiteral("INSERT INTO T_KANJO (KOCODE, KMCODE, KANNAME, SYORIKBN, TAIKBN, TOCODE, SIYOU,"
                                " KISYUZAN, HOJOSET) VALUES (?, ?, ?, ?, ?, ?, 'Y', ?, 'N')"),
                 {r.code, r.code, QStringLiteral("科目") + r.code, r.kind, r.side, r.total, yen(r.opening)});
            exec(QStringLiteral("INSERT INTO T_KISYUZAN (CID, KOCODE, KISYUZAN) VALUES (?, ?, ?)"),
                 {kCid, r.code, yen(r.opening)});
        }
        // Two sub-accounts: 020/01 opens at 200, and 180/01 opens at zero.
        exec(QStringLiteral("INSERT INTO T_HOJOKAMOKU VALUES (?, '020', '01', '0201', '本店口座', ?),"
                            " (?, '180', '01', '1801', '店頭', 0)"),
             {kCid, yen(200), kCid});
        // The twelve months up to the closing month.
        const QDate last = QDate::fromString(kimatu, QStringLiteral("yyyy/MM/dd"));
        // A "/00" row for the opening month (e.g. "2009/00") precedes the twelve calendar months.
        exec(QStringLiteral("INSERT INTO T_TUKISIME VALUES (?, ?, '0', '0', ?)"),
             {kCid, kisyu.left(4) + QStringLiteral("/00"), kisyu});
        // Counting i down walks forward in time. For KIMATU 2010/03/31, i = 11 gives 2009/04 and i
        // = 0 gives 2010/03.
        for (int i = 11; i >= 0; --i)
            exec(QStringLiteral("INSERT INTO T_TUKISIME VALUES (?, ?, '0', '0', ?)"),
                 {kCid, last.addMonths(-i).toString(QStringLiteral("yyyy/MM")), kisyu});
        // The check row starts at the opening-month row.
        exec(QStringLiteral("INSERT INTO T_TUKISIMECHECK VALUES (?, ?)"), {kCid, kisyu.left(4) + "/00"});
        SwitchSession({.cid = kCid});
    }

    // One voucher of one line "debit.sub>credit amount" on a day.
    void post(const QString& day, const QString& debit, const QString& credit, qint64 amount) {
        // Pre-increment, so the first voucher is 1.
        ++voucher_;
        // Five digits zero-padded, 1 → "00001", used for both DENCODE and DENNO.
        const QString code = QStringLiteral("%1").arg(voucher_, 5, 10, QLatin1Char('0'));
        exec(QStringLiteral("INSERT INTO T_SIWAKE (CID, DENCODE, DENNO, DENDAY, KESSAN) VALUES (?, ?, ?, ?, '1')"),
             {kCid, code, code, day});
        // One detail line with the same amount on both sides, so each voucher balances. "020.01"
        // splits into account "020" and sub "01"; with no dot the sub is empty. DATEYM is the
        // day's "yyyy/MM".
        exec(QStringLiteral("INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE,"
                            " KRHOKOCODE, KRKIN, KSKOCODE, KSHOKOCODE, KSKIN, TEKIYO)"
                            " VALUES (?, '001', ?, ?, ?, '1', ?, ?, ?, ?, ?, ?, '取引')"),
             {code, kCid, day, day.left(7), debit.section('.', 0, 0), debit.section('.', 1), yen(amount),
              credit.section('.', 0, 0), credit.section('.', 1), yen(amount)});
    }

    // Balance of an account at a month, on the account's own side.
    Currency balance(const QString& ko, const QString& ym) {
        // Works from the cumulative totals KRRUI and KSRUI. TAIKBN '0' reads debit minus credit,
        // any other value credit minus debit.
        const auto v = cn_->scalar(
            QStringLiteral("SELECT CASE WHEN K.TAIKBN = '0' THEN M.KRRUI - M.KSRUI ELSE M.KSRUI - M.KRRUI END"
                           " FROM T_TUKIKAN M JOIN T_KANJO K ON K.KOCODE = M.KANKOCODE"
                           " WHERE M.CID = ? AND M.DATEYM = ? AND M.KANKOCODE = ?"),
            {kCid, ym, ko});
        // No row, or a NULL, yields a default Currency, which the tests compare as zero.
        return v && !v->isNull() ? Currency::fromRaw(v->toLongLong()) : Currency();
    }

    // Binds kCid as the only parameter, so each query passed needs exactly one "?". "<failed>"
    // cannot equal any expected string.
    QString text(const QString& sql) {
        const auto v = cn_->scalar(sql, {kCid});
        return v ? v->toString() : QStringLiteral("<failed>");
    }

    // The scripted box keeps any message the summation shows from blocking the test.
    void summarize(const QString& from, const QString& to) {
        platform::ScriptedMsgBox box;
        QVERIFY(msum_main(LedgerContext(cn_, kCid), from, to, true));
    }

    // Every row of the company's tables the update touches.
    QString dumpAll() {
        // A text snapshot covering all companies and the BT_ copies. Comparing one taken before
        // and one after proves that nothing changed.
        QStringList out;
        for (const char* t : {"T_KANJO", "T_KISYUZAN", "T_HOJOKAMOKU", "T_SIWAKE", "T_SI_MEISAI", "T_DAY_TORAN",
                              "T_TUKIKAN", "T_TUKIHOJO", "T_TUKISIME", "T_DAY_INPUT", "WK_COMPANY", "T_COMP_MAIN",
                              "BT_KANJO", "BT_SIWAKE", "BT_SI_MEISAI", "BT_KISYUZAN", "BT_HOJOKAMOKU",
                              "T_KESANSYO", "BT_KESANSYO"}) {
            // Sorting on the first three columns makes the snapshot independent of storage order,
            // which the rebuild and renumbering steps can change.
            const auto rows = cn_->query(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3").arg(QLatin1String(t)));
            // Any unreadable table makes the whole snapshot "<failed>", so a comparison cannot
            // pass by accident.
            if (!rows) return QStringLiteral("<failed>");
            out << QLatin1String(t);
            for (const auto& r : *rows) {
                QStringList f;
                for (int i = 0; i < r.size(); ++i) f << r.text(i);
                out << f.join('|');
            }
        }
        // The journal's indexes, which the update drops and builds again.
        out << journalIndexes();
        return out.join('\n');
    }

    // The journal's index definitions, in name order.
    QString journalIndexes() {
        // The stored SQL text is compared, so rebuilt indexes must match the old definitions
        // exactly, not just by name.
        const auto rows = cn_->query(QStringLiteral(
            "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'T_SI_MEISAI' ORDER BY name"));
        if (!rows) return QStringLiteral("<failed>");
        QStringList out;
        for (const auto& r : *rows) out << r.text(0) + QLatin1Char('|') + r.text(1);
        return out.join('\n');
    }

    // Four vouchers fall in 2009/04–2010/03 and two after it. Sales of 700 on 180, less expenses
    // of 120 on 250 and 40 on 255, give a profit of 540; the 90 moves between balance-sheet
    // accounts.
    void sampleYear() {
        setUpCompany(QStringLiteral("2009/04/01"), QStringLiteral("2010/03/31"));
        post(QStringLiteral("2009/04/10"), QStringLiteral("004"), QStringLiteral("180.01"), 700);
        post(QStringLiteral("2009/06/15"), QStringLiteral("250"), QStringLiteral("004"), 120);
        post(QStringLiteral("2009/09/30"), QStringLiteral("020.01"), QStringLiteral("150"), 90);
        post(QStringLiteral("2010/03/31"), QStringLiteral("255"), QStringLiteral("030"), 40);
        // Posted after the year end, this voucher and the next must survive the close and be
        // renumbered.
        post(QStringLiteral("2010/04/02"), QStringLiteral("004"), QStringLiteral("180"), 11);  // next year
        post(QStringLiteral("2010/04/20"), QStringLiteral("250"), QStringLiteral("004"), 5);
        // The figures of the year before, and another company's.
        exec(QStringLiteral("INSERT INTO T_KESANSYO (CID, KOMOKU1, KESANDAY) VALUES (?, ?, '2009/03/31'),"
                            " ('52', ?, '2009/12/31')"),
             {kCid, yen(9), yen(8)});
    }

private slots:
    // Runs once, before any test.
    void initTestCase() { testenv::isolate(); }

    // Each test starts from an unchanged copy of the shipped database with the date fixed at
    // 2010-05-10.
    void init() {
        db_ = testenv::ShippedDb::open();
        QVERIFY(db_);
        cn_ = &db_->connection();
        clock_ = std::make_unique<platform::FixedClock>(QDate(2010, 5, 10));
        voucher_ = 0;
    }

    // The clock goes first, then the database; cn_ is left dangling until the next init().
    void cleanup() {
        clock_.reset();
        db_.reset();
    }

    // The new opening balance sheet is the old closing one, total for total;
    // income and expenses start at zero; the profit is carried once.
    void balancesCarried() {
        // Summing the sample year up the chart gives 113 = 1580 + 90 + 460 = 2130 and 176 = 490 +
        // 1100 = 1590, with profit 540 on 353.
        sampleYear();
        summarize(QStringLiteral("2009/04"), QStringLiteral("2010/03"));
        // The balance-sheet accounts and their totals, plus 353, whose closing balances the checks
        // below need.
        const QStringList kept = {"004", "020", "030", "150", "152", "172", "173", "010", "113",
                                  "160", "170", "176", "353"};
        QMap<QString, Currency> closing;
        for (const QString& ko : kept) closing[ko] = balance(ko, QStringLiteral("2010/03"));
        const Currency profit = closing["353"];
        QVERIFY2(profit == Currency::fromYen(700 - 120 - 40), qPrintable(profit.toText()));

        const QString indexesBefore = journalIndexes();
        // At least three newlines means at least four indexes, so the rebuild check has something
        // to compare.
        QVERIFY(indexesBefore.count(QLatin1Char('\n')) >= 3);
        platform::ScriptedMsgBox box;
        // A rate of 1.5, checked later on every opening balance row.
        const YearCloseResult r = testenv::ShownValue(CloseFiscalYear(CurrentLedgerContext(), 1.5));
        QVERIFY2(r.ok, qPrintable(r.failedStep + (box.count() ? box.last().text : QString())));
        // The journal's indexes are all there again, as defined, and agree
        // with the rows left.
        QCOMPARE(journalIndexes(), indexesBefore);
        // Makes sure the dropped and rebuilt indexes agree with the remaining rows.
        const auto check = cn_->scalar(QStringLiteral("PRAGMA integrity_check"));
        QVERIFY(check);
        QCOMPARE(check->toString(), QStringLiteral("ok"));

        // Opening balances: balance-sheet accounts carry, 171 gets the profit,
        // 353 and the income and expense accounts start at zero.
        const auto opening = [&](const QString& ko) {
            return Currency::fromRaw(text(QStringLiteral("SELECT KISYUZAN FROM T_KISYUZAN WHERE CID = ? AND"
                                                         " KOCODE = '%1'").arg(ko)).toLongLong());
        };
        for (const char* ko : {"004", "020", "030", "150", "152", "172", "173"}) QCOMPARE(opening(ko), closing[ko]);
        QCOMPARE(opening("171"), profit);
        for (const char* ko : {"353", "180", "250", "255"}) QCOMPARE(opening(ko), Currency());

        // The closed year's figures replace the company's row, whose old one
        // is kept. Totals count with their accounts: sales are 180 and its
        // total 190; the expenses 250 and 255 come off once themselves and
        // once more through their total 270.
        QCOMPARE(text("SELECT KOMOKU1 || '/' || KOMOKU63 || '/' || KOMOKU64 || '/' || KESANDAY FROM T_KESANSYO"
                      " WHERE CID = ?"),
                 QStringLiteral("%1/%2/0/2010/03/31")
                     .arg(Currency::fromYen(1400).raw())
                     .arg(Currency::fromYen(1400 - 160 - 160).raw()));
        // The year before's row (9 yen, 2009/03/31) moves to BT_KESANSYO.
        QCOMPARE(text("SELECT KOMOKU1 || '/' || KESANDAY FROM BT_KESANSYO WHERE CID = ?"),
                 QStringLiteral("%1/2009/03/31").arg(Currency::fromYen(9).raw()));
        // Company 52's row is untouched: still one row of 8 yen.
        QCOMPARE(text("SELECT COUNT(*) || '/' || KOMOKU1 FROM T_KESANSYO WHERE CID <> ?"),
                 QStringLiteral("1/%1").arg(Currency::fromYen(8).raw()));
        // Every opening row of the company carries the rate passed in.
        QCOMPARE(text("SELECT MIN(RATE) || '/' || MAX(RATE) FROM T_KISYUZAN WHERE CID = ?"), QStringLiteral("1.5/1.5"));
        // 020/01 carries its opening 200 plus the 90 debited in the year, 290; 180/01 is income
        // and restarts at zero.
        QCOMPARE(text("SELECT group_concat(KANKOCODE || ':' || KISYUZAN, ',') FROM"
                      " (SELECT * FROM T_HOJOKAMOKU WHERE CID = ? ORDER BY KANKOCODE)"),
                 QStringLiteral("020:%1,180:0").arg(Currency::fromYen(290).raw()));

        // The new year's opening month agrees with the closed year's last one.
        summarize(QStringLiteral("2010/04"), QStringLiteral("2010/04"));
        // Runs after the April summation, which fills the "2010/00" opening row.
        for (const QString& ko : QStringList{"113", "176", "353", "010", "160"})
            QVERIFY2(balance(ko, QStringLiteral("2010/00")) == closing[ko],
                     qPrintable(ko + ": " + balance(ko, "2010/00").toText() + " vs " + closing[ko].toText()));
        // The carried totals still balance at the opening: assets equal liabilities and capital
        // plus profit.
        QCOMPARE(balance("113", "2010/00"), balance("176", "2010/00") + balance("353", "2010/00"));

        // The period, the kept year, the remaining vouchers renumbered.
        QCOMPARE(text("SELECT KISYU || '-' || KIMATU || '-' || NENDOSU || '-' || KISYUM || '-' || SIINLDAY || '-'"
                      " || PKISYU FROM T_COMP_MAIN WHERE CID = ?"),
                 QStringLiteral("2010/04/01-2011/03/31-6-2010/04-2011/06/30-2010年04月01日"));
        QCOMPARE(text("SELECT KISYU || KIMATU FROM WK_COMPANY WHERE CID = ?"), QStringLiteral("2010/04/012011/03/31"));
        // All six sample vouchers are kept, including the two dated after the year.
        QCOMPARE(text("SELECT COUNT(*) FROM BT_SIWAKE WHERE CID = ?"), QStringLiteral("6"));
        // The whole 21-account chart is copied.
        QCOMPARE(text("SELECT COUNT(*) FROM BT_KANJO WHERE CID = ?"), QString::number(std::size(kChart)));
        // The two April vouchers, originally 00005 and 00006, become 00001 and 00002 in date
        // order, DENCODE and DENNO alike.
        QCOMPARE(text("SELECT group_concat(DENCODE || DENNO || DENDAY, ',') FROM"
                      " (SELECT * FROM T_SIWAKE WHERE CID = ? ORDER BY DENCODE)"),
                 QStringLiteral("0000100001 2010/04/02,0000200002 2010/04/20").remove(' '));
        // Detail lines follow their vouchers' new codes.
        QCOMPARE(text("SELECT group_concat(DENCODE || SIDAY, ',') FROM"
                      " (SELECT * FROM T_SI_MEISAI WHERE CID = ? ORDER BY DENCODE)"),
                 QStringLiteral("000012010/04/02,000022010/04/20"));
        // The month list now begins at the new year's opening month.
        QCOMPARE(text("SELECT group_concat(INYM, ',') FROM (SELECT INYM FROM T_DAY_INPUT WHERE CID = ?"
                      " ORDER BY INYM LIMIT 2)"),
                 QStringLiteral("2010/04,2010/05"));
    }

    // New end = new start + 1 year - 1 day, around February of leap years.
    void nextPeriod_data() {
        QTest::addColumn<QString>("kisyu");
        QTest::addColumn<QString>("kimatu");
        QTest::addColumn<QString>("next");
        // 2027/03/01 + 1 year - 1 day = 2028/02/29, since 2028 is a leap year.
        QTest::newRow("to a leap February") << "2026/03/01" << "2027/02/28" << "2027/03/01-2028/02/29";
        QTest::newRow("from a leap February") << "2027/03/01" << "2028/02/29" << "2028/03/01-2029/02/28";
        QTest::newRow("calendar year") << "2027/01/01" << "2027/12/31" << "2028/01/01-2028/12/31";
    }
    // No postings, a rate of 0, and KANCNG '0' from setUpCompany.
    void nextPeriod() {
        QFETCH(QString, kisyu);
        QFETCH(QString, kimatu);
        QFETCH(QString, next);
        setUpCompany(kisyu, kimatu);
        platform::ScriptedMsgBox box;
        QVERIFY(testenv::ShownValue(CloseFiscalYear(CurrentLedgerContext(), 0)).ok);
        QCOMPARE(text("SELECT KISYU || '-' || KIMATU FROM T_COMP_MAIN WHERE CID = ?"), next);
    }

    // A close on the 20th zeroes days 1..20 of that month only.
    void midMonthClose() {
        // A year that ends on the 20th, so the closing month is split between two years.
        setUpCompany(QStringLiteral("2009/03/21"), QStringLiteral("2010/03/20"));
        QString columns, values;
        // Each KIN column holds its own day number, so the check sees which days were zeroed.
        for (int d = 1; d <= 31; ++d) {
            columns += QStringLiteral(", KIN%1").arg(d);
            values += QStringLiteral(", %1").arg(d);
        }
        // Rows for the month before, the closing month and the month after. 2010/02 lies wholly in
        // the closed year and is expected to go.
        for (const char* ym : {"2010/02", "2010/03", "2010/04"})
            exec(QStringLiteral("INSERT INTO T_DAY_TORAN (CID, KOCODE, DATEYM%1) VALUES (?, '004', ?%2)")
                     .arg(columns, values),
                 {kCid, ym});
        platform::ScriptedMsgBox box;
        const YearCloseResult r = testenv::ShownValue(CloseFiscalYear(CurrentLedgerContext(), 0));
        QVERIFY2(r.ok, qPrintable(r.failedStep + (box.count() ? box.last().text : QString())));
        QCOMPARE(text("SELECT group_concat(DATEYM, ',') FROM T_DAY_TORAN WHERE CID = ?"),
                 QStringLiteral("2010/03,2010/04"));
        // Days 1 and 20 are zero; days 21 and 31 keep their values.
        QCOMPARE(text("SELECT (KIN1 + KIN20) || '/' || KIN21 || '/' || KIN31 FROM T_DAY_TORAN WHERE CID = ?"
                      " AND DATEYM = '2010/03'"),
                 QStringLiteral("0/21/31"));
    }

    // The 64 figures against a plain computation from the balances put in:
    // every account of the shipped chart (and the codes it lacks) has a total
    // in the month, on both sides; other months and companies don't count.
    void figures_data() {
        QTest::addColumn<QString>("result");
        QTest::newRow("profit") << "profit";
        QTest::newRow("loss") << "loss";
        QTest::newRow("no totals in the month") << "none";
    }
    // Uses the shipped chart, not kChart, because setUpCompany is never called.
    void figures() {
        QFETCH(QString, result);
        SwitchSession({.cid = kCid});
        const QString month = QStringLiteral("2010/03");
        // Adds codes the shipped chart lacks, with TAIKBN set by parity: 301 gets "1", 328 gets
        // "0".
        for (const char* ko : {"301", "327", "328", "334", "340", "344"})
            exec(QStringLiteral("INSERT INTO T_KANJO (KOCODE, KMCODE, KANNAME, SYORIKBN, TAIKBN, TOCODE, SIYOU)"
                                " VALUES (?, ?, '科目', '0', ?, '000', 'N')"),
                 {ko, ko, QString::number(QString(ko).toInt() % 2)});
        const auto chart = cn_->query(QStringLiteral("SELECT KOCODE, TAIKBN FROM T_KANJO"));
        QVERIFY(chart && chart->size() > 200);
        QMap<int, Currency> bal;
        for (const auto& r : *chart) {
            const int code = r.text(0).toInt();
            // Arbitrary but fixed balances. For 180: debit 180·37 % 500 = 160, credit 180·53 % 700
            // = 440.
            qint64 debit = code * 37 % 500, credit = code * 53 % 700;
            // A large credit on 180 in the profit case, or a large debit on 283 in the loss case,
            // sets the sign of e[63], as checked below.
            if (result == "profit" && code == 180) credit += 1'000'000;
            if (result == "loss" && code == 283) debit += 1'000'000;
            // Rows that must not count: company 52 in the month, and this company in 2010/02. The
            // numbered parameters ?1..?3 let two rows share the values.
            exec(QStringLiteral("INSERT INTO T_TUKIKAN (CID, KANKOCODE, DATEYM, KRRUI, KSRUI) VALUES"
                                " ('52', ?1, ?2, 7, 0), (?3, ?1, '2010/02', 0, 9)"),
                 {r.text(0), month, kCid});
            // With no own rows in the month, every balance is absent and every figure must be
            // zero.
            if (result == "none") continue;
            exec(QStringLiteral("INSERT INTO T_TUKIKAN (CID, KANKOCODE, DATEYM, KRRUI, KSRUI) VALUES (?, ?, ?, ?, ?)"),
                 {kCid, r.text(0), month, yen(debit), yen(credit)});
            // The expected balance uses the same side rule as balance().
            bal[code] = Currency::fromYen(r.text(1) == "0" ? debit - credit : credit - debit);
        }
        // Codes with no balance read as zero.
        auto b = [&](int code) { return bal.value(code); };
        // Both ends are inclusive.
        auto sum = [&](int lo, int hi) {
            Currency t;
            for (int c = lo; c <= hi; ++c) t += b(c);
            return t;
        };
        // 65 slots, so that e[n] is figure n; e[0] and any figure not set stay zero.
        std::array<Currency, 65> e{};
        e[1] = sum(180, 185) + b(190) + b(191) + b(320);
        e[4] = sum(186, 187);
        // Figure 5 is figure 1 less figure 4; later lines chain the same way down to figure 63.
        e[5] = e[1] - e[4];
        e[8] = b(347);
        e[14] = e[5] - e[8];
        e[16] = b(195) + b(196) + b(199) + b(239) + b(242) + b(244) + b(259) + sum(203, 213) + sum(215, 226) +
                sum(229, 237) + sum(246, 255);
        e[17] = sum(263, 282) + sum(284, 300) + sum(302, 309);
        e[18] = b(283) - b(314);
        e[20] = e[14] - e[16] - e[17] - e[18];
        e[26] = b(333), e[27] = b(315), e[28] = b(316), e[29] = b(317);
        e[25] = e[26] + e[27] + e[28] + e[29];
        e[30] = b(334) + b(340);
        e[33] = b(343), e[34] = b(344), e[35] = b(324), e[36] = b(327);
        e[32] = e[33] + e[34] + e[35] + e[36];
        e[37] = b(223) + b(328);
        e[39] = e[20] + e[25] + e[30] - e[32] - e[37];
        e[40] = b(301);
        e[43] = e[39] - e[40];
        e[44] = b(171);
        e[47] = e[43] + e[44];
        e[48] = b(355), e[49] = b(356), e[56] = b(349);
        e[57] = e[47] - e[48] - e[49] - e[56];
        e[58] = b(351), e[59] = b(352);
        e[63] = e[57] - e[58] - e[59];
        // Figure 64 is a loss shown as a positive amount, and zero when there is a profit.
        e[64] = e[63] < Currency() ? -e[63] : Currency();
        QVERIFY(result == "profit" ? e[63] > Currency() : result == "loss" ? e[63] < Currency() : e[63].isZero());

        YearEndFigures got{};
        platform::ScriptedMsgBox box;
        // Fills the 64 figures zero-based, hence got[n - 1] against e[n].
        QVERIFY(set_hyouji_table(CurrentLedgerContext(), got, month));
        for (int n = 1; n <= 64; ++n)
            QVERIFY2(got[n - 1] == e[n], qPrintable(QStringLiteral("figure %1: %2, expected %3")
                                                       .arg(n).arg(got[n - 1].toText(), e[n].toText())));
    }

    // Lines each within what an amount holds (the largest the boxes take)
    // whose year-end figures are not: a sum of balances (sales), a difference
    // of sums (sales less a cost with a credit balance) and a loss; or whose
    // figures are, but not a balance carried into the next year's openings
    // (cash). The close ends as an overflow, with no box of a
    // writer's, and changes nothing.
    void figuresBeyondWhatAnAmountHolds_data() {
        // Each pair is posted at the largest enterable amount.
        QTest::addColumn<QStringList>("lines");  // "debit credit", each of the largest amount
        QTest::newRow("sales") << QStringList{"004 180", "020 180"};
        QTest::newRow("sales less a credited cost") << QStringList{"004 180", "020 250"};
        QTest::newRow("loss") << QStringList{"180 004", "250 020"};
        QTest::newRow("carried cash") << QStringList{"004 150", "004 152"};
    }
    void figuresBeyondWhatAnAmountHolds() {
        QFETCH(QStringList, lines);
        setUpCompany(QStringLiteral("2009/04/01"), QStringLiteral("2010/03/31"));
        // Two lines on one day, so their sum or difference is what exceeds an amount.
        for (const QString& line : lines)
            post(QStringLiteral("2009/05/10"), line.section(' ', 0, 0), line.section(' ', 1, 1),
                 Currency::kMaxEnteredYen);
        // Snapshot before the close, compared after the failure.
        const QString before = dumpAll();
        platform::ScriptedMsgBox box;
        const YearCloseResult r = testenv::ShownValue(CloseFiscalYear(CurrentLedgerContext(), 1));
        QVERIFY(!r.ok);
        QCOMPARE(r.failedStep, QStringLiteral("overflow"));
        // The overflow is reported only as the failed step, with no message box.
        QVERIFY2(box.count() == 0, qPrintable(box.count() ? box.last().text : QString()));
        QCOMPARE(dumpAll(), before);
    }

    // A failure at any step leaves every table as it was: the step's first
    // statement (the summation's last) fails.
    void failureRollsBack_data() {
        // Each row names a step and a piece of the statement that the cue makes fail.
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("statement");
        const std::pair<const char*, const char*> steps[] = {
            {"save", "DELETE FROM BT_KANJO"},
            {"summation", "UPDATE T_TUKISIMECHECK SET DATEYM"},
            {"figures", "K.TAIKBN, M.KRRUI"},
            {"opening balances", "UPDATE T_KANJO AS K SET KISYUZAN"},
            {"sub-account balances", "UPDATE T_HOJOKAMOKU AS H SET KISYUZAN = COALESCE"},
            {"company", "UPDATE WK_COMPANY SET KISYU"},
            {"delete", "DELETE FROM T_SI_MEISAI WHERE CID = ?1 AND (DENCODE"},
            {"rebuild indexes", "CREATE INDEX"},
            {"month list", "DELETE FROM T_DAY_INPUT WHERE CID"},
            {"renumber", "CREATE TEMP TABLE YEARCLOSE_MAP"},
        };
        for (const auto& [step, statement] : steps)
            QTest::newRow(step) << QString::fromLatin1(step) << QString::fromLatin1(statement);
    }
    // The close must report the row's step, and the snapshot must be unchanged.
    void failureRollsBack() {
        QFETCH(QString, step);
        QFETCH(QString, statement);
        sampleYear();
        const QString before = dumpAll();
        // fired() later proves the failing statement was actually reached.
        testenv::FailOnCue cue(*cn_, statement);
        platform::ScriptedMsgBox box;
        const YearCloseResult r = testenv::ShownValue(CloseFiscalYear(CurrentLedgerContext(), 1));
        QVERIFY(cue.fired());
        QVERIFY(!r.ok);
        QCOMPARE(r.failedStep, step);
        QCOMPARE(dumpAll(), before);
    }

    // The opening rate goes on every opening balance: when the company's rate
    // switch cannot be read, or a company that keeps a rate gets none, the
    // close writes nothing and says why (its step "rate").
    void noRateWrittenUnread_data() {
        // KANCNG is the company's rate switch, written to T_COMP_MAIN before the snapshot.
        QTest::addColumn<QString>("kancng");
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<QString>("message");
        QTest::newRow("read fails")
            << "0" << true << "T_COMP_MAINマスタのアクセス中にエラーが発生しました(cmdJikkou_Click)。";
        QTest::newRow("rate kept, none given") << "1" << false << "為替レートが入力されていません。";
    }
    void noRateWrittenUnread() {
        QFETCH(QString, kancng);
        QFETCH(bool, readFails);
        QFETCH(QString, message);
        sampleYear();
        exec(QStringLiteral("UPDATE T_COMP_MAIN SET KANCNG = ? WHERE CID = ?"), {kancng, kCid});
        const QString before = dumpAll();
        std::optional<testenv::FailOnCue> cue;
        // Only the "read fails" row arms a failure, on the read of the switch.
        if (readFails) cue.emplace(*cn_, QStringLiteral("SELECT KANCNG FROM T_COMP_MAIN"));
        // Called without ShownValue, so the outcomes the close reports can be inspected directly.
        const Result<YearCloseResult> r = CloseFiscalYear(CurrentLedgerContext(), 0);
        if (cue) QVERIFY(cue->fired());
        // Disarmed before dumpAll, so the snapshot reads are not affected.
        cue.reset();
        // The call itself returns a value; the close inside it reports failure.
        QVERIFY(r.ok());
        QVERIFY(!r->ok);
        QCOMPARE(r->failedStep, QStringLiteral("rate"));
        // Exactly one outcome: the failure message naming why no rate was written.
        QCOMPARE(r.outcomes.size(), size_t(1));
        QCOMPARE(r.outcomes.front().message, message);
        QVERIFY(r.outcomes.front().kind == OutcomeKind::Failed);
        QCOMPARE(dumpAll(), before);
    }
};

// Runs every private slot under a QCoreApplication. The .moc include is needed because a Q_OBJECT
// class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestYearClose)
#include "tst_yearclose.moc"
