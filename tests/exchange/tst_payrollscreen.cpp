// The payroll import screen against the sample payroll database, read
// through the real unixODBC driver manager and the SQLite ODBC driver: what
// the screen offers, what each import posts, the checks and the repeat
// question.

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/startup.h"
#include "gui/exchange/runInRuviz.h"
#include "kernel/globals.h"
#include "ledger/core/dayvouchers.h"
#include "platform/clock.h"
#include "platform/imdate.h"
#include "platform/msgbox.h"
#include "support/hostilevalues.h"
#include "support/openingfixture.h"

using openingfixture::kCid;
using platform::ScriptedMsgBox;

// Each test gets a freshly opened company and a clock fixed at 2012/05/01, set up in init and
// dropped in cleanup. The ODBC ini files and both payroll databases are written once in
// initTestCase into odbc_ and shared by every test. Tests that change loose.db undo their own rows
// before they start. The data source is pointed back at ruviz.db in init, so a test that switches
// it affects only itself.
class TestPayrollScreen : public QObject {
    Q_OBJECT

    QTemporaryDir odbc_;
    // The company under test, opened anew in init. Every query in rows() runs on its connection
    // with kCid bound.
    std::unique_ptr<openingfixture::Company> co_;
    // Fixes today's date at 2012/05/01 for one test. It is set before the company is opened and
    // released after it, so the company never runs without it.
    std::unique_ptr<platform::FixedClock> clock_;

