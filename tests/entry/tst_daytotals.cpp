// The day totals of the daily entry, computed from the grids' amounts and
// free lines with the shipped household chart's revenue and expense accounts.

#include <QtTest>

#include "entrybook.h"
#include "ledger/core/context.h"
#include "ledger/entry/daytotals.h"

using Book = entrytest::EngineBook;

namespace {

// Account codes as the book's lines store them. The trailing note gives each account's name and
// number, and ProfitKindOf classifies by that number.
const QString kCash = QStringLiteral("004");    // 現金 101
const QString kSalary = QStringLiteral("180");  // 給料 511, revenue, credit-normal
const QString kFood = QStringLiteral("263");    // 食費 714, expense, debit-normal
const QString kBank = QStringLiteral("012");    // 普通預金 121
const QString kSundry = QStringLiteral("999");  // 諸口 999, counted as revenue

// Keeps the data rows short. Every amount in the table is whole yen.
Currency y(qint64 v) {
    return Currency::fromYen(v);
}

}  // namespace

// QTest::addColumn and QFETCH can carry these vectors as data-row values only once they are
// registered metatypes.
Q_DECLARE_METATYPE(std::vector<Currency>)
Q_DECLARE_METATYPE(std::vector<TotalsLine>)

class TestDayTotals : public QObject {
    Q_OBJECT

private:
    // Read once from the shipped book in initTestCase. totals() works on a copy, so one row's
    // change to debitNormal never reaches the next row.
    ProfitChart chart_;

private slots:
    // The book exists only inside this function. The chart is assigned to chart_ before it goes,
    // and no test needs the database afterwards.
    void initTestCase() {
        testenv::isolate();
        Book book;
        QVERIFY(book.open());
        const auto chart = LoadProfitChart(LedgerContext(&book.cn(), QStringLiteral("01")));
        QVERIFY(chart);
        chart_ = *chart;
    }

    // Checks the edges of the number ranges on both sides: 549 is revenue, 550 is expense, 799 is
    // expense and 800 is none. 821 and 999 lie outside those ranges, and the empty number gives
    // none.
    void classifiesAccountNumbers() {
        QCOMPARE(ProfitKindOf("500"), ProfitKind::Revenue);
        QCOMPARE(ProfitKindOf("549"), ProfitKind::Revenue);
        QCOMPARE(ProfitKindOf("550"), ProfitKind::Expense);
        QCOMPARE(ProfitKindOf("799"), ProfitKind::Expense);
        QCOMPARE(ProfitKindOf("999"), ProfitKind::Revenue);
        QCOMPARE(ProfitKindOf("821"), ProfitKind::Expense);
        QCOMPARE(ProfitKindOf("800"), ProfitKind::None);
        QCOMPARE(ProfitKindOf("101"), ProfitKind::None);
        QCOMPARE(ProfitKindOf(""), ProfitKind::None);
        // The shipped chart as the screen reads it.
        QCOMPARE(chart_.at(kSalary).kind, ProfitKind::Revenue);
        QVERIFY(!chart_.at(kSalary).debitNormal);
        QCOMPARE(chart_.at(kFood).kind, ProfitKind::Expense);
        QVERIFY(chart_.at(kFood).debitNormal);
        QCOMPARE(chart_.at(kBank).kind, ProfitKind::None);
    }

