// Every amount reaches the statements, whatever the user did to the chart:
// retiring an account that still carries an amount is refused, renumbering an
// account keeps it on its line of the tax return, two year-ends keep every
// account with sub-accounts equal to their sum, and returns reduce their line
// in the monthly table as on the tax return.

#include <QSet>
#include <QtTest>
#include <functional>
#include <map>

#include "ledger/books/tukisyusi.h"
#include "ledger/core/context.h"
#include "ledger/core/monthstatus.h"
#include "ledger/setup/chartofaccounts.h"
#include "ledger/statements/accountbalances.h"
#include "ledger/statements/kesansyo.h"
#include "ledger/yearend/yearclose.h"
#include "platform/msgbox.h"
#include "statementfixture.h"
#include "support/shownoutcome.h"

using fixture::Company;

class TestEveryAmount : public QObject {
    Q_OBJECT

    std::unique_ptr<Company> co_;

    QString snapshot() {
        QString text;
        for (const char* sql : {"SELECT * FROM T_KANJO ORDER BY KOCODE", "SELECT * FROM T_KISYUZAN ORDER BY CID, KOCODE",
                                "SELECT * FROM T_HOJOKAMOKU ORDER BY CID, KANKOCODE, HOKOCODE"}) {
            for (const platform::Row& r : co_->cn().query(QString::fromLatin1(sql)).value_or(platform::Rows())) {
                for (int i = 0; i < r.size(); ++i) text += r.text(i) + QLatin1Char('|');
                text += QLatin1Char('\n');
            }
        }
        return text;
    }


    // The year's income from the journal alone: every income and expense line
    // with its sign (credits add, debits subtract), less the gains and losses
    // on selling fixed assets; accounts known by the template's numbers.
    qint64 incomeFromJournal() {
        const auto v = co_->cn().scalar(QStringLiteral(
            "SELECT COALESCE(SUM(CASE WHEN KS.KAIPAGE IN ('3', '4') AND KS.KMCODE NOT IN ('853', '862')"
            " THEN M.KSKIN ELSE 0 END), 0) - COALESCE(SUM(CASE WHEN KR.KAIPAGE IN ('3', '4')"
            " AND KR.KMCODE NOT IN ('853', '862') THEN M.KRKIN ELSE 0 END), 0)"
            " FROM T_SI_MEISAI M LEFT JOIN MT_KANJO KR ON KR.KOCODE = M.KRKOCODE"
            " LEFT JOIN MT_KANJO KS ON KS.KOCODE = M.KSKOCODE WHERE M.CID = '51'"));
        return v ? Currency::fromVariant(*v).yen() : -999999999;
    }
    // A journal line with sub-accounts (slot "" for none), both months marked.
    bool post(const QString& day, const QString& debit, const QString& debitSub, const QString& credit,
              const QString& creditSub, qint64 yen) {
        return co_->post(day, debit, credit, yen) &&
               co_->cn().exec(
                   "UPDATE T_SI_MEISAI SET KRHOKOCODE = ?, KSHOKOCODE = ?"
                   " WHERE rowid = (SELECT MAX(rowid) FROM T_SI_MEISAI)",
                   {debitSub, creditSub}) &&
               UpdateTukiSimebi(CurrentLedgerContext(), "Hojo", "0", day.left(7), day.left(7));
    }
    // Account number -> its opening balance and its sub-accounts' sum, in yen.
    std::pair<qint64, qint64> openingAndSubs(const QString& km) {
        const auto r = co_->cn().queryOne(
            "SELECT K.KISYUZAN, (SELECT COALESCE(SUM(H.KISYUZAN), 0) FROM T_HOJOKAMOKU H WHERE H.CID = '51'"
            " AND H.KANKOCODE = K.KOCODE) FROM T_KANJO K WHERE K.KMCODE = ?",
            {km});
        if (!r || r->size() != 2) return {-1, -2};
        return {r->currency(0).yen(), r->currency(1).yen()};
    }
    qint64 subOpening(const QString& km, const QString& slot) {
        return co_->count("SELECT H.KISYUZAN / 10000 FROM T_HOJOKAMOKU H JOIN T_KANJO K ON K.KOCODE = H.KANKOCODE"
                          " WHERE H.CID = '51' AND K.KMCODE = ? AND H.HOKOCODE = ?",
                          {km, slot});
    }
    qint64 slot(int n) {
        const auto v = co_->cn().scalar(QStringLiteral("SELECT KOMOKU%1 FROM P_KESANSYO").arg(n));
        return v ? Currency::fromVariant(*v).yen() : -999999999;
    }

private slots:
    void initTestCase() { testenv::isolate(); }
    void init() {
        co_ = std::make_unique<Company>();
        QVERIFY(co_->open());
    }
    void cleanup() { co_.reset(); }

