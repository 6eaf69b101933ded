// The start-up with private data and config folders: the first run (folders,
// copy, silent registration, no dialog), later runs on the same data, the
// registration dialog when the database is missing, the second instance, the
// failures that end the start-up with their exact messages, and the start's
// clean-ups with hostile things in the data folder's record folders.
//
// Run with "--hold-instance-lock <data folder>" the program only takes the
// instance lock and holds it until its standard input closes: the test starts
// it as the "first instance" of the single-instance test. Run with
// "--run-program" it starts as the program does and ends when its standard
// input closes; a line "save <file>" meanwhile saves a file there, held half
// done until the next line. Run with "--print-and-quit" it starts as the
// program does, hands a report to the print system and quits at once; with
// "--preview-and-quit" it quits while a preview writes its PDF. Run with
// "--hold-page-file" it makes a preview's page file and keeps it until its
// standard input closes.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <csignal>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "app/DataSourceDialog.h"
#include "app/MainMenu.h"
#include "app/application.h"
#include "app/frmOpenscr.h"
#include "app/startup.h"
#include "kernel/globals.h"
#include "kernel/kaikeidb.h"
#include "kernel/session.h"
#include "ledger/yearend/previousyear.h"
#include "platform/datasource.h"
#include "platform/msgbox.h"
#include "platform/pdffile.h"
#include "platform/publishedfile.h"
#include "platform/reportengine.h"
#include "platform/reportpaint.h"
#include "platform/reportfixture.h"
#include "support/failingconnection.h"
#include "support/filedialogs.h"
#include "support/shownoutcome.h"
#include "support/testenv.h"

using platform::MsgIcon;
using platform::ScriptedMsgBox;

namespace {

const QString kStartFailureTail = QStringLiteral("システムを立ち上げることができませんでした。");

QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Answers the registration dialog whenever it appears while the start-up
// runs, and counts its appearances.
class DialogAnswerer : public QObject {
public:
    explicit DialogAnswerer(std::function<void(DataSourceDialog*)> answer) : answer_(std::move(answer)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<DataSourceDialog*>(w);
                if (!dialog || !dialog->isVisible() || answered_.contains(dialog)) continue;
                answered_ << dialog;
                ++shown;
                answer_(dialog);
            }
        });
        timer_.start(10);
    }
    int shown = 0;

