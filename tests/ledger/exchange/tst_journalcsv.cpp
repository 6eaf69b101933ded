// The journal CSV pair on copies of the shipped database: a round trip into
// an empty copy (commas, quotes, line ends, full-width text, fractions of a
// yen), two monthly batches imported in order, damaged or foreign pairs
// refused before anything changes, the journal table's indexes whole after
// an import or a failed one, and the line file read by Python's csv module
// with the cp932 codec.

#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "gui/common/outcomeboxes.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/core/context.h"
#include "ledger/core/dayvouchers.h"
#include "ledger/core/period.h"
#include "ledger/core/records.h"
#include "ledger/exchange/journalcsv.h"
#include "platform/connection.h"
#include "platform/msgbox.h"
#include "platform/publishedfile.h"
#include "support/hostilevalues.h"
#include "support/testenv.h"

using platform::ScriptedMsgBox;

namespace {

const QString kApril = QStringLiteral("2003年 4月");
const QString kMay = QStringLiteral("2003年 5月");

// The test's connection (the program's) and the session's company.
LedgerContext ctx() {
    return LedgerContext(gcnKaikei, TheSession().cid());
}

// The result with its messages shown as the calling screen shows them.
template <class T>
Result<T> shown(Result<T> result) {
    ShowOutcome(result.outcomes);
    return result;
}

JournalLine makeLine(const QString& code, const QString& no, const QString& day, const QString& amount,
                     const QString& tekiyo) {
    JournalLine line;
    line.denCode = code;
    line.denMeNo = no;
    line.cid = QStringLiteral("51");
    line.siDay = day;
    line.dateYm = day.left(7);
    line.sisyu = QStringLiteral("1");
    line.kr.kocode = QStringLiteral("004");
    line.ks.kocode = QStringLiteral("041");
    line.kr.aicode = line.ks.kocode;
    line.ks.aicode = line.kr.kocode;
    for (JournalSide* s : {&line.kr, &line.ks}) {
        s->bukbn = QStringLiteral("00");
        s->tkbn = QStringLiteral("5");
        s->tkocode = QStringLiteral("000");
        s->kin = s->tkinNo = Currency::fromText(amount);
    }
    line.kr.tritu = 1.5;
    line.tekiyo = tekiyo;
    return line;
}

QStringList dump(const QString& where = QString()) {
    QStringList rows;
    const auto all = gcnKaikei->query(QStringLiteral("SELECT * FROM T_SI_MEISAI ") + where +
                                      QStringLiteral(" ORDER BY CID, DENCODE, DENMENO"));
    if (!all) return {QStringLiteral("<query failed>")};
    for (const platform::Row& r : *all) {
        QStringList v;
        for (int i = 0; i < r.size(); ++i) v << r.text(i);
        rows << v.join(QLatin1Char('|'));
    }
    return rows;
}

// The journal table's indexes as the database defines them.
QStringList journalIndexes() {
    QStringList out;
    const auto rows = gcnKaikei->query(QStringLiteral(
        "SELECT name, IFNULL(sql, '') FROM sqlite_master WHERE type = 'index' AND tbl_name = 'T_SI_MEISAI' ORDER BY name"));
    if (!rows) return {QStringLiteral("<query failed>")};
    for (const platform::Row& r : *rows) out << r.text(0) + QLatin1Char(' ') + r.text(1);
    return out;
}

// The vouchers of company 51 whose balances differ from a plain sum over
// the journal: the opening cash plus what the lines dated before (YDAYZAN)
// or up to (DAYZAN) the voucher's day debit less what they credit to cash.
int wrongBalances(qint64 openingRaw) {
    const QString moved = QStringLiteral(
        "(SELECT IFNULL(SUM(CASE WHEN KRKOCODE = '004' THEN KRKIN ELSE 0 END)"
        " - SUM(CASE WHEN KSKOCODE = '004' THEN KSKIN ELSE 0 END), 0) FROM T_SI_MEISAI m"
        " WHERE m.CID = '51' AND IFNULL(m.SIDAY, '') <> '' AND m.SIDAY %1 s.DENDAY)");
    return gcnKaikei
        ->scalar(QStringLiteral("SELECT COUNT(*) FROM T_SIWAKE s WHERE s.CID = '51' AND (s.YDAYZAN <> ?1 + ") +
                     moved.arg(QLatin1Char('<')) + QStringLiteral(" OR s.DAYZAN <> ?1 + ") +
                     moved.arg(QStringLiteral("<=")) + QLatin1Char(')'),
                 {openingRaw})
        ->toInt();
}

// "day YDAYZAN DAYZAN" of company 51's vouchers (yen) in code order.
QStringList vouchers(const QString& where = QString()) {
    QStringList out;
    const auto rows = gcnKaikei->query(
        QStringLiteral("SELECT DENDAY, YDAYZAN / 10000, DAYZAN / 10000 FROM T_SIWAKE WHERE CID = '51' ") + where +
        QStringLiteral(" ORDER BY DENCODE"));
    for (const platform::Row& r : *rows) out << r.text(0) + QLatin1Char(' ') + r.text(1) + QLatin1Char(' ') + r.text(2);
    return out;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

class TestJournalCsv : public QObject {
    Q_OBJECT

    // A fresh copy with company 51 (named name) current and no journal.
    void openCompany(const QString& name) {
        db_.reset();
        db_ = testenv::ShippedDb::open();
        QVERIFY(db_);
        SwitchSession({.cid = QStringLiteral("51")});
        for (const char* t : {"T_SI_MEISAI", "T_SIWAKE", "T_COMP_MAIN", "WK_COMPANY", "T_SIMEISAI_FUKYU"})
            QVERIFY(gcnKaikei->exec(QStringLiteral("DELETE FROM ") + QLatin1String(t)));
        QVERIFY(gcnKaikei->exec(QStringLiteral("INSERT INTO T_COMP_MAIN (CID, COMPANY, KISYU, KIMATU, GKBN, NENDOSU) "
                                               "VALUES ('51', ?, '2003/04/01', '2004/03/31', '1', 1)"),
                                {name}));
        {
            platform::Transaction tx(*gcnKaikei);  // as its callers in the program run it
            QVERIFY(ResetCompanyData(ctx()));
            QVERIFY(tx.commit());
        }
    }

    void addLines(const std::vector<JournalLine>& lines) {
        platform::Transaction tx(*gcnKaikei);
        for (const JournalLine& l : lines)
            QVERIFY(WriteSiMeisaiTable(ctx(), l, QStringLiteral("T_SI_MEISAI")));
        QVERIFY(tx.commit());
    }

    // April and May lines with awkward descriptions and amounts, one line
    // without a day, and a line of another company; voucher codes leave room
    // for every day's voucher in the order of days, as the program's do.
    void addFixture() {
        addLines({makeLine("00001", "001", "2003/04/01", "1234.5678", QStringLiteral("売上, \"特価\"品")),
                  makeLine("00001", "002", "2003/04/01", "-320.5", QStringLiteral("読点、摘要，全角　ｶﾅ")),
                  makeLine("00030", "001", "2003/04/30", "0", QString()),
                  makeLine("00032", "001", "2003/05/02", "99999999.99", QStringLiteral("\"\"")),
                  makeLine("00099", "001", QString(), "10", QStringLiteral("日付なし"))});
        JournalLine other = makeLine("00001", "001", "2003/04/01", "5", QStringLiteral("他社"));
        other.cid = QStringLiteral("52");
        addLines({other});
    }

    // A second program's database beside the current one: a copy in dir
    // whose company 51 is named Ｂ社 and has one line more.
    void openSecondProgram(const QTemporaryDir& dir, std::unique_ptr<platform::Connection>& other) {
        const QString otherPath = dir.filePath(QStringLiteral("Kaikei.mdb"));
        QVERIFY(QFile::copy(db_->path(), otherPath));
        other = platform::Connection::open(otherPath);
        QVERIFY(other);
        const LedgerContext b(other.get(), QStringLiteral("51"));
        QVERIFY(other->exec(QStringLiteral("UPDATE WK_COMPANY SET COMPANY = 'Ｂ社'")));
        platform::Transaction tx(*other);
        QVERIFY(WriteSiMeisaiTable(b,
                                   makeLine("00007", "001", "2003/04/20", "42", QStringLiteral("Ｂの仕訳")),
                                   QStringLiteral("T_SI_MEISAI")));
        QVERIFY(tx.commit());
    }

private slots:
    void initTestCase() { testenv::isolate(); }
    void cleanup() { db_.reset(); }

    void roundTripIntoEmptyCopy() {
        QTemporaryDir dir;
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("送り側"));
        addFixture();
        const QStringList dated = dump(QStringLiteral("WHERE CID = '51' AND SIDAY <> ''"));
        QVERIFY(ExportJournalCsv(ctx(), dir.path(), QString()).ok());
        const QString linePath = dir.filePath(QStringLiteral("Data51_00.CSV"));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("Kaisha51_00.CSV"))));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no temporary left
        // Every dated line of the company is marked, and a second export writes them all again.
        QCOMPARE(dump(QStringLiteral("WHERE KRBUKBN = '01'")).size(), 4);
        const QByteArray first = readAll(linePath);
        QTemporaryDir again;
        QVERIFY(ExportJournalCsv(ctx(), again.path(), QString()).ok());
        QCOMPARE(ReadCsvRecords(readAll(again.filePath(QStringLiteral("Data51_00.CSV"))), 31, nullptr)->size(), 4);
        QVERIFY(first.startsWith("\"00001\",\"001\",\"51\",\"2003/04/01\",\"2003/04\",\"1\",\"004\",\"\",\"00\",\"5\","
                                 "\"000\",\"1.5\",\"0\",\"1234.5678\",\"1234.5678\","));

        openCompany(QStringLiteral("受け側"));
        addLines({makeLine("00099", "001", QString(), "10", QStringLiteral("日付なし"))});
        boxes.clear();
        QVERIFY(shown(ImportJournalCsv(ctx(), dir.path(), QString())).ok());
        QCOMPARE(boxes.last().text, QStringLiteral("取込処理が正しく終了しました"));
        QCOMPARE(dump(QStringLiteral("WHERE SIDAY <> ''")), dated);
        QCOMPARE(dump(QStringLiteral("WHERE IFNULL(SIDAY, '') = ''")).size(), 1);  // undated line stays
        // The company file's values never stay; the first voucher is dated by the first line.
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("SELECT COMPANY FROM WK_COMPANY"))->toString(),
                 QStringLiteral("受け側"));
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("SELECT DENDAY FROM T_SIWAKE WHERE CID = '51'"))->toString(),
                 QStringLiteral("2003/04/01"));
        // Importing the same pair again gives the same journal.
        QVERIFY(ImportJournalCsv(ctx(), dir.path(), QString()).ok());
        QCOMPARE(dump(QStringLiteral("WHERE SIDAY <> ''")), dated);
    }

    // A journal of several written blocks (each day's lines in the day's own
    // voucher, codes in the order of days with room for every day, as the
    // program keeps them) comes back from the pair exactly
    // as it was, and exporting the imported lines gives the same bytes.
    void manyBlocksRoundTrip() {
        QTemporaryDir dir, again;
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("送り側"));
        QVERIFY(gcnKaikei->exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
            "INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE, KRTRITU, KRKIN, "
            "KSKOCODE, KSKIN, TEKIYO) "
            "SELECT printf('%05d', 1 + (i % 9) * 31 + i % 28), printf('%03d', i / 252), '51', "
            "printf('2003/%02d/%02d', 4 + i % 9, 1 + i % 28), printf('2003/%02d', 4 + i % 9), "
            "CASE WHEN i % 7 = 0 THEN NULL ELSE '1' END, printf('%03d', i % 40), (i % 5) * 0.25, "
            "i * 12345 - 600000, '004', i * 10000, "
            "CASE i % 4 WHEN 0 THEN '売上 \"特価\", ' || i WHEN 1 THEN '' WHEN 2 THEN 'ｶﾅ ' || i "
            "ELSE '\"\"' END FROM n")));
        const QStringList dated = dump(QStringLiteral("WHERE CID = '51' AND SIDAY <> ''"));
        QVERIFY(ExportJournalCsv(ctx(), dir.path(), QString()).ok());
        const QByteArray first = readAll(dir.filePath(QStringLiteral("Data51_00.CSV")));
        QVERIFY(first.size() > (1 << 20));  // more than one block
        QCOMPARE(ReadCsvRecords(first, 31, nullptr)->size(), 12000);

        openCompany(QStringLiteral("受け側"));
        QVERIFY(ImportJournalCsv(ctx(), dir.path(), QString()).ok());
        QCOMPARE(dump(QStringLiteral("WHERE SIDAY <> ''")), dated);
        QVERIFY(ExportJournalCsv(ctx(), again.path(), QString()).ok());
        QCOMPARE(readAll(again.filePath(QStringLiteral("Data51_00.CSV"))), first);
    }

    // An export killed before each of its changes of the folder (and once
    // after its end), into a folder with an earlier pair or none: once what
    // the kill left is finished or removed (as the next import or export
    // does first), the folder holds the old pair or the new pair (or none)
    // and nothing else, never a company file of one export beside the line
    // file of another; the next export leaves the new pair and nothing else.
    void exportKilledAtEveryStep_data() {
        QTest::addColumn<bool>("earlierPair");
        QTest::newRow("over an earlier pair") << true;
        QTest::newRow("into an empty folder") << false;
    }
    void exportKilledAtEveryStep() {
        QFETCH(bool, earlierPair);
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("旧社名"));
        addFixture();
        const QString line = QStringLiteral("Data51_00.CSV"), company = QStringLiteral("Kaisha51_00.CSV");
        auto pairIn = [&](const QString& folder) {
            const QDir dir(folder);
            QMap<QString, QByteArray> files;
            for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
                files[name] = QCryptographicHash::hash(readAll(dir.filePath(name)), QCryptographicHash::Sha1);
            return files;
        };
        QTemporaryDir scratch, oldDir, newDir;
        // Exported once first, so that the lines' export mark is the same in every later file.
        QVERIFY(ExportJournalCsv(ctx(), scratch.path(), QString()).ok());
        QVERIFY(ExportJournalCsv(ctx(), oldDir.path(), QString()).ok());
        const auto oldPair = pairIn(oldDir.path());
        addLines({makeLine("00005", "001", "2003/04/15", "77", QStringLiteral("追加"))});
        QVERIFY(gcnKaikei->exec(QStringLiteral("UPDATE WK_COMPANY SET COMPANY = '新社名'")));
        QVERIFY(ExportJournalCsv(ctx(), scratch.path(), QString()).ok());
        QStringList steps;
        const JournalCsvExportOptions watched{[&](const QString& step) { steps << step; }};
        QVERIFY(ExportJournalCsv(ctx(), newDir.path(), QString(), watched).ok());
        const auto newPair = pairIn(newDir.path());
        QCOMPARE(newPair.keys(), (QStringList{line, company}));
        QVERIFY(newPair[line] != oldPair[line] && newPair[company] != oldPair[company]);
        QVERIFY2(steps.size() >= 4, qPrintable(steps.join('\n')));

        for (int kill = 0; kill <= steps.size(); ++kill) {
            const QString at = kill < steps.size() ? QStringLiteral("killed before ") + steps[kill]
                                                   : QStringLiteral("killed after the end");
            QTemporaryDir target;
            if (earlierPair)
                for (const QString& name : oldPair.keys())
                    QVERIFY(QFile::copy(oldDir.filePath(name), target.filePath(name)));
            QTemporaryDir records;  // the data folder's stand-in
            const pid_t child = ::fork();
            if (child == 0) {
                platform::SetPublishRecordFolder(records.path());
                int step = 0;
                const JournalCsvExportOptions killed{[&](const QString&) {
                    if (step++ == kill) ::_exit(0);
                }};
                // The child ends at the kill step or after the export; the
                // parent checks the folder it leaves.
                (void)ExportJournalCsv(ctx(), target.path(), QString(), killed);
                ::_exit(0);
            }
            int wstatus = 0;
            QCOMPARE(::waitpid(child, &wstatus, 0), child);
            QVERIFY(WIFEXITED(wstatus));

            // What the folder holds once the next start has cleaned what the
            // kill left, from the export's record (hidden files counted too).
            platform::SetPublishRecordFolder(records.path());
            QVERIFY2(platform::CleanInterruptedPublishes(CleanJournalCsvPublish), qPrintable(at));
            platform::SetPublishRecordFolder(QString());
            QVERIFY2(QDir(records.filePath(QStringLiteral(".publishing"))).isEmpty(), qPrintable(at));
            const QMap<QString, QByteArray> before = earlierPair ? oldPair : QMap<QString, QByteArray>();
            const auto found = pairIn(target.path());
            QVERIFY2(found == before || found == newPair, qPrintable(at));

            // The next export over whatever the kill left.
            QVERIFY(ExportJournalCsv(ctx(), target.path(), QString()).ok());
            QCOMPARE(pairIn(target.path()), newPair);
        }
    }

    // Not a test of its own: the export syncedInOrder traces in a child.
    void exportInChild() {
        const QString folder = qEnvironmentVariable("RALVEK_JOURNALCSV_EXPORT_TO");
        if (folder.isEmpty()) QSKIP("runs only as the child of syncedInOrder");
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("送り側"));
        addFixture();
        QVERIFY(ExportJournalCsv(ctx(), folder, QString()).ok());
    }

    // The order in which an export over an earlier pair reaches the disk, as
    // the kernel sees it: both files synced before the line file takes its
    // ready name; that name synced before the company file is renamed into
    // place; the folder synced after the line file's rename.
    void syncedInOrder() {
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        QVERIFY2(!strace.isEmpty(), "strace is needed (scripts/setup.sh installs it)");
        QTemporaryDir dir, logs;
        const QString folder = QDir(dir.path()).canonicalPath();
        for (const char* name : {"Data51_00.CSV", "Kaisha51_00.CSV"})
            writeAll(folder + u'/' + QLatin1String(name), "earlier");
        const QString log = logs.filePath(QStringLiteral("trace"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RALVEK_JOURNALCSV_EXPORT_TO"), folder);
        // A leak check cannot stop a traced program (a sanitized build).
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        child.setProcessEnvironment(env);
        child.start(strace,
                    {QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-qq"), QStringLiteral("-e"),
                     QStringLiteral("trace=fsync,fdatasync,rename,renameat,renameat2"), QStringLiteral("-o"),
                     log, QCoreApplication::applicationFilePath(), QStringLiteral("exportInChild")});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);
        const QStringList calls = QString::fromUtf8(readAll(log)).split(u'\n', Qt::SkipEmptyParts);
        const QString trace = calls.join(u'\n');
        const QRegularExpression sync(QStringLiteral("f(?:data)?sync\\(\\d+<([^>]*)>.* = 0$"));
        auto firstIndex = [&](const std::function<bool(const QString&)>& is, qsizetype from = 0) {
            for (qsizetype i = from; i < calls.size(); ++i)
                if (is(calls[i])) return i;
            return qsizetype(-1);
        };
        auto synced = [&](const QString& path, qsizetype from = 0) {
            return firstIndex(
                [&](const QString& c) {
                    const QRegularExpressionMatch m = sync.match(c);
                    return m.hasMatch() && m.captured(1) == path;
                },
                from);
        };
        // The export's own hidden names carry its tag "<process>-<random>".
        const QString tag = QStringLiteral("\\.[0-9]+-[0-9a-f]{10}");
        auto renamedTo = [&](const QString& name) {
            const QRegularExpression to(QStringLiteral("rename.*\"") +
                                        QRegularExpression::escape(folder + u'/') + name +
                                        QStringLiteral("\".* = 0$"));
            return firstIndex([&](const QString& c) { return to.match(c).hasMatch(); });
        };
        const qsizetype ready = renamedTo(QStringLiteral("\\.Data51_00\\.CSV") + tag +
                                          QStringLiteral("\\.[0-9a-f]{32}\\.ralvek-ready"));
        const qsizetype company = renamedTo(QStringLiteral("Kaisha51_00\\.CSV"));
        const qsizetype line = renamedTo(QStringLiteral("Data51_00\\.CSV"));
        QVERIFY2(ready >= 0 && ready < company && company < line, qPrintable(trace));
        for (const char* part : {"\\.Data51_00\\.CSV", "\\.Kaisha51_00\\.CSV"}) {
            const QRegularExpression partSynced(
                QStringLiteral("f(?:data)?sync\\(\\d+<") + QRegularExpression::escape(folder + u'/') +
                QLatin1String(part) + tag + QStringLiteral("\\.ralvek-part>.* = 0$"));
            const qsizetype at = firstIndex([&](const QString& c) { return partSynced.match(c).hasMatch(); });
            QVERIFY2(at >= 0 && at < ready, qPrintable(QLatin1String(part) + u'\n' + trace));
        }
        const qsizetype readySynced = synced(folder, ready);
        QVERIFY2(readySynced > ready && readySynced < company, qPrintable(trace));
        QVERIFY2(synced(folder, line) > line, qPrintable(trace));
    }

    // The clean-up of a folder (before an export or an import, and at the
    // start for a folder a killed export was writing into): a pair that an
    // export which no longer runs had brought to its ready name is put in
    // place, under this version's names and an earlier version's fixed ones,
    // but a line file whose company file was renamed only beside that same
    // file (its fingerprint in the ready name); the other files it left go,
    // and the folder's lock file a killed export left; what an export that
    // still runs holds (its writer's lock) and the user's own files stay as
    // they are.
    void cleanUpLeavesRunningExportsAlone_data() {
        QTest::addColumn<QStringList>("before");  // "name=content", "*" in front: held by a running export
        QTest::addColumn<QStringList>("after");
        const QString tag = QStringLiteral(".4242-00000000ab");
        // The ready name's mark of the company file written with the line file.
        const QString company =
            u'.' + QString::fromLatin1(
                       QCryptographicHash::hash("company", QCryptographicHash::Sha256).toHex().left(32));
        QTest::newRow("an earlier version's pair at its ready name")
            << QStringList{".Data51_00.CSV.ralvek-ready=line", ".Kaisha51_00.CSV.ralvek-part=company",
                           "Data51_00.CSV=old line", "Kaisha51_00.CSV=old company"}
            << QStringList{"Data51_00.CSV=line", "Kaisha51_00.CSV=company"};
        QTest::newRow("an earlier version's parts")
            << QStringList{".Data51_00.CSV.ralvek-part=line", ".Kaisha51_00.CSV.ralvek-part=company"}
            << QStringList{};
        QTest::newRow("a killed export's pair at its ready name")
            << QStringList{".Data51_2003年 4月.CSV" + tag + ".ralvek-ready=line",
                           ".Kaisha51_2003年 4月.CSV" + tag + ".ralvek-part=company"}
            << QStringList{"Data51_2003年 4月.CSV=line", "Kaisha51_2003年 4月.CSV=company"};
        QTest::newRow("a killed export with its company file in place")
            << QStringList{".Data51_00.CSV" + tag + company + ".ralvek-ready=line", "Kaisha51_00.CSV=company",
                           "Data51_00.CSV=old line"}
            << QStringList{"Data51_00.CSV=line", "Kaisha51_00.CSV=company"};
        QTest::newRow("a killed export's line file beside another pair")
            << QStringList{".Data51_00.CSV" + tag + company + ".ralvek-ready=line", "Kaisha51_00.CSV=other",
                           "Data51_00.CSV=other line"}
            << QStringList{"Data51_00.CSV=other line", "Kaisha51_00.CSV=other"};
        QTest::newRow("a killed export's line file, its company file gone")
            << QStringList{".Data51_00.CSV" + tag + company + ".ralvek-ready=line"} << QStringList{};
        QTest::newRow("an earlier version's tagged line file beside a company file")
            << QStringList{".Data51_00.CSV" + tag + ".ralvek-ready=line", "Kaisha51_00.CSV=company"}
            << QStringList{"Kaisha51_00.CSV=company"};
        QTest::newRow("the lock file a killed export left")
            << QStringList{".ralvek-journal-csv.lock=", "Data51_00.CSV=line", "Kaisha51_00.CSV=company"}
            << QStringList{"Data51_00.CSV=line", "Kaisha51_00.CSV=company"};
        QTest::newRow("a killed export's parts")
            << QStringList{".Data51_00.CSV" + tag + ".ralvek-part=line", ".Kaisha51_00.CSV" + tag + ".ralvek-part=c"}
            << QStringList{};
        const QStringList running{"*.Data51_00.CSV" + tag + ".ralvek-part=line",
                                  "*.Kaisha51_00.CSV" + tag + ".ralvek-part=company", "Data51_00.CSV=old"};
        QTest::newRow("a running export's parts") << running << running;
        const QStringList ready{"*.Data51_00.CSV" + tag + ".ralvek-ready=line",
                                "*.Kaisha51_00.CSV" + tag + ".ralvek-part=company"};
        QTest::newRow("a running export at its ready name") << ready << ready;
        const QStringList users{".Data51_00.CSV.bak=mine", "notes.ralvek-part=mine", ".Kaisha51_00.CSV.x.ralvek-part=mine"};
        QTest::newRow("the user's own files") << users << users;
    }
    void cleanUpLeavesRunningExportsAlone() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QTemporaryDir dir;
        std::vector<std::unique_ptr<QFile>> held;
        for (QString entry : before) {
            const bool running = entry.startsWith(u'*');
            if (running) entry.remove(0, 1);
            const qsizetype eq = entry.indexOf(u'=');
            const QString path = dir.filePath(entry.left(eq));
            writeAll(path, entry.mid(eq + 1).toUtf8());
            if (running) {
                held.push_back(std::make_unique<QFile>(path));
                QVERIFY(held.back()->open(QIODevice::ReadOnly));
                QCOMPARE(::flock(held.back()->handle(), LOCK_EX | LOCK_NB), 0);
            }
        }
        const auto folder = [&] {
            QStringList found;
            for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
                found << name + u'=' + QString::fromUtf8(readAll(dir.filePath(name)));
            return found;
        };
        QVERIFY(RecoverJournalCsvFolder(dir.path()));
        QStringList expected;
        for (const QString& entry : after) expected << (entry.startsWith(u'*') ? entry.mid(1) : entry);
        expected.sort();
        QCOMPARE(folder(), expected);
        // Once the export has ended (its lock free), its files are cleaned too.
        if (!held.empty()) {
            held.clear();
            QVERIFY(RecoverJournalCsvFolder(dir.path()));
            QVERIFY2(folder().filter(QStringLiteral(".ralvek-")).isEmpty(), qPrintable(folder().join(u'\n')));
        }
    }

    // A link or a FIFO standing at a file's name in the chosen folder is
    // replaced by the file; what a link points to, outside the folder, is
    // never written, and nothing waits on the FIFO.
    void exportNeverThroughALink_data() {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("links") << false;
        QTest::newRow("FIFOs") << true;
    }
    void exportNeverThroughALink() {
        QFETCH(bool, fifo);
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("送り側"));
        addFixture();
        QTemporaryDir dir, outside;
        for (const char* name : {"Data51_00.CSV", "Kaisha51_00.CSV"}) {
            const QString target = outside.filePath(QLatin1String(name));
            writeAll(target, "outside");
            if (fifo)
                QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QLatin1String(name))).constData(), 0600), 0);
            else
                QVERIFY(QFile::link(target, dir.filePath(QLatin1String(name))));
        }
        ::alarm(60);
        QVERIFY(ExportJournalCsv(ctx(), dir.path(), QString()).ok());
        ::alarm(0);
        for (const char* name : {"Data51_00.CSV", "Kaisha51_00.CSV"}) {
            QCOMPARE(readAll(outside.filePath(QLatin1String(name))), QByteArray("outside"));
            QVERIFY(!QFileInfo(dir.filePath(QLatin1String(name))).isSymLink());
            QVERIFY(readAll(dir.filePath(QLatin1String(name))).startsWith("\""));
        }
    }

    // Two programs (two databases, one company code) export the pair into
    // one folder at once, in every order of their steps (the start, and each
    // time one goes for the folder's lock: its clean-up's when the other's
    // files are there, each part file's making, its renames; what it does
    // under the lock no other export's renames come between):
    // an export that reports success has its own two files at the names when
    // it does; one that fails says that another export wrote into the folder
    // and names the file; at least one succeeds; the folder ends with one
    // whole pair of one export and no hidden file; only a successful export's
    // lines are marked.
    void twoExportsIntoOneFolderInEveryOrder() {
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("Ａ社"));
        addFixture();
        QTemporaryDir otherDir;
        std::unique_ptr<platform::Connection> other;
        openSecondProgram(otherDir, other);
        QVERIFY(other);
        platform::Connection* const cns[2] = {gcnKaikei, other.get()};
        // The databases' own flushes are not what this test is about (it runs some nine hundred orders).
        for (platform::Connection* cn : cns) QVERIFY(cn->exec(QStringLiteral("PRAGMA synchronous = OFF")));
        const auto unmark = [&] {
            for (platform::Connection* cn : cns)
                QVERIFY(cn->exec(QStringLiteral("UPDATE T_SI_MEISAI SET KRBUKBN = '00' WHERE CID = '51'")));
        };
        const auto marked = [&](int k) {
            return cns[k]
                ->scalar(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI WHERE KRBUKBN = '01'"))
                ->toInt();
        };
        const auto dated = [&](int k) {
            return cns[k]
                ->scalar(QStringLiteral(
                    "SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '51' AND IFNULL(SIDAY, '') <> ''"))
                ->toInt();
        };
        const QStringList names{QStringLiteral("Data51_00.CSV"), QStringLiteral("Kaisha51_00.CSV")};
        const auto pairIn = [&](const QString& folder) {
            return QStringList{readAll(folder + u'/' + names[0]), readAll(folder + u'/' + names[1])};
        };
        // Each export's own pair, written alone.
        QStringList own[2];
        for (int k : {0, 1}) {
            unmark();
            QTemporaryDir alone;
            QVERIFY(
                ExportJournalCsv(LedgerContext(cns[k], QStringLiteral("51")), alone.path(), QString()).ok());
            own[k] = pairIn(alone.path());
        }
        QVERIFY(own[0] != own[1] && own[0][1] != own[1][1]);

        // Runs both, one step at a time, the one to go where both wait told
        // by prefix (then the first); what was chosen is returned.
        struct Turns {
            std::mutex m;
            std::condition_variable cv;
            std::vector<int> prefix, taken;
            bool waiting[2] = {false, false}, done[2] = {false, false};
            int owner = -1;
            void pick() {  // with m held: once every export still running waits, one goes
                for (int t : {0, 1})
                    if (!done[t] && !waiting[t]) return;
                if (waiting[0] && waiting[1]) {
                    owner = taken.size() < prefix.size() ? prefix[taken.size()] : 0;
                    taken.push_back(owner);
                } else {
                    owner = waiting[0] ? 0 : waiting[1] ? 1 : -1;
                }
                cv.notify_all();
            }
            void step(int me) {
                std::unique_lock lock(m);
                waiting[me] = true;
                owner = -1;
                pick();
                cv.wait(lock, [&] { return owner == me; });
                waiting[me] = false;
            }
            void finish(int me) {
                std::unique_lock lock(m);
                done[me] = true;
                owner = -1;
                pick();
            }
        };
        const QRegularExpression gated(QStringLiteral("^lock "));
        std::vector<int> prefix;
        int runs = 0;
        for (;;) {
            unmark();
            QTemporaryDir target(QStringLiteral("/dev/shm/ralvek-twoexports-XXXXXX"));
            QVERIFY(target.isValid());
            Turns turns;
            turns.prefix = prefix;
            Result<Done> results[2];
            bool ownAtSuccess[2] = {false, false};
            QStringList steps[2];
            const auto exportOn = [&](int k) {
                const JournalCsvExportOptions options{[&, k](const QString& what) {
                    steps[k] << what;
                    if (gated.match(what).hasMatch()) turns.step(k);
                }};
                turns.step(k);  // the start
                results[k] = ExportJournalCsv(LedgerContext(cns[k], QStringLiteral("51")), target.path(),
                                              QString(), options);
                // Still this export's turn: the folder as it is when it reports.
                ownAtSuccess[k] = results[k].ok() && pairIn(target.path()) == own[k];
                turns.finish(k);
            };
            std::thread a(exportOn, 0), b(exportOn, 1);
            a.join();
            b.join();
            QString choices;
            for (int t : turns.taken) choices += t ? u'B' : u'A';
            const QString order =
                QStringLiteral("choices %1\nA: %2\nB: %3")
                    .arg(choices, steps[0].join(QStringLiteral(" / ")), steps[1].join(QStringLiteral(" / ")));
            QVERIFY2(results[0].ok() || results[1].ok(), qPrintable(order));
            for (int k : {0, 1}) {
                if (results[k].ok()) {
                    QVERIFY2(ownAtSuccess[k], qPrintable(order));
                    QCOMPARE(marked(k), dated(k));
                } else {
                    QVERIFY2(!results[k].outcomes.empty(), qPrintable(order));
                    const QString text = results[k].outcomes.back().message;
                    QVERIFY2(text.startsWith(QStringLiteral("別の抽出処理が同じフォルダに書き込んだため")) &&
                                 text.contains(target.path() + u'/') &&
                                 (text.contains(names[0]) || text.contains(names[1])),
                             qPrintable(order + u'\n' + text));
                    QCOMPARE(marked(k), 0);
                }
            }
            QCOMPARE(QDir(target.path())
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                     names);
            const QStringList found = pairIn(target.path());
            QVERIFY2((results[0].ok() && found == own[0]) || (results[1].ok() && found == own[1]),
                     qPrintable(order));
            ++runs;
            // The next order: the last choice of the first export made the second's.
            qsizetype i = qsizetype(turns.taken.size()) - 1;
            while (i >= 0 && turns.taken[size_t(i)] == 1) --i;
            if (i < 0) break;
            prefix.assign(turns.taken.begin(), turns.taken.begin() + i);
            prefix.push_back(1);
        }
        // Four steps each (the start, the lock for each part file's making
        // and the lock for the renames), and a fifth, the clean-up's lock, for
        // an export that starts while the other's part files are there: every
        // interleaving of them.
        QCOMPARE(runs, 82);
    }

    // An export held inside its renames (before its ready rename, the
    // company file's or the line file's) while another program's export of
    // the same pair into the same folder starts and runs freely: the other
    // waits for the folder's lock, the first puts its pair in place and
    // reports, and only then does the other put its own pair in place. Each
    // reports success with its own two files at the names, both have marked
    // their lines, and the folder ends with the later pair and nothing else.
    void exportHeldInItsRenamesWhileAnotherRuns_data() {
        QTest::addColumn<QString>("heldAt");
        for (const char* step : {"ready Data51_00.CSV", "rename Kaisha51_00.CSV", "rename Data51_00.CSV"})
            QTest::newRow(step) << QString::fromLatin1(step);
    }
    void exportHeldInItsRenamesWhileAnotherRuns() {
        using namespace std::chrono_literals;
        QFETCH(QString, heldAt);
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("Ａ社"));
        addFixture();
        QTemporaryDir otherDir;
        std::unique_ptr<platform::Connection> other;
        openSecondProgram(otherDir, other);
        QVERIFY(other);
        const LedgerContext cx[2] = {ctx(), LedgerContext(other.get(), QStringLiteral("51"))};
        const QStringList names{QStringLiteral("Data51_00.CSV"), QStringLiteral("Kaisha51_00.CSV")};
        const auto pairIn = [&](const QString& folder) {
            return QStringList{readAll(folder + u'/' + names[0]), readAll(folder + u'/' + names[1])};
        };
        const auto unmark = [&] {
            for (const LedgerContext& c : cx)
                QVERIFY(c.cn->exec(QStringLiteral("UPDATE T_SI_MEISAI SET KRBUKBN = '00' WHERE CID = '51'")));
        };
        QStringList own[2];
        for (int k : {0, 1}) {
            QTemporaryDir alone;
            QVERIFY(ExportJournalCsv(cx[k], alone.path(), QString()).ok());
            own[k] = pairIn(alone.path());
        }
        QVERIFY(own[0][1] != own[1][1]);
        unmark();

        QTemporaryDir target;
        std::mutex m;
        std::condition_variable cv;
        bool held = false, secondWaits = false, secondDone = false, firstDone = false, timedOut = false;
        Result<Done> second;
        std::thread secondThread;
        const JournalCsvExportOptions secondOptions{[&](const QString& what) {
            if (!what.startsWith(QLatin1String("lock "))) return;
            std::unique_lock lock(m);
            if (!secondWaits) {  // about to wait for the lock the first holds
                secondWaits = true;
                cv.notify_all();
            } else if (!cv.wait_for(lock, 60s, [&] { return firstDone; })) {
                timedOut = true;
            }
        }};
        const JournalCsvExportOptions firstOptions{[&](const QString& what) {
            if (held || !what.startsWith(heldAt)) return;
            held = true;
            secondThread = std::thread([&] {
                Result<Done> r = ExportJournalCsv(cx[1], target.path(), QString(), secondOptions);
                const std::lock_guard lock(m);
                second = std::move(r);
                secondDone = true;
                cv.notify_all();
            });
            // Held until the other export has ended or waits for the folder.
            std::unique_lock lock(m);
            if (!cv.wait_for(lock, 60s, [&] { return secondWaits || secondDone; })) timedOut = true;
        }};
        const Result<Done> first = ExportJournalCsv(cx[0], target.path(), QString(), firstOptions);
        QStringList atFirstEnd;
        {
            const std::lock_guard lock(m);
            atFirstEnd = pairIn(target.path());
            firstDone = true;
            cv.notify_all();
        }
        if (secondThread.joinable()) secondThread.join();
        QVERIFY(held);
        QVERIFY(!timedOut);
        QVERIFY2(first.ok(), first.outcomes.empty() ? "" : qPrintable(first.outcomes.back().message));
        QVERIFY2(second.ok(), second.outcomes.empty() ? "" : qPrintable(second.outcomes.back().message));
        QCOMPARE(atFirstEnd, own[0]);
        QCOMPARE(pairIn(target.path()), own[1]);
        QCOMPARE(QDir(target.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 names);
        for (const LedgerContext& c : cx) {
            QCOMPARE(c.cn->scalar(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '51' AND "
                                                 "IFNULL(SIDAY, '') <> '' AND KRBUKBN <> '01'"))
                         ->toInt(),
                     0);
        }
    }

    // An export killed between its two renames (its company file in place,
    // its line file at its ready name, the folder's lock file left behind)
    // while another program's export of the same pair into the folder runs:
    // the other goes on, reports success with its own pair, and nothing of
    // the killed one ends beside that pair, after the killed program's next
    // start or after an import, which takes the other's lines.
    void exportKilledBetweenItsRenamesBesideAnother_data() {
        QTest::addColumn<bool>("import");
        QTest::newRow("then the next start") << false;
        QTest::newRow("then an import") << true;
    }
    void exportKilledBetweenItsRenamesBesideAnother() {
        QFETCH(bool, import);
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("Ａ社"));
        addFixture();
        QTemporaryDir otherDir;
        std::unique_ptr<platform::Connection> other;
        openSecondProgram(otherDir, other);
        QVERIFY(other);
        addLines({makeLine("00005", "001", "2003/04/15", "77", QStringLiteral("Ａだけの仕訳")),
                  makeLine("00006", "001", "2003/04/16", "88", QStringLiteral("Ａだけの仕訳"))});
        const LedgerContext b(other.get(), QStringLiteral("51"));
        const QStringList names{QStringLiteral("Data51_00.CSV"), QStringLiteral("Kaisha51_00.CSV")};
        const auto pairIn = [&](const QString& folder) {
            return QStringList{readAll(folder + u'/' + names[0]), readAll(folder + u'/' + names[1])};
        };
        const auto linesOf = [&](platform::Connection* cn) {
            const std::optional<platform::Rows> rows = cn->query(QStringLiteral(
                "SELECT SIDAY, TEKIYO FROM T_SI_MEISAI WHERE CID = '51' AND IFNULL(SIDAY, '') <> '' "
                "ORDER BY SIDAY, TEKIYO"));
            QStringList out;
            if (!rows) return QStringList{QStringLiteral("<query failed>")};
            for (const platform::Row& r : *rows) out << r.text(0) + u' ' + r.text(1);
            return out;
        };
        QStringList own;
        {
            QTemporaryDir alone;
            QVERIFY(ExportJournalCsv(b, alone.path(), QString()).ok());
            own = pairIn(alone.path());
            QVERIFY(other->exec(QStringLiteral("UPDATE T_SI_MEISAI SET KRBUKBN = '00' WHERE CID = '51'")));
        }
        const QStringList otherLines = linesOf(other.get());
        QVERIFY(otherLines != linesOf(gcnKaikei));

        QTemporaryDir target, records;
        int held[2];
        QCOMPARE(::pipe(held), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            platform::SetPublishRecordFolder(records.path());
            const JournalCsvExportOptions killed{[&](const QString& what) {
                if (what != QLatin1String("rename Data51_00.CSV")) return;
                if (::write(held[1], "h", 1) != 1) ::_exit(1);
                for (;;) ::pause();
            }};
            (void)ExportJournalCsv(ctx(), target.path(), QString(), killed);
            ::_exit(1);
        }
        ::close(held[1]);
        char c = 0;
        const bool childHeld = ::read(held[0], &c, 1) == 1;
        ::close(held[0]);
        bool killedChild = false;
        const auto killChild = [&] {
            if (killedChild) return;
            killedChild = true;
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        };
        const auto reap = qScopeGuard(killChild);
        QVERIFY(childHeld);
        QVERIFY(QFileInfo::exists(target.filePath(names[1])));
        // The other export starts while the first still runs, which is killed
        // at the other's first step.
        const JournalCsvExportOptions options{[&](const QString&) { killChild(); }};
        const Result<Done> result = ExportJournalCsv(b, target.path(), QString(), options);
        QVERIFY(killedChild);
        QVERIFY2(result.ok(), result.outcomes.empty() ? "" : qPrintable(result.outcomes.back().message));
        QCOMPARE(pairIn(target.path()), own);

        if (import) {
            const Result<LoadedYear> imported = ImportJournalCsv(b, target.path(), QString());
            QVERIFY2(imported.ok(),
                     imported.outcomes.empty() ? "" : qPrintable(imported.outcomes.back().message));
            QCOMPARE(imported.outcomes.back().message, QStringLiteral("取込処理が正しく終了しました"));
            QCOMPARE(linesOf(other.get()), otherLines);
        } else {
            platform::SetPublishRecordFolder(records.path());
            QVERIFY(platform::CleanInterruptedPublishes(CleanJournalCsvPublish));
            platform::SetPublishRecordFolder(QString());
        }
        QCOMPARE(pairIn(target.path()), own);
        QCOMPARE(QDir(target.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 names);
    }

    // Something that is no lock file at the folder's lock name (a FIFO, a
    // folder, a link to a file that does not exist): the export and the
    // import refuse at once, naming it with the system's reason; nothing
    // waits, nothing is written through the link, no line is marked or
    // replaced, and what stands there stays.
    void somethingAtTheLockNameRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::newRow("a FIFO") << QStringLiteral("fifo") << EEXIST;
        QTest::newRow("a folder") << QStringLiteral("folder") << EISDIR;
        QTest::newRow("a link") << QStringLiteral("link") << ELOOP;
    }
    void somethingAtTheLockNameRefused() {
        QFETCH(QString, kind);
        QFETCH(int, error);
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("送り側"));
        addFixture();
        QTemporaryDir dir, outside;
        QVERIFY(ExportJournalCsv(ctx(), dir.path(), QString()).ok());
        QVERIFY(gcnKaikei->exec(QStringLiteral("UPDATE T_SI_MEISAI SET KRBUKBN = '00'")));
        const QString lock = dir.filePath(QStringLiteral(".ralvek-journal-csv.lock"));
        const QByteArray native = QFile::encodeName(lock);
        if (kind == QLatin1String("fifo")) QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        if (kind == QLatin1String("folder")) QVERIFY(QDir().mkdir(lock));
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(outside.filePath(QStringLiteral("lock")), lock));
        const auto entries = [&] {
            return QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        };
        const QStringList before = entries();
        const QStringList lines = dump();
        const QString reason = lock + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
        ::alarm(60);
        const Result<Done> exported = ExportJournalCsv(ctx(), dir.path(), QString());
        const Result<LoadedYear> imported = ImportJournalCsv(ctx(), dir.path(), QString());
        ::alarm(0);
        QVERIFY(!exported.ok() && !imported.ok());
        QCOMPARE(exported.outcomes.back().message.split(QStringLiteral("\r\n")).last(), reason);
        QCOMPARE(imported.outcomes.back().message.split(QStringLiteral("\r\n")).last(), reason);
        QCOMPARE(dump(), lines);
        QCOMPARE(entries(), before);
        QVERIFY(QDir(outside.path()).isEmpty());
    }

    // An export into a folder the system does not let it write: the usual
    // first line, then the file and the system's reason; nothing is written
    // and no line is marked. Run as root (whom permissions do not stop), the
    // folder is a read-only file system of its own.
    void exportIntoReadOnlyFolderNamesTheReason() {
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("送り側"));
        addFixture();
        QTemporaryDir dir;
        int expected = EACCES;
        bool mounted = false;
        if (::geteuid() == 0) {
            if (::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", MS_RDONLY, "size=64k") !=
                0)
                QSKIP(qPrintable(QStringLiteral("root cannot mount a read-only tmpfs here: ") +
                                 QString::fromLocal8Bit(std::strerror(errno))));
            mounted = true;
            expected = EROFS;
        } else {
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        }
        const auto unmount = qScopeGuard([&] {
            if (mounted) ::umount(QFile::encodeName(dir.path()).constData());
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        const QStringList before = dump();
        const Result<Done> result = ExportJournalCsv(ctx(), dir.path(), QString());
        QVERIFY(!result.ok());
        QCOMPARE(result.outcomes.size(), size_t(1));
        const QStringList lines = result.outcomes.front().message.split(QStringLiteral("\r\n"));
        QCOMPARE(lines,
                 (QStringList{
                     QStringLiteral("T_SI_MEISAIマスタのアクセス中にエラーが発生しました(cmdStart_Click)。"),
                     dir.path() + QStringLiteral("/Data51_00.CSV: ") +
                         QString::fromLocal8Bit(std::strerror(expected))}));
        QCOMPARE(dump(), before);
        QVERIFY(QDir(dir.path())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                    .isEmpty());
    }

    // An independent reader: Python's csv module with the cp932 codec.
    void lineFileReadByPython() {
        QTemporaryDir dir;
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("送り側"));
        addFixture();
        QStringList expected = dump(QStringLiteral("WHERE CID = '51' AND SIDAY <> ''"));
        QVERIFY(ExportJournalCsv(ctx(), dir.path(), QString()).ok());
        QProcess py;
        py.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,json,sys\n"
                                 "with open(sys.argv[1], encoding='cp932', newline='') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f)), ensure_ascii=True))"),
                  dir.filePath(QStringLiteral("Data51_00.CSV"))});
        QVERIFY(py.waitForFinished(20000));
        QCOMPARE(py.exitCode(), 0);
        const QJsonArray rows = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
        QCOMPARE(rows.size(), expected.size());
        for (int r = 0; r < rows.size(); ++r) {
            const QStringList want = expected[r].split(QLatin1Char('|'));
            const QJsonArray got = rows[r].toArray();
            QCOMPARE(got.size(), 31);
            for (int i : {0, 1, 2, 3, 29}) QCOMPARE(got[i].toString(), want[i]);
            // Amounts as decimal text, the exact Currency stored.
            QCOMPARE(Currency::fromText(got[14].toString()).raw(), want[14].toLongLong());
        }
    }

    // Two monthly exports imported in order lose nothing.
    void twoBatchesInOrder() {
        QTemporaryDir dir;
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("送り側"));
        addFixture();
        const QStringList dated = dump(QStringLiteral("WHERE CID = '51' AND SIDAY <> ''"));
        QVERIFY(ExportJournalCsv(ctx(), dir.path(), kApril).ok());
        QVERIFY(ExportJournalCsv(ctx(), dir.path(), kMay).ok());
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("Data51_2003年 4月.CSV"))));

        openCompany(QStringLiteral("受け側"));
        QVERIFY(ImportJournalCsv(ctx(), dir.path(), kApril).ok());
        QVERIFY(ImportJournalCsv(ctx(), dir.path(), kMay).ok());
        QCOMPARE(dump(QStringLiteral("WHERE SIDAY <> ''")), dated);
        // A month without a pair is refused.
        QVERIFY(!shown(ImportJournalCsv(ctx(), dir.path(), QStringLiteral("2003年 6月"))).ok());
        QCOMPARE(boxes.last().text, QStringLiteral("データが見つかりませんので、取込処理を中止します。"));
    }

    // A month's pair imported as another month: its lines lie outside the
    // month imported. Refused naming the first such line, with nothing
    // changed.
    void pairOfAnotherMonthRefused() {
        QTemporaryDir dir;
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("送り側"));
        addFixture();
        QVERIFY(ExportJournalCsv(ctx(), dir.path(), kMay).ok());
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            QVERIFY(QFile::rename(dir.filePath(name), dir.filePath(QString(name).replace(kMay, kApril))));
        const QStringList before = dump();
        boxes.clear();
        QVERIFY(!shown(ImportJournalCsv(ctx(), dir.path(), kApril)).ok());
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().text.endsWith(QStringLiteral("Data51_2003年 4月.CSV 1行目 SIDAY: "
                                                           "日付「2003/05/02」は取り込む月（2003/04）の日付ではありません。")),
                 qPrintable(boxes.last().text));
        QCOMPARE(dump(), before);
    }

    // An import that replaces most of the journal builds the table's indexes
    // again, one that replaces a small part keeps them up to date; either way,
    // and when the import fails half way, the indexes are those defined
    // before and the page cache has its own size again.
    void journalIndexesWhole_data() {
        QTest::addColumn<QString>("month");
        QTest::addColumn<int>("otherLines");  // lines of another company beside
        QTest::addColumn<bool>("fails");
        QTest::newRow("all months, alone") << QString() << 0 << false;
        QTest::newRow("a month beside many lines") << kApril << 50 << false;
        QTest::newRow("all months, alone, copy fails") << QString() << 0 << true;
        QTest::newRow("a month beside many lines, copy fails") << kApril << 50 << true;
    }
    void journalIndexesWhole() {
        QFETCH(QString, month);
        QFETCH(int, otherLines);
        QFETCH(bool, fails);
        QTemporaryDir dir;
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("送り側"));
        addFixture();
        QVERIFY(ExportJournalCsv(ctx(), dir.path(), month).ok());
        for (int i = 0; i < otherLines; ++i) {
            JournalLine other = makeLine(QStringLiteral("%1").arg(i + 10, 5, 10, QLatin1Char('0')), "001", "2003/04/02",
                                         "7", QStringLiteral("他社"));
            other.cid = QStringLiteral("52");
            addLines({other});
        }
        const QStringList indexes = journalIndexes();
        QCOMPARE(indexes.size(), 5);
        // Unmarked again, as the file holds the lines: an import gives the same journal.
        QVERIFY(gcnKaikei->exec(QStringLiteral("UPDATE T_SI_MEISAI SET KRBUKBN = '00'")));
        const QStringList before = dump();
        const qint64 cacheSize = gcnKaikei->scalar(QStringLiteral("PRAGMA cache_size"))->toLongLong();
        if (fails) {
            QVERIFY(gcnKaikei->exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.T_SI_MEISAI "
                                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        }
        QCOMPARE(ImportJournalCsv(ctx(), dir.path(), month).ok(), !fails);
        QCOMPARE(journalIndexes(), indexes);
        QCOMPARE(dump(), before);
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("PRAGMA integrity_check"))->toString(), QStringLiteral("ok"));
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("PRAGMA cache_size"))->toLongLong(), cacheSize);
    }

    // Faults of an earlier kind are reported first wherever they are in the
    // line file: a line that is no CP932, then the CSV syntax, then the
    // records' values; nothing changes.
    void faultsReportedByKind_data() {
        QTest::addColumn<QByteArray>("line1From");
        QTest::addColumn<QByteArray>("line1To");
        QTest::addColumn<QByteArray>("line3From");
        QTest::addColumn<QByteArray>("line3To");
        QTest::addColumn<QString>("message");
        QTest::newRow("syntax after a refused amount")
            << QByteArray("\"1234.5678\",") << QByteArray("\"1,234\",") << QByteArray("\"0\",") << QByteArray("")
            << "3行目: 値の数が";
        QTest::newRow("not CP932 after a syntax fault")
            << QByteArray("\"1234.5678\",") << QByteArray("") << QByteArray("\"00030\",") << QByteArray("\"\x81\x7f\",")
            << "3行目: Shift-JIS(CP932)として読めない";
    }
    void faultsReportedByKind() {
        QFETCH(QByteArray, line1From);
        QFETCH(QByteArray, line1To);
        QFETCH(QByteArray, line3From);
        QFETCH(QByteArray, line3To);
        QFETCH(QString, message);
        QTemporaryDir dir;
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("送り側"));
        addFixture();
        QVERIFY(ExportJournalCsv(ctx(), dir.path(), QString()).ok());
        const QString path = dir.filePath(QStringLiteral("Data51_00.CSV"));
        QList<QByteArray> lines = readAll(path).split('\n');
        QVERIFY(lines.size() >= 4 && lines[0].contains(line1From) && lines[2].contains(line3From));
        lines[0].replace(line1From, line1To);
        lines[2].replace(line3From, line3To);
        writeAll(path, lines.join('\n'));
        const QStringList before = dump();
        boxes.clear();
        QVERIFY(!shown(ImportJournalCsv(ctx(), dir.path(), QString())).ok());
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().text.contains(message), qPrintable(boxes.last().text));
        QCOMPARE(dump(), before);
    }

    void damagedOrForeignPairRefused_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("message");
        // Truncated within the last value, and after a complete value.
        QTest::newRow("truncated in a value") << "Data" << QByteArray("\"\"\"\"\"\",\"\"\r\n$") << QByteArray("\"\"\"\"\"\",\"") << "最後のレコードが途中で終わっています";
        QTest::newRow("truncated after a value") << "Data" << QByteArray(",\"\"\r\n$") << QByteArray(",\"\"") << "最後のレコードが途中で終わっています";
        QTest::newRow("value missing") << "Data" << QByteArray("\"1.5\",") << QByteArray("") << "1行目: 値の数が30個です";
        QTest::newRow("not CP932") << "Data" << QByteArray("\"00001\",\"002\"") << QByteArray("\"00001\",\"\x81\x7f\"") << "2行目: Shift-JIS(CP932)として読めない";
        QTest::newRow("amount no number") << "Data" << QByteArray("\"1234.5678\",") << QByteArray("\"1,234\",") << "数値ではありません";
        QTest::newRow("line repeating a voucher's line") << "Data" << QByteArray("\"00001\",\"002\"") << QByteArray("\"00001\",\"001\"") << "2行目 DENCODE, DENMENO: 伝票コード「00001」行番号「001」の行が前の行と重複しています。";
        QTest::newRow("line of another company") << "Data" << QByteArray("\"2003/05/02\"") << QByteArray("\"2003/05/02\"") << "";
        QTest::newRow("company file of another company") << "Kaisha" << QByteArray("^\"51\"") << QByteArray("\"52\"") << "他の会社（会社コード 52）";
        QTest::newRow("empty company file") << "Kaisha" << QByteArray(".*") << QByteArray("") << "File is NULL";
        // Opening a FIFO would wait for a writer.
        QTest::newRow("a FIFO at the line file's name")
            << "Data" << QByteArray("<fifo>") << QByteArray() << "Data51_00.CSV";
        QTest::newRow("a FIFO at the company file's name")
            << "Kaisha" << QByteArray("<fifo>") << QByteArray() << "Kaisha51_00.CSV";
    }

    // Refused pairs leave the journal, the staging table and WK_COMPANY as they were.
    void damagedOrForeignPairRefused() {
        QFETCH(QString, file);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, message);
        QTemporaryDir dir;
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("送り側"));
        addFixture();
        QVERIFY(ExportJournalCsv(ctx(), dir.path(), QString()).ok());
        const QString path = dir.filePath(file + QStringLiteral("51_00.CSV"));
        QByteArray bytes = readAll(path);
        if (QTest::currentDataTag() == QLatin1String("line of another company")) {
            const qsizetype at = bytes.indexOf("\"00032\",\"001\",\"51\"");
            QVERIFY(at > 0);
            bytes.replace(at, 18, "\"00032\",\"001\",\"52\"");
            message = QStringLiteral("他の会社（会社コード 52）");
        } else if (from == "<fifo>") {
            bytes.clear();
        } else if (from == ".*") {
            bytes.clear();
        } else if (from.endsWith('$')) {
            const QByteArray tail = from.chopped(1);
            QVERIFY(bytes.endsWith(tail));
            bytes.chop(tail.size());
            bytes += to;
        } else if (from.startsWith('^')) {
            bytes.replace(0, from.size() - 1, to);
        } else {
            const qsizetype at = bytes.indexOf(from);
            QVERIFY(at >= 0);
            bytes.replace(at, from.size(), to);
        }
        if (from == "<fifo>") {
            QVERIFY(QFile::remove(path));
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            ::alarm(60);  // an import that waits on the FIFO ends the test
        } else {
            writeAll(path, bytes);
        }
        QVERIFY(gcnKaikei->exec(QStringLiteral("INSERT INTO T_SIMEISAI_FUKYU (DENCODE, DENMENO, CID) VALUES ('9', '9', '99')")));
        const QStringList before = dump();
        const QString company = gcnKaikei->scalar(QStringLiteral("SELECT COMPANY FROM WK_COMPANY"))->toString();
        boxes.clear();
        QVERIFY(!shown(ImportJournalCsv(ctx(), dir.path(), QString())).ok());
        ::alarm(0);
        QVERIFY2(boxes.last().text.contains(message), qPrintable(boxes.last().text));
        // The empty file's box keeps its own title.
        if (message == QLatin1String("File is NULL")) QCOMPARE(boxes.last().title, QStringLiteral("Warning"));
        QCOMPARE(dump(), before);
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("SELECT COUNT(*) FROM T_SIMEISAI_FUKYU"))->toInt(), 1);
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("SELECT COMPANY FROM WK_COMPANY"))->toString(), company);
    }

    // What comes in from the pair is held to the rules of what is typed:
    // every hostile value in a line is refused before anything changes,
    // naming the file, the line and the column.
    void hostileValuesRefused_data() { hostile::addRows(); }
    void hostileValuesRefused() {
        QFETCH(int, field);
        QFETCH(QByteArray, value);
        QTemporaryDir dir;
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("送り側"));
        addFixture();
        QVERIFY(ExportJournalCsv(ctx(), dir.path(), QString()).ok());
        const QString path = dir.filePath(QStringLiteral("Data51_00.CSV"));
        QByteArray bytes = readAll(path);
        QVERIFY(bytes.endsWith("\r\n"));
        const qsizetype lineNo = bytes.count('\n') + 1;

        QList<QByteArray> values;
        for (int i = 1; i <= 31; ++i) values << QByteArray();
        values[0] = "00009";
        values[1] = "001";
        values[2] = "51";
        values[3] = "2003/04/05";
        values[4] = "2003/04";
        values[14] = "1";
        values[25] = "1";
        values[29] = "x";
        const int position = field == hostile::Text ? 30 : field == hostile::Date ? 4 : field == hostile::Amount ? 15 : 3;
        values[position - 1] = value;
        for (QByteArray& v : values) v = '"' + v + '"';
        bytes += values.join(',') + "\r\n";
        writeAll(path, bytes);

        const QByteArray tag = QTest::currentDataTag();
        const QStringList columns{QString(), QStringLiteral("TEKIYO(30番目の値)"), QStringLiteral("SIDAY(4番目の値)"),
                                  QStringLiteral("KRKIN(15番目の値)")};
        QString column = field == hostile::Text     ? columns[1]
                         : field == hostile::Date   ? columns[2]
                         : field == hostile::Amount ? columns[3]
                                                    : QStringLiteral("他の会社（会社コード 99）");
        if (tag == "invalid CP932" || tag == "1 MB value") column.clear();

        const QStringList before = dump();
        const QString company = gcnKaikei->scalar(QStringLiteral("SELECT COMPANY FROM WK_COMPANY"))->toString();
        boxes.clear();
        QVERIFY(!shown(ImportJournalCsv(ctx(), dir.path(), QString())).ok());
        QCOMPARE(boxes.count(), 1);
        const QString text = boxes.last().text;
        QVERIFY2(text.contains(QStringLiteral("Data51_00.CSV %1行目").arg(lineNo)), qPrintable(text.left(300)));
        QVERIFY2(text.contains(column), qPrintable(text.left(300)));
        QVERIFY2(text.size() < 400, qPrintable(text.left(300)));
        QCOMPARE(dump(), before);
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("SELECT COMPANY FROM WK_COMPANY"))->toString(), company);
    }

    void unfitCharacterRefused_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("not in CP932") << QStringLiteral("絵文字😀");
        QTest::newRow("yen sign turns into a backslash") << QStringLiteral("単価¥100");
    }

    // A description CP932 cannot carry back unchanged: no file, no mark.
    void unfitCharacterRefused() {
        QFETCH(QString, text);
        QTemporaryDir dir;
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("送り側"));
        addLines({makeLine("00001", "001", "2003/04/01", "1", QStringLiteral("普通")),
                  makeLine("00001", "002", "2003/04/01", "1", QStringLiteral("x"))});
        // Stored by an earlier version: the writers refuse such text now.
        QVERIFY(gcnKaikei->exec(QStringLiteral("UPDATE T_SI_MEISAI SET TEKIYO = ? WHERE DENMENO = '002'"), {text}));
        QVERIFY(!shown(ExportJournalCsv(ctx(), dir.path(), QString())).ok());
        QVERIFY2(boxes.last().text.contains(QStringLiteral("で表せない文字です")), qPrintable(boxes.last().text));
        QVERIFY(QDir(dir.path()).isEmpty());
        QCOMPARE(dump(QStringLiteral("WHERE KRBUKBN = '01'")).size(), 0);
    }

    // Records read per RFC 4180, independent of the files.
    // A hand-made pair whose vouchers cover only the days with lines (a sale
    // of 1,000 on 04/01, supplies of 300 on 04/05, cash opening at 10,000):
    // every day through the last imported day gets its voucher, codes in the
    // order of days, and the cash walks from voucher to voucher. A later
    // change of the sale to 2,000 is carried to the year's end. Balances
    // checked against a plain sum over the journal.
    void handMadePairGetsEveryDayAndCarries() {
        QTemporaryDir dir, changed;
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("送り側"));
        JournalLine supplies = makeLine("00002", "001", "2003/04/05", "300", QStringLiteral("消耗品"));
        std::swap(supplies.kr.kocode, supplies.ks.kocode);
        std::swap(supplies.kr.aicode, supplies.ks.aicode);
        addLines({makeLine("00001", "001", "2003/04/01", "1000", QStringLiteral("売上")), supplies});
        QVERIFY(ExportJournalCsv(ctx(), dir.path(), QString()).ok());

        openCompany(QStringLiteral("受け側"));
        const qint64 opening = Currency::fromYen(10000).raw();
        QVERIFY(gcnKaikei->exec(QStringLiteral("DELETE FROM T_KISYUZAN WHERE CID = '51' AND KOCODE = '004'")));
        QVERIFY(gcnKaikei->exec(
            QStringLiteral("INSERT INTO T_KISYUZAN (CID, KOCODE, KISYUZAN, RATE) VALUES ('51', '004', ?, 0)"), {opening}));
        QVERIFY(ImportJournalCsv(ctx(), dir.path(), QString()).ok());
        QCOMPARE(vouchers(), QStringList({"2003/04/01 10000 11000", "2003/04/02 11000 11000", "2003/04/03 11000 11000",
                                          "2003/04/04 11000 11000", "2003/04/05 11000 10700"}));
        QCOMPARE(wrongBalances(opening), 0);

        // The rest of the year, as the daily entry makes it; then April again
        // with the sale changed.
        QVERIFY(CreateDayVouchersThrough(ctx(), QStringLiteral("2003/04/01"), QStringLiteral("2004/03/31")));
        QVERIFY(gcnKaikei->exec(QStringLiteral("UPDATE T_SI_MEISAI SET KRKIN = ?1, KRTKINNO = ?1, KSKIN = ?1,"
                                               " KSTKINNO = ?1 WHERE SIDAY = '2003/04/01'"),
                                {qint64(Currency::fromYen(2000).raw())}));
        QVERIFY(ExportJournalCsv(ctx(), changed.path(), kApril).ok());
        QVERIFY(gcnKaikei->exec(QStringLiteral("UPDATE T_SI_MEISAI SET KRKIN = 1, KSKIN = 1")));
        QVERIFY(ImportJournalCsv(ctx(), changed.path(), kApril).ok());
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("SELECT COUNT(DISTINCT DENDAY) FROM T_SIWAKE WHERE CID = '51'"))->toInt(),
                 366);
        QCOMPARE(vouchers(QStringLiteral("AND DENDAY IN ('2003/04/05', '2004/03/31')")),
                 QStringList({"2003/04/05 12000 11700", "2004/03/31 11700 11700"}));
        QCOMPARE(wrongBalances(opening), 0);
    }

    // A bank statement's day of 1,200 lines spans two vouchers of that day.
    // Its month, exported, then the company initialised and the month
    // imported: the same lines in the same vouchers, and balances that a
    // plain sum over the journal gives.
    void heavyDayRoundTrips() {
        QTemporaryDir dir;
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("送り側"));
        QVERIFY(gcnKaikei->exec(QStringLiteral("DELETE FROM T_SI_PATTERN WHERE CID = '51'")));
        QVERIFY(CreateDayVouchersThrough(ctx(), QStringLiteral("2003/04/01"), QStringLiteral("2003/05/10")));
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("SELECT MAX(DENCODE) FROM T_SIWAKE"))->toString(), QStringLiteral("00040"));
        QVERIFY(gcnKaikei->exec(QStringLiteral(
            "INSERT INTO T_SIWAKE (CID, DENCODE, DENNO, DENDAY, INDAY, KESSAN) VALUES ('51', '00041', '00041',"
            " '2003/05/10', '2003/05/10', '0')")));
        QVERIFY(CreateDayVouchersThrough(ctx(), QStringLiteral("2003/04/01"), QStringLiteral("2003/05/31")));
        QVERIFY(gcnKaikei->exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1199) "
            "INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE, KRKIN, KSKOCODE, KSKIN, TEKIYO) "
            "SELECT CASE WHEN i < 999 THEN '00040' ELSE '00041' END, printf('%03d', CASE WHEN i < 999 THEN i + 1"
            " ELSE i - 998 END), '51', '2003/05/10', '2003/05', '1', '004', (i + 1) * 10000, '121', (i + 1) * 10000,"
            " '入金 ' || i FROM n")));
        addLines({makeLine("00051", "001", "2003/05/20", "7", QStringLiteral("後の日"))});
        const QStringList may = dump(QStringLiteral("WHERE CID = '51' AND DATEYM = '2003/05'"));
        QCOMPARE(may.size(), 1201);
        QVERIFY(ExportJournalCsv(ctx(), dir.path(), kMay).ok());

        openCompany(QStringLiteral("受け側"));
        QVERIFY(shown(ImportJournalCsv(ctx(), dir.path(), kMay)).ok());
        QCOMPARE(boxes.last().text, QStringLiteral("取込処理が正しく終了しました"));
        QCOMPARE(dump(QStringLiteral("WHERE CID = '51' AND DATEYM = '2003/05'")), may);
        QCOMPARE(vouchers(QStringLiteral("AND DENDAY = '2003/05/10'")).size(), 2);
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("SELECT COUNT(*) FROM T_SIWAKE WHERE CID = '51'"))->toInt(), 51);
        QCOMPARE(wrongBalances(0), 0);
        QCOMPARE(vouchers(QStringLiteral("AND DENDAY IN ('2003/05/10', '2003/05/20')")),
                 QStringList({"2003/05/10 0 720600", "2003/05/10 0 720600", "2003/05/20 720600 720607"}));
    }

    // A year of about 300 lines whose vouchers cover only the days with
    // lines (codes 00001, 00002, ... in the order of those days), among
    // them compound entries through the sundry account, exported month by
    // month, then imported month by month into an empty company in the
    // order of the row: every line comes back (by its content) in a voucher
    // of its own day, every day of the year has its voucher, codes follow
    // the days, every voucher balances (and its sundry lines too), and the
    // cash walks from voucher to voucher.
    void monthByMonthYearComesBackWhole_data() {
        QTest::addColumn<QList<int>>("order");  // months from 0 (April)
        QTest::newRow("in order") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        QTest::newRow("reverse") << QList<int>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
        QTest::newRow("shuffled") << QList<int>{5, 0, 11, 3, 8, 1, 10, 6, 2, 9, 4, 7};
    }
    void monthByMonthYearComesBackWhole() {
        QFETCH(QList<int>, order);
        QTemporaryDir dir;
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("送り側"));
        std::vector<JournalLine> lines;
        int code = 0;
        for (int m = 0; m < 12; ++m) {
            const QDate first(2003 + (m >= 9 ? 1 : 0), (m + 3) % 12 + 1, 1);
            // Three to five days a month, the last month's on its last day.
            for (int day : {2, 9 + m % 5, 17, 23 + m % 3, m == 11 ? 31 : 28}) {
                if ((day + m) % 6 == 0 && day != 31) continue;
                const QString d = first.addDays(day - 1).toString(QStringLiteral("yyyy/MM/dd"));
                const QString c = QStringLiteral("%1").arg(++code, 5, 10, QLatin1Char('0'));
                int no = 0;
                const auto add = [&](const QString& amount, const char* debit, const char* credit) {
                    JournalLine l = makeLine(c, QStringLiteral("%1").arg(++no, 3, 10, QLatin1Char('0')), d, amount,
                                             QStringLiteral("行%1").arg(lines.size() + 1));
                    l.kr.kocode = l.ks.aicode = QString::fromLatin1(debit);
                    l.ks.kocode = l.kr.aicode = QString::fromLatin1(credit);
                    l.kr.tritu = 0;
                    lines.push_back(l);
                };
                add(QString::number(1000 + 7 * code), "004", "500");
                add(QString::number(300 + code), "740", "004");
                for (int k = 0; k < 3; ++k) add(QString::number(10 * k + code), "121", "500");
                if (code % 3 == 0) {  // a sale paid partly in cash, partly into the bank
                    add("5000", "999", "500");
                    add("3000", "004", "999");
                    add("2000", "121", "999");
                }
                if (code % 4 == 0) add("120.5", "121", "004");
            }
        }
        QVERIFY(lines.size() > 250);
        addLines(lines);
        const QStringList months = JournalCsvMonthLabels(ctx()).value_or(QStringList());
        QVERIFY(months.size() >= 12);
        for (const QString& month : months.mid(0, 12))
            QVERIFY(ExportJournalCsv(ctx(), dir.path(), month).ok());
        // The lines by their content, codes left out.
        const QString content = QStringLiteral(
            "SELECT SIDAY || '|' || KRKOCODE || '|' || KRKIN || '|' || KSKOCODE || '|' || KSKIN || '|' || TEKIYO"
            " FROM T_SI_MEISAI WHERE CID = '51' ORDER BY 1");
        const auto contents = [&] {
            QStringList out;
            for (const platform::Row& r : gcnKaikei->query(content).value_or(platform::Rows())) out << r.text(0);
            return out;
        };
        const QStringList sent = contents();
        QCOMPARE(sent.size(), qsizetype(lines.size()));

        openCompany(QStringLiteral("受け側"));
        const qint64 opening = Currency::fromYen(50000).raw();
        QVERIFY(gcnKaikei->exec(QStringLiteral("DELETE FROM T_KISYUZAN WHERE CID = '51' AND KOCODE = '004'")));
        QVERIFY(gcnKaikei->exec(
            QStringLiteral("INSERT INTO T_KISYUZAN (CID, KOCODE, KISYUZAN, RATE) VALUES ('51', '004', ?, 0)"), {opening}));
        for (int m : order) {
            boxes.clear();
            const Result<LoadedYear> run = shown(ImportJournalCsv(ctx(), dir.path(), months[m]));
            QCOMPARE(boxes.last().text, QStringLiteral("取込処理が正しく終了しました"));
            QVERIFY(run.ok());
            QCOMPARE(wrongBalances(opening), 0);
        }
        QCOMPARE(contents(), sent);
        const auto count = [](const char* sql) { return gcnKaikei->scalar(QString::fromLatin1(sql))->toInt(); };
        // Every line in a voucher of its day; one voucher a day, codes in the order of days.
        QCOMPARE(count("SELECT COUNT(*) FROM T_SI_MEISAI m WHERE NOT EXISTS (SELECT 1 FROM T_SIWAKE s"
                       " WHERE s.CID = m.CID AND s.DENCODE = m.DENCODE AND s.DENDAY = m.SIDAY)"),
                 0);
        QCOMPARE(count("SELECT COUNT(DISTINCT DENDAY) FROM T_SIWAKE WHERE CID = '51'"), 366);
        QCOMPARE(count("SELECT COUNT(*) FROM T_SIWAKE WHERE CID = '51'"), 366);
        QCOMPARE(count("SELECT COUNT(*) FROM T_SIWAKE a JOIN T_SIWAKE b ON a.CID = b.CID AND a.DENCODE < b.DENCODE"
                       " AND a.DENDAY > b.DENDAY"),
                 0);
        // Every voucher balances, its sundry lines too.
        QCOMPARE(count("SELECT COUNT(*) FROM (SELECT DENCODE FROM T_SI_MEISAI WHERE CID = '51' GROUP BY DENCODE"
                       " HAVING SUM(KRKIN) <> SUM(KSKIN) OR SUM(CASE WHEN KRKOCODE = '999' THEN KRKIN ELSE 0 END)"
                       " <> SUM(CASE WHEN KSKOCODE = '999' THEN KSKIN ELSE 0 END))"),
                 0);
        // The cash chain: each voucher opens with the close of the one before.
        QCOMPARE(count("SELECT COUNT(*) FROM T_SIWAKE a JOIN T_SIWAKE b ON b.CID = a.CID"
                       " AND b.DENDAY = replace(date(replace(a.DENDAY, '/', '-'), '+1 day'), '-', '/')"
                       " WHERE a.DAYZAN <> b.YDAYZAN"),
                 0);
    }

    // Lines that no daily entry could have posted, each alone in the line
    // file of a 2003/04-2004/03 company (input range through 2004/06/30):
    // refused naming the file, line and column, nothing stored; the range's
    // last day is taken.
    void misplacedLinesRefused_data() {
        QTest::addColumn<QString>("month");  // the label imported, empty for all months
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("ym");
        QTest::addColumn<QString>("column");  // empty: imported
        QTest::newRow("month of another year") << QString() << "2003/04/10" << "2099/01" << "DATEYM";
        QTest::newRow("far past the year") << QString() << "2099/12/31" << "2099/12" << "SIDAY";
        QTest::newRow("before the fiscal start") << QString() << "2003/03/31" << "2003/03" << "SIDAY";
        QTest::newRow("a June line in April's file") << kApril << "2003/06/10" << "2003/06" << "SIDAY";
        QTest::newRow("April's month on a June day") << kApril << "2003/06/10" << "2003/04" << "DATEYM";
        QTest::newRow("last day of the input range") << QString() << "2004/06/30" << "2004/06" << "";
        QTest::newRow("day after the input range") << QString() << "2004/07/01" << "2004/07" << "SIDAY";
    }
    void misplacedLinesRefused() {
        QFETCH(QString, month);
        QFETCH(QString, day);
        QFETCH(QString, ym);
        QFETCH(QString, column);
        QTemporaryDir dir;
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("会社"));
        addLines({makeLine("00001", "001", "2003/04/10", "1500", QStringLiteral("売上"))});
        QVERIFY(ExportJournalCsv(ctx(), dir.path(), month).ok());
        const QString linePath = dir.filePath(JournalCsvLineFileName(QStringLiteral("51"), month));
        QByteArray bytes = readAll(linePath);
        QVERIFY(bytes.contains("\"2003/04/10\",\"2003/04\""));
        bytes.replace("\"2003/04/10\",\"2003/04\"", QStringLiteral("\"%1\",\"%2\"").arg(day, ym).toLatin1());
        writeAll(linePath, bytes);
        const QStringList before = dump();
        const QStringList beforeVouchers = vouchers();
        boxes.clear();
        if (column.isEmpty()) {
            QVERIFY(ImportJournalCsv(ctx(), dir.path(), month).ok());
            QCOMPARE(dump(QStringLiteral("WHERE SIDAY = '%1' AND DATEYM = '%2'").arg(day, ym)).size(), 1);
            return;
        }
        QVERIFY(!shown(ImportJournalCsv(ctx(), dir.path(), month)).ok());
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().text.contains(QFileInfo(linePath).fileName() + QStringLiteral(" 1行目 ") + column + QLatin1Char(':')),
                 qPrintable(boxes.last().text));
        QCOMPARE(dump(), before);
        QCOMPARE(vouchers(), beforeVouchers);
    }

    // A day of 999 free lines of 999,999,999,999: between two bank accounts
    // the cash does not move and the day is imported; into cash from the
    // bank the carry's sum passes what an amount holds and ends with the
    // program's message, nothing stored.
    void carryPastTheRangeRefused_data() {
        QTest::addColumn<QString>("debit");
        QTest::newRow("between two bank accounts") << "122";
        QTest::newRow("into cash") << "004";
    }
    void carryPastTheRangeRefused() {
        QFETCH(QString, debit);
        QTemporaryDir dir;
        ScriptedMsgBox boxes;
        openCompany(QStringLiteral("送り側"));
        QVERIFY(gcnKaikei->exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
            "INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE, KRKIN, KSKOCODE, KSKIN, TEKIYO) "
            "SELECT '00001', printf('%03d', i), '51', '2003/04/01', '2003/04', '1', ?, 9999999999990000, '121',"
            " 9999999999990000, '' FROM n"), {debit}));
        QVERIFY(ExportJournalCsv(ctx(), dir.path(), QString()).ok());
        openCompany(QStringLiteral("受け側"));
        const QStringList before = dump();
        boxes.clear();
        if (debit != u"004") {
            QVERIFY(ImportJournalCsv(ctx(), dir.path(), QString()).ok());
            QCOMPARE(vouchers(), QStringList{"2003/04/01 0 0"});
            return;
        }
        QVERIFY(!shown(ImportJournalCsv(ctx(), dir.path(), QString())).ok());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, QStringLiteral("金額の合計が扱える範囲を超えたため、処理を中止しました。"));
        QCOMPARE(dump(), before);
        QCOMPARE(vouchers(), QStringList());
    }

    void reader_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("result");
        QTest::newRow("quoted with comma, quote, line end") << QByteArray("\"a,b\",\"c\"\"d\",\"e\r\nf\"\r\n") << "a,b|c\"d|e\r\nf";
        QTest::newRow("unquoted and empty") << QByteArray("x,,\r\n") << "x||";
        QTest::newRow("lf only, two records") << QByteArray("\"1\",\"2\",\"3\"\n4,5,6\n") << "1|2|3;4|5|6";
        QTest::newRow("no final line end") << QByteArray("\"1\",\"2\",\"3\"") << "!1行目: 最後のレコード";
        QTest::newRow("open quote") << QByteArray("\"1\",\"2\",\"3\r\n") << "!1行目: 最後のレコード";
        QTest::newRow("junk after quote") << QByteArray("\"1\"x,\"2\",\"3\"\r\n") << "!1行目: 引用符の後";
        QTest::newRow("count on second line") << QByteArray("1,2,3\r\n1,2\r\n") << "!2行目: 値の数が2個";
    }

    void reader() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, result);
        QString error;
        const auto records = ReadCsvRecords(bytes, 3, &error);
        if (result.startsWith(QLatin1Char('!'))) {
            QVERIFY(!records);
            QVERIFY2(error.startsWith(result.mid(1)), qPrintable(error));
            return;
        }
        QVERIFY2(records, qPrintable(error));
        QStringList got;
        for (const QStringList& r : *records) got << r.join(QLatin1Char('|'));
        QCOMPARE(got.join(QLatin1Char(';')), result);
    }

private:
    std::unique_ptr<testenv::ShippedDb> db_;
};

QTEST_GUILESS_MAIN(TestJournalCsv)
#include "tst_journalcsv.moc"
