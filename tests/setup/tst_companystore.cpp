// The company master's writing side on a copy of the shipped database: the
// company limit and the id of a new company, the insert with its derived
// columns, the update, the cascade delete over every company table and its
// rollback, the period lock, and the refresh of the current company when the
// company screen closes.

#include <QtTest>
#include <memory>

#include "gui/common/outcomeboxes.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/core/company.h"
#include "ledger/core/context.h"
#include "ledger/core/period.h"
#include "ledger/setup/companystore.h"
#include "platform/clock.h"
#include "platform/connection.h"
#include "platform/msgbox.h"
#include "support/currentcompany.h"
#include "support/shownoutcome.h"
#include "support/testenv.h"

using platform::ScriptedMsgBox;

namespace {

// The program's connection for a company, the session's when none is named.
LedgerContext ctx(const QString& cid = TheSession().cid()) {
    // The default argument is evaluated at each call, so ctx() follows whatever company the
    // session holds at that moment, which is 01 after init.
    return LedgerContext(gcnKaikei, cid);
}

// A failed query yields a marker text instead of an empty string, so it can never match an
// expected empty or numeric value.
QString scalarText(const QString& sql, const QVariantList& params = {}) {
    const auto v = gcnKaikei->scalar(sql, params);
    return v ? v->toString() : QStringLiteral("<query failed>");
}

// Each row becomes one string with its cells joined by '|'. A failed query gives a one-element
// list holding the marker.
QStringList rowsOf(const QString& sql, const QVariantList& params = {}) {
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

// Every table with a company column, MT_KANJO aside (the template's CID only
// records the company it last seeded).
QStringList tablesWithCid() {
    // The list is sorted by table name, which the delete test relies on when it compares it with a
    // sorted list.
    QStringList out;
    for (const QString& table : rowsOf(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                      "AND name <> 'MT_KANJO' ORDER BY name"))) {
        const QString has = scalarText(
            QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE name = 'CID'"), {table});
        if (has == QStringLiteral("1")) out << table;
    }
    return out;
}

// Inserts a row holding only what the table requires: the company id, and
// `key` in every other required text column.
void insertMinimalRow(const QString& table, const QString& cid, const QString& key) {
    // Here a required column means NOT NULL with no default. Required text columns get `key` and
    // every other type gets 0, while optional columns are left out of the insert.
    QStringList names;
    QVariantList values;
    const auto columns = gcnKaikei->query(QStringLiteral("SELECT name, type, \"notnull\", dflt_value "
                                                         "FROM pragma_table_info(?)"),
                                          {table});
    // QVERIFY in this helper returns only from the helper; the failure is still recorded against
    // the running test.
    QVERIFY(columns);
    for (const auto& c : *columns) {
        const QString name = c.text(0);
        if (name == QStringLiteral("CID")) {
            names << name;
            values << cid;
        } else if (c.integer(2) == 1 && c.isNull(3)) {
            names << name;
            values << (c.text(1) == QStringLiteral("TEXT") ? QVariant(key) : QVariant(0));
        }
    }
    // The column names and placeholders are spliced into the statement text, one '?' per chosen
    // column, and the values are bound.
    QStringList marks;
    for (int i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
    QVERIFY2(gcnKaikei->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                             values),
             qPrintable(table + QStringLiteral(": ") + gcnKaikei->lastError().text()));
}

// Counts a company's rows in one table, with the table name spliced in and the company id bound.
int rowsOfCompany(const QString& table, const QString& cid) {
    return scalarText(QStringLiteral("SELECT count(*) FROM %1 WHERE CID = ?").arg(table), {cid}).toInt();
}

// A full-year corporation with the rate on. The apostrophes in the name and in the second address
// line check that text values are stored literally.
CompanyRecord corporation(const QString& cid) {
    CompanyRecord r;
    r.cid = cid;
    r.company = QStringLiteral("O'Brien 商事");
    r.cfkn = QStringLiteral("オブライエンショウジ");
    r.zip = QStringLiteral("100-0001");
    r.adrstdhk = QStringLiteral("東京都");
    r.adrs1 = QStringLiteral("千代田区1-1");
    r.adrs2 = QStringLiteral("'ビル' 3F");
    r.tel = QStringLiteral("03-1234-5678");
    r.fax = QStringLiteral("03-1234-5679");
    r.tyaku = QStringLiteral("代表取締役");
    r.tname = QStringLiteral("山田太郎");
    r.tfkn = QStringLiteral("ヤマダタロウ");
    r.fullYear = true;
    r.kisyu = QStringLiteral("2003/04/01");
    r.kimatu = QStringLiteral("2004/03/31");
    r.corporation = true;
    r.rateOn = true;
    r.nendosu = QStringLiteral("12");
    r.seturitu = QStringLiteral("1990/05/01");
    // The insert test expects 10000 yen of capital to be stored as 100000000, and the update test
    // expects 5 yen as 50000. So SIHON holds the yen amount times 10000.
    r.sihon = Currency::fromYen(10000);
    r.rate = Currency::fromText(QStringLiteral("1.2345"));
    return r;
}

// One fixed column order for storedRow, shared by T_COMP_MAIN and WK_COMPANY, so that whole rows
// can be compared as one string.
const char* const kRowColumns =
    "CID, COMPANY, CFKN, ZIP, ADRSTDHK, ADRS1, ADRS2, TEL, FAX, TYAKU, TNAME, TFKN, NOMAL, KISYU, KIMATU, "
    "GKBN, "
    "STKBN, KANCNG, NENDOSU, PKISYU, PKIMATU, KISYUM, SETURITU, SIHON, SIINLDAY, AICODE, RATE";

// The company's rows are joined by newlines; with no row the result is empty.
QString storedRow(const QString& table, const QString& cid) {
    return rowsOf(QStringLiteral("SELECT %1 FROM %2 WHERE CID = ?").arg(QLatin1String(kRowColumns), table),
                  {cid})
        .join(QStringLiteral("\n"));
}

}  // namespace

// Every test gets a fresh copy of the shipped database from init, so rows written by one test
// never reach the next.
class TestCompanyStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testenv::isolate(); }

    // Runs before each test. It fixes the clock at 2003-05-10, opens the database copy and points
    // the session at company 01 with an empty period label, which ctx() then uses by default.
    void init() {
        clock_ = std::make_unique<platform::FixedClock>(QDate(2003, 5, 10));
        db_ = testenv::ShippedDb::open();
        QVERIFY(db_);
        SwitchSession({.cid = QStringLiteral("01")});
        SwitchSession({.nendo = QString()});
        gstrSoftName = QStringLiteral("Ralvek");
    }

    // The database is closed before the clock, the reverse of the order in init.
    void cleanup() {
        db_.reset();
        clock_.reset();
    }

    // ---- ids and the limit

    void newIdIsTheFirstFreeFrom51() {
        // The fresh copy has no company at 51, so the first free id is 51. With 51, 52 and 54
        // taken, the lowest gap, 53, is offered next.
        QCOMPARE(get_new_cid(ctx()), QStringLiteral("51"));
        for (const char* cid : {"51", "52", "54"})
            QVERIFY(InsertCompany(ctx(), corporation(QString::fromLatin1(cid))));
        QCOMPARE(get_new_cid(ctx()), QStringLiteral("53"));
        QVERIFY(InsertCompany(ctx(), corporation(get_new_cid(ctx()))));
        QCOMPARE(get_new_cid(ctx()), QStringLiteral("55"));
        // A company deleted from the middle frees its id.
        QVERIFY(DeleteCompany(ctx(QStringLiteral("52"))));
        QCOMPARE(get_new_cid(ctx()), QStringLiteral("52"));
    }

    void limitOf99Companies() {
        // With room left, the check passes with no outcome at all.
        const Result<Done> room = kaisha_num_check(ctx());
        QVERIFY(room);
        QCOMPARE(room.outcomes.size(), size_t(0));
        // Ids 51 to 98 are 48 inserts.
        for (int id = 51; id <= 98; ++id) QVERIFY(InsertCompany(ctx(), corporation(QString::number(id))));
        QVERIFY(kaisha_num_check(ctx()));  // 98 companies
        QCOMPARE(get_new_cid(ctx()), QStringLiteral("99"));
        QVERIFY(InsertCompany(ctx(), corporation(QStringLiteral("99"))));
        // The id generator still offers 100 once 99 is taken, so the limit is enforced only by
        // kaisha_num_check.
        QCOMPARE(get_new_cid(ctx()), QStringLiteral("100"));
        const Result<Done> full = kaisha_num_check(ctx());
        QVERIFY(!full);
        QCOMPARE(full.outcomes.size(), size_t(1));
        QCOMPARE(full.outcomes.back().message,
                 QStringLiteral("会社情報の登録数は99個までです。これ以上は登録できません。"));
        // A warning titled with the program's name: the failure's icon, no title of its own.
        QCOMPARE(full.outcomes.back().kind, OutcomeKind::Failed);
        QVERIFY(!full.outcomes.back().icon);
        QVERIFY(full.outcomes.back().title.isEmpty());
    }

    // ---- insert and update

    void insertWritesEveryDerivedColumn() {
        QVERIFY(InsertCompany(ctx(), corporation(QStringLiteral("51"))));
        // The derived columns follow the record. NOMAL is 0 for a full-year period, GKBN is 1 for
        // a corporation and KANCNG is 1 with the rate on. PKISYU and PKIMATU are the kanji dates,
        // KISYUM is the start month, and SIINLDAY is InputLimitDay of 2004/03/31, which is
        // 2004/06/30.
        QCOMPARE(
            storedRow(QStringLiteral("T_COMP_MAIN"), QStringLiteral("51")),
            QStringLiteral(
                "51|O'Brien 商事|オブライエンショウジ|100-0001|東京都|千代田区1-1|'ビル' 3F|"
                "03-1234-5678|03-1234-5679|代表取締役|山田太郎|ヤマダタロウ|0|2003/04/01|2004/03/31|1||"
                "1|12|2003年04月01日|2004年03月31日|2003/04|1990/05/01|100000000|2004/06/30|004|1.2345"));

        // An individual, 期中, without founding date, capital or rate.
        CompanyRecord r = corporation(QStringLiteral("52"));
        r.corporation = false;
        r.fullYear = false;
        r.rateOn = false;
        r.kisyu = QStringLiteral("2003/10/01");
        r.kimatu = QStringLiteral("2004/11/30");
        r.seturitu.clear();
        r.sihon = Currency();
        r.rate = Currency();
        // The insert trims the spaces around the company name, as the expected row below shows;
        // the update test stores the name as typed.
        r.company = QStringLiteral("  前後に空白  ");
        QVERIFY(InsertCompany(ctx(), r));
        // In the other mode NOMAL is 1. Without corporation and rate, GKBN and KANCNG are 0, and
        // an empty capital or rate is stored as 0. SIINLDAY is 2004/11/30 plus three months,
        // clamped to 2005/02/28.
        QCOMPARE(rowsOf(QStringLiteral("SELECT COMPANY, NOMAL, GKBN, KANCNG, SETURITU, SIHON, SIINLDAY, RATE "
                                       "FROM T_COMP_MAIN WHERE CID = '52'")),
                 QStringList{QStringLiteral("前後に空白|1|0|0||0|2005/02/28|0")});
    }

    void failedInsertReportsAndWritesNothing() {
        QVERIFY(InsertCompany(ctx(), corporation(QStringLiteral("51"))));
        const QString before = storedRow(QStringLiteral("T_COMP_MAIN"), QStringLiteral("51"));
        ScriptedMsgBox box;
        CompanyRecord again = corporation(QStringLiteral("51"));
        again.company = QStringLiteral("別の会社");
        // Inserting company 51 a second time fails. Showing the returned result gives exactly one
        // box, naming T_COMP_MAIN and WriteCompanyTable.
        QVERIFY(!testenv::ShownAsScreen(InsertCompany(ctx(), again)).ok());
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().text,
                 QStringLiteral("会社情報マスタ( T_COMP_MAIN )のアクセス中にエラーが発生しました"
                                "(WriteCompanyTable)。"));
        // The failed insert must leave the existing row of 51 untouched.
        QCOMPARE(storedRow(QStringLiteral("T_COMP_MAIN"), QStringLiteral("51")), before);
    }

    void updateWritesAsTypedAndKeepsStkbn() {
        QVERIFY(InsertCompany(ctx(), corporation(QStringLiteral("51"))));
        // STKBN is set by hand beforehand, and the expected row still holds X, so the update does
        // not write that column.
        QVERIFY(gcnKaikei->exec(QStringLiteral("UPDATE T_COMP_MAIN SET STKBN = 'X' WHERE CID = '51'")));
        CompanyRecord r = corporation(QStringLiteral("51"));
        r.company = QStringLiteral(" 新'社名 ");
        r.tel = QStringLiteral("06-0000-0000");
        r.fullYear = false;
        r.kisyu = QStringLiteral("2003/10/01");
        r.kimatu = QStringLiteral("2004/03/31");
        r.corporation = false;
        r.rateOn = false;
        r.nendosu = QStringLiteral("3");
        r.seturitu.clear();
        r.sihon = Currency::fromYen(5);
        r.rate = Currency::fromText(QStringLiteral("0.0001"));
        // The context is company 01 while the record names 51. Only 51 changes, as the check on
        // 01's name below shows.
        QVERIFY(UpdateCompany(ctx(), r));
        // The name keeps its spaces and apostrophe. NOMAL becomes 1 and GKBN and KANCNG become 0.
        // 5 yen is stored as 50000, and RATE 0.0001 is written even with the rate switched off.
        QCOMPARE(storedRow(QStringLiteral("T_COMP_MAIN"), QStringLiteral("51")),
                 QStringLiteral(
                     "51| 新'社名 |オブライエンショウジ|100-0001|東京都|千代田区1-1|'ビル' 3F|06-0000-0000|"
                     "03-1234-5679|代表取締役|山田太郎|ヤマダタロウ|1|2003/10/01|2004/03/31|0|X|0|3|"
                     "2003年10月01日|2004年03月31日|2003/10||50000|2004/06/30|004|0.0001"));
        // Other companies stay as they were.
        QCOMPARE(scalarText(QStringLiteral("SELECT COMPANY FROM T_COMP_MAIN WHERE CID = '01'")),
                 QStringLiteral("家計簿"));
    }

    void readCompanyBack() {
        QVERIFY(InsertCompany(ctx(), corporation(QStringLiteral("51"))));
        CompanyRecord r;
        // The record read back must match the written one in every compared field.
        QCOMPARE(ReadCompany(ctx(QStringLiteral("51")), r), ReadResult::Found);
        const CompanyRecord w = corporation(QStringLiteral("51"));
        QCOMPARE(r.company, w.company);
        QCOMPARE(r.adrs2, w.adrs2);
        QCOMPARE(r.kisyu, w.kisyu);
        QCOMPARE(r.kimatu, w.kimatu);
        QCOMPARE(r.fullYear, true);
        QCOMPARE(r.corporation, true);
        QCOMPARE(r.rateOn, true);
        QCOMPARE(r.nendosu, QStringLiteral("12"));
        QCOMPARE(r.seturitu, w.seturitu);
        QCOMPARE(r.sihon, w.sihon);
        QCOMPARE(r.rate, w.rate);
        // An unknown company reads as Missing, not as an error.
        QCOMPARE(ReadCompany(ctx(QStringLiteral("77")), r), ReadResult::Missing);
    }

    // ---- the cascade delete

    void deleteRemovesEveryRowOfTheCompany() {
        // The two named tables confirm that the schema scan found something before the full
        // comparison.
        const QStringList tables = tablesWithCid();
        QVERIFY(tables.contains(QStringLiteral("BT_KANJO")));
        QVERIFY(tables.contains(QStringLiteral("T_KESANSYO")));
        // Every table the delete knows has a company column, and every such
        // table is known to it (WK_COMPANY is emptied whole).
        QStringList known = CompanyTables();
        // WK_COMPANY is added because the delete empties it whole instead of listing it. Any new
        // table with a CID column makes this comparison fail until CompanyTables lists it.
        known << QStringLiteral("WK_COMPANY");
        known.sort();
        QCOMPARE(known, tables);

        // WK_COMPANY and the main rows for 51 and 52 are cleared first, so that company 52 has
        // exactly the rows inserted below.
        QVERIFY(gcnKaikei->exec(QStringLiteral("DELETE FROM WK_COMPANY")));
        QVERIFY(gcnKaikei->exec(QStringLiteral("DELETE FROM T_COMP_MAIN WHERE CID IN ('51', '52')")));
        // Company 53 gets a row in every table except WK_COMPANY and must keep it, which shows the
        // delete touches only company 52.
        for (const QString& table : tables) {
            insertMinimalRow(table, QStringLiteral("52"), QStringLiteral("a"));
            if (table != QStringLiteral("WK_COMPANY"))
                insertMinimalRow(table, QStringLiteral("53"), QStringLiteral("a"));
        }
        // T_KANJO and MT_KANJO are snapshotted after the inserts, and both must be identical after
        // the delete.
        const QString chart =
            rowsOf(QStringLiteral("SELECT * FROM T_KANJO ORDER BY KOCODE")).join(QLatin1Char('\n'));
        const QString templ =
            rowsOf(QStringLiteral("SELECT * FROM MT_KANJO ORDER BY KOCODE")).join(QLatin1Char('\n'));

        QVERIFY(DeleteCompany(ctx(QStringLiteral("52"))));
        // The delete leaves no transaction open.
        QVERIFY(!gcnKaikei->inTransaction());
        for (const QString& table : tables) {
            QVERIFY2(rowsOfCompany(table, QStringLiteral("52")) == 0, qPrintable(table));
            if (table != QStringLiteral("WK_COMPANY")) {
                QVERIFY2(rowsOfCompany(table, QStringLiteral("53")) == 1, qPrintable(table));
            }
        }
        // WK_COMPANY held only company 52's row and must be empty afterwards.
        QCOMPARE(scalarText(QStringLiteral("SELECT count(*) FROM WK_COMPANY")), QStringLiteral("0"));
        QCOMPARE(rowsOf(QStringLiteral("SELECT * FROM T_KANJO ORDER BY KOCODE")).join(QLatin1Char('\n')),
                 chart);
        QCOMPARE(rowsOf(QStringLiteral("SELECT * FROM MT_KANJO ORDER BY KOCODE")).join(QLatin1Char('\n')),
                 templ);
    }

    // A failure at any step leaves every row where it was.
    void failedDeleteRollsBackEverything_data() {
        // The forced failure is placed on the first table, on the journal lines in the middle, and
        // on the last table of the delete.
        QTest::addColumn<QString>("table");
        QTest::newRow("first step") << "T_COMP_MAIN";
        QTest::newRow("journal lines") << "T_SI_MEISAI";
        QTest::newRow("last step") << "T_SIALL_OUT";
    }
    void failedDeleteRollsBackEverything() {
        QFETCH(QString, table);
        const QStringList tables = tablesWithCid();
        // Removes any existing row for 52 in T_COMP_MAIN, so each table holds exactly one row for
        // it after the inserts below.
        QVERIFY(gcnKaikei->exec(QStringLiteral("DELETE FROM T_COMP_MAIN WHERE CID = '52'")));
        for (const QString& t : tables) insertMinimalRow(t, QStringLiteral("52"), QStringLiteral("a"));
        // A temporary trigger aborts any delete on the chosen table. It exists only in this
        // connection's temporary schema.
        QVERIFY(gcnKaikei->exec(
            QStringLiteral(
                "CREATE TEMP TRIGGER forced BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, 'forced'); END")
                .arg(table)));
        ScriptedMsgBox box;
        const Result<Done> deleted = DeleteCompany(ctx(QStringLiteral("52")));
        QVERIFY(!deleted);
        QCOMPARE(box.count(), 0);  // the screen reports it
        // The failed result carries no outcome of its own.
        QCOMPARE(deleted.outcomes.size(), size_t(0));
        // The transaction is rolled back and closed, and every table, WK_COMPANY included, still
        // holds its row for 52.
        QVERIFY(!gcnKaikei->inTransaction());
        for (const QString& t : tables) QVERIFY2(rowsOfCompany(t, QStringLiteral("52")) == 1, qPrintable(t));
    }

    // ---- the period lock

    void periodLockedByCashBalances() {
        // Each voucher has a balance before (YDAYZAN) and after (DAYZAN). Both 0 leave company 51
        // unlocked, and 500 after locks 52. A second voucher for 51 with -1 before locks it.
        // Company 60 has no vouchers and reads 0.
        insertVoucher(QStringLiteral("51"), QStringLiteral("00001"), 0, 0);
        insertVoucher(QStringLiteral("52"), QStringLiteral("00001"), 0, 500);
        QCOMPARE(PeriodLocked(ctx(QStringLiteral("51"))), 0);
        QCOMPARE(PeriodLocked(ctx(QStringLiteral("52"))), 1);
        insertVoucher(QStringLiteral("51"), QStringLiteral("00002"), -1, 0);
        QCOMPARE(PeriodLocked(ctx(QStringLiteral("51"))), 1);
        QCOMPARE(PeriodLocked(ctx(QStringLiteral("60"))), 0);
    }

    // ---- leaving the screen

    void onlyTheTelephoneKeepsTheDays() {
        // Only the telephone number changes, so the period and its rows stay.
        makeCurrentWithDays();
        CompanyRecord r;
        QCOMPARE(ReadCompany(ctx(QStringLiteral("51")), r), ReadResult::Found);
        r.tel = QStringLiteral("099-999-9999");
        // UpdateCompany alone leaves the old number in WK_COMPANY; only RefreshCurrentCompany
        // copies the change across.
        QVERIFY(UpdateCompany(ctx(), r));
        QCOMPARE(scalarText(QStringLiteral("SELECT TEL FROM WK_COMPANY")), QStringLiteral("03-1234-5678"));
        ScriptedMsgBox box;
        const Result<LoadedYear> refreshed = RefreshCurrentCompany(ctx());
        QVERIFY(refreshed);
        QCOMPARE(box.count(), 0);
        QCOMPARE(refreshed.outcomes.size(), size_t(0));
        QCOMPARE(scalarText(QStringLiteral("SELECT TEL FROM WK_COMPANY")), QStringLiteral("099-999-9999"));
        // With the period unchanged, company 51 keeps rows in every period journal table.
        for (const QString& t : PeriodJournalTables())
            QVERIFY2(rowsOfCompany(t, QStringLiteral("51")) > 0, qPrintable(t));
    }

    void movedStartDeletesTheDaysOfTheOldPeriod() {
        makeCurrentWithDays();
        CompanyRecord r;
        QCOMPARE(ReadCompany(ctx(QStringLiteral("51")), r), ReadResult::Found);
        // The start moves three months later and the corporation flag is switched off, so both the
        // period and the expected label change.
        r.kisyu = QStringLiteral("2003/07/01");
        r.kimatu = QStringLiteral("2004/06/30");
        r.corporation = false;
        QVERIFY(UpdateCompany(ctx(), r));
        QVERIFY(RefreshCurrentCompany(ctx()));
        // Company 51's rows in the period tables are deleted, while company 52's rows are
        // untouched.
        for (const QString& t : PeriodJournalTables()) {
            QVERIFY2(rowsOfCompany(t, QStringLiteral("51")) == 0, qPrintable(t));
            QVERIFY2(rowsOfCompany(t, QStringLiteral("52")) > 0,
                     qPrintable(t));  // another company's days stay
        }
        QCOMPARE(scalarText(QStringLiteral("SELECT KISYU FROM WK_COMPANY")), QStringLiteral("2003/07/01"));
        // The label no longer has the period-number form that makeCurrentWithDays set up.
        QCOMPARE(CurrentNendoLabel(CurrentLedgerContext()).value_or(QStringLiteral("(no row)")),
                 QStringLiteral("平成15年度"));
        // T_DAY_INPUT is rebuilt for the new period, 2003/07 to 2004/06, and T_TUKISIME's range
        // starts with a month 00 in the start year.
        QCOMPARE(scalarText(QStringLiteral(
                     "SELECT min(INYM) || '-' || max(INYM) FROM T_DAY_INPUT WHERE CID = '51'")),
                 QStringLiteral("2003/07-2004/06"));
        QCOMPARE(scalarText(QStringLiteral(
                     "SELECT min(DATEYM) || '-' || max(DATEYM) FROM T_TUKISIME WHERE CID = '51'")),
                 QStringLiteral("2003/00-2004/06"));
    }

    // Only the closing date moved: the days stay, the months follow.
    void movedClosingKeepsTheDays() {
        makeCurrentWithDays();
        CompanyRecord r;
        QCOMPARE(ReadCompany(ctx(QStringLiteral("51")), r), ReadResult::Found);
        // Only the closing date moves, giving a shorter period in the other mode.
        r.fullYear = false;
        r.kimatu = QStringLiteral("2003/12/31");
        QVERIFY(UpdateCompany(ctx(), r));
        QVERIFY(RefreshCurrentCompany(ctx()));
        for (const QString& t : PeriodJournalTables())
            QVERIFY2(rowsOfCompany(t, QStringLiteral("51")) > 0, qPrintable(t));
        QCOMPARE(scalarText(QStringLiteral("SELECT KIMATU FROM WK_COMPANY")), QStringLiteral("2003/12/31"));
        // Ten rows match nine months, 2003/04 to 2003/12, plus one month-00 row like the one the
        // previous test shows.
        QCOMPARE(scalarText(QStringLiteral("SELECT count(*) FROM T_TUKISIME WHERE CID = '51'")),
                 QStringLiteral("10"));
    }

    void rateAloneChangesNothing() {
        makeCurrentWithDays();
        const QString before = storedRow(QStringLiteral("WK_COMPANY"), QStringLiteral("51"));
        const QString nendo = CurrentNendoLabel(CurrentLedgerContext()).value_or(QStringLiteral("(no row)"));
        // RATE is changed directly in T_COMP_MAIN, without going through UpdateCompany.
        // WK_COMPANY, its RATE column included, and the label must both come out unchanged.
        QVERIFY(gcnKaikei->exec(QStringLiteral("UPDATE T_COMP_MAIN SET RATE = 9.5 WHERE CID = '51'")));
        QVERIFY(RefreshCurrentCompany(ctx()));
        QCOMPARE(storedRow(QStringLiteral("WK_COMPANY"), QStringLiteral("51")), before);
        QCOMPARE(CurrentNendoLabel(CurrentLedgerContext()).value_or(QStringLiteral("(no row)")), nendo);
    }

    // A failure while leaving the screen leaves the days, WK_COMPANY and the
    // fiscal label as they were.
    void failedRefreshRollsBack_data() {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("message");
        // A failed delete of the old days is reported with text containing unload_form, and a
        // failed insert of the month list with WriteDayInputTable.
        QTest::newRow("deleting the days") << "BEFORE DELETE ON T_TUKIHOJO"
                                           << "unload_form";
        QTest::newRow("month list") << "BEFORE INSERT ON T_DAY_INPUT"
                                    << "WriteDayInputTable";
    }
    void failedRefreshRollsBack() {
        QFETCH(QString, trigger);
        QFETCH(QString, message);
        makeCurrentWithDays();
        CompanyRecord r;
        QCOMPARE(ReadCompany(ctx(QStringLiteral("51")), r), ReadResult::Found);
        r.kisyu = QStringLiteral("2003/07/01");
        r.kimatu = QStringLiteral("2004/06/30");
        r.corporation = false;
        // The start move is saved, so the refresh has to delete the old days and rebuild the
        // months, and the trigger stops it at one of those steps.
        QVERIFY(UpdateCompany(ctx(), r));
        const QString wk = storedRow(QStringLiteral("WK_COMPANY"), QStringLiteral("51"));
        const QString nendo = CurrentNendoLabel(CurrentLedgerContext()).value_or(QStringLiteral("(no row)"));
        QVERIFY(gcnKaikei->exec(
            QStringLiteral("CREATE TEMP TRIGGER forced %1 BEGIN SELECT RAISE(ABORT, 'forced'); END")
                .arg(trigger)));
        ScriptedMsgBox box;
        const Result<LoadedYear> refreshed = RefreshCurrentCompany(ctx());
        QVERIFY(!refreshed);
        // The month list's writer shows its own box; the refresh's own failure
        // is returned and shown as the screen shows it.
        ShowOutcome(refreshed.outcomes);
        // In both cases exactly one box appears in total, whichever side shows it.
        QCOMPARE(box.count(), 1);
        QVERIFY2(box.last().text.contains(message), qPrintable(box.last().text));
        // After the rollback no transaction is open and the old days remain. The month list still
        // starts at 2003/04, the old start month.
        QVERIFY(!gcnKaikei->inTransaction());
        for (const QString& t : PeriodJournalTables())
            QVERIFY2(rowsOfCompany(t, QStringLiteral("51")) > 0, qPrintable(t));
        QCOMPARE(storedRow(QStringLiteral("WK_COMPANY"), QStringLiteral("51")), wk);
        QCOMPARE(CurrentNendoLabel(CurrentLedgerContext()).value_or(QStringLiteral("(no row)")), nendo);
        QCOMPARE(scalarText(QStringLiteral("SELECT min(INYM) FROM T_DAY_INPUT WHERE CID = '51'")),
                 QStringLiteral("2003/04"));
    }