    // Retiring refuses an account with journal lines of the year or of the
    // kept previous year, an opening balance or sub-accounts with balances,
    // and changes nothing then; an unused account retires.
    void retire_data() {
        QTest::addColumn<QString>("km");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("refusal");  // what the account has; empty: retired
        QTest::newRow("expense with a line") << "728" << "line" << "今期の仕訳";
        QTest::newRow("receivable with a line") << "166" << "line" << "今期の仕訳";
        QTest::newRow("receivable with an opening balance") << "166" << "opening balance" << "期首残高";
        QTest::newRow("cash with sub-account balances") << "101" << "sub-accounts" << "期首残高のある補助科目";
        QTest::newRow("expense with a previous-year line") << "722" << "previous year" << "前期の仕訳";
        QTest::newRow("unused expense") << "729" << "nothing" << "";
        QTest::newRow("unused receivable, empty sub-accounts") << "165" << "sub-accounts" << "";
    }
    void retire() {
        QFETCH(QString, km);
        QFETCH(QString, setup);
        QFETCH(QString, refusal);
        Company& c = *co_;
        const QString ko = c.ko(km);
        QVERIFY(!ko.isEmpty());
        const bool used = !refusal.isEmpty();
        if (setup == "line") {
            QVERIFY(c.post("2010/05/10", km == "728" ? km : "101", km == "728" ? "101" : km, 1000));
        } else if (setup == "opening balance") {
            QVERIFY(c.cn().exec("UPDATE T_KANJO SET KISYUZAN = ? WHERE KOCODE = ?", {fixture::yen(400), ko}));
        } else if (setup == "sub-accounts") {
            // Two sub-accounts whose balances cancel: the account itself is 0.
            for (const auto& [slot, amount] : {std::pair{"01", 600}, std::pair{"02", -600}})
                QVERIFY(c.cn().exec("INSERT INTO T_HOJOKAMOKU VALUES ('51', ?, ?, ?, '口座', ?)",
                                    {ko, slot, km + slot, fixture::yen(used ? amount : 0)}));
        } else if (setup == "previous year") {
            QVERIFY(c.cn().exec("INSERT INTO BT_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, KRKOCODE,"
                                " KRKIN, KSKOCODE, KSKIN) VALUES ('00001', '001', '51', '2009/05/01',"
                                " '2009/05', ?, ?, ?, ?)",
                                {ko, fixture::yen(300), c.ko("101"), fixture::yen(300)}));
        }
        const QString before = snapshot();
        const LedgerContext ctx(&c.cn(), QStringLiteral("51"));
        const Result<Done> retired = RetireAccount(ctx, {ko, QString(), QString(), 7, QStringLiteral("N")});
        QCOMPARE(retired.ok(), !used);
        if (used) {
            QCOMPARE(retired.outcomes.size(), size_t(1));
            QCOMPARE(retired.outcomes.back().message,
                     QString("この勘定科目には%1があるため、削除できません。").arg(refusal));
            QCOMPARE(snapshot(), before);
        } else {
            QCOMPARE(retired.outcomes.size(), size_t(0));
            QCOMPARE(c.count("SELECT COUNT(*) FROM T_KANJO WHERE KOCODE = ? AND SIYOU = 'N' AND KMCODE = ''", {ko}),
                     qint64(1));
        }
        // Plain SQL over the journal: every line still names an account in use.
        QCOMPARE(c.count("SELECT COUNT(*) FROM T_SI_MEISAI M WHERE M.CID = '51' AND NOT EXISTS (SELECT 1 FROM"
                         " T_KANJO K WHERE K.SIYOU = 'Y' AND K.KMCODE <> '' AND K.KOCODE = M.KRKOCODE)"
                         " OR NOT EXISTS (SELECT 1 FROM T_KANJO K WHERE K.SIYOU = 'Y' AND K.KMCODE <> ''"
                         " AND K.KOCODE = M.KSKOCODE)"),
                 qint64(0));
    }

