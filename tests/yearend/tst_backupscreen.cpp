// The backup screen: the backup into a chosen folder, the restore of that set
// through the folder chooser (cancelled, an incomplete folder, a complete
// set) with the captions following the restored company row, the compaction
// behind its question, the help box and the letter keys.

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>

#include "app/startup.h"
#include "gui/common/folderchooser.h"
#include "gui/yearend/runBackUp.h"
#include "kernel/globals.h"
#include "kernel/kaikeidb.h"
#include "kernel/session.h"
#include "ledger/core/yearstate.h"
#include "platform/connection.h"
#include "platform/msgbox.h"
#include "support/refusingfolders.h"
#include "support/testenv.h"

using platform::MsgButtons;
using platform::MsgIcon;
using platform::ScriptedMsgBox;

namespace {

bool exec(const QString& sql) {
    if (gcnKaikei->exec(sql)) return true;
    qWarning() << sql << gcnKaikei->lastError().text();
    return false;
}

int count(const QString& sql) {
    return gcnKaikei->scalar(sql)->toInt();
}

QByteArray hashOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

const QString kSaveMenu = QStringLiteral("保存・更新処理");

}  // namespace

class TestBackupScreen : public QObject {
    Q_OBJECT

    // The chooser answers ok (with the folder and the count of listed files)
    // or cancel, and remembers what it was asked to list.
    void chooser(bool ok, const QString& folder, int files) {
        SetFolderChooser([=, this](QWidget*, const FileListPattern& pattern) {
            ++chooserCalls_;
            listed_ = pattern.patterns;
            FolderChoice c;
            c.ok = ok;
            if (ok) {
                c.folder = folder;
                c.fileCount = files;
            }
            return c;
        });
    }

    std::unique_ptr<runBackUp> openScreen() {
        auto screen = std::make_unique<runBackUp>();
        screen->setOpener(&menu_);
        screen->show();
        return screen;
    }

private slots:
    void initTestCase() {
        testenv::isolate();
        PrepareProgram();
        SwitchSession({.name = QStringLiteral("テスト商店")});
    }

    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        gstrDataPath = dir_->path() + QLatin1Char('/');
        file_ = gstrDataPath + DB_NAME;
        QVERIFY(QFile::copy(testenv::shippedDatabase(), file_));
        QFile::setPermissions(file_, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(platform::DataSources::registerSource(KaikeiDataSource()));
        QVERIFY(OpenKaikeiConnection());
        SwitchSession({.cid = QStringLiteral("51")});
        QVERIFY(exec(QStringLiteral("INSERT INTO T_COMP_MAIN (CID, COMPANY, KISYU, KIMATU, GKBN, NENDOSU) "
                                    "VALUES ('51', 'テスト商店', '2003/04/01', '2004/03/31', '1', 12)")));
        QVERIFY(exec(QStringLiteral("INSERT INTO T_TEKIYO VALUES ('51', '001', '売上 \"特価\", 返品')")));
        SwitchSession({.nendo = QStringLiteral("第 12 期")});
        gstrSaveMenuCaption = kSaveMenu;
        menu_.setWindowTitle(kSaveMenu);
        set_ = gstrDataPath + QStringLiteral("set/");
        QVERIFY(QDir().mkpath(set_));
        chooserCalls_ = 0;
    }

    void cleanup() {
        SwitchSession({.nowYear = true});
        SetFolderChooser({});
        CloseKaikeiConnection();
        dir_.reset();
    }

