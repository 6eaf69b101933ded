// The previous-year switch and the data initialisation on a copy of the
// shipped database: a closed year opened, edited and returned from (the
// current year's opening balances and cash chain follow the edit), a run
// killed while the previous year is open brought back at the next start, a
// failure at each step leaving every table as it was, and the
// initialisation touching one company only.

#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QRegularExpression>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <memory>

#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/maintenance/restore.h"
#include "ledger/maintenance/textbackup.h"
#include "ledger/yearend/previousyear.h"
#include "ledger/yearend/yearclose.h"
#include "platform/clock.h"
#include "platform/connection.h"
#include "platform/msgbox.h"
#include "support/currentcompany.h"
#include "support/failingconnection.h"
#include "support/peakmemory.h"
#include "support/shownoutcome.h"
#include "support/testenv.h"

using platform::ScriptedMsgBox;

namespace {

const QString kCid = QStringLiteral("51");
const QString kOther = QStringLiteral("52");

// The current company's name in the main menu's list, which the screens pass.
const QString kCompanyName = QStringLiteral("試験商店");

struct ChartRow {
    const char* code;
    const char* kind;   // SYORIKBN
    const char* side;   // TAIKBN
    const char* total;  // TOCODE
    qint64 opening;
};

// 004/030 assets, 150 a liability, 172/173 capital, 180 sales, 250 an
// expense; 171 carries the profit brought forward, 353 the year's result.
const ChartRow kChart[] = {
    {"010", "1", "0", "113", 0},   {"113", "1", "0", "001", 0},   {"160", "1", "1", "176", 0},
    {"170", "1", "1", "176", 0},   {"171", "1", "1", "170", 0},   {"176", "1", "1", "002", 0},
    {"190", "1", "1", "003", 0},   {"260", "1", "0", "003", 0},   {"353", "1", "1", "003", 0},
    {"004", "0", "0", "010", 1000}, {"030", "0", "0", "010", 500}, {"150", "0", "1", "160", 400},
    {"172", "0", "1", "170", 300},  {"173", "0", "1", "170", 800}, {"180", "0", "1", "190", 0},
    {"250", "0", "0", "260", 0},
};

QVariant yen(qint64 v) { return QVariant::fromValue(Currency::fromYen(v)); }

bool exec(const QString& sql, const QVariantList& params = {}) {
    if (gcnKaikei->exec(sql, params)) return true;
    qWarning() << sql << gcnKaikei->lastError().text();
    return false;
}

QString text(const QString& sql, const QVariantList& params = {kCid}) {
    const auto v = gcnKaikei->scalar(sql, params);
    return v ? v->toString() : QStringLiteral("<failed>");
}

Currency amount(const QString& sql, const QVariantList& params = {kCid}) {
    const auto v = gcnKaikei->scalar(sql, params);
    return v ? Currency::fromVariant(*v) : Currency::fromYen(-999999);
}

// Every row of the tables the switch and the initialisation touch, and of
// the stored state, in a fixed order.
QStringList dump() {
    QStringList out;
    for (const char* t : {"T_KANJO", "T_COMP_MAIN", "WK_COMPANY", "T_SIWAKE", "T_SI_MEISAI", "T_DAY_INPUT",
                          "T_SI_PATTERN", "T_DAY_TORAN", "T_KISYUZAN", "T_HOJOKAMOKU", "T_TEKIYO", "T_TUKISIME",
                          "T_TUKISIMECHECK", "T_KESANSYO", "T_TUKIKAN", "T_TUKIHOJO", "BT_KANJO", "BT_COMP_MAIN",
                          "BT_SIWAKE", "BT_SI_MEISAI", "BT_KISYUZAN", "BT_HOJOKAMOKU", "BT_TUKISIME",
                          "BT_KESANSYO"}) {
        // Every column in the order, so that the dump is the same however
        // the rows were stored.
        const auto columns = gcnKaikei->scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info(?)"),
                                               {QLatin1String(t)});
        QStringList order;
        for (int i = 1; columns && i <= columns->toInt(); ++i) order << QString::number(i);
        const auto rows = gcnKaikei->query(
            QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(QLatin1String(t), order.join(QStringLiteral(", "))));
        if (!rows) return {QStringLiteral("<failed>")};
        for (const platform::Row& r : *rows) {
            QString line = QLatin1String(t);
            for (int i = 0; i < r.size(); ++i) line += QLatin1Char('|') + r.value(i).toString();
            out << line;
        }
    }
    out << QStringLiteral("open:") +
               PreviousYearOpenCompany(CurrentLedgerContext()).value_or(QStringLiteral("<failed>"));
    // The schema too: the journal's indexes, dropped around the bulk copies,
    // are there again after a failure as after a success.
    const auto schema = gcnKaikei->query(
        QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY type, name"));
    if (!schema) return {QStringLiteral("<failed>")};
    for (const platform::Row& r : *schema)
        out << QStringLiteral("schema|%1|%2|%3").arg(r.text(0), r.text(1), r.text(2));
    return out;
}

}  // namespace

