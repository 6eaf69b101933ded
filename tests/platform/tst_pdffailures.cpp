// A PDF whose pages are drawn on other threads fails whole, with a message,
// when a drawing fails or no thread can start, and never ends the program.
// Each case runs in a child process of its own (this program started again),
// whose drawing threads are made for it, so an abort fails the case instead
// of the run.

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <new>

#include "platform/pdffile.h"
#include "platform/reportpaint.h"
#include "reportfixture.h"
#include "support/testenv.h"

using namespace platform::report;
using namespace reportfixture;

namespace {

// A ledger of some twenty pages, so that most are drawn on the drawing threads.
Document longDocument() {
    Document doc = ledgerDocument();
    doc.table.addGroup(QStringLiteral("販売費"));
    for (int i = 0; i < 1000; ++i) doc.table.addRow(Row::detail({"701", "旅費交通費", yen(100 + i), Cell()}));
    return doc;
}

// The child's part: the PDF written at path with threads allowed or not and
// a drawing that throws from the failingPage-th page drawn on (0: none).
// Exit code 0 when the outcome is the expected one.
int writeInChild(const QString& path, bool threads, int failingPage, bool saved) {
    PdfFile::allowThreads(threads);
    static std::atomic<int> drawn{0};
    if (failingPage > 0) {
        PdfFile::setDrawingHook([failingPage] {
            if (++drawn >= failingPage) throw std::bad_alloc();
        });
    }
    QString error;
    const bool ok = writePdf(longDocument(), path, &error);
    const bool messaged = error.contains(QStringLiteral("ページを描けませんでした"));
    std::fprintf(stderr, "written %d, error: %s\n", int(ok), qPrintable(error));
    return ok == saved && (ok || messaged) ? 0 : 3;
}

// The child's part of the refused write: the process may write files of 16 KiB
// at most (the system refuses a longer write, as a full disk does). The PDF
// fails with the system's reason. Exit code 0 when it does.
int writeRefusedInChild(const QString& path) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16 * 1024, 16 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 4;
    QString error;
    const bool ok = writePdf(longDocument(), path, &error);
    std::fprintf(stderr, "written %d, error: %s\n", int(ok), qPrintable(error));
    return !ok && error.contains(QString::fromLocal8Bit(std::strerror(EFBIG))) ? 0 : 3;
}

}  // namespace

class TestPdfFailures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testenv::isolate(); }

    void workerFailuresFailThePdfWithAMessage_data() {
        QTest::addColumn<bool>("threads");
        QTest::addColumn<int>("failingPage");  // 0: none
        QTest::addColumn<bool>("saved");
        QTest::newRow("a page's drawing throws") << true << 5 << false;
        QTest::newRow("the first drawn page throws") << true << 1 << false;
        QTest::newRow("no thread starts") << false << 0 << true;
        QTest::newRow("no thread starts, a drawing throws") << false << 5 << false;
    }
    void workerFailuresFailThePdfWithAMessage() {
        QFETCH(bool, threads);
        QFETCH(int, failingPage);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("book.pdf"));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), pdf, QString::number(int(threads)), QString::number(failingPage),
                     QString::number(int(saved))});
        QVERIFY(child.waitForFinished(120000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, "the child was ended by a signal");
        QCOMPARE(child.exitCode(), 0);
        // A failed PDF leaves nothing at its name; a saved one is whole.
        QCOMPARE(QFile::exists(pdf), saved);
        if (saved) {
            QVERIFY(pdfPages(pdf) > 10);
            QVERIFY(squeezed(pdfText(pdf)).contains(QStringLiteral("合計")));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), saved ? 1 : 0);
    }

    // A write the system refuses (a full disk, a size limit) fails the PDF
    // with the system's reason, and leaves nothing behind.
    void refusedWriteNamesTheSystemsReason() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("book.pdf"));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--refused"), pdf});
        QVERIFY(child.waitForFinished(120000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, "the child was ended by a signal");
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == QStringLiteral("--child"))
        return writeInChild(args[2], args[3].toInt() != 0, args[4].toInt(), args[5].toInt() != 0);
    if (args.size() == 3 && args[1] == QStringLiteral("--refused")) return writeRefusedInChild(args[2]);
    TestPdfFailures test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_pdffailures.moc"