    // Every income and expense account of the template chart and of every
    // shipped preset chart, renumbered to each free number of its class: the
    // tax return's line 43 stays the year's profit less the gain plus the
    // loss on selling fixed assets, no account is left unplaced and the
    // balance sheet balances in both columns. The year is summed once; the
    // accounts move together in rounds, each account of a class to another
    // free number in each round, rolled back after it. A chart numbered as
    // one already checked (the presets keep the template's numbers) gets one
    // round with its own names and use: its other rounds would repeat the
    // same numbers.
    void renumberingKeepsEveryLine() {
        Company& c = *co_;
        platform::Transaction posting(c.cn());  // one commit for the whole year
        QVERIFY(c.postSampleYear());
        const auto accounts = c.cn().query(
            "SELECT KMCODE, TAIKBN FROM MT_KANJO WHERE KAIPAGE IN ('3', '4') AND SYORIKBN = '0' AND KMCODE <> ''"
            " ORDER BY KMCODE");
        QVERIFY(accounts && accounts->size() > 100);
        qint64 amount = 1000;
        for (const auto& r : *accounts) {
            amount += 37;
            const bool debit = r.text(1) == "0";
            QVERIFY(c.post("2010/09/15", debit ? r.text(0) : "101", debit ? "101" : r.text(0), amount));
        }
        QVERIFY(posting.commit());
        platform::ScriptedMsgBox box;
        DeductionBoxes boxes;
        QVERIFY(fixture::shown(BuildKesanPS(co_->ctx(), boxes, DeductionCase::Other),
                               boxes));  // sums the year up
        QCOMPARE(box.count(), 0);
        const qint64 income = incomeFromJournal();
        QCOMPARE(slot(43), income);

        QStringList charts = {"template"};
        for (const auto& r : c.cn().query("SELECT DISTINCT CID FROM T_KISYUZAN WHERE CID <> '51' ORDER BY CID")
                                 .value_or(platform::Rows()))
            charts << r.text(0);
        QVERIFY(charts.size() > 10);
        int checks = 0;
        QSet<QString> numberings;
        for (const QString& chart : charts) {
            const QString source = chart == "template" ? QStringLiteral("MT_KANJO S WHERE")
                                                       : QStringLiteral("T_KISYUZAN S WHERE S.CID = '%1' AND").arg(chart);
            QVERIFY(c.cn().exec(QStringLiteral("UPDATE T_KANJO SET (KMCODE, KANNAME, SIYOU) = (SELECT S.KMCODE,"
                                               " S.KANNAME, S.SIYOU FROM %1 S.KOCODE = T_KANJO.KOCODE)"
                                               " WHERE EXISTS (SELECT 1 FROM %1 S.KOCODE = T_KANJO.KOCODE)")
                                    .arg(source)));
            // The classes' accounts and free numbers: from the class's lowest
            // number, rounded down to tens, to the end of the hundred of its
            // highest (728 may become 799).
            std::map<QString, std::pair<QStringList, QStringList>> classes;  // BUNCODE -> kocodes, free numbers
            QSet<QString> used;
            for (const auto& r : c.cn().query("SELECT KMCODE FROM T_KANJO WHERE KMCODE <> ''").value_or(platform::Rows()))
                used.insert(r.text(0));
            const auto rows = c.cn().query(
                "SELECT BUNCODE, KOCODE, KMCODE FROM T_KANJO WHERE KAIPAGE IN ('3', '4') AND SYORIKBN = '0'"
                " AND KMCODE <> '' ORDER BY BUNCODE, KMCODE");
            QVERIFY(rows);
            std::map<QString, std::pair<int, int>> span;
            for (const auto& r : *rows) {
                classes[r.text(0)].first << r.text(1);
                const int n = r.text(2).toInt();
                auto [it, fresh] = span.try_emplace(r.text(0), n, n);
                it->second = {std::min(it->second.first, n), std::max(it->second.second, n)};
            }
            QStringList numbering;
            for (const auto& r : c.cn().query("SELECT KOCODE || '=' || KMCODE FROM T_KANJO ORDER BY KOCODE")
                                     .value_or(platform::Rows()))
                numbering << r.text(0);
            const bool seen = numberings.contains(numbering.join(','));
            numberings.insert(numbering.join(','));
            int rounds = 0;
            for (auto& [bun, cls] : classes) {
                for (int n = span[bun].first / 10 * 10; n <= span[bun].second / 100 * 100 + 99; ++n)
                    if (!used.contains(QString::number(n))) cls.second << QString::number(n);
                QVERIFY2(!cls.second.isEmpty(), qPrintable(bun));
                const int f = int(cls.second.size()), groups = (int(cls.first.size()) + f - 1) / f;
                rounds = std::max(rounds, f * groups);
            }
            if (seen) rounds = 1;
            for (int k = 0; k < rounds; ++k) {
                platform::Transaction round(c.cn());
                QVERIFY(round.started());
                QStringList moved;
                for (const auto& [bun, cls] : classes) {
                    // In round k the accounts of one group of the class take
                    // distinct free numbers, shifted by one each round.
                    const int f = int(cls.second.size()), groups = (int(cls.first.size()) + f - 1) / f;
                    const int kk = k % (f * groups), g = kk / f;
                    for (int i = g * f; i < std::min(int(cls.first.size()), (g + 1) * f); ++i) {
                        const QString to = cls.second[(i - g * f + kk) % f];
                        QVERIFY(c.cn().exec("UPDATE T_KANJO SET KMCODE = ? WHERE KOCODE = ?", {to, cls.first[i]}));
                        moved << to;
                    }
                }
                const auto opening = AccountBalances::read(co_->ctx(), "2010/00");
                const auto closing = AccountBalances::read(co_->ctx(), "2011/03");
                QVERIFY(opening && closing);
                const QString where = chart + " round " + QString::number(k);
                QVERIFY2(TaxReturnProfitLines(*closing)[43].yen() == income, qPrintable(where));
                const QStringList unplaced = UnplacedAccounts(*opening, *closing);
                QVERIFY2(unplaced.isEmpty(), qPrintable(where + ": " + unplaced.join(", ")));
                KesansyoRow row;
                QVERIFY(kesansyo::BalanceSheetRow(co_->ctx(), *opening, *closing, row));
                QVERIFY2(row.amounts[25] == row.amounts[50] && row.amounts[75] == row.amounts[100],
                         qPrintable(where));
                QCOMPARE(row.amounts[99].yen(), income);
                ++checks;
            }
        }
        QVERIFY(checks > 100);
        QCOMPARE(box.count(), 0);
    }