class TestPreviousYear : public QObject {
    Q_OBJECT

    std::unique_ptr<testenv::DbCopy> copy_;
    std::unique_ptr<platform::Connection> cn_;
    std::unique_ptr<QTemporaryDir> data_;
    std::unique_ptr<platform::FixedClock> clock_;
    int voucher_ = 0;

    void connect() {
        cn_ = platform::Connection::open(copy_->path);
        QVERIFY(cn_);
        gcnKaikei = cn_.get();
    }

    void disconnect() {
        gcnKaikei = nullptr;
        cn_.reset();
    }

    void addCompany(const QString& cid) {
        for (const char* t : {"WK_COMPANY", "T_COMP_MAIN"}) {
            if (cid != kCid && QLatin1String(t) == QLatin1String("WK_COMPANY")) continue;
            QVERIFY(exec(QStringLiteral("INSERT INTO %1 (CID, COMPANY, GKBN, KANCNG, KISYU, KIMATU, KISYUM, NENDOSU)"
                                        " VALUES (?, '試験商店', '1', '0', '2009/04/01', '2010/03/31', '2009/04', 5)")
                             .arg(QLatin1String(t)),
                         {cid}));
        }
        for (const ChartRow& r : kChart)
            QVERIFY(exec(QStringLiteral("INSERT INTO T_KISYUZAN (CID, KOCODE, KMCODE, KANNAME, KISYUZAN, SIYOU,"
                                        " HOJOSET) VALUES (?, ?, ?, ?, ?, 'Y', 'N')"),
                         {cid, r.code, r.code, QStringLiteral("科目") + r.code, yen(r.opening)}));
        QVERIFY(exec(QStringLiteral("INSERT INTO T_HOJOKAMOKU VALUES (?, '030', '01', '0301', '本店口座', ?)"),
                     {cid, yen(500)}));
        QVERIFY(exec(QStringLiteral("INSERT INTO T_TUKISIME VALUES (?, '2009/00', '0', '0', '2009/04/01')"), {cid}));
        for (int m = 0; m < 12; ++m)
            QVERIFY(exec(QStringLiteral("INSERT INTO T_TUKISIME VALUES (?, ?, '0', '0', '2009/04/01')"),
                         {cid, QDate(2009, 4, 1).addMonths(m).toString(QStringLiteral("yyyy/MM"))}));
    }

    // One voucher of one line "debit.sub>credit amount" on a day, with the
    // cash balances before and after it.
    void post(const QString& cid, const QString& day, const QString& debit, const QString& credit, qint64 yen_,
              qint64 before, qint64 after) {
        ++voucher_;
        const QString code = QStringLiteral("%1").arg(voucher_, 5, 10, QLatin1Char('0'));
        QVERIFY(exec(QStringLiteral("INSERT INTO T_SIWAKE (CID, DENCODE, DENNO, DENDAY, KESSAN, YDAYZAN, DAYZAN)"
                                    " VALUES (?, ?, ?, ?, '1', ?, ?)"),
                     {cid, code, code, day, yen(before), yen(after)}));
        QVERIFY(exec(QStringLiteral("INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE,"
                                    " KRHOKOCODE, KRKIN, KSKOCODE, KSHOKOCODE, KSKIN, TEKIYO)"
                                    " VALUES (?, '001', ?, ?, ?, '1', ?, ?, ?, ?, ?, ?, '取引')"),
                     {code, cid, day, day.left(7), debit.section('.', 0, 0), debit.section('.', 1), yen(yen_),
                      credit.section('.', 0, 0), credit.section('.', 1), yen(yen_)}));
    }