private:
    std::function<void(DataSourceDialog*)> answer_;
    QList<QPointer<DataSourceDialog>> answered_;
    QTimer timer_;
};

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void init() {
        root_ = std::make_unique<QTemporaryDir>();
        QVERIFY(root_->isValid());
        setFolders(root_->filePath(QStringLiteral("data")), root_->filePath(QStringLiteral("config")));
        SwitchSession({.cid = QString()});
        SwitchSession({.nendo = QString()});
        gstrDataPath.clear();
    }

    void cleanup() {
        endRun();
        QVERIFY(gcnKaikei == nullptr);
        root_.reset();
    }

    // The first run makes the folders, copies the database, registers the
    // data source without asking and reaches the main menu with no dialog.
    void firstRun() {
        const QByteArray templateHash = fileHash(testenv::shippedDatabase());
        ScriptedMsgBox box;
        DialogAnswerer dialogs([](DataSourceDialog* d) { d->reject(); });
        QCOMPARE(startRun(), int(MainMenu::StartOk));
        QCOMPARE(box.count(), 0);
        QCOMPARE(dialogs.shown, 0);

        QVERIFY(QFileInfo(dbFile()).isFile());
        QCOMPARE(gstrDataPath, dataFolder() + QLatin1Char('/'));
        const auto source = platform::DataSources::find(QStringLiteral("Kestrov Kaikei"));
        QVERIFY(source);
        QCOMPARE(source->dbq, dbFile());
        QCOMPARE(source->database, QStringLiteral("Kestrov Kaikei"));
        QCOMPARE(source->uid, QStringLiteral("Kestrov"));
        QCOMPARE(source->pwd, QStringLiteral("Quor"));
        QVERIFY(platform::DataSources::registryFile().startsWith(configHome_));

        QVERIFY(gcnKaikei);
        QCOMPARE(gcnKaikei->path(), dbFile());
        QCOMPARE(gstrSoftName, QStringLiteral("Ralvek"));
        QVERIFY(TheSession().nowYear());
        QCOMPARE(TheSession().cid(), QStringLiteral("01"));
        QCOMPARE(TheSession().nendo(), QStringLiteral("平成12年度"));
        QCOMPARE(menu_->cmbKaikeiData->currentText(), QStringLiteral("家計簿"));
        QCOMPARE(menu_->lblSoftName->text(), QStringLiteral("Ralvek"));
        QCOMPARE(menu_->lblVerName->text(), QStringLiteral("(Version 3.5)"));
        QCOMPARE(menu_->cmdEnd->text(), QStringLiteral("Ralvekを終了"));
        QVERIFY(
            MainMenu::ReadMeText().startsWith(QStringLiteral("☆必ずお読みください\r\n　 『ミルト入力』")));
        QVERIFY(MainMenu::ReadMeText().endsWith(QStringLiteral("設計しております。")));
        QCOMPARE(MainMenu::ReadMeText().count(QStringLiteral("\r\n")), 13 + 5);
        QVERIFY(menu_->lblReadMe->text().startsWith(QStringLiteral("☆必ずお読みください")));

        // Centred with the size its contents give it.
        menu_->show();
        QApplication::processEvents();
        const QRect area = menu_->screen()->geometry();
        const QRect frame = menu_->frameGeometry();
        // (A few pixels for the window frame, unknown until it is shown.)
        const int top = std::max(0, (area.height() - frame.height() - menu_->centringOffset()) / 2);
        QVERIFY2(std::abs(frame.center().x() - area.center().x()) <= 4 && std::abs(frame.top() - top) <= 4,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width())
                                .arg(frame.height())));

        frmOpenscr* opening = menu_->openingScreen();
        QVERIFY(opening);
        QVERIFY(opening->isHidden());
        QCOMPARE(opening->Progress->value(), 100);
        QCOMPARE(opening->lblTital->text(), QStringLiteral("Ralvek"));
        QCOMPARE(opening->lblTitalBack->text(), QStringLiteral("Ralvek"));
        QCOMPARE(fileHash(testenv::shippedDatabase()), templateHash);
    }

    // What run 1 wrote is there in run 2; the company current at the end of
    // a run is current at the start of the next.
    void laterRunsKeepDataAndCompany() {
        QCOMPARE(startRun(), int(MainMenu::StartOk));
        QVERIFY(
            gcnKaikei->exec(QStringLiteral("UPDATE T_COMP_MAIN SET COMPANY = '目印商店' WHERE CID = '03'")));
        QVERIFY(gcnKaikei->exec(
            QStringLiteral("INSERT INTO T_COMP_MAIN (CID, COMPANY, KISYU, KIMATU, GKBN, NENDOSU) "
                           "VALUES ('51', '株式会社テスト', '2003/04/01', '2004/03/31', '1', 12)")));
        endRun();

        ScriptedMsgBox box;
        QCOMPARE(startRun(), int(MainMenu::StartOk));
        QComboBox* list = menu_->cmbKaikeiData;
        QCOMPARE(list->itemText(list->findData(3)), QStringLiteral("目印商店"));
        QCOMPARE(TheSession().cid(), QStringLiteral("01"));
        list->setCurrentIndex(list->findData(51));
        QCOMPARE(TheSession().cid(), QStringLiteral("51"));
        endRun();

        QCOMPARE(startRun(), int(MainMenu::StartOk));
        QCOMPARE(box.count(), 0);
        QCOMPARE(TheSession().cid(), QStringLiteral("51"));
        QCOMPARE(menu_->cmbKaikeiData->currentData().toInt(), 51);
        QCOMPARE(menu_->cmbKaikeiData->currentText(), QStringLiteral("株式会社テスト"));
        QCOMPARE(TheSession().nendo(), QStringLiteral("第 12 期"));
        QCOMPARE(
            gcnKaikei->scalar(QStringLiteral("SELECT OUTYM FROM T_DAY_INPUT WHERE CID = '51' ORDER BY INYM"))
                ->toString(),
            QStringLiteral("2003年 4月"));
        QCOMPARE(
            gcnKaikei->scalar(QStringLiteral("SELECT COMPANY FROM T_COMP_MAIN WHERE CID = '03'"))->toString(),
            QStringLiteral("目印商店"));
    }

    // A run that ended with the previous year still open (here its return
    // failed at the exit, which leaves the database as a kill would): the
    // next start brings the current year back before the company list is
    // read, and says so.
    void previousYearLeftOpenIsReturnedAtStart() {
        QCOMPARE(startRun(), int(MainMenu::StartOk));
        QVERIFY(gcnKaikei->exec(
            QStringLiteral("INSERT INTO T_COMP_MAIN (CID, COMPANY, KISYU, KIMATU, GKBN, NENDOSU) "
                           "VALUES ('51', '株式会社テスト', '2003/04/01', '2004/03/31', '1', 12)")));
        menu_->cmbKaikeiData->addItem(QStringLiteral("株式会社テスト"), 51);
        menu_->cmbKaikeiData->setCurrentIndex(menu_->cmbKaikeiData->findData(51));
        QCOMPARE(TheSession().cid(), QStringLiteral("51"));
        QVERIFY(gcnKaikei->exec(QStringLiteral("INSERT INTO BT_COMP_MAIN SELECT * FROM T_COMP_MAIN WHERE CID = '51'")));
        QVERIFY(gcnKaikei->exec(
            QStringLiteral("UPDATE BT_COMP_MAIN SET KISYU = '2002/04/01', KIMATU = '2003/03/31', NENDOSU = 11")));
        QVERIFY(gcnKaikei->exec(QStringLiteral("INSERT INTO BT_KANJO SELECT '51', * FROM T_KANJO")));
        {
            ScriptedMsgBox box;
            QCOMPARE(
                testenv::ShownValue(OpenPreviousYear(CurrentLedgerContext(), TheSession().companyName())),
                PreviousYearOpening::Opened);
            SwitchSession({.nowYear = false});  // as the year-end screen sets it
            {
                // The return's last statement before its commit fails.
                testenv::FailOnCue cue(*gcnKaikei, QStringLiteral("DELETE FROM T_PREVYEAR_KESANSYO"));
                endRun();
                QVERIFY(cue.fired());
            }
            QVERIFY(box.last().text.endsWith(QStringLiteral("(reset_now_year_data)")));
            QVERIFY(!QDir(dataFolder() + QStringLiteral("/Data")).exists());
        }

        ScriptedMsgBox box;
        QCOMPARE(startRun(), int(MainMenu::StartOk));
        QCOMPARE(box.count(), 2);
        QCOMPARE(box.shown()[0].text, QStringLiteral("前回は前年度のデータを開いたまま終了しました。本年度に戻します。"));
        QCOMPARE(box.last().text, QStringLiteral("データが正しく復元されました。"));
        QVERIFY(TheSession().nowYear());
        QCOMPARE(TheSession().cid(), QStringLiteral("51"));
        QCOMPARE(menu_->cmbKaikeiData->currentData().toInt(), 51);
        QCOMPARE(TheSession().nendo(), QStringLiteral("第 12 期"));
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("SELECT KISYU FROM WK_COMPANY"))->toString(),
                 QStringLiteral("2003/04/01"));
        QCOMPARE(PreviousYearOpenCompany(CurrentLedgerContext()), std::optional<QString>(QString()));
    }

    // A data folder without its database: nothing is copied, the silent
    // registration does not help, the dialog is shown and Cancel ends the
    // start-up with the open error.
    void missingDatabaseCancelled() {
        QVERIFY(QDir().mkpath(dataFolder()));
        ScriptedMsgBox box;
        QString shownFile;
        DialogAnswerer dialogs([&](DataSourceDialog* d) {
            shownFile = d->txtDatabase->text();
            QCOMPARE(d->txtDataSourceName->text(), QStringLiteral("Kestrov Kaikei"));
            QVERIFY(!d->buttons->button(QDialogButtonBox::Ok)->isEnabled());
            QCOMPARE(d->focusWidget(), d->txtDatabase);
            d->reject();
        });
        QCOMPARE(startRun(), int(MainMenu::StartEnded));
        QCOMPARE(dialogs.shown, 1);
        QCOMPARE(shownFile, dbFile());
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().title, QStringLiteral("DB Openエラー"));
        QCOMPARE(box.last().text,
                 QStringLiteral("データベースのオープン中にエラーが発生したので、") + kStartFailureTail);
        QCOMPARE(box.last().icon, MsgIcon::Warning);
        QVERIFY(!QFileInfo::exists(dbFile()));
        QVERIFY(gcnKaikei == nullptr);
        QVERIFY(menu_.isNull() || !menu_->isVisible());
        QVERIFY(platform::DataSources::find(QStringLiteral("Kestrov Kaikei")));  // the silent registration
    }

    // The user points the dialog at another database: the third open uses it.
    void missingDatabaseOtherFileChosen() {
        QVERIFY(QDir().mkpath(dataFolder()));
        const QString other = root_->filePath(QStringLiteral("elsewhere/会計.mdb"));
        QVERIFY(QDir().mkpath(QFileInfo(other).absolutePath()));
        QVERIFY(QFile::copy(testenv::shippedDatabase(), other));
        QVERIFY(QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner));
        ScriptedMsgBox box;
        DialogAnswerer dialogs([&](DataSourceDialog* d) {
            d->txtDatabase->setText(other);
            d->buttons->button(QDialogButtonBox::Ok)->click();
        });
        QCOMPARE(startRun(), int(MainMenu::StartOk));
        QCOMPARE(dialogs.shown, 1);
        QCOMPARE(box.count(), 0);
        QCOMPARE(gcnKaikei->path(), other);
        QCOMPARE(platform::DataSources::find(QStringLiteral("Kestrov Kaikei"))->dbq, other);
    }

    // A registration that names a database elsewhere is corrected silently.
    void staleRegistrationCorrectedSilently() {
        platform::DataSource old{
            QStringLiteral("Kestrov Kaikei"), root_->filePath(QStringLiteral("gone/Kaikei.mdb")),
            QStringLiteral("Kestrov Kaikei"), QStringLiteral("Kestrov"), QStringLiteral("Quor")};
        QVERIFY(platform::DataSources::registerSource(old));
        ScriptedMsgBox box;
        DialogAnswerer dialogs([](DataSourceDialog* d) { d->reject(); });
        QCOMPARE(startRun(), int(MainMenu::StartOk));
        QCOMPARE(dialogs.shown, 0);
        QCOMPARE(box.count(), 0);
        QCOMPARE(platform::DataSources::find(QStringLiteral("Kestrov Kaikei"))->dbq, dbFile());
    }

    // A second instance says so and ends; the first keeps its lock and its
    // data untouched.
    void secondInstance() {
        QCOMPARE(startRun(), int(MainMenu::StartOk));
        endRun();
        const QByteArray dataHash = fileHash(dbFile());

        QProcess first;
        first.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--hold-instance-lock"), dataFolder()});
        QVERIFY(first.waitForStarted());
        QVERIFY(first.waitForReadyRead(10000));
        QCOMPARE(first.readAll().trimmed(), QByteArray("locked"));
        const QString lockFile = QDir(dataFolder()).filePath(QStringLiteral("Kaikei.lock"));
        const QByteArray lockBefore = fileHash(lockFile);

        ScriptedMsgBox box;
        DialogAnswerer dialogs([](DataSourceDialog* d) { d->reject(); });
        QCOMPARE(startRun(), int(MainMenu::StartEnded));
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().title, QStringLiteral("Ralvek"));
        QCOMPARE(box.last().text, QStringLiteral("このアプリケーションはすでに開かれています。"));
        QCOMPARE(box.last().icon, MsgIcon::Warning);
        QCOMPARE(dialogs.shown, 0);
        QVERIFY(gcnKaikei == nullptr);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(fileHash(lockFile), lockBefore);
        QCOMPARE(fileHash(dbFile()), dataHash);

        first.closeWriteChannel();
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitCode(), 0);
        endRun();
        box.clear();
        QCOMPARE(startRun(), int(MainMenu::StartOk));
        QCOMPARE(box.count(), 0);
    }

    // Two programs with their own data folders reach one database through
    // one registry: the second is refused before it opens the database, and
    // starts once the first has ended.
    void secondProgramOnOneDatabase() {
        QProcess first;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome_);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        first.setProcessEnvironment(env);
        first.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--run-program")});
        QVERIFY(first.waitForStarted());
        QVERIFY(first.waitForReadyRead(30000));
        QCOMPARE(first.readAll().trimmed(), QByteArray("started 0"));
        const QString database = dbFile();
        const QByteArray dataHash = fileHash(database);
        QCOMPARE(platform::DataSources::find(KAIKEI_DSN)->dbq, database);

        setFolders(root_->filePath(QStringLiteral("data2")), configHome_);
        ScriptedMsgBox box;
        DialogAnswerer dialogs([](DataSourceDialog* d) { d->reject(); });
        QCOMPARE(startRun(), int(MainMenu::StartEnded));
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().title, QStringLiteral("Ralvek"));
        QCOMPARE(box.last().text, QStringLiteral("このアプリケーションはすでに開かれています。"));
        QCOMPARE(dialogs.shown, 0);
        QVERIFY(gcnKaikei == nullptr);
        QCOMPARE(fileHash(database), dataHash);

        first.closeWriteChannel();
        QVERIFY(first.waitForFinished(30000));
        QCOMPARE(first.exitCode(), 0);
        box.clear();
        QCOMPARE(startRun(), int(MainMenu::StartOk));
        QCOMPARE(box.count(), 0);
        QCOMPARE(platform::DataSources::find(KAIKEI_DSN)->dbq, database);
    }

    // The lock files deleted or replaced while the first program runs, in
    // the middle of a save: a second start is still refused, and the first's
    // save, whose hidden part a start's clean-up would take for the leftover
    // of a killed run, completes.
    void lockFilesReplacedWhileFirstRuns_data() {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("deleted") << false;
        QTest::newRow("replaced by new files") << true;
    }
    void lockFilesReplacedWhileFirstRuns() {
        QFETCH(bool, replaced);
        QProcess first;
        first.setProcessEnvironment(programEnvironment());
        first.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--run-program")});
        QVERIFY(first.waitForStarted());
        QCOMPARE(readLine(first), QByteArray("started 0"));
        const QString books = root_->filePath(QStringLiteral("books"));
        QVERIFY(QDir().mkpath(books));
        const QString book = books + QStringLiteral("/book.pdf");
        first.write("save " + QFile::encodeName(book) + '\n');
        QCOMPARE(readLine(first), QByteArray("saving"));
        const auto entries = [&] { return QDir(books).entryList(QDir::Files | QDir::Hidden | QDir::System); };
        const QStringList inFlight = entries();
        QVERIFY(!inFlight.isEmpty());

        for (const QString& lock : {QDir(dataFolder()).filePath(QStringLiteral("Kaikei.lock")), dbFile() + ".lock"}) {
            QVERIFY(QFile::remove(lock));
            if (replaced) {
                QFile fresh(lock + QStringLiteral(".new"));
                QVERIFY(fresh.open(QIODevice::WriteOnly));
                fresh.write("restored by a sync tool\n");
                fresh.close();
                QVERIFY(QFile::rename(fresh.fileName(), lock));
            }
        }
        {
            ScriptedMsgBox box;
            DialogAnswerer dialogs([](DataSourceDialog* d) { d->reject(); });
            QCOMPARE(startRun(), int(MainMenu::StartEnded));
            QCOMPARE(box.count(), 1);
            QCOMPARE(box.last().text, QStringLiteral("このアプリケーションはすでに開かれています。"));
            QCOMPARE(dialogs.shown, 0);
            QVERIFY(gcnKaikei == nullptr);
        }
        QCOMPARE(entries(), inFlight);

        first.write("go\n");
        QCOMPARE(readLine(first), QByteArray("saved"));
        QFile saved(book);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("the first program's book"));
        first.closeWriteChannel();
        QVERIFY(first.waitForFinished(30000));
        QCOMPARE(first.exitCode(), 0);
    }

    // A process that is not the program holds a lock's machine-wide name
    // (a plain socket bound in this test, listening or not, which never
    // greets) while the lock file is free: the start ends naming the lock
    // file and the process, not with the message of a second copy, and
    // leaves the data alone; it starts once the name is free again.
    void lockNameHeldByAnotherProcess_data() {
        QTest::addColumn<bool>("database");
        QTest::addColumn<bool>("listens");
        QTest::newRow("instance lock, bound only") << false << false;
        QTest::newRow("instance lock, listening") << false << true;
        QTest::newRow("database lock, bound only") << true << false;
        QTest::newRow("database lock, listening") << true << true;
    }
    void lockNameHeldByAnotherProcess() {
        QFETCH(bool, database);
        QFETCH(bool, listens);
        QCOMPARE(startRun(), int(MainMenu::StartOk));
        endRun();
        const QByteArray dataHash = fileHash(dbFile());
        const QString lockFile = database ? dbFile() + QStringLiteral(".lock")
                                          : QDir(dataFolder()).filePath(QStringLiteral("Kaikei.lock"));
        const int foreign = bindForeignLockName(lockFile, listens);
        QVERIFY(foreign >= 0);
        {
            ScriptedMsgBox box;
            DialogAnswerer dialogs([](DataSourceDialog* d) { d->reject(); });
            QCOMPARE(startRun(), int(MainMenu::StartEnded));
            QCOMPARE(box.count(), 1);
            const QString text = box.last().text;
            QCOMPARE(box.last().title,
                     database ? QStringLiteral("DB Openエラー") : QStringLiteral("Startingエラー"));
            QVERIFY2(
                text.startsWith(database ? QStringLiteral("データベースのオープン中にエラーが発生したので、")
                                         : QStringLiteral("システム起動中にエラーが発生したので、")),
                qPrintable(text));
            QVERIFY2(
                text.contains(QStringLiteral("ロックファイル「%1」").arg(QDir::toNativeSeparators(lockFile))),
                qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("このアプリケーション以外のプロセス")), qPrintable(text));
            QCOMPARE(text.contains(QStringLiteral("(プロセスID %1)").arg(QCoreApplication::applicationPid())),
                     listens);
            QVERIFY2(text.contains(QStringLiteral("そのプロセスを終了するか")), qPrintable(text));
            QVERIFY(!text.contains(QStringLiteral("すでに開かれています")));
            QCOMPARE(dialogs.shown, 0);
            QVERIFY(gcnKaikei == nullptr);
        }
        QCOMPARE(fileHash(dbFile()), dataHash);
        ::close(foreign);
        ScriptedMsgBox box;
        QCOMPARE(startRun(), int(MainMenu::StartOk));
        QCOMPARE(box.count(), 0);
    }

    // A copy of this program (a child of this test, which the program's
    // executable is here) holds the instance lock, its lock file deleted,
    // and does not greet: stopped; stopped with its lock name's queue full;
    // running while threads flood its name with connections. The start ends
    // within a bound saying that the program is open (and, when the copy
    // does not answer, that it may be stopped or busy, naming its process),
    // never that another process holds the name.
    void silentCopyHoldsTheName_data() {
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<bool>("queueFull");
        QTest::addColumn<bool>("flooded");
        QTest::addColumn<bool>(
            "database");  // the lock beside the database, met by a start of another data folder
        QTest::newRow("stopped") << true << false << false << false;
        QTest::newRow("stopped, its queue full") << true << true << false << false;
        QTest::newRow("running, flooded") << false << false << true << false;
        QTest::newRow("database lock, stopped") << true << false << false << true;
    }
    void silentCopyHoldsTheName() {
        QFETCH(bool, stopped);
        QFETCH(bool, queueFull);
        QFETCH(bool, flooded);
        QFETCH(bool, database);
        QCOMPARE(startRun(), int(MainMenu::StartOk));
        endRun();
        QProcess first;
        if (database) {
            first.setProcessEnvironment(programEnvironment());
            first.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--run-program")});
        } else {
            first.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--hold-instance-lock"), dataFolder()});
        }
        QVERIFY(first.waitForStarted());
        QCOMPARE(readLine(first), database ? QByteArray("started 0") : QByteArray("locked"));
        const qint64 pid = first.processId();
        const QString lockFile = database ? dbFile() + QStringLiteral(".lock")
                                          : QDir(dataFolder()).filePath(QStringLiteral("Kaikei.lock"));
        QVERIFY(QFile::remove(lockFile));
        if (database) setFolders(root_->filePath(QStringLiteral("data2")), configHome_);
        if (stopped) QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
        std::vector<int> queued;
        if (queueFull) {
            sockaddr_un address{};
            const socklen_t length = lockNameAddress(lockFile, &address);
            for (int i = 0; i < 1000; ++i) {
                const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                QVERIFY(socket >= 0);
                if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
                    QCOMPARE(errno, EAGAIN);
                    ::close(socket);
                    break;
                }
                queued.push_back(socket);
            }
            QVERIFY(!queued.empty() && queued.size() < 1000);
        }
        std::atomic<bool> stop{false};
        std::vector<std::thread> flooders;
        if (flooded) {
            sockaddr_un address{};
            const socklen_t length = lockNameAddress(lockFile, &address);
            for (int i = 0; i < 32; ++i)
                flooders.emplace_back([&stop, address, length] {
                    while (!stop.load()) {
                        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                        if (socket < 0) continue;
                        (void)::connect(socket, reinterpret_cast<const sockaddr*>(&address), length);
                        ::close(socket);
                    }
                });
        }
        ScriptedMsgBox box;
        QElapsedTimer took;
        took.start();
        const int state = startRun();
        const qint64 elapsed = took.elapsed();
        stop = true;
        for (std::thread& t : flooders) t.join();
        for (int socket : queued) ::close(socket);
        if (stopped) ::kill(pid_t(pid), SIGCONT);
        first.closeWriteChannel();
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitCode(), 0);

        QCOMPARE(state, int(MainMenu::StartEnded));
        QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));
        QCOMPARE(box.count(), 1);
        const QString text = box.last().text;
        QCOMPARE(box.last().title, QStringLiteral("Ralvek"));
        QVERIFY2(text.startsWith(QStringLiteral("このアプリケーションはすでに開かれています")),
                 qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("以外のプロセス")), qPrintable(text));
        if (stopped) {
            QVERIFY2(text.contains(QStringLiteral("停止しているか、処理中")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("(プロセスID %1)").arg(pid)), qPrintable(text));
        }
        QVERIFY(gcnKaikei == nullptr);
        box.clear();
        QCOMPARE(startRun(), int(MainMenu::StartOk));
        QCOMPARE(box.count(), 0);
    }

    // A running program notices, when a write starts, that a lock file is no
    // longer the one it locked, says so naming the file, and locks the file
    // now at the name (made again when deleted); a name it cannot lock is told
    // once, not at every write.
    void lockFileChangeNoticedAtWrite_data() {
        QTest::addColumn<bool>("database");
        QTest::addColumn<QString>("change");  // "deleted", "replaced", "folder"
        QTest::addColumn<QString>("said");
        QTest::newRow("instance lock deleted") << false << "deleted" << "作り直しました";
        QTest::newRow("instance lock replaced") << false << "replaced" << "作り直しました";
        QTest::newRow("database lock replaced") << true << "replaced" << "作り直しました";
        QTest::newRow("database lock now a folder") << true << "folder" << "フォルダになっている";
    }
    void lockFileChangeNoticedAtWrite() {
        QFETCH(bool, database);
        QFETCH(QString, change);
        QFETCH(QString, said);
        QCOMPARE(startRun(), int(MainMenu::StartOk));
        const QString lock = database ? dbFile() + ".lock" : QDir(dataFolder()).filePath(QStringLiteral("Kaikei.lock"));
        QVERIFY(QFile::remove(lock));
        if (change == u"replaced") {
            QFile fresh(lock);
            QVERIFY(fresh.open(QIODevice::WriteOnly));
        } else if (change == u"folder") {
            QVERIFY(QDir().mkdir(lock));
        }
        ScriptedMsgBox box;
        // Reads start no check.
        QVERIFY(gcnKaikei->scalar(QStringLiteral("SELECT COUNT(*) FROM T_COMP_MAIN")));
        QCOMPARE(box.count(), 0);
        for (int write = 0; write < 2; ++write) {
            platform::Transaction transaction(*gcnKaikei);
            QVERIFY(transaction.started());
        }
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().icon, MsgIcon::Warning);
        QVERIFY2(box.last().text.contains(QDir::toNativeSeparators(lock)) && box.last().text.contains(said),
                 qPrintable(box.last().text));
        if (change != u"folder") {
            // The file at the name keeps others out again.
            const int fd = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(fd >= 0);
            QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), -1);
            ::close(fd);
        }
    }

    // Something at a lock file's name that cannot be a lock ends the start
    // with a message that names it, without the registration dialog, and is
    // left as it is.
    void unusableLockFileRefused_data() {
        QTest::addColumn<bool>("database");
        QTest::addColumn<QString>("standing");  // "folder", "link", "unreadable"
        QTest::newRow("instance lock a folder") << false << "folder";
        QTest::newRow("instance lock a link") << false << "link";
        QTest::newRow("instance lock unreadable") << false << "unreadable";
        QTest::newRow("database lock a folder") << true << "folder";
        QTest::newRow("database lock a link") << true << "link";
    }
    void unusableLockFileRefused() {
        QFETCH(bool, database);
        QFETCH(QString, standing);
        if (standing == u"unreadable" && ::geteuid() == 0) QSKIP("the superuser reads every file");
        QVERIFY(QDir().mkpath(dataFolder()));
        QVERIFY(QFile::copy(testenv::shippedDatabase(), dbFile()));
        QVERIFY(QFile::setPermissions(dbFile(), QFile::ReadOwner | QFile::WriteOwner));
        const QString lock = database ? dbFile() + ".lock" : QDir(dataFolder()).filePath(QStringLiteral("Kaikei.lock"));
        const QString target = root_->filePath(QStringLiteral("letter.txt"));
        {
            QFile letter(target);
            QVERIFY(letter.open(QIODevice::WriteOnly));
            letter.write("a user's letter");
        }
        if (standing == u"folder") QVERIFY(QDir().mkdir(lock));
        if (standing == u"link") QVERIFY(QFile::link(target, lock));
        if (standing == u"unreadable") {
            QFile file(lock);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.setPermissions(QFileDevice::Permissions()));
        }
        ScriptedMsgBox box;
        DialogAnswerer dialogs([](DataSourceDialog* d) { d->reject(); });
        QCOMPARE(startRun(), int(MainMenu::StartEnded));
        QCOMPARE(dialogs.shown, 0);
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().title, database ? QStringLiteral("DB Openエラー") : QStringLiteral("Startingエラー"));
        QVERIFY2(box.last().text.startsWith(database ? QStringLiteral("データベースのオープン中にエラーが発生したので、")
                                                     : QStringLiteral("システム起動中にエラーが発生したので、")) &&
                     box.last().text.contains(QStringLiteral("「") + QDir::toNativeSeparators(lock) +
                                              QStringLiteral("」")),
                 qPrintable(box.last().text));
        QVERIFY(gcnKaikei == nullptr);
        const QFileInfo after(lock);
        if (standing == u"folder") QVERIFY(after.isDir());
        if (standing == u"link") QCOMPARE(after.symLinkTarget(), target);
        QFile letter(target);
        QVERIFY(letter.open(QIODevice::ReadOnly));
        QCOMPARE(letter.readAll(), QByteArray("a user's letter"));
    }

    // Quitting while the print system's command does not return (a stand-in
    // `lp` that only sleeps): the exit waits a while, saying so, then gives
    // the job up with a message while the event loop still runs, removes the
    // job's file and ends normally, with nothing said after the event loop.
    void quitWhilePrintCommandHangs() {
        QCOMPARE(startRun(), int(MainMenu::StartOk));
        endRun();
        QTemporaryDir bin;
        {
            QFile lp(bin.filePath(QStringLiteral("lp")));
            QVERIFY(lp.open(QIODevice::WriteOnly));
            lp.write("#!/bin/sh\nexec sleep 600\n");
            QVERIFY(lp.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        QProcessEnvironment env = programEnvironment();
        env.insert(QStringLiteral("PATH"), bin.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        QProcess program;
        program.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-and-quit")});
        QVERIFY(program.waitForStarted());
        QVERIFY(program.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, qPrintable(err));
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(out.contains(QStringLiteral("waiting shown")), qPrintable(out + err));
        QVERIFY2(err.contains(QStringLiteral("message in the event loop: 印刷システムが応答しないため、次の印刷を中止しました。\n"
                                             "総勘定元帳")),
                 qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("after the event loop")), qPrintable(err));
        const QStringList folder = out.split(QLatin1Char('\n')).filter(QStringLiteral("job folder "));
        QCOMPARE(folder.size(), 1);
        const QString jobFolder = folder.first().mid(11);
        QVERIFY(!jobFolder.isEmpty());
        QVERIFY2(!QFileInfo::exists(jobFolder), qPrintable(jobFolder));
    }

    // Quitting (終了) while a preview's "PDFで保存" or 印刷 still writes its
    // file on its thread (held at its first page until the exit says that it
    // waits): the exit waits, saying so, the event loop running; the file is
    // then whole at its name, or, printed, handed once and whole to the
    // print system (a stand-in `lp` that keeps a copy). A file still not
    // whole when the exit's wait ends is given up and named in a message
    // while the event loop runs, and nothing is left of it. The program
    // ends normally either way.
    void quitWhilePreviewWritesPdf_data() {
        QTest::addColumn<QString>("press");  // "save" or "print"
        QTest::addColumn<bool>("inTime");
        QTest::newRow("saved") << "save" << true;
        QTest::newRow("printed") << "print" << true;
        QTest::newRow("save given up") << "save" << false;
        QTest::newRow("print given up") << "print" << false;
    }
    void quitWhilePreviewWritesPdf() {
        QFETCH(QString, press);
        QFETCH(bool, inTime);
        QCOMPARE(startRun(), int(MainMenu::StartOk));
        endRun();
        QTemporaryDir bin, out;
        {
            QFile lp(bin.filePath(QStringLiteral("lp")));
            QVERIFY(lp.open(QIODevice::WriteOnly));
            lp.write(QStringLiteral("#!/bin/sh\nfor last; do :; done\ncp \"$last\" '%1/printed.pdf'\n"
                                    "echo call >> '%1/lp-calls'\n")
                         .arg(out.path())
                         .toUtf8());
            QVERIFY(lp.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QString saveFolder = out.filePath(QStringLiteral("saved"));
        QVERIFY(QDir().mkpath(saveFolder));
        QProcessEnvironment env = programEnvironment();
        env.insert(QStringLiteral("PATH"), bin.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--preview-and-quit"), press,
                       inTime ? QStringLiteral("60000") : QStringLiteral("1000"), saveFolder,
                       inTime ? QStringLiteral("in-time") : QStringLiteral("late")});
        QVERIFY(program.waitForStarted());
        QVERIFY(program.waitForFinished(120000));
        const QString stdOut = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                 qPrintable(stdOut + err));
        QVERIFY2(stdOut.contains(QStringLiteral("waiting shown")), qPrintable(stdOut + err));
        const QStringList pagesLine = stdOut.split(QLatin1Char('\n')).filter(QStringLiteral("pages "));
        QCOMPARE(pagesLine.size(), 1);
        const int pages = pagesLine.first().mid(6).toInt();
        QVERIFY(pages > 40);
        const QString saved = QDir(saveFolder).filePath(QStringLiteral("試算表.pdf"));
        const QString printed = out.filePath(QStringLiteral("printed.pdf"));
        const QString written = press == u"save" ? saved : printed;
        QVERIFY2(!err.contains(QStringLiteral("after the event loop")), qPrintable(err));
        if (inTime) {
            QVERIFY2(!err.contains(QStringLiteral("message")), qPrintable(err));
            QCOMPARE(reportfixture::pdfPages(written), pages);
            QVERIFY(reportfixture::pdfText(written, pages).contains(QStringLiteral("補充2999")));
            if (press == u"print") {
                QFile calls(out.filePath(QStringLiteral("lp-calls")));
                QVERIFY(calls.open(QIODevice::ReadOnly));
                QCOMPARE(calls.readAll(), QByteArray("call\n"));
            }
        } else {
            const QString name =
                press == u"save" ? QDir::toNativeSeparators(saved) : QStringLiteral("試算表（印刷）");
            QVERIFY2(err.contains(QStringLiteral(
                                      "message in the event loop: "
                                      "PDFファイルの作成が終わらないため、次の保存と印刷を中止しました。\n") +
                                  name),
                     qPrintable(err));
            QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("lp-calls"))));
            QCOMPARE(QDir(saveFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList());
        }
    }

    // Whatever a program that ended left in the lock file (nothing, garbage,
    // the id of a process long gone) does not stop the next start: only a
    // running holder does.
    void leftLockFileTakenOver_data() {
        QTest::addColumn<QByteArray>("content");
        qint64 deadPid = 999999;
        while (QFileInfo::exists(QStringLiteral("/proc/%1").arg(deadPid))) ++deadPid;
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("\x00\xff\x01not a lock\n\n");
        QTest::newRow("dead process") << QByteArray::number(deadPid) + "\nralvek\n" +
                                              QSysInfo::machineHostName().toUtf8() + "\n";
        // A running process of this host (this test): the file alone is no lock.
        QTest::newRow("living process, no lock") << QByteArray::number(QCoreApplication::applicationPid()) +
                                                         "\nralvek\n" + QSysInfo::machineHostName().toUtf8() + "\n";
    }
    void leftLockFileTakenOver() {
        QFETCH(QByteArray, content);
        QVERIFY(QDir().mkpath(dataFolder()));
        QVERIFY(QFile::copy(testenv::shippedDatabase(), dbFile()));
        QVERIFY(QFile::setPermissions(dbFile(), QFile::ReadOwner | QFile::WriteOwner));
        for (const QString& name : {QDir(dataFolder()).filePath(QStringLiteral("Kaikei.lock")), dbFile() + ".lock"}) {
            QFile lock(name);
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(content);
        }
        ScriptedMsgBox box;
        QCOMPARE(startRun(), int(MainMenu::StartOk));
        QCOMPARE(box.count(), 0);
    }

    // The first instance killed while it writes its lock file (at its
    // truncation or its write): the file stays behind empty, and the next
    // start takes it over.
    void killedWhileWritingTheLock_data() {
        QTest::addColumn<QString>("call");
        QTest::newRow("truncation") << "ftruncate";
        QTest::newRow("write") << "pwrite64";
    }
    void killedWhileWritingTheLock() {
        QFETCH(QString, call);
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty()) QSKIP("strace is not installed");
        QVERIFY(QDir().mkpath(dataFolder()));
        QVERIFY(QFile::copy(testenv::shippedDatabase(), dbFile()));
        QVERIFY(QFile::setPermissions(dbFile(), QFile::ReadOwner | QFile::WriteOwner));
        QProcess first;
        first.start(QStringLiteral("strace"),
                    {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                     QStringLiteral("-e"), QStringLiteral("trace=%1").arg(call), QStringLiteral("-e"),
                     QStringLiteral("inject=%1:signal=SIGKILL:when=1").arg(call),
                     QCoreApplication::applicationFilePath(), QStringLiteral("--hold-instance-lock"), dataFolder()});
        QVERIFY(first.waitForStarted());
        QVERIFY(first.waitForFinished(30000));
        QVERIFY2(!first.readAllStandardOutput().contains("locked"), "the first instance was not killed");
        const QString lockFile = QDir(dataFolder()).filePath(QStringLiteral("Kaikei.lock"));
        QVERIFY(QFileInfo::exists(lockFile));
        ScriptedMsgBox box;
        QCOMPARE(startRun(), int(MainMenu::StartOk));
        QCOMPARE(box.count(), 0);
        // The new holder says who it is.
        QFile lock(lockFile);
        QVERIFY(lock.open(QIODevice::ReadOnly));
        QCOMPARE(lock.readLine().trimmed(), QByteArray::number(QCoreApplication::applicationPid()));
    }

    // Whatever stands in the data folder where the start's clean-ups keep
    // their records: a link to a folder of the user's files (its files all
    // kept, the start says so naming the link), a file at a record folder's
    // name, and among the records a FIFO or a link to an endless device (the
    // start never waits on them). The start runs as a program of its own,
    // ended if it hangs.
    void hostileRecordFolders_data() {
        QTest::addColumn<QString>("where");  // the data folder's entry
        QTest::addColumn<QString>("what");   // "link", "file", "fifo", "zero"
        QTest::addColumn<QString>("record");  // the record's name for "fifo" and "zero"
        const QString chosen = QString::fromLatin1(
            QCryptographicHash::hash("/media/stick", QCryptographicHash::Sha1).toHex());
        QTest::newRow("publishing records: a link to the user's folder") << ".publishing" << "link" << QString();
        QTest::newRow("backup records: a link to the user's folder") << ".ralvek-chosen" << "link" << QString();
        QTest::newRow("publishing records: a file") << ".publishing" << "file" << QString();
        QTest::newRow("backup records: a file") << ".ralvek-chosen" << "file" << QString();
        QTest::newRow("a FIFO as a publishing record") << ".publishing" << "fifo" << "4242-0";
        QTest::newRow("a link to /dev/zero as a publishing record") << ".publishing" << "zero" << "4242-1";
        QTest::newRow("a FIFO as a backup record") << ".ralvek-chosen" << "fifo" << chosen;
        QTest::newRow("a link to /dev/zero as a backup record") << ".ralvek-chosen" << "zero" << chosen;
    }
    void hostileRecordFolders() {
        QFETCH(QString, where);
        QFETCH(QString, what);
        QFETCH(QString, record);
        QVERIFY(QDir().mkpath(dataFolder()));
        QVERIFY(QFile::copy(testenv::shippedDatabase(), dbFile()));
        QVERIFY(QFile::setPermissions(dbFile(), QFile::ReadOwner | QFile::WriteOwner));
        // The user's folder: files that look like records and part files too.
        const QString user = root_->filePath(QStringLiteral("letters"));
        QVERIFY(QDir().mkpath(user));
        const QList<QPair<QString, QByteArray>> files = {
            {QStringLiteral("letter.txt"), QByteArray("拝啓")},
            {QStringLiteral("4242-0"), "part\n" + QFile::encodeName(user) + "/.draft.ralvek-part\n"},
            {QStringLiteral(".draft.ralvek-part"), QByteArray("draft")},
            {QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(user), QCryptographicHash::Sha1).toHex()),
             QFile::encodeName(user)},
        };
        for (const auto& [name, bytes] : files) {
            QFile f(user + u'/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        const QString entry = QDir(dataFolder()).filePath(where);
        const QString recordPath = entry + u'/' + record;
        if (what == u"link") QVERIFY(QFile::link(user, entry));
        if (what == u"file") {
            QFile f(entry);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("the user's") == 10);
        }
        if (what == u"fifo" || what == u"zero") QVERIFY(QDir().mkpath(entry));
        if (what == u"fifo") QCOMPARE(::mkfifo(QFile::encodeName(recordPath).constData(), 0600), 0);
        if (what == u"zero") QVERIFY(QFile::link(QStringLiteral("/dev/zero"), recordPath));

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome_);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--run-program")});
        QVERIFY(program.waitForStarted());
        const bool started = program.waitForReadyRead(30000);
        if (!started) program.kill();
        program.closeWriteChannel();
        const bool ended = program.waitForFinished(30000);
        if (!ended) program.kill();
        program.waitForFinished();
        QVERIFY2(started, "the start did not complete");
        QVERIFY(ended);
        QCOMPARE(program.readAllStandardOutput().trimmed(), QByteArray("started 0"));
        const QString messages = QString::fromUtf8(program.readAllStandardError());
        if (what == u"link" || what == u"file") {
            QVERIFY2(messages.contains(QStringLiteral("message: ")) && messages.contains(QDir::toNativeSeparators(entry)),
                     qPrintable(messages));
        } else {
            QVERIFY2(!messages.contains(QStringLiteral("message: ")), qPrintable(messages));
        }

        for (const auto& [name, bytes] : files) {
            QFile f(user + u'/' + name);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(name));
            QCOMPARE(f.readAll(), bytes);
        }
        QCOMPARE(QDir(user).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), files.size());
        if (what == u"link") QVERIFY(QFileInfo(entry).isSymLink());
        if (what == u"file") QVERIFY(QFileInfo(entry).isFile() && !QFileInfo(entry).isSymLink());
        if (what == u"fifo" || what == u"zero")
            QVERIFY(QFileInfo(recordPath).exists() || QFileInfo(recordPath).isSymLink());
    }

    // The start removes from the temporary folder the page files of previews
    // whose program no longer runs (a child killed with its preview open) and
    // nothing else: the page file of a preview still open in a running
    // program, an empty one just made, names of another form, a link with the
    // page files' name (and what it points to), a folder.
    void leftPageFilesRemovedAtStart() {
        QTemporaryDir temp;
        const QByteArray tmpBefore = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toUtf8());
        const QDir folder(temp.path());
        const auto pageFiles = [&] {
            return folder.entryList({QStringLiteral("ralvek-pages-*")}, QDir::Files | QDir::Hidden);
        };
        // A child with a preview's page file open; its file's name.
        const auto withPageFile = [&](QProcess& child) {
            QProcessEnvironment env = programEnvironment();
            env.insert(QStringLiteral("TMPDIR"), temp.path());
            child.setProcessEnvironment(env);
            const QStringList before = pageFiles();
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-page-file")});
            if (!child.waitForStarted() || readLine(child) != "pages") return QString();
            const QStringList after = pageFiles();
            for (const QString& name : after)
                if (!before.contains(name)) return folder.filePath(name);
            return QString();
        };
        QProcess killed, running;
        const QString killedFile = withPageFile(killed);
        const QString runningFile = withPageFile(running);
        QVERIFY(!killedFile.isEmpty() && !runningFile.isEmpty());
        killed.kill();
        QVERIFY(killed.waitForFinished(10000));
        // Older than a minute, both: only the lock tells them apart.
        const auto age = [](const QString& path, bool old) {
            const QByteArray native = QFile::encodeName(path);
            const timespec times[2] = {{0, UTIME_OMIT},
                                       {old ? std::time(nullptr) - 3600 : 0, old ? 0 : UTIME_NOW}};
            return ::utimensat(AT_FDCWD, native.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
        };
        QVERIFY(age(killedFile, true) && age(runningFile, true));
        // What the start leaves alone.
        const QString outside = root_->filePath(QStringLiteral("letter.txt"));
        {
            QFile f(outside);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("拝啓") > 0);
        }
        const QString young = folder.filePath(QStringLiteral("ralvek-pages-Young1"));
        const QString otherForm = folder.filePath(QStringLiteral("ralvek-pages-abc"));
        const QString link = folder.filePath(QStringLiteral("ralvek-pages-Link01"));
        const QString dir = folder.filePath(QStringLiteral("ralvek-pages-Dir001"));
        for (const QString& path : {young, otherForm}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(age(otherForm, true));
        QVERIFY(QFile::link(outside, link));
        QVERIFY(age(link, true));
        QVERIFY(folder.mkdir(QFileInfo(dir).fileName()));

        ScriptedMsgBox box;
        const int state = startRun();
        qputenv("TMPDIR", tmpBefore);
        const bool runningKept = QFileInfo::exists(runningFile);
        running.closeWriteChannel();
        QVERIFY(running.waitForFinished(10000));
        QCOMPARE(running.exitCode(), 0);
        QCOMPARE(state, int(MainMenu::StartOk));
        QCOMPARE(box.count(), 0);
        QVERIFY(!QFileInfo::exists(killedFile));
        QVERIFY(runningKept);
        QVERIFY(!QFileInfo::exists(runningFile));  // removed by its program as it ends
        for (const QString& path : {young, otherForm, dir})
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QVERIFY(QFileInfo(link).isSymLink());
        QFile letter(outside);
        QVERIFY(letter.open(QIODevice::ReadOnly));
        QCOMPARE(letter.readAll(), QByteArray("拝啓"));
    }

    // A database file that cannot be worked on (empty; not writable: as the
    // superuser, made immutable) ends the start with a message that says why,
    // and nothing is written into it.
    void unusableDatabaseFileRefused_data() {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << true << "が空(0バイト)です。";
        QTest::newRow("read-only") << false << "に書き込む権限がありません(";
    }
    void unusableDatabaseFileRefused() {
        QFETCH(bool, empty);
        QFETCH(QString, reason);
        QVERIFY(QDir().mkpath(dataFolder()));
        if (empty) {
            QFile file(dbFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QFile::copy(testenv::shippedDatabase(), dbFile()));
            QVERIFY(QFile::setPermissions(dbFile(), QFile::ReadOwner));
        }
        const bool immutable = !empty && ::geteuid() == 0;
        if (immutable && QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), dbFile()}) != 0)
            QSKIP("the superuser cannot make the file immutable here");
        const QByteArray before = fileHash(dbFile());
        ScriptedMsgBox box;
        DialogAnswerer dialogs([](DataSourceDialog* d) { d->reject(); });
        const int state = startRun();
        if (immutable) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), dbFile()});
        QCOMPARE(state, int(MainMenu::StartEnded));
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().title, QStringLiteral("DB Openエラー"));
        QVERIFY2(box.last().text.contains(reason), qPrintable(box.last().text));
        QCOMPARE(fileHash(dbFile()), before);
        QVERIFY(gcnKaikei == nullptr);
    }

    // A data folder made by an earlier version: its database (format 1, an
    // empty character table without SEQNO) is brought up to date at start,
    // its data kept.
    void olderDataFolderUpgraded() {
        QVERIFY(QDir().mkpath(dataFolder()));
        QVERIFY(QFile::copy(testenv::shippedDatabase(), dbFile()));
        QVERIFY(QFile::setPermissions(dbFile(), QFile::ReadOwner | QFile::WriteOwner));
        {
            auto old = platform::Connection::open(dbFile());
            QVERIFY(old && old->execScript(QStringLiteral(
                               "DROP TABLE T_MOJICHG; CREATE TABLE T_MOJICHG (JAPANESE TEXT, CHINESE TEXT);"
                               "UPDATE T_COMP_MAIN SET COMPANY = '旧商店' WHERE CID = '01';"
                               "PRAGMA user_version = 1;")));
        }
        ScriptedMsgBox box;
        QCOMPARE(startRun(), int(MainMenu::StartOk));
        QCOMPARE(box.count(), 0);
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("PRAGMA user_version"))->toInt(), 2);
        QCOMPARE(gcnKaikei->scalar(QStringLiteral("SELECT CHINESE FROM T_MOJICHG WHERE JAPANESE = '計'"))
                     ->toString(),
                 QStringLiteral("计"));
        QCOMPARE(menu_->cmbKaikeiData->currentText(), QStringLiteral("旧商店"));
    }

    // A data folder that cannot be made ends the start-up at once.
    void dataFolderCannotBeMade() {
        QFile blocker(root_->filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        setFolders(blocker.fileName(), configHome_);
        ScriptedMsgBox box;
        QCOMPARE(startRun(), int(MainMenu::StartEnded));
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().title, QStringLiteral("Startingエラー"));
        QCOMPARE(box.last().text,
                 QStringLiteral("システム起動中にエラーが発生したので、") + kStartFailureTail);
        QCOMPARE(box.last().icon, MsgIcon::Warning);
        QVERIFY(!platform::DataSources::find(QStringLiteral("Kestrov Kaikei")));
    }

    // The copy happens only together with making the folder; a copy that
    // fails leaves no folder behind, so the next start tries again.
    void dataFolderCases_data() {
        QTest::addColumn<QString>("existing");  // "", "maker", "folder", "database"
        QTest::addColumn<bool>("templatePresent");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("databaseAfter");  // "template", "none", "own"
        QTest::newRow("nothing yet") << "" << true << true << "template";
        QTest::newRow("maker folder only") << "maker" << true << true << "template";
        QTest::newRow("folder without database") << "folder" << true << true << "none";
        QTest::newRow("folder with database") << "database" << true << true << "own";
        QTest::newRow("template missing") << "" << false << false << "none";
    }
    void dataFolderCases() {
        QFETCH(QString, existing);
        QFETCH(bool, templatePresent);
        QFETCH(bool, succeeds);
        QFETCH(QString, databaseAfter);
        const QString maker = QFileInfo(dataFolder()).absolutePath();
        if (existing == QStringLiteral("maker")) QVERIFY(QDir().mkpath(maker));
        if (existing == QStringLiteral("folder") || existing == QStringLiteral("database")) {
            QVERIFY(QDir().mkpath(dataFolder()));
        }
        if (existing == QStringLiteral("database")) {
            QFile own(dbFile());
            QVERIFY(own.open(QIODevice::WriteOnly));
            own.write("own data");
        }
        const QString programFolder = root_->filePath(QStringLiteral("program/"));
        QVERIFY(QDir().mkpath(programFolder));
        if (templatePresent)
            QVERIFY(QFile::copy(testenv::shippedDatabase(), programFolder + QStringLiteral("Kaikei.mdb")));
        gstrDataPath = programFolder;

        const QString result = get_data_folder();
        QCOMPARE(result, succeeds ? dataFolder() : QString());
        QCOMPARE(gstrDataPath, succeeds ? dataFolder() + QLatin1Char('/') : programFolder);
        if (databaseAfter == QStringLiteral("template")) {
            QCOMPARE(fileHash(dbFile()), fileHash(testenv::shippedDatabase()));
            QVERIFY(QFileInfo(dbFile()).isWritable());
        } else if (databaseAfter == QStringLiteral("own")) {
            QCOMPARE(fileHash(dbFile()), QCryptographicHash::hash("own data", QCryptographicHash::Sha256));
        } else {
            QVERIFY(!QFileInfo::exists(dbFile()));
        }
        if (!succeeds) QVERIFY(!QFileInfo::exists(dataFolder()));
        QVERIFY(!QFileInfo::exists(dbFile() + QStringLiteral(".part")));
    }

    // The registry refuses a wrong login and opens only existing databases.
    void dataSourceOpen() {
        const QString file = root_->filePath(QStringLiteral("db.mdb"));
        QVERIFY(QFile::copy(testenv::shippedDatabase(), file));
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(platform::DataSources::registerSource({QStringLiteral("テスト用"), file,
                                                       QStringLiteral("テスト用"), QStringLiteral("u"),
                                                       QStringLiteral("p")}));
        platform::DbError error;
        QVERIFY(platform::DataSources::open(QStringLiteral("テスト用"), QStringLiteral("u"),
                                            QStringLiteral("p"), &error));
        QVERIFY(!platform::DataSources::open(QStringLiteral("テスト用"), QStringLiteral("u"),
                                             QStringLiteral("x"), &error));
        QVERIFY(!error.ok());
        QVERIFY(
            !platform::DataSources::open(QStringLiteral("未登録"), QStringLiteral("u"), QStringLiteral("p")));
        QVERIFY(QFile::remove(file));
        QVERIFY(!platform::DataSources::open(QStringLiteral("テスト用"), QStringLiteral("u"),
                                             QStringLiteral("p")));
        QVERIFY(!QFileInfo::exists(file));  // opened without creating
        QVERIFY(platform::DataSources::remove(QStringLiteral("テスト用")));
        QVERIFY(!platform::DataSources::find(QStringLiteral("テスト用")));
    }

