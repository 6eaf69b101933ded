// The bank statement import: the classification by description code, a
// statement posted into a company with existing days (accounts and sides,
// the cash chain checked on its own, new days with their scheduled lines,
// the months marked), and refused imports that leave every table as it was.

#include <QtTest>
#include <algorithm>
#include <map>
#include <memory>

#include "gui/common/outcomeboxes.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/core/context.h"
#include "ledger/exchange/bankimport.h"
#include "ledger/exchange/bankstatement.h"
#include "platform/clock.h"
#include "platform/connection.h"
#include "platform/cp932.h"
#include "platform/msgbox.h"
#include "support/failingconnection.h"
#include "support/hostilevalues.h"
#include "support/testenv.h"

// The numbering of further vouchers as one voucher at a time gives it: a
// further voucher of a day that is not the latest goes after the day's last
// voucher and every code above it (of vouchers and of lines, DENNO with its
// code where the two are equal) moves up by one; the latest day's goes after
// the highest code; a new day takes the highest code plus one.
struct BusyModel {
    struct Voucher {
        int code;
        QString day, denNo;
        int lines = 0;
    };
    struct Line {
        int code, no;
        QString day;
        qint64 yen;
    };
    std::vector<Voucher> vouchers;
    std::vector<Line> lines;
    std::map<QString, size_t> current;  // the voucher being filled, by its place in the day
    int maxUsed() const {
        int m = 0;
        for (const Voucher& v : vouchers) m = std::max(m, v.code);
        for (const Line& l : lines) m = std::max(m, l.code);
        return m;
    }
    std::vector<Voucher*> dayVouchers(const QString& day) {
        std::vector<Voucher*> out;
        for (Voucher& v : vouchers)
            if (v.day == day) out.push_back(&v);
        std::sort(out.begin(), out.end(), [](Voucher* a, Voucher* b) { return a->code < b->code; });
        return out;
    }
    QString latestDay() const {
        return std::max_element(vouchers.begin(), vouchers.end(),
                                [](const Voucher& a, const Voucher& b) { return a.code < b.code; })
            ->day;
    }
    void post(const QString& day, qint64 yen) {
        while (latestDay() < day) {  // the missing days, each with its scheduled line
            const QString next =
                QDate::fromString(latestDay(), "yyyy/MM/dd").addDays(1).toString("yyyy/MM/dd");
            const int code = maxUsed() + 1;
            vouchers.push_back({code, next, QStringLiteral("%1").arg(code, 5, 10, QLatin1Char('0')), 1});
            lines.push_back({code, 1, next, 0});
        }
        size_t& at = current[day];
        for (;;) {
            std::vector<Voucher*> vs = dayVouchers(day);
            if (vs[at]->lines < 999) {
                vs[at]->lines++;
                lines.push_back({vs[at]->code, vs[at]->lines, day, yen});
                return;
            }
            if (at + 1 < vs.size()) {
                ++at;
                continue;
            }
            int code = maxUsed() + 1;
            if (latestDay() != day) {
                const int after = vs.back()->code;
                for (Voucher& v : vouchers) {
                    if (v.code <= after) continue;
                    if (v.denNo == QStringLiteral("%1").arg(v.code, 5, 10, QLatin1Char('0')))
                        v.denNo = QStringLiteral("%1").arg(v.code + 1, 5, 10, QLatin1Char('0'));
                    ++v.code;
                }
                for (Line& l : lines)
                    if (l.code > after) ++l.code;
                code = after + 1;
            }
            vouchers.push_back({code, day, QStringLiteral("%1").arg(code, 5, 10, QLatin1Char('0')), 0});
            at = dayVouchers(day).size() - 1;
        }
    }
};
class TestBankImport : public QObject {
    Q_OBJECT
    std::unique_ptr<testenv::ShippedDb> db_;
    platform::Connection* cn_ = nullptr;
    QTemporaryDir dir_;

    QStringList rows(const QString& sql) {
        QStringList out;
        for (const platform::Row& r : cn_->query(sql).value_or(platform::Rows())) {
            QStringList cells;
            for (int i = 0; i < r.size(); ++i) cells << r.text(i);
            out << cells.join(u'|');
        }
        return out;
    }
    // Every table the import may touch, as text.
    QStringList everything() {
        return rows("SELECT * FROM T_SIWAKE ORDER BY DENCODE") + rows("SELECT * FROM T_SI_MEISAI ORDER BY 1, 2") +
               rows("SELECT * FROM T_TUKISIME ORDER BY DATEYM");
    }
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return QString();
        f.write(bytes);
        return path;
    }
    static QByteArray sjis(const QString& text) { return platform::cp932::encode(text).bytes; }
    // The test's connection and the session's company.
    LedgerContext ctx() const { return LedgerContext(cn_, TheSession().cid()); }
    // The import with its messages shown as the import screen shows them.
    Result<BankImport> importShown(const QString& path, const QString& bank, const QString& sub) {
        Result<BankImport> r = ImportBankStatement(ctx(), path, bank, sub, "2011/04/01", "2012/06/30");
        ShowOutcome(r.outcomes);
        return r;
    }