    // An account the rules cannot place (an internal code the template lacks,
    // numbered where no line looks) is named in a warning, not left out
    // silently.
    void unplacedAccountReported() {
        Company& c = *co_;
        QVERIFY(c.post("2010/05/10", "728", "101", 570));
        QVERIFY(c.cn().exec("CREATE TEMP TABLE X AS SELECT * FROM T_KANJO WHERE KMCODE = '728'"));
        QVERIFY(c.cn().exec("UPDATE X SET KOCODE = 'Z01', KMCODE = '799', KANNAME = '新しい経費'"));
        QVERIFY(c.cn().exec("INSERT INTO T_KANJO SELECT * FROM X"));
        QVERIFY(c.cn().exec("UPDATE T_SI_MEISAI SET KRKOCODE = 'Z01' WHERE KRKOCODE = ?", {c.ko("728")}));
        platform::ScriptedMsgBox box;
        DeductionBoxes boxes;
        QVERIFY(fixture::shown(BuildKesanPS(co_->ctx(), boxes, DeductionCase::Other), boxes));
        QCOMPARE(box.count(), 1);
        QVERIFY2(box.last().text.contains("799 新しい経費"), qPrintable(box.last().text));
    }

    // Two year-ends of a sole proprietor whose capital, cash and receivables
    // have sub-accounts: after each, every account opens at the sum of its
    // sub-accounts; the capital's first sub-account takes the year's result,
    // the contributions and the drawings; the tax return's capital chains:
    // next opening 48 = 48 + 99 + 97 - 74.
    void yearEndsWithSubAccounts() {
        Company& c = *co_;
        QVERIFY(c.cn().exec("UPDATE T_COMP_MAIN SET GKBN = '0' WHERE CID = '51'"));
        const struct {
            const char* km;
            qint64 total, first, second;
        } opening[] = {{"101", 6000, 4000, 2000}, {"166", 4000, 2500, 1500}, {"412", 10000, 6000, 4000}};
        for (const auto& o : opening) {
            const QString km = QString::fromLatin1(o.km);
            QVERIFY(c.cn().exec("UPDATE T_KANJO SET KISYUZAN = ?, HOJOSET = 'Y' WHERE KMCODE = ?",
                                {fixture::yen(o.total), km}));
            for (const auto& [slot, yen] : {std::pair{"01", o.first}, std::pair{"02", o.second}})
                QVERIFY(c.cn().exec("INSERT INTO T_HOJOKAMOKU VALUES ('51', ?, ?, ?, '口座', ?)",
                                    {c.ko(km), slot, km + slot, fixture::yen(yen)}));
        }
        QVERIFY(UpdateTukiSimebi(CurrentLedgerContext(), "Kanjo", "0", "2010/00", "2010/00") &&
                UpdateTukiSimebi(CurrentLedgerContext(), "Hojo", "0", "2010/00", "2010/00"));
        const struct {
            const char* day;
            const char* debit;
            const char* debitSub;
            const char* credit;
            const char* creditSub;
            qint64 yen;
        } year1[] = {
            {"2010/05/01", "101", "01", "511", "", 2000},  {"2010/06/01", "166", "02", "511", "", 1500},
            {"2010/07/01", "728", "", "101", "02", 500},   {"2010/08/01", "101", "01", "166", "01", 1000},
            {"2010/09/01", "251", "", "101", "01", 500},   {"2010/10/01", "101", "02", "413", "", 200},
            {"2010/11/01", "101", "01", "853", "", 100},
        },
          year2[] = {
              {"2011/05/01", "728", "", "101", "01", 3000},
              {"2011/06/01", "166", "01", "511", "", 1000},
              {"2011/07/01", "251", "", "101", "02", 700},
          };
        struct Expected {
            std::map<QString, std::array<qint64, 2>> subs;  // km -> slot 01, 02
        };
        const Expected after[] = {
            // profit 2000 + 1500 - 500 + 100 = 3100; capital 10000 + 3100 + 200 - 500
            {{{"101", {6600, 1700}}, {"166", {1500, 3000}}, {"412", {8800, 4000}}}},
            // loss 3000 - 1000 = 2000; capital 12800 - 2000 - 700
            {{{"101", {3600, 1000}}, {"166", {2500, 3000}}, {"412", {6100, 4000}}}},
        };
        platform::ScriptedMsgBox box;
        qint64 nextOpeningCapital = -1;
        for (int y = 0; y < 2; ++y) {
            const auto& lines = y == 0 ? std::vector(std::begin(year1), std::end(year1))
                                       : std::vector(std::begin(year2), std::end(year2));
            for (const auto& l : lines)
                QVERIFY(post(l.day, l.debit, l.debitSub, l.credit, l.creditSub, l.yen));
            DeductionBoxes boxes;
            QVERIFY(fixture::shown(BuildKesanTS(co_->ctx(), boxes, DeductionCase::Other), boxes));
            QCOMPARE(slot(25), slot(50));
            QCOMPARE(slot(75), slot(100));
            if (y == 1) QCOMPARE(slot(48), nextOpeningCapital);
            nextOpeningCapital = slot(48) + slot(99) + slot(97) - slot(74);
            const YearCloseResult closed = testenv::ShownValue(CloseFiscalYear(CurrentLedgerContext(), 0));
            QVERIFY2(closed.ok, qPrintable(closed.failedStep));
            for (const auto& [km, subs] : after[y].subs) {
                const auto [total, sum] = openingAndSubs(km);
                QVERIFY2(total == sum, qPrintable(QStringLiteral("%1: %2 / %3").arg(km).arg(total).arg(sum)));
                QCOMPARE(subOpening(km, "01"), subs[0]);
                QCOMPARE(subOpening(km, "02"), subs[1]);
            }
            QCOMPARE(openingAndSubs("412").first, nextOpeningCapital);
        }
        QCOMPARE(box.count(), 0);
    }

