// Voucher services on a copy of the shipped database: lookup by key column,
// the highest voucher and line numbers (a failed read told apart from "none"),
// the voucher range, the carry of a cash balance change into later days, the
// opening cash balance, and the zero-amount line of a pattern.

#include <QtTest>
#include <memory>

#include "gui/common/outcomeboxes.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/core/context.h"
#include "ledger/core/vouchers.h"
#include "platform/connection.h"
#include "platform/msgbox.h"
#include "support/testenv.h"

using platform::MsgIcon;
using platform::ScriptedMsgBox;

namespace {

// Wraps a yen amount as a QVariant so it can be bound as a statement parameter; the helpers use it
// for balance and opening-amount columns.
QVariant yen(qint64 y) {
    return QVariant::fromValue(Currency::fromYen(y));
}

}  // namespace

// Every test gets a fresh copy of the shipped database with the six voucher-related tables
// emptied, and works in company 51 inside one transaction. Results are checked by reading the
// tables back, and any message boxes through ScriptedMsgBox.
class TestVouchers : public QObject {
    Q_OBJECT

private:
    // Owns the database copy for one test. The transaction and the context both refer to its
    // connection, so cleanup ends the transaction before releasing this.
    std::unique_ptr<testenv::ShippedDb> db_;
    // Optional so that it can be started in init once the connection exists, and ended in cleanup
    // before the database goes away.
    std::optional<platform::Transaction> tx_;
    platform::Connection* cn_ = nullptr;  // db_'s connection
    std::optional<LedgerContext> ctx_;    // on db_'s connection

    // The context of the session's company; what it is told is kept in ctx_.
    LedgerContext ctx() { return ctx_->forCompany(TheSession().cid()); }
    // Shows what the procedures told, as the calling screen would.
    void shownAsScreen() { ShowOutcome(ctx_->takeTold()); }

    // Inserts a T_SIWAKE row by position: company, code, number, day, a fixed date and flag, then
    // the balance before, the balance after, and the rate. The lookup test confirms that before
    // lands in YDAYZAN and after in DAYZAN. The number defaults to the code, so "00002" with denno
    // "00102" is found by DENNO 00102.
    void addVoucher(const QString& cid, const QString& code, const QString& day, qint64 before, qint64 after,
                    double rate = 0, const QString& denno = QString()) {
        // If this check fails, QVERIFY returns only from this helper; the failure is still
        // recorded against the running test.
        QVERIFY(cn_->exec("INSERT INTO T_SIWAKE VALUES (?, ?, ?, ?, '2011/04/01', '1', ?, ?, ?)",
                          {cid, code, denno.isEmpty() ? code : denno, day, yen(before), yen(after), rate}));
    }
    // Stores only the key columns of a detail line, always for the session's company. A line of
    // another company has to be inserted directly, as highestNumbers does.
    void addLine(const QString& code, const QString& line) {
        QVERIFY(cn_->exec("INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID) VALUES (?, ?, ?)",
                          {code, line, TheSession().cid()}));
    }
    // The five vouchers of company 51 (days 1 to 5 of April 2011) and three of
    // company 52 on the same days, which no service of company 51 may touch.
    void addFiveDays() {
        // Pairs of (YDAYZAN, DAYZAN) per day. Each opening equals the previous closing (150, 120,
        // 200, 200), so the chain holds before any carry. Day 4 has no movement.
        const qint64 balances[5][2] = {{100, 150}, {150, 120}, {120, 200}, {200, 200}, {200, 260}};
        for (int i = 0; i < 5; ++i) {
            // Day i+1 gets code FormatDenCode(i+1) and a zero-padded day, for example i=0 gives
            // "00001" on "2011/04/01".
            addVoucher("51", FormatDenCode(i + 1),
                       QStringLiteral("2011/04/%1").arg(i + 1, 2, 10, QLatin1Char('0')), balances[i][0],
                       balances[i][1]);
        }
        // Company 52 reuses codes 00003 to 00005 on the same days, all at 7/7. Services run for
        // company 51 must leave these rows exactly as they are.
        for (int i = 3; i <= 5; ++i)
            addVoucher("52", FormatDenCode(i), QStringLiteral("2011/04/0%1").arg(i), 7, 7);
    }
    // YDAYZAN and DAYZAN of every voucher of a company, in code order.
    QList<QPair<Currency, Currency>> balances(const QString& cid) {
        // A failed query yields an empty list, so callers fail on their size or value comparisons
        // rather than crashing.
        QList<QPair<Currency, Currency>> list;
        const auto rows =
            cn_->query("SELECT YDAYZAN, DAYZAN FROM T_SIWAKE WHERE CID = ? ORDER BY DENCODE", {cid});
        for (const platform::Row& r : rows.value_or(platform::Rows()))
            list.append({r.currency(0), r.currency(1)});
        return list;
    }
    // Makes every statement on the table fail, as a lost or damaged table does.
    void breakTable(const QString& table) {
        // Renaming keeps the rows under <table>_GONE, which patternLineFailures reads afterwards.
        // Any statement naming the original table then fails.
        QVERIFY(cn_->exec("ALTER TABLE " + table + " RENAME TO " + table + "_GONE"));
    }
    // Flushes the told outcomes through ShowOutcome, then expects exactly one box with the program
    // name as title and a warning icon. The count covers the whole life of boxes, so any earlier
    // box would also be counted.
    void verifyWarning(const ScriptedMsgBox& boxes, const QString& text) {
        shownAsScreen();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, text);
        QCOMPARE(boxes.last().title, gstrSoftName);
        QCOMPARE(boxes.last().icon, MsgIcon::Warning);
    }
    // Stores a company-51 pattern row with the given krcode, kscode and text, then hands back the
    // whole stored row, which SetSiwakeMeisaiData consumes. If the insert fails, the failure is
    // recorded and an empty Row is returned; patternLine checks the size for that case.
    platform::Row pattern(const QString& krcode, const QString& kscode, const QString& tename) {
        if (!cn_->exec("INSERT INTO T_SI_PATTERN VALUES ('51', ?, ?, 'name', ?, '2', '')",
                       {krcode, kscode, tename})) {
            QTest::qFail("the pattern row was not stored", __FILE__, __LINE__);
            return platform::Row();
        }
        return cn_
            ->queryOne("SELECT * FROM T_SI_PATTERN WHERE CID = '51' AND KRCODE = ? AND KSCODE = ?",
                       {krcode, kscode})
            .value_or(platform::Row());
    }

