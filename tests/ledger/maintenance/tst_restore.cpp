// The restore from a text backup set on a copy of the shipped database: a
// round trip through the backup, a damaged set and another company's set
// refused with every table as it was.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QtTest>
#include <memory>

#include "kernel/session.h"
#include "kernel/globals.h"
#include "ledger/core/period.h"
#include "ledger/maintenance/restore.h"
#include "ledger/maintenance/textbackup.h"
#include "platform/connection.h"
#include "platform/msgbox.h"
#include "support/hostilevalues.h"
#include "support/shownoutcome.h"
#include "support/testenv.h"

using platform::ScriptedMsgBox;

namespace {

// The current company's name in the main menu's list, which the screens pass.
const QString kCompanyName = QStringLiteral("テスト商店");

int count(const QString& sql) {
    return gcnKaikei->scalar(sql)->toInt();
}

// The context of the program's connection and the session's company, as a
// screen hands it to the engine.
LedgerContext sessionContext() {
    return LedgerContext(gcnKaikei, TheSession().cid());
}

bool exec(const QString& sql, const QVariantList& params = {}) {
    if (gcnKaikei->exec(sql, params)) return true;
    qWarning() << sql << gcnKaikei->lastError().text();
    return false;
}

// Every row of every catalogued table, with its type, in a fixed order.
QStringList dump() {
    QStringList out;
    const auto tables = gcnKaikei->query(QStringLiteral("SELECT KEISIKI FROM T_BACKUP ORDER BY SEQNO"));
    for (const platform::Row& t : *tables) {
        const auto rows = gcnKaikei->query(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3").arg(t.text(0)));
        for (const platform::Row& r : *rows) {
            QString line = t.text(0);
            for (int i = 0; i < r.size(); ++i)
                line += QLatin1Char('|') + QString::fromLatin1(r.value(i).typeName()) + QLatin1Char(':') +
                        r.value(i).toString();
            out << line;
        }
    }
    return out;
}

}  // namespace

class TestRestore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        testenv::isolate();
    }

    void init() {
        db_ = testenv::ShippedDb::open();
        QVERIFY(db_);
        data_ = std::make_unique<QTemporaryDir>();
        gstrDataPath = data_->path() + QLatin1Char('/');
        gstrSoftName = QStringLiteral("Ralvek");
        SwitchSession({.cid = QStringLiteral("51")});
        addFixtureCompany();
        folder_ = data_->path() + QStringLiteral("/set/");
        QVERIFY(QDir().mkpath(folder_));
        ScriptedMsgBox box;
        QVERIFY(DataBackUp(sessionContext(), BackupKind::Chosen, kCompanyName, {}, [&] {
                    return std::optional<QString>(folder_);
                }).ok());
    }

    void cleanup() {
        db_.reset();
        data_.reset();
    }

    // Backed up, emptied, restored: every catalogued table as it was; the
    // month totals gone, the months flagged, the fiscal label from the set.
    void roundTrip() {
        const QStringList before = dump();
        for (const QString& t : {QStringLiteral("T_COMP_MAIN"), QStringLiteral("T_SIWAKE"),
                                 QStringLiteral("T_SI_MEISAI"), QStringLiteral("T_TEKIYO"),
                                 QStringLiteral("BT_KESANSYO")})
            QVERIFY(exec(QStringLiteral("DELETE FROM %1 WHERE CID = '51'").arg(t)));
        QVERIFY(exec(QStringLiteral("DELETE FROM T_KANJO")));
        QVERIFY(exec(QStringLiteral("INSERT INTO T_TUKIKAN (CID, KANKOCODE, DATEYM) VALUES ('51', '004', '2003/04')")));
        SwitchSession({.nendo = QString()});

        ScriptedMsgBox box;
        QVERIFY(testenv::ShownAsScreen(RestoreBackupSet(sessionContext(), folder_, kCompanyName)).ok());
        QCOMPARE(box.last().text, QStringLiteral("復旧処理が正しく終了しました。"));
        QCOMPARE(dump(), before);
        QCOMPARE(CurrentNendoLabel(sessionContext()).value_or(QStringLiteral("(no row)")),
                 QStringLiteral("第 12 期"));
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("SELECT count(*) FROM T_TUKIKAN WHERE CID = '51'"))->toInt(), 0);
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("SELECT CID FROM WK_COMPANY"))->toString(), QStringLiteral("51"));
    }

    // A set that cannot be read whole, or holds another company's records,
    // is refused with the file and line named, and nothing changes.
    void damagedSetsAreRefused_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");  // empty: the file cut short inside its last line
        QTest::addColumn<QString>("named");
        QTest::newRow("cut short") << "T_003.txt" << QByteArray() << "T_003.txt 2行目";
        QTest::newRow("missing quote") << "T_010.txt" << QByteArray("\"51\",\"001\",\"a\r\n\"51\",\"002\r\n")
                                       << "T_010.txt 1行目";
        QTest::newRow("column count") << "T_010.txt" << QByteArray("\"51\",\"001\"\r\n") << "T_010.txt 1行目";
        QTest::newRow("not CP932") << "T_010.txt" << QByteArray("\"51\",\"001\",\"\x81\x20\"\r\n")
                                   << "T_010.txt 1行目";
        QTest::newRow("other company in a later line")
            << "T_010.txt" << QByteArray("\"51\",\"001\",\"a\"\r\n\"99\",\"002\",\"b\"\r\n") << "T_010.txt 2行目";
        // Faults of an earlier kind are reported first wherever they are in
        // the file: the reading, the quoting, the company, then the values.
        QTest::newRow("quoting fault after a refused value")
            << "T_010.txt" << QByteArray("\"51\",\"001\",\"a\tb\"\r\n\"51\",\"002\r\n") << "T_010.txt 2行目";
        QTest::newRow("other company after a refused value")
            << "T_010.txt" << QByteArray("\"51\",\"001\",\"a\tb\"\r\n\"99\",\"002\",\"b\"\r\n") << "T_010.txt 2行目";
        QTest::newRow("not CP932 after a quoting fault")
            << "T_010.txt" << QByteArray("\"51\",\"001\r\n\"51\",\"002\",\"\x81\x20\"\r\n") << "T_010.txt 2行目";
        QTest::newRow("line repeating a key")
            << "T_010.txt" << QByteArray("\"51\",\"001\",\"a\"\r\n\"51\",\"001\",\"b\"\r\n")
            << "T_010.txt 2行目 CID, TEKINO: 前の行と同じキーの行です(重複)。";
        QTest::newRow("other company's set") << "T_002.txt" << QByteArray() << "T_002.txt";
        QTest::newRow("file missing") << "T_023.txt" << QByteArray() << "";
        // Opening a FIFO would wait for a writer, the transaction open.
        QTest::newRow("a FIFO at a file's name") << "T_005.txt" << QByteArray() << "T_005.txt";
        QTest::newRow("a folder at a file's name") << "T_006.txt" << QByteArray() << "T_006.txt";
    }
    void damagedSetsAreRefused() {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, named);
        const QString path = folder_ + file;
        if (QTest::currentDataTag() == QByteArray("file missing")) {
            QVERIFY(QFile::remove(path));
        } else if (QTest::currentDataTag() == QByteArray("a FIFO at a file's name")) {
            QVERIFY(QFile::remove(path));
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            ::alarm(60);  // a restore that waits on the FIFO ends the test
        } else if (QTest::currentDataTag() == QByteArray("a folder at a file's name")) {
            QVERIFY(QFile::remove(path) && QDir().mkdir(path));
        } else if (QTest::currentDataTag() == QByteArray("other company's set")) {
            SwitchSession({.cid = QStringLiteral("99")});
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            if (content.isEmpty()) {
                QVERIFY(f.size() > 10);
                QVERIFY(f.resize(f.size() * 3 / 4));
            } else {
                QVERIFY(f.resize(0));
                f.write(content);
            }
        }
        const QStringList before = dump();
        ScriptedMsgBox box;
        QVERIFY(!testenv::ShownAsScreen(RestoreBackupSet(sessionContext(), folder_, kCompanyName)).ok());
        ::alarm(0);
        QCOMPARE(box.count(), 1);
        QVERIFY2(box.last().text.contains(named), qPrintable(box.last().text));
        QCOMPARE(dump(), before);
    }

    // A file of the set that is a link to a file elsewhere is read through it.
    void linkToAFileIsFollowed() {
        const QString elsewhere = data_->path() + QStringLiteral("/T_010.txt");
        QVERIFY(QFile::rename(folder_ + QStringLiteral("T_010.txt"), elsewhere));
        QVERIFY(QFile::link(elsewhere, folder_ + QStringLiteral("T_010.txt")));
        const QStringList before = dump();
        QVERIFY(exec(QStringLiteral("DELETE FROM T_TEKIYO WHERE CID = '51'")));
        ScriptedMsgBox box;
        QVERIFY(RestoreBackupSet(sessionContext(), folder_, kCompanyName).ok());
        QCOMPARE(dump(), before);
    }

    // A company row whose fiscal start or end is no real day: refused before
    // anything changes, naming the file, line and column (no month or day is
    // moved to the nearest one that exists).
    void fiscalDateThatIsNoDayRefused_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("column");
        QTest::newRow("month 13 in the start") << "\"2003/04/01\"" << "\"2003/13/01\"" << "KISYU(14番目の値)";
        QTest::newRow("30 February in the end") << "\"2004/03/31\"" << "\"2004/02/30\"" << "KIMATU(15番目の値)";
        QTest::newRow("letters in the end") << "\"2004/03/31\"" << "\"2004/O3/31\"" << "KIMATU(15番目の値)";
    }
    void fiscalDateThatIsNoDayRefused() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, column);
        QFile f(folder_ + QStringLiteral("T_002.txt"));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray content = f.readAll();
        QVERIFY(content.contains(from.toLatin1()));
        content.replace(from.toLatin1(), to.toLatin1());
        QVERIFY(f.resize(0));
        f.write(content);
        f.close();
        const QStringList before = dump();
        SwitchSession({.nendo = QStringLiteral("第 12 期")});
        ScriptedMsgBox box;
        QVERIFY(!testenv::ShownAsScreen(RestoreBackupSet(sessionContext(), folder_, kCompanyName)).ok());
        QCOMPARE(box.count(), 1);
        QVERIFY2(box.last().text.contains(QStringLiteral("T_002.txt 1行目 ") + column),
                 qPrintable(box.last().text));
        QCOMPARE(dump(), before);
        QCOMPARE(TheSession().nendo(), QStringLiteral("第 12 期"));
    }

    // A journal line no daily entry could have posted: its month not that of
    // its day, or its day outside the restored company's input range
    // (2003/04/01 to 2004/05/31). Refused naming the file, line and column,
    // with nothing changed; the range's last day is taken.
    void misplacedLineRefused_data() {
        QTest::addColumn<QString>("dayAndMonth");
        QTest::addColumn<QString>("column");  // empty: restored
        QTest::newRow("month of another year") << "\"2003/04/01\",\"2099/01\"" << "DATEYM";
        QTest::newRow("month of the next month") << "\"2003/04/01\",\"2003/05\"" << "DATEYM";
        QTest::newRow("far past the year") << "\"2099/12/31\",\"2099/12\"" << "SIDAY";
        QTest::newRow("before the fiscal start") << "\"2003/03/31\",\"2003/03\"" << "SIDAY";
        QTest::newRow("after the input range") << "\"2004/06/01\",\"2004/06\"" << "SIDAY";
        QTest::newRow("last day of the input range") << "\"2004/05/31\",\"2004/05\"" << "";
    }
    void misplacedLineRefused() {
        QFETCH(QString, dayAndMonth);
        QFETCH(QString, column);
        QFile f(folder_ + QStringLiteral("T_004.txt"));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray content = f.readAll();
        const QByteArray stored = "\"2003/04/01\",\"2003/04\"";
        QVERIFY(content.contains(stored));
        content.replace(stored, dayAndMonth.toLatin1());
        QVERIFY(f.resize(0));
        f.write(content);
        f.close();
        QVERIFY(exec(QStringLiteral("DELETE FROM T_SI_MEISAI WHERE CID = '51'")));
        const QStringList before = dump();
        ScriptedMsgBox box;
        if (column.isEmpty()) {
            QVERIFY(RestoreBackupSet(sessionContext(), folder_, kCompanyName).ok());
            QCOMPARE(count(QStringLiteral("SELECT count(*) FROM T_SI_MEISAI WHERE SIDAY = '2004/05/31'")), 1);
            return;
        }
        QVERIFY(!testenv::ShownAsScreen(RestoreBackupSet(sessionContext(), folder_, kCompanyName)).ok());
        QCOMPARE(box.count(), 1);
        QVERIFY2(box.last().text.contains(QStringLiteral("T_004.txt 1行目 ") + column), qPrintable(box.last().text));
        QCOMPARE(dump(), before);
    }

    // A journal large enough that its indexes are dropped and built again
    // around the replacement: restored whole with its indexes, and on a
    // refusal in a later table, met while it is written, rolled back with
    // its rows and indexes.
    void largeJournal_data() {
        QTest::addColumn<bool>("laterTableFails");
        QTest::newRow("restored") << false;
        QTest::newRow("later table fails") << true;
    }
    void largeJournal() {
        QFETCH(bool, laterTableFails);
        QVERIFY(exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
            "INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, KRKOCODE, KRKIN, KSKOCODE, KSKIN, TEKIYO) "
            "SELECT printf('%05d', 10 + i / 100), printf('%03d', i % 100), '51', '2003/05/01', '2003/05', "
            "printf('%03d', i % 40), i * 10000, '004', i * 10000, '売上 ' || i FROM n")));
        ScriptedMsgBox box;
        QVERIFY(DataBackUp(sessionContext(), BackupKind::Chosen, kCompanyName, {}, [&] {
                    return std::optional<QString>(folder_);
                }).ok());
        const auto indexes = [] {
            QStringList list;
            const auto rows = gcnKaikei->query(
                QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' ORDER BY name"));
            for (const platform::Row& r : *rows) list << r.text(0) + QLatin1Char('|') + r.text(1);
            return list;
        };
        const QStringList indexesBefore = indexes();
        QVERIFY(indexesBefore.join(QLatin1Char(' ')).contains(QStringLiteral("T_SI_MEISAI_MSUM_DEBIT")));
        QVERIFY(exec(QStringLiteral("DELETE FROM T_SI_MEISAI WHERE CID = '51' AND DENCODE > '00012'")));
        const QStringList before = dump();
        const int kept = count(QStringLiteral("SELECT count(*) FROM T_SI_MEISAI WHERE CID = '51'"));
        QVERIFY(kept < 1000);
        if (laterTableFails) {
            // An opening balance given twice passes every check of its values
            // and is met on the table's key as it is written, after the
            // journal has been replaced.
            QFile f(folder_ + QStringLiteral("T_008.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("\"51\",\"004\",\"\",\"\",\"0\",\"0\",\"\",\"\",\"\",\"\",\"0\"\r\n"
                    "\"51\",\"004\",\"\",\"\",\"0\",\"0\",\"\",\"\",\"\",\"\",\"0\"\r\n");
        }
        box.clear();
        QCOMPARE(testenv::ShownAsScreen(RestoreBackupSet(sessionContext(), folder_, kCompanyName)).ok(),
                 !laterTableFails);
        QCOMPARE(indexes(), indexesBefore);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM T_SI_MEISAI WHERE CID = '51'")),
                 laterTableFails ? kept : 1501);
        if (laterTableFails) {
            QCOMPARE(dump(), before);
            // One message naming the file, the line and the key.
            QCOMPARE(box.count(), 1);
            QVERIFY2(box.last().text.contains(QStringLiteral("T_008.txt 2行目 CID, ")) &&
                         box.last().text.endsWith(QStringLiteral("前の行と同じキーの行です(重複)。")),
                     qPrintable(box.last().text));
        }
    }

    // A journal of several read blocks (quotes, commas, full-width text,
    // fractions of a yen, empty values) comes back exactly as it was; a
    // refused value in a line past the first block refuses the set with
    // nothing changed.
    void manyBlocksRoundTrip() {
        QVERIFY(exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
            "INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE, KRTRITU, KRKIN, "
            "KSKOCODE, KSKIN, TEKIYO) "
            "SELECT printf('%05d', 10 + i / 100), printf('%03d', i % 100), '51', "
            "printf('2003/%02d/%02d', 4 + i % 9, 1 + i % 28), printf('2003/%02d', 4 + i % 9), "
            "CASE WHEN i % 7 = 0 THEN NULL ELSE '1' END, printf('%03d', i % 40), (i % 5) * 0.25, "
            "i * 12345 - 600000, '004', i * 10000, "
            "CASE i % 4 WHEN 0 THEN '売上 \"特価\", ' || i WHEN 1 THEN '' WHEN 2 THEN 'ｶﾅ ' || i "
            "ELSE '\"\"' END FROM n")));
        ScriptedMsgBox box;
        QVERIFY(DataBackUp(sessionContext(), BackupKind::Chosen, kCompanyName, {}, [&] {
                    return std::optional<QString>(folder_);
                }).ok());
        QVERIFY(QFileInfo(folder_ + QStringLiteral("T_004.txt")).size() > (1 << 20));  // more than one block
        const QStringList before = dump();
        QVERIFY(exec(QStringLiteral("DELETE FROM T_SI_MEISAI WHERE CID = '51' AND DENCODE > '00050'")));
        QVERIFY(RestoreBackupSet(sessionContext(), folder_, kCompanyName).ok());
        QCOMPARE(dump(), before);

        QVERIFY(exec(QStringLiteral("DELETE FROM T_SI_MEISAI WHERE CID = '51' AND DENCODE > '00050'")));
        const QStringList shortened = dump();
        QFile f(folder_ + QStringLiteral("T_004.txt"));
        QVERIFY(f.open(QIODevice::Append));
        f.write("\"00999\",\"001\",\"51\",\"2003/02/30\",\"2003/02\",\"\",\"\",\"\",\"\",\"\",\"\",\"0\",\"0\","
                "\"0\",\"0\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"0\",\"0\",\"0\",\"0\",\"\",\"\",\"\",\"\",\"\"\r\n");
        f.close();
        box.clear();
        QVERIFY(!testenv::ShownAsScreen(RestoreBackupSet(sessionContext(), folder_, kCompanyName)).ok());
        QCOMPARE(box.count(), 1);
        QVERIFY2(box.last().text.contains(QStringLiteral("T_004.txt %1行目 SIDAY").arg(12002)), qPrintable(box.last().text));
        QCOMPARE(dump(), shortened);
    }

    // What comes in from a set is held to the rules of what is typed: every
    // hostile value is refused before anything changes, naming the file, the
    // line and (where the line could be read) the column, quoting at most 40
    // characters of the value.
    void hostileValuesRefused_data() { hostile::addRows(); }
    void hostileValuesRefused() {
        QFETCH(int, field);
        QFETCH(QByteArray, value);
        // Text and company id go into a description line, dates and amounts
        // into a voucher line; the line is added after the set's own lines.
        QString file;
        QByteArray line;
        QString column;
        switch (field) {
            case hostile::Text:
                file = QStringLiteral("T_010.txt");
                line = "\"51\",\"003\",\"" + value + "\"";
                column = QStringLiteral("TENAME(3番目の値)");
                break;
            case hostile::Company:
                file = QStringLiteral("T_010.txt");
                line = "\"" + value + "\",\"003\",\"x\"";
                break;
            case hostile::Date:
                file = QStringLiteral("T_003.txt");
                line = "\"51\",\"00003\",\"003\",\"" + value + "\",\"2003/04/03\",\"\",\"0\",\"0\",\"0\"";
                column = QStringLiteral("DENDAY(4番目の値)");
                break;
            case hostile::Amount:
                file = QStringLiteral("T_003.txt");
                line = "\"51\",\"00003\",\"003\",\"2003/04/03\",\"2003/04/03\",\"\",\"" + value + "\",\"0\",\"0\"";
                column = QStringLiteral("YDAYZAN(7番目の値)");
                break;
        }
        QFile f(folder_ + file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray content = f.readAll();
        QVERIFY(content.endsWith("\r\n"));
        const qsizetype lineNo = content.count('\n') + 1;
        f.write(line + "\r\n");
        f.close();
        // Read whole or split at its line break, these fail before a column is read.
        const QByteArray tag = QTest::currentDataTag();
        if (tag == "CR LF in text" || tag == "invalid CP932" || tag == "1 MB value") column.clear();

        const QStringList before = dump();
        ScriptedMsgBox box;
        QVERIFY(!testenv::ShownAsScreen(RestoreBackupSet(sessionContext(), folder_, kCompanyName)).ok());
        QCOMPARE(box.count(), 1);
        const QString text = box.last().text;
        QVERIFY2(text.contains(file + QStringLiteral(" %1行目").arg(lineNo)), qPrintable(text.left(300)));
        QVERIFY2(text.contains(column), qPrintable(text.left(300)));
        QVERIFY2(text.size() < 400, qPrintable(text.left(300)));
        QCOMPARE(dump(), before);
    }

    // A set that passes its checks but cannot be written (the database
    // refuses a row) is rolled back whole; the screen shows the row writer's
    // own box, then the restore's warning naming the table.
    void failedWritingReachesTheScreen_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("writerBox");  // the writer's box: its text, or how a plain box ends
        QTest::addColumn<int>("writerIcon");
        const int warning = int(platform::MsgIcon::Warning);
        QTest::newRow("a table's rows")
            << "T_TEKIYO"
            << "摘要マスタ( T_TEKIYO )のアクセス中にエラーが発生しました(WriteTekiyoTable)。" << warning;
        QTest::newRow("the company row")
            << "T_COMP_MAIN"
            << "会社情報マスタ( T_COMP_MAIN )のアクセス中にエラーが発生しました(WriteCompanyTable)。"
            << warning;
        QTest::newRow("error number in a plain box")
            << "BT_KESANSYO"
            << "refused by test(WriteBKesansyoTable)" << int(platform::MsgIcon::None);
    }
    void failedWritingReachesTheScreen() {
        QFETCH(QString, table);
        QFETCH(QString, writerBox);
        QFETCH(int, writerIcon);
        QVERIFY(exec(QStringLiteral("CREATE TRIGGER refuse_rows BEFORE INSERT ON %1 "
                                    "BEGIN SELECT RAISE(ABORT, 'refused by test'); END")
                         .arg(table)));
        const QStringList before = dump();
        ScriptedMsgBox box;
        QVERIFY(!testenv::ShownAsScreen(RestoreBackupSet(sessionContext(), folder_, kCompanyName)).ok());
        QCOMPARE(box.count(), 2);
        QVERIFY2(box.shown()[0].text.endsWith(writerBox), qPrintable(box.shown()[0].text));
        QCOMPARE(int(box.shown()[0].icon), writerIcon);
        QCOMPARE(box.last().text,
                 table + QStringLiteral("マスタのアクセス中にエラーが発生しました(write_data_to_table)。"));
        QCOMPARE(box.last().icon, platform::MsgIcon::Warning);
        for (const platform::MsgRequest& shown : box.shown()) QCOMPARE(shown.title, gstrSoftName);
        QCOMPARE(dump(), before);
    }