    // Company 51 closed its year 2009/04-2010/03 (sales 700, expense 120 in
    // cash; 40 paid into the bank sub-account); the current year 2010/04-
    // 2011/03 has two cash vouchers chained from the carried opening cash.
    // Company 52 has the same journal, never closed.
    void sampleCompanies() {
        QVERIFY(exec(QStringLiteral("DELETE FROM T_KANJO")));
        for (const ChartRow& r : kChart)
            QVERIFY(exec(QStringLiteral("INSERT INTO T_KANJO (KOCODE, KMCODE, KANNAME, SYORIKBN, TAIKBN, TOCODE,"
                                        " SIYOU, KISYUZAN, HOJOSET) VALUES (?, ?, ?, ?, ?, ?, 'Y', ?, 'N')"),
                         {r.code, r.code, QStringLiteral("科目") + r.code, r.kind, r.side, r.total, yen(r.opening)}));
        for (const QString& cid : {kCid, kOther}) {
            for (const char* t : {"T_COMP_MAIN", "WK_COMPANY", "T_KISYUZAN", "T_HOJOKAMOKU", "T_TUKISIME",
                                  "T_SIWAKE", "T_SI_MEISAI", "T_KESANSYO"})
                QVERIFY(exec(QStringLiteral("DELETE FROM %1 WHERE CID = ?").arg(QLatin1String(t)), {cid}));
            addCompany(cid);
            post(cid, QStringLiteral("2009/04/10"), QStringLiteral("004"), QStringLiteral("180"), 700, 1000, 1700);
            post(cid, QStringLiteral("2009/06/15"), QStringLiteral("250"), QStringLiteral("004"), 120, 1700, 1580);
            post(cid, QStringLiteral("2009/09/30"), QStringLiteral("030.01"), QStringLiteral("150"), 40, 1580, 1580);
        }
        QVERIFY(exec(QStringLiteral("INSERT INTO T_KESANSYO (CID, KOMOKU1, KESANDAY) VALUES (?, ?, '2009/03/31')"),
                     {kCid, yen(9)}));
        SwitchSession({.cid = kCid});
        {
            ScriptedMsgBox box;
            const YearCloseResult r = testenv::ShownValue(CloseFiscalYear(CurrentLedgerContext(), 0));
            QVERIFY2(r.ok, qPrintable(r.failedStep));
        }
        QCOMPARE(amount(QStringLiteral("SELECT KISYUZAN FROM T_KISYUZAN WHERE CID = ? AND KOCODE = '004'")),
                 Currency::fromYen(1580));
        post(kCid, QStringLiteral("2010/04/02"), QStringLiteral("004"), QStringLiteral("180"), 11, 1580, 1591);
        post(kCid, QStringLiteral("2010/04/20"), QStringLiteral("250"), QStringLiteral("004"), 5, 1591, 1586);
    }

    QStringList chain() {
        QStringList out;
        const auto rows = gcnKaikei->query(
            QStringLiteral("SELECT DENDAY, YDAYZAN, DAYZAN FROM T_SIWAKE WHERE CID = ? ORDER BY DENDAY"), {kCid});
        for (const platform::Row& r : *rows)
            out << r.text(0) + QLatin1Char(':') + r.currency(1).toText() + QLatin1Char('>') + r.currency(2).toText();
        return out;
    }

private slots:
    void initTestCase() {
        testenv::isolate();
        gstrSoftName = QStringLiteral("Ralvek");
    }

    void init() {
        copy_ = testenv::copyShippedDatabase();
        QVERIFY(copy_);
        connect();
        data_ = std::make_unique<QTemporaryDir>();
        gstrDataPath = data_->path() + QLatin1Char('/');
        clock_ = std::make_unique<platform::FixedClock>(QDate(2010, 5, 10));
        voucher_ = 0;
        SwitchSession({.nowYear = true});
        sampleCompanies();
    }

    void cleanup() {
        clock_.reset();
        disconnect();
        copy_.reset();
        data_.reset();
    }

