// Creation of the missing day vouchers on a copy of the shipped database:
// the first voucher with the opening cash and rate, the later days carrying
// the last balance, the end of creation, the scheduled pattern lines, and
// failures that leave nothing of the run behind.

#include <QtTest>
#include <memory>

#include "gui/common/outcomeboxes.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/core/dayvouchers.h"
#include "platform/clock.h"
#include "platform/connection.h"
#include "platform/msgbox.h"
#include "support/testenv.h"

using platform::FixedClock;
using platform::MsgIcon;
using platform::ScriptedMsgBox;

namespace {

const QString kCreationError =
    QStringLiteral("仕訳伝票の新規登録中にエラーが発生しました(make_new_siwake_data)。");
// The fiscal start passed as kisyu; in createsTheMissingDays and newVouchersSkipTheCodesLinesCarry
// the first voucher the run writes is dated on it and carries the opening rate.
const QString kKisyu = QStringLiteral("2011/04/01");
// The end of the input range passed as siinlday; it lies far past every fixed clock day used with
// it, so in those tests creation stops at today.
const QString kSiinlday = QStringLiteral("2012/03/31");

// Parses "yyyy/MM/dd" text into the day the fixed clocks are set to; text in another form gives an
// invalid QDate.
QDate day(const QString& text) {
    return QDate::fromString(text, QStringLiteral("yyyy/MM/dd"));
}

}  // namespace

// Each test runs on its own copy of the shipped database, opened in init and dropped in cleanup,
// so no test sees another's rows.
class TestDayVouchers : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testenv::ShippedDb> db_;
    // Reassigned in init after each open; it points into db_, so it is not used once cleanup has
    // reset db_.
    platform::Connection* cn_ = nullptr;  // db_'s connection

    // The daily entry's opening on company 51, what it returns shown as the
    // screen shows it.
    std::optional<VoucherRange> made(const QString& kisyu, const QString& siinlday) {
        // The result carries both the range and the outcomes; the outcomes are shown here so that
        // ScriptedMsgBox records them, and an empty value is what failures checks with !made.
        const Result<VoucherRange> result =
            make_new_siwake_data(LedgerContext(cn_, QStringLiteral("51")), kisyu, siinlday);
        ShowOutcome(result.outcomes);
        return result.value;
    }

    // Every row of a table, one text per row, in key order.
    QStringList dump(const QString& table, const QString& order) {
        // A failed query yields an empty list through value_or, so a broken table shows up as a
        // mismatch rather than a crash.
        QStringList out;
        const auto rows = cn_->query("SELECT * FROM " + table + " ORDER BY " + order);
        for (const platform::Row& r : rows.value_or(platform::Rows())) {
            QStringList cells;
            for (int i = 0; i < r.size(); ++i) cells << r.text(i);
            out << cells.join(u'|');
        }
        return out;
    }
    // Covers every company, so a before/after comparison also proves that company 52's vouchers
    // were left alone.
    QStringList journal() {
        return dump("T_SIWAKE", "CID, DENCODE") + dump("T_SI_MEISAI", "CID, DENCODE, DENMENO");
    }
    // The company's vouchers as "DENCODE DENNO DENDAY INDAY KESSAN YDAYZAN DAYZAN RATE".
    QStringList vouchers() {
        // Amounts go through Currency::toText and the rate through QString::number, so the opening
        // cash reads as 125000.5 and a missing rate as 0.
        QStringList out;
        const auto rows = cn_->query(
            "SELECT DENCODE, DENNO, DENDAY, INDAY, KESSAN, YDAYZAN, DAYZAN, RATE FROM T_SIWAKE"
            " WHERE CID = '51' ORDER BY DENCODE");
        for (const platform::Row& r : rows.value_or(platform::Rows())) {
            out << QStringList{r.text(0),
                               r.text(1),
                               r.text(2),
                               r.text(3),
                               r.text(4),
                               r.currency(5).toText(),
                               r.currency(6).toText(),
                               QString::number(r.real(7))}
                       .join(u' ');
        }
        return out;
    }
    // The company's journal lines as "DENDAY DENMENO ptcode", checking on the
    // way what every scheduled line holds.
    QStringList patternLines() {
        QStringList out;
        const auto rows = cn_->query(
            "SELECT s.DENDAY, m.DENMENO, m.ptcode, m.SIDAY, m.DATEYM, m.SISYU, m.KRKIN, m.KSKIN FROM "
            "T_SI_MEISAI m"
            " JOIN T_SIWAKE s ON s.CID = m.CID AND s.DENCODE = m.DENCODE WHERE m.CID = '51'"
            " ORDER BY m.DENCODE, m.DENMENO");
        for (const platform::Row& r : rows.value_or(platform::Rows())) {
            const QString denday = r.text(0);
            // Each line must carry its voucher's day in SIDAY, that day's first seven characters
            // in DATEYM (for example 2011/04/03 gives 2011/04), SISYU "0" and zero amounts. Any
            // other line adds a "bad line" entry, so the comparison fails and names that line.
            if (r.text("SIDAY") != denday || r.text("DATEYM") != denday.left(7) || r.text("SISYU") != u"0" ||
                !r.currency("KRKIN").isZero() || !r.currency("KSKIN").isZero()) {
                out << "bad line " + denday + " " + r.text(1);
            }
            // In scheduledPatterns the expected ptcode is the pattern's debit code followed by its
            // credit code, for example 701 and 101 giving 701101.
            out << denday + " " + r.text(1) + " " + r.text(2);
        }
        return out;
    }
    // Writes a finished voucher whose DENNO equals its code, with INDAY 2011/03/01, KESSAN '1',
    // the same balance as both YDAYZAN and DAYZAN, and rate 0. The positional values follow the
    // column order that vouchers() reads, after CID.
    void addVoucher(const QString& cid, const QString& code, const QString& denday, qint64 balance) {
        const QVariant b = QVariant::fromValue(Currency::fromYen(balance));
        QVERIFY(cn_->exec("INSERT INTO T_SIWAKE VALUES (?, ?, ?, ?, '2011/03/01', '1', ?, ?, 0)",
                          {cid, code, code, denday, b, b}));
    }
    // The last two values are SETID and SETPT, whose meaning in scheduledPatterns is: 2 every day,
    // 4 on the day of the month in SETPT, 1 by hand only, 3 not scheduled.
    void addPattern(const QString& krcode, const QString& kscode, const QString& setid,
                    const QString& setpt) {
        QVERIFY(cn_->exec("INSERT INTO T_SI_PATTERN VALUES ('51', ?, ?, 'name', 'desc', ?, ?)",
                          {krcode, kscode, setid, setpt}));
    }

