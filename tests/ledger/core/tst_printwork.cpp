// Helpers of the report work tables: the header row and the figures of the
// statement and ledger rows.

#include <QtTest>

#include "kernel/globals.h"
#include "ledger/core/printwork.h"
#include "platform/connection.h"
#include "platform/msgbox.h"
#include "support/testenv.h"

namespace {
// Builds an amount from whole yen, so the expected figures below read as plain yen.
Currency yen(qint64 v) {
    return Currency::fromYen(v);
}
}  // namespace

class TestPrintWork : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this once, before the first test slot.
    void initTestCase() { testenv::isolate(); }

    // The header row replaces the previous one; items 1 to 5 are empty texts.
    void headerRow() {
        const auto db = testenv::ShippedDb::open();
        QVERIFY(db);
        // Records every box shown while it lives; the header writes here must show none.
        platform::ScriptedMsgBox box;
        const LedgerContext ctx(&db->connection(), QStringLiteral("01"));
        // This first row is written only to be replaced: after the second call the table must hold
        // one row with the second call's texts.
        QVERIFY(WritePrintHeader(ctx, QStringLiteral("2010年 4月"), QStringLiteral("2011年 3月")));
        QVERIFY(WritePrintHeader(ctx, QStringLiteral("  2010年 5月度  "), QString(), QStringLiteral("12"),
                                 QStringLiteral("O'Neil")));
        // hasTold false means neither write left anything for the screen to report.
        QVERIFY(!ctx.hasTold());
        QCOMPARE(box.count(), 0);
        const auto rows = db->connection().query(QStringLiteral("SELECT * FROM T_PRINTKOMOKU"));
        QVERIFY(rows);
        QCOMPARE(int(rows->size()), 1);
        const platform::Row& r = rows->front();
        // Positions 0 to 4 are items 1 to 5, which are never given: each must hold the empty text,
        // not null.
        for (int i = 0; i < 5; ++i) {
            QVERIFY(!r.isNull(i));
            QCOMPARE(r.text(i), QString());
        }
        // The outer blanks are trimmed and the blank inside the text is kept.
        QCOMPARE(r.text("KOMOKU6"), QStringLiteral("2010年 5月度"));
        // A null QString is stored as the empty text.
        QCOMPARE(r.text("KOMOKU7"), QString());
        QCOMPARE(r.text("KOMOKU8"), QStringLiteral("12"));
        QCOMPARE(r.text("KOMOKU9"), QStringLiteral("O'Neil"));
    }

    void statementAmounts_data() {
        QTest::addColumn<QString>("side");
        QTest::addColumn<qint64>("maekuri");
        QTest::addColumn<qint64>("zan");
        // Debit side: brought forward is (500 − 80) − (120 − 30) = 330, the month's figures taken
        // off the running totals; the balance is 500 − 120 = 380.
        QTest::newRow("debit-normal") << "0" << qint64(330) << qint64(380);
        QTest::newRow("credit-normal") << "1" << qint64(-330) << qint64(-380);
        // Only "0" is debit-normal, so the empty side gets the credit figures, each sign turned.
        QTest::newRow("any other side is credit-normal") << "" << qint64(-330) << qint64(-380);
    }
    void statementAmounts() {
        QFETCH(QString, side);
        QFETCH(qint64, maekuri);
        QFETCH(qint64, zan);
        // Running totals 500 debit, 120 credit; the month 80 debit, 30 credit.
        const StatementAmounts a = StatementRowAmounts(side, yen(500), yen(120), yen(80), yen(30));
        QCOMPARE(a.maekuri, yen(maekuri));
        QCOMPARE(a.krtotal, yen(80));
        QCOMPARE(a.kstotal, yen(30));
        QCOMPARE(a.zan, yen(zan));
    }

    void ledgerBalances() {
        // A debit row of 100 with 5 tax on a running balance of 200.
        QCOMPARE(LedgerRunningBalance(QStringLiteral("0"), yen(200), yen(105), yen(0)), yen(305));
        // On the credit side the same debit lowers the balance: 200 − 105 + 0 = 95.
        QCOMPARE(LedgerRunningBalance(QStringLiteral("1"), yen(200), yen(105), yen(0)), yen(95));
        // Brought forward: the opening pseudo-month takes the running totals whole.
        QCOMPARE(LedgerBroughtForward(QStringLiteral("0"), true, yen(500), yen(120), yen(80), yen(30)),
                 yen(380));
        // Any month but the opening one leaves its own figures out: (500 − 80) − (120 − 30) = 330,
        // where the opening month gives 500 − 120 = 380.
        QCOMPARE(LedgerBroughtForward(QStringLiteral("0"), false, yen(500), yen(120), yen(80), yen(30)),
                 yen(330));
        QCOMPARE(LedgerBroughtForward(QStringLiteral("1"), false, yen(500), yen(120), yen(80), yen(30)),
                 yen(-330));
        // The debit side takes 10 − 25 = −15, and the credit side turns it into 25 − 10 = 15.
        QCOMPARE(SideAmount(QStringLiteral("0"), yen(10), yen(25)), yen(-15));
        QCOMPARE(SideAmount(QStringLiteral("1"), yen(10), yen(25)), yen(15));
    }

    void printTexts() {
        QCOMPARE(PrintDate(QStringLiteral("2010/04/05")), QStringLiteral("10.04.05"));
        // Only the padded yyyy/MM/dd form converts; an unpadded or empty date prints as the empty
        // text.
        QCOMPARE(PrintDate(QStringLiteral("2010/4/5")), QString());
        QCOMPARE(PrintDate(QString()), QString());
        // Leading zeros are dropped, an all-zero number keeps one 0, and inner zeros stay.
        QCOMPARE(PrintVoucherNo(QStringLiteral("00012")), QStringLiteral("12"));
        QCOMPARE(PrintVoucherNo(QStringLiteral("00000")), QStringLiteral("0"));
        QCOMPARE(PrintVoucherNo(QStringLiteral("10000")), QStringLiteral("10000"));
        QCOMPARE(TukisyusiMonthLabel(4), QStringLiteral("4 月"));
        QCOMPARE(TukisyusiMonthLabel(12), QStringLiteral("12 月"));
    }
};

QTEST_GUILESS_MAIN(TestPrintWork)
#include "tst_printwork.moc"