    // Open the closed year, raise its sales by 300 in cash, return: the
    // current year's journal is back, its opening cash and 171 are 300
    // higher, its cash chain starts from the new opening cash and runs on
    // unbroken, and the edited year is the previous year with its figures.
    void editAndReturn() {
        const QStringList other = dump().filter(QRegularExpression(QStringLiteral("\\|52\\|")));
        const auto schema = [] { return dump().filter(QRegularExpression(QStringLiteral("^schema\\|index\\|"))); };
        const QStringList schemaBefore = schema();
        QCOMPARE(schemaBefore.filter(QStringLiteral("T_SI_MEISAI_MSUM_DEBIT")).size(), 1);
        const QString currentJournal =
            text(QStringLiteral("SELECT group_concat(DENCODE || SIDAY || KRKOCODE || KSKOCODE || KRKIN, ',')"
                                " FROM (SELECT * FROM T_SI_MEISAI WHERE CID = ? ORDER BY DENCODE)"));
        {
            ScriptedMsgBox box;
            QCOMPARE(testenv::ShownValue(OpenPreviousYear(CurrentLedgerContext(), kCompanyName)),
                     PreviousYearOpening::Opened);
            QCOMPARE(box.last().text, QStringLiteral("前年度に戻りました。"));
        }
        // The program-wide flag is its caller's to set, as the screen does.
        QVERIFY(TheSession().nowYear());
        SwitchSession({.nowYear = false});
        QCOMPARE(PreviousYearOpenCompany(CurrentLedgerContext()), std::optional<QString>(kCid));
        QCOMPARE(text(QStringLiteral("SELECT KISYU || '-' || KIMATU FROM WK_COMPANY WHERE CID = ?")),
                 QStringLiteral("2009/04/01-2010/03/31"));
        QCOMPARE(schema(), schemaBefore);
        QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM T_SIWAKE WHERE CID = ?")), QStringLiteral("3"));
        QCOMPARE(amount(QStringLiteral("SELECT KISYUZAN FROM T_KANJO WHERE KOCODE = '004'"), {}),
                 Currency::fromYen(1000));
        QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM T_TUKIKAN WHERE CID = ?")), QStringLiteral("0"));
        QVERIFY(QFile::exists(gstrDataPath + QStringLiteral("Temp/試験商店_51/T_011.txt")));

        // The edit: the first sale 700 -> 1000.
        QVERIFY(exec(QStringLiteral("UPDATE T_SI_MEISAI SET KRKIN = ?, KSKIN = ? WHERE CID = ? AND SIDAY = '2009/04/10'"),
                     {yen(1000), yen(1000), kCid}));
        {
            ScriptedMsgBox box;
            QVERIFY(
                testenv::MadeCurrent(testenv::ShownValue(ReturnToCurrentYear(CurrentLedgerContext()))).ok);
            QCOMPARE(box.last().text, QStringLiteral("データが正しく復元されました。"));
        }
        QVERIFY(TheSession().nowYear());
        QCOMPARE(PreviousYearOpenCompany(CurrentLedgerContext()), std::optional<QString>(QString()));
        QCOMPARE(schema(), schemaBefore);
        QCOMPARE(text(QStringLiteral("SELECT KISYU || '-' || KIMATU FROM WK_COMPANY WHERE CID = ?")),
                 QStringLiteral("2010/04/01-2011/03/31"));
        QCOMPARE(text(QStringLiteral("SELECT group_concat(DENCODE || SIDAY || KRKOCODE || KSKOCODE || KRKIN, ',')"
                                     " FROM (SELECT * FROM T_SI_MEISAI WHERE CID = ? ORDER BY DENCODE)")),
                 currentJournal);

        const auto opening = [](const char* ko) {
            return QStringLiteral("%1/%2").arg(
                amount(QStringLiteral("SELECT KISYUZAN FROM T_KANJO WHERE KOCODE = ?"), {ko}).toText(),
                amount(QStringLiteral("SELECT KISYUZAN FROM T_KISYUZAN WHERE CID = ? AND KOCODE = ?"), {kCid, ko})
                    .toText());
        };
        QCOMPARE(opening("004"), QStringLiteral("1880/1880"));
        QCOMPARE(opening("171"), QStringLiteral("880/880"));  // 1000 - 120
        QCOMPARE(opening("030"), QStringLiteral("540/540"));
        for (const char* ko : {"353", "180", "250"}) QCOMPARE(opening(ko), QStringLiteral("0/0"));
        QCOMPARE(amount(QStringLiteral("SELECT KISYUZAN FROM T_HOJOKAMOKU WHERE CID = ? AND KANKOCODE = '030'")),
                 Currency::fromYen(540));

        QCOMPARE(chain(), (QStringList{"2010/04/02:1880>1891", "2010/04/20:1891>1886"}));

        // The edited year is kept, with its figures; its own year before's
        // figures stay in the previous-year row.
        QCOMPARE(amount(QStringLiteral("SELECT SUM(KRKIN) FROM BT_SI_MEISAI WHERE CID = ?")), Currency::fromYen(1160));
        QCOMPARE(amount(QStringLiteral("SELECT KOMOKU1 FROM T_KESANSYO WHERE CID = ?")), Currency::fromYen(2000));
        QCOMPARE(text(QStringLiteral("SELECT KESANDAY FROM T_KESANSYO WHERE CID = ?")), QStringLiteral("2010/03/31"));
        QCOMPARE(amount(QStringLiteral("SELECT KOMOKU1 FROM BT_KESANSYO WHERE CID = ?")), Currency::fromYen(9));

        // The current year's months wait for a summation and have no totals.
        QCOMPARE(text(QStringLiteral("SELECT group_concat(DISTINCT SYORIFLG || SYORIFLGH) FROM T_TUKISIME WHERE CID = ?")),
                 QStringLiteral("00"));
        QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM T_TUKIKAN WHERE CID = ?")), QStringLiteral("0"));
        QCOMPARE(dump().filter(QRegularExpression(QStringLiteral("\\|52\\|"))), other);
    }

