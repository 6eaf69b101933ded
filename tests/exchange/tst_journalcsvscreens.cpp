// The journal export and import screens: the month list, the confirmation,
// the folder choice and what a cancel leaves.

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>

#include "app/startup.h"
#include "gui/common/folderchooser.h"
#include "gui/exchange/JournalCsvScreen.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/core/period.h"
#include "ledger/core/records.h"
#include "ledger/exchange/journalcsv.h"
#include "platform/msgbox.h"
#include "support/testenv.h"

using platform::ScriptedMsgBox;

// Tests for the journal export screen (runDataout) and import screen (runDatain); before each
// test, init gives company 51 a fresh database holding exactly one April 2003 journal line, so
// each test starts from the same data.
class TestJournalCsvScreens : public QObject {
    Q_OBJECT

    void chooser(bool ok, const QString& folder, int count) {
        // Replaces the folder chooser with one that returns a fixed answer and ignores the
        // pattern; the import tests pass a count of 1 to get the no-data message and 2 to get a
        // real import, while the export tests pass 0.
        SetFolderChooser([=](QWidget*, const FileListPattern&) {
            FolderChoice c;
            c.ok = ok;
            // Callers pass a path without a trailing slash; refusalsReachTheScreen relies on this
            // slash when it expects the error text to read the missing folder followed by "/: ".
            c.folder = folder + QLatin1Char('/');
            c.fileCount = count;
            return c;
        });
    }

private slots:
    // Runs once for the whole test run, so the environment is isolated and the program prepared
    // before any screen is built.
    void initTestCase() {
        testenv::isolate();
        PrepareProgram();
    }

    // Runs before each test. The company's fiscal year, 2003/04/01 to 2004/03/31, is what gives
    // the month list twelve entries starting at 2003年 4月.
    void init() {
        db_ = testenv::ShippedDb::open();
        QVERIFY(db_);
        SwitchSession({.cid = QStringLiteral("51")});
        for (const char* t : {"T_SI_MEISAI", "T_SIWAKE", "T_COMP_MAIN"})
            QVERIFY(gcnKaikei->exec(QStringLiteral("DELETE FROM ") + QLatin1String(t)));
        QVERIFY(gcnKaikei->exec(QStringLiteral("INSERT INTO T_COMP_MAIN (CID, COMPANY, KISYU, KIMATU, GKBN, NENDOSU) "
                                               "VALUES ('51', 'テスト商店', '2003/04/01', '2004/03/31', '1', 1)")));
        {
            // The reset runs inside its own transaction and is committed before the seed line is
            // written below.
            platform::Transaction tx(*gcnKaikei);  // as its callers in the program run it
            QVERIFY(ResetCompanyData(CurrentLedgerContext()));
            QVERIFY(tx.commit());
        }
        // The single seeded line: voucher 00001, item 001, 1500 yen on both sides, dated
        // 2003/04/01. It is the line the export writes out and the import later brings back.
        JournalLine line;
        line.denCode = QStringLiteral("00001");
        line.denMeNo = QStringLiteral("001");
        line.cid = TheSession().cid();
        line.siDay = QStringLiteral("2003/04/01");
        line.dateYm = QStringLiteral("2003/04");
        line.kr.kin = line.ks.kin = Currency::fromYen(1500);
        platform::Transaction tx(*gcnKaikei);
        QVERIFY(WriteSiMeisaiTable(CurrentLedgerContext(), line, QStringLiteral("T_SI_MEISAI")));
        QVERIFY(tx.commit());
    }

    // Clearing the chooser keeps one test's replacement from reaching the next test; resetting db_
    // closes the database that init opened.
    void cleanup() {
        SetFolderChooser({});
        db_.reset();
    }

