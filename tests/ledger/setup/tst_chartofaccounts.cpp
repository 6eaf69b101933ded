// The chart of accounts as its screen browses it and its editor changes it:
// the class cascade, the text order of account numbers, retiring, the
// editor's slots, checks and its save, whole or not at all.

#include <QtTest>

#include "kernel/globals.h"
#include "ledger/core/context.h"
#include "ledger/setup/chartofaccounts.h"
#include "platform/msgbox.h"
#include "support/openingfixture.h"

using openingfixture::kCid;
using openingfixture::yen;
using platform::ScriptedMsgBox;

// Each test function, and each data row, gets a fresh fixture company from init, which init then
// extends with its own class tree; cleanup drops the company again, so no test sees another's
// changes.
class TestChartOfAccounts : public QObject {
    Q_OBJECT

    std::unique_ptr<openingfixture::Company> co_;

    // Forwards to the fixture and returns false when the statement fails, so every setup step can
    // sit inside QVERIFY.
    bool exec(const QString& sql, const platform::Params& params = {}) { return co_->exec(sql, params); }
    // The company's context on the fixture's connection.
    LedgerContext ctx() const { return LedgerContext(co_->cn, kCid); }
    // The text of the last message an action returned; empty when it returned none.
    static QString lastMessage(const Outcomes& outcomes) {
        return outcomes.empty() ? QString() : outcomes.back().message;
    }
    // A chart row (class "2" or posting account "0") in both tables.
    bool add(const QString& kocode, const QString& kmcode, const QString& name, const QString& kind,
             const QString& bun, const QString& siyou = QStringLiteral("Y")) {
        // Both inserts must succeed; the && skips the second when the first fails. Each row gets
        // TAIKBN '1', JUN 7, HOJOSET 'N' and a zero balance, and the T_KISYUZAN copy is filed
        // under kCid.
        return exec(QStringLiteral("INSERT INTO T_KANJO (KOCODE, KMCODE, KANNAME, SYORIKBN, TAIKBN, TOCODE, BUNCODE,"
                                   " JUN, SIYOU, HOJOSET, KISYUZAN) VALUES (?, ?, ?, ?, '1', '', ?, 7, ?, 'N', 0)"),
                    {kocode, kmcode, name, kind, bun, siyou}) &&
               exec(QStringLiteral("INSERT INTO T_KISYUZAN (CID, KOCODE, KMCODE, KANNAME, KISYUZAN, JUN, SIYOU,"
                                   " HOJOSET) VALUES (?, ?, ?, ?, 0, 7, ?, 'N')"),
                    {kCid, kocode, kmcode, name, siyou});
    }
    // Joins one row's six columns with '|'. For example, a retired row reads "||7|Y|N|0": empty
    // number and name, order 7, flag Y, not in use, zero balance. A missing row gives the empty
    // string.
    QString row(const QString& table, const QString& kocode) {
        // Only the T_KISYUZAN query is narrowed to company '51'; the sub-account rows inserted
        // under '51' in these tests are found through kCid, so the two name the same company.
        const QString where = table == "T_KANJO" ? QStringLiteral(" WHERE KOCODE = ?")
                                                 : QStringLiteral(" WHERE KOCODE = ? AND CID = '51'");
        const auto r = co_->cn->queryOne(
            QStringLiteral("SELECT KMCODE, KANNAME, JUN, HOJOSET, SIYOU, KISYUZAN FROM ") + table + where, {kocode});
        QStringList t;
        // The loop does not run when the query found no row, which leaves the join empty.
        for (int i = 0; r && i < r->size(); ++i) t << r->text(i);
        return t.join('|');
    }
    // Lists the company's sub-accounts of one account as "code:number:name:yen" in HOKOCODE order,
    // separated by spaces. A failed query reads as no rows.
    QString subs(const QString& kocode) {
        QStringList t;
        for (const platform::Row& r :
             co_->cn
                 ->query(QStringLiteral("SELECT HOKOCODE, HOCODE, HONAME, KISYUZAN FROM T_HOJOKAMOKU"
                                        " WHERE CID = ? AND KANKOCODE = ? ORDER BY HOKOCODE"),
                         {kCid, kocode})
                 .value_or(platform::Rows()))
            t << r.text(0) + ':' + r.text(1) + ':' + r.text(2) + ':' + QString::number(r.currency(3).yen());
        return t.join(' ');
    }
    // Dumps every row of the four tables in a fixed order, one line per row. Tests compare it
    // before and after a failing action to show that nothing changed. A table that cannot be read
    // adds nothing, so a dropped T_TUKISIME is equally absent from both dumps.
    QString snapshot() {
        QString text;
        for (const char* sql : {"SELECT * FROM T_KANJO ORDER BY KOCODE", "SELECT * FROM T_KISYUZAN ORDER BY CID, KOCODE",
                                "SELECT * FROM T_HOJOKAMOKU ORDER BY CID, KANKOCODE, HOKOCODE",
                                "SELECT * FROM T_TUKISIME ORDER BY CID, DATEYM"}) {
            for (const platform::Row& r : co_->cn->query(QString::fromLatin1(sql)).value_or(platform::Rows())) {
                for (int i = 0; i < r.size(); ++i) text += r.text(i) + QLatin1Char('|');
                text += QLatin1Char('\n');
            }
        }
        return text;
    }

private slots:
    void initTestCase() { testenv::isolate(); }
    // The renumbering must come before A02 is added with "101", so that the duplicate check sees
    // A02 as the only 101 until a test renumbers A01.
    void init() {
        co_ = openingfixture::open();
        QVERIFY(co_);
        // The template's cash account carries 101; the fixture's own 101 is
        // to be the only one.
        QVERIFY(exec("UPDATE T_KANJO SET KMCODE = '1010' WHERE KMCODE = '101'"));
        // A class tree of its own: 971 without middle classes, 972 with a
        // middle class 973 without small classes, 974 > 975 > 976, 977.
        QVERIFY(add("971", "", "その他", "2", "000"));
        QVERIFY(add("972", "", "特別損益", "2", "000"));
        QVERIFY(add("973", "", "特別利益", "2", "972"));
        QVERIFY(add("974", "", "経常損益", "2", "000"));
        QVERIFY(add("975", "", "営業損益", "2", "974"));
        QVERIFY(add("976", "", "営業収益", "2", "975"));
        QVERIFY(add("977", "", "営業費用", "2", "975"));
        // 978 is not in use, so the cascade must never offer it as a small class.
        QVERIFY(add("978", "", "未使用分類", "2", "975", "N"));
        // The numbers 11, 101 and 2 sort as text into 101, 11, 2, which differs from their numeric
        // order.
        QVERIFY(add("A01", "11", "十一", "0", "971"));
        QVERIFY(add("A02", "101", "百一", "0", "971"));
        QVERIFY(add("A03", "2", "二", "0", "971"));
        // A04 has no number and A05 is not in use; neither shows among 971's accounts or in the
        // print table.
        QVERIFY(add("A04", "", "空き", "0", "971"));
        QVERIFY(add("A05", "5", "退役", "0", "971", "N"));
        QVERIFY(add("A06", "901", "雑益", "0", "973"));
        QVERIFY(add("A07", "902", "売上", "0", "976"));
    }
    void cleanup() { co_.reset(); }

