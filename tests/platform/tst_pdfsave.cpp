// Saving a report as PDF over whatever stands at the chosen name: the file
// appears there only whole and on disk, a link at the name is replaced (what
// it points to is never written), and a save killed at any step leaves the
// previous file or the new one, and nothing the next save leaves behind.
// The saves run in child processes (this program started again for one test
// function), so that a kill ends only the child. Two saves of one name at
// once each tell the truth about the file at the name; the start's cleaning
// removes only the saves' own part files and records.

#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/publishedfile.h"
#include "platform/reportpaint.h"
#include "reportfixture.h"
#include "support/refusingfolders.h"
#include "support/testenv.h"

using namespace platform::report;
using namespace reportfixture;

namespace {

const char* const kChildPath = "RALVEK_PDFSAVE_PATH";        // where the child saves
const char* const kChildTitle = "RALVEK_PDFSAVE_TITLE";      // the document's title
const char* const kChildSteps = "RALVEK_PDFSAVE_STEPS";      // the child lists its steps there
const char* const kChildKill = "RALVEK_PDFSAVE_KILL";        // the child dies before this step
const char* const kChildRecords = "RALVEK_PDFSAVE_RECORDS";  // the child's publish record folder

// The folder the children record their saves in (a data folder's stand-in).
QString recordFolder() {
    static QTemporaryDir records;
    return records.path();
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The start's cleaning of the records of other kinds, none of which this
// test knows.
bool CleanNothingElse(const QString&, const QString&) {
    return false;
}

QByteArray hashOf(const QString& path) {
    return QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha1);
}

// Every entry of the folder (hidden ones too).
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

Document documentTitled(const QString& title) {
    Document doc = ledgerDocument();
    doc.title = title;
    return doc;
}

// Runs this program's test function saveInChild with the settings; its exit status, -1 when it did not end
// normally.
int runSave(const QString& path, const QString& title, const QString& steps = QString(), int kill = -1,
            const QStringList& wrapper = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildPath), path);
    env.insert(QString::fromLatin1(kChildTitle), title);
    if (!steps.isEmpty()) env.insert(QString::fromLatin1(kChildSteps), steps);
    if (kill >= 0) env.insert(QString::fromLatin1(kChildKill), QString::number(kill));
    env.insert(QString::fromLatin1(kChildRecords), recordFolder());
    // The child's own temporary folders (a killed child leaves them) inside one of ours.
    static QTemporaryDir childTemp;
    env.insert(QStringLiteral("TMPDIR"), childTemp.path());
    // A leak check cannot stop a traced program (a sanitized build).
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    QProcess child;
    child.setProcessEnvironment(env);
    QStringList args = wrapper;
    args << QCoreApplication::applicationFilePath() << QStringLiteral("saveInChild");
    child.start(args.takeFirst(), args);
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit) return -1;
    return child.exitCode();
}

// One of two saves of one name raced on their own threads: it waits before
// the step of its own that starts with pauseAt until the test lets it go on.
struct RacedSave {
    QByteArray content;
    QString pauseAt;  // "link", "rename", "sync"; empty: no pause
    std::mutex m;
    std::condition_variable cv;
    bool paused = false, released = false, finished = false;
    bool saved = false;
    QString error;
    QByteArray atName;  // what the name held when the save returned
};
thread_local RacedSave* tRacedSave = nullptr;

void pauseRacedSave(const QString& what) {
    RacedSave* s = tRacedSave;
    if (!s || s->pauseAt.isEmpty() || !what.startsWith(s->pauseAt + u' ')) return;
    std::unique_lock lock(s->m);
    s->paused = true;
    s->cv.notify_all();
    s->cv.wait(lock, [s] { return s->released; });
}

void runRacedSave(RacedSave& s, const QString& path) {
    tRacedSave = &s;
    platform::PublishedFile file(path);
    const bool saved = file.open() && file.device().write(s.content) == s.content.size() && file.commit();
    // Read before the other save may go on.
    const QByteArray atName = readAll(path);
    std::lock_guard lock(s.m);
    s.saved = saved;
    s.error = file.errorString();
    s.atName = atName;
    s.finished = true;
    s.cv.notify_all();
}

// Waits until the save has paused or finished; false after 20 s.
bool awaitRacedSave(RacedSave& s) {
    std::unique_lock lock(s.m);
    return s.cv.wait_for(lock, std::chrono::seconds(20), [&s] { return s.paused || s.finished; });
}

