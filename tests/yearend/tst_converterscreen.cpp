// The conversion screen: the export into a chosen folder, the import of that
// set through the folder chooser (cancelled, an incomplete folder, a complete
// set in the Japanese forms, the Chinese forms refused) with the captions
// following the imported company row, the help box and the letter keys.

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

#include "app/startup.h"
#include "gui/common/folderchooser.h"
#include "gui/yearend/runConverter.h"
#include "kernel/globals.h"
#include "kernel/kaikeidb.h"
#include "kernel/session.h"
#include "ledger/core/yearstate.h"
#include "platform/connection.h"
#include "platform/msgbox.h"
#include "support/testenv.h"

using platform::MsgIcon;
using platform::ScriptedMsgBox;

namespace {

// Runs a statement on the global connection. On failure it logs the SQL and the driver's error, so
// a failed QVERIFY shows why.
bool exec(const QString& sql) {
    if (gcnKaikei->exec(sql)) return true;
    qWarning() << sql << gcnKaikei->lastError().text();
    return false;
}

// Returns the first value of the query as text, so counts and group_concat results compare as
// strings.
QString text(const QString& sql) {
    return gcnKaikei->scalar(sql)->toString();
}

// The menu caption before the company and period are appended, for example "保存・更新処理 - テスト商店 - 第 12
// 期".
const QString kSaveMenu = QStringLiteral("保存・更新処理");

}  // namespace

class TestConverterScreen : public QObject {
    Q_OBJECT