    // Empty middle and small codes ask the cascade to choose for itself. A level that has no
    // classes is reported as "0".
    void cascade_data() {
        QTest::addColumn<QString>("dai");
        QTest::addColumn<QString>("chu");
        QTest::addColumn<QString>("syo");
        QTest::addColumn<QString>("chosen");    // the three chosen codes
        QTest::addColumn<QString>("listed");    // the class whose accounts show
        QTest::addColumn<QString>("accounts");  // their numbers in order
        QTest::newRow("large class only") << "971" << "" << "" << "971 0 0" << "971" << "101 11 2";
        QTest::newRow("middle without small") << "972" << "" << "" << "972 973 0" << "973" << "901";
        // With only 974 given, the cascade takes its first middle class, 975, and that class's
        // first small class in use, 976, whose one account is 902.
        QTest::newRow("first small") << "974" << "" << "" << "974 975 976" << "976" << "902";
        // The explicit choice 977 is kept even though it lists no accounts.
        QTest::newRow("second small") << "974" << "975" << "977" << "974 975 977" << "977" << "";
    }
    void cascade() {
        QFETCH(QString, dai);
        QFETCH(QString, chu);
        QFETCH(QString, syo);
        QFETCH(QString, chosen);
        QFETCH(QString, listed);
        QFETCH(QString, accounts);
        // Defaults for the three codes are used when the test passes them empty.
        const auto c = ReadChartCascade(ctx(), dai, chu, syo);
        QVERIFY(c);
        QCOMPARE(QStringList({c->daiCode, c->chuCode, c->syoCode}).join(' '), chosen);
        QCOMPARE(c->accountsClass, listed);
        QStringList numbers;
        for (const ChartAccount& a : c->accounts) numbers << a.kmcode;
        QCOMPARE(numbers.join(' '), accounts);
        QStringList syos;
        for (const ChartClass& s : c->syo) syos << s.kocode;
        // Only the 974 tree has small classes; 978 is left out because its SIYOU is 'N'.
        QCOMPARE(syos.join(' '), dai == "974" ? "976 977" : "");  // 978 is not in use
        // The first large class comes from the fixture's own chart, ahead of the 97x classes added
        // in init.
        QCOMPARE(c->dai.front().kocode, QString("901"));
    }