    // A year with sales and purchase returns: the monthly table's income and
    // purchase rows equal the tax return's lines 1 and 3 and the journal.
    void returnsReduceTheirLines() {
        Company& c = *co_;
        const struct {
            const char* day;
            const char* debit;
            const char* credit;
            qint64 yen;
        } lines[] = {
            {"2010/04/10", "101", "511", 200000}, {"2010/05/10", "550", "101", 123000},
            {"2010/06/10", "101", "616", 10000},  {"2010/06/20", "101", "615", 2000},
            {"2010/07/10", "521", "101", 5000},   {"2010/07/11", "522", "101", 3000},
            {"2010/08/10", "101", "513", 40000},  {"2010/08/11", "101", "813", 700},
        };
        for (const auto& l : lines) QVERIFY(c.post(l.day, l.debit, l.credit, l.yen));
        platform::ScriptedMsgBox box;
        const Result<Done> built = BuildTukibetu(CurrentLedgerContext(), {"2010/04", "2010/04", "2011/03"});
        QVERIFY(built);
        QCOMPARE(built.outcomes.size(), size_t(0));
        DeductionBoxes boxes;
        QVERIFY(fixture::shown(BuildKesanPS(co_->ctx(), boxes, DeductionCase::Other), boxes));
        QCOMPARE(box.count(), 0);
        const auto head = [&](int n) {
            const auto v = c.cn().scalar(QStringLiteral("SELECT KOMOKU%1 FROM P_TUKISYUSI_HEAD").arg(n));
            return v ? Currency::fromVariant(*v).yen() : -999999999;
        };
        // Plain SQL: credits less debits of the income accounts, debits less
        // credits of the purchase accounts, by the template's numbers.
        const auto journal = [&](const QString& numbers, const QString& month) {
            const auto v = c.cn().scalar(
                QStringLiteral("SELECT COALESCE(SUM(CASE WHEN KR.KMCODE IN (%1) THEN M.KRKIN ELSE 0 END)"
                               " - SUM(CASE WHEN KS.KMCODE IN (%1) THEN M.KSKIN ELSE 0 END), 0)"
                               " FROM T_SI_MEISAI M JOIN MT_KANJO KR ON KR.KOCODE = M.KRKOCODE"
                               " JOIN MT_KANJO KS ON KS.KOCODE = M.KSKOCODE WHERE M.CID = '51'"
                               " AND M.DATEYM LIKE ?")
                    .arg(numbers),
                {month});
            return v ? Currency::fromVariant(*v).yen() : -999999999;
        };
        const QString income = "'511', '513', '813', '521', '522'", purchases = "'550', '615', '616'";
        QCOMPARE(head(26), qint64(200000 + 40000 + 700 - 5000 - 3000));
        QCOMPARE(head(26), slot(1));
        QCOMPARE(head(26), -journal(income, "%"));
        QCOMPARE(head(39), qint64(123000 - 10000 - 2000));
        QCOMPARE(head(39), slot(3));
        QCOMPARE(head(39), journal(purchases, "%"));
        // Month by month: June's returns are -12,000, July's -8,000.
        const QStringList months = fixture::fiscalMonths();
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(head(14 + i), -journal(income, months[i]));
            QCOMPARE(head(27 + i), journal(purchases, months[i]));
        }
        QCOMPARE(head(27 + 2), qint64(-12000));
        QCOMPARE(head(14 + 3), qint64(-8000));
    }
};

QTEST_GUILESS_MAIN(TestEveryAmount)
#include "tst_everyamount.moc"
