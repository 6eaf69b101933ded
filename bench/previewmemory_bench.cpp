// Benchmark of the memory a preview gives back when it closes: what the user
// does with the journal book (仕訳帳) of a big company-year, several times in
// one process, through the functions the screens call: 表示
// (PreviewJournalBook, until the book is whole), "PDFで保存" pressed in the
// preview (its action triggered, the file dialog answered with a name; the
// file written on its thread), the preview closed; the event loop then runs
// for a while, and the process's resident memory is read (VmRSS).
//
//   previewmemory_bench [N] [--rounds R] [--keep FOLDER] [--settle MS]
//   (default: N = 100000, R = 3, MS = 2000: how long the event loop runs
//   after each close before the memory is read)
//
// Lines:
//   memory journal-book-preview-closed-<k> <resident MB after the k-th close> <lines> <peak MB so far>
//   target journal-book-preview-memory <lines> <resident MB after the last close>
//          <resident MB after the first close + margin> met|MISSED
//   memory journal-book-preview-printed-twice-closed <resident MB> <lines> <peak MB so far>
//          (then one more preview, 印刷 pressed twice to a queue of the
//          benchmark's own, bench/printqueue.h, and closed; left out where
//          that queue cannot run)
// The target: what the later rounds leave resident stays within a small
// margin (kMarginMB) of what the first round left, so a preview's memory is
// given back and does not pile up round after round. A round that fails (no
// preview, no file) prints FAILED and the program ends with status 1.
// With --keep the company-year stays in FOLDER and a later run of the same N
// uses it again.

#include <malloc.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>

#include "bench/gen_company_year.h"
#include "bench/printqueue.h"
#include "bench/ratio.h"
#include "gui/common/reportprinter.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/books/journalbook.h"
#include "ledger/core/context.h"
#include "ledger/summation/msum.h"
#include "platform/connection.h"
#include "platform/msgbox.h"
#include "platform/reportengine.h"
#include "reports/allreports.h"

namespace {

// How much more the last close may leave resident than the first.
constexpr double kMarginMB = 8.0;

long statusKilobytes(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Runs the event loop for ms milliseconds (deferred deletes included).
void runEvents(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Answers the next file dialog: the folder chosen, the name it suggests
// kept; answered is set once it is.
void answerSaveDialog(const QString& folder, bool& answered) {
    QTimer::singleShot(20, [folder, &answered] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog || !dialog->isVisible()) continue;
            dialog->setDirectory(folder);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            answered = true;
            return;
        }
        answerSaveDialog(folder, answered);
    });
}

// One round: 表示, PDFで保存 into folder (the suggested name, path), close.
// False when a step failed.
bool round(const JournalRange& range, const QString& folder, const QString& path) {
    bool ended = false, shown = false;
    const int before = int(platform::report::Preview::openPreviews().size());
    PreviewJournalBook(range, nullptr, [&](bool opened) {
        ended = true;
        shown = opened;
    });
    while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const QList<platform::report::Preview*> open = platform::report::Preview::openPreviews();
    if (!shown || open.size() <= before) return false;
    QPointer<platform::report::Preview> preview = open.last();
    QFile::remove(path);
    auto* save = preview->findChild<QAction*>(QStringLiteral("actionSaveAsPdf"));
    if (!save) return false;
    bool answered = false;
    answerSaveDialog(folder, answered);
    save->trigger();
    // The book is finished first, then the dialog, then the file's thread.
    while (preview && (!answered || platform::report::Preview::pdfWritesRunning() > 0))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    if (!preview || !QFile::exists(path)) return false;
    preview->close();
    return true;
}