    void gridRowsAndSide() {
        // The grid has at least 13 rows and grows one row per account beyond that: 0 and 13 give
        // 13, and 14 gives 14.
        QCOMPARE(ChartGridRows(0), 13);
        QCOMPARE(ChartGridRows(13), 13);
        QCOMPARE(ChartGridRows(14), 14);
        const auto accounts = ClassAccounts(ctx(), "971");
        QVERIFY(accounts);
        // The first of 971's accounts in text order is A02 ("101"). add gave it TAIKBN '1', which
        // reads as the credit side, and JUN 7.
        QCOMPARE(accounts->front().sideText(), QString("貸方"));
        QCOMPARE(accounts->front().jun, 7);
        ChartAccount debit;
        debit.taikbn = "0";
        QCOMPARE(debit.sideText(), QString("借方"));
    }

    void readFailure() {
        // With T_KANJO renamed, the cascade read fails with exactly one message, tagged Form_Load.
        QVERIFY(exec("ALTER TABLE T_KANJO RENAME TO T_KANJO_GONE"));
        const auto c = ReadChartCascade(ctx());
        QVERIFY(!c);
        QCOMPARE(c.outcomes.size(), size_t(1));
        QCOMPARE(lastMessage(c.outcomes),
                 QString("勘定科目マスタのアクセス中にエラーが発生しました(Form_Load)。"));
    }

