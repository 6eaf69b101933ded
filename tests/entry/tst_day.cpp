// A day of the daily entry loaded and registered by the engine alone: the codes
// of its lines come back as stored, and a registration after one change
// rewrites that one row and leaves every other stored line as it was, byte for
// byte. The day's cash counts the lines no grid shows, and the balances
// registered follow the journal's cash from voucher to voucher.

#include <QtTest>

#include "entrybook.h"
#include "ledger/core/context.h"
#include "ledger/core/dayvouchers.h"
#include "ledger/entry/day.h"
#include "ledger/entry/dayregistration.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "support/failingconnection.h"

using Book = entrytest::EngineBook;

class TestDay : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Book> book_;
    std::unique_ptr<platform::FixedClock> clock_;

    void addLine(const QString& lineNo, const QString& sisyu, const QString& debit, const QString& debitSub,
                 const QString& credit, qint64 amount, const QString& tecode, const QString& tekiyo,
                 const QString& ptcode) {
        QVERIFY(book_->cn().exec(
            "INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE, KRHOKOCODE, KRKIN,"
            " KSKOCODE, KSKIN, TECODE, TEKIYO, ptcode) VALUES ('00005', ?, '01', '2000/01/05', '2000/01', ?, ?,"
            " ?, ?, ?, ?, ?, ?, ?)",
            {lineNo, sisyu, debit, debitSub, entrytest::yen(amount), credit, entrytest::yen(amount), tecode, tekiyo,
             ptcode}));
    }

    // The stored lines of the day but the one numbered except, byte for byte.
    QStringList linesBut(const QString& except) {
        QStringList out;
        for (const QString& row : book_->dump(QStringLiteral("T_SI_MEISAI"))) {
            if (!row.startsWith(QStringLiteral("'00005'|'%1'").arg(except))) out << row;
        }
        return out;
    }

    LedgerContext ctx() { return LedgerContext(&book_->cn(), QStringLiteral("01")); }

    Result<Day> loadDay5() {
        SiwakeData voucher;
        if (GetSiwakeData(ctx(), QStringLiteral("DENCODE"), QStringLiteral("00005"), voucher) != 1) return {};
        return LoadDay(ctx(), voucher, 16, 64);
    }

    // Vouchers whose cash does not follow the journal: YDAYZAN is the
    // DAYZAN of the voucher before, DAYZAN that plus what the voucher's lines
    // of its day debit to cash less what they credit to it.
    QStringList brokenChain() {
        QStringList broken;
        const auto vouchers = book_->cn().query(
            "SELECT s.DENCODE, s.YDAYZAN, s.DAYZAN, (SELECT IFNULL(SUM(CASE WHEN m.KRKOCODE = '004' THEN m.KRKIN"
            " ELSE 0 END) - SUM(CASE WHEN m.KSKOCODE = '004' THEN m.KSKIN ELSE 0 END), 0) FROM T_SI_MEISAI m"
            " WHERE m.CID = s.CID AND m.DENCODE = s.DENCODE AND m.SIDAY = s.DENDAY) FROM T_SIWAKE s"
            " WHERE s.CID = '01' ORDER BY s.DENDAY, s.DENCODE");
        if (!vouchers) return {"unreadable"};
        std::optional<Currency> before;
        for (const platform::Row& v : *vouchers) {
            if ((before && v.currency(1) != *before) || v.currency(2) != v.currency(1) + v.currency(3))
                broken << v.text(0);
            before = v.currency(2);
        }
        return broken;
    }

