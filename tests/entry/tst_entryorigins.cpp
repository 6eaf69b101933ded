// A day of the daily entry whose lines were written elsewhere: a generated
// company-year, the journal CSV pair imported after the data initialisation
// (also with a cash line no grid shows), a bank statement, a payroll import
// and the conversion set of the other language edition. For each, the day is
// opened, shows the cash the journal holds, is registered unchanged (which
// changes no row) and after a one-yen change, and the journal must then hold
// exactly the lines it held before (with that one amount one yen up), each in
// a voucher of its own day, with the cash carried from the opening balance
// through every voucher. The expectations come from plain SQL over the
// journal, never from the screen.

#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "bench/gen_company_year.h"
#include "entrybook.h"
#include "entryfixture.h"
#include "ledger/core/context.h"
#include "ledger/exchange/bankimport.h"
#include "ledger/exchange/journalcsv.h"
#include "ledger/exchange/payrollimport.h"
#include "ledger/yearend/editionconversion.h"
#include "ledger/yearend/previousyear.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/imnumber.h"
#include "platform/msgbox.h"
#include "support/shownoutcome.h"

using entrytest::openEntry;
using entrytest::typeInto;

namespace {

const QString kCid = QStringLiteral("51");
const QString kDay = QStringLiteral("2009/05/12");  // a Tuesday of the generated year

}  // namespace

class TestEntryOrigins : public QObject {
    Q_OBJECT

    std::unique_ptr<testenv::ShippedDb> db_;
    QTemporaryDir dir_;
    QWidget* opener_ = nullptr;
    QPointer<InpKantanSiwake> screen_;

    platform::Connection& cn() { return db_->connection(); }

    QStringList rows(const QString& sql, const platform::Params& params = {}) {
        QStringList out;
        for (const platform::Row& r : cn().query(sql, params).value_or(platform::Rows())) {
            QStringList cells;
            for (int i = 0; i < r.size(); ++i) cells << r.text(i);
            out << cells.join(u'|');
        }
        return out;
    }

    // The company's journal: every line's voucher, number, day, accounts,
    // amounts, description and export mark (a line written again is due for
    // export again).
    QStringList journal() {
        return rows(QStringLiteral("SELECT DENCODE, DENMENO, SIDAY, SISYU, KRKOCODE, KSKOCODE, KRKIN, KSKIN, TEKIYO,"
                                   " KRHOKOCODE, KSHOKOCODE, KRBUKBN FROM T_SI_MEISAI WHERE CID = ?"
                                   " ORDER BY DENCODE, DENMENO"),
                    {kCid});
    }