    // Retiring an unused account empties number and name and marks the row
    // not in use in both tables; order, flag and sub-accounts stay.
    void retire() {
        // Sub-accounts are switched on in both tables and one sub-account is given, so the test
        // can show that retiring keeps them.
        QVERIFY(exec("UPDATE T_KANJO SET HOJOSET = 'Y' WHERE KOCODE = 'A02'"));
        QVERIFY(exec("UPDATE T_KISYUZAN SET HOJOSET = 'Y' WHERE KOCODE = 'A02'"));
        QVERIFY(exec("INSERT INTO T_HOJOKAMOKU VALUES ('51', 'A02', '01', '1011', '口座', 0)"));
        // The braces carry A02's values as they stand in the tables: code, number, name, order 7
        // and flag Y.
        const Result<Done> retired = RetireAccount(ctx(), {"A02", "101", "百一", 7, "Y"});
        QVERIFY(retired);
        QCOMPARE(retired.outcomes.size(), size_t(0));
        QCOMPARE(row("T_KANJO", "A02"), QString("||7|Y|N|0"));
        QCOMPARE(row("T_KISYUZAN", "A02"), QString("||7|Y|N|0"));
        QCOMPARE(subs("A02"), QString("01:1011:口座:0"));
        const auto left = ClassAccounts(ctx(), "971");
        QVERIFY(left);
        QStringList numbers;
        for (const ChartAccount& a : *left) numbers << a.kmcode;
        // After retiring, A02 no longer appears among 971's accounts.
        QCOMPARE(numbers.join(' '), QString("11 2"));

        // This trigger aborts any update of T_KISYUZAN. The unchanged snapshot then shows that the
        // T_KANJO side of the retirement was not kept either.
        QVERIFY(exec("CREATE TRIGGER r BEFORE UPDATE ON T_KISYUZAN BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        const QString before = snapshot();
        const Result<Done> refused = RetireAccount(ctx(), {"A01", "11", "十一", 7, "N"});
        QVERIFY(!refused);
        QCOMPARE(lastMessage(refused.outcomes),
                 QString("勘定科目マスタのアクセス中にエラーが発生しました(save_data)。"));
        QCOMPARE(snapshot(), before);
    }

    // The cases show that the number is compared as text. "6" sorts between "500" and "800" and is
    // refused, while "1000" sorts before "500" and is allowed; 499 and 801 lie just outside the
    // refused span.
    void subAccountSlots_data() {
        QTest::addColumn<QString>("kmcode");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("499") << "499" << true;
        QTest::newRow("500") << "500" << false;
        QTest::newRow("6 as text") << "6" << false;
        QTest::newRow("800") << "800" << false;
        QTest::newRow("801") << "801" << true;
        QTest::newRow("1000 as text") << "1000" << true;
    }
    void subAccountSlots() {
        QFETCH(QString, kmcode);
        QFETCH(bool, allowed);
        QCOMPARE(SubAccountsAllowed(kmcode), allowed);
        QVERIFY(exec("UPDATE T_KANJO SET KMCODE = ? WHERE KOCODE = 'A02'", {kmcode}));
        // This stored sub-account sits in slot 05 with 40 yen, so the test can see whether the
        // editor loads it.
        QVERIFY(exec("INSERT INTO T_HOJOKAMOKU VALUES ('51', 'A02', '05', 'X5', '五番', ?)", {yen(40)}));
        const auto e = LoadAccountEdit(ctx(), "A02");
        QVERIFY(e);
        QCOMPARE(e->bunName, QString("その他"));
        // A number that allows no sub-accounts leaves every slot empty, even though a sub-account
        // is stored.
        if (!allowed) {
            QVERIFY(e->hojo[0].hokocode.isEmpty() && e->hojo[4].honame.isEmpty());
            return;
        }
        // Empty slots are given codes by position: slot i gets two-digit code i+1 and the account
        // number followed by that digit. For 499, slot 2 becomes "4993". The stored slot 05 keeps
        // its own X5, name and 40 yen.
        QCOMPARE(e->hojo[0].hokocode, QString("01"));
        QCOMPARE(e->hojo[2].hocode, kmcode + "3");
        QCOMPARE(e->hojo[4].hocode, QString("X5"));
        QCOMPARE(e->hojo[4].honame, QString("五番"));
        QCOMPARE(e->hojo[4].kisyuzan, Currency::fromYen(40));
        QCOMPARE(e->hojo[8].hokocode, QString("09"));
    }

    void check_data() {
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("second");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("refusal");
        // The slots must add up to A02's balance of 1000. 300 + 700 agrees; 300 + 600 gives 900,
        // which is named in the refusal. With sub-accounts switched off, nothing is compared.
        QTest::newRow("300 + 700") << qint64(300) << qint64(700) << true << "";
        QTest::newRow("300 + 600") << qint64(300) << qint64(600) << true
                                   << "百一 の期首残高が補助科目の期首残高と一致しません\r\n\r\n"
                                      "補助科目の期首残高の合計は ¥900 です";
        QTest::newRow("switch off") << qint64(300) << qint64(600) << false << "";
    }
    void check() {
        QFETCH(qint64, first);
        QFETCH(qint64, second);
        QFETCH(bool, switchOn);
        QFETCH(QString, refusal);
        QVERIFY(exec("UPDATE T_KANJO SET KISYUZAN = ? WHERE KOCODE = 'A02'", {yen(1000)}));
        auto e = LoadAccountEdit(ctx(), "A02");
        QVERIFY(e);
        e->hojoOn = switchOn;
        e->hojo[0].honame = "甲";
        e->hojo[0].kisyuzan = Currency::fromYen(first);
        e->hojo[1].honame = "乙";
        e->hojo[1].kisyuzan = Currency::fromYen(second);
        const Result<EditRefusal> r = CheckAccountEdit(ctx(), *e);
        QVERIFY(r);
        QCOMPARE(*r, refusal.isEmpty() ? EditRefusal::None : EditRefusal::Balances);
        QCOMPARE(lastMessage(r.outcomes), refusal);
        QCOMPARE(r.outcomes.size(), size_t(refusal.isEmpty() ? 0 : 1));
        // Only a refusal carries a title.
        if (!refusal.isEmpty()) QCOMPARE(r.outcomes.back().title, QString("会計ソフト"));
    }

    // Another row with the same number refuses; so does a check that cannot
    // read the chart.
    void duplicate() {
        // Giving A01 the number 101 makes it collide with A02, which the editor loaded as 101.
        QVERIFY(exec("UPDATE T_KANJO SET KMCODE = '101' WHERE KOCODE = 'A01'"));
        auto e = LoadAccountEdit(ctx(), "A02");
        QVERIFY(e);
        Result<EditRefusal> r = CheckAccountEdit(ctx(), *e);
        QVERIFY(r && *r == EditRefusal::Duplicate);
        QCOMPARE(lastMessage(r.outcomes), QString("科目コードが重複しています"));
        QVERIFY(exec("UPDATE T_KANJO SET KMCODE = '11' WHERE KOCODE = 'A01'"));
        r = CheckAccountEdit(ctx(), *e);
        QVERIFY(r && *r == EditRefusal::None && r.outcomes.empty());
        // A check that cannot read the chart fails outright, tagged check_input, instead of
        // returning a refusal.
        QVERIFY(exec("ALTER TABLE T_KANJO RENAME TO T_KANJO_GONE"));
        r = CheckAccountEdit(ctx(), *e);
        QVERIFY(!r && !r.outcomes.empty());
        QCOMPARE(lastMessage(r.outcomes),
                 QString("勘定科目マスタのアクセス中にエラーが発生しました(check_input)。"));
    }

    // The save writes the row into both tables with SIYOU "Y", rewrites the
    // sub-accounts from the named slots and marks the opening month.
    void save() {
        // The same slot 02 is stored for company 51 and for company 52. The save rewrites only
        // 51's sub-accounts, so 52's row must survive.
        QVERIFY(exec("INSERT INTO T_HOJOKAMOKU VALUES ('51', 'A02', '02', '1012', '旧', ?)", {yen(5)}));
        QVERIFY(exec("INSERT INTO T_HOJOKAMOKU VALUES ('52', 'A02', '02', '1012', '他社', ?)", {yen(5)}));
        auto e = LoadAccountEdit(ctx(), "A02");
        QVERIFY(e);
        e->kanName = "百一改";
        e->jun = 42;
        e->hojoOn = true;
        e->hojo[1].honame.clear();  // deleted slot
        e->hojo[2].honame = "新口座";
        e->hojo[2].kisyuzan = Currency::fromYen(1234);
        // The recorder proves that the save shows no box of its own.
        ScriptedMsgBox boxes;
        const Result<Done> saved = SaveAccountEdit(ctx(), *e);
        QVERIFY(saved);
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(saved.outcomes.size(), size_t(0));
        // The new name and order 42, with HOJOSET and SIYOU both 'Y', land in both tables; the
        // balance stays 0.
        QCOMPARE(row("T_KANJO", "A02"), QString("101|百一改|42|Y|Y|0"));
        QCOMPARE(row("T_KISYUZAN", "A02"), QString("101|百一改|42|Y|Y|0"));
        // The cleared slot 02 is gone, and slot 03 is saved under the code derived from 101, that
        // is 1013.
        QCOMPARE(subs("A02"), QString("03:1013:新口座:1234"));
        QCOMPARE(co_->cn->scalar("SELECT COUNT(*) FROM T_HOJOKAMOKU WHERE CID = '52'")->toInt(), 1);
        QCOMPARE(co_->cn->scalar("SELECT SYORIFLG FROM T_TUKISIME WHERE CID = '51' AND DATEYM = '2011/00'")
                     .value_or(QVariant())
                     .toString(),
                 QString("0"));
    }

    // The list's work table: each depth with its class columns, the counter
    // account's name (null when AICODE names no row), retired accounts left
    // out, a second fill replacing the first, a failed fill leaving it.
    void listWorkTable() {
        // A06's counter code names A01, so its counter name reads 十一. A07's ZZZ names no row, so
        // its name comes back null.
        QVERIFY(exec("UPDATE T_KANJO SET AICODE = 'A01' WHERE KOCODE = 'A06'"));
        QVERIFY(exec("UPDATE T_KANJO SET AICODE = 'ZZZ' WHERE KOCODE = 'A07'"));
        const Result<Done> first = FillKanjoPrint(ctx());
        // A second fill must replace the first: the expected list holds each account once.
        const Result<Done> second = FillKanjoPrint(ctx());
        QVERIFY(first && second);
        QCOMPARE(first.outcomes.size() + second.outcomes.size(), size_t(0));
        const auto listed = [this] {
            QStringList t;
            for (const platform::Row& r :
                 co_->cn
                     ->query("SELECT DAICODE, TYUCODE, SYOCODE, KMCODE, KMNAME, AICODE, AINAME FROM WK_KANJO_PRINT"
                             " WHERE DAICODE LIKE '97%' ORDER BY KMCODE")
                     .value_or(platform::Rows())) {
                QStringList c;
                // Nulls print as "-" so they can be told apart from empty text.
                for (int i = 0; i < r.size(); ++i) c << (r.isNull(i) ? QStringLiteral("-") : r.text(i));
                t << c.join(',');
            }
            return t.join(' ');
        };
        // 971's accounts have no middle or small class, and they appear in the text order 101, 11,
        // 2. Neither A04 (no number) nor A05 (retired) is listed.
        const QString expected = "971,-,-,101,百一,-,- 971,-,-,11,十一,-,- 971,-,-,2,二,-,- "
                                 "972,973,-,901,雑益,A01,十一 974,975,976,902,売上,ZZZ,-";
        QCOMPARE(listed(), expected);
        // The abort fires partway through the fill, at account "2". The table afterwards still
        // holds the earlier fill unchanged.
        QVERIFY(exec("CREATE TRIGGER r BEFORE INSERT ON WK_KANJO_PRINT WHEN NEW.KMCODE = '2'"
                     " BEGIN SELECT RAISE(ABORT, 'x'); END"));
        const Result<Done> failed = FillKanjoPrint(ctx());
        QVERIFY(!failed);
        QCOMPARE(lastMessage(failed.outcomes),
                 QString("データベースのアクセス中にエラーが発生しました(cmdInsatu_Click)。"));
        QCOMPARE(listed(), expected);
    }

    // A failure at any step leaves every table as it was.
    void saveFailure_data() {
        QTest::addColumn<QString>("fault");
        // Each row breaks one step of the save: an update of T_KANJO, an update of T_KISYUZAN, an
        // insert of sub-accounts, or a missing month table.
        QTest::newRow("working chart") << "CREATE TRIGGER r BEFORE UPDATE ON T_KANJO BEGIN SELECT RAISE(ABORT, 'x'); END";
        QTest::newRow("saved chart") << "CREATE TRIGGER r BEFORE UPDATE ON T_KISYUZAN BEGIN SELECT RAISE(ABORT, 'x'); END";
        QTest::newRow("sub-accounts")
            << "CREATE TRIGGER r BEFORE INSERT ON T_HOJOKAMOKU BEGIN SELECT RAISE(ABORT, 'x'); END";
        QTest::newRow("month marks") << "DROP TABLE T_TUKISIME";
    }
    void saveFailure() {
        QFETCH(QString, fault);
        QVERIFY(exec("INSERT INTO T_HOJOKAMOKU VALUES ('51', 'A02', '02', '1012', '旧', ?)", {yen(5)}));
        auto e = LoadAccountEdit(ctx(), "A02");
        QVERIFY(e);
        e->kanName = "変更";
        e->hojo[2].honame = "新口座";
        // The fault is created before the snapshot, so the trigger or the dropped table belongs to
        // the "before" state.
        QVERIFY(exec(fault));
        const QString before = snapshot();
        ScriptedMsgBox boxes;
        const Result<Done> saved = SaveAccountEdit(ctx(), *e);
        QVERIFY(!saved);
        // All four faults report the same message, tagged update_kanjo_data.
        QCOMPARE(lastMessage(saved.outcomes),
                 QString("補助科目マスタのアクセス中にエラーが発生しました(update_kanjo_data)。"));
        QCOMPARE(snapshot(), before);
        // A failed save must not leave a transaction open on the shared connection.
        QVERIFY(!co_->cn->inTransaction());
    }
};

// The tests run without a GUI application; message boxes go through ScriptedMsgBox instead.
QTEST_GUILESS_MAIN(TestChartOfAccounts)
#include "tst_chartofaccounts.moc"
