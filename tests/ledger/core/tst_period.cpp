// The company period and the month status on a copy of the shipped database:
// the month list and its labels, the month-status rebuild, the fiscal label,
// ResetCompanyData, the flag updates and the summation's choice of months,
// with the failures that must make the caller roll back.

#include <QtTest>
#include <memory>

#include "gui/common/outcomeboxes.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/core/company.h"
#include "ledger/core/context.h"
#include "ledger/core/monthstatus.h"
#include "ledger/core/period.h"
#include "platform/clock.h"
#include "platform/connection.h"
#include "platform/msgbox.h"
#include "support/testenv.h"

using platform::MsgIcon;
using platform::ScriptedMsgBox;

namespace {

// The company every test works on unless it switches the session.
const QString kCid = QStringLiteral("51");

// Runs through the global connection and joins each row's cells with '|'. A failed query returns
// "<query failed>" instead of an empty list, so it can never match an empty expectation.
QStringList column(const QString& sql, const QVariantList& params = {}) {
    QStringList out;
    const auto rows = gcnKaikei->query(sql, params);
    if (!rows) return {QStringLiteral("<query failed>")};
    for (const auto& r : *rows) {
        QStringList cells;
        for (int i = 0; i < r.size(); ++i) cells << r.text(i);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// One "INYM|OUTYM" entry per listed month of the company, in month order.
QStringList dayInput() {
    return column(QStringLiteral("SELECT INYM, OUTYM FROM T_DAY_INPUT WHERE CID = ? ORDER BY INYM"), {kCid});
}

// One "DATEYM|SYORIFLG|SYORIFLGH|SYORIDAY" entry per status row of the company.
QStringList tukisime() {
    return column(QStringLiteral("SELECT DATEYM, SYORIFLG, SYORIFLGH, SYORIDAY FROM T_TUKISIME WHERE CID = ? "
                                 "ORDER BY DATEYM"),
                  {kCid});
}

// Lists count consecutive months from a "yyyy/MM" start; for example ("2009/04", 12) gives 2009/04
// through 2010/03, across the year end.
QStringList months(const QString& from, int count) {
    QStringList out;
    QDate d = QDate::fromString(from + QStringLiteral("/01"), QStringLiteral("yyyy/MM/dd"));
    for (int i = 0; i < count; ++i, d = d.addMonths(1)) out << d.toString(QStringLiteral("yyyy/MM"));
    return out;
}

// Inserts a company row under a fixed name. In the tests, GKBN "1" gives the period-number label
// built from NENDOSU, and "0" gives an era-year label built from KISYU.
void addCompany(const QString& cid, const QString& gkbn, int nendosu, const QString& kisyu,
                const QString& kimatu) {
    QVERIFY(
        gcnKaikei->exec(QStringLiteral("INSERT INTO T_COMP_MAIN (CID, COMPANY, KISYU, KIMATU, GKBN, NENDOSU) "
                                       "VALUES (?, ?, ?, ?, ?, ?)"),
                        {cid, QStringLiteral("テスト商店"), kisyu, kimatu, gkbn, nendosu}));
}

}  // namespace

class TestPeriod : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testenv::isolate(); }

    void init() {
        db_ = testenv::ShippedDb::open();
        QVERIFY(db_);
        // Each test writes inside one transaction, as the engine's callers do.
        tx_.emplace(db_->connection());
        // Bound to db_'s connection for kCid; ctx() later points it at whatever company the
        // session holds.
        ctx_.emplace(&db_->connection(), kCid);
        SwitchSession({.cid = kCid});
        // No fiscal label in the session at the start; resetCompanyDataWithoutCompanyRow sets one
        // to check that it survives.
        SwitchSession({.nendo = QString()});
        // Cleared so that every test starts from the same global state.
        gstrCallForm.clear();
    }

    void cleanup() {
        // The transaction is released while its connection still exists; the reverse order would
        // leave it tied to a closed database.
        tx_.reset();
        db_.reset();
    }

    // ---- month list