    // Lines that sit in no voucher of their own day.
    int strayLines() {
        return cn().scalar(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI m WHERE m.CID = ?1 AND NOT EXISTS"
                                          " (SELECT 1 FROM T_SIWAKE s WHERE s.CID = ?1 AND s.DENCODE = m.DENCODE"
                                          " AND s.DENDAY = m.SIDAY)"),
                           {kCid})
            ->toInt();
    }

    // The cash after each day as the journal gives it: the opening cash plus
    // every earlier and same-day line debiting cash, less those crediting it.
    Currency cashAfter(const QString& day) {
        const auto opening = cn().queryOne(
            QStringLiteral("SELECT KISYUZAN FROM T_KISYUZAN WHERE CID = ? AND KOCODE = '004'"), {kCid});
        const auto moved = cn().queryOne(
            QStringLiteral("SELECT COALESCE(SUM(CASE WHEN KRKOCODE = '004' THEN KRKIN ELSE 0 END)"
                           " - SUM(CASE WHEN KSKOCODE = '004' THEN KSKIN ELSE 0 END), 0)"
                           " FROM T_SI_MEISAI WHERE CID = ? AND SIDAY <= ?"),
            {kCid, day});
        return (opening->size() ? opening->currency(0) : Currency()) + moved->currency(0);
    }

    // Vouchers whose cash before or after the day differs from the journal's.
    QStringList badBalances() {
        QStringList bad;
        Currency before = cashAfter(QStringLiteral("0000/00/00"));
        QString lastDay;
        const auto vouchers = cn().query(
            QStringLiteral("SELECT DENDAY, YDAYZAN, DAYZAN FROM T_SIWAKE WHERE CID = ? ORDER BY DENDAY, DENCODE"),
            {kCid});
        if (!vouchers) return {QStringLiteral("unreadable")};
        for (const platform::Row& v : *vouchers) {
            const QString day = v.text(0);
            if (day != lastDay && !lastDay.isEmpty()) before = cashAfter(lastDay);
            lastDay = day;
            if (v.currency(1) != before || v.currency(2) != cashAfter(day)) bad << day;
        }
        return bad;
    }

    QString denCodeOf(const QString& day) {
        return cn().scalar(QStringLiteral("SELECT MIN(DENCODE) FROM T_SIWAKE WHERE CID = ? AND DENDAY = ?"),
                           {kCid, day})
            ->toString();
    }

    void openDay(const QString& day) {
        // Through the menu first: it creates the days still missing.
        screen_ = openEntry(opener_, QStringLiteral("MainMenu"));
        QVERIFY(screen_ && screen_->isDayLoaded());
        entrytest::closeQuietly(screen_);
        const QString code = denCodeOf(day);
        QVERIFY(!code.isEmpty());
        screen_ = openEntry(opener_, QStringLiteral("prtSiwakeNikki"), code, code);
        QVERIFY(screen_ && screen_->isDayLoaded());
        QCOMPARE(screen_->denpyo()[2], day);
    }

    bool registerDay(platform::ScriptedMsgBox& box) {
        const int before = box.count();
        screen_->cmdTouroku->click();
        return box.count() == before + 1 && box.last().text == QStringLiteral("データが正しく登録されました。");
    }

    // The day's lines written by the other origins.
    void importBankStatement() {
        const QString path = dir_.filePath(QStringLiteral("s.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(platform::cp932::encode(QStringLiteral("日付,引出金額,預入金額,摘要,残高\r\n"
                                                       "2009/05/12,1200,,01ガソリン,0\r\n"
                                                       "2009/05/12,\"30,000\",,30引出,0\r\n"
                                                       "2009/05/12,,5000,振込,0\r\n"))
                    .bytes);
        f.close();
        QVERIFY(ImportBankStatement(LedgerContext(&cn(), kCid), path, QStringLiteral("014"), QString(),
                                    QStringLiteral("2009/04/01"), QStringLiteral("2010/03/31"))
                    .ok());
    }

    void importPayroll() {
        PayrollSums sums;
        sums.kyuyo = Currency::fromYen(250000);
        sums.health = Currency::fromYen(12000);
        sums.tax = Currency::fromYen(6000);
        PayrollChoice choice;
        choice.payDate = kDay;
        choice.monthLabel = QStringLiteral("2009年05月");
        choice.method = PayrollMethod::Cash;
        std::vector<ImportLine> lines = PayrollImportLines(sums, choice);
        QVERIFY(!lines.empty());
        QVERIFY(
            PostPayrollImport(LedgerContext(&cn(), kCid), lines, choice, QStringLiteral("2009/04/01")).ok());
    }

    // The company's vouchers, day amounts and month flags, row by row.
    QStringList dayRows() {
        QStringList out;
        for (const char* table : {"T_SIWAKE", "T_DAY_TORAN", "T_TUKISIME"})
            out << rows(QStringLiteral("SELECT * FROM %1 WHERE CID = ? ORDER BY rowid").arg(QLatin1String(table)),
                        {kCid});
        return out;
    }

    // cashLine: the pair holds one more line of the day, cash / ordinary
    // deposit 20,000 of the grids' own kind (SISYU "0"), which no grid shows.
    void exportInitialiseImport(bool cashLine) {
        if (cashLine) {
            QVERIFY(cn().exec(QStringLiteral(
                                  "INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE,"
                                  " KRKIN, KSKOCODE, KSKIN, TEKIYO) SELECT DENCODE, '998', CID, DENDAY,"
                                  " substr(DENDAY, 1, 7), '0', '004', 200000000, '012', 200000000, '引き出し'"
                                  " FROM T_SIWAKE WHERE CID = ? AND DENDAY = ?"),
                              {kCid, kDay}));
        }
        const QStringList before = journal();
        QVERIFY(ExportJournalCsv(LedgerContext(&cn(), kCid), dir_.path(), QString()).ok());
        QVERIFY(testenv::Shown(InitialiseCompanyData(CurrentLedgerContext(), QStringLiteral("2009/04"),
                                                     QStringLiteral("2010/03"))));
        QCOMPARE(cn().scalar(QStringLiteral("SELECT COUNT(*) FROM T_SIWAKE WHERE CID = ?"), {kCid})->toInt(), 0);
        QVERIFY(ImportJournalCsv(LedgerContext(&cn(), kCid), dir_.path(), QString()).ok());
        // The program's own pair comes back with its voucher codes.
        QCOMPARE(journal(), before);
    }