private:
    // DENNO repeats DENCODE, and the date is fixed at the period start. The balances are bound as
    // Currency values given in yen.
    void insertVoucher(const QString& cid, const QString& dencode, qint64 before, qint64 after) {
        QVERIFY(gcnKaikei->exec(
            QStringLiteral("INSERT INTO T_SIWAKE (CID, DENCODE, DENNO, DENDAY, YDAYZAN, DAYZAN) "
                           "VALUES (?, ?, ?, '2003/04/01', ?, ?)"),
            {cid, dencode, dencode, QVariant::fromValue(Currency::fromYen(before)),
             QVariant::fromValue(Currency::fromYen(after))}));
    }

    // Company "51" current, with a voucher, a journal line, day amounts and
    // monthly totals; company "52" has the same.
    void makeCurrentWithDays() {
        // Both companies get the same corporation record and rows keyed 00001 in every period
        // journal table.
        QVERIFY(InsertCompany(ctx(), corporation(QStringLiteral("51"))));
        QVERIFY(InsertCompany(ctx(), corporation(QStringLiteral("52"))));
        for (const QString& cid : {QStringLiteral("51"), QStringLiteral("52")}) {
            for (const QString& t : PeriodJournalTables()) insertMinimalRow(t, cid, QStringLiteral("00001"));
        }
        ScriptedMsgBox box;
        // Making 51 current must show no box, and the label takes the period-number form matching
        // NENDOSU 12.
        QVERIFY(testenv::MakeCompanyCurrent(QStringLiteral("51")));
        QCOMPARE(box.count(), 0);
        QCOMPARE(CurrentNendoLabel(CurrentLedgerContext()).value_or(QStringLiteral("(no row)")),
                 QStringLiteral("第 12 期"));
    }

    // The fixed clock and the database copy are created in init and released in cleanup, once per
    // test.
    std::unique_ptr<platform::FixedClock> clock_;
    std::unique_ptr<testenv::ShippedDb> db_;
};

QTEST_GUILESS_MAIN(TestCompanyStore)
#include "tst_companystore.moc"