private slots:
    void initTestCase() { testenv::isolate(); }

    // Steps run in order: open the copy, bind a context to company 51, start the transaction,
    // switch the session to 51, clear the caller global, then empty the tables. The deletes
    // therefore run inside the transaction, and each test sees only the rows it adds.
    void init() {
        db_ = testenv::ShippedDb::open();
        QVERIFY(db_);
        cn_ = &db_->connection();
        // ctx_ collects what the procedures tell. ctx() retargets it to the session's company, so
        // a later SwitchSession changes which company the services read.
        ctx_.emplace(cn_, QStringLiteral("51"));
        // Each test writes inside one transaction, as the engine's callers do.
        tx_.emplace(*cn_);
        SwitchSession({.cid = QStringLiteral("51")});
        // carry sets this global per data row, so it is cleared here to keep one test's value out
        // of the next.
        gstrCallForm.clear();
        for (const char* t :
             {"T_SIWAKE", "T_SI_MEISAI", "T_KISYUZAN", "T_KANJO", "T_HOJOKAMOKU", "T_SI_PATTERN"}) {
            QVERIFY(cn_->exec(QStringLiteral("DELETE FROM ") + QLatin1String(t)));
        }
    }

    void cleanup() {
        // The transaction is bound to the database's connection, so it ends first.
        tx_.reset();
        db_.reset();
    }

    // The result column holds 1 when found, 0 when nothing matches, and -1 for a column the
    // service refuses.
    void lookup_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("code");
        QTest::newRow("by day") << "DENDAY"
                                << "2011/04/02" << 1 << "00002";
        QTest::newRow("by number") << "DENNO"
                                   << "00102" << 1 << "00002";
        QTest::newRow("by code") << "DENCODE"
                                 << "00001" << 1 << "00001";
        QTest::newRow("column in lower case") << "denday"
                                              << "2011/04/01" << 1 << "00001";
        // 2011/04/03 exists only for company 52, so company 51 must get 0.
        QTest::newRow("day of another company") << "DENDAY"
                                                << "2011/04/03" << 0 << "";
        QTest::newRow("day without voucher") << "DENDAY"
                                             << "2011/05/01" << 0 << "";
        // A quote in the value yields 0 without a warning, so the value is taken as plain data.
        QTest::newRow("value with a quote") << "DENDAY"
                                            << "2011/04/0'1" << 0 << "";
        QTest::newRow("not a key column") << "KESSAN"
                                          << "1" << -1 << "";
        // Column text containing SQL is refused with -1 and no box, the same as a column that is
        // not a key.
        QTest::newRow("column with SQL") << "DENDAY = DENDAY OR DENDAY"
                                         << "x" << -1 << "";
    }
    // Every field starts out stale, so a miss must clear all of them: empty strings, zero Currency
    // and rate 0. The hit on 00002 checks every field, including a number (00102) that differs
    // from its code and a negative closing balance of -20.
    void lookup() {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(int, result);
        QFETCH(QString, code);
        addVoucher("51", "00001", "2011/04/01", 100, 150, 1.25);
        addVoucher("51", "00002", "2011/04/02", 150, -20, 0.5, "00102");
        addVoucher("52", "00003", "2011/04/03", 1, 1);
        ScriptedMsgBox boxes;
        SiwakeData data{"stale", "stale", "stale", Currency::fromYen(9), Currency::fromYen(9), 9};
        QCOMPARE(GetSiwakeData(ctx(), column, value, data), result);
        shownAsScreen();
        // No box appears even for -1, so lookup reports only through its return value.
        QCOMPARE(boxes.count(), 0);
        if (result != 1) {
            QCOMPARE(data.denCode, QString());
            QCOMPARE(data.denDay, QString());
            QCOMPARE(data.denNo, QString());
            QCOMPARE(data.yDayZan, Currency());
            QCOMPARE(data.dayZan, Currency());
            QCOMPARE(data.rate, 0.0);
            return;
        }
        QCOMPARE(data.denCode, code);
        if (code == u"00002") {
            QCOMPARE(data.denDay, QStringLiteral("2011/04/02"));
            QCOMPARE(data.denNo, QStringLiteral("00102"));
            QCOMPARE(data.yDayZan, Currency::fromYen(150));
            QCOMPARE(data.dayZan, Currency::fromYen(-20));
            QCOMPARE(data.rate, 0.5);
        } else {
            QCOMPARE(data.rate, 1.25);
        }
    }

    // A failed read also returns -1 and shows nothing, so the caller cannot tell it apart from a
    // refused column.
    void lookupFailure() {
        breakTable("T_SIWAKE");
        ScriptedMsgBox boxes;
        SiwakeData data;
        QCOMPARE(GetSiwakeData(ctx(), "DENDAY", "2011/04/01", data), -1);
        shownAsScreen();
        QCOMPARE(boxes.count(), 0);
    }

    // The expected values are one above the highest stored number: codes with 5 digits, lines with
    // 3.
    void highestNumbers_data() {
        QTest::addColumn<QStringList>("codes");  // vouchers of company 51
        QTest::addColumn<QStringList>("lines");  // lines of its voucher 00001
        QTest::addColumn<QString>("nextCode");
        QTest::addColumn<QString>("nextLine");
        // With no rows, the next numbers are 00001 and 001, so an empty table reads as 0.
        QTest::newRow("none yet") << QStringList{} << QStringList{} << "00001"
                                  << "001";
        QTest::newRow("after 00009 and 003")
            << QStringList{"00001", "00009"} << QStringList{"001", "002", "003"} << "00010"
            << "004";
        QTest::newRow("00010 above 00009 as text")
            << QStringList{"00009", "00010", "00001"} << QStringList{"009", "010"} << "00011"
            << "011";
    }
    void highestNumbers() {
        QFETCH(QStringList, codes);
        QFETCH(QStringList, lines);
        QFETCH(QString, nextCode);
        QFETCH(QString, nextLine);
        // Each day comes from the code's last two digits, for example "00010" gives "2011/04/10",
        // so the days stay distinct.
        for (const QString& c : codes) addVoucher("51", c, "2011/04/" + c.right(2), 0, 0);
        for (const QString& l : lines) addLine("00001", l);
        // Higher numbers of another company and of another voucher count for nothing.
        addVoucher("52", "00050", "2011/04/01", 0, 0);
        addLine("00002", "050");
        QVERIFY(cn_->exec("INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID) VALUES ('00001', '090', '52')"));
        ScriptedMsgBox boxes;
        const std::optional<int> code = GetMaxSiwakeDenpyoNo(ctx());
        const std::optional<int> line = GetMaxSiwakeMeisaiDenpyoNo(ctx(), "00001");
        // A disengaged optional would mean a failed read, which must not happen here.
        QVERIFY(code && line);
        QCOMPARE(FormatDenCode(*code + 1), nextCode);
        QCOMPARE(FormatDenMeNo(*line + 1), nextLine);
        shownAsScreen();
        QCOMPARE(boxes.count(), 0);
    }

    // A failed read is a failure, never "none yet" (which would number "00001"
    // again and collide with the company's first voucher).
    void highestNumberFailures() {
        addVoucher("51", "00001", "2011/04/01", 0, 0);
        addLine("00001", "001");
        // Both tables are broken only after rows exist, so a missing result can only come from the
        // failure. Each service then shows its own single warning.
        breakTable("T_SIWAKE");
        breakTable("T_SI_MEISAI");
        {
            ScriptedMsgBox boxes;
            QVERIFY(!GetMaxSiwakeDenpyoNo(ctx()));
            verifyWarning(boxes, "仕訳データの検索中にエラーが発生しました(GetMaxSiwakeDenpyoNo)。");
        }
        {
            ScriptedMsgBox boxes;
            QVERIFY(!GetMaxSiwakeMeisaiDenpyoNo(ctx(), "00001"));
            verifyWarning(boxes,
                          "仕訳明細データの検索中にエラーが発生しました(GetMaxSiwakeMeisaiDenpyoNo)。");
        }
    }

    void voucherRange() {
        ScriptedMsgBox boxes;
        // An empty table still gives a range, with both codes empty. Only a failure gives no
        // range.
        std::optional<VoucherRange> range = GetMinMaxSiwakeDenCode(ctx());
        QVERIFY(range);
        QCOMPARE(range->minDenCode, QString());
        QCOMPARE(range->maxDenCode, QString());

        addVoucher("51", "00002", "2011/04/02", 0, 0);
        addVoucher("51", "00011", "2011/04/11", 0, 0);
        // Company 52's 00001 and 00099 lie below and above company 51's codes, so a range taken
        // across companies would show up.
        addVoucher("52", "00001", "2011/04/01", 0, 0);
        addVoucher("52", "00099", "2011/07/08", 0, 0);
        range = GetMinMaxSiwakeDenCode(ctx());
        QVERIFY(range);
        QCOMPARE(range->minDenCode, QStringLiteral("00002"));
        QCOMPARE(range->maxDenCode, QStringLiteral("00011"));
        shownAsScreen();
        // The box count stays 0 here, so the single box that verifyWarning expects below is the
        // failure's own.
        QCOMPARE(boxes.count(), 0);

        // A failed read hands back no range (no stale one).
        breakTable("T_SIWAKE");
        QVERIFY(!GetMinMaxSiwakeDenCode(ctx()));
        verifyWarning(boxes, "仕訳伝票のアクセス中にエラーが発生しました(GetMinMaxSiwakeDenCode)。");
    }

    // Each shift is added to both YDAYZAN and DAYZAN of vouchers 1 to 5. In Shift mode, the amount
    // moves the voucher on the day and every later one; 04/03 with 1500.5 moves vouchers 3 to 5.
    void carry_data() {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("openingBalance");
        QTest::addColumn<QString>("callForm");
        QTest::addColumn<QString>("shifts");  // per voucher 1..5, blank-separated
        QTest::newRow("day and later") << "2011/04/03"
                                       << "1500.5" << false << ""
                                       << "0 0 1500.5 1500.5 1500.5";
        QTest::newRow("negative") << "2011/04/02"
                                  << "-30" << false << ""
                                  << "0 -30 -30 -30 -30";
        QTest::newRow("zero") << "2011/04/02"
                              << "0" << false << ""
                              << "0 0 0 0 0";
        // With no voucher on 03/31, even the later vouchers keep their balances.
        QTest::newRow("day without voucher") << "2011/03/31"
                                             << "500" << false << ""
                                             << "0 0 0 0 0";
        // In opening-balance mode, the amount is a new balance compared with the opening balance
        // of the first voucher: 130 - 100 = 30 on every voucher, and 40.25 - 100 = -59.75.
        QTest::newRow("new opening balance") << "2011/04/01"
                                             << "130" << true << ""
                                             << "30 30 30 30 30";
        QTest::newRow("same opening balance") << "2011/04/01"
                                              << "100" << true << ""
                                              << "0 0 0 0 0";
        QTest::newRow("lower opening balance") << "2011/04/01"
                                               << "40.25" << true << ""
                                               << "-59.75 -59.75 -59.75 -59.75 -59.75";
        // The period starts before its first voucher: the new balance is
        // measured against the first voucher there is.
        QTest::newRow("opening balance before the first voucher") << "2011/03/01"
                                                                  << "130" << true << ""
                                                                  << "30 30 30 30 30";
        // No voucher lies on or after 04/06, so nothing moves.
        QTest::newRow("opening balance after the last voucher") << "2011/04/06"
                                                                << "130" << true << ""
                                                                << "0 0 0 0 0";
        // The opening-balance screen's name left behind in the caller global
        // must not turn a change into a new balance.
        QTest::newRow("change after the opening-balance screen") << "2011/04/04"
                                                                 << "130" << false << "InpKisyuZandaka"
                                                                 << "0 0 0 130 130";
    }
    // Snapshots both companies, runs the carry in the row's mode, then requires each company-51
    // balance to equal its old value plus its shift, and company 52 to be unchanged.
    void carry() {
        QFETCH(QString, day);
        QFETCH(QString, amount);
        QFETCH(bool, openingBalance);
        QFETCH(QString, callForm);
        QFETCH(QString, shifts);
        addFiveDays();
        gstrCallForm = callForm;
        const auto before = balances("51");
        const auto other = balances("52");
        ScriptedMsgBox boxes;
        // The mode comes from the data row alone; gstrCallForm is set separately to check that it
        // has no influence.
        QVERIFY(UpdateSiwakeZandaka(ctx(), day, Currency::fromText(amount),
                                    openingBalance ? ZandakaMode::OpeningBalance : ZandakaMode::Shift));
        shownAsScreen();
        QCOMPARE(boxes.count(), 0);
        const auto after = balances("51");
        const QStringList shift = shifts.split(u' ');
        QCOMPARE(after.size(), 5);
        for (int i = 0; i < 5; ++i) {
            // Parsing from text keeps fractions such as 1500.5 and -59.75 exact in Currency.
            const Currency s = Currency::fromText(shift[i]);
            QCOMPARE(after[i].first, before[i].first + s);
            QCOMPARE(after[i].second, before[i].second + s);
        }
        QCOMPARE(balances("52"), other);
    }

    // Registering day 2 with a new closing balance, as the daily entry does:
    // store the day's DAYZAN, carry the difference to the next voucher's
    // YDAYZAN into every later day. The chain holds again, each later day keeps
    // its own movement, and nothing earlier moves.
    void carryKeepsTheChain() {
        addFiveDays();
        const auto before = balances("51");
        // Day 2 closes at 180 instead of 120. Day 3 opens at 120, so 60 is carried: day 3 becomes
        // 180/260, day 4 260/260, and day 5 260/320.
        QVERIFY(cn_->exec("UPDATE T_SIWAKE SET DAYZAN = ? WHERE CID = '51' AND DENDAY = '2011/04/02'",
                          {yen(180)}));
        SiwakeData next;
        QCOMPARE(GetSiwakeData(ctx(), "DENDAY", "2011/04/03", next), 1);
        // The three-argument call is what the daily entry path uses.
        QVERIFY(UpdateSiwakeZandaka(ctx(), "2011/04/03", Currency::fromYen(180) - next.yDayZan));
        const auto after = balances("51");
        QCOMPARE(after[0], before[0]);
        QCOMPARE(after[1].first, before[1].first);
        // Each opening must equal the previous closing from day 2 on. Day 1 stays whole, and day 2
        // keeps its opening balance.
        for (int i = 1; i < 5; ++i) QCOMPARE(after[i].first, after[i - 1].second);
        for (int i = 2; i < 5; ++i)
            QCOMPARE(after[i].second - after[i].first, before[i].second - before[i].first);
    }

    // Both failures must produce the same single warning naming UpdateSiwakeZandaka.
    void carryFailures() {
        addFiveDays();
        const auto before = balances("51");
        const QString message = "T_SIWAKEのアクセス中にエラーが発生しました(UpdateSiwakeZandaka)。";
        {
            // The trigger refuses only voucher 00005, the last voucher the carry moves. The
            // unchanged snapshot below shows that none of the earlier updates remained.
            QVERIFY(
                cn_->exec("CREATE TRIGGER refuse BEFORE UPDATE ON T_SIWAKE WHEN NEW.DENCODE = '00005'"
                          " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
            ScriptedMsgBox boxes;
            QVERIFY(!UpdateSiwakeZandaka(ctx(), "2011/04/02", Currency::fromYen(10)));
            verifyWarning(boxes, message);
            QCOMPARE(balances("51"), before);
        }
        {
            breakTable("T_SIWAKE");
            ScriptedMsgBox boxes;
            QVERIFY(!UpdateSiwakeZandaka(ctx(), "2011/04/02", Currency::fromYen(10)));
            verifyWarning(boxes, message);
        }
    }

    // The session company's row for account 004 gives both the amount and its rate. Account 005
    // and company 52's row must be ignored.
    void openingCash() {
        QVERIFY(
            cn_->exec("INSERT INTO T_KISYUZAN (CID, KOCODE, KISYUZAN, RATE) VALUES"
                      " ('51', '004', ?, 1.25), ('51', '005', ?, 2), ('52', '004', ?, 3)",
                      {QVariant::fromValue(Currency::fromText("125000.5")), yen(9), yen(8)}));
        ScriptedMsgBox boxes;
        // The rate is preset to 9 before each call, to show that the service always overwrites it,
        // including with 0 on failure.
        double rate = 9;
        QVERIFY(GetKisyuzan(ctx(), rate) == Currency::fromText("125000.5"));
        QCOMPARE(rate, 1.25);

        // No row of the cash account: the chart's opening cash, as the books
        // take it (0 while the chart has none).
        SwitchSession({.cid = QStringLiteral("53")});
        rate = 9;
        QVERIFY(GetKisyuzan(ctx(), rate) == Currency());
        QCOMPARE(rate, 0.0);
        QVERIFY(cn_->exec("INSERT INTO T_KANJO (KOCODE, KMCODE, KISYUZAN) VALUES ('004', '101', ?)",
                          {QVariant::fromValue(Currency::fromText("70400.25"))}));
        rate = 9;
        QVERIFY(GetKisyuzan(ctx(), rate) == Currency::fromText("70400.25"));
        QCOMPARE(rate, 0.0);
        shownAsScreen();
        QCOMPARE(boxes.count(), 0);

        // A broken opening-balance table gives a falsy result, rate 0 and one warning.
        breakTable("T_KISYUZAN");
        rate = 9;
        QVERIFY(!GetKisyuzan(ctx(), rate));
        QCOMPARE(rate, 0.0);
        verifyWarning(boxes, "勘定科目マスタのアクセス中にエラーが発生しました(GetKisyuzan)。");
    }

    // The expected row ends in krcode followed by kscode ("701101"), and its title keeps the
    // quotes intact.
    void patternLine_data() {
        QTest::addColumn<QString>("krcode");
        QTest::addColumn<QStringList>("existingLines");
        QTest::addColumn<QString>("expected");  // the 31 stored values, "|"-separated
        // Account 500 has sub-accounts 05 and 02 for company 51, and the row stores 02. Account
        // 004 has sub-accounts only in company 52, so its side stores 00. The line number is 004,
        // after the existing 001 to 003.
        QTest::newRow("accounts with and without sub-accounts")
            << "701" << QStringList{"001", "002", "003"}
            << "00003|004|51|2011/04/15|2011/"
               "04|0|500|02|00|5|000|0|0|0|0|004|0000|004||00|5|000|0|0|0|0|500|0000||"
               "家賃 '月末'|701101";
        QTest::newRow("debit number of no account")
            << "999" << QStringList{}
            << "00003|001|51|2011/04/15|2011/04|0|||00|5|000|0|0|0|0|004|0000|004||00|5|000|0|0|0|0||0000||"
               "家賃 '月末'|999101";
    }
    // The service numbers the new line one above the voucher's highest line. The stored row must
    // have exactly 31 columns, each compared as text.
    void patternLine() {
        QFETCH(QString, krcode);
        QFETCH(QStringList, existingLines);
        QFETCH(QString, expected);
        // The working chart: cash (number 101) and rent (number 701), and an
        // unused slot with an empty number.
        QVERIFY(cn_->exec(
            "INSERT INTO T_KANJO (KOCODE, KMCODE) VALUES ('004', '101'), ('500', '701'), ('600', '')"));
        QVERIFY(
            cn_->exec("INSERT INTO T_HOJOKAMOKU (CID, KANKOCODE, HOKOCODE) VALUES"
                      " ('51', '500', '05'), ('51', '500', '02'), ('52', '004', '01'), ('52', '500', '01')"));
        for (const QString& l : existingLines) addLine("00003", l);
        const platform::Row p = pattern(krcode, "101", "家賃 '月末'");
        QVERIFY(p.size() > 0);
        ScriptedMsgBox boxes;
        QVERIFY(SetSiwakeMeisaiData(ctx(), p, "00003", "2011/04/15", "2011/04"));
        shownAsScreen();
        QCOMPARE(boxes.count(), 0);
        const auto row = cn_->queryOne("SELECT * FROM T_SI_MEISAI WHERE CID = '51' AND DENMENO = ?",
                                       {FormatDenMeNo(existingLines.size() + 1)});
        QVERIFY(row && row->size() == 31);
        QStringList stored;
        for (int i = 0; i < 31; ++i) stored << row->text(i);
        QCOMPARE(stored.join(u'|'), expected);
    }

    // Each block breaks a later step, and the warning names the step that failed.
    void patternLineFailures() {
        QVERIFY(cn_->exec("INSERT INTO T_KANJO (KOCODE, KMCODE) VALUES ('004', '101'), ('500', '701')"));
        const platform::Row p = pattern("701", "101", "家賃");
        {
            QVERIFY(
                cn_->exec("CREATE TRIGGER refuse BEFORE INSERT ON T_SI_MEISAI"
                          " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
            ScriptedMsgBox boxes;
            QVERIFY(!SetSiwakeMeisaiData(ctx(), p, "00001", "2011/04/01", "2011/04"));
            verifyWarning(
                boxes,
                "仕訳明細データ( T_SI_MEISAI )のアクセス中にエラーが発生しました(WriteSiMeisaiTable)。");
            // The trigger is dropped so that the next blocks reach their own failure rather than
            // this one.
            QVERIFY(cn_->exec("DROP TRIGGER refuse"));
        }
        {
            breakTable("T_HOJOKAMOKU");
            ScriptedMsgBox boxes;
            QVERIFY(!SetSiwakeMeisaiData(ctx(), p, "00001", "2011/04/01", "2011/04"));
            verifyWarning(boxes, "データベースのアクセス中にエラーが発生しました(SetSiwakeMeisaiData)。");
        }
        {
            // With the detail table gone, the failure is reported by the highest-line read that
            // SetSiwakeMeisaiData runs.
            breakTable("T_SI_MEISAI");
            ScriptedMsgBox boxes;
            QVERIFY(!SetSiwakeMeisaiData(ctx(), p, "00001", "2011/04/01", "2011/04"));
            verifyWarning(boxes,
                          "仕訳明細データの検索中にエラーが発生しました(GetMaxSiwakeMeisaiDenpyoNo)。");
        }
        // The renamed table holds the detail rows from the earlier blocks, so a count of 0 means
        // no failed call left a line behind.
        QCOMPARE(cn_->scalar("SELECT COUNT(*) FROM T_SI_MEISAI_GONE")->toInt(), 0);
    }

    // RateText writes the decimals as typed, drops trailing zeros and never uses an exponent.
    void rateText_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("short decimal") << 1.23 << "1.23";
        QTest::newRow("yen rate") << 110.75 << "110.75";
        QTest::newRow("four decimals as typed") << 110.1234 << "110.1234";
        QTest::newRow("nine digits as typed") << 12345.6789 << "12345.6789";
        QTest::newRow("small, never as an exponent") << 0.0001 << "0.0001";
        // Rates stored single-precision by earlier versions read as typed then.
        QTest::newRow("stored single-precision") << double(110.1234f) << "110.1234";
    }
    void rateText() {
        QFETCH(double, rate);
        QFETCH(QString, text);
        QCOMPARE(RateText(rate), text);
        // The round-trip check is skipped for the float row, because its text reads back as
        // 110.1234 rather than the widened float.
        if (QByteArray(QTest::currentDataTag()) != "stored single-precision") {
            QCOMPARE(RateText(rate).toDouble(), rate);  // reads back as the very value
        }
    }
};

// Builds main around a non-GUI application object, so boxes are seen only through ScriptedMsgBox.
QTEST_GUILESS_MAIN(TestVouchers)
#include "tst_vouchers.moc"