// 表示, 印刷 pressed twice (each until its job is queued), close. False when
// a step failed.
bool printRound(const JournalRange& range) {
    bool ended = false, shown = false;
    const int before = int(platform::report::Preview::openPreviews().size());
    PreviewJournalBook(range, nullptr, [&](bool opened) {
        ended = true;
        shown = opened;
    });
    while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const QList<platform::report::Preview*> open = platform::report::Preview::openPreviews();
    if (!shown || open.size() <= before) return false;
    QPointer<platform::report::Preview> preview = open.last();
    auto* print = preview->findChild<QAction*>(QStringLiteral("actionPrint"));
    if (!print) return false;
    for (int i = 0; i < 2 && preview; ++i) {
        print->trigger();
        // The book is finished first, then the file's thread, then the job.
        QCoreApplication::processEvents();
        while (preview && (platform::report::Preview::pdfWritesRunning() > 0 ||
                           platform::report::printJobsRunning() > 0 || !print->isEnabled()))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    if (!preview) return false;
    preview->close();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    gstrSoftName = QStringLiteral("Ralvek");
    bool messaged = false;
    platform::MsgBox::setResponder([&messaged](const platform::MsgRequest& m) {
        std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        messaged = true;
        return int(platform::vbOK);
    });
    reports::RegisterAllReports();
    bench::CompanyYearOptions options;
    SwitchSession({.cid = options.cid});

    int lines = 100000, rounds = 3, settleMs = 2000;
    QString keep;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const auto next = [&] { return i + 1 < args.size() ? args[++i] : QString(); };
        if (args[i] == QStringLiteral("--rounds"))
            rounds = std::max(2, next().toInt());
        else if (args[i] == QStringLiteral("--keep"))
            keep = next();
        else if (args[i] == QStringLiteral("--settle"))
            settleMs = std::max(0, next().toInt());
        else if (args[i] == QStringLiteral("--repeat"))
            next();  // bench/run passes it to every benchmark; the rounds are the repetitions here
        else if (args[i].toInt() > 0)
            lines = args[i].toInt();
    }

    QTemporaryDir tmp;
    const QDir dir(keep.isEmpty() ? tmp.path() : keep);
    if (!keep.isEmpty()) QDir().mkpath(keep);
    const QString path = dir.filePath(QStringLiteral("Kaikei.mdb"));
    const QString marker = dir.filePath(QStringLiteral("previewmemory-lines.txt"));
    const QString shipped =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Kaikei.mdb"));
    bool reuse = false;
    if (!keep.isEmpty() && QFile::exists(path)) {
        QFile f(marker);
        reuse = f.open(QIODevice::ReadOnly) && f.readAll().trimmed().toInt() == lines;
    }
    if (!reuse) {
        QFile::remove(marker);
        if (!bench::copyFile(shipped, path)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(shipped));
            return 1;
        }
    }
    auto cn = platform::Connection::open(path);
    if (!cn) return 1;
    gcnKaikei = cn.get();
    if (!reuse) {
        options.lines = lines;
        const auto year = bench::generateCompanyYear(*cn, options);
        if (!year ||
            !cn->exec(QStringLiteral("INSERT INTO WK_COMPANY SELECT * FROM T_COMP_MAIN WHERE CID = ?"),
                      {TheSession().cid()}) ||
            !msum_main(CurrentLedgerContext(), year->fromYM, year->toYM, false) ||
            !msum_main(CurrentLedgerContext(), year->fromYM, year->toYM, true)) {
            std::fprintf(stderr, "generation failed: %s\n", qPrintable(cn->lastError().text()));
            return 1;
        }
        if (!keep.isEmpty()) {
            QFile f(marker);
            if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::number(lines));
        }
    } else {
        std::fprintf(stderr, "the company-year kept in %s is used again\n", qPrintable(dir.path()));
    }
    const auto vouchers = ListJournalVouchers(CurrentLedgerContext());
    if (!vouchers || vouchers->empty()) {
        std::fprintf(stderr, "no vouchers\n");
        return 1;
    }
    const JournalRange range = JournalRangeOf(vouchers->front(), vouchers->back());
    // What the process holds before the first round (the company loaded).
    std::printf("memory journal-book-preview-before %.1f %d %.1f\n", statusKilobytes("VmRSS:") / 1024.0,
                lines, statusKilobytes("VmHWM:") / 1024.0);
    std::fflush(stdout);

    bool ok = true;
    double first = 0, last = 0;
    // The name the dialog suggests: the report's title.
    const QString pdf = dir.filePath(QStringLiteral("仕訳日記帳.pdf"));
    for (int k = 1; k <= rounds && ok; ++k) {
        ok = round(range, dir.path(), pdf);
        runEvents(settleMs);
        last = statusKilobytes("VmRSS:") / 1024.0;
        if (k == 1) first = last;
        std::printf("memory journal-book-preview-closed-%d %.1f %d %.1f%s\n", k, last, lines,
                    statusKilobytes("VmHWM:") / 1024.0, ok ? "" : " FAILED");
        if (qEnvironmentVariableIsSet("PREVIEWMEMORY_MALLINFO")) {
            const struct mallinfo2 m = mallinfo2();
            std::fprintf(stderr,
                         "round %d: arena %zu MB, mmap %zu MB, in use %zu MB, free %zu MB, top %zu MB\n", k,
                         m.arena >> 20, m.hblkhd >> 20, m.uordblks >> 20, m.fordblks >> 20, m.keepcost >> 20);
            malloc_info(0, stderr);
        }
        std::fflush(stdout);
    }
    QFile::remove(pdf);
    const bool met = ok && last <= first + kMarginMB;
    std::printf("target journal-book-preview-memory %d %.1f %.1f %s\n", lines, last, first + kMarginMB,
                met ? "met" : "MISSED");
    std::fflush(stdout);
    // Then 印刷 twice in one more preview, to a queue of the benchmark's own.
    bench::PrintQueue queue;
    const QString why = ok ? queue.start() : QStringLiteral("a round failed");
    if (why.isEmpty()) {
        const bool printed = printRound(range);
        runEvents(settleMs);
        std::printf("memory journal-book-preview-printed-twice-closed %.1f %d %.1f%s\n",
                    statusKilobytes("VmRSS:") / 1024.0, lines, statusKilobytes("VmHWM:") / 1024.0,
                    printed ? "" : " FAILED");
        ok = ok && printed;
    } else {
        std::fprintf(stderr, "no print round: %s\n", qPrintable(why));
    }
    gcnKaikei = nullptr;
    return ok && !messaged ? 0 : 1;
}