    // The previous year exists only when it ends the day before the current
    // fiscal start.
    void noPreviousYear_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("never closed") << "DELETE FROM BT_COMP_MAIN WHERE CID = ?";
        QTest::newRow("fiscal start moved by hand")
            << "UPDATE WK_COMPANY SET KISYU = '2010/05/01' WHERE CID = ?";
    }
    void noPreviousYear() {
        QFETCH(QString, change);
        QVERIFY(exec(change, {kCid}));
        const QStringList before = dump();
        ScriptedMsgBox box;
        QCOMPARE(testenv::ShownValue(OpenPreviousYear(CurrentLedgerContext(), kCompanyName)),
                 PreviousYearOpening::NoPreviousYear);
        QCOMPARE(box.last().text, QStringLiteral("前年度のデータはありません。"));
        QCOMPARE(dump(), before);
        QVERIFY(TheSession().nowYear());
    }

    // The current year cannot be put aside (a file stands where the working
    // folder's parent belongs): the current year stays open, and says so,
    // after the backup's own failure.
    void workingCopyFails() {
        QFile blocker(gstrDataPath + QStringLiteral("Temp"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QStringList before = dump();
        ScriptedMsgBox box;
        QCOMPARE(testenv::ShownValue(OpenPreviousYear(CurrentLedgerContext(), kCompanyName)),
                 PreviousYearOpening::NotPutAside);
        QCOMPARE(box.count(), 2);
        QCOMPARE(box.shown().front().text,
                 QStringLiteral("T_BACKUPマスタのアクセス中にエラーが発生しました(DataBackUp)。\r\n") +
                     blocker.fileName() + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(ENOTDIR)));
        QCOMPARE(box.shown().front().icon, platform::MsgIcon::Warning);
        QVERIFY(box.last().text.contains(QStringLiteral("前年度には戻りませんでした")));
        QCOMPARE(dump(), before);
        QVERIFY(TheSession().nowYear());
    }

    // The copy put aside does not read back whole (a line of a file spoilt
    // on its way to disk): the switch is refused with the fault named, and
    // nothing changes, so that the return can never be stranded on it.
    void workingCopyUnreadable() {
        BackupStatus spoiling;
        spoiling.beforeStep = [](const QString& step) {
            const QRegularExpression complete(QStringLiteral("^rename (.*/part) -> "));
            const auto m = complete.match(step);
            if (!m.hasMatch()) return;
            QFile file(m.captured(1) + QStringLiteral("/T_003.txt"));
            if (file.open(QIODevice::Append)) file.write("\"only one value\"\r\n");
        };
        const QStringList before = dump();
        ScriptedMsgBox box;
        const PreviousYearOpening opened =
            testenv::ShownValue(OpenPreviousYear(CurrentLedgerContext(), kCompanyName, spoiling));
        QCOMPARE(opened, PreviousYearOpening::NotPutAside);
        QCOMPARE(box.count(), 1);
        QVERIFY2(box.last().text.startsWith(
                     QStringLiteral("本年度のデータを保存できなかったため、前年度には戻りませんでした。")),
                 qPrintable(box.last().text));
        QVERIFY2(box.last().text.contains(QStringLiteral("T_003.txt")), qPrintable(box.last().text));
        QCOMPARE(dump(), before);
        QVERIFY(TheSession().nowYear());
        QCOMPARE(PreviousYearOpenCompany(CurrentLedgerContext()), std::optional<QString>(QString()));
    }

    // A failure at any step of either direction rolls everything back: the
    // opening leaves the current year loaded, the return the previous year.
    // The step's statement (the nth with that text) fails; "commit" fails the
    // last statement before the commit.
    void failureRollsBack_data() {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("nth");
        struct Step {
            const char* name;
            const char* statement;
            int nth;
        };
        const Step opening[] = {
            {"indexes", "DROP INDEX", 1},
            {"delete", "DELETE FROM T_KANJO", 1},
            {"copy", "INSERT INTO T_KANJO (", 1},
            {"rebuild indexes", "CREATE INDEX", 1},
            {"company", "DELETE FROM WK_COMPANY", 1},
            {"month flags", "UPDATE T_TUKISIME SET SYORIFLG =", 1},
            {"totals", "DELETE FROM T_TUKIKAN WHERE CID", 1},
            {"state", "CREATE TABLE IF NOT EXISTS", 1},
            {"commit", "INSERT INTO T_PREVYEAR (CID", 1},
        };
        for (const Step& s : opening) QTest::addRow("open: %s", s.name) << "open" << s.statement << s.nth;
        // The steps the return shares with the year close come first; the
        // summation brings the totals and the month flags up to date once.
        const Step back[] = {
            {"save", "DELETE FROM BT_KANJO", 1},
            {"summation", "UPDATE T_TUKISIMECHECK SET DATEYM", 1},
            {"figures", "K.TAIKBN, M.KRRUI", 1},
            {"opening balances", "UPDATE T_KANJO AS K SET KISYUZAN", 1},
            {"sub-account balances", "UPDATE T_HOJOKAMOKU AS H SET KISYUZAN = COALESCE", 1},
            {"indexes", "DROP INDEX", 1},
            {"reload", "DELETE FROM T_SIWAKE", 1},
            {"rebuild indexes", "CREATE INDEX", 1},
            {"month flags", "UPDATE T_TUKISIME SET SYORIFLG =", 2},
            {"totals", "DELETE FROM T_TUKIHOJO WHERE CID", 2},
            {"cash", "SELECT KISYUZAN FROM T_KISYUZAN WHERE CID", 1},
            {"state", "DELETE FROM T_PREVYEAR", 1},
            {"commit", "DELETE FROM T_PREVYEAR_KESANSYO", 1},
        };
        for (const Step& s : back) QTest::addRow("return: %s", s.name) << "return" << s.statement << s.nth;
    }
    void failureRollsBack() {
        QFETCH(QString, direction);
        QFETCH(QString, statement);
        QFETCH(int, nth);
        if (direction == QLatin1String("return")) {
            ScriptedMsgBox box;
            QCOMPARE(testenv::ShownValue(OpenPreviousYear(CurrentLedgerContext(), kCompanyName)),
                     PreviousYearOpening::Opened);
            QVERIFY(exec(QStringLiteral("UPDATE T_SI_MEISAI SET KRKIN = ?, KSKIN = ? WHERE CID = ?"),
                         {yen(3), yen(3), kCid}));
        }
        const QStringList before = dump();
        const bool nowYear = TheSession().nowYear();
        ScriptedMsgBox box;
        {
            testenv::FailOnCue cue(*gcnKaikei, statement, nth);
            if (direction == QLatin1String("open"))
                QCOMPARE(testenv::ShownValue(OpenPreviousYear(CurrentLedgerContext(), kCompanyName)),
                         PreviousYearOpening::Failed);
            else
                QVERIFY(
                    !testenv::MadeCurrent(testenv::ShownValue(ReturnToCurrentYear(CurrentLedgerContext())))
                         .ok);
            QVERIFY(cue.fired());
        }
        QVERIFY(box.count() > 0);
        QVERIFY2(box.last().text.endsWith(direction == QLatin1String("open") ? QStringLiteral("(cmdPerYear_Click)")
                                                                              : QStringLiteral("(reset_now_year_data)")),
                 qPrintable(box.last().text));
        QCOMPARE(dump(), before);
        QCOMPARE(TheSession().nowYear(), nowYear);

        // Without the failure the same call goes through.
        if (direction == QLatin1String("open"))
            QCOMPARE(testenv::ShownValue(OpenPreviousYear(CurrentLedgerContext(), kCompanyName)),
                     PreviousYearOpening::Opened);
        else
            QVERIFY(
                testenv::MadeCurrent(testenv::ShownValue(ReturnToCurrentYear(CurrentLedgerContext()))).ok);
    }

    // The previous year edited to sales past what an amount holds (two
    // lines, each of the largest amount): the return ends with the overflow
    // message alone, and the previous year stays open as it was.
    void returnWithFiguresBeyondWhatAnAmountHolds() {
        {
            ScriptedMsgBox box;
            QCOMPARE(testenv::ShownValue(OpenPreviousYear(CurrentLedgerContext(), kCompanyName)),
                     PreviousYearOpening::Opened);
        }
        SwitchSession({.nowYear = false});
        const qint64 largest = Currency::kMaxEnteredYen;
        QVERIFY(exec(QStringLiteral("UPDATE T_SI_MEISAI SET KRKIN = ?, KSKIN = ? WHERE CID = ? AND SIDAY = '2009/04/10'"),
                     {yen(largest), yen(largest), kCid}));
        post(kCid, QStringLiteral("2009/05/10"), QStringLiteral("030.01"), QStringLiteral("180"), largest, 1700, 1700);
        const QStringList before = dump();
        ScriptedMsgBox box;
        QVERIFY(!testenv::MadeCurrent(testenv::ShownValue(ReturnToCurrentYear(CurrentLedgerContext()))).ok);
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().text, CurrencyOverflow::message());
        QCOMPARE(dump(), before);
        QVERIFY(!TheSession().nowYear());
        QCOMPARE(PreviousYearOpenCompany(CurrentLedgerContext()), std::optional<QString>(kCid));
    }

    // A working file damaged while the previous year is open is refused
    // before anything changes.
    void damagedWorkingFile() {
        {
            ScriptedMsgBox box;
            QCOMPARE(testenv::ShownValue(OpenPreviousYear(CurrentLedgerContext(), kCompanyName)),
                     PreviousYearOpening::Opened);
            SwitchSession({.nowYear = false});
        }
        QFile file(gstrDataPath + QStringLiteral("Temp/試験商店_51/T_004.txt"));
        QVERIFY(file.open(QIODevice::Append));
        file.write("\"broken");
        file.close();
        const QStringList before = dump();
        ScriptedMsgBox box;
        QVERIFY(!testenv::MadeCurrent(testenv::ShownValue(ReturnToCurrentYear(CurrentLedgerContext()))).ok);
        QVERIFY2(box.last().text.contains(QStringLiteral("T_004.txt")), qPrintable(box.last().text));
        QCOMPARE(dump(), before);
        QVERIFY(!TheSession().nowYear());
    }

    // The return reads the working files line by line: a large current
    // year comes back in little memory (a whole-file reader takes many
    // times the file's size).
    void largeWorkingFileInLittleMemory() {
        {
            ScriptedMsgBox box;
            QCOMPARE(testenv::ShownValue(OpenPreviousYear(CurrentLedgerContext(), kCompanyName)),
                     PreviousYearOpening::Opened);
        }
        const QString journal = gstrDataPath + QStringLiteral("Temp/試験商店_51/T_004.txt");
        // RALVEK_LARGE_SET_MB measures a larger file by hand (the limit below
        // then still holds: the memory taken does not grow with the file).
        const qint64 kBytes = qint64(qEnvironmentVariableIntValue("RALVEK_LARGE_SET_MB") > 0
                                         ? qEnvironmentVariableIntValue("RALVEK_LARGE_SET_MB")
                                         : 16)
                              << 20;
        QVERIFY(peakmemory::growSetFile(journal, 2, kBytes));  // DENMENO numbered
        qint64 fileLines = 0;
        {
            QFile f(journal);
            QVERIFY(f.open(QIODevice::ReadOnly));
            while (!f.atEnd()) fileLines += f.readLine().endsWith('\n') ? 1 : 0;
        }
        // A connection is never carried into a child process.
        disconnect();
        const auto growth = peakmemory::peakGrowthOf([this] {
            connect();
            ScriptedMsgBox box;
            return testenv::MadeCurrent(testenv::ShownValue(ReturnToCurrentYear(CurrentLedgerContext()))).ok;
        });
        connect();
        QVERIFY(growth);
        QVERIFY(growth->done);
        qInfo("peak growth %ld KiB for a %lld MiB file", growth->kib, kBytes >> 20);
        if (peakmemory::kMeasured)
            QVERIFY2(
                growth->kib < 48 * 1024,
                qPrintable(QStringLiteral("%1 KiB for a %2 MiB file").arg(growth->kib).arg(kBytes >> 20)));
        // The child's return is stored: every line of the file in the journal.
        QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = ?")).toLongLong(),
                 fileLines);
        QCOMPARE(PreviousYearOpenCompany(CurrentLedgerContext()), std::optional<QString>(QString()));
    }

    // The program is killed while the previous year is open (after an edit);
    // the next start brings the current year back with the edit carried,
    // before anything else, and nothing is lost.
    void killedWhileOpen() {
        const QString currentJournal =
            text(QStringLiteral("SELECT group_concat(DENCODE || SIDAY || KRKIN, ',')"
                                " FROM (SELECT * FROM T_SI_MEISAI WHERE CID = ? ORDER BY DENCODE)"));
        disconnect();
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The killed run: opens the previous year, edits it, dies.
            connect();
            ScriptedMsgBox box;
            if (testenv::ShownValue(OpenPreviousYear(CurrentLedgerContext(), kCompanyName)) !=
                PreviousYearOpening::Opened)
                _exit(1);
            exec(QStringLiteral("UPDATE T_SI_MEISAI SET KRKIN = ?, KSKIN = ? WHERE CID = ? AND SIDAY = '2009/04/10'"),
                 {yen(1000), yen(1000), kCid});
            raise(SIGKILL);
            _exit(2);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        // The next start.
        connect();
        SwitchSession({.nowYear = true});
        SwitchSession({.cid = QStringLiteral("無し")});
        ScriptedMsgBox box;
        QVERIFY(
            testenv::MadeCurrent(testenv::ShownValue(ReturnLeftOpenPreviousYear(CurrentLedgerContext()))).ok);
        QVERIFY(TheSession().nowYear());
        QCOMPARE(box.last().text, QStringLiteral("データが正しく復元されました。"));
        QCOMPARE(TheSession().cid(), kCid);
        QCOMPARE(PreviousYearOpenCompany(CurrentLedgerContext()), std::optional<QString>(QString()));
        QCOMPARE(text(QStringLiteral("SELECT KISYU FROM WK_COMPANY WHERE CID = ?")), QStringLiteral("2010/04/01"));
        QCOMPARE(text(QStringLiteral("SELECT group_concat(DENCODE || SIDAY || KRKIN, ',')"
                                     " FROM (SELECT * FROM T_SI_MEISAI WHERE CID = ? ORDER BY DENCODE)")),
                 currentJournal);
        QCOMPARE(amount(QStringLiteral("SELECT KISYUZAN FROM T_KISYUZAN WHERE CID = ? AND KOCODE = '004'")).toText(),
                 QStringLiteral("1880"));
        QCOMPARE(chain(), (QStringList{"2010/04/02:1880>1891", "2010/04/20:1891>1886"}));

        // A start with nothing left open changes nothing.
        const QStringList before = dump();
        QVERIFY(
            testenv::MadeCurrent(testenv::ShownValue(ReturnLeftOpenPreviousYear(CurrentLedgerContext()))).ok);
        QCOMPARE(dump(), before);
    }

    // The restore loads the current year: it clears the stored state, and
    // the current year's year-end figures (the closed year's) come back.
    void restoreClearsState() {
        const QString figures = QStringLiteral("SELECT KOMOKU1 || '|' || KOMOKU64 || '|' || KESANDAY FROM T_KESANSYO WHERE CID = ?");
        const QString closed = text(figures);
        QVERIFY(!closed.isEmpty());
        const QString set = data_->path() + QStringLiteral("/set/");
        QVERIFY(QDir().mkpath(set));
        {
            ScriptedMsgBox box;
            QVERIFY(DataBackUp(LedgerContext(gcnKaikei, TheSession().cid()), BackupKind::Chosen, kCompanyName,
                               {}, [&] { return std::optional<QString>(set); })
                        .ok());
            QCOMPARE(testenv::ShownValue(OpenPreviousYear(CurrentLedgerContext(), kCompanyName)),
                     PreviousYearOpening::Opened);
        }
        ScriptedMsgBox box;
        QVERIFY(RestoreBackupSet(LedgerContext(gcnKaikei, TheSession().cid()), set, kCompanyName).ok());
        QCOMPARE(PreviousYearOpenCompany(CurrentLedgerContext()), std::optional<QString>(QString()));
        QVERIFY(NoPreviousYearOpen(CurrentLedgerContext()));
        QCOMPARE(text(QStringLiteral("SELECT KISYU FROM WK_COMPANY WHERE CID = ?")), QStringLiteral("2010/04/01"));
        QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM T_KESANSYO WHERE CID = ?")), QStringLiteral("1"));
        QCOMPARE(text(figures), closed);
        QCOMPARE(text(QStringLiteral("SELECT KESANDAY FROM T_KESANSYO WHERE CID = ?")), QStringLiteral("2010/03/31"));
    }

    // The initialisation clears the company's journal and opening balances
    // and leaves everything else, and every other company, as it was.
    void initialisation() {
        QVERIFY(exec(QStringLiteral("UPDATE T_KISYUZAN SET RATE = 1.5 WHERE CID IN (?, ?)"), {kCid, kOther}));
        QVERIFY(exec(QStringLiteral("INSERT INTO T_DAY_TORAN (CID, KOCODE, DATEYM, KIN1) VALUES"
                                    " (?, '004', '2010/04', 5), (?, '004', '2010/04', 5)"),
                     {kCid, kOther}));
        const QStringList before = dump();
        const QStringList other = before.filter(QRegularExpression(QStringLiteral("\\|52\\|")));
        const QStringList kept = before.filter(QRegularExpression(
            QStringLiteral("^(T_COMP_MAIN|WK_COMPANY|T_SI_PATTERN|T_TEKIYO|T_DAY_INPUT|T_KESANSYO|BT_)")));
        ScriptedMsgBox box;
        QVERIFY(testenv::Shown(InitialiseCompanyData(CurrentLedgerContext(), QStringLiteral("2010/04"),
                                                     QStringLiteral("2011/03"))));
        QCOMPARE(box.last().text, QStringLiteral("初期化を終了しました。"));
        const QStringList after = dump();
        QCOMPARE(after.filter(QRegularExpression(QStringLiteral("\\|52\\|"))), other);
        QCOMPARE(after.filter(QRegularExpression(
                     QStringLiteral("^(T_COMP_MAIN|WK_COMPANY|T_SI_PATTERN|T_TEKIYO|T_DAY_INPUT|T_KESANSYO|BT_)"))),
                 kept);
        for (const char* t : {"T_SIWAKE", "T_SI_MEISAI", "T_DAY_TORAN", "T_TUKIKAN", "T_TUKIHOJO"})
            QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CID = ?").arg(QLatin1String(t))),
                     QStringLiteral("0"));
        QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM T_KANJO WHERE KISYUZAN <> 0"), {}), QStringLiteral("0"));
        QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM T_KISYUZAN WHERE CID = ? AND (KISYUZAN <> 0 OR RATE <> 0)")),
                 QStringLiteral("0"));
        QCOMPARE(text(QStringLiteral("SELECT COUNT(*) || '/' || SUM(KISYUZAN) FROM T_HOJOKAMOKU WHERE CID = ?")),
                 QStringLiteral("1/0"));
        QCOMPARE(text(QStringLiteral("SELECT MIN(DATEYM) || '-' || MAX(DATEYM) FROM T_TUKISIME WHERE CID = ?")),
                 QStringLiteral("2010/00-2011/03"));
        // The previous year can still be opened.
        QCOMPARE(testenv::ShownValue(OpenPreviousYear(CurrentLedgerContext(), kCompanyName)),
                 PreviousYearOpening::Opened);
    }

    // Each step's first statement fails ("commit": the last before the commit).
    void initialisationFails_data() {
        QTest::addColumn<QString>("statement");
        QTest::newRow("delete") << "DELETE FROM T_SIWAKE";
        QTest::newRow("zero") << "UPDATE T_KANJO SET KISYUZAN = 0";
        QTest::newRow("month list") << "DELETE FROM T_TUKISIME WHERE CID";
        QTest::newRow("commit") << "INSERT INTO T_TUKISIMECHECK";
    }
    void initialisationFails() {
        QFETCH(QString, statement);
        const QStringList before = dump();
        testenv::FailOnCue cue(*gcnKaikei, statement);
        ScriptedMsgBox box;
        QVERIFY(!testenv::Shown(InitialiseCompanyData(CurrentLedgerContext(), QStringLiteral("2010/04"),
                                                      QStringLiteral("2011/03"))));
        QVERIFY(cue.fired());
        QCOMPARE(box.last().text, QStringLiteral("マスタのアクセス中にエラーが発生しました(cmdSyokika_ClickErr)。"));
        QCOMPARE(dump(), before);
    }
};

QTEST_GUILESS_MAIN(TestPreviousYear)
#include "tst_previousyear.moc"
