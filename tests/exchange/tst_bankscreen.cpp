// The bank statement import screen: the bank list and its default, the
// chosen account posted against, and a cancelled or empty file choice.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/startup.h"
#include "gui/common/folderchooser.h"
#include "gui/exchange/runBankDatain.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/core/period.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/msgbox.h"
#include "support/testenv.h"

using platform::ScriptedMsgBox;

class TestBankScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<testenv::ShippedDb> db_;
    QTemporaryDir dir_;

    void chooser(bool ok, const QString& file) {
        SetFolderChooser([=, this](QWidget*, const FileListPattern& pattern) {
            FolderChoice c;
            c.ok = ok;
            c.folder = dir_.path() + QLatin1Char('/');
            c.selectedFile = file;
            c.fileCount = pattern.patterns == CsvFilePattern().patterns ? 1 : -1;
            return c;
        });
    }
    QStringList rows(const QString& sql) {
        QStringList out;
        for (const platform::Row& r : gcnKaikei->query(sql).value_or(platform::Rows())) {
            QStringList cells;
            for (int i = 0; i < r.size(); ++i) cells << r.text(i);
            out << cells.join(u'|');
        }
        return out;
    }

private slots:
    void initTestCase() {
        testenv::isolate();
        PrepareProgram();
        QFile f(dir_.filePath(QStringLiteral("bank.csv")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(platform::cp932::encode(QStringLiteral("日付,引出金額,預入金額,摘要,残高\r\n"
                                                       "2003/04/02,500,,01ガソリン,0\r\n"
                                                       "2003/04/03,,800,振込,0\r\n"))
                    .bytes);
    }

    void init() {
        db_ = testenv::ShippedDb::open();
        QVERIFY(db_);
        SwitchSession({.cid = QStringLiteral("51")});
        for (const char* t : {"T_SI_MEISAI", "T_SIWAKE", "T_COMP_MAIN", "T_SI_PATTERN", "T_HOJOKAMOKU"})
            QVERIFY(gcnKaikei->exec(QStringLiteral("DELETE FROM ") + QLatin1String(t)));
        QVERIFY(gcnKaikei->exec(
            QStringLiteral("INSERT INTO T_COMP_MAIN (CID, COMPANY, KISYU, KIMATU, GKBN, NENDOSU, SIINLDAY) "
                           "VALUES ('51', 'テスト商店', '2003/04/01', '2004/03/31', '1', 1, '2004/06/30')")));
        {
            platform::Transaction tx(*gcnKaikei);  // as its callers in the program run it
            QVERIFY(ResetCompanyData(CurrentLedgerContext()));
            QVERIFY(tx.commit());
        }
    }

    void cleanup() {
        SetFolderChooser({});
        db_.reset();
    }

    // The progress label shows in room of its own: nothing moves.
    void progressLabelMovesNothing() {
        platform::FixedClock clock(QDate(2003, 4, 1));
        ScriptedMsgBox boxes;
        runBankDatain screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        const QList<QWidget*> others{screen.lblReadMe, screen.cmbBank, screen.cmdStr};
        QList<QRect> before;
        for (QWidget* w : others) before << w->geometry();
        screen.lblMessage->show();
        QApplication::processEvents();
        for (int i = 0; i < others.size(); ++i) {
            QCOMPARE(others[i]->geometry(), before[i]);
            QVERIFY(!others[i]->geometry().intersects(screen.lblMessage->geometry()));
        }
    }

    void importsAgainstTheChosenBank() {
        platform::FixedClock clock(QDate(2003, 4, 1));
        ScriptedMsgBox boxes;
        runBankDatain screen;
        screen.show();
        QVERIFY(screen.isLoaded());
        // (The company's name comes from the main menu's list, absent here.)
        QVERIFY(screen.windowTitle().startsWith(QStringLiteral("銀行データ取込処理 - ")));
        QCOMPARE(screen.cmbBank->count(), 3);
        QCOMPARE(screen.cmbBank->itemText(0), QStringLiteral("普通預金"));
        QCOMPARE(screen.cmbBank->currentIndex(), -1);
        QVERIFY(screen.lblMessage->isHidden());
        QVERIFY(!screen.cmbHojo->isEnabled());

        // Without a choice among several accounts the import asks for one
        // and opens no chooser.
        int shown = 0;
        FileListPattern offered;
        SetFolderChooser([&](QWidget*, const FileListPattern& pattern) {
            ++shown;
            offered = pattern;
            return FolderChoice{};
        });
        QCOMPARE(screen.bankAccount(), QString());
        screen.cmdStr->click();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, QStringLiteral("取込先の普通預金を選択して下さい。"));
        QCOMPARE(shown, 0);

        screen.cmbBank->setCurrentIndex(0);
        emit screen.cmbBank->activated(0);
        QCOMPARE(screen.bankAccount(), QStringLiteral("012"));
        // A cancelled chooser ends after its prompt; the chooser offers the
        // CSV layouts and the UTF-16 text layout alike.
        boxes.clear();
        screen.cmdStr->click();
        QCOMPARE(shown, 1);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, QStringLiteral("取込しようとするデータが入っているドライブとフォルダを選択して下さい。"));
        QCOMPARE(offered.patterns.split(u';'), QStringList({"*.csv", "*.txt"}));
        // No file chosen is no data, said so.
        chooser(true, QString());
        screen.cmdStr->click();
        QVERIFY(boxes.last().text.startsWith(QStringLiteral("処理可能なデータが見つかりませんので、取込処理が中止します。\r\n")));
        QCOMPARE(rows("SELECT COUNT(*) FROM T_SIWAKE"), QStringList({"0"}));

        boxes.clear();
        chooser(true, QStringLiteral("bank.csv"));
        // The key as the focused control receives it.
        QTest::keyClick(screen.focusWidget() ? screen.focusWidget() : &screen, Qt::Key_S);
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.last().text, QStringLiteral("銀行データの取込処理が正しく終了しました。\r\n2件の明細を仕訳として取り込みました。"));
        QCOMPARE(rows("SELECT SIDAY, KRKOCODE, KSKOCODE, TEKIYO FROM T_SI_MEISAI WHERE SISYU = '1' ORDER BY SIDAY"),
                 QStringList({"2003/04/02|282|012|ガソリン", "2003/04/03|012|180|振込"}));
        QVERIFY(screen.lblMessage->isHidden());
    }

    // An account with sub-accounts: the import asks for one, then posts the
    // bank side to it.
    void postsToTheChosenSubAccount() {
        platform::FixedClock clock(QDate(2003, 4, 1));
        ScriptedMsgBox boxes;
        QVERIFY(gcnKaikei->exec(QStringLiteral("INSERT INTO T_HOJOKAMOKU VALUES ('51', '013', '01', '1', 'A銀行', 0),"
                                               " ('51', '013', '02', '2', 'B銀行', 0)")));
        runBankDatain screen;
        screen.show();
        screen.cmbBank->setCurrentIndex(1);
        QCOMPARE(screen.bankAccount(), QStringLiteral("013"));
        QVERIFY(screen.cmbHojo->isEnabled());
        QCOMPARE(screen.cmbHojo->count(), 2);
        QCOMPARE(screen.cmbHojo->currentIndex(), -1);
        chooser(true, QStringLiteral("bank.csv"));
        screen.cmdStr->click();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, QStringLiteral("取込先の補助科目を選択して下さい。"));
        QCOMPARE(rows("SELECT COUNT(*) FROM T_SI_MEISAI"), QStringList({"0"}));
        screen.cmbHojo->setCurrentIndex(1);
        screen.cmdStr->click();
        QCOMPARE(boxes.count(), 3);
        QCOMPARE(rows("SELECT KRKOCODE, KRHOKOCODE, KSKOCODE, KSHOKOCODE FROM T_SI_MEISAI WHERE SISYU = '1'"
                      " ORDER BY SIDAY"),
                 QStringList({"282||013|02", "013|02|180|"}));
        // Another account without sub-accounts leaves the list empty.
        screen.cmbBank->setCurrentIndex(0);
        QVERIFY(!screen.cmbHojo->isEnabled());
        QCOMPARE(screen.bankSubAccount(), QString());
    }

    // No ordinary-deposit account in use: said at once, no chooser shown.
    void noBankAccountToPostAgainst() {
        platform::FixedClock clock(QDate(2003, 4, 1));
        ScriptedMsgBox boxes;
        QVERIFY(gcnKaikei->exec(QStringLiteral("UPDATE T_KANJO SET SIYOU = 'N' WHERE KOCODE IN ('012', '013', '014')")));
        runBankDatain screen;
        screen.show();
        QCOMPARE(screen.cmbBank->count(), 0);
        int shown = 0;
        SetFolderChooser([&](QWidget*, const FileListPattern&) {
            ++shown;
            return FolderChoice{};
        });
        screen.cmdStr->click();
        QCOMPARE(shown, 0);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, QStringLiteral("取込先の普通預金が見つかりませんので、取込処理を中止します。"));
    }

    // The start button does nothing while its import runs: a second start
    // from inside the open chooser (a click, the key, an assistive tool)
    // neither opens another chooser nor imports the file twice.
    void aRunningImportIsNotStartedAgain() {
        platform::FixedClock clock(QDate(2003, 4, 1));
        ScriptedMsgBox boxes;
        runBankDatain screen;
        screen.show();
        screen.cmbBank->setCurrentIndex(0);
        int shown = 0;
        SetFolderChooser([&](QWidget*, const FileListPattern&) {
            if (++shown == 1) {
                screen.cmdStr->click();
                QTest::keyClick(screen.focusWidget() ? screen.focusWidget() : &screen, Qt::Key_S);
            }
            FolderChoice c;
            c.ok = true;
            c.folder = dir_.path() + QLatin1Char('/');
            c.selectedFile = QStringLiteral("bank.csv");
            return c;
        });
        screen.cmdStr->click();
        QCOMPARE(shown, 1);
        QCOMPARE(rows("SELECT COUNT(*) FROM T_SI_MEISAI WHERE SISYU = '1'"), QStringList({"2"}));
        // Once it has ended, the button starts the next import.
        SetFolderChooser([&](QWidget*, const FileListPattern&) {
            ++shown;
            return FolderChoice{};
        });
        screen.cmdStr->click();
        QCOMPARE(shown, 2);
    }
};

QTEST_MAIN(TestBankScreen)
#include "tst_bankscreen.moc"