    void exportThenImportAMonth() {
        QTemporaryDir dir;
        ScriptedMsgBox boxes;
        runDataout out;
        out.show();
        QCOMPARE(out.cmbTuki->count(), 12);
        QCOMPARE(out.cmbTuki->itemText(0), QStringLiteral("2003年 4月"));
        QCOMPARE(out.cmbTuki->currentIndex(), -1);
        out.cmbTuki->setCurrentIndex(0);

        // No, then a cancelled chooser: nothing is written.
        boxes.answer(platform::vbNo);
        // The first click is answered No, so only the confirmation is shown; its text names the
        // chosen month.
        out.cmdStart->click();
        QVERIFY(boxes.last().text.endsWith(QStringLiteral("\u30002003年 4月度の抽出処理を開始します。よろしいですか?")));
        // Yes, then a cancelled chooser: the folder must stay empty.
        chooser(false, dir.path(), 0);
        boxes.answer(platform::vbYes);
        out.cmdStart->click();
        QVERIFY(QDir(dir.path()).isEmpty());

        // Yes with an accepted chooser writes the month file, named from company 51 and the month
        // text, and the progress label is hidden again afterwards.
        chooser(true, dir.path(), 0);
        boxes.answer(platform::vbYes);
        out.cmdStart->click();
        QCOMPARE(boxes.last().text, QStringLiteral("抽出処理が正しく終了しました"));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("Data51_2003年 4月.CSV"))));
        QVERIFY(out.lblMessage->isHidden());

        runDatain in;
        in.show();
        in.cmbTuki->setCurrentIndex(0);
        // With a count of 1, the import reports that no data was found.
        chooser(true, dir.path(), 1);
        in.cmdStart->click();
        QCOMPARE(boxes.last().text, QStringLiteral("データが見つかりませんので、取込処理を中止します。"));
        // A line typed after the export: the import says how many lines of
        // the month it replaces and asks first; No keeps them.
        JournalLine typed;
        typed.denCode = QStringLiteral("00001");
        typed.denMeNo = QStringLiteral("002");
        typed.cid = TheSession().cid();
        typed.siDay = QStringLiteral("2003/04/01");
        typed.dateYm = QStringLiteral("2003/04");
        typed.kr.kin = typed.ks.kin = Currency::fromYen(700);
        {
            platform::Transaction tx(*gcnKaikei);
            QVERIFY(WriteSiMeisaiTable(CurrentLedgerContext(), typed, QStringLiteral("T_SI_MEISAI")));
            QVERIFY(tx.commit());
        }
        // The scripted answers are used in order: OK for the folder prompt, then No for the
        // replace question.
        chooser(true, dir.path(), 2);
        boxes.answer(platform::vbOK);  // the folder prompt
        boxes.answer(platform::vbNo);
        in.cmdStart->click();
        const platform::MsgRequest question = boxes.last();
        // The question's default is button 2, and it counts both April lines (the seeded line and
        // the typed one).
        QCOMPARE(question.defaultButton, 2);
        QCOMPARE(question.text, QStringLiteral("2003年 4月の登録済みの仕訳2件は、取り込むデータの仕訳に置き換わります。\n"
                                               "取込処理を開始してもよろしいですか?"));
        QCOMPARE(question.icon, platform::MsgIcon::Question);
        // After No, both lines are still there.
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI"))->toInt(), 2);
        boxes.answer(platform::vbOK);
        boxes.answer(platform::vbYes);
        // This time Yes: the two April lines are replaced by the one exported line, so the count
        // drops from 2 to 1.
        in.cmdStart->click();
        QCOMPARE(boxes.last().text, QStringLiteral("取込処理が正しく終了しました"));
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI"))->toInt(), 1);
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI WHERE KRBUKBN = '01'"))->toInt(), 0);
    }

    // Nothing to export (a month without lines, or every line undated) is
    // said at once: no question, no folder chooser, no file.
    void nothingToExportIsSaidFirst() {
        // Blanking SIDAY leaves every line undated, so no month has anything to export.
        QVERIFY(gcnKaikei->exec(QStringLiteral("UPDATE T_SI_MEISAI SET SIDAY = ''")));
        int chooserCalls = 0;
        SetFolderChooser([&](QWidget*, const FileListPattern&) {
            ++chooserCalls;
            return FolderChoice{};
        });
        ScriptedMsgBox boxes;
        runDataout out;
        out.show();
        // -1 means no month chosen, 0 is April and 1 is May; each click must add exactly one
        // message.
        for (const int month : {-1, 0, 1}) {
            out.cmbTuki->setCurrentIndex(month);
            const int before = boxes.count();
            out.cmdStart->click();
            QCOMPARE(boxes.count(), before + 1);
            QCOMPARE(boxes.last().text, QStringLiteral("抽出データが存在しません。"));
        }
        // The chooser is never reached, whichever month was chosen.
        QCOMPARE(chooserCalls, 0);
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI WHERE KRBUKBN = '01'"))->toInt(), 0);
    }

    // A refused export or import is said by the screen with the engine's
    // text and title (the procedure named as the program names it), and
    // changes nothing.
    void refusalsReachTheScreen() {
        QTemporaryDir dir;
        ScriptedMsgBox boxes;
        runDataout out;
        out.show();
        out.cmbTuki->setCurrentIndex(0);
        // The folder "gone" is never created, so writing the export fails with ENOENT. The
        // expected message joins the table name, the procedure name, the path with its slash and
        // the system's text for ENOENT.
        const QString gone = dir.filePath(QStringLiteral("gone"));
        chooser(true, gone, 0);
        boxes.answer(platform::vbYes);
        out.cmdStart->click();
        QCOMPARE(boxes.last().text,
                 QStringLiteral("T_SI_MEISAIマスタのアクセス中にエラーが発生しました(cmdStart_Click)。\r\n") +
                     gone + QStringLiteral("/: ") + QString::fromLocal8Bit(std::strerror(ENOENT)));
        QCOMPARE(boxes.last().icon, platform::MsgIcon::Warning);
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI WHERE KRBUKBN = '01'"))->toInt(), 0);

        // A successful export into the real folder provides the company file that the next step
        // empties.
        chooser(true, dir.path(), 0);
        boxes.answer(platform::vbYes);
        out.cmdStart->click();
        QCOMPARE(boxes.last().text, QStringLiteral("抽出処理が正しく終了しました"));
        QFile company(dir.filePath(JournalCsvCompanyFileName(TheSession().cid(), out.cmbTuki->itemText(0))));
        // Truncating the company file to zero bytes is what makes the import refuse with "File is
        // NULL".
        QVERIFY(company.exists() && company.open(QIODevice::WriteOnly | QIODevice::Truncate));
        company.close();

        runDatain in;
        in.show();
        in.cmbTuki->setCurrentIndex(0);
        chooser(true, dir.path(), 2);
        boxes.answer(platform::vbOK);   // the folder prompt
        boxes.answer(platform::vbYes);  // the lines it replaces
        in.cmdStart->click();
        QCOMPARE(boxes.last().text, QStringLiteral("File is NULL"));
        QCOMPARE(boxes.last().title, QStringLiteral("Warning"));
        QCOMPARE(boxes.last().icon, platform::MsgIcon::Warning);
        // Only the seeded line remains, so the refused import changed nothing.
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI"))->toInt(), 1);
    }

    // The "処理中" label shown during a run takes the room kept for it: the
    // texts, the month list and the buttons stay where they are.
    void progressLabelMovesNothing() {
        runDataout out;
        runDatain in;
        // Both screens are cast to their common base JournalCsvScreen, so the loop reaches the
        // same widget members on each.
        for (JournalCsvScreen* s : {static_cast<JournalCsvScreen*>(&out), static_cast<JournalCsvScreen*>(&in)}) {
            s->show();
            QVERIFY(QTest::qWaitForWindowExposed(s));
            const QList<QWidget*> others{s->lblReadMe, s->cmbTuki, s->cmdStart};
            QList<QRect> before;
            for (QWidget* w : others) before << w->geometry();
            // Showing the label and processing events lets the layout react; the other widgets
            // must keep their positions and must not overlap the label.
            s->lblMessage->show();
            QApplication::processEvents();
            for (int i = 0; i < others.size(); ++i) {
                QCOMPARE(others[i]->geometry(), before[i]);
                QVERIFY(!others[i]->geometry().intersects(s->lblMessage->geometry()));
            }
        }
    }

private:
    // Holds the database for one test; it is opened in init and released in cleanup.
    std::unique_ptr<testenv::ShippedDb> db_;
};

// Creates the application and runs the private slots, with init and cleanup around each test.
QTEST_MAIN(TestJournalCsvScreens)
#include "tst_journalcsvscreens.moc"