    // In every row, balance is 50,000 plus receipts less payments. Grid income counts as both a
    // receipt and profit, and grid expense counts as both a payment and a loss.
    void totals_data() {
        QTest::addColumn<std::vector<Currency>>("income");
        QTest::addColumn<std::vector<Currency>>("expense");
        QTest::addColumn<std::vector<TotalsLine>>("lines");
        // False leaves salary credit-normal and food debit-normal, which is how the shipped chart
        // holds them.
        QTest::addColumn<bool>("contra");  // salary kept debit-normal, food credit-normal
        QTest::addColumn<qint64>("receipts");
        QTest::addColumn<qint64>("payments");
        QTest::addColumn<qint64>("profit");
        QTest::addColumn<qint64>("balance");

        const std::vector<Currency> none;
        const std::vector<TotalsLine> noLines;
        QTest::newRow("empty") << none << none << noLines << false << 0LL << 0LL << 0LL << 50000LL;
        QTest::newRow("income 10,000, expenses 3,000")
            << std::vector<Currency>{y(10000), y(0)} << std::vector<Currency>{y(3000)} << noLines << false
            << 10000LL << 3000LL << 7000LL << 57000LL;
        QTest::newRow("cash / revenue") << none << none << std::vector<TotalsLine>{{kCash, kSalary, y(5000)}}
                                        << false << 5000LL << 0LL << 5000LL << 55000LL;
        QTest::newRow("expense / cash") << none << none << std::vector<TotalsLine>{{kFood, kCash, y(2000)}}
                                        << false << 0LL << 2000LL << -2000LL << 48000LL;
        QTest::newRow("cash / bank") << none << none << std::vector<TotalsLine>{{kCash, kBank, y(1000)}}
                                     << false << 1000LL << 0LL << 0LL << 51000LL;
        // Cash on both sides counts once as a receipt and once as a payment, so the balance stays
        // at 50,000.
        QTest::newRow("cash / cash") << none << none << std::vector<TotalsLine>{{kCash, kCash, y(700)}}
                                     << false << 700LL << 700LL << 0LL << 50000LL;
        QTest::newRow("bank / sundry counts as revenue")
            << none << none << std::vector<TotalsLine>{{kBank, kSundry, y(800)}} << false << 0LL << 0LL
            << 800LL << 50000LL;
        QTest::newRow("revenue debited lowers the profit")
            << none << none << std::vector<TotalsLine>{{kSalary, kBank, y(300)}} << false << 0LL << 0LL
            << -300LL << 50000LL;
        // The line with empty codes matches neither cash nor any chart entry, so only the grid's
        // 100 counts.
        QTest::newRow("empty codes count nowhere") << std::vector<Currency>{y(100)} << none
                                                   << std::vector<TotalsLine>{{QString(), QString(), y(900)}}
                                                   << false << 100LL << 0LL << 100LL << 50100LL;
        // Contra accounts on their own normal side reduce their total: a
        // revenue account kept on the debit side (a sales return) debited,
        // an expense account kept on the credit side (a purchase return, the
        // closing stock) credited. A credit to revenue raises the profit
        // whatever the account's side.
        QTest::newRow("cash / debit-normal revenue")
            << none << none << std::vector<TotalsLine>{{kCash, kSalary, y(5000)}} << true << 5000LL << 0LL
            << 5000LL << 55000LL;
        // With salary debit-normal, debiting it is a return. It lowers the profit by 1,000, and
        // the cash credit is a payment.
        QTest::newRow("sales return / cash")
            << none << none << std::vector<TotalsLine>{{kSalary, kCash, y(1000)}} << true << 0LL << 1000LL
            << -1000LL << 49000LL;
        QTest::newRow("cash / purchase return")
            << none << none << std::vector<TotalsLine>{{kCash, kFood, y(1000)}} << true << 1000LL << 0LL
            << 1000LL << 51000LL;
        // Receipts are 20,000 + 5,000 = 25,000. Payments are 1,500 + 500 + 2,000 + 10,000 =
        // 14,000. Profit is 20,000 - 2,000 + 5,000 - 2,000 = 21,000, since the bank transfer moves
        // no profit. Balance is 50,000 + 25,000 - 14,000 = 61,000.
        QTest::newRow("grids and free lines together")
            << std::vector<Currency>{y(20000)} << std::vector<Currency>{y(1500), y(500)}
            << std::vector<TotalsLine>{{kCash, kSalary, y(5000)},
                                       {kFood, kCash, y(2000)},
                                       {kBank, kCash, y(10000)}}
            << false << 25000LL << 14000LL << 21000LL << 61000LL;
    }

    void totals() {
        QFETCH(std::vector<Currency>, income);
        QFETCH(std::vector<Currency>, expense);
        QFETCH(std::vector<TotalsLine>, lines);
        QFETCH(bool, contra);
        // Sets both accounts' sides on a copy of the chart. This lets the contra rows run without
        // changing the shared chart_.
        ProfitChart chart = chart_;
        chart[kSalary].debitNormal = contra;
        chart[kFood].debitNormal = !contra;
        // Every row starts from 50,000 in hand, with kCash as the account whose moves are receipts
        // and payments.
        const DayTotals t = ComputeDayTotals(income, expense, lines, y(50000), kCash, chart);
        Currency incomeSum;
        for (Currency c : income) incomeSum += c;
        Currency expenseSum;
        for (Currency c : expense) expenseSum += c;
        // Income and purchases are just the grids' sums, so they are checked against sums taken
        // here rather than table columns.
        QCOMPARE(t.income, incomeSum);
        QCOMPARE(t.purchases, expenseSum);
        // QTEST compares each figure against the named column of the current data row.
        QTEST(qint64(t.receipts.yen()), "receipts");
        QTEST(qint64(t.payments.yen()), "payments");
        QTEST(qint64(t.profit.yen()), "profit");
        QTEST(qint64(t.balance.yen()), "balance");
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestDayTotals)
#include "tst_daytotals.moc"