bool awaitFinished(RacedSave& s) {
    std::unique_lock lock(s.m);
    return s.cv.wait_for(lock, std::chrono::seconds(20), [&s] { return s.finished; });
}

void releaseRacedSave(RacedSave& s) {
    std::lock_guard lock(s.m);
    s.released = true;
    s.cv.notify_all();
}

}  // namespace

class TestPdfSave : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testenv::isolate(); }

    // Not a test of its own: the save a parent test runs in a child.
    void saveInChild() {
        const QByteArray path = qgetenv(kChildPath);
        if (path.isEmpty()) QSKIP("runs only as the child of the tests below");
        const QString steps = QString::fromLocal8Bit(qgetenv(kChildSteps));
        const int kill =
            qEnvironmentVariableIsSet(kChildKill) ? qEnvironmentVariableIntValue(kChildKill) : -1;
        int step = 0;
        platform::SetPublishRecordFolder(QString::fromLocal8Bit(qgetenv(kChildRecords)));
        platform::SetPublishStepHook([&](const QString& what) {
            if (step++ == kill) ::_exit(0);
            if (!steps.isEmpty()) {
                QFile list(steps);
                QVERIFY(list.open(QIODevice::Append));
                list.write(what.toUtf8() + '\n');
            }
        });
        QString error;
        QVERIFY2(writePdf(documentTitled(QString::fromUtf8(qgetenv(kChildTitle))),
                          QString::fromLocal8Bit(path), &error),
                 qPrintable(error));
        platform::SetPublishStepHook({});
    }

    // Whatever stands at the chosen name gives way to the new PDF; what a
    // link there points to stays as it was.
    void savedOverWhatStandsAtTheName_data() {
        QTest::addColumn<QString>("standing");
        QTest::newRow("an earlier PDF") << QStringLiteral("file");
        QTest::newRow("a link to a file outside the folder") << QStringLiteral("link");
        QTest::newRow("a link to nothing") << QStringLiteral("dangling");
        QTest::newRow("a FIFO") << QStringLiteral("fifo");
    }
    void savedOverWhatStandsAtTheName() {
        QFETCH(QString, standing);
        QTemporaryDir dir, outside;
        const QString pdf = dir.filePath(QStringLiteral("book.pdf"));
        const QString target = outside.filePath(QStringLiteral("other.pdf"));
        QFile out(target);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write("outside") == 7);
        out.close();
        if (standing == u"file") QVERIFY(QFile::copy(target, pdf));
        if (standing == u"link") QVERIFY(QFile::link(target, pdf));
        if (standing == u"dangling") QVERIFY(QFile::link(outside.filePath(QStringLiteral("none.pdf")), pdf));
        if (standing == u"fifo") QCOMPARE(::mkfifo(QFile::encodeName(pdf).constData(), 0600), 0);

        QCOMPARE(runSave(pdf, QStringLiteral("元帳")), 0);
        QVERIFY(QFileInfo(pdf).isFile() && !QFileInfo(pdf).isSymLink());
        QVERIFY(squeezed(pdfText(pdf, 1)).contains(QStringLiteral("元帳")));
        QCOMPARE(readAll(target), QByteArray("outside"));
        QCOMPARE(entriesOf(outside.path()), QStringList{QStringLiteral("other.pdf")});
        QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("book.pdf")});
    }

    // A save over an earlier PDF killed before each of its steps: the name
    // holds the earlier file or the new one, whole; the next save leaves the
    // new file alone in the folder.
    void killedAtEveryStep() {
        QTemporaryDir dir, reference;
        const QString pdf = dir.filePath(QStringLiteral("book.pdf"));
        const QString steps = reference.filePath(QStringLiteral("steps"));
        QCOMPARE(runSave(reference.filePath(QStringLiteral("old.pdf")), QStringLiteral("旧帳")), 0);
        QCOMPARE(runSave(reference.filePath(QStringLiteral("new.pdf")), QStringLiteral("新帳"), steps), 0);
        const QByteArray oldHash = hashOf(reference.filePath(QStringLiteral("old.pdf")));
        const QByteArray newHash = hashOf(reference.filePath(QStringLiteral("new.pdf")));
        QVERIFY(oldHash != newHash);
        const QStringList stepList =
            QString::fromUtf8(readAll(steps)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(stepList.size() >= 3, qPrintable(stepList.join(QLatin1Char('\n'))));

        // A save's own hidden name: the target's, the process and a random part.
        const QRegularExpression ownPart(
            QStringLiteral("^\\.book\\.pdf\\.[0-9]+-[0-9a-f]{10}\\.ralvek-part$"));
        for (int kill = 0; kill < stepList.size(); ++kill) {
            const QString at = QStringLiteral("killed before %1").arg(stepList[kill]);
            QFile::remove(pdf);
            QVERIFY(QFile::copy(reference.filePath(QStringLiteral("old.pdf")), pdf));
            QCOMPARE(runSave(pdf, QStringLiteral("新帳"), QString(), kill), 0);
            const QByteArray found = hashOf(pdf);
            QVERIFY2(found == oldHash || found == newHash, qPrintable(at));
            for (const QString& entry : entriesOf(dir.path()))
                QVERIFY2(entry == u"book.pdf" || ownPart.match(entry).hasMatch(),
                         qPrintable(at + u' ' + entry));
            // The next start cleans what the save left, from its record.
            platform::SetPublishRecordFolder(recordFolder());
            QVERIFY2(platform::CleanInterruptedPublishes({}), qPrintable(at));
            platform::SetPublishRecordFolder(QString());
            QVERIFY2(entriesOf(dir.path()) == QStringList{QStringLiteral("book.pdf")}, qPrintable(at));
            QCOMPARE(entriesOf(recordFolder() + QStringLiteral("/.publishing")), QStringList());

            QCOMPARE(runSave(pdf, QStringLiteral("新帳")), 0);
            QCOMPARE(hashOf(pdf), newHash);
            QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("book.pdf")});
        }
    }

    // Two programs save one name at once: whatever the order of their
    // steps, neither removes or renames the other's file, and each says it
    // saved exactly when its own file is at the name as it returns.
    void racedSavesOfOneName_data() {
        QTest::addColumn<QString>("firstPause");
        QTest::addColumn<QString>("secondPause");
        QTest::addColumn<bool>("firstGoesOnFirst");
        QTest::newRow("both before their renames, the first goes on first") << "rename"
                                                                            << "rename" << true;
        QTest::newRow("both before their renames, the second goes on first") << "rename"
                                                                             << "rename" << false;
        QTest::newRow("the second named its file before the first") << "link"
                                                                    << "rename" << true;
        QTest::newRow("the second's whole save between the first's rename and its check")
            << "sync" << QString() << true;
    }
    void racedSavesOfOneName() {
        QFETCH(QString, firstPause);
        QFETCH(QString, secondPause);
        QFETCH(bool, firstGoesOnFirst);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("book.pdf"));
        RacedSave first, second;
        first.content = "first program's book";
        first.pauseAt = firstPause;
        second.content = "second program's book";
        second.pauseAt = secondPause;
        platform::SetPublishStepHook(pauseRacedSave);
        std::thread one([&] { runRacedSave(first, pdf); });
        const bool firstWaits = awaitRacedSave(first);
        std::thread two([&] { runRacedSave(second, pdf); });
        const bool secondWaits = awaitRacedSave(second);
        RacedSave* order[2] = {&first, &second};
        if (!firstGoesOnFirst) std::swap(order[0], order[1]);
        bool finished = true;
        for (RacedSave* s : order) {
            releaseRacedSave(*s);
            finished = awaitFinished(*s) && finished;
        }
        for (RacedSave* s : order) releaseRacedSave(*s);
        one.join();
        two.join();
        platform::SetPublishStepHook({});
        QVERIFY(firstWaits && secondWaits && finished);

        for (RacedSave* s : {&first, &second}) {
            const QString which = s == &first ? QStringLiteral("first") : QStringLiteral("second");
            QVERIFY2(s->saved == (s->atName == s->content),
                     qPrintable(which + QStringLiteral(": saved %1, the name held \"%2\" (%3)")
                                            .arg(s->saved)
                                            .arg(QString::fromUtf8(s->atName), s->error)));
            if (!s->saved) QVERIFY2(!s->error.isEmpty(), qPrintable(which));
        }
        const QByteArray last = readAll(pdf);
        QVERIFY(last == first.content || last == second.content);
        QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("book.pdf")});
    }

    // The start cleans a record only once what it names is handled, and
    // removes nothing but the saves' own part files and records: a name
    // that is no part file, a FIFO at a part's name, a record of a kind
    // nothing handles and a file that is no record all stay.
    void recordsCleanedOnlyWhenOurs_data() {
        QTest::addColumn<QString>("recordName");
        QTest::addColumn<QString>("kind");      // the record's first line; "-" for a record cut short
        QTest::addColumn<QString>("named");     // the name in the user's folder the record names
        QTest::addColumn<QString>("standing");  // what is at that name: "file", "fifo"
        QTest::addColumn<bool>("recordStays");
        QTest::addColumn<bool>("namedStays");
        QTest::newRow("a part file left") << "77-0"
                                          << "part"
                                          << ".book.pdf.77-0a.ralvek-part"
                                          << "file" << false << false;
        QTest::newRow("an earlier version's part file left") << "77-1"
                                                             << "part"
                                                             << ".book.pdf.ralvek-part"
                                                             << "file" << false << false;
        QTest::newRow("a FIFO at a part's name") << "77-2"
                                                 << "part"
                                                 << ".book.pdf.ralvek-part"
                                                 << "fifo" << false << true;
        QTest::newRow("a name that is no part file") << "77-3"
                                                     << "part"
                                                     << "letter.txt"
                                                     << "file" << false << true;
        QTest::newRow("a kind nothing handles") << "77-4"
                                                << "later-kind"
                                                << ".book.pdf.ralvek-part"
                                                << "file" << true << true;
        QTest::newRow("a record cut short") << "77-5"
                                            << "-"
                                            << ".book.pdf.ralvek-part"
                                            << "file" << false << true;
        QTest::newRow("a file that is no record") << "notes.txt"
                                                  << "part"
                                                  << ".book.pdf.ralvek-part"
                                                  << "file" << true << true;
    }
    void recordsCleanedOnlyWhenOurs() {
        QFETCH(QString, recordName);
        QFETCH(QString, kind);
        QFETCH(QString, named);
        QFETCH(QString, standing);
        QFETCH(bool, recordStays);
        QFETCH(bool, namedStays);
        QTemporaryDir data, user;
        const QString records = data.filePath(QStringLiteral(".publishing"));
        QVERIFY(QDir().mkpath(records));
        const QString path = user.filePath(named);
        if (standing == u"fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("the user's") == 10);
        }
        QFile record(records + u'/' + recordName);
        QVERIFY(record.open(QIODevice::WriteOnly));
        record.write(kind == u"-" ? "part\n" + path.toUtf8() : kind.toUtf8() + '\n' + path.toUtf8() + '\n');
        record.close();

        platform::SetPublishRecordFolder(data.path());
        platform::CleanInterruptedPublishes(CleanNothingElse);
        platform::SetPublishRecordFolder(QString());
        QCOMPARE(QFileInfo::exists(record.fileName()), recordStays);
        QCOMPARE(QFileInfo(path).exists() || QFileInfo(path).isSymLink(), namedStays);
        if (namedStays && standing == u"file") QCOMPARE(readAll(path), QByteArray("the user's"));
    }

    // The order in which the save reaches the disk, as the kernel sees it:
    // the file's bytes are synced before it takes the name, and the folder's
    // entry after.
    void syncedBeforeAndAfterTheRename() {
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        QVERIFY2(!strace.isEmpty(), "strace is needed (scripts/setup.sh installs it)");
        QTemporaryDir dir, logs;
        const QString folder = QDir(dir.path()).canonicalPath();
        const QString pdf = folder + QStringLiteral("/book.pdf");
        QFile earlier(pdf);  // an earlier file at the name
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") == 7);
        earlier.close();
        const QString log = logs.filePath(QStringLiteral("trace"));
        QCOMPARE(runSave(pdf, QStringLiteral("元帳"), QString(), -1,
                         {strace, QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-qq"),
                          QStringLiteral("-e"),
                          QStringLiteral("trace=fsync,fdatasync,rename,renameat,renameat2,linkat"),
                          QStringLiteral("-o"), log}),
                 0);
        const QStringList calls =
            QString::fromUtf8(readAll(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // A nameless file shows as "<folder>/#<inode>" followed by "(deleted)".
        const QRegularExpression sync(QStringLiteral("f(?:data)?sync\\(\\d+<([^>]*)>.* = 0$"));
        qsizetype renamed = -1, fileSynced = -1, folderSynced = -1;
        for (qsizetype i = 0; i < calls.size(); ++i) {
            const QString& call = calls[i];
            if (call.contains(QStringLiteral("rename")) && call.contains(u'"' + pdf + u'"') &&
                call.endsWith(u"= 0"))
                renamed = i;
            const QRegularExpressionMatch m = sync.match(call);
            if (!m.hasMatch()) continue;
            if (m.captured(1) == folder && renamed >= 0 && folderSynced < 0) folderSynced = i;
            if (m.captured(1).startsWith(folder + u'/') && renamed < 0) fileSynced = i;
        }
        const QString trace = calls.join(QLatin1Char('\n'));
        QVERIFY2(renamed >= 0, qPrintable(trace));
        QVERIFY2(fileSynced >= 0 && fileSynced < renamed, qPrintable(trace));
        QVERIFY2(folderSynced > renamed, qPrintable(trace));
    }

    // A save the system refuses names the file the user chose (never the
    // hidden one it is written as) and the system's reason; nothing is left
    // in the folder. The page file kept in the temporary folder is named with
    // its reason too when that folder is full.
    void refusedSaveNamesTheFileAndTheReason_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("read-only folder") << "read-only";
        QTest::newRow("full disk") << "full";
        QTest::newRow("full temporary folder") << "full temp";
        QTest::newRow("temporary folder without a name left") << "nameless temp";
    }
    void refusedSaveNamesTheFileAndTheReason() {
        using namespace refusingfolders;
        QFETCH(QString, where);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("chosen"));
        const QString temp = dir.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(temp));
        const QString path = folder + QStringLiteral("/book.pdf");
        std::unique_ptr<ReadOnlyFolder> readOnly;
        std::unique_ptr<FullFolder> full;
        int error = ENOSPC;
        if (where == u"read-only") {
            readOnly = std::make_unique<ReadOnlyFolder>(folder);
            if (!readOnly->made()) QSKIP(qPrintable(readOnly->skipReason()));
            error = readOnly->error();
        } else {
            full = std::make_unique<FullFolder>(
                where == u"full" ? folder : temp,
                where == u"nameless temp" ? FullFolder::Names::None : FullFolder::Names::Left);
            if (!full->made()) QSKIP(qPrintable(full->skipReason()));
        }
        const QByteArray tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
        const auto restore = qScopeGuard([&] { qputenv("TMPDIR", tmpdir); });

        // The rows come in turns, the first page read back between them, as
        // the preview shows its first pages while the rest are cut; their
        // long texts make pages longer than a file's write buffer.
        QString message;
        std::unique_ptr<PagedReport> report =
            PagedReport::start(documentTitled(QStringLiteral("元帳")), &message);
        if (report) {
            for (int turn = 0; turn < 20 && report->pagesCut() < 3; ++turn) {
                report->document().table.addGroup(QStringLiteral("販売費"));
                for (int i = 0; i < 20; ++i)
                    report->document().table.addRow(
                        Row::detail({"701", QString(400, u'旅'), yen(100 + i), Cell()}));
                if (report->pagesCut() > 0) report->tableRows(0);
            }
        }
        const bool kept = report && report->finish(&message);
        if (where.endsWith(u"temp")) {
            QVERIFY(!kept);
            QVERIFY2(
                message.startsWith(QStringLiteral("一時ファイル ") + temp + QStringLiteral("/ralvek-pages-")),
                qPrintable(message));
            QVERIFY2(message.endsWith(QStringLiteral(": ") + reasonOf(error)), qPrintable(message));
            report.reset();
            QCOMPARE(entriesOf(temp), QStringList{FullFolder::fillerName()});
            return;
        }
        QVERIFY2(kept, qPrintable(message));
        QVERIFY(!report->writePdf(path, &message));
        QCOMPARE(message, path + QStringLiteral(": ") + reasonOf(error));
        QCOMPARE(entriesOf(folder), full ? QStringList{FullFolder::fillerName()} : QStringList());
    }

    // A folder's lock kept by a holder that does not let go (a stopped or
    // hung program) is given up after the wait, so that nobody waits for it
    // without end; once it is let go, it is taken, and the lock file goes
    // with the holder's release.
    void folderLockWaitIsBounded() {
        QTemporaryDir dir;
        const QString name = QStringLiteral(".test.lock");
        platform::FolderLock first(dir.path(), name);
        QVERIFY(first.acquire());
        platform::FolderLock second(dir.path(), name);
        QElapsedTimer waited;
        waited.start();
        QVERIFY(!second.acquire(200));
        QCOMPARE(errno, EWOULDBLOCK);
        QVERIFY(waited.elapsed() >= 200);
        QVERIFY(!second.isHeld());
        std::thread letGo([&first] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            first.release();
        });
        QVERIFY(second.acquire(10000));
        letGo.join();
        QVERIFY(second.isHeld());
        second.release();
        QVERIFY(!QFileInfo::exists(dir.filePath(name)));
    }
};

QTEST_MAIN(TestPdfSave)
#include "tst_pdfsave.moc"