    void chooser(bool ok, const QString& folder, int files) {
        // Replaces the folder chooser with a scripted one that counts its calls and records the
        // file patterns it was asked to list. fileCount stands in for the listing the screen
        // checks: the rows use 22 against 23.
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

    std::unique_ptr<runConverter> openScreen() {
        auto screen = std::make_unique<runConverter>();
        screen->setOpener(&menu_);
        screen->show();
        return screen;
    }

private slots:
    // isolate() comes before PrepareProgram() so that start-up settings land in the temporary
    // folders.
    void initTestCase() {
        testenv::isolate();
        PrepareProgram();
        SwitchSession({.name = QStringLiteral("テスト商店")});
    }

    // Each test gets a fresh database copy in its own temporary folder, and the data path points
    // there so exports stay inside it. The data source is registered before the connection opens.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        gstrDataPath = dir_->path() + QLatin1Char('/');
        const QString file = gstrDataPath + DB_NAME;
        QVERIFY(QFile::copy(testenv::shippedDatabase(), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(platform::DataSources::registerSource(KaikeiDataSource()));
        QVERIFY(OpenKaikeiConnection());
        SwitchSession({.cid = QStringLiteral("51")});
        // Every company keeps its day's cash on 004, as the company screen writes it.
        QVERIFY(exec(
            QStringLiteral("INSERT INTO T_COMP_MAIN (CID, COMPANY, KISYU, KIMATU, GKBN, NENDOSU, AICODE) "
                           "VALUES ('51', 'テスト商店', '2003/04/01', '2004/03/31', '1', 12, '004')")));
        QVERIFY(exec(QStringLiteral("INSERT INTO T_TEKIYO VALUES ('51', '001', '売上計上')")));
        SwitchSession({.nendo = QStringLiteral("第 12 期")});
        gstrSaveMenuCaption = kSaveMenu;
        menu_.setWindowTitle(kSaveMenu);
        // The export folder, inside the data path and ending in a slash.
        set_ = gstrDataPath + QStringLiteral("set/");
        QVERIFY(QDir().mkpath(set_));
        // Reset so that exportAndImport's expected count of 3 covers only its own calls.
        chooserCalls_ = 0;
    }

    void cleanup() {
        // Tests set the previous year open, so the flag is restored for the next test.
        SwitchSession({.nowYear = true});
        // Cleared so no scripted chooser outlives its test.
        SetFolderChooser({});
        // The connection is closed before the temporary folder holding its file is removed.
        CloseKaikeiConnection();
        dir_.reset();
    }

    // message is matched as a fragment of the box's text. An empty description means the import
    // left T_TEKIYO without the company's row.
    void exportAndImport_data() {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<int>("listed");
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("message");      // empty: none
        QTest::addColumn<QString>("description");  // T_TEKIYO afterwards
        QTest::newRow("choice cancelled") << false << 0 << true << ""
                                          << "";
        QTest::newRow("files missing")
            << true << 22 << true << "データが見つかりませんので、インポート処理を中止します。"
            << "";
        QTest::newRow("complete set") << true << 23 << true << "インポート処理が正しく終了しました。"
                                      << "売上計上";
        QTest::newRow("Chinese forms CP932 lacks") << true << 23 << false << "「卖」"
                                                   << "";
    }
    void exportAndImport() {
        QFETCH(bool, chosen);
        QFETCH(int, listed);
        QFETCH(bool, japanese);
        QFETCH(QString, message);
        QFETCH(QString, description);
        auto screen = openScreen();
        QCOMPARE(screen->windowTitle(), QStringLiteral("データコンバーター処理 - テスト商店 - 第 12 期"));
        // The Japanese option is the default when the screen opens.
        QVERIFY(screen->optYes->isChecked());
        QVERIFY(screen->lblMessage->isHidden());

        ScriptedMsgBox box;
        // A cancelled export shows nothing and leaves the folder empty.
        chooser(false, set_, 0);
        screen->cmdBackUp->click();
        QCOMPARE(box.count(), 0);
        QVERIFY(QDir(set_).isEmpty());
        chooser(true, set_, 0);
        screen->cmdBackUp->click();
        QCOMPARE(box.last().text, QStringLiteral("エクスポート処理が正しく終了しました。"));
        QCOMPARE(box.last().icon, MsgIcon::Information);
        QCOMPARE(QDir(set_).entryList(QDir::Files).size(), 23);
        QVERIFY(screen->lblMessage->isHidden());

        // The company moves on a year and loses its description after the export.
        QVERIFY(exec(QStringLiteral("UPDATE T_COMP_MAIN SET NENDOSU = 13 WHERE CID = '51'")));
        QVERIFY(exec(QStringLiteral("DELETE FROM T_TEKIYO WHERE CID = '51'")));
        SwitchSession({.nendo = QStringLiteral("第 13 期")});
        // The company's previous year stands open: the imported set is its current
        // year, which the screen puts into the program-wide flag once it is in.
        QVERIFY(exec(kPreviousYearStateTable));
        QVERIFY(exec(QStringLiteral("INSERT INTO T_PREVYEAR VALUES ('51', 'テスト商店')")));
        SwitchSession({.nowYear = false});
        box.clear();
        // Checking optNo selects the Chinese forms. For "complete set" it stays unchecked.
        screen->optNo->setChecked(!japanese);
        chooser(chosen, set_, listed);
        screen->cmdConverter->click();
        // Two export clicks and one import click.
        QCOMPARE(chooserCalls_, 3);
        // The import asks for the same file patterns as the backup screen.
        QCOMPARE(listed_, BackupFilePattern().patterns);
        QCOMPARE(box.count(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) QVERIFY2(box.last().text.contains(message), qPrintable(box.last().text));
        // Only the "complete set" row has a description, so it is the only row where the import
        // goes through.
        const bool imported = !description.isEmpty();
        if (!message.isEmpty()) QCOMPARE(box.last().icon, imported ? MsgIcon::Information : MsgIcon::Warning);
        QCOMPARE(text(QStringLiteral("SELECT group_concat(TENAME) FROM T_TEKIYO WHERE CID = '51'")),
                 description);
        QCOMPARE(text(QStringLiteral("SELECT count(*) FROM T_PREVYEAR")), QString::number(imported ? 0 : 1));
        // The session moves back to the current year, and to period 12, only after a successful
        // import.
        QCOMPARE(TheSession().nowYear(), imported);
        const QString nendo = imported ? QStringLiteral("第 12 期") : QStringLiteral("第 13 期");
        QCOMPARE(TheSession().nendo(), nendo);
        // Captions are checked only after an import. The other rows leave them as they were.
        if (imported) {
            QCOMPARE(screen->windowTitle(), QStringLiteral("データコンバーター処理 - テスト商店 - ") + nendo);
            QCOMPARE(menu_.windowTitle(), kSaveMenu + QStringLiteral(" - テスト商店 - ") + nendo);
        }
        QVERIFY(screen->lblMessage->isHidden());
    }

    // The letters run the buttons; the help box names the two buttons.
    void keysAndHelp() {
        auto screen = openScreen();
        ScriptedMsgBox box;
        chooser(false, set_, 0);
        // With the chooser cancelling, each of the two letter keys reaches it once, giving 2
        // calls.
        QTest::keyClick(screen->cmdBackUp, Qt::Key_C);
        QTest::keyClick(screen->cmdBackUp, Qt::Key_J);
        QCOMPARE(chooserCalls_, 2);

        screen->cmdQuestion->click();
        QCOMPARE(box.last().title, QStringLiteral("会計ソフト"));
        QCOMPARE(box.last().icon, MsgIcon::Information);
        // Two line breaks mean three lines of help text.
        QCOMPARE(box.last().text.count(QStringLiteral("\r\n")), 2);
        QVERIFY(box.last().text.startsWith(QStringLiteral("中国語版へボタンを押下すると")));

        // X closes the screen.
        QTest::keyClick(screen->cmdBackUp, Qt::Key_X);
        QVERIFY(screen->isHidden());
        screen.release();  // the screen deletes itself when it closes
    }

private:
    QWidget menu_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString set_;
    int chooserCalls_ = 0;
    QString listed_;
};

QTEST_MAIN(TestConverterScreen)
#include "tst_converterscreen.moc"
