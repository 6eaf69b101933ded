// The year-end screen: the questions before the update, the rate asked of a
// company that keeps one, the new period shown after it, and after a failure
// the stored period shown again with the step that failed.

#include <sqlite3.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "app/startup.h"
#include "gui/yearend/runNenjiUpdate.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/yearend/yearclose.h"
#include "platform/clock.h"
#include "platform/imnumber.h"
#include "platform/msgbox.h"
#include "support/failingconnection.h"
#include "support/openingfixture.h"

using openingfixture::kCid;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::ScriptedMsgBox;

namespace {

const QString kAskBackup = QStringLiteral("次年度への更新処理を行ないます。\r\n\r\n前年データのバックアップは取りましたか？");
const QString kAskStart = QStringLiteral("年次更新を開始します。よろしいですか?");

}  // namespace

class TestNenjiUpdate : public QObject {
    Q_OBJECT

    std::unique_ptr<openingfixture::Company> co_;
    std::unique_ptr<platform::FixedClock> clock_;
    std::unique_ptr<QWidget> menu_;  // stands for the save/update menu
    std::unique_ptr<runNenjiUpdate> screen_;

    QString text(const QString& sql) {
        const auto v = co_->cn->scalar(sql, {kCid});
        return v ? v->toString() : QStringLiteral("<failed>");
    }
    QString stored() {
        return text(QStringLiteral("SELECT KISYU || '-' || KIMATU || '-' || NENDOSU || '-' ||"
                                   " (SELECT COUNT(*) FROM T_SIWAKE WHERE CID = ?1) FROM T_COMP_MAIN WHERE CID = ?1"));
    }

    bool open(const QString& kancng = QStringLiteral("0")) {
        co_ = openingfixture::open(true, kancng);
        return co_ && openScreen();
    }
    bool openScreen() {
        menu_ = std::make_unique<QWidget>();
        menu_->show();
        screen_ = std::make_unique<runNenjiUpdate>();
        screen_->setAttribute(Qt::WA_DeleteOnClose, false);
        screen_->showFrom(menu_.get());
        return screen_->isLoaded();
    }

private slots:
    void initTestCase() {
        testenv::isolate();
        PrepareProgram();
        SwitchSession({.name = QStringLiteral("テスト商店")});
        gstrSaveMenuCaption = QStringLiteral("保存・更新処理");
    }
    void init() {
        clock_ = std::make_unique<platform::FixedClock>(QDate(2012, 5, 1));
        SwitchSession({.nowYear = true});
    }
    void cleanup() {
        screen_.reset();
        menu_.reset();
        co_.reset();
        clock_.reset();
    }
    void cleanupTestCase() { SwitchSession({.name = QString()}); }

    // Yes to both questions closes the year; the screen and the menu show the
    // new period. The rate is asked (and written) only where the company
    // keeps one.
    void closesTheYear_data() {
        QTest::addColumn<QString>("kancng");
        QTest::addColumn<QString>("rate");
        QTest::newRow("no exchange rate") << "0" << "0.0";
        QTest::newRow("exchange rate") << "1" << "110.25";
    }
    void closesTheYear() {
        QFETCH(QString, kancng);
        QFETCH(QString, rate);
        ScriptedMsgBox boxes;
        QVERIFY(open(kancng));
        QCOMPARE(boxes.count(), 0);
        const bool asks = kancng == "1";
        QCOMPARE(screen_->txtRate->isVisible(), asks);
        QCOMPARE(screen_->lblReadMe->text().count(QStringLiteral("\r\n")), asks ? 1 : 0);
        QCOMPARE(screen_->lblKisyubi->text(), QStringLiteral("2012/04/01"));
        QCOMPARE(screen_->windowTitle(), QStringLiteral("年次更新 - テスト商店 - 第 3 期"));
        QVERIFY(!screen_->lblMessage->isVisible());
        if (asks) screen_->txtRate->setText(rate);

        screen_->cmdJikkou->click();
        QCOMPARE(boxes.count(), 3);
        QCOMPARE(boxes.shown()[0].text, kAskBackup);
        QCOMPARE(boxes.shown()[0].defaultButton, 1);
        QCOMPARE(boxes.shown()[1].text, kAskStart);
        QCOMPARE(boxes.shown()[1].defaultButton, 2);
        QVERIFY(boxes.shown()[1].icon == MsgIcon::Question && boxes.shown()[1].buttons == MsgButtons::YesNo);
        QCOMPARE(boxes.last().text, QStringLiteral("年次更新処理を終了しました。"));
        QVERIFY(boxes.last().icon == MsgIcon::Information);

        QCOMPARE(stored(), QStringLiteral("2012/04/01-2013/03/31-4-0"));
        QCOMPARE(text(QStringLiteral("SELECT MIN(RATE) || '/' || MAX(RATE) FROM T_KISYUZAN WHERE CID = ?")),
                 rate + "/" + rate);
        QCOMPARE(screen_->lblKisyubi->text(), QStringLiteral("2013/04/01"));
        QCOMPARE(TheSession().nendo(), QStringLiteral("第 4 期"));
        QCOMPARE(screen_->windowTitle(), QStringLiteral("年次更新 - テスト商店 - 第 4 期"));
        QCOMPARE(menu_->windowTitle(), QStringLiteral("保存・更新処理 - テスト商店 - 第 4 期"));
        QVERIFY(!screen_->lblMessage->isVisible());
        QVERIFY(screen_->isVisible());
    }