private slots:
    void initTestCase() { testenv::isolate(); }
    void init() {
        db_ = testenv::ShippedDb::open();
        QVERIFY(db_);
        cn_ = &db_->connection();
        SwitchSession({.cid = QStringLiteral("51")});
        for (const char* t : {"T_SIWAKE", "T_SI_MEISAI", "T_KISYUZAN", "T_SI_PATTERN", "T_TUKISIME"})
            QVERIFY(cn_->exec(QStringLiteral("DELETE FROM ") + QLatin1String(t)));
        // A pattern scheduled on every new day.
        QVERIFY(cn_->exec("INSERT INTO T_SI_PATTERN VALUES ('51', '511', '101', 'n', '毎日', '2', '')"));
        // Existing days 04/01..04/02 with cash 100 -> 100 -> 130.
        const auto yen = [](int y) { return QVariant::fromValue(Currency::fromYen(y)); };
        QVERIFY(cn_->exec("INSERT INTO T_SIWAKE VALUES ('51','00001','00001','2011/04/01','2011/04/01','0',?,?,0),"
                          " ('51','00002','00002','2011/04/02','2011/04/01','0',?,?,0)",
                          {yen(100), yen(100), yen(100), yen(130)}));
        for (const char* ym : {"2011/04", "2011/05", "2011/06"})
            QVERIFY(cn_->exec("INSERT INTO T_TUKISIME VALUES ('51', ?, '1', '1', '2011/04/01')", {QString(ym)}));
    }
    void cleanup() { db_.reset(); }

    void listsTheBankAccountsInUse() {
        QVERIFY(cn_->exec("UPDATE T_KANJO SET SIYOU = 'N' WHERE KOCODE = '013'"));
        const auto accounts = BankAccounts(ctx());
        QVERIFY(accounts);
        QStringList codes;
        for (const BankAccount& a : *accounts) codes << a.kocode + u' ' + a.name;
        QCOMPARE(codes, QStringList({"012 普通預金", "014 普通預金３"}));
    }

    void classifiesByDescriptionCode_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("withdrawal");
        QTest::addColumn<QString>("deposit");
        QTest::addColumn<QString>("result");  // account|counter|direction|description
        QTest::newRow("expense code") << "01ガソリン" << "500" << "" << "282|014|0|ガソリン";
        QTest::newRow("expense code on a deposit") << "01返金" << "" << "300" << "282|014|0|返金";
        QTest::newRow("full-width code") << "１３会費" << "1" << "" << "309|014|0|会費";
        QTest::newRow("21") << "21税" << "1" << "" << "247|014|0|税";
        QTest::newRow("cash out of the bank") << "３０引出" << "10000" << "" << "004|014|0|引出";
        QTest::newRow("cash into the bank") << "30預入" << "" << "1" << "004|014|1|預入";
        QTest::newRow("cash code, neither amount") << "30" << "" << "" << "|014|1|";
        QTest::newRow("31 withdrawal") << "31x" << "1" << "" << "107|014|0|x";
        QTest::newRow("31 deposit") << "31x" << "" << "1" << "314|014|1|x";
        QTest::newRow("no code, deposit") << "振込" << "" << "1" << "180|014|1|振込";
        QTest::newRow("no code, withdrawal") << "99振込" << "1" << "" << "283|014|0|99振込";
        QTest::newRow("no code, neither amount") << "振込" << " " << "" << "|||振込";
        QTest::newRow("withdrawal tested first") << "振込" << "1" << "1" << "283|014|0|振込";
        // The code goes with the blanks before it; the text after it stays whole.
        QTest::newRow("blanks before the code") << "  01 駐車場" << "1" << "" << "282|014|0| 駐車場";
        // A full-width blank before the code goes with it as a half-width one does.
        QTest::newRow("full-width blank before the code") << "　01 交際費" << "1" << "" << "282|014|0| 交際費";
        QTest::newRow("full-width blank and code") << "　　０１交際費" << "1" << "" << "282|014|0|交際費";
        QTest::newRow("one digit is no code") << "　1 交際費" << "1" << "" << "283|014|0|　1 交際費";
    }
    void classifiesByDescriptionCode() {
        QFETCH(QString, description);
        QFETCH(QString, withdrawal);
        QFETCH(QString, deposit);
        QFETCH(QString, result);
        ImportLine line;
        get_kamoku_code(description, withdrawal, deposit, QStringLiteral("014"), line);
        QCOMPARE(QStringList({line.account, line.counter, line.direction, description}).join(u'|'), result);
    }

    // A UTF-16 statement brings text as typed: the look-alikes that CP932
    // holds only as their twins are stored as the twins, as every other
    // writer stores them, so that a backup and a restore keep them.
    void utf16LookAlikesStoredAsTheirTwins_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("stored");
        QTest::newRow("wave dash") << QStringLiteral("振込〜4月分") << QStringLiteral("振込～4月分");
        QTest::newRow("minus sign") << QStringLiteral("返金−1") << QStringLiteral("返金－1");
        QTest::newRow("em dash") << QStringLiteral("A—B") << QStringLiteral("A―B");
        QTest::newRow("double vertical line") << QStringLiteral("‖") << QStringLiteral("∥");
        QTest::newRow("cent, pound, not") << QStringLiteral("¢£¬") << QStringLiteral("￠￡￢");
    }
    void utf16LookAlikesStoredAsTheirTwins() {
        QFETCH(QString, description);
        QFETCH(QString, stored);
        platform::ScriptedMsgBox boxes;
        platform::FixedClock clock(QDate(2011, 4, 2));
        const QString text = QStringLiteral("取引日\t照会番号\t摘要\t出金金額\t入金金額\t残高\r\n"
                                            "2011/04/02\t1\t%1\t\t300\t0\r\n")
                                 .arg(description);
        QByteArray bytes("\xFF\xFE", 2);
        bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        const QString path = write("s.txt", bytes);
        const Result<BankImport> r =
            ImportBankStatement(ctx(), path, "014", QString(), "2011/04/01", "2012/06/30");
        QVERIFY(r.ok());
        QCOMPARE(r->posted, qint64(1));
        QCOMPARE(rows("SELECT TEKIYO FROM T_SI_MEISAI WHERE SISYU = '1'"), QStringList{stored});
    }

    void postsAStatementIntoExistingDays() {
        platform::ScriptedMsgBox boxes;
        platform::FixedClock clock(QDate(2011, 4, 2));
        const QString path = write("s.csv", sjis("日付,引出金額,預入金額,摘要,残高\r\n"
                                                 "2011/03/31,100,,01 前期,0\r\n"
                                                 "2011/04/01,500,,01ガソリン,0\r\n"
                                                 "2011/04/02,,300,01返金,0\r\n"
                                                 "2011/04/02,\"10,000\",,３０引出,0\r\n"
                                                 "2011/05/03,,2000,振込,0\r\n"
                                                 "2012/07/01,1,,01 後,0\r\n"));
        QVERIFY(importShown(path, "014", QString()).ok());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text,
                 QStringLiteral("銀行データの取込処理が正しく終了しました。\r\n4件の明細を仕訳として取り込みました。"));
        QCOMPARE(rows("SELECT DENCODE, DENMENO, SIDAY, KRKOCODE, KSKOCODE, KRKIN, TEKIYO"
                      " FROM T_SI_MEISAI WHERE SISYU = '1' ORDER BY DENCODE, DENMENO"),
                 QStringList({"00001|001|2011/04/01|282|014|5000000|ガソリン",
                              "00002|001|2011/04/02|282|014|3000000|返金",
                              "00002|002|2011/04/02|004|014|100000000|引出",
                              "00033|002|2011/05/03|014|180|20000000|振込"}));
        // The cash chain, checked day by day: the cash line raised 04/02 and every later day.
        const auto v = cn_->query("SELECT DENDAY, YDAYZAN, DAYZAN FROM T_SIWAKE WHERE CID='51' ORDER BY DENDAY");
        QVERIFY(v && v->size() == 33);
        QCOMPARE(v->at(1).currency(2), Currency::fromYen(10130));
        for (size_t i = 1; i < v->size(); ++i) QCOMPARE(v->at(i).currency(1), v->at(i - 1).currency(2));
        QCOMPARE(v->back().currency(2), Currency::fromYen(10130));
        QCOMPARE(rows("SELECT DENDAY FROM T_SIWAKE WHERE KESSAN = '1'"), QStringList({"2011/04/02"}));
        // Each new day has its scheduled line, in its own month.
        QCOMPARE(rows("SELECT COUNT(*), SUM(DATEYM = substr(SIDAY, 1, 7)) FROM T_SI_MEISAI WHERE SISYU = '0'"),
                 QStringList({"31|31"}));
        // Both months of the statement are marked for summation, the next one is not.
        QCOMPARE(rows("SELECT DATEYM, SYORIFLG, SYORIFLGH FROM T_TUKISIME ORDER BY DATEYM"),
                 QStringList({"2011/04|0|0", "2011/05|0|0", "2011/06|1|1"}));
    }

    // Nothing of the file is posted when one of its lines cannot be; the
    // message names the file's line.
    void refusedImportsChangeNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("bank");
        const QString head = QStringLiteral("日付,引出金額,預入金額,摘要,残高\r\n2011/04/02,500,,01ガソリン,0\r\n");
        QTest::newRow("a day without a voucher")
            << sjis(head + "2011/05/03,1,,x,0\r\n2011/04/01,1,,x,0\r\n")
            << "銀行データの取込処理中にエラーが発生しました(cmdStr_Click)。\r\ns.csv 4行目: 2011/04/01の仕訳伝票がありません。"
            << "014";
        QTest::newRow("a date that is no day")
            << sjis(head + "2011/04/31,1,,x,0\r\n")
            << "銀行データの取込処理中にエラーが発生しました(cmdStr_Click)。\r\ns.csv 3行目: 日付「2011/04/31」は日付として読めません。"
            << "014";
        QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF") + head.toUtf8()
                               << "処理可能なデータが見つかりませんので、取込処理が中止します。\r\ns.csv: "
                                  "UTF-8で書かれたファイルは取り込めません。Shift-JIS（CSV）またはUTF-16（テキスト）で"
                                  "保存したファイルを選択して下さい。"
                               << "014";
        // Nothing to post is said plainly, never reported as success.
        QTest::newRow("every line outside the range")
            << sjis(QStringLiteral("日付,引出金額,預入金額,摘要,残高\r\n2011/03/31,500,,01ガソリン,0\r\n2012/07/01,1,,x,0\r\n"))
            << "取込期間(2011/04/01～2012/06/30)の明細がありませんので、仕訳は1件も取り込まれませんでした。" << "014";
        // No ordinary-deposit account in use: nothing to post against.
        QTest::newRow("no bank account") << sjis(head) << "取込先の普通預金が見つかりませんので、取込処理を中止します。"
                                         << "";
    }
    void refusedImportsChangeNothing() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QFETCH(QString, bank);
        platform::ScriptedMsgBox boxes;
        platform::FixedClock clock(QDate(2011, 4, 2));
        // The first day has lost its voucher.
        QVERIFY(cn_->exec("DELETE FROM T_SIWAKE WHERE DENDAY = '2011/04/01'"));
        const QStringList before = everything();
        QVERIFY(!importShown(write("s.csv", bytes), bank, QString()).ok());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, message);
        QCOMPARE(boxes.last().icon, platform::MsgIcon::Warning);
        QCOMPARE(everything(), before);
    }

    // A cash line whose day's balance has no next day to go to (a day
    // voucher missing in between): the message names the day's first cash
    // line and its day, and nothing is posted.
    void uncarriedCashNamesItsLineAndDay() {
        platform::ScriptedMsgBox boxes;
        platform::FixedClock clock(QDate(2011, 4, 2));
        QVERIFY(cn_->exec("UPDATE T_SIWAKE SET DENDAY = '2011/04/03' WHERE DENCODE = '00002'"));
        const QStringList before = everything();
        const QString path = write("s.csv", sjis("日付,引出金額,預入金額,摘要,残高\r\n"
                                                 "2011/04/03,1,,01 後の日,0\r\n"
                                                 "2011/04/01,500,,01ガソリン,0\r\n"
                                                 "2011/04/01,\"10,000\",,３０引出,0\r\n"
                                                 "2011/04/01,20,,３０引出,0\r\n"));
        QVERIFY(!importShown(path, "014", QString()).ok());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text,
                 QStringLiteral("銀行データの取込処理中にエラーが発生しました(cmdStr_Click)。\r\n"
                                "s.csv 4行目: 2011/04/01の現金の残高を翌日へ繰り越す仕訳伝票がありません。"));
        QCOMPARE(everything(), before);
    }

    // What comes in from a statement is held to the rules of what is typed:
    // each hostile value refuses the whole file, naming its line, and
    // nothing is posted. The era layout carries the era dates.
    void hostileValuesRefused_data() { hostile::addRows(); }
    void hostileValuesRefused() {
        QFETCH(int, field);
        QFETCH(QByteArray, value);
        if (field == hostile::Company) QSKIP("a statement file holds no company id");
        platform::ScriptedMsgBox boxes;
        platform::FixedClock clock(QDate(2011, 4, 2));
        QByteArray date = "H23.4.2", amount = "500", description = "01x";
        (field == hostile::Date ? date : field == hostile::Amount ? amount : description) = value;
        const QByteArray bytes = sjis(QStringLiteral("年月日（和暦）,お引出し,お預入れ,お取り扱い内容,残高\r\n"
                                                     "H23.4.2,100,,01ガソリン,0\r\n")) +
                                 date + ',' + amount + ",,\"" + description + "\",0\r\n";
        const QStringList before = everything();
        QVERIFY(!importShown(write("s.csv", bytes), "014", QString()).ok());
        QCOMPARE(boxes.count(), 1);
        const QString text = boxes.last().text;
        QVERIFY2(text.contains(QStringLiteral("s.csv 3行目")), qPrintable(text.left(300)));
        QVERIFY2(text.size() < 400, qPrintable(text.left(300)));
        QCOMPARE(everything(), before);
    }

    // The readers' fuzzing findings, posted as a typed entry would be or
    // refused whole with the file, line and column named.
    void fuzzingFindings_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("result");  // the posted line, or the refusal's text after the heading
        QTest::newRow("12,34") << "2011/04/02,\"12,34\",,x,0" << "s.csv 2行目 出金額(2列目): 金額「12,34」は数値ではありません。";
        QTest::newRow("1,2,3,4") << "2011/04/02,,\"1,2,3,4\",x,0" << "s.csv 2行目 入金額(3列目): 金額「1,2,3,4」は数値ではありません。";
        QTest::newRow("1.00005") << "2011/04/02,1.00005,,x,0" << "s.csv 2行目 出金額(2列目): 金額「1.00005」の小数は4桁までです。";
        QTest::newRow("circled digits") << "2011/04/02,\"⑫,③④⑤\",,x,0" << "s.csv 2行目 出金額(2列目): 金額「⑫,③④⑤」は数値ではありません。";
        QTest::newRow("grouped in threes") << "2011/04/02,\"1,234\",,x,0" << "283|014|12340000|x";
        QTest::newRow("full-width blank before the code") << "2011/04/02,500,,　01 交際費,0" << "282|014|5000000|交際費";
        QTest::newRow("blank, full-width code") << "2011/04/02,500,,　０１交際費,0" << "282|014|5000000|交際費";
    }
    void fuzzingFindings() {
        QFETCH(QString, line);
        QFETCH(QString, result);
        platform::ScriptedMsgBox boxes;
        platform::FixedClock clock(QDate(2011, 4, 2));
        const QStringList before = everything();
        const Result<BankImport> r = importShown(
            write("s.csv", sjis(QStringLiteral("日付,引出金額,預入金額,摘要,残高\r\n") + line + "\r\n")),
            "014", QString());
        QCOMPARE(boxes.count(), 1);
        if (result.startsWith(u"s.csv")) {
            QVERIFY(!r.ok());
            QCOMPARE(boxes.last().text,
                     QStringLiteral("銀行データの取込処理中にエラーが発生しました(cmdStr_Click)。\r\n") + result);
            QCOMPARE(everything(), before);
        } else {
            QVERIFY(r.ok());
            QCOMPARE(rows("SELECT KRKOCODE, KSKOCODE, KRKIN, TEKIYO FROM T_SI_MEISAI WHERE SISYU = '1'"),
                     QStringList{result});
        }
    }

    // A bank account with sub-accounts: the import goes on only with one of
    // them chosen and posts the bank side to it; an account the codes choose
    // that has sub-accounts refuses the file. Every account stays equal to
    // the sum of its sub-accounts.
    void keepsAccountsEqualToTheirSubAccounts() {
        platform::ScriptedMsgBox boxes;
        platform::FixedClock clock(QDate(2011, 4, 2));
        QVERIFY(cn_->exec("DELETE FROM T_HOJOKAMOKU"));
        QVERIFY(cn_->exec("INSERT INTO T_HOJOKAMOKU VALUES ('51', '014', '01', '1', 'A銀行', 0),"
                          " ('51', '014', '02', '2', 'B銀行', 0), ('52', '282', '01', '1', '他社', 0)"));
        const QString path = write("s.csv", sjis("日付,引出金額,預入金額,摘要,残高\r\n"
                                                 "2011/04/01,500,,01ガソリン,0\r\n"
                                                 "2011/04/02,,300,振込,0\r\n"
                                                 "2011/04/02,1000,,30引出,0\r\n"));
        const QStringList before = everything();
        for (const QString& sub : {QString(), QStringLiteral("07")}) {
            QVERIFY(!importShown(path, "014", sub).ok());
            QCOMPARE(boxes.last().text,
                     QStringLiteral("普通預金「普通預金３」には補助科目がありますので、取込先の補助科目を選択して下さい。"
                                    "取込処理を中止します。"));
            QCOMPARE(everything(), before);
        }
        QVERIFY(ImportBankStatement(ctx(), path, "014", "02", "2011/04/01", "2012/06/30").ok());
        QCOMPARE(rows("SELECT KRKOCODE, KRHOKOCODE, KRAIHOCODE, KSKOCODE, KSHOKOCODE, KSAIHOCODE FROM T_SI_MEISAI"
                      " WHERE SISYU = '1' ORDER BY SIDAY, DENMENO"),
                 QStringList({"282||02|014|02|", "014|02||180||02", "004||02|014|02|"}));
        // Each account with sub-accounts: its lines' sum equals the sum of
        // its lines that name a sub-account.
        QCOMPARE(rows("SELECT H.KANKOCODE,"
                      " (SELECT TOTAL(KRKIN) FROM T_SI_MEISAI WHERE CID = '51' AND KRKOCODE = H.KANKOCODE)"
                      " - (SELECT TOTAL(KSKIN) FROM T_SI_MEISAI WHERE CID = '51' AND KSKOCODE = H.KANKOCODE),"
                      " (SELECT TOTAL(KRKIN) FROM T_SI_MEISAI WHERE CID = '51' AND KRKOCODE = H.KANKOCODE"
                      "   AND KRHOKOCODE IN (SELECT HOKOCODE FROM T_HOJOKAMOKU WHERE CID = '51' AND KANKOCODE = H.KANKOCODE))"
                      " - (SELECT TOTAL(KSKIN) FROM T_SI_MEISAI WHERE CID = '51' AND KSKOCODE = H.KANKOCODE"
                      "   AND KSHOKOCODE IN (SELECT HOKOCODE FROM T_HOJOKAMOKU WHERE CID = '51' AND KANKOCODE = H.KANKOCODE))"
                      " FROM (SELECT DISTINCT KANKOCODE FROM T_HOJOKAMOKU WHERE CID = '51') H"),
                 QStringList({"014|-12000000|-12000000"}));

        // 282 with sub-accounts of this company: the line that would post it is refused.
        QVERIFY(cn_->exec("UPDATE T_HOJOKAMOKU SET CID = '51' WHERE KANKOCODE = '282'"));
        const QStringList posted = everything();
        QVERIFY(!importShown(path, "014", "01").ok());
        QCOMPARE(boxes.last().text,
                 QStringLiteral("銀行データの取込処理中にエラーが発生しました(cmdStr_Click)。\r\ns.csv 2行目: "
                                "勘定科目「自動車関係費」には補助科目がありますので、補助科目を指定できない銀行データからは取り込めません。"));
        QCOMPARE(everything(), posted);
    }

    // A statement's day of 1,000 lines (one of them cash out of the bank)
    // beside a line already stored on 04/02 spans two vouchers of that day,
    // whether a later day follows it or not: a later day's voucher moves up
    // by one code with its line, codes keep the order of days and are each
    // their voucher's number, every voucher of a day carries the day's
    // balances and the cash walks on.
    void aThousandLineDaySpansTwoVouchers_data() {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QStringList>("vouchers");  // code|day|lines of its day|YDAYZAN|DAYZAN (yen)
        QTest::newRow("an earlier day")
            << "2011/04/01"
            << QStringList{"00001|2011/04/01|999|100|1100", "00002|2011/04/01|1|100|1100",
                           "00003|2011/04/02|1|1100|1130"};
        QTest::newRow("the latest day")
            << "2011/04/02"
            << QStringList{"00001|2011/04/01|0|100|100", "00002|2011/04/02|999|100|1130",
                           "00003|2011/04/02|2|100|1130"};
    }
    void aThousandLineDaySpansTwoVouchers() {
        QFETCH(QString, day);
        QFETCH(QStringList, vouchers);
        platform::ScriptedMsgBox boxes;
        platform::FixedClock clock(QDate(2011, 4, 2));
        QVERIFY(cn_->exec("INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE, KRKIN,"
                          " KSKOCODE, KSKIN) VALUES ('00002', '001', '51', '2011/04/02', '2011/04', '1', '282', 1,"
                          " '014', 1)"));
        QString text = QStringLiteral("日付,引出金額,預入金額,摘要,残高\r\n%1,1000,,30引出,0\r\n").arg(day);
        for (int i = 1; i < 1000; ++i) text += QStringLiteral("%1,%2,,01ガソリン,0\r\n").arg(day).arg(i);
        const Result<BankImport> r = ImportBankStatement(ctx(), write("s.csv", sjis(text)), "014", QString(),
                                                         "2011/04/01", "2012/06/30");
        QVERIFY(r.ok());
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(r->posted, 1000);
        QCOMPARE(rows("SELECT S.DENCODE, S.DENDAY, COUNT(M.DENCODE), S.YDAYZAN / 10000, S.DAYZAN / 10000"
                      " FROM T_SIWAKE S LEFT JOIN T_SI_MEISAI M ON M.CID = S.CID AND M.DENCODE = S.DENCODE"
                      " AND M.SIDAY = S.DENDAY GROUP BY S.DENCODE ORDER BY S.DENCODE"),
                 vouchers);
        QCOMPARE(rows("SELECT COUNT(*) FROM T_SI_MEISAI"), QStringList{"1001"});
        QCOMPARE(rows("SELECT COUNT(*) FROM T_SIWAKE WHERE DENNO <> DENCODE"), QStringList{"0"});
    }

    // A statement with busy days interleaved, into days that have vouchers
    // after them: 04/01 (one voucher) and 04/03 (two, the first nearly full)
    // take further vouchers while later days exist, 04/05 the latest day
    // takes one at the end of the codes while earlier ones are still to be
    // placed, then 04/07 (a new day) follows and 04/05 becomes an earlier
    // day too; a voucher whose number lies above its code and a line under a
    // code of no voucher move with the codes. Every voucher code, number and
    // line number is what moving the later codes up for each further voucher
    // gives (BusyModel, a plain walk of that rule), the cash chain holds
    // day by day, and a failure anywhere leaves every table as it was.
    void busyDaysNumberedAsVoucherByVoucher_data() {
        QTest::addColumn<QString>("cue");  // a statement that fails, or none
        QTest::addColumn<int>("nth");
        QTest::newRow("posted") << QString() << 0;
        QTest::newRow("a further voucher's insert fails") << "INSERT INTO T_SIWAKE" << 3;
        QTest::newRow("a move of lines fails") << "UPDATE T_SI_MEISAI SET DENCODE" << 5;
        QTest::newRow("a further voucher's placing fails") << "SET DENCODE = ?3, DENNO = ?3" << 2;
        QTest::newRow("the cash fails after the codes moved") << "UPDATE T_SIWAKE SET YDAYZAN" << 1;
    }
    void busyDaysNumberedAsVoucherByVoucher() {
        QFETCH(QString, cue);
        QFETCH(int, nth);
        platform::ScriptedMsgBox boxes;
        platform::FixedClock clock(QDate(2011, 4, 20));
        const auto yen = [](int y) { return QVariant::fromValue(Currency::fromYen(y)); };
        BusyModel model;
        QVERIFY(cn_->exec("DELETE FROM T_SIWAKE"));
        const struct {
            const char *code, *denNo, *day;
            int lines;
        } vouchers[] = {{"00001", "00001", "2011/04/01", 3},   {"00002", "00002", "2011/04/02", 0},
                        {"00003", "00003", "2011/04/03", 990}, {"00004", "00004", "2011/04/03", 5},
                        {"00005", "00007", "2011/04/04", 1},   {"00006", "00006", "2011/04/05", 2}};
        for (const auto& v : vouchers) {
            QVERIFY(cn_->exec("INSERT INTO T_SIWAKE VALUES ('51', ?, ?, ?, '2011/04/01', '0', ?, ?, 0)",
                              {v.code, v.denNo, v.day, yen(100), yen(100)}));
            QVERIFY(
                cn_->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?3)"
                          " INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE,"
                          " KRKIN, KSKOCODE, KSKIN) SELECT ?1, printf('%03d', i), '51', ?2, substr(?2, 1, 7),"
                          " '1', '282', 10000, '014', 10000 FROM n WHERE ?3 > 0",
                          {v.code, v.day, v.lines}));
            model.vouchers.push_back({QString(v.code).toInt(), v.day, v.denNo, v.lines});
            for (int i = 1; i <= v.lines; ++i) model.lines.push_back({QString(v.code).toInt(), i, v.day, 1});
        }
        // A line under a code no voucher carries.
        QVERIFY(
            cn_->exec("INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE, KRKIN,"
                      " KSKOCODE, KSKIN) VALUES ('00008', '001', '51', '2011/04/05', '2011/04', '1', '282',"
                      " 20000, '014', 20000)"));
        model.lines.push_back({8, 1, "2011/04/05", 2});

        // The statement: blocks first, then the days interleaved; amounts
        // tell the lines apart, one in ten is cash out of the bank.
        QStringList days;
        for (int i = 0; i < 2100; ++i) days << "2011/04/01";
        for (int i = 0; i < 1000; ++i) days << "2011/04/05";
        const QStringList cycle{"2011/04/03", "2011/04/01", "2011/04/07",
                                "2011/04/02", "2011/04/05", "2011/04/03"};
        for (int i = 0; i < 3300; ++i) days << cycle[i % cycle.size()];
        QString text = QStringLiteral("日付,引出金額,預入金額,摘要,残高\r\n");
        for (int i = 0; i < days.size(); ++i) {
            text += QStringLiteral("%1,%2,,%3,0\r\n")
                        .arg(days[i])
                        .arg(i + 1)
                        .arg(i % 10 == 0 ? QStringLiteral("30引出") : QStringLiteral("01ガソリン"));
            model.post(days[i], i + 1);
        }
        const QString path = write("busy.csv", sjis(text));
        const QStringList before = everything();

        std::optional<testenv::FailOnCue> failing;
        if (!cue.isEmpty()) failing.emplace(*cn_, cue, nth);
        const Result<BankImport> r =
            ImportBankStatement(ctx(), path, "014", QString(), "2011/04/01", "2012/06/30");
        if (failing) {
            QVERIFY(failing->fired());
            failing.reset();
            QVERIFY(!r.ok());
            QCOMPARE(everything(), before);
            return;
        }
        QVERIFY(r.ok());
        QCOMPARE(r->posted, qint64(days.size()));

        QStringList expectedVouchers, expectedLines;
        for (const BusyModel::Voucher& v : model.vouchers)
            expectedVouchers
                << QStringLiteral("%1|%2|%3").arg(v.code, 5, 10, QLatin1Char('0')).arg(v.denNo, v.day);
        for (const BusyModel::Line& l : model.lines)
            expectedLines << QStringLiteral("%1|%2|%3|%4")
                                 .arg(l.code, 5, 10, QLatin1Char('0'))
                                 .arg(l.no, 3, 10, QLatin1Char('0'))
                                 .arg(l.day)
                                 .arg(l.yen);
        expectedVouchers.sort();
        expectedLines.sort();
        // Two further vouchers of 04/01, one each of 04/03 and 04/05, the two new days.
        QCOMPARE(model.vouchers.size(), size_t(12));
        QCOMPARE(rows("SELECT DENCODE, DENNO, DENDAY FROM T_SIWAKE ORDER BY DENCODE"), expectedVouchers);
        QCOMPARE(rows("SELECT DENCODE, DENMENO, SIDAY, KRKIN / 10000 FROM T_SI_MEISAI ORDER BY 1, 2"),
                 expectedLines);
        // The cash chain against plain SQL: every voucher of a day carries the
        // day's balances, each day opens with the previous day's close, and a
        // day's close is its opening plus its cash lines.
        QCOMPARE(rows("SELECT DENDAY FROM T_SIWAKE GROUP BY DENDAY"
                      " HAVING MIN(YDAYZAN) <> MAX(YDAYZAN) OR MIN(DAYZAN) <> MAX(DAYZAN)"),
                 QStringList());
        const QStringList chain = rows(
            "SELECT D.DENDAY, D.Y, D.D, D.Y + COALESCE((SELECT SUM(CASE WHEN KRKOCODE = '004' THEN KRKIN"
            " WHEN KSKOCODE = '004' THEN -KSKIN ELSE 0 END) FROM T_SI_MEISAI M WHERE M.SIDAY = D.DENDAY), 0)"
            " FROM (SELECT DENDAY, MIN(YDAYZAN) AS Y, MIN(DAYZAN) AS D FROM T_SIWAKE GROUP BY DENDAY) D"
            " ORDER BY D.DENDAY");
        QCOMPARE(chain.size(), 7);
        QString close = QString::number(Currency::fromYen(100).raw());
        for (const QString& day : chain) {
            const QStringList f = day.split(u'|');
            QCOMPARE(f[1], close);
            QCOMPARE(f[2], f[3]);
            close = f[2];
        }
        QVERIFY(close != QString::number(Currency::fromYen(100).raw()));
        QCOMPARE(boxes.count(), 0);
    }

    // An era date is a day of its era: a year the era never reached or a day
    // after it ended is refused, the last and first days pass.
    void eraDatesOfTheirEra_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("posted");  // empty: refused
        QTest::newRow("Heisei 38") << "H38.1.11" << "";
        QTest::newRow("after Heisei ended") << "H31.5.1" << "";
        QTest::newRow("Heisei's last day") << "H31.4.30" << "2019/04/30";
        QTest::newRow("before Reiwa began") << "R1.4.30" << "";
        QTest::newRow("Reiwa's first day") << "R1.5.1" << "2019/05/01";
        QTest::newRow("Showa 65") << "S65.1.1" << "";
        QTest::newRow("Heisei 0") << "H0.4.2" << "";
    }
    void eraDatesOfTheirEra() {
        QFETCH(QString, date);
        QFETCH(QString, posted);
        BankStatement statement;
        QString message;
        const QByteArray bytes = sjis(QStringLiteral("年月日（和暦）,お引出し,お預入れ,お取り扱い内容,残高\r\n") + date +
                                      QStringLiteral(",100,,01x,0\r\n"));
        const StatementRead read = ReadBankStatementBytes(bytes, QStringLiteral("s.csv"), statement, &message);
        if (posted.isEmpty()) {
            QCOMPARE(read, StatementRead::Refused);
            QVERIFY2(message.contains(QStringLiteral("s.csv 2行目")), qPrintable(message));
        } else {
            QCOMPARE(read, StatementRead::Read);
            QCOMPARE(statement.lines.at(0).date, posted);
        }
    }
};

QTEST_GUILESS_MAIN(TestBankImport)
#include "tst_bankimport.moc"