    // Writes text into the temporary ODBC directory, truncating any earlier content. A QVERIFY
    // failure here returns only from this helper, but QtTest still records it against the running
    // test.
    void writeFile(const QString& name, const QByteArray& text) {
        QFile f(odbc_.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // Registers "Kestrov Ruviz" in private ini files (the driver has no
    // set-up routine): the sample database, 64-bit integers read as such.
    void registerSource(bool present, const QString& database = QStringLiteral("ruviz.db")) {
        // With present false the file is written empty, so no data source is registered at all;
        // aMissingSourceFailsTheLoad relies on this. The database path is written absolute, so the
        // driver finds the file whatever the working directory is.
        writeFile(QStringLiteral("odbc.ini"),
                  present ? "[Kestrov Ruviz]\nDriver=SQLite3\nDatabase=" + odbc_.filePath(database).toUtf8() +
                                "\nBigInt=1\n"
                          : QByteArray());
    }

    // The sample payroll database at name; typeless keeps every amount column
    // without a declared type, so a value is stored exactly as given (text
    // stays text, "1e3" is not turned into 1000).
    void createPayrollDatabase(const QString& name, bool typeless) {
        // The schema and sample rows come from the source tree, at a path fixed at compile time
        // through RALVEK_SOURCE_DIR.
        QFile script(QStringLiteral(RALVEK_SOURCE_DIR "/ledger/exchange/payroll-sample/ruviz_sample.sql"));
        QVERIFY(script.open(QIODevice::ReadOnly));
        QString sql = QString::fromUtf8(script.readAll());
        // In SQLite a column with no declared type has no affinity. Values bound into it stay
        // text, real or blob as bound instead of being converted to integers.
        if (typeless) sql.replace(QStringLiteral(" INTEGER DEFAULT 0"), QStringLiteral(" DEFAULT 0"));
        writeFile(name, QByteArray());  // an empty file is an empty database
        auto payroll = platform::Connection::open(odbc_.filePath(name));
        QVERIFY(payroll);
        // The whole sample script, schema and rows, runs on the new empty file.
        QVERIFY(payroll->execScript(sql));
    }

    // Runs sql with kCid as its only bound parameter, so every query passed in needs exactly one
    // '?' and it must filter on CID. Each row becomes its cells joined with '|'. A query that
    // fails gives an empty list, the same as one that finds no rows.
    QStringList rows(const QString& sql) {
        QStringList out;
        for (const platform::Row& r : co_->cn->query(sql, {kCid}).value_or(platform::Rows())) {
            QStringList cells;
            for (int i = 0; i < r.size(); ++i) cells << r.text(i);
            out << cells.join(u'|');
        }
        return out;
    }

    // "debit|credit|yen|description" of the company's imported lines.
    QStringList imported() {
        // KRKIN holds the amount scaled by 10000: a stored 4525000000 reads back as 452500. The
        // order by voucher and line number is what the expected lists in importsAMonth_data
        // follow.
        return rows(QStringLiteral("SELECT KRKOCODE, KSKOCODE, KRKIN / 10000, TEKIYO FROM T_SI_MEISAI"
                                   " WHERE CID = ? AND SISYU = '1' ORDER BY DENCODE, DENMENO"));
    }

    // Drives the screen as a user would, in order: company, month, then the month handler, then
    // the two option groups, then the pay date. A text that findText cannot match gives index -1,
    // and setCurrentIndex(-1) leaves the combo with no selection; the "no company" case relies on
    // this.
    void choose(runInRuviz& s, const QString& company, const QString& month, bool bonus, bool cash,
                const QString& day) {
        s.cmbKaikeiData->setCurrentIndex(s.cmbKaikeiData->findText(company));
        s.cmbTaisyoNenTuki->setCurrentIndex(s.cmbTaisyoNenTuki->findText(month));
        // Called directly after the month is selected, so whatever the screen derives from the
        // month is in place before the options are set.
        s.cmbTaisyoNenTuki_Click();
        (bonus ? s.optSyoyo : s.optRuviz)->setChecked(true);
        (cash ? s.optGenkin : s.optGinko)->setChecked(true);
        // The pay date is set last, so no earlier step in this helper can overwrite it.
        s.txtSiharaiDay->setText(day);
    }

private slots:
    // The ODBC environment is built once for the whole run. A typed copy of the sample (ruviz.db)
    // and a typeless copy (loose.db) sit side by side. Only loose.db is changed by later tests.
    void initTestCase() {
        testenv::isolate();
        PrepareProgram();
        QVERIFY(odbc_.isValid());
        // These variables must be set before the first ODBC connection, because they tell unixODBC
        // to read the private ini files instead of the system ones.
        qputenv("ODBCSYSINI", odbc_.path().toUtf8());
        qputenv("ODBCINI", odbc_.filePath(QStringLiteral("odbc.ini")).toUtf8());
        // The section name SQLite3 is the name that odbc.ini's Driver= line refers to.
        writeFile(QStringLiteral("odbcinst.ini"),
                  "[SQLite3]\nDescription=SQLite3 ODBC Driver\n"
                  "Driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n");
        createPayrollDatabase(QStringLiteral("ruviz.db"), false);
        createPayrollDatabase(QStringLiteral("loose.db"), true);
    }

    void init() {
        // Restores the default source, undoing any switch to loose.db made by the previous test.
        registerSource(true);
        // Pay dates in 2012 are tested against this date. 2012/05/10 lies past the last day
        // voucher, while 2012/07/01 is refused as out of range.
        clock_ = std::make_unique<platform::FixedClock>(QDate(2012, 5, 1));
        co_ = openingfixture::open();
        QVERIFY(co_);
        // Day vouchers run without a gap from 2012/03/31 to 2012/04/30, so a
        // cash payment in April has later days to carry into.
        ScriptedMsgBox boxes;
        // This scripted box catches any message box raised while the day vouchers are created.
        QVERIFY(CreateDayVouchersThrough(CurrentLedgerContext(), openingfixture::kStart,
                                         QStringLiteral("2012/04/30")));
    }
    // The company is released before the clock that was in force while it was open.
    void cleanup() {
        co_.reset();
        clock_.reset();
    }

    // With no choices made, the screen opens on the current company, the latest of the twelve
    // months offered, bank transfer and the first bank.
    void offersTheCurrentCompanyAndItsLatestMonth() {
        ScriptedMsgBox boxes;
        runInRuviz s;
        s.show();
        QVERIFY(s.isLoaded());
        // A successful load raises no message box at all.
        QCOMPARE(boxes.count(), 0);
        // Japanese names come through the driver intact.
        QCOMPARE(s.cmbKaikeiData->count(), 2);
        QCOMPARE(s.cmbKaikeiData->itemText(1), QStringLiteral("株式会社サンプル"));
        QCOMPARE(s.cmbKaikeiData->currentText(), QStringLiteral("テスト商店"));
        QCOMPARE(s.cmbTaisyoNenTuki->count(), 12);
        QCOMPARE(s.cmbTaisyoNenTuki->currentText(), QStringLiteral("2011年12月"));
        // The proposed pay date is the first day of the selected month.
        QCOMPARE(s.txtSiharaiDay->text(), QStringLiteral("2011/12/01"));
        QVERIFY(s.optRuviz->isChecked() && s.optGinko->isChecked());
        QVERIFY(s.cmbBank->count() > 0);
        QCOMPARE(s.cmbBank->currentIndex(), 0);
        // Choosing cash makes the bank choice irrelevant, and the combo is disabled.
        s.optGenkin->setChecked(true);
        QVERIFY(!s.cmbBank->isEnabled());
    }

    // Each month of the sample posted once; the figures are the sample's
    // lines added by hand.
    void importsAMonth_data() {
        // Each row gives the screen choices and the exact lines expected, in posting order. The
        // last line of each row pays out the rest. For salary by bank, the gross 452500 + 400000 +
        // 14000 = 866500, less deductions of 191100, gives 675400 sent to the bank.
        QTest::addColumn<QString>("month");
        QTest::addColumn<bool>("bonus");
        QTest::addColumn<bool>("cash");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("salary by bank") << "2011年 4月" << false << false << "2011/05/10"
            << QStringList({"264|363|452500|2011年 4月給与", "263|363|400000|2011年 4月役員報酬",
                            "271|363|14000|2011年 4月通勤費", "363|268|2600|2011年 4月雇用保険料個人負担分",
                            "363|134|41000|2011年 4月健康保険料個人負担分",
                            "363|134|74000|2011年 4月厚生年金保険料個人負担分", "363|134|39500|2011年 4月所得税",
                            "363|134|29000|2011年 4月県市民税", "363|134|5000|2011年 4月その他控除金額",
                            "363|012|675400|2011年 4月給与振込み"});
        // NULL amounts count as 0 and keep the rest of their line.
        QTest::newRow("NULL amounts") << "2011年 5月" << false << false << "2011/05/10"
            << QStringList({"264|363|442500|2011年 5月給与", "263|363|400000|2011年 5月役員報酬",
                            "271|363|8000|2011年 5月通勤費", "363|268|2600|2011年 5月雇用保険料個人負担分",
                            "363|134|41000|2011年 5月健康保険料個人負担分",
                            "363|134|74000|2011年 5月厚生年金保険料個人負担分", "363|134|39500|2011年 5月所得税",
                            "363|134|29000|2011年 5月県市民税", "363|134|5000|2011年 5月その他控除金額",
                            "363|012|659400|2011年 5月給与振込み"});
        // For the bonus, 500000 less 3000 + 25000 + 45000 + 41000 = 114000 leaves 386000, paid
        // from cash (004) rather than the bank (012). This 386000 is the cash drop that
        // importsAMonth checks. The year-end row works out the same way: 675400 less the 2800
        // adjustment gives 672600.
        QTest::newRow("bonus in cash") << "2011年 7月" << true << true << "2012/04/10"
            << QStringList({"265|363|500000|2011年 7月賞与", "363|268|3000|2011年 7月雇用保険料個人負担分",
                            "363|134|25000|2011年 7月健康保険料個人負担分",
                            "363|134|45000|2011年 7月厚生年金保険料個人負担分", "363|134|41000|2011年 7月所得税",
                            "363|004|386000|2011年 7月賞与現金支給"});
        // The year-end adjustment sums to -2,800: posted with 2,800 on the
        // opposite sides. Paid after the last voucher: the days are created.
        QTest::newRow("negative adjustment") << "2011年12月" << false << false << "2012/05/10"
            << QStringList({"264|363|452500|2011年12月給与", "263|363|400000|2011年12月役員報酬",
                            "271|363|14000|2011年12月通勤費", "363|268|2600|2011年12月雇用保険料個人負担分",
                            "363|134|41000|2011年12月健康保険料個人負担分",
                            "363|134|74000|2011年12月厚生年金保険料個人負担分", "363|134|39500|2011年12月所得税",
                            "363|134|29000|2011年12月県市民税", "363|134|5000|2011年12月その他控除金額",
                            "363|134|2800|2011年12月所得税年末調整", "363|012|672600|2011年12月給与振込み"});
    }
    // After the import, three things are checked. Every imported line carries the pay date. The
    // day balances still chain. The pay month's T_TUKISIME row with SYORIFLG '0' is present only
    // for 2011 pay dates.
    void importsAMonth() {
        QFETCH(QString, month);
        QFETCH(bool, bonus);
        QFETCH(bool, cash);
        QFETCH(QString, day);
        QFETCH(QStringList, lines);
        ScriptedMsgBox boxes;
        runInRuviz s;
        s.show();
        QVERIFY(s.isLoaded());
        choose(s, QStringLiteral("テスト商店"), month, bonus, cash, day);
        const auto before = co_->balances();
        // The single Yes answers the screen's confirmation before it starts the import.
        boxes.answer(platform::vbYes);
        s.cmdStart->click();
        QCOMPARE(boxes.last().text, QStringLiteral("給与データの取込処理が正しく終了しました。"));
        QCOMPARE(imported(), lines);
        QCOMPARE(rows(QStringLiteral("SELECT DISTINCT SIDAY FROM T_SI_MEISAI WHERE CID = ? AND SISYU = '1'")),
                 QStringList({day}));
        // The cash chain stays continuous; only cash pay changes it.
        const auto after = co_->balances();
        // In each balance entry, first must equal the previous entry's second, including days the
        // import itself created.
        for (int i = 1; i < after.size(); ++i) QCOMPARE(after[i].first, after[i - 1].second);
        const qint64 paid = cash ? 386000 : 0;
        // The comparison uses the index of the last day that existed before the import. For the
        // bonus paid on 2012/04/10, that day's closing falls by 386000; bank imports leave it
        // unchanged. Days appended for 2012/05/10 lie past this index.
        QCOMPARE(after.at(before.size() - 1).second, before.last().second - paid);
        // substr(day, 1, 7) takes the year and month, so '2011/05/10' looks up '2011/05'.
        QCOMPARE(rows(QStringLiteral("SELECT DATEYM FROM T_TUKISIME WHERE CID = ? AND SYORIFLG = '0'"
                                     " AND DATEYM = substr('") + day + QStringLiteral("', 1, 7)")).size(),
                 day.startsWith(QStringLiteral("2012/")) ? 0 : 1);
    }

    // The second start on the same month must ask again, and the No answer must leave the ten
    // posted lines exactly as they were.
    void aRepeatedMonthIsAskedFor() {
        ScriptedMsgBox boxes;
        runInRuviz s;
        s.show();
        choose(s, QStringLiteral("テスト商店"), QStringLiteral("2011年 4月"), false, false, QStringLiteral("2011/05/10"));
        boxes.answer(platform::vbYes);
        s.cmdStart->click();
        const QStringList once = imported();
        // Ten lines, matching the salary by bank row of importsAMonth_data.
        QCOMPARE(once.size(), 10);
        // Asked again: No posts nothing, Yes posts it a second time.
        boxes.answer(platform::vbYes);
        // Answers are queued in the order the screen asks: Yes to the start confirmation, then No
        // to the repeat question.
        boxes.answer(platform::vbNo);
        s.cmdStart->click();
        QVERIFY(boxes.last().text.contains(QStringLiteral("既に取り込まれています")));
        QCOMPARE(imported(), once);
        // A bonus of the same month is no repeat of its salary.
        choose(s, QStringLiteral("テスト商店"), QStringLiteral("2011年 7月"), true, false, QStringLiteral("2011/05/10"));
        // Only the confirmation is answered here, and the completion message must follow without a
        // repeat question.
        boxes.answer(platform::vbYes);
        s.cmdStart->click();
        QCOMPARE(boxes.last().text, QStringLiteral("給与データの取込処理が正しく終了しました。"));
    }

    void refusesWithoutWriting_data() {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("message");
        // The same out-of-range message serves both ends of the date range.
        const QString range = QStringLiteral("支給日（伝票日付）が処理可能な範囲を超えています。");
        QTest::newRow("no pay date") << "テスト商店" << "2011年 4月" << "" << "支給日を指定した後、開始ボタンを押して下さい。";
        QTest::newRow("day before the start") << "テスト商店" << "2011年 4月" << "2011/03/31" << range;
        // This date lies after the clock's 2012/05/01 and after the last day voucher.
        QTest::newRow("day after the last input day") << "テスト商店" << "2011年 4月" << "2012/07/01" << range;
        QTest::newRow("no pay lines") << "株式会社サンプル" << "2011年 5月" << "2011/05/10" << "該当データがありません。";
        // No company matches an empty text, so nothing is selected and the screen reports a load
        // error instead of a data check.
        QTest::newRow("no company") << "" << "2011年 4月" << "2011/05/10"
                                    << "【Ralvek給与】のデータ取り込み中にエラーが発生した。";
    }
    void refusesWithoutWriting() {
        QFETCH(QString, company);
        QFETCH(QString, month);
        QFETCH(QString, day);
        QFETCH(QString, message);
        ScriptedMsgBox boxes;
        runInRuviz s;
        s.show();
        // The snapshot is taken after the screen has loaded. It covers the whole company, not only
        // the imported lines, so a partial write made before the refusal also fails the test.
        const QString before = co_->snapshot();
        choose(s, company, month, false, false, day);
        boxes.answer(platform::vbYes);
        s.cmdStart->click();
        // startsWith lets the screen add details after the expected text; the full text is printed
        // on failure.
        QVERIFY2(boxes.last().text.startsWith(message), qPrintable(boxes.last().text));
        QCOMPARE(imported(), QStringList());
        QCOMPARE(co_->snapshot(), before);
    }

    // Every amount read from the payroll database is held to the rules of a
    // typed amount in whole yen, value by value, before anything is summed:
    // a refusal names the source, the pay lines chosen, the line and the
    // column (or the figure whose sum leaves the range), and nothing is
    // posted. The values go into a database whose amount columns have no
    // type, so each is stored exactly as given.
    void hostileValuesRefused_data() {
        // Each row lists the amount columns to set, their values bound in the same order, and the
        // place the refusal must name.
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("named");
        // Every single-value row expects the same line label followed by the column it set.
        const auto row = [](const char* name, const QString& column, const QVariant& value) {
            QTest::newRow(name) << QStringList{column} << QVariantList{value} << QStringLiteral("4行目 ") + column;
        };
        // Only the shared hostile cases aimed at amounts are used, each bound as Latin-1 text into
        // HEALTH.
        for (const hostile::Case& c : hostile::cases())
            if (c.field == hostile::Amount) row(c.name, QStringLiteral("HEALTH"), QString::fromLatin1(c.value));
        row("letters", QStringLiteral("KIHONKYU"), QStringLiteral("abc"));
        row("grouping comma", QStringLiteral("KIHONKYU"), QStringLiteral("1,000"));
        row("exponent", QStringLiteral("KIHONKYU"), QStringLiteral("1e3"));
        row("full-width digits", QStringLiteral("KIHONKYU"), QStringLiteral("１２３"));
        // A QByteArray binds as a blob, so digits arrive as bytes rather than text.
        row("blob", QStringLiteral("KIHONKYU"), QByteArray("12"));
        row("NaN", QStringLiteral("KIHONKYU"), QStringLiteral("NaN"));
        // The NUL comes after a valid digit, so a reader that stops at NUL would see a plain "1".
        row("NUL after a digit", QStringLiteral("KIHONKYU"), QString(QStringLiteral("1") + QChar(u'\0')));
        row("trailing letters", QStringLiteral("FOODTEATE"), QStringLiteral("12abc"));
        row("blank around", QStringLiteral("FOODTEATE"), QStringLiteral(" 12"));
        row("hexadecimal", QStringLiteral("FOODTEATE"), QStringLiteral("0x10"));
        row("letter in a deduction", QStringLiteral("TAX"), QStringLiteral("x"));
        // A real with a fraction, where a whole real such as 6000.0 is accepted in the plain-value
        // test.
        row("fraction of a yen", QStringLiteral("KEKINMONEY"), 1000.5);
        row("fraction as text", QStringLiteral("SKOJYO5"), QStringLiteral("0.5"));
        row("huge real", QStringLiteral("NENTYOMONEY"), 1e300);
        // Each value within range, their sums not: the figure is named.
        const QVariant top = QVariant::fromValue<qint64>(Currency::kMaxEnteredYen);
        QTest::newRow("gross pay sum") << QStringList{"KIHONKYU", "STEATE9"} << QVariantList{top, top}
                                       << QStringLiteral("4行目 ALLKYUYO");
        // One top value of TAX on each of the two inserted lines is in range per line. The sum
        // over both lines is not, so only the figure is named, without a line.
        QTest::newRow("deductions over lines") << QStringList{"TAX"} << QVariantList{top}
                                               << QStringLiteral("ALLTAX");
        // With a maximum of 1000, part is 400: each line carries 800 and the two lines together
        // carry 1600. The net pay total passes the range while every line stays inside it.
        const QVariant part = QVariant::fromValue<qint64>(Currency::kMaxEnteredYen * 2 / 5);
        QTest::newRow("net pay") << QStringList{"YHOSYU", "TUKINTEATE"} << QVariantList{part, part}
                                 << QStringLiteral("差引支給額");
    }
    void hostileValuesRefused() {
        QFETCH(QStringList, columns);
        QFETCH(QVariantList, values);
        QFETCH(QString, named);
        auto payroll = platform::Connection::open(odbc_.filePath(QStringLiteral("loose.db")));
        QVERIFY(payroll);
        // Rows left in loose.db by an earlier data row are removed first, so each row is tested on
        // its own.
        QVERIFY(payroll->exec(QStringLiteral("DELETE FROM MEISAI WHERE SYAINNO IN ('998', '999')")));
        // Two lines of the hostile kind: the second one lets a sum pass the range.
        for (const char* employee : {"998", "999"}) {
            QVariantList bound{QString::fromLatin1(employee)};
            bound += values;
            // For columns {KIHONKYU, STEATE9} this builds "(CID, SYAINNO, SIKYUBI, SIKYUKBN,
            // KIHONKYU,STEATE9) VALUES ('01', ?, '201104', '1', ?, ?)". The employee number is
            // bound first, then the values.
            QVERIFY(payroll->exec(QStringLiteral("INSERT INTO MEISAI (CID, SYAINNO, SIKYUBI, SIKYUKBN, %1) "
                                                 "VALUES ('01', ?, '201104', '1'%2)")
                                      .arg(columns.join(u','), QStringLiteral(", ?").repeated(values.size())),
                                  bound));
        }
        // The source is switched to loose.db only after the rows are written; init switches it
        // back for the next test.
        registerSource(true, QStringLiteral("loose.db"));
        ScriptedMsgBox boxes;
        {
            // The screen lives in its own scope, so it is destroyed before the scripted box that
            // answers it.
            runInRuviz s;
            s.show();
            const QString before = co_->snapshot();
            choose(s, QStringLiteral("テスト商店"), QStringLiteral("2011年 4月"), false, false,
                   QStringLiteral("2011/05/10"));
            boxes.answer(platform::vbYes);
            s.cmdStart->click();
            const QString text = boxes.last().text;
            // The message must name the data source, the CID and pay month chosen, and the line
            // and column or the figure.
            QVERIFY2(text.contains(QStringLiteral("Kestrov Ruviz")) && text.contains(QStringLiteral("CID 01, 201104")) &&
                         text.contains(named),
                     qPrintable(text));
            QCOMPARE(imported(), QStringList());
            QCOMPARE(co_->snapshot(), before);
        }
    }

    // The same database holding plain numbers in its typeless columns (text
    // digits, whole reals) imports as the typed sample does.
    void plainValuesInTypelessColumnsImport() {
        // The rows left by hostileValuesRefused are deleted first; loose.db otherwise keeps them
        // between tests.
        auto payroll = platform::Connection::open(odbc_.filePath(QStringLiteral("loose.db")));
        QVERIFY(payroll);
        QVERIFY(payroll->exec(QStringLiteral("DELETE FROM MEISAI WHERE SYAINNO IN ('998', '999')")));
        // The expected totals 452500 and 39500 are those of the typed sample. The text '250000'
        // and the real 6000.0 must therefore read as the same whole numbers.
        QVERIFY(payroll->exec(QStringLiteral("UPDATE MEISAI SET KIHONKYU = '250000', TAX = 6000.0"
                                             " WHERE SYAINNO = '0002' AND SIKYUBI = '201104'")));
        registerSource(true, QStringLiteral("loose.db"));
        ScriptedMsgBox boxes;
        runInRuviz s;
        s.show();
        choose(s, QStringLiteral("テスト商店"), QStringLiteral("2011年 4月"), false, false, QStringLiteral("2011/05/10"));
        boxes.answer(platform::vbYes);
        s.cmdStart->click();
        QCOMPARE(boxes.last().text, QStringLiteral("給与データの取込処理が正しく終了しました。"));
        QVERIFY(imported().contains(QStringLiteral("264|363|452500|2011年 4月給与")));
        QVERIFY(imported().contains(QStringLiteral("363|134|39500|2011年 4月所得税")));
    }

    // With no registered source the screen cannot load. It shows one plain message, with no icon
    // and no title, and closes itself.
    void aMissingSourceFailsTheLoad() {
        registerSource(false);
        ScriptedMsgBox boxes;
        // The screen is created on the heap and watched by a QPointer because it may delete itself
        // once closed.
        QPointer<runInRuviz> s = new runInRuviz;
        s->show();
        QVERIFY(!s->isLoaded());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().icon, platform::MsgIcon::None);
        QCOMPARE(boxes.last().title, QString());
        // Waits for the screen to close or be deleted.
        QTRY_VERIFY(s.isNull() || !s->isVisible());
        // If the screen was already deleted, data() is null and deleting null does nothing.
        delete s.data();
    }
};

int main(int argc, char** argv) {
    // A QApplication, not a core one, because the screen under test is made of widgets.
    QApplication app(argc, argv);
    TestPayrollScreen test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_payrollscreen.moc"