    // A No at either question, or a missing rate, changes nothing.
    void stopsBeforeTheUpdate_data() {
        QTest::addColumn<QString>("kancng");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("lastBox");
        QTest::newRow("no backup") << "0" << QList<int>{platform::vbNo} << kAskBackup;
        QTest::newRow("not now") << "0" << QList<int>{platform::vbYes, platform::vbNo} << kAskStart;
        QTest::newRow("rate missing") << "1" << QList<int>{} << "為替レートが入力されていません。";
    }
    void stopsBeforeTheUpdate() {
        QFETCH(QString, kancng);
        QFETCH(QList<int>, answers);
        QFETCH(QString, lastBox);
        ScriptedMsgBox boxes;
        QVERIFY(open(kancng));
        const QString before = stored();
        for (int a : answers) boxes.answer(a);
        screen_->cmdJikkou->click();
        QCOMPARE(boxes.last().text, lastBox);
        QCOMPARE(boxes.count(), std::max<int>(1, answers.size()));
        QCOMPARE(stored(), before);
        QCOMPARE(screen_->lblKisyubi->text(), QStringLiteral("2012/04/01"));
        QVERIFY(!screen_->lblMessage->isVisible());
    }

    // A failed update is rolled back; the screen reads the stored period again
    // and names the step.
    void failureShowsTheStoredYear() {
        ScriptedMsgBox boxes;
        QVERIFY(open());
        const QString before = stored();
        SwitchSession({.nendo = QStringLiteral("stale")});
        // The renumbering's first statement fails.
        testenv::FailOnCue cue(*gcnKaikei, QStringLiteral("CREATE TEMP TABLE YEARCLOSE_MAP"));
        screen_->cmdJikkou->click();
        QVERIFY(cue.fired());
        QCOMPARE(boxes.count(), 3);
        QCOMPARE(boxes.last().text, QStringLiteral("マスタのアクセス中にエラーが発生しました(cmdJikkou_Click)。\r\n"
                                                   "（伝票番号の振り直し）"));
        QVERIFY(boxes.last().icon == MsgIcon::Warning);
        QCOMPARE(stored(), before);
        QCOMPARE(TheSession().nendo(), QStringLiteral("第 3 期"));
        QCOMPARE(screen_->lblKisyubi->text(), QStringLiteral("2012/04/01"));
        QVERIFY(!screen_->lblMessage->isVisible());
    }

    // Another program holding the database's write lock: the update does not
    // begin, and the screen says plainly that another program is writing
    // under its own first line; once the other program has committed, its
    // row is there and the update goes through.
    void anotherProgramWriting() {
        ScriptedMsgBox boxes;
        QVERIFY(open());
        const QString before = stored();
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(co_->cn->path()).constData(), &other,
                                 SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        const auto run = [other](const char* sql) {
            return sqlite3_exec(other, sql, nullptr, nullptr, nullptr);
        };
        QCOMPARE(run("BEGIN IMMEDIATE"), SQLITE_OK);
        QCOMPARE(run("INSERT INTO T_TEKIYO VALUES ('99', 'W', 'other program')"), SQLITE_OK);
        screen_->cmdJikkou->click();
        QCOMPARE(boxes.count(), 3);
        QCOMPARE(boxes.last().text,
                 QStringLiteral("マスタのアクセス中にエラーが発生しました(cmdJikkou_Click)。\r\n"
                                "他のプログラムがデータベースに書き込み中のため、年次更新を中止しました。\n"
                                "書き込みが終わってから、もう一度実行して下さい。"));
        QVERIFY(boxes.last().icon == MsgIcon::Warning);
        QCOMPARE(run("COMMIT"), SQLITE_OK);
        sqlite3_close(other);
        QCOMPARE(stored(), before);
        QCOMPARE(co_->cn->scalar(QStringLiteral("SELECT COUNT(*) FROM T_TEKIYO WHERE CID = '99'"))->toInt(),
                 1);
        QVERIFY(!screen_->lblMessage->isVisible());

        screen_->cmdJikkou->click();
        QCOMPARE(boxes.last().text, QStringLiteral("年次更新処理を終了しました。"));
        QCOMPARE(stored(), QStringLiteral("2012/04/01-2013/03/31-4-0"));
    }