private:
    void addFixtureCompany() {
        QVERIFY(exec(QStringLiteral(
                         "INSERT INTO T_COMP_MAIN VALUES ('51', 'テスト商店 \"本店\"', 'ﾃｽﾄｼｮｳﾃﾝ', '123-4567', NULL, "
                         "'東京都千代田区', '1-2,3F', '03-1234-5678', '', NULL, '山田 太郎', NULL, '0', "
                         "'2003/04/01', '2004/03/31', '1', NULL, '0', 12, NULL, NULL, '2003/04', NULL, ?, "
                         "'2004/05/31', '004', 1.25)"),
                     {qint64(100000000000)}));
        QVERIFY(exec(QStringLiteral("INSERT INTO T_SIWAKE VALUES ('51', '00001', '001', '2003/04/01', "
                                    "'2003/04/01', NULL, -3205000, 15000000, 0)")));
        QVERIFY(exec(QStringLiteral("INSERT INTO T_SIWAKE VALUES ('51', '00002', '002', '2003/04/02', "
                                    "'2003/04/02', NULL, 15000000, 1, 0)")));
        QVERIFY(exec(QStringLiteral("INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, KRKIN, "
                                    "KSKIN, TEKIYO) VALUES ('00001', '001', '51', '2003/04/01', '2003/04', 12345, 12345, '現金 \"売上\", 半角ｶﾅ')")));
        QVERIFY(exec(QStringLiteral("INSERT INTO T_TEKIYO VALUES ('51', '001', '売上 \"特価\", 返品')")));
        QVERIFY(exec(QStringLiteral("INSERT INTO T_TEKIYO VALUES ('51', '002', NULL)")));
        QVERIFY(exec(QStringLiteral("INSERT INTO T_TEKIYO VALUES ('99', '001', '他社99')")));
        QVERIFY(exec(QStringLiteral("INSERT INTO BT_KESANSYO (CID, KOMOKU1, KESANDAY) "
                                    "VALUES ('51', 12345, '2003/03/31')")));
    }

    std::unique_ptr<testenv::ShippedDb> db_;
    std::unique_ptr<QTemporaryDir> data_;
    QString folder_;
};

QTEST_GUILESS_MAIN(TestRestore)
#include "tst_restore.moc"