    void monthList_data() {
        // Labels put the year and then the month, padded to two places with a space, as in "2003年
        // 4月". A first month after the last month lists only the first month.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("April to March")
            << "2003/04"
            << "2004/03" << QStringList{"2003/04|2003年 4月", "2003/05|2003年 5月", "2003/06|2003年 6月",
                                        "2003/07|2003年 7月", "2003/08|2003年 8月", "2003/09|2003年 9月",
                                        "2003/10|2003年10月", "2003/11|2003年11月", "2003/12|2003年12月",
                                        "2004/01|2004年 1月", "2004/02|2004年 2月", "2004/03|2004年 3月"};
        QTest::newRow("shorter period")
            << "2009/10"
            << "2009/12" << QStringList{"2009/10|2009年10月", "2009/11|2009年11月", "2009/12|2009年12月"};
        QTest::newRow("first after last") << "2005/06"
                                          << "2005/01" << QStringList{"2005/06|2005年 6月"};
    }
    void monthList() {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QStringList, expected);
        ScriptedMsgBox box;
        QVERIFY(SetDayInputData(ctx(), first, last));
        QCOMPARE(dayInput(), expected);
        // Passes whatever the call reported to the box, so the count below also covers messages
        // that were only recorded.
        shownAsScreen();
        QCOMPARE(box.count(), 0);
    }

    void monthListStopsAfterTwelveMonths() {
        // A 24-month request stops after 12 rows, ending at 2004/03.
        QVERIFY(SetDayInputData(ctx(), QStringLiteral("2003/04"), QStringLiteral("2005/03")));
        const QStringList rows = dayInput();
        QCOMPARE(rows.size(), 12);
        QCOMPARE(rows.last(), QStringLiteral("2004/03|2004年 3月"));
    }

    // A list that already starts with the first month stays as it is, even
    // when its end differs; another company's list is never touched.
    void monthListKeptWhenFirstMonthMatches() {
        QVERIFY(SetDayInputData(ctx(), QStringLiteral("2003/04"), QStringLiteral("2004/03")));
        SwitchSession({.cid = QStringLiteral("52")});
        QVERIFY(SetDayInputData(ctx(), QStringLiteral("2010/01"), QStringLiteral("2010/12")));
        SwitchSession({.cid = kCid});
        // The list already starts at 2003/04, so the shorter end 2003/06 leaves all 12 rows in
        // place.
        QVERIFY(SetDayInputData(ctx(), QStringLiteral("2003/04"), QStringLiteral("2003/06")));
        QCOMPARE(dayInput().size(), 12);
        // A different first month replaces the list with the two requested months; company 52's 12
        // rows stay.
        QVERIFY(SetDayInputData(ctx(), QStringLiteral("2003/05"), QStringLiteral("2003/06")));
        QCOMPARE(dayInput(), (QStringList{"2003/05|2003年 5月", "2003/06|2003年 6月"}));
        QCOMPARE(column(QStringLiteral("SELECT count(*) FROM T_DAY_INPUT WHERE CID = '52'")),
                 QStringList{"12"});
    }

    // A failed row write must reach the caller, which rolls everything back.
    void monthListRowWriteFailureReturnsFalse() {
        // The trigger refuses only 2003/07, so the rows written before it show how far the call
        // got.
        QVERIFY(gcnKaikei->exec(QStringLiteral(
            "CREATE TEMP TRIGGER fail_month BEFORE INSERT ON T_DAY_INPUT WHEN NEW.INYM = '2003/07' "
            "BEGIN SELECT RAISE(ABORT, 'forced'); END")));
        ScriptedMsgBox box;
        QVERIFY(!SetDayInputData(ctx(), QStringLiteral("2003/04"), QStringLiteral("2004/03")));
        shownAsScreen();
        QCOMPARE(box.count(), 1);
        QCOMPARE(
            box.last().text,
            QStringLiteral(
                "日付入力用マスタ( T_DAY_INPUT )のアクセス中にエラーが発生しました(WriteDayInputTable)。"));
        // 2003/04 to 2003/06 remain; nothing is written after the failure, and removing the
        // earlier rows is left to the caller's rollback.
        QCOMPARE(dayInput().size(), 3);  // no month after the failed one
    }

    void monthListRejectsAMonthThatIsNoDate() {
        ScriptedMsgBox box;
        // "2003/13" is no date, so the call fails with its own message before writing any row.
        QVERIFY(!SetDayInputData(ctx(), QStringLiteral("2003/13"), QStringLiteral("2004/03")));
        shownAsScreen();
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().title, gstrSoftName);
        QCOMPARE(box.last().icon, MsgIcon::Warning);
        QCOMPARE(box.last().text,
                 QStringLiteral("日付入力用データのアクセス中にエラーが発生した(SetDayInputData)。"));
    }

    // ---- month status

    void monthStatusRebuild() {
        // The fixed day becomes SYORIDAY on every rebuilt row.
        platform::FixedClock clock(QDate(2009, 5, 20));
        QVERIFY(SetTukisimeData(ctx(), QStringLiteral("2009/04"), QStringLiteral("2010/03")));
        // The rebuild writes an opening row "yyyy/00" before the 12 months, with both flags "0".
        QStringList expected{QStringLiteral("2009/00|0|0|2009/05/20")};
        for (const QString& m : months(QStringLiteral("2009/04"), 12))
            expected << m + QStringLiteral("|0|0|2009/05/20");
        QCOMPARE(tukisime(), expected);
        // The check table keeps a single row, reset to the opening month.
        QCOMPARE(column(QStringLiteral("SELECT DATEYM FROM T_TUKISIMECHECK WHERE CID = ?"), {kCid}),
                 QStringList{"2009/00"});

        // A second call for the same period marks every month again.
        QVERIFY(UpdateTukiSimebi(ctx(), QStringLiteral("Kanjo"), QStringLiteral("1"),
                                 QStringLiteral("2009/00"), QStringLiteral("2009/06")));
        // A flagged month and a moved check row stand for a summation done since the first
        // rebuild.
        QVERIFY(gcnKaikei->exec(QStringLiteral("UPDATE T_TUKISIMECHECK SET DATEYM = '2009/06' WHERE CID = ?"),
                                {kCid}));
        // Rebuilding the same period clears the flags and sets the check row back to 2009/00, so
        // the result equals the first rebuild.
        QVERIFY(SetTukisimeData(ctx(), QStringLiteral("2009/04"), QStringLiteral("2010/03")));
        QCOMPARE(tukisime(), expected);
        QCOMPARE(column(QStringLiteral("SELECT DATEYM FROM T_TUKISIMECHECK WHERE CID = ?"), {kCid}),
                 QStringList{"2009/00"});
    }

    void monthStatusPeriodEdges_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("expected");
        // As with the month list, the status rows stop after 12 months, and an end before the
        // start keeps only the first month after the opening row.
        QTest::newRow("longer than a year")
            << "2003/04"
            << "2005/03" << (QStringList{"2003/00"} + months(QStringLiteral("2003/04"), 12));
        QTest::newRow("end before start") << "2003/04"
                                          << "2003/01" << QStringList{"2003/00", "2003/04"};
        QTest::newRow("calendar year")
            << "2003/01"
            << "2003/12" << (QStringList{"2003/00"} + months(QStringLiteral("2003/01"), 12));
    }
    void monthStatusPeriodEdges() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QStringList, expected);
        QVERIFY(SetTukisimeData(ctx(), start, end));
        QCOMPARE(
            column(QStringLiteral("SELECT DATEYM FROM T_TUKISIME WHERE CID = ? ORDER BY DATEYM"), {kCid}),
            expected);
    }

    void monthStatusRowWriteFailureReturnsFalse() {
        // The trigger refuses the fifth row (2009/08), giving the write message of the table.
        QVERIFY(gcnKaikei->exec(QStringLiteral(
            "CREATE TEMP TRIGGER fail_status BEFORE INSERT ON T_TUKISIME WHEN NEW.DATEYM = '2009/08' "
            "BEGIN SELECT RAISE(ABORT, 'forced'); END")));
        ScriptedMsgBox box;
        QVERIFY(!SetTukisimeData(ctx(), QStringLiteral("2009/04"), QStringLiteral("2010/03")));
        shownAsScreen();
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().text,
                 QStringLiteral(
                     "月次締データ( T_TUKISIME )のアクセス中にエラーが発生しました(WriteTukisimeTable)。"));
    }

    void monthStatusFailureMessage() {
        // Without the check table the rebuild fails with its own message rather than a row-write
        // message.
        QVERIFY(gcnKaikei->exec(QStringLiteral("DROP TABLE T_TUKISIMECHECK")));
        ScriptedMsgBox box;
        QVERIFY(!SetTukisimeData(ctx(), QStringLiteral("2009/04"), QStringLiteral("2010/03")));
        shownAsScreen();
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().text,
                 QStringLiteral("月次締用データのアクセス中にエラーが発生した(SetTukisimeData)。"));
    }

    // Each pair gives SYORIFLG then SYORIFLGH. Exactly "Kanjo" sets the first flag, while "kanjo"
    // and "Hojo" set the second. Both ends of the range are included, and the opening month
    // 2009/00 can be flagged too.
    void flagUpdates_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("expectedFlags");  // SYORIFLG/SYORIFLGH of 2009/00, /04, /05, /06
        QTest::newRow("Kanjo sets the account flag") << "Kanjo"
                                                     << "2009/04"
                                                     << "2009/05"
                                                     << "00 10 10 00";
        QTest::newRow("lower case sets the sub-account flag") << "kanjo"
                                                              << "2009/04"
                                                              << "2009/05"
                                                              << "00 01 01 00";
        QTest::newRow("Hojo sets the sub-account flag") << "Hojo"
                                                        << "2009/00"
                                                        << "2009/04"
                                                        << "01 01 00 00";
        QTest::newRow("outside the period") << "Kanjo"
                                            << "2011/01"
                                            << "2011/03"
                                            << "00 00 00 00";
    }
    void flagUpdates() {
        QFETCH(QString, kind);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, expectedFlags);
        // Rebuilt before the clock is fixed, so only the rows the update touches carry 2009/07/01.
        QVERIFY(SetTukisimeData(ctx(), QStringLiteral("2009/04"), QStringLiteral("2010/03")));
        platform::FixedClock clock(QDate(2009, 7, 1));
        ScriptedMsgBox box;
        QVERIFY(UpdateTukiSimebi(ctx(), kind, QStringLiteral("1"), from, to));
        shownAsScreen();
        QCOMPARE(box.count(), 0);
        // The first four status rows: 2009/00, 2009/04, 2009/05 and 2009/06.
        const QStringList flags =
            column(QStringLiteral("SELECT SYORIFLG || SYORIFLGH FROM T_TUKISIME WHERE CID = ? "
                                  "AND DATEYM <= '2009/06' ORDER BY DATEYM"),
                   {kCid});
        QCOMPARE(flags.join(QLatin1Char(' ')), expectedFlags);
        const QStringList stamped =
            column(QStringLiteral("SELECT DATEYM FROM T_TUKISIME WHERE CID = ? AND SYORIDAY = '2009/07/01' "
                                  "ORDER BY DATEYM"),
                   {kCid});
        // A row is stamped with the day exactly when some flag in the range was set.
        QCOMPARE(stamped.isEmpty(), expectedFlags == QStringLiteral("00 00 00 00"));
    }

    // ---- the summation's choice of months

    // After a rebuild and a summation for 2009/06 with nothing changed since.
    void monthsToSum_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("subLedger");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("list");
        // Months up to 2009/06 are flagged and 2009/06 was the last target. The same target gives
        // 0 and leaves the list as it was. An earlier target gives 1 with the opening row through
        // the target. A later one gives 1 with only the months after 2009/06. The sub-account
        // ledger gives 0 and a marker, because its flag was never set.
        QTest::newRow("last target") << "2009/06" << false << 0 << QStringList{};
        QTest::newRow("earlier target")
            << "2009/05" << false << 1 << QStringList{"2009/00", "2009/04", "2009/05"};
        QTest::newRow("later target") << "2009/07" << false << 1 << QStringList{"2009/07"};
        QTest::newRow("sub-account ledger") << "2009/06" << true << 0 << QStringList{"未処理"};
    }
    void monthsToSum() {
        QFETCH(QString, target);
        QFETCH(bool, subLedger);
        QFETCH(int, result);
        QFETCH(QStringList, list);
        QVERIFY(SetTukisimeData(ctx(), QStringLiteral("2009/04"), QStringLiteral("2010/03")));
        QVERIFY(UpdateTukiSimebi(ctx(), QStringLiteral("Kanjo"), QStringLiteral("1"),
                                 QStringLiteral("2009/00"), QStringLiteral("2009/06")));
        QVERIFY(gcnKaikei->exec(QStringLiteral("UPDATE T_TUKISIMECHECK SET DATEYM = '2009/06' WHERE CID = ?"),
                                {kCid}));

        // Filled with 13 "old" entries, so the test sees exactly which entries the call overwrote;
        // the list keeps its size of 13.
        QStringList got(13, QStringLiteral("old"));
        QCOMPARE(msum_check_tukisime(ctx(), target, got, subLedger), result);
        QCOMPARE(got.size(), 13);
        for (int i = 0; i < 13; ++i) QCOMPARE(got[i], i < list.size() ? list[i] : QStringLiteral("old"));
    }

    // Without a record of the last target, every month up to T at every call.
    void monthsToSumWithoutLastTarget() {
        QVERIFY(SetTukisimeData(ctx(), QStringLiteral("2009/04"), QStringLiteral("2010/03")));
        QVERIFY(UpdateTukiSimebi(ctx(), QStringLiteral("Kanjo"), QStringLiteral("1"),
                                 QStringLiteral("2009/00"), QStringLiteral("2010/03")));
        // With the check row gone there is no last target, so the months from the opening row up
        // to the target are listed.
        QVERIFY(gcnKaikei->exec(QStringLiteral("DELETE FROM T_TUKISIMECHECK WHERE CID = ?"), {kCid}));
        QStringList got;
        QCOMPARE(msum_check_tukisime(ctx(), QStringLiteral("2009/05"), got, false), 1);
        // The call grows an empty list, and the entries after the last month are empty.
        QCOMPARE(got.mid(0, 4), (QStringList{"2009/00", "2009/04", "2009/05", ""}));
    }

    void monthsToSumMoreThanThirteenIsAFailure() {
        QVERIFY(SetTukisimeData(ctx(), QStringLiteral("2009/04"), QStringLiteral("2010/03")));
        // An extra 2008/12 row makes 14 status rows up to 2010/03, one more than the list allows,
        // so the call returns -1 with its own message.
        QVERIFY(gcnKaikei->exec(QStringLiteral("INSERT INTO T_TUKISIME VALUES (?, '2008/12', '0', '0', '')"),
                                {kCid}));
        ScriptedMsgBox box;
        QStringList got;
        QCOMPARE(msum_check_tukisime(ctx(), QStringLiteral("2010/03"), got, false), -1);
        shownAsScreen();
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().text,
                 QStringLiteral("T_TUKISIMEテーブルのアクセス中にエラーが発生した(msum_check_tukisime)。"));
    }

    // ---- fiscal label and the company period

    void fiscalLabel_data() {
        QTest::addColumn<QString>("gkbn");
        QTest::addColumn<int>("nendosu");
        QTest::addColumn<QString>("kisyu");
        QTest::addColumn<QString>("label");
        // A corporation's label shows NENDOSU only. An individual's label shows the era year of
        // KISYU, which changes era between 2019/04/30 and 2019/05/01; starts in January and April
        // of 2003 give the same label.
        QTest::newRow("corporation") << "1" << 12 << "2003/04/01"
                                     << "第 12 期";
        QTest::newRow("corporation, first period") << "1" << 1 << "2003/04/01"
                                                   << "第 1 期";
        QTest::newRow("individual 2003/04") << "0" << 12 << "2003/04/01"
                                            << "平成15年度";
        QTest::newRow("individual 2003/01") << "0" << 1 << "2003/01/01"
                                            << "平成15年度";
        QTest::newRow("individual 2025") << "0" << 1 << "2025/01/01"
                                         << "令和07年度";
        QTest::newRow("last day of Heisei") << "0" << 1 << "2019/04/30"
                                            << "平成31年度";
        QTest::newRow("first day of Reiwa") << "0" << 1 << "2019/05/01"
                                            << "令和01年度";
    }
    void fiscalLabel() {
        QFETCH(QString, gkbn);
        QFETCH(int, nendosu);
        QFETCH(QString, kisyu);
        QFETCH(QString, label);
        QCOMPARE(NendoLabel(gkbn, nendosu, kisyu), label);
    }

    // The one read of the fiscal period: what the row holds, its months and
    // label, and one validity test; no row and an unreadable table apart.
    void currentPeriod_data() {
        QTest::addColumn<QString>("gkbn");
        QTest::addColumn<QString>("kisyu");
        QTest::addColumn<QString>("kimatu");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("months");  // "firstYM closeYM openingYM"
        QTest::addColumn<QString>("label");
        QTest::newRow("individual") << "0"
                                    << "2003/04/01"
                                    << "2004/03/31" << true << "2003/04 2004/03 2003/00"
                                    << "平成15年度";
        QTest::newRow("corporation") << "1"
                                     << "2010/10/01"
                                     << "2011/09/30" << true << "2010/10 2011/09 2010/00"
                                     << "第 12 期";
        QTest::newRow("one day") << "1"
                                 << "2010/10/01"
                                 << "2010/10/01" << true << "2010/10 2010/10 2010/00"
                                 << "第 12 期";
        QTest::newRow("end before start") << "1"
                                          << "2010/10/01"
                                          << "2010/09/30" << false << "2010/10 2010/09 2010/00"
                                          << "第 12 期";
        QTest::newRow("no calendar day") << "1"
                                         << "2003/02/30"
                                         << "2004/01/31" << false << "2003/02 2004/01 2003/00"
                                         << "第 12 期";
        QTest::newRow("month only") << "1"
                                    << "2003/04"
                                    << "2004/03/31" << false << "2003/04 2004/03 2003/00"
                                    << "第 12 期";
    }
    void currentPeriod() {
        QFETCH(QString, gkbn);
        QFETCH(QString, kisyu);
        QFETCH(QString, kimatu);
        QFETCH(bool, valid);
        QFETCH(QString, months);
        QFETCH(QString, label);
        // NENDOSU 12, so every corporation row expects the label for period 12.
        addCompany(kCid, gkbn, 12, kisyu, kimatu);
        // CurrentPeriod reads WK_COMPANY, which currentPeriodMissing empties to get no row, so the
        // company row is loaded into it first.
        QVERIFY(LoadCompanyRow(ctx()));
        const PeriodRead read = CurrentPeriod(ctx());
        QVERIFY(read.ok);
        QVERIFY(read.period);
        QCOMPARE(read.period->cid, kCid);
        QCOMPARE(read.period->kisyu, kisyu);
        QCOMPARE(read.period->kimatu, kimatu);
        QCOMPARE(read.period->valid(), valid);
        // validPeriod gives a pointer exactly when the period read is valid.
        QCOMPARE(read.validPeriod() != nullptr, valid);
        QCOMPARE(QStringList({read.period->firstYM(), read.period->closeYM(), read.period->openingYM()})
                     .join(QLatin1Char(' ')),
                 months);
        QCOMPARE(read.period->label(), label);
        // The label helper agrees with the period's own label; "(no row)" would only appear if the
        // read found nothing.
        QCOMPARE(CurrentNendoLabel(ctx()).value_or(QStringLiteral("(no row)")), label);
    }

    // Without a row the table was read and holds no period; without a readable
    // table (here: no connection) nothing was read.
    void currentPeriodMissing() {
        QVERIFY(gcnKaikei->exec(QStringLiteral("DELETE FROM WK_COMPANY")));
        const PeriodRead empty = CurrentPeriod(ctx());
        QVERIFY(empty.ok);
        QVERIFY(!empty.period);
        QVERIFY(!empty.validPeriod());
        QVERIFY(!CurrentNendoLabel(ctx()));

        // A context without a connection cannot read at all, which is told apart from an empty
        // table by ok.
        const PeriodRead unread = CurrentPeriod(LedgerContext(nullptr, kCid));
        QVERIFY(!unread.ok);
        QVERIFY(!unread.period);
        QVERIFY(!unread.validPeriod());
    }

    void resetCompanyData() {
        // The fixed day becomes SYORIDAY of the rebuilt status rows.
        platform::FixedClock clock(QDate(2003, 4, 2));
        addCompany(kCid, QStringLiteral("0"), 3, QStringLiteral("2003/04/01"), QStringLiteral("2004/03/31"));
        ScriptedMsgBox box;
        // One reset loads the company row, fills the 12-month list and rebuilds the 13 status
        // rows.
        QVERIFY(ResetCompanyData(ctx()));
        shownAsScreen();
        QCOMPARE(box.count(), 0);
        QCOMPARE(column(QStringLiteral("SELECT CID, COMPANY, KISYU FROM WK_COMPANY")),
                 QStringList{"51|テスト商店|2003/04/01"});
        QCOMPARE(CurrentNendoLabel(ctx()).value_or(QStringLiteral("(no row)")), QStringLiteral("平成15年度"));
        QCOMPARE(dayInput().size(), 12);
        QCOMPARE(dayInput().first(), QStringLiteral("2003/04|2003年 4月"));
        QCOMPARE(tukisime().size(), 13);
        QCOMPARE(tukisime().first(), QStringLiteral("2003/00|0|0|2003/04/02"));
    }

    // An id without a company row empties WK_COMPANY and changes nothing else.
    void resetCompanyDataWithoutCompanyRow() {
        // A reset for company 01 first sets up a month list, so the reset for 77 has rows to leave
        // alone.
        SwitchSession({.cid = QStringLiteral("01")});
        QVERIFY(ResetCompanyData(ctx()));
        const QStringList monthsBefore =
            column(QStringLiteral("SELECT * FROM T_DAY_INPUT ORDER BY CID, INYM"));
        SwitchSession({.cid = QStringLiteral("77")});
        // Set after the first reset, so an unchanged label shows that the reset without a row left
        // the session's label alone.
        SwitchSession({.nendo = QStringLiteral("平成12年度")});
        ScriptedMsgBox box;
        QVERIFY(ResetCompanyData(ctx()));
        shownAsScreen();
        QCOMPARE(box.count(), 0);
        QCOMPARE(column(QStringLiteral("SELECT count(*) FROM WK_COMPANY")), QStringList{"0"});
        QCOMPARE(TheSession().nendo(), QStringLiteral("平成12年度"));
        QVERIFY(!CurrentNendoLabel(ctx()));
        QCOMPARE(column(QStringLiteral("SELECT * FROM T_DAY_INPUT ORDER BY CID, INYM")), monthsBefore);
    }

    void resetCompanyDataPassesFailuresOn() {
        addCompany(kCid, QStringLiteral("1"), 5, QStringLiteral("2003/04/01"), QStringLiteral("2004/03/31"));
        // Refuses every status row, so the reset fails in its rebuild and passes on that write's
        // message.
        QVERIFY(
            gcnKaikei->exec(QStringLiteral("CREATE TEMP TRIGGER fail_status BEFORE INSERT ON T_TUKISIME "
                                           "BEGIN SELECT RAISE(ABORT, 'forced'); END")));
        ScriptedMsgBox box;
        QVERIFY(!ResetCompanyData(ctx()));
        shownAsScreen();
        QCOMPARE(box.count(), 1);
        QVERIFY(box.last().text.contains(QStringLiteral("WriteTukisimeTable")));

        // Without WK_COMPANY the reset fails before any rebuild, with its own message.
        QVERIFY(gcnKaikei->exec(QStringLiteral("DROP TABLE WK_COMPANY")));
        box.clear();
        QVERIFY(!ResetCompanyData(ctx()));
        shownAsScreen();
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().text,
                 QStringLiteral("データアクセス中にエラーが発生しました(ResetCompanyData)。"));
    }

private:
    std::unique_ptr<testenv::ShippedDb> db_;
    // Open for the whole test and released in cleanup; it stands for the caller's transaction.
    std::optional<platform::Transaction> tx_;
    std::optional<LedgerContext> ctx_;  // on db_'s connection

    // The context of the session's company; what it is told is kept in ctx_.
    LedgerContext ctx() { return ctx_->forCompany(TheSession().cid()); }
    // Shows what the procedures told, as the calling screen would.
    void shownAsScreen() { ShowOutcome(ctx_->takeTold()); }
};

// Runs without a GUI; the message boxes are scripted and never appear.
QTEST_GUILESS_MAIN(TestPeriod)
#include "tst_period.moc"
