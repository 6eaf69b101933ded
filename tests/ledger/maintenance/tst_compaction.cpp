// The compaction of the database file: a file with deleted rows shrinks and
// the program works on the reopened connection; a compaction that fails
// leaves the file unchanged and a connection open.

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

#include "kernel/globals.h"
#include "kernel/kaikeidb.h"
#include "ledger/maintenance/compaction.h"
#include "platform/connection.h"
#include "platform/datasource.h"
#include "platform/msgbox.h"
#include "platform/threads.h"
#include "support/shownoutcome.h"
#include "support/testenv.h"

using platform::ScriptedMsgBox;

namespace {

QByteArray hashOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

QStringList leftovers() {
    return QDir(gstrDataPath).entryList({QStringLiteral("bak_*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// A compaction of the program's connection, its messages shown as the
// calling screen shows them.
Result<> compact(const CompactionOptions& options = {}) {
    return testenv::ShownAsScreen(
        CompactKaikeiDatabase(LedgerContext(gcnKaikei, QStringLiteral("51")), options));
}

int tekiyoCount() {
    return gcnKaikei->scalar(QStringLiteral("SELECT count(*) FROM T_TEKIYO WHERE CID = '51'"))->toInt();
}

}  // namespace

class TestCompaction : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testenv::isolate(); }

    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        gstrDataPath = dir_->path() + QLatin1Char('/');
        gstrSoftName = QStringLiteral("Ralvek");
        file_ = gstrDataPath + DB_NAME;
        QVERIFY(QFile::copy(testenv::shippedDatabase(), file_));
        QFile::setPermissions(file_, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(platform::DataSources::registerSource(KaikeiDataSource()));
        QVERIFY(OpenKaikeiConnection());
        // Many rows written and most deleted again leave free pages behind.
        platform::Transaction tx(*gcnKaikei);
        for (int i = 0; i < 4000; ++i)
            QVERIFY(gcnKaikei->exec(QStringLiteral("INSERT INTO T_TEKIYO VALUES ('51', ?, ?)"),
                                    {QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), QString(200, u'摘')}));
        QVERIFY(gcnKaikei->exec(QStringLiteral("DELETE FROM T_TEKIYO WHERE CID = '51' AND TEKINO >= '0010'")));
        QVERIFY(tx.commit());
    }

    void cleanup() {
        CloseKaikeiConnection();
        dir_.reset();
    }

    void compactionShrinksTheFile() {
        const qint64 before = QFileInfo(file_).size();
        ScriptedMsgBox box;
        QVERIFY(compact());
        QCOMPARE(box.count(), 0);
        QVERIFY(QFileInfo(file_).size() < before / 2);
        QCOMPARE(QDir(gstrDataPath).entryList({QStringLiteral("*.mdb")}, QDir::Files), QStringList{DB_NAME});
        QVERIFY(gcnKaikei);
        QCOMPARE(gcnKaikei->path(), file_);
        QCOMPARE(tekiyoCount(), 10);
        QVERIFY(gcnKaikei->exec(QStringLiteral("INSERT INTO T_TEKIYO VALUES ('51', 'X', 'after')")));
        QCOMPARE(tekiyoCount(), 11);
        // The books stay readable by their owner only.
        QCOMPARE(modeOf(file_), mode_t(0600));
    }

    // No thread can start (in a child process, so that an abort fails the
    // case): the copy is synced after its check, the replaced file closed at
    // once, and the compaction succeeds.
    void compactionWithoutThreads() {
        const qint64 before = QFileInfo(file_).size();
        WaitForClosedDatabases();
        const pid_t child = ::fork();
        if (child == 0) {
            platform::threads::setThreadsAllowed(false);
            ScriptedMsgBox childBox;
            const bool compacted = compact().ok();
            ::_exit(compacted && childBox.count() == 0 && tekiyoCount() == 10 ? 0 : 3);
        }
        int wstatus = 0;
        QCOMPARE(::waitpid(child, &wstatus, 0), child);
        QVERIFY2(WIFEXITED(wstatus), "the child was ended by a signal");
        QCOMPARE(WEXITSTATUS(wstatus), 0);
        QVERIFY(QFileInfo(file_).size() < before / 2);
        CloseKaikeiConnection();
        QVERIFY(OpenKaikeiConnection());
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("PRAGMA integrity_check"))->toString(), QStringLiteral("ok"));
        QCOMPARE(tekiyoCount(), 10);
        QCOMPARE(leftovers(), QStringList());
    }

    // What a killed compaction leaves beside the file (a half-written copy,
    // its journal, a link) no longer blocks the next compaction, which
    // removes it; a link there is removed, never followed.
    void leftoversOfAKilledCompaction_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("link");
        QTest::newRow("half-written copy") << QStringList{QStringLiteral("bak_") + DB_NAME} << false;
        QTest::newRow("copy and its journal")
            << QStringList{QStringLiteral("bak_") + DB_NAME, QStringLiteral("bak_") + DB_NAME + QStringLiteral("-journal")}
            << false;
        QTest::newRow("a link at the copy's name") << QStringList() << true;
    }
    void leftoversOfAKilledCompaction() {
        QFETCH(QStringList, files);
        QFETCH(bool, link);
        for (const QString& name : files) {
            QFile f(gstrDataPath + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("SQLite format 3\0 half written");
        }
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath(QStringLiteral("outside"));
        if (link) {
            QFile f(outside);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not ours");
            f.close();
            QVERIFY(QFile::link(outside, gstrDataPath + QStringLiteral("bak_") + DB_NAME));
        }
        ScriptedMsgBox box;
        QVERIFY(compact());
        QCOMPARE(box.count(), 0);
        QCOMPARE(leftovers(), QStringList());
        QCOMPARE(tekiyoCount(), 10);
        if (link) QCOMPARE(hashOf(outside), QCryptographicHash::hash("not ours", QCryptographicHash::Sha256));
    }

    // A compaction killed before each of its steps, and once after its end:
    // after a restart the file holds the rows whole, with its mode, nothing
    // is left beside it, and the next compaction succeeds.
    void killedAtEveryStep() {
        QStringList steps;
        const CompactionOptions watched{[&](const QString& step) {
            steps << step;
            return true;
        }};
        {
            ScriptedMsgBox box;
            QVERIFY(compact(watched));
        }
        QCOMPARE(steps, QStringList({"copy", "mode", "rename", "reopen"}));
        for (int kill = 0; kill <= steps.size(); ++kill) {
            const QString at = kill < steps.size() ? QStringLiteral("killed before ") + steps[kill]
                                                   : QStringLiteral("killed after the end");
            // Rows deleted again, so that every round has something to compact.
            QVERIFY(gcnKaikei->exec(QStringLiteral("INSERT INTO T_TEKIYO VALUES ('51', 'Y', 'gone')")));
            QVERIFY(gcnKaikei->exec(QStringLiteral("DELETE FROM T_TEKIYO WHERE CID = '51' AND TEKINO = 'Y'")));
            WaitForClosedDatabases();
            const pid_t child = ::fork();
            if (child == 0) {
                ScriptedMsgBox childBox;
                int step = 0;
                // The child ends at the kill step or after the compaction; its
                // result is read from the files the parent checks.
                (void)compact({[&](const QString&) {
                    if (step++ == kill) ::_exit(0);
                    return true;
                }});
                ::_exit(0);
            }
            int wstatus = 0;
            QCOMPARE(::waitpid(child, &wstatus, 0), child);
            QVERIFY(WIFEXITED(wstatus));
            CloseKaikeiConnection();

            // The restart.
            QVERIFY2(RemoveCompactionLeftovers(file_), qPrintable(at));
            QVERIFY2(OpenKaikeiConnection(), qPrintable(at));
            QCOMPARE(leftovers(), QStringList());
            QCOMPARE(gcnKaikei->scalar(QStringLiteral("PRAGMA integrity_check"))->toString(), QStringLiteral("ok"));
            QCOMPARE(tekiyoCount(), 10);
            QCOMPARE(modeOf(file_), mode_t(0600));
            ScriptedMsgBox box;
            QVERIFY2(compact(), qPrintable(at));
            QCOMPARE(box.count(), 0);
        }
    }

    // The copy cannot be written (a folder stands at its name), is damaged
    // after its writing, or cannot replace the file: the file unchanged, the
    // connection open on it.
    void failedCompactionKeepsTheFile_data() {
        QTest::addColumn<bool>("folderInTheWay");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QString>("message");
        QTest::newRow("copy not written") << true << false << "DBの圧縮中にエラーが発生しました(CompactDB)。";
        QTest::newRow("copy damaged") << false << true << "DBの圧縮中にエラーが発生しました(CompactDB)。";
        QTest::newRow("rename fails") << false << false << "ファイル名の変更中にエラーが発生しました(RenameFile)。";
    }
    void failedCompactionKeepsTheFile() {
        QFETCH(bool, folderInTheWay);
        QFETCH(bool, damaged);
        QFETCH(QString, message);
        const QString copy = gstrDataPath + QStringLiteral("bak_") + DB_NAME;
        CompactionOptions options;
        if (folderInTheWay) {
            QVERIFY(QDir().mkdir(copy));
        } else if (damaged) {
            // Once written, the copy's last page (a b-tree page) is overwritten
            // with bytes no page holds.
            options.step = [copy](const QString& step) {
                if (step != QStringLiteral("mode")) return true;
                QFile f(copy);
                if (!f.open(QIODevice::ReadWrite) || !f.seek(f.size() - 4096)) return true;
                f.write(QByteArray(4096, '\x7f'));
                return true;
            };
        } else {
            options.step = [](const QString& step) { return step != QStringLiteral("rename"); };
        }
        const QByteArray before = hashOf(file_);
        ScriptedMsgBox box;
        QVERIFY(!compact(options));
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().text, message);
        QCOMPARE(hashOf(file_), before);
        QCOMPARE(QFileInfo(copy).isDir(), folderInTheWay);
        QVERIFY(folderInTheWay || !QFileInfo::exists(copy));
        QVERIFY(gcnKaikei);
        QCOMPARE(tekiyoCount(), 10);
    }

    // Another program on the same file writes: one that holds the write lock
    // with a pending insert makes the compaction refuse, named, and commits
    // its row afterwards; one that tries to write while the compaction runs
    // is kept out until the copy has replaced the file, and its commit then
    // either fails or lands in the file the program works on, never in the
    // replaced one.
    void anotherWriterIsNeverLost_data() {
        QTest::addColumn<bool>("writerFirst");
        QTest::newRow("writer holds the lock before") << true;
        QTest::newRow("writer comes during the compaction") << false;
    }
    void anotherWriterIsNeverLost() {
        QFETCH(bool, writerFirst);
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(file_).constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        auto run = [other](const char* sql) { return sqlite3_exec(other, sql, nullptr, nullptr, nullptr); };
        const char* insert = "INSERT INTO T_TEKIYO VALUES ('51', 'W', 'other program')";
        ScriptedMsgBox box;
        if (writerFirst) {
            QCOMPARE(run("BEGIN IMMEDIATE"), SQLITE_OK);
            QCOMPARE(run(insert), SQLITE_OK);
            const QByteArray before = hashOf(file_);
            QVERIFY(!compact());
            QCOMPARE(box.count(), 1);
            QVERIFY(box.last().text.startsWith(QStringLiteral("他のプログラムがデータベースに書き込み中のため")));
            QCOMPARE(hashOf(file_), before);
            QCOMPARE(leftovers(), QStringList());
            QCOMPARE(run("COMMIT"), SQLITE_OK);
            QCOMPARE(tekiyoCount(), 11);
        } else {
            int refused = -1;
            QVERIFY(compact({[&](const QString& step) {
                if (step == QStringLiteral("rename")) refused = run("BEGIN IMMEDIATE");
                return true;
            }}));
            QCOMPARE(box.count(), 0);
            QCOMPARE(refused, SQLITE_BUSY);
            const bool committed =
                run("BEGIN IMMEDIATE") == SQLITE_OK && run(insert) == SQLITE_OK && run("COMMIT") == SQLITE_OK;
            if (!committed) run("ROLLBACK");
            QCOMPARE(tekiyoCount(), committed ? 11 : 10);
        }
        sqlite3_close(other);
    }

    // The copy is written with the connection's syncs off; should they not
    // come back on, the connection is opened afresh, so that no later commit
    // of the session runs without syncs.
    void syncsComeBackWhenTheirRestoreIsRefused_data() {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("compaction completes") << false;
        QTest::newRow("copy damaged") << true;
    }
    void syncsComeBackWhenTheirRestoreIsRefused() {
        QFETCH(bool, damaged);
        const qint64 level = gcnKaikei->scalar(QStringLiteral("PRAGMA synchronous"))->toLongLong();
        QVERIFY(level > 0);
        // The connection refuses any setting of its syncs but turning them off.
        sqlite3_set_authorizer(
            gcnKaikei->handle(),
            [](void*, int action, const char* name, const char* value, const char*, const char*) {
                const bool off = value && (QByteArray(value).toUpper() == "OFF" || QByteArray(value) == "0");
                return action == SQLITE_PRAGMA && QByteArray(name) == "synchronous" && value && !off ? SQLITE_DENY
                                                                                                     : SQLITE_OK;
            },
            nullptr);
        const QString copy = gstrDataPath + QStringLiteral("bak_") + DB_NAME;
        const CompactionOptions options{[copy, damaged](const QString& step) {
            if (step != QStringLiteral("mode") || !damaged) return true;
            QFile f(copy);
            if (f.open(QIODevice::ReadWrite) && f.seek(f.size() - 4096)) f.write(QByteArray(4096, '\x7f'));
            return true;
        }};
        ScriptedMsgBox box;
        QCOMPARE(compact(options).ok(), !damaged);
        QCOMPARE(box.count(), damaged ? 1 : 0);
        QVERIFY(gcnKaikei);
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("PRAGMA synchronous"))->toLongLong(), level);
        QVERIFY(gcnKaikei->exec(QStringLiteral("DELETE FROM T_TEKIYO WHERE CID = '51'")));
        QCOMPARE(tekiyoCount(), 0);
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString file_;
};

QTEST_GUILESS_MAIN(TestCompaction)
#include "tst_compaction.moc"