private slots:
    void initTestCase() { testenv::isolate(); }

    void init() {
        db_ = testenv::ShippedDb::open();
        QVERIFY(db_);
        cn_ = &db_->connection();
        // make_new_siwake_data is given company 51 explicitly; the session is switched to match.
        SwitchSession({.cid = QStringLiteral("51")});
        // Emptied so that only the rows each test inserts take part.
        for (const char* t :
             {"T_SIWAKE", "T_SI_MEISAI", "T_KISYUZAN", "T_KANJO", "T_HOJOKAMOKU", "T_SI_PATTERN"}) {
            QVERIFY(cn_->exec(QStringLiteral("DELETE FROM ") + QLatin1String(t)));
        }
        // The company's cash opens with 125,000.5 at the rate 1.25; another
        // company's vouchers and opening cash must not count.
        QVERIFY(
            cn_->exec("INSERT INTO T_KISYUZAN (CID, KOCODE, KISYUZAN, RATE) VALUES ('51', '004', ?, 1.25),"
                      " ('52', '004', ?, 3)",
                      {QVariant::fromValue(Currency::fromText("125000.5")),
                       QVariant::fromValue(Currency::fromYen(7))}));
        // Gives the account codes used below (KOCODE 004, 500, 510, 520) the codes 101, 701, 702
        // and 703 that the pattern rows name.
        QVERIFY(
            cn_->exec("INSERT INTO T_KANJO (KOCODE, KMCODE) VALUES ('004', '101'), ('500', '701'),"
                      " ('510', '702'), ('520', '703')"));
        // Company 52 gets vouchers 00001 to 00020 on April 1 to 20. Company 51's first voucher is
        // still 00001 in createsTheMissingDays, so codes are counted per company.
        for (int d = 1; d <= 20; ++d) {
            addVoucher("52", QStringLiteral("%1").arg(d, 5, 10, QLatin1Char('0')),
                       QStringLiteral("2011/04/%1").arg(d, 2, 10, QLatin1Char('0')), 7);
        }
    }

    void cleanup() { db_.reset(); }

    void createsTheMissingDays() {
        // Collects every message box shown; each test ends by expecting the messages it allows.
        ScriptedMsgBox boxes;
        std::optional<VoucherRange> range;
        {
            FixedClock clock(day("2011/04/03"));
            range = made(kKisyu, kSiinlday);
            QVERIFY(range);
        }
        // With today 2011/04/03 and no voucher yet, the days April 1 to 3 are created. All three
        // open and close with company 51's 125000.5 (not 52's 7), are entered on today and are not
        // closed; only the first carries the opening rate 1.25.
        const QStringList first = {
            "00001 00001 2011/04/01 2011/04/03 0 125000.5 125000.5 1.25",
            "00002 00002 2011/04/02 2011/04/03 0 125000.5 125000.5 0",
            "00003 00003 2011/04/03 2011/04/03 0 125000.5 125000.5 0",
        };
        QCOMPARE(vouchers(), first);
        QCOMPARE(range->minDenCode, QStringLiteral("00001"));
        QCOMPARE(range->maxDenCode, QStringLiteral("00003"));

        // Opened again the same day: nothing more.
        const QStringList before = journal();
        {
            FixedClock clock(day("2011/04/03"));
            QVERIFY(made(kKisyu, kSiinlday));
        }
        // A second run on the same day adds no vouchers and no lines, yet still succeeds.
        QCOMPARE(journal(), before);

        // Day 3 registered with a new closing balance; two days later the new
        // days carry it, and the earlier vouchers stay as they were.
        QVERIFY(
            cn_->exec("UPDATE T_SIWAKE SET DAYZAN = ?, KESSAN = '1' WHERE CID = '51' AND DENCODE = '00003'",
                      {QVariant::fromValue(Currency::fromText("98000.25"))}));
        {
            // Two days later, the new days 4 and 5 open and close with 98000.25, the DAYZAN of
            // voucher 00003, not with the opening cash.
            FixedClock clock(day("2011/04/05"));
            range = made(kKisyu, kSiinlday);
            QVERIFY(range);
        }
        QCOMPARE(vouchers(),
                 QStringList({first[0], first[1], "00003 00003 2011/04/03 2011/04/03 1 125000.5 98000.25 0",
                              "00004 00004 2011/04/04 2011/04/05 0 98000.25 98000.25 0",
                              "00005 00005 2011/04/05 2011/04/05 0 98000.25 98000.25 0"}));
        // The range names the codes created up to this run's last voucher; here it ends at 00005.
        QCOMPARE(range->maxDenCode, QStringLiteral("00005"));
        QCOMPARE(boxes.count(), 0);
    }

    // Journal lines that carry codes of vouchers that do not exist (an import
    // of older data): the new vouchers take codes above them, for the first
    // voucher of a company too, so that no line is adopted by another day.
    void newVouchersSkipTheCodesLinesCarry() {
        ScriptedMsgBox boxes;
        QVERIFY(cn_->exec("INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE, KRKIN,"
                          " KSKOCODE, KSKIN) VALUES ('00002', '001', '51', '2011/04/20', '2011/04', '1', '004', 0,"
                          " '500', 0), ('00003', '001', '51', '2011/04/20', '2011/04', '1', '004', 0, '500', 0)"));
        {
            FixedClock clock(day("2011/04/02"));
            QVERIFY(made(kKisyu, kSiinlday));
        }
        QCOMPARE(vouchers(), QStringList({"00004 00004 2011/04/01 2011/04/02 0 125000.5 125000.5 1.25",
                                          "00005 00005 2011/04/02 2011/04/02 0 125000.5 125000.5 0"}));
        QCOMPARE(boxes.count(), 0);
    }

    // Worked rows: with today 04/10 but the range ending 04/02, two days are made. With the fiscal
    // start 04/10 after today 04/03, only the start day is made. With a voucher on 04/05 after
    // today 04/03, nothing is added.
    void endOfCreation_data() {
        QTest::addColumn<QString>("kisyu");
        QTest::addColumn<QString>("siinlday");
        QTest::addColumn<QString>("today");
        QTest::addColumn<QString>("lastVoucherDay");  // a voucher the company already has, or empty
        QTest::addColumn<QString>("days");            // the company's voucher days afterwards
        QTest::newRow("capped at the end of the input range") << kKisyu << "2011/04/02"
                                                              << "2011/04/10"
                                                              << ""
                                                              << "2011/04/01 2011/04/02";
        QTest::newRow("today on the end of the input range") << kKisyu << "2011/04/03"
                                                             << "2011/04/03"
                                                             << ""
                                                             << "2011/04/01 2011/04/02 2011/04/03";
        QTest::newRow("across a month end") << "2011/04/29" << kSiinlday << "2011/05/02"
                                            << ""
                                            << "2011/04/29 2011/04/30 2011/05/01 2011/05/02";
        QTest::newRow("fiscal start after today") << "2011/04/10" << kSiinlday << "2011/04/03"
                                                  << ""
                                                  << "2011/04/10";
        QTest::newRow("last voucher after today") << kKisyu << kSiinlday << "2011/04/03"
                                                  << "2011/04/05"
                                                  << "2011/04/05";
    }
    void endOfCreation() {
        QFETCH(QString, kisyu);
        QFETCH(QString, siinlday);
        QFETCH(QString, today);
        QFETCH(QString, lastVoucherDay);
        QFETCH(QString, days);
        // The existing voucher takes code 00001 with balance 10, so creation continues from its
        // day.
        if (!lastVoucherDay.isEmpty()) addVoucher("51", "00001", lastVoucherDay, 10);
        FixedClock clock(day(today));
        ScriptedMsgBox boxes;
        QVERIFY(made(kisyu, siinlday));
        QCOMPARE(boxes.count(), 0);
        // Only the days are compared, in code order, which is also their creation order.
        const auto rows = cn_->query("SELECT DENDAY FROM T_SIWAKE WHERE CID = '51' ORDER BY DENCODE");
        QStringList got;
        for (const platform::Row& r : *rows) got << r.text(0);
        QCOMPARE(got.join(u' '), days);
    }

    void scheduledPatterns() {
        addPattern("701", "101", "2", "");    // every day
        addPattern("702", "101", "4", "15");  // on the 15th
        addPattern("703", "101", "4", "01");  // on the 1st, the fiscal start day too
        addPattern("101", "701", "1", "");    // chosen by hand only
        addPattern("101", "702", "4", "xx");  // a day that is no number: never
        addPattern("101", "703", "3", "");    // no schedule this program knows
        ScriptedMsgBox boxes;
        {
            // Today 2011/05/01 makes the 31 days from April 1 through May 1.
            FixedClock clock(day("2011/05/01"));
            QVERIFY(made(kKisyu, kSiinlday));
        }
        QCOMPARE(boxes.count(), 0);
        QStringList expected;
        for (QDate d = day(kKisyu); d <= day("2011/05/01"); d = d.addDays(1)) {
            const QString t = d.toString(QStringLiteral("yyyy/MM/dd"));
            expected << t + " 001 701101";
            if (d.day() == 15) expected << t + " 002 702101";
            if (d.day() == 1) expected << t + " 002 703101";
        }
        QCOMPARE(patternLines(), expected);

        // Running again on the same day writes neither vouchers nor pattern lines.
        const QStringList before = journal();
        {
            FixedClock clock(day("2011/05/01"));
            QVERIFY(made(kKisyu, kSiinlday));
        }
        QCOMPARE(journal(), before);
    }

    void failures_data() {
        QTest::addColumn<bool>("hasVoucher");  // the company has voucher 00001 on 2011/04/01 with a line
        QTest::addColumn<QString>("breakage");
        QTest::addColumn<QString>("siinlday");
        QTest::addColumn<QStringList>("messages");
        const QString siwake = "仕訳データ( T_SIWAKE )のアクセス中にエラーが発生しました(WriteSiwakeTable)。";
        const QString meisai =
            "仕訳明細データ( T_SI_MEISAI )のアクセス中にエラーが発生しました(WriteSiMeisaiTable)。";
        // The trigger body aborts the insert, so the database write fails where the row name says.
        const QString refuse = " BEGIN SELECT RAISE(ABORT, 'refused'); END";
        // The first voucher's refusal shows only the table message. A refusal of 00003 after 00001
        // and 00002 (or 00002 alone, with 00001 present) also shows kCreationError. A refused
        // pattern line on 04/03, an unreadable opening cash and a missing range end each show one
        // message.
        QTest::newRow("first voucher refused")
            << false << "CREATE TRIGGER refuse BEFORE INSERT ON T_SIWAKE" + refuse << kSiinlday
            << QStringList{siwake};
        QTest::newRow("later voucher refused")
            << false << "CREATE TRIGGER refuse BEFORE INSERT ON T_SIWAKE WHEN NEW.DENCODE = '00003'" + refuse
            << kSiinlday << QStringList{siwake, kCreationError};
        QTest::newRow("later voucher refused after earlier days")
            << true << "CREATE TRIGGER refuse BEFORE INSERT ON T_SIWAKE WHEN NEW.DENCODE = '00003'" + refuse
            << kSiinlday << QStringList{siwake, kCreationError};
        QTest::newRow("pattern line refused")
            << true
            << "CREATE TRIGGER refuse BEFORE INSERT ON T_SI_MEISAI WHEN NEW.SIDAY = '2011/04/03'" + refuse
            << kSiinlday << QStringList{meisai};
        QTest::newRow("patterns unreadable")
            << false << "ALTER TABLE T_SI_PATTERN RENAME TO T_SI_PATTERN_GONE" << kSiinlday
            << QStringList{kCreationError};
        QTest::newRow("opening cash unreadable")
            << false << "ALTER TABLE T_KISYUZAN RENAME TO T_KISYUZAN_GONE" << kSiinlday
            << QStringList{"勘定科目マスタのアクセス中にエラーが発生しました(GetKisyuzan)。"};
        QTest::newRow("no end of the input range") << true << ""
                                                   << "" << QStringList{kCreationError};
    }
    // Each failure shows its messages and returns false; after the caller's
    // rollback the journal is exactly as before the run.
    void failures() {
        QFETCH(bool, hasVoucher);
        QFETCH(QString, breakage);
        QFETCH(QString, siinlday);
        QFETCH(QStringList, messages);
        // An every-day pattern makes each new day write a line, so the T_SI_MEISAI trigger can be
        // reached.
        addPattern("701", "101", "2", "");
        if (hasVoucher) {
            addVoucher("51", "00001", kKisyu, 10);
            QVERIFY(
                cn_->exec("INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY) VALUES"
                          " ('00001', '001', '51', '2011/04/01')"));
        }
        // Applied after the fixtures, so the triggers do not refuse the rows this test inserts
        // itself.
        if (!breakage.isEmpty()) QVERIFY(cn_->exec(breakage));
        const QStringList before = journal();

        FixedClock clock(day("2011/04/05"));
        ScriptedMsgBox boxes;
        // The run takes place inside a transaction, as a caller's would, so the rollback below can
        // be checked.
        QVERIFY(cn_->begin());
        QVERIFY(!made(kKisyu, siinlday));
        QStringList shown;
        for (const auto& m : boxes.shown()) {
            // Every message is a warning titled with the software name.
            QCOMPARE(m.icon, MsgIcon::Warning);
            QCOMPARE(m.title, gstrSoftName);
            shown << m.text;
        }
        QCOMPARE(shown, messages);
        QCOMPARE(journal(), before);  // the run took back its own writes
        QVERIFY(cn_->rollback());
        // Depth zero after one rollback shows that the run left no transaction of its own open.
        QCOMPARE(cn_->transactionDepth(), 0);
        QCOMPARE(journal(), before);
    }
};

// Runs without a GUI; the message boxes are scripted and never appear.
QTEST_GUILESS_MAIN(TestDayVouchers)
#include "tst_dayvouchers.moc"