private slots:
    void initTestCase() { testenv::isolate(); }

    // Day 2000/01/05: the bank account offers two sub-accounts that share the
    // number "01" (internal codes 01 and 02); free lines on the bank with the
    // second of them (line 001) and with none (line 005), a free line on food,
    // the salary row's line (003) and a line of another kind (004).
    void init() {
        book_ = std::make_unique<Book>();
        QVERIFY(book_->open());
        clock_ = std::make_unique<platform::FixedClock>(QDate(2000, 1, 10));
        auto& cn = book_->cn();
        QVERIFY(make_new_siwake_data(ctx(), QStringLiteral("2000/01/01"), QStringLiteral("2001/03/31")));
        QVERIFY(cn.exec("UPDATE T_KANJO SET HOJOSET = 'Y', HOSETNO = 'N' WHERE KOCODE = '012'"));
        QVERIFY(cn.exec("INSERT INTO T_HOJOKAMOKU VALUES ('01', '012', '01', '01', 'みずほ', 0),"
                        " ('01', '012', '02', '01', 'みずほ別口', 0)"));
        QVERIFY(cn.exec("INSERT INTO T_TEKIYO VALUES ('01', '001', '給料日')"));
        addLine("001", "1", "012", "02", "004", 1000, "", "預け入れ", "121101");
        addLine("002", "1", "263", "", "004", 300, "", "x", "");
        addLine("003", "0", "004", "", "180", 500, "001", "給料日", "");
        addLine("004", "9", "004", "", "012", 700, "", "other kind", "");
        addLine("005", "1", "012", "", "004", 200, "", "", "");
    }

    void cleanup() {
        clock_.reset();
        book_.reset();
    }

    void loadsTheCodesAsStored() {
        platform::ScriptedMsgBox box;
        const Result<Day> day = loadDay5();
        QVERIFY(day);
        QCOMPARE(box.count(), 0);
        QVERIFY(day.outcomes.empty());
        QCOMPARE(int(day->freeLines.size()), 3);
        const FreeLine& bank = day->freeLines[0];
        QCOMPARE(bank.stored, (LineKey{"00005", "001"}));
        QCOMPARE(QStringList({bank.ptcode, bank.debitKocode, bank.debitKmcode, bank.debitSub, bank.creditKocode,
                              bank.creditSub, bank.tekiyo}),
                 QStringList({"121101", "012", "121", "02", "004", "", "預け入れ"}));
        QCOMPARE(day->freeLines[2].debitSub, QString());
        QCOMPARE(day->income[0].kocode, QStringLiteral("180"));
        QCOMPARE(day->income[0].amount, std::optional(Currency::fromYen(500)));
        QCOMPARE(day->income[0].tecode, QStringLiteral("001"));
    }

    // One row changed: that row's line is written again from the day's codes
    // (the sub-account by its internal code, not its shared number), every
    // other line stays byte for byte; nothing changed writes nothing.
    void oneChangedRowLeavesEveryOtherLine_data() {
        QTest::addColumn<QString>("row");      // which row changes its amount
        QTest::addColumn<QString>("lineNo");   // the line that holds it
        QTest::addColumn<QString>("written");  // that line afterwards: codes, description, amount
        QTest::newRow("bank free line") << "bank" << "001" << "012/02/004//121101//預け入れ/15000000";
        QTest::newRow("salary row") << "salary" << "003" << "004//180///001/給料日/6000000";
        QTest::newRow("nothing") << "" << "" << "";
    }
    void oneChangedRowLeavesEveryOtherLine() {
        QFETCH(QString, row);
        QFETCH(QString, lineNo);
        QFETCH(QString, written);
        platform::ScriptedMsgBox box;
        const Result<Day> loaded = loadDay5();
        QVERIFY(loaded);
        Day day = *loaded;
        if (row == "bank") day.freeLines[0].amount = Currency::fromYen(1500);
        if (row == "salary") day.income[0].amount = Currency::fromYen(600);
        const QStringList before = linesBut(lineNo);
        const QStringList allBefore = book_->dump(QStringLiteral("T_SI_MEISAI"));
        const Result<RegisteredDay> registered = RegisterDay(ctx(), day, ChangesOf(*loaded, day));
        QVERIFY(registered);
        QCOMPARE(box.count(), 0);
        QVERIFY(registered.outcomes.empty());
        const std::vector<LineKey>& stored = registered->storedFreeLines;
        QCOMPARE(linesBut(lineNo), before);
        QCOMPARE(stored.size(), size_t(3));
        QCOMPARE(stored[0], (LineKey{"00005", "001"}));
        if (lineNo.isEmpty()) {
            QCOMPARE(book_->dump(QStringLiteral("T_SI_MEISAI")), allBefore);
            return;
        }
        QCOMPARE(book_->text("SELECT KRKOCODE || '/' || ifnull(KRHOKOCODE, '') || '/' || KSKOCODE || '/' ||"
                             " ifnull(KSHOKOCODE, '') || '/' || ifnull(ptcode, '') || '/' || ifnull(TECODE, '') ||"
                             " '/' || TEKIYO || '/' || KRKIN FROM T_SI_MEISAI WHERE DENCODE = '00005' AND"
                             " DENMENO = ?",
                             {lineNo}),
                 written);
    }


    // The line of another kind (004, cash / bank 700) shows in no grid. With
    // the day's cash settled, its totals show the stored balance; a
    // registration keeps that line's cash whatever else changes, and every
    // voucher's cash follows the journal afterwards. Nothing changed writes
    // nothing at all.
    void theCashOfUnshownLinesCounts_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<qint64>("closing");  // DAYZAN afterwards, in yen
        QTest::newRow("nothing") << "" << 49700LL;
        QTest::newRow("salary row") << "salary" << 49800LL;
        QTest::newRow("food row, a new line") << "food" << 49650LL;
        QTest::newRow("bank free line") << "bank" << 49200LL;
        QTest::newRow("free line deleted") << "delete" << 49900LL;
        QTest::newRow("free line added") << "add" << 50700LL;
    }
    void theCashOfUnshownLinesCounts() {
        QFETCH(QString, edit);
        QFETCH(qint64, closing);
        auto& cn = book_->cn();
        // 50,000 - 1,000 - 300 + 500 + 700 - 200 on day 5, carried on.
        QVERIFY(cn.exec("UPDATE T_SIWAKE SET DAYZAN = 497000000 WHERE CID = '01' AND DENCODE = '00005'"));
        QVERIFY(cn.exec("UPDATE T_SIWAKE SET YDAYZAN = 497000000, DAYZAN = 497000000 WHERE CID = '01'"
                        " AND DENCODE > '00005'"));
        QCOMPARE(brokenChain(), QStringList());
        platform::ScriptedMsgBox box;
        const Result<Day> loaded = loadDay5();
        QVERIFY(loaded);
        QCOMPARE(loaded->unshownCash, (CashMoves{Currency::fromYen(700), Currency()}));
        const QString cash = QStringLiteral("004");
        QCOMPARE(TotalsOf(*loaded, loaded->previousBalance, cash, ProfitChart()).balance, Currency::fromYen(49700));

        Day day = *loaded;
        if (edit == "salary") day.income[0].amount = Currency::fromYen(600);
        if (edit == "food") {
            const auto food = std::find_if(day.expense.begin(), day.expense.end(),
                                           [](const DayRow& r) { return r.kocode == "263"; });
            QVERIFY(food != day.expense.end());
            food->amount = Currency::fromYen(50);
        }
        if (edit == "bank") day.freeLines[0].amount = Currency::fromYen(1500);
        if (edit == "delete") day.freeLines.erase(day.freeLines.begin() + 2);  // the 200 to the bank
        if (edit == "add") {
            FreeLine l;
            l.debitKocode = cash;
            l.debitKmcode = QStringLiteral("101");
            l.creditKocode = QStringLiteral("012");
            l.creditKmcode = QStringLiteral("121");
            l.amount = Currency::fromYen(1000);
            day.freeLines.push_back(l);
        }
        const QStringList before = book_->dayTables();
        const QString otherKind = QStringLiteral(
            "SELECT DENCODE || DENMENO || KRKOCODE || KSKOCODE || KRKIN FROM T_SI_MEISAI WHERE SISYU = '9'");
        const QString otherKindBefore = book_->text(otherKind);
        const Result<RegisteredDay> result = RegisterDay(ctx(), day, ChangesOf(*loaded, day));
        QVERIFY(result);
        QCOMPARE(box.count(), 0);
        QVERIFY(result.outcomes.empty());
        const RegisteredDay& registered = *result;
        if (edit.isEmpty()) {
            QVERIFY(!registered.written);
            QCOMPARE(book_->dayTables(), before);
            return;
        }
        QVERIFY(registered.written);
        QCOMPARE(book_->text(otherKind), otherKindBefore);
        QCOMPARE(brokenChain(), QStringList());
        QCOMPARE(Currency::fromVariant(*cn.scalar("SELECT DAYZAN FROM T_SIWAKE WHERE DENCODE = '00005'")),
                 Currency::fromYen(closing));
        QCOMPARE(registered.closingBalance, Currency::fromYen(closing));
        // The screen's figure afterwards is the stored one.
        day.unshownCash = registered.unshownCash;
        QCOMPARE(TotalsOf(day, day.previousBalance, cash, ProfitChart()).balance, Currency::fromYen(closing));
    }

    // A voucher whose balance does not follow its lines (they were written
    // without carrying the cash) and that was never registered takes the
    // balance of its lines at an unchanged registration; registered, it is
    // left as stored.
    void anUnchangedDayKeepsOrSettlesItsBalance_data() {
        QTest::addColumn<QString>("kessan");
        QTest::addColumn<QString>("dayzan");  // afterwards, in 1/10,000 yen
        QTest::newRow("never registered") << "0" << "497000000";
        QTest::newRow("registered") << "1" << "500000000";
    }
    void anUnchangedDayKeepsOrSettlesItsBalance() {
        QFETCH(QString, kessan);
        QFETCH(QString, dayzan);
        QVERIFY(book_->cn().exec("UPDATE T_SIWAKE SET KESSAN = ? WHERE DENCODE = '00005'", {kessan}));
        platform::ScriptedMsgBox box;
        const Result<Day> loaded = loadDay5();
        QVERIFY(loaded);
        const QStringList lines = book_->dump(QStringLiteral("T_SI_MEISAI"));
        QVERIFY(RegisterDay(ctx(), *loaded, ChangesOf(*loaded, *loaded)));
        QCOMPARE(book_->text("SELECT DAYZAN FROM T_SIWAKE WHERE DENCODE = '00005'"), dayzan);
        QCOMPARE(book_->text("SELECT KESSAN FROM T_SIWAKE WHERE DENCODE = '00005'"), QStringLiteral("1"));
        QCOMPARE(book_->dump(QStringLiteral("T_SI_MEISAI")), lines);
        if (kessan == "0") QCOMPARE(brokenChain(), QStringList());
    }

    // A statement of the load, the registration or the deletion that fails
    // ends the action with its message in the result, nothing shown and
    // nothing written.
    void aFailedStatementComesBackInTheResult_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("cue");      // the failing statement
        QTest::addColumn<QString>("message");  // what the outcome's text holds
        QTest::addColumn<bool>("dbError");     // a database error's number (a plain box)
        QTest::newRow("load") << "load"
                              << "FROM T_SI_MEISAI L"
                              << "スプレッドシートの設定中にエラーが発生しました(set_start_spread)。"
                              << false;
        QTest::newRow("registration") << "register"
                                      << "SET KESSAN = '1'"
                                      << "cmdTouroku_Click" << true;
        QTest::newRow("deletion") << "delete"
                                  << "DELETE FROM T_SI_MEISAI WHERE DENCODE"
                                  << "cmdDelete_Click" << true;
    }
    void aFailedStatementComesBackInTheResult() {
        QFETCH(QString, action);
        QFETCH(QString, cue);
        QFETCH(QString, message);
        QFETCH(bool, dbError);
        platform::ScriptedMsgBox box;
        const Result<Day> loaded = action == "load" ? Result<Day>() : loadDay5();
        QVERIFY(action == "load" || loaded);
        Day day = loaded.value.value_or(Day());
        if (action == "register") day.income[0].amount = Currency::fromYen(600);
        const QStringList before = book_->dayTables();
        Outcomes outcomes;
        {
            testenv::FailOnCue failing(book_->cn(), cue);
            if (action == "load") {
                const Result<Day> r = loadDay5();
                QVERIFY(!r);
                outcomes = r.outcomes;
            } else if (action == "register") {
                const Result<RegisteredDay> r = RegisterDay(ctx(), day, ChangesOf(*loaded, day));
                QVERIFY(!r);
                outcomes = r.outcomes;
            } else {
                const Result<Done> r = DeleteDay(ctx(), day.denCode, day.day, day.previousBalance);
                QVERIFY(!r);
                outcomes = r.outcomes;
            }
            QVERIFY(failing.fired());
        }
        QCOMPARE(box.count(), 0);
        QCOMPARE(outcomes.size(), size_t(1));
        QCOMPARE(outcomes[0].kind, OutcomeKind::Failed);
        QVERIFY2(outcomes[0].message.contains(message), qPrintable(outcomes[0].message));
        QCOMPARE(outcomes[0].icon, dbError ? std::optional(platform::MsgIcon::None) : std::nullopt);
        QVERIFY(!book_->cn().inTransaction());
        QCOMPARE(book_->dayTables(), before);
    }
};

QTEST_MAIN(TestDay)
#include "tst_day.moc"