private slots:
    void initTestCase() { testenv::isolate(); }

    void init() {
        db_ = testenv::ShippedDb::open();
        QVERIFY(db_);
        gstrSoftName = QStringLiteral("Ralvek");
        SwitchSession({.name = entrytest::kCompanyName});
        bench::CompanyYearOptions options;
        options.lines = 3000;
        QVERIFY(bench::generateCompanyYear(cn(), options));
        QVERIFY(testenv::MakeCompanyCurrent(kCid));
        SwitchSession({.year = CurrentSessionYear(CurrentLedgerContext())});
        opener_ = new QWidget;
    }

    void cleanup() {
        entrytest::closeQuietly(screen_);
        delete opener_;
        opener_ = nullptr;
        SwitchSession({.name = QString()});
        db_.reset();
    }

    void aDayKeepsEveryLineItDidNotChange_data() {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("changed");  // the description of the line changed by one yen
        QTest::newRow("generated year") << "generated" << "";
        QTest::newRow("journal CSV after the initialisation") << "csv" << "";
        QTest::newRow("journal CSV with a cash line no grid shows") << "csv+cash" << "";
        QTest::newRow("bank statement") << "bank" << "ガソリン";
        QTest::newRow("payroll") << "payroll" << "2009年05月給与現金支給";
    }

    void aDayKeepsEveryLineItDidNotChange() {
        QFETCH(QString, origin);
        QFETCH(QString, changed);
        platform::FixedClock clock(QDate(2010, 3, 31));
        platform::ScriptedMsgBox box;
        if (origin.startsWith(u"csv")) exportInitialiseImport(origin == u"csv+cash");
        if (origin == u"bank") importBankStatement();
        if (origin == u"payroll") importPayroll();
        const QStringList stored = journal();
        QCOMPARE(strayLines(), 0);
        QCOMPARE(badBalances(), QStringList());

        openDay(kDay);
        QCOMPARE(screen_->txtHonjituZandaka->valueOrZero(), cashAfter(kDay));
        const QStringList days = dayRows();
        QVERIFY(registerDay(box));
        QCOMPARE(journal(), stored);
        QCOMPARE(dayRows(), days);
        QCOMPARE(badBalances(), QStringList());

        // One yen more on one line: the first income row with an amount, or
        // the free line the import wrote.
        QString line;  // its stored line, as journal() shows it
        if (changed.isEmpty()) {
            int row = 1;
            while (row <= screen_->spdSS1->maxRows() && screen_->spdSS1->value(row, 2) == u"0") ++row;
            QVERIFY(row <= screen_->spdSS1->maxRows());
            const Currency amount = *screen_->spdSS1->amount(row, 2);
            typeInto(screen_->spdSS1, row, 2, (amount + Currency::fromYen(1)).toText());
            const QStringList found =
                rows(QStringLiteral("SELECT DENCODE, DENMENO FROM T_SI_MEISAI WHERE CID = ? AND SIDAY = ?"
                                    " AND SISYU = '0' AND KSKOCODE = ? AND KRKOCODE = '004'"),
                     {kCid, kDay, screen_->day().income[size_t(row - 1)].kocode});
            QCOMPARE(found.size(), 1);
            line = found.front();
        } else {
            const int row = entrytest::rowOf(screen_->spdSS3, 7, changed);
            QVERIFY(row > 0);
            const Currency amount = *screen_->spdSS3->amount(row, 6);
            typeInto(screen_->spdSS3, row, 6, (amount + Currency::fromYen(1)).toText());
            const QStringList found = rows(
                QStringLiteral("SELECT DENCODE, DENMENO FROM T_SI_MEISAI WHERE CID = ? AND SIDAY = ? AND TEKIYO = ?"),
                {kCid, kDay, changed});
            QCOMPARE(found.size(), 1);
            line = found.front();
        }
        QStringList expected;
        for (const QString& s : stored) {
            QStringList cells = s.split(u'|');
            if (cells[0] + u'|' + cells[1] == line) {
                for (int amount : {6, 7}) {
                    cells[amount] = QString::number(cells[amount].toLongLong() + Currency::fromYen(1).raw());
                }
                cells[11] = QStringLiteral("00");
            }
            expected << cells.join(u'|');
        }
        QVERIFY(registerDay(box));
        QCOMPARE(journal(), expected);
        QCOMPARE(strayLines(), 0);
        QCOMPARE(badBalances(), QStringList());
        QCOMPARE(screen_->txtHonjituZandaka->valueOrZero(), cashAfter(kDay));
    }

    // The conversion set at the other edition's rate 30 stores the rate
    // 100 / 30 with all its digits. The day registered unchanged keeps every
    // row, the rate included; a changed amount leaves the rate as read; a
    // rate typed is stored as typed.
    void aConvertedDayKeepsItsRate() {
        platform::FixedClock clock(QDate(2010, 3, 31));
        platform::ScriptedMsgBox box;
        QVERIFY(cn().exec(QStringLiteral("UPDATE T_COMP_MAIN SET KANCNG = '1' WHERE CID = ?"), {kCid}));
        const QString folder = dir_.filePath(QStringLiteral("conversion")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(ExportConversionSet(LedgerContext(gcnKaikei, TheSession().cid()), folder));
        QFile vouchers(folder + QStringLiteral("T_003.txt"));
        QVERIFY(vouchers.open(QIODevice::ReadOnly));
        QStringList lines = platform::cp932::decode(vouchers.readAll())->split(QStringLiteral("\r\n"));
        vouchers.close();
        for (QString& line : lines) {
            if (line.isEmpty()) continue;
            QStringList values = line.mid(1, line.size() - 2).split(QStringLiteral("\",\""));
            values[8] = QStringLiteral("30");
            line = u'"' + values.join(QStringLiteral("\",\"")) + u'"';
        }
        QVERIFY(vouchers.open(QIODevice::WriteOnly | QIODevice::Truncate));
        vouchers.write(platform::cp932::encode(lines.join(QStringLiteral("\r\n"))).bytes);
        vouchers.close();
        QVERIFY(ImportConversionSet(LedgerContext(gcnKaikei, TheSession().cid()), folder, true,
                                    entrytest::kCompanyName)
                    .ok());
        const QString rate = QStringLiteral("SELECT RATE FROM T_SIWAKE WHERE CID = ? AND DENDAY = ?");
        QCOMPARE(cn().scalar(rate, {kCid, kDay})->toDouble(), 100.0 / 30);

        openDay(kDay);
        QVERIFY(screen_->txtRate->isVisibleTo(screen_));
        QCOMPARE(screen_->txtRate->valueOrZero(), Currency::fromRaw(33333));
        const QStringList stored = journal() + dayRows();
        QVERIFY(registerDay(box));
        QCOMPARE(journal() + dayRows(), stored);

        int row = 1;
        while (row <= screen_->spdSS1->maxRows() && screen_->spdSS1->value(row, 2) == u"0") ++row;
        QVERIFY(row <= screen_->spdSS1->maxRows());
        // Whole yen typed over the converted amount.
        const QString typed = QString::number(screen_->spdSS1->amount(row, 2)->yen() + 1);
        typeInto(screen_->spdSS1, row, 2, typed);
        QVERIFY(registerDay(box));
        QCOMPARE(cn().scalar(QStringLiteral("SELECT KSKIN FROM T_SI_MEISAI WHERE CID = ? AND SIDAY = ? AND SISYU = '0'"
                                            " AND KSKOCODE = ? AND KRKOCODE = '004'"),
                             {kCid, kDay, screen_->day().income[size_t(row - 1)].kocode})
                     ->toLongLong(),
                 Currency::fromYen(typed.toLongLong()).raw());
        QCOMPARE(cn().scalar(rate, {kCid, kDay})->toDouble(), 100.0 / 30);

        screen_->txtRate->setValue(Currency::fromRaw(25000));
        QVERIFY(registerDay(box));
        QCOMPARE(cn().scalar(rate, {kCid, kDay})->toDouble(), 2.5);
    }
};

QTEST_MAIN(TestEntryOrigins)
#include "tst_entryorigins.moc"