    // The backup writes the set into the chosen folder; the restore reads it
    // back only from a folder whose listing holds the 23 files, and the
    // captions follow the restored company row. A cancelled choice changes
    // and shows nothing.
    void backupAndRestore_data() {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<int>("listed");
        QTest::addColumn<QString>("message");  // empty: none; %1: the set's folder
        QTest::addColumn<bool>("damaged");     // a line of T_010.txt short of a value
        QTest::newRow("choice cancelled") << false << 0 << "" << false;
        QTest::newRow("files missing")
            << true << 22 << "データが見つかりませんので、取込処理を中止します。" << false;
        QTest::newRow("complete set") << true << 23 << "復旧処理が正しく終了しました。" << false;
        QTest::newRow("damaged set")
            << true << 23
            << "バックアップデータが正しくありません。\r\n%1T_010.txt 1行目: 値の数が 2 です(3 のはずです)。"
            << true;
    }
    void backupAndRestore() {
        QFETCH(bool, chosen);
        QFETCH(int, listed);
        QFETCH(QString, message);
        QFETCH(bool, damaged);
        if (message.contains(QStringLiteral("%1"))) message = message.arg(set_);
        auto screen = openScreen();
        QCOMPARE(screen->windowTitle(), QStringLiteral("バックアップ処理 - テスト商店 - 第 12 期"));
        QVERIFY(screen->lblMessage->isHidden());

        ScriptedMsgBox box;
        chooser(false, set_, 0);
        screen->cmdBackUp->click();
        QCOMPARE(box.count(), 0);
        QVERIFY(QDir(set_).isEmpty());
        chooser(true, set_, 0);
        screen->cmdBackUp->click();
        QCOMPARE(box.last().text, QStringLiteral("バックアップ処理が正しく終了しました。"));
        QCOMPARE(QDir(set_).entryList(QDir::Files).size(), 23);
        QVERIFY(screen->lblMessage->isHidden());

        // The company moves on a year and loses its description after the backup.
        QVERIFY(exec(QStringLiteral("UPDATE T_COMP_MAIN SET NENDOSU = 13 WHERE CID = '51'")));
        QVERIFY(exec(QStringLiteral("DELETE FROM T_TEKIYO WHERE CID = '51'")));
        SwitchSession({.nendo = QStringLiteral("第 13 期")});
        // The company's previous year stands open: the restored set is its current
        // year, which the screen puts into the program-wide flag once it is in.
        QVERIFY(exec(kPreviousYearStateTable));
        QVERIFY(exec(QStringLiteral("INSERT INTO T_PREVYEAR VALUES ('51', 'テスト商店')")));
        SwitchSession({.nowYear = false});
        if (damaged) {
            QFile f(set_ + QStringLiteral("T_010.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("\"51\",\"001\"\r\n");
        }
        box.clear();
        chooser(chosen, set_, listed);
        screen->cmdLoalBack->click();
        QCOMPARE(chooserCalls_, 3);
        QCOMPARE(listed_, BackupFilePattern().patterns);
        QCOMPARE(box.count(), message.isEmpty() ? 0 : 1);
        const bool restored = listed == 23 && !damaged;
        if (!message.isEmpty()) {
            QCOMPARE(box.last().text, message);
            QCOMPARE(box.last().icon, restored ? MsgIcon::Information : MsgIcon::Warning);
        }
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM T_TEKIYO WHERE CID = '51'")), restored ? 1 : 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM T_PREVYEAR")), restored ? 0 : 1);
        QCOMPARE(TheSession().nowYear(), restored);
        const QString nendo = restored ? QStringLiteral("第 12 期") : QStringLiteral("第 13 期");
        QCOMPARE(TheSession().nendo(), nendo);
        if (restored) {
            QCOMPARE(screen->windowTitle(), QStringLiteral("バックアップ処理 - テスト商店 - ") + nendo);
            QCOMPARE(menu_.windowTitle(), kSaveMenu + QStringLiteral(" - テスト商店 - ") + nendo);
        } else {
            // A set the engine refused leaves the year's label as it was.
            QCOMPARE(menu_.windowTitle(),
                     damaged ? kSaveMenu + QStringLiteral(" - テスト商店 - ") + nendo : kSaveMenu);
        }
        QVERIFY(screen->lblMessage->isHidden());
    }

    // The compaction runs only after Yes; it tells of its success, or of its
    // failure (a folder in place of the copy) with the file unchanged; the
    // program goes on working on the connection either way.
    void compaction_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("folderInTheWay");
        QTest::addColumn<QString>("message");  // after the question; empty: none
        QTest::newRow("no") << int(platform::vbNo) << false << "";
        QTest::newRow("yes") << int(platform::vbYes) << false << "DB最適化処理が正しく終了しました。";
        QTest::newRow("yes, copy not written")
            << int(platform::vbYes) << true << "DBの圧縮中にエラーが発生しました(CompactDB)。";
    }
    void compaction() {
        QFETCH(int, answer);
        QFETCH(bool, folderInTheWay);
        QFETCH(QString, message);
        // Rows written and deleted again leave free pages to compact away.
        QVERIFY(exec(QStringLiteral("CREATE TABLE SCRATCH (V TEXT)")));
        for (int i = 0; i < 300; ++i)
            QVERIFY(gcnKaikei->exec(QStringLiteral("INSERT INTO SCRATCH VALUES (?)"), {QString(2000, u'x')}));
        QVERIFY(exec(QStringLiteral("DELETE FROM SCRATCH")));
        if (folderInTheWay) QVERIFY(QDir().mkdir(gstrDataPath + QStringLiteral("bak_") + DB_NAME));
        const QByteArray before = hashOf(file_);
        const qint64 sizeBefore = QFileInfo(file_).size();

        auto screen = openScreen();
        ScriptedMsgBox box;
        box.answer(answer);
        screen->cmdCompact->click();
        const platform::MsgRequest& question = box.shown().front();
        QCOMPARE(question.text, QStringLiteral("DB最適化処理を行ないます。\r\n\r\nデータのバックアップは取りましたか？"));
        QCOMPARE(question.icon, MsgIcon::Question);
        QCOMPARE(question.buttons, MsgButtons::YesNo);
        QCOMPARE(question.defaultButton, 1);
        QCOMPARE(box.count(), message.isEmpty() ? 1 : 2);
        if (!message.isEmpty()) QCOMPARE(box.last().text, message);
        const bool compacted = answer == platform::vbYes && !folderInTheWay;
        if (compacted) QVERIFY(QFileInfo(file_).size() < sizeBefore);
        else QCOMPARE(hashOf(file_), before);
        QVERIFY(screen->lblMessage->isHidden());
        QVERIFY(gcnKaikei);
        QVERIFY(exec(QStringLiteral("INSERT INTO T_TEKIYO VALUES ('51', '002', 'after')")));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM T_TEKIYO WHERE CID = '51'")), 2);
    }

    // A backup that fails (the chosen folder is gone, read-only or on a full
    // disk) is said by the screen with the backup's message and, on the next
    // line, the chosen folder (or its file) and the system's reason, never
    // the backup's hidden work folder; the label is hidden again and nothing
    // is written, nor remembered for the next start.
    void failedBackupIsSaid_data() {
        QTest::addColumn<QString>("kind");  // "gone", "read-only", "full"
        QTest::newRow("folder gone") << "gone";
        QTest::newRow("read-only folder") << "read-only";
        QTest::newRow("full disk") << "full";
    }
    void failedBackupIsSaid() {
        using namespace refusingfolders;
        QFETCH(QString, kind);
        const bool gone = kind == u"gone";
        const QString folder = set_ + (gone ? QStringLiteral("gone") : QStringLiteral("stick"));
        std::unique_ptr<ReadOnlyFolder> readOnly;
        std::unique_ptr<FullFolder> full;
        int error = ENOENT;
        if (kind == u"read-only") {
            QVERIFY(QDir().mkpath(folder));
            readOnly = std::make_unique<ReadOnlyFolder>(folder);
            if (!readOnly->made()) QSKIP(qPrintable(readOnly->skipReason()));
            error = readOnly->error();
        } else if (kind == u"full") {
            QVERIFY(QDir().mkpath(folder));
            full = std::make_unique<FullFolder>(folder);
            if (!full->made()) QSKIP(qPrintable(full->skipReason()));
            error = ENOSPC;
        }
        auto screen = openScreen();
        ScriptedMsgBox box;
        chooser(true, folder + QLatin1Char('/'), 0);
        screen->cmdBackUp->click();
        QCOMPARE(box.count(), 1);
        const QStringList lines = box.last().text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("T_BACKUPマスタのアクセス中にエラーが発生しました(DataBackUp)。"));
        const QString reason = QStringLiteral(": ") + reasonOf(error);
        if (full) {
            // The first file of the set, as the folder's own file.
            QVERIFY2(lines[1].startsWith(QDir::toNativeSeparators(folder) + QLatin1Char('/')) &&
                         lines[1].indexOf(u'/', folder.size() + 1) < 0 && lines[1].endsWith(reason) &&
                         !lines[1].contains(QStringLiteral(".ralvek")),
                     qPrintable(lines[1]));
        } else {
            QCOMPARE(lines[1], QDir::toNativeSeparators(folder) + reason);
        }
        QCOMPARE(box.last().icon, MsgIcon::Warning);
        QVERIFY(screen->lblMessage->isHidden());
        if (gone)
            QVERIFY(!QDir(folder).exists());
        else
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     full ? QStringList{FullFolder::fillerName()} : QStringList());
        QVERIFY(!QFileInfo::exists(gstrDataPath + QStringLiteral(".ralvek-chosen")));
    }

    // The letters run the buttons; the help box names the three buttons.
    void keysAndHelp() {
        auto screen = openScreen();
        ScriptedMsgBox box;
        chooser(false, set_, 0);
        QTest::keyClick(screen->cmdBackUp, Qt::Key_S);
        QTest::keyClick(screen->cmdBackUp, Qt::Key_F);
        QCOMPARE(chooserCalls_, 2);
        box.answer(platform::vbNo);
        QTest::keyClick(screen->cmdBackUp, Qt::Key_C);
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().icon, MsgIcon::Question);

        screen->cmdQuestion->click();
        QCOMPARE(box.last().title, QStringLiteral("会計ソフト"));
        QCOMPARE(box.last().icon, MsgIcon::Information);
        QCOMPARE(box.last().text.count(QStringLiteral("\r\n")), 3);
        QVERIFY(box.last().text.startsWith(QStringLiteral("バックアップ処理ボタンを押下すると")));

        QTest::keyClick(screen->cmdBackUp, Qt::Key_X);
        QVERIFY(screen->isHidden());
        screen.release();  // the screen deletes itself when it closes
    }

private:
    QWidget menu_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString file_;
    QString set_;
    int chooserCalls_ = 0;
    QString listed_;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestBackupScreen test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_backupscreen.moc"