private:
    void setFolders(const QString& dataHome, const QString& configHome) {
        dataHome_ = dataHome;
        configHome_ = configHome;
        qputenv("XDG_DATA_HOME", dataHome.toUtf8());
        qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
    }
    QString dataFolder() const { return dataHome_ + QStringLiteral("/Kestrov/Kaikei"); }
    // The environment of a program run in a child on this test's folders.
    QProcessEnvironment programEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome_);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
    // The next line the child writes (empty when none comes in time).
    static QByteArray readLine(QProcess& child) {
        while (!child.canReadLine()) {
            if (!child.waitForReadyRead(30000)) return QByteArray();
        }
        return child.readLine().trimmed();
    }
    QString dbFile() const { return dataFolder() + QStringLiteral("/Kaikei.mdb"); }

    // The machine-wide name of the lock at path ("ralvek-lock/", the
    // folder's device and inode, the SHA-1 of the file's name) in *address;
    // its length, 0 when the folder cannot be looked at.
    static socklen_t lockNameAddress(const QString& path, sockaddr_un* address) {
        const QFileInfo info(path);
        struct stat folder {};
        if (::stat(QFile::encodeName(info.absolutePath()).constData(), &folder) != 0) return 0;
        const QByteArray name =
            "ralvek-lock/" + QByteArray::number(quint64(folder.st_dev)) + '/' +
            QByteArray::number(quint64(folder.st_ino)) + '/' +
            QCryptographicHash::hash(info.fileName().toUtf8(), QCryptographicHash::Sha1).toHex();
        *address = sockaddr_un{};
        address->sun_family = AF_UNIX;
        std::memcpy(address->sun_path + 1, name.constData(), size_t(name.size()));
        return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
    }

    // Binds the machine-wide name of the lock at path as another process
    // would: a plain socket that never answers. -1 when it cannot.
    static int bindForeignLockName(const QString& path, bool listens) {
        sockaddr_un address{};
        const socklen_t length = lockNameAddress(path, &address);
        if (length == 0) return -1;
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket < 0) return -1;
        if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
            (listens && ::listen(socket, 4) != 0)) {
            ::close(socket);
            return -1;
        }
        return socket;
    }

    int startRun() {
        endRun();
        menu_ = new MainMenu;
        return menu_->startUp();
    }

    // Ends a run as the program does: the menu is unloaded.
    void endRun() {
        if (menu_) {
            menu_->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            delete menu_.data();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<QTemporaryDir> root_;
    QString dataHome_;
    QString configHome_;
    QPointer<MainMenu> menu_;
};

// The first instance of the single-instance test: takes the lock, says so,
// and holds it until its input closes.
static int holdInstanceLock(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::unique_ptr<InstanceLockFile> lock;
    if (AcquireInstanceLock(QString::fromLocal8Bit(argv[2]), lock) != InstanceLock::Taken) return 2;
    std::printf("locked\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

// A preview's page file held open: made as a preview makes it, said, and
// kept until the input closes.
static int holdPageFile(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::unique_ptr<platform::report::PagedReport> report =
        platform::report::PagedReport::start(platform::report::Document{});
    if (!report) return 2;
    std::printf("pages\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

// A whole program run: starts as the program does, says so with its start
// state, and ends when its input closes.
static int runProgram(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    QApplication::setQuitOnLastWindowClosed(false);
    platform::MsgBox::setResponder([](const platform::MsgRequest& m) {
        std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        return int(platform::vbOK);
    });
    auto* menu = new MainMenu;
    std::printf("started %d\n", menu->startUp());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind("save ", 0) != 0) continue;
        // A save held half done: at the first of its steps that finds a hidden
        // entry of it in the folder, until the next line comes.
        const QString target = QFile::decodeName(QByteArray::fromStdString(line.substr(5)));
        bool held = false;
        platform::SetPublishStepHook([&](const QString&) {
            if (held) return;
            const QStringList hidden =
                QFileInfo(target).absoluteDir().entryList(QDir::Files | QDir::Hidden | QDir::System);
            if (hidden.filter(QRegularExpression(QStringLiteral("^\\."))).isEmpty()) return;
            held = true;
            std::printf("saving\n");
            std::fflush(stdout);
            std::string go;
            std::getline(std::cin, go);
        });
        platform::PublishedFile file(target);
        const bool saved = file.open() && file.device().write("the first program's book") == 24 && file.commit();
        platform::SetPublishStepHook({});
        std::printf("%s\n", saved ? "saved" : qPrintable(QStringLiteral("not saved: ") + file.errorString()));
        std::fflush(stdout);
    }
    menu->close();
    delete menu;
    return 0;
}

// A program run that quits while its print command does not return: started
// as main() starts it, a report handed to the print system (the queue's name
// matters not: the test's stand-in `lp` never answers), then the exit button.
// Says on its standard output where the job's file is and whether the exit
// showed that it waits; on its standard error each message box, and whether
// it came in the event loop or after it.
static int printAndQuit(int argc, char** argv) {
    Application app(argc, argv);
    PrepareProgram();
    static bool loopEnded = false;
    platform::MsgBox::setResponder([](const platform::MsgRequest& m) {
        std::fprintf(stderr, "message %s: %s\n", loopEnded ? "after the event loop" : "in the event loop",
                     qPrintable(m.text));
        return int(platform::vbOK);
    });
    auto* menu = new MainMenu(nullptr, 500);
    if (menu->startUp() != MainMenu::StartOk) return 3;
    menu->show();
    QTimer::singleShot(0, menu, [menu] {
        auto folder = std::make_unique<QTemporaryDir>();
        const QString pdf = folder->filePath(QStringLiteral("report.pdf"));
        QFile file(pdf);
        if (!file.open(QIODevice::WriteOnly) || file.write("%PDF-1.4\n") < 0) QCoreApplication::exit(4);
        file.close();
        std::printf("job folder %s\n", qPrintable(folder->path()));
        std::fflush(stdout);
        if (platform::report::submitPrintJob(std::move(folder), pdf, QStringLiteral("総勘定元帳"), QStringLiteral("Q"),
                                             gstrSoftName) != platform::report::PrintResult::Printed)
            QCoreApplication::exit(5);
        // The exit's word that it waits for the print system, looked for
        // while the exit runs.
        auto* look = new QTimer(menu);
        QObject::connect(look, &QTimer::timeout, [menu, look] {
            if (!menu->lblMessage->isVisible() || !menu->lblMessage->text().contains(QStringLiteral("印刷"))) return;
            std::printf("waiting shown\n");
            std::fflush(stdout);
            look->stop();
        });
        look->start(20);
        menu->cmdEnd->click();
    });
    const int result = app.exec();
    loopEnded = true;
    return result;
}

// A program run that quits while a preview writes its PDF: started as
// main() starts it (the exit waiting waitMs for the PDF files), a preview of
// a report of many pages, "PDFで保存" into folder or 印刷 pressed, the write
// held at its first page, then the exit button. The write goes on once the
// exit says that it waits ("in-time"), or only once a message is shown
// ("late": the file is given up, and the write then stops at its next page). Says on its standard
// output the report's page count and whether the exit showed that it waits;
// on its standard error each message box, and whether it came in the event
// loop or after it.
static int previewAndQuit(int argc, char** argv) {
    Application app(argc, argv);
    PrepareProgram();
    const QString press = QString::fromLocal8Bit(argv[2]);
    const int waitMs = QByteArray(argv[3]).toInt();
    const QString folder = QFile::decodeName(argv[4]);
    static bool inTime = false;
    inTime = qstrcmp(argv[5], "in-time") == 0;
    static bool loopEnded = false;
    static std::atomic<bool> go{false};
    platform::MsgBox::setResponder([](const platform::MsgRequest& m) {
        std::fprintf(stderr, "message %s: %s\n", loopEnded ? "after the event loop" : "in the event loop",
                     qPrintable(m.text));
        go = true;
        return int(platform::vbOK);
    });
    auto* menu = new MainMenu(nullptr, 10000, waitMs);
    if (menu->startUp() != MainMenu::StartOk) return 3;
    menu->show();
    QTimer::singleShot(0, menu, [menu, press, folder] {
        platform::report::Document doc = reportfixture::ledgerDocument();
        for (int i = 0; i < 3000; ++i)
            doc.table.addRow(
                platform::report::Row::detail({QString::number(i), QStringLiteral("補充%1").arg(i),
                                               reportfixture::yen(i), platform::report::Cell()}));
        std::shared_ptr<const platform::report::PagedReport> report = platform::report::PagedReport::of(doc);
        if (!report) QCoreApplication::exit(4);
        std::printf("pages %d\n", report->pageCount());
        std::fflush(stdout);
        platform::report::PdfFile::setDrawingHook([] {
            while (!go.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        platform::report::setPrintQueueForTests(QStringLiteral("Q"));
        platform::report::Preview* preview = platform::report::showPreview(report, {QString(), gstrSoftName});
        if (press == u"save") testenv::answerFileDialog(folder);
        preview
            ->findChild<QAction*>(press == u"save" ? QStringLiteral("actionSaveAsPdf")
                                                   : QStringLiteral("actionPrint"))
            ->trigger();
        if (platform::report::Preview::pdfWritesRunning() != 1) QCoreApplication::exit(5);
        // The exit's word that it waits for the file: the write goes on.
        auto* look = new QTimer(menu);
        QObject::connect(look, &QTimer::timeout, [menu, look] {
            if (!menu->lblMessage->isVisible() || !menu->lblMessage->text().contains(QStringLiteral("PDF")))
                return;
            std::printf("waiting shown\n");
            std::fflush(stdout);
            look->stop();
            if (inTime) go = true;
        });
        look->start(20);
        menu->cmdEnd->click();
    });
    const int result = app.exec();
    loopEnded = true;
    return result;
}

int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], "--hold-instance-lock") == 0) return holdInstanceLock(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--run-program") == 0) return runProgram(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--hold-page-file") == 0) return holdPageFile(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--print-and-quit") == 0) return printAndQuit(argc, argv);
    if (argc == 6 && qstrcmp(argv[1], "--preview-and-quit") == 0) return previewAndQuit(argc, argv);
    QApplication app(argc, argv);
    PrepareProgram();
    TestStartup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
