// A day of the daily entry loaded and registered by the engine alone: the codes
// of its lines come back as stored, and a registration after one change
// rewrites that one row and leaves every other stored line as it was, byte for
// byte.

#include <QtTest>

#include "entrybook.h"
#include "ledger/core/dayvouchers.h"
#include "ledger/entry/day.h"
#include "ledger/entry/dayregistration.h"
#include "platform/clock.h"
#include "platform/msgbox.h"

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

    std::optional<Day> loadDay5() {
        SiwakeData voucher;
        if (GetSiwakeData(QStringLiteral("DENCODE"), QStringLiteral("00005"), voucher) != 1) return std::nullopt;
        return LoadDay(voucher, 16, 64);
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
        QVERIFY(make_new_siwake_data(QStringLiteral("2000/01/01"), QStringLiteral("2001/03/31")));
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
        const std::optional<Day> day = loadDay5();
        QVERIFY(day);
        QCOMPARE(box.count(), 0);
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
        const std::optional<Day> loaded = loadDay5();
        QVERIFY(loaded);
        Day day = *loaded;
        if (row == "bank") day.freeLines[0].amount = Currency::fromYen(1500);
        if (row == "salary") day.income[0].amount = Currency::fromYen(600);
        const QStringList before = linesBut(lineNo);
        const QStringList allBefore = book_->dump(QStringLiteral("T_SI_MEISAI"));
        std::vector<LineKey> stored;
        QVERIFY(RegisterDay(day, ChangesOf(*loaded, day), &stored));
        QCOMPARE(box.count(), 0);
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
};

QTEST_MAIN(TestDay)
#include "tst_day.moc"