    // The rate box hides when the company's rate switch cannot be read, so
    // the update reads it again before it asks anything: a failed read stops
    // it with the read's message; a read that now succeeds shows the box of
    // a company that keeps a rate, which must be filled first. Nothing is
    // written either way.
    void unreadRateSwitchWritesNothing_data() {
        QTest::addColumn<QString>("kancng");
        QTest::addColumn<bool>("failsAgain");
        QTest::addColumn<QString>("lastBox");
        QTest::newRow("still unread")
            << "1" << true << "T_COMP_MAINマスタのアクセス中にエラーが発生しました(cmdJikkou_Click)。";
        QTest::newRow("read at the update") << "1" << false << "為替レートが入力されていません。";
    }
    void unreadRateSwitchWritesNothing() {
        QFETCH(QString, kancng);
        QFETCH(bool, failsAgain);
        QFETCH(QString, lastBox);
        ScriptedMsgBox boxes;
        co_ = openingfixture::open(true, kancng);
        QVERIFY(co_);
        auto cue = std::make_unique<testenv::FailOnCue>(*co_->cn, QStringLiteral("SELECT KANCNG"), 0);
        QVERIFY(openScreen());
        QVERIFY(cue->fired());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text,
                 QStringLiteral("T_COMP_MAINマスタのアクセス中にエラーが発生しました(Form_Load)。"));
        QVERIFY(boxes.last().icon == MsgIcon::Warning);
        QVERIFY(!screen_->txtRate->isVisible());
        const QString before = stored();
        const QString rates = text(QStringLiteral("SELECT GROUP_CONCAT(RATE) FROM T_KISYUZAN WHERE CID = ?"));
        if (!failsAgain) cue.reset();
        screen_->cmdJikkou->click();
        QCOMPARE(boxes.count(), 2);  // no question asked
        QCOMPARE(boxes.last().text, lastBox);
        QCOMPARE(screen_->txtRate->isVisible(), !failsAgain);
        cue.reset();
        QCOMPARE(stored(), before);
        QCOMPARE(text(QStringLiteral("SELECT GROUP_CONCAT(RATE) FROM T_KISYUZAN WHERE CID = ?")), rates);
    }

    // While the previous year is open the update is neither offered nor
    // reached by its key.
    void buttonsFollowTheOpenYear_data() {
        QTest::addColumn<bool>("nowYear");
        QTest::newRow("current year") << true;
        QTest::newRow("previous year") << false;
    }
    void buttonsFollowTheOpenYear() {
        QFETCH(bool, nowYear);
        SwitchSession({.nowYear = nowYear});
        ScriptedMsgBox boxes;
        boxes.answer(platform::vbNo);
        QVERIFY(open());
        QCOMPARE(screen_->cmdJikkou->isEnabled(), nowYear);
        QCOMPARE(screen_->cmdPerYear->isEnabled(), nowYear);
        QCOMPARE(screen_->cmdNowYear->isEnabled(), !nowYear);
        QVERIFY(screen_->cmdSyokika->isEnabled() && screen_->cmdBack->isEnabled());
        QTest::keyClick(screen_.get(), Qt::Key_S);
        QCOMPARE(boxes.count(), nowYear ? 1 : 0);
    }

    // Enter walks on from the update's and the initialisation's buttons
    // without pressing them.
    void enterOnAButtonMovesOn() {
        ScriptedMsgBox boxes;
        QVERIFY(open());
        QVERIFY(QTest::qWaitForWindowActive(screen_.get()));
        for (QPushButton* b : {screen_->cmdJikkou, screen_->cmdSyokika}) {
            b->setFocus();
            QTest::keyClick(b, Qt::Key_Return);
            QVERIFY(QApplication::focusWidget() != b);
        }
        QCOMPARE(boxes.count(), 0);
        QVERIFY(screen_->isVisible());
    }
};

QTEST_MAIN(TestNenjiUpdate)
#include "tst_nenjiupdate.moc"
