// Benchmark of what the book and statement screens do when the user presses
// 表示, 印刷 or "PDFで保存" in the preview, whole: the screen's build of its
// work table and then the report function the screen calls, each against
// the fastest plain-SQL floor for the same rows out.
//
//   screens_bench [N] [--repeat R] [--keep FOLDER] [--screens PREFIX]
//   (default: N = 100000, R = 3; PREFIX: only the screens whose name starts
//   with it, e.g. "general-ledger"); --screen NAME: only that screen
//   ("journal-book", ...)
//
// A fresh copy of the shipped database, a company-year of N journal lines
// (bench/gen_company_year.h) and the monthly summation done once; the floors
// read a copy of that database. With --keep the company-year stays in
// FOLDER, and a later run with the same FOLDER and N uses it again instead
// of generating it anew. Every screen's actions run in a process of
// their own, one process per action (this program started again with
// --action), and once more in a process that runs the action once without
// any floor (--peak-only), so that the peak resident memory reported is the
// whole process's for that action alone (VmHWM: start-up, build, pages, PDF).
// The actions:
//   <screen>-preview       build, PrintAccessReport(report, 0) (the pages cut
//                          and kept, the preview opened) and its first page
//                          painted; the general ledger and the journal book
//                          through their screens' own paths
//                          (PreviewGeneralLedger, PreviewJournalBook), which
//                          open the preview at its first page and cut the
//                          rest through the event loop: for those two the
//                          first page is timed against the target of 1 s,
//                          with no ratio (no floor does that work), in
//                          "target" lines (below);
//   <screen>-preview-last  in that preview, once it holds the whole book, the
//                          last-page button and the last page painted;
//                          against the target 1 s, in a "target" line;
//   <screen>-preview-last-at-once  (general ledger, journal book) the last-page button
//                          pressed as soon as the first page is painted: the
//                          press waits for the rest of the book with the
//                          event loop running, timed until the last page is
//                          painted; against the target 1 s, in a "target" line;
//   <screen>-pdf           build, the preview opened and its "PDFで保存"
//                          (the file name given, no dialog);
//   <screen>-print         build and PrintAccessReport(report, 1) to a raw
//                          queue of a CUPS server of the benchmark's own
//                          (bench/printqueue.h), timed until the job is
//                          queued; where that server cannot run (not root,
//                          no cups), the PDF the print would hand over is
//                          written to a file instead and the line says
//                          "print-to-file".
// Each line:
//   ratio <operation> <lines> <wall s> <floor wall s> <wall ratio> <cpu s> <floor cpu s> <cpu ratio> <peak MB>
// <screen>-preview-first is the first 表示 of the process (the fonts and the
// drawing code loaded on the way), the others medians; the monthly table and
// the statements also give each line against a floor that reads the same
// monthly totals they read (<operation>-vs-totals), the journal book against
// a floor that also writes its work table T_SIALL_OUT and reads it back
// (<operation>-vs-worktable: the PDF and the print, which write the whole
// book). The lines timed against a target alone read
//   target <operation> <lines> <wall s> <cpu s> <target s> met|MISSED <peak MB>
// and every turn of the window from a press on a book's screen (below,
// "the screens' turns")
//   target <book>-<preview|print>-stretch <lines> <longest turn's GUI-thread CPU s> <its wall s>
//          <turns over 0.1 s>/<turns> 0.100 met|MISSED <peak MB>
// (with --dirty, <book>-<preview|print>-dirty-stretch: every month of the year
// marked changed before each press, as an import across the year leaves it,
// so that the press brings every month's totals up to date first).
// The peak is taken from
// one more process that runs the action once, with no floor and no
// repetition.
// CPU is user + system time of every thread of the process (getrusage), the
// times are medians of the runs, program and floor run alternately. The
// floors (tab-separated rows into a file, through the C API) are written for
// speed: the general ledger's lines read in its account-and-date order
// (bench/floors.h), the subsidiary ledger's with their running balance by a
// window function, the statements' figures by one GROUP BY of the journal; each is tried with
// and without `NOT INDEXED` on the journal once and the faster form is used
// (a try that runs over three times the first one's time is stopped).
// The manufacturing cost statement is left out: the generated year has no
// manufacturing accounts, and its screen says there is nothing to show.

#include <sys/resource.h>
#include <time.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bench/floors.h"
#include "bench/gen_company_year.h"
#include "bench/printqueue.h"
#include "bench/ratio.h"
#include "gui/books/prtSiwakeNikki.h"
#include "gui/books/prtSoukanjoHojoMotocho.h"
#include "gui/books/prtSoukanjoMotocho.h"
#include "gui/common/reportprinter.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/books/journalbook.h"
#include "ledger/books/ledgerbooks.h"
#include "ledger/books/tukisyusi.h"
#include "ledger/core/context.h"
#include "ledger/core/monthstatus.h"
#include "ledger/core/printwork.h"
#include "ledger/statements/kesansyo.h"
#include "ledger/statements/monthlystatements.h"
#include "ledger/summation/msum.h"
#include "platform/connection.h"
#include "platform/msgbox.h"
#include "platform/reportengine.h"
#include "reports/allreports.h"

namespace {

// ---------------------------------------------------------------- floors
// The books' floors are in bench/floors.h; %1 is where `NOT INDEXED` goes for the
// journal. ?1 company, ?2 and ?3 the first and last month.
using namespace benchfloors;

// The journal's sums by account and month: what the monthly table shows.
const char* kMonthlyTableFloor =
    "WITH S(KO, YM, KR, KS) AS ("
    " SELECT KRKOCODE, DATEYM, KRKIN, 0 FROM T_SI_MEISAI %1 WHERE CID = ?1 AND DATEYM BETWEEN ?2 AND ?3"
    " UNION ALL"
    " SELECT KSKOCODE, DATEYM, 0, KSKIN FROM T_SI_MEISAI %1 WHERE CID = ?1 AND DATEYM BETWEEN ?2 AND ?3)"
    " SELECT K.KMCODE, K.KANNAME, S.YM, SUM(S.KR), SUM(S.KS) FROM S JOIN T_KANJO K ON K.KOCODE = S.KO"
    " GROUP BY K.KMCODE, S.YM ORDER BY K.KMCODE, S.YM";

// The journal's sums by account over the months: the figures of a statement.
const char* kStatementFloor =
    "WITH S(KO, KR, KS) AS ("
    " SELECT KRKOCODE, KRKIN, 0 FROM T_SI_MEISAI %1 WHERE CID = ?1 AND DATEYM BETWEEN ?2 AND ?3"
    " UNION ALL"
    " SELECT KSKOCODE, 0, KSKIN FROM T_SI_MEISAI %1 WHERE CID = ?1 AND DATEYM BETWEEN ?2 AND ?3)"
    " SELECT K.KMCODE, K.KANNAME, SUM(S.KR), SUM(S.KS), SUM(S.KR) - SUM(S.KS)"
    " FROM S JOIN T_KANJO K ON K.KOCODE = S.KO GROUP BY K.KMCODE ORDER BY K.KMCODE";

// The same figures from the monthly totals the summation keeps (what the
// monthly table and the statements themselves read): their floors beside the
// journal's sums above. %1 is unused.
const char* kMonthlyTableTotalsFloor =
    "SELECT K.KMCODE, K.KANNAME, T.DATEYM, T.KRTOTAL, T.KSTOTAL%1 FROM T_TUKIKAN T"
    " JOIN T_KANJO K ON K.KOCODE = T.KANKOCODE WHERE T.CID = ?1 AND T.DATEYM BETWEEN ?2 AND ?3"
    " ORDER BY K.KMCODE, T.DATEYM";
const char* kStatementTotalsFloor =
    "SELECT K.KMCODE, K.KANNAME, T.KRRUI, T.KSRUI, T.KRRUI - T.KSRUI%1 FROM T_TUKIKAN T"
    " JOIN T_KANJO K ON K.KOCODE = T.KANKOCODE WHERE T.CID = ?1 AND T.DATEYM = ?3 ORDER BY K.KMCODE";

// The journal book's work table written as the floor above gives its lines
// and read back: the floor of what the journal book must do (the screen
// rebuilds T_SIALL_OUT before every action). Run in one transaction after
// "DELETE FROM T_SIALL_OUT"; the table is then read into the file as the
// report reads it (kJournalBookRowsFloor).
const char* kJournalBookWorkTableFloor =
    "INSERT INTO T_SIALL_OUT (CID, SIDAY, DENNO, DENMENO, SISYU, KRKMCODE, KRKMNAME, KRHOCODE, KRHONAME, KRKIN,"
    " KSKMCODE, KSKMNAME, KSHOCODE, KSHONAME, KSKIN, TEKIYO)"
    " SELECT M.CID, M.SIDAY, SI.DENNO, M.DENMENO, M.SISYU, KR.KMCODE, KR.KANNAME, HR.HOCODE, HR.HONAME, M.KRKIN,"
    " KS.KMCODE, KS.KANNAME, HS.HOCODE, HS.HONAME, M.KSKIN, M.TEKIYO"
    " FROM T_SI_MEISAI M %1 JOIN T_SIWAKE SI ON SI.CID = M.CID AND SI.DENCODE = M.DENCODE"
    " LEFT JOIN T_KANJO KR ON KR.KOCODE = M.KRKOCODE LEFT JOIN T_KANJO KS ON KS.KOCODE = M.KSKOCODE"
    " LEFT JOIN T_HOJOKAMOKU HR ON HR.CID = M.CID AND HR.KANKOCODE = M.KRKOCODE AND HR.HOKOCODE = M.KRHOKOCODE"
    " LEFT JOIN T_HOJOKAMOKU HS ON HS.CID = M.CID AND HS.KANKOCODE = M.KSKOCODE AND HS.HOKOCODE = M.KSHOKOCODE"
    " WHERE M.CID = ?1 AND SI.CID = ?1 AND SI.DENNO BETWEEN ?2 AND ?3 AND SI.DENDAY BETWEEN ?4 AND ?5"
    " ORDER BY M.DENCODE, M.DENMENO";

// --------------------------------------------------------------- screens

struct Context {
    QString fromYM, toYM;
    JournalRange journal;
};

struct Screen {
    const char* name;
    const char* report;
    const char* floor;
    bool longBook;  // many pages: its last page is timed too
    std::function<bool(const Context&)> build;
    // What 表示 does when the screen has a path of its own for it (the build
    // and the preview in one); empty: build, then PrintAccessReport.
    std::function<bool(const Context&)> preview = {};
    // A second floor that reads the monthly totals (null: none).
    const char* totalsFloor = nullptr;
    // A second floor that writes the work table and reads it (null: none).
    const char* workTableFloor = nullptr;
};

const QString kHeader1 = QStringLiteral("2009年 4月"), kHeader2 = QStringLiteral("2010年 3月");

LedgerRange ledgerRange(const Context& c) {
    return {c.fromYM, c.fromYM, c.toYM, QStringLiteral("000"), QStringLiteral("999")};
}

StatementMonth lastMonth(const Context& c) {
    return {c.fromYM, c.toYM, kHeader2};
}

const std::vector<Screen>& screens() {
    static const std::vector<Screen> all{
        {"general-ledger", "R_KANJYOMOTOTYO", kGeneralLedgerFloor, true,
         [](const Context& c) {
             return PrintSokanjo(CurrentLedgerContext(), ledgerRange(c)).ok() &&
                    WritePrintHeader(CurrentLedgerContext(), kHeader1, kHeader2);
         },
         [](const Context& c) {
             // As the screen's 表示: the first rows on their thread, then the
             // preview at its first page, the rest through the event loop.
             std::optional<LedgerPreviewResult> shown;
             PreviewGeneralLedger(ledgerRange(c), kHeader1, kHeader2, nullptr,
                                  [&](LedgerPreviewResult how) { shown = how; });
             while (!shown) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
             return *shown == LedgerPreviewResult::Shown;
         }},
        {"subsidiary-ledger", "R_HOJOMOTOTYO", kSubsidiaryLedgerFloor, true,
         [](const Context& c) {
             return PrintMotokanjo(CurrentLedgerContext(), ledgerRange(c)).ok() &&
                    WritePrintHeader(CurrentLedgerContext(), kHeader1, kHeader2);
         }},
        {"journal-book", "R_SIWAKE_NIKKI", kJournalBookFloor, true,
         [](const Context& c) { return BuildSiwakeNikki(CurrentLedgerContext(), c.journal).ok(); },
         [](const Context& c) {
             // As the screen's 表示: the table on its thread, then the
             // preview at its first page, the rest through the event loop.
             bool ended = false, shown = false;
             PreviewJournalBook(c.journal, nullptr, [&](bool opened) {
                 ended = true;
                 shown = opened;
             });
             while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
             return shown;
         },
         nullptr, kJournalBookWorkTableFloor},
        {"monthly-table",
         "R_TUKISYUSI",
         kMonthlyTableFloor,
         false,
         [](const Context& c) {
             return BuildTukibetu(CurrentLedgerContext(), {c.fromYM, c.fromYM, c.toYM}).ok();
         },
         {},
         kMonthlyTableTotalsFloor},
        {"balance-sheet",
         "R_TS",
         kStatementFloor,
         false,
         [](const Context& c) { return BuildTaisyakuTaisyo(CurrentLedgerContext(), lastMonth(c)).ok(); },
         {},
         kStatementTotalsFloor},
        {"profit-and-loss",
         "R_PS",
         kStatementFloor,
         false,
         [](const Context& c) { return BuildSonekiKeisan(CurrentLedgerContext(), lastMonth(c)).ok(); },
         {},
         kStatementTotalsFloor},
        {"return-profit-and-loss",
         "R_PSKESAN1",
         kStatementFloor,
         false,
         [](const Context&) {
             DeductionBoxes boxes;
             return BuildKesanPS(CurrentLedgerContext(), boxes, DeductionCase::Electronic).ok();
         },
         {},
         kStatementTotalsFloor},
        {"return-balance-sheet",
         "R_TSKESAN",
         kStatementFloor,
         false,
         [](const Context&) {
             DeductionBoxes boxes;
             return BuildKesanTS(CurrentLedgerContext(), boxes, DeductionCase::Electronic).ok();
         },
         {},
         kStatementTotalsFloor},
    };
    return all;
}

// ------------------------------------------------------------- measuring

struct Usage {
    double wall = 0, cpu = 0;
};

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

Usage measure(const std::function<bool()>& work, bool& ok) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = cpuSeconds();
    if (!work()) ok = false;
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), cpuSeconds() - cpu};
}

// The process's own peak since it started this program (VmHWM). Not
// ru_maxrss: Linux carries that over from the process that forked this one
// (the parent, which holds the generated year) across exec.
long peakKilobytes() {
    return bench::residentPeakKilobytes();
}

// Paints what the preview's page view shows now (its window exposed first,
// as it is on a screen); false when no page was drawn.
bool paintView(platform::report::Preview* preview) {
    QCoreApplication::processEvents();
    preview->pageView()->viewport()->repaint();
    return preview->pageView()->heldPages() > 0;
}

// The preview the last PrintAccessReport opened (null when none did).
platform::report::Preview* lastPreview(int before) {
    const auto previews = platform::report::Preview::openPreviews();
    return previews.size() > before ? previews.last() : nullptr;
}

// One action of a screen (preview, pdf or print; the preview also times its
// last page), repeat times, in this process: prints "result <operation>
// <wall> <cpu> <floor wall> <floor cpu>" per line and "peak <kB>" at the end.
// The preview's first run is also given as "<screen>-preview-first": the
// first 表示 of the process, which loads the fonts and the drawing code.
// With a floor on the monthly totals, each line is given once more against it
// ("<operation>-vs-totals"; the journal book's against the work-table floor,
// "-vs-worktable"). peakOnly: the actions once each, without any
// floor, for the peak of the action alone.
int runScreen(const QString& screenName, const QString& only, const QString& dbPath, const QString& floorPath,
              const Context& ctx, int repeat, const QString& queue, const QString& outDir, bool peakOnly) {
    const auto it = std::find_if(screens().begin(), screens().end(),
                                 [&](const Screen& s) { return screenName == QLatin1String(s.name); });
    if (it == screens().end()) return 2;
    const Screen& screen = *it;
    auto cn = platform::Connection::open(dbPath);
    if (!cn) return 1;
    gcnKaikei = cn.get();
    if (!queue.isEmpty()) SetCurrentPrinterName(queue);
    bench::PlainDb plain(floorPath);
    const QString rowsFile = QDir(outDir).filePath(QStringLiteral("floor-%1.txt").arg(screenName));
    QStringList params{TheSession().cid(), ctx.fromYM, ctx.toYM};
    if (QLatin1String(screen.report) == QLatin1String("R_SIWAKE_NIKKI"))
        params = QStringList{TheSession().cid(), ctx.journal.fromVoucher, ctx.journal.toVoucher, ctx.journal.fromDate,
                             ctx.journal.toDate};

    // The faster form of the floor, tried once each.
    QString floorSql, floorHint;
    double best = 1e100;
    for (const char* hint : {"", "NOT INDEXED"}) {
        if (peakOnly) break;
        const QString sql = QString::fromUtf8(screen.floor).arg(QLatin1String(hint));
        bool ok = true;
        // A form that takes over three times the best one so far is
        // stopped: it cannot be the faster.
        plain.setTimeLimit(best < 1e99 ? 3 * best + 1 : 0);
        const Usage u = measure([&] { return plain.queryToFile(sql, params, rowsFile); }, ok);
        plain.setTimeLimit(0);
        std::fprintf(stderr, "floor %s %s: %.3f s\n", screen.name, *hint ? hint : "(indexed)", u.wall);
        if (ok && u.wall < best) {
            best = u.wall;
            floorSql = sql;
            floorHint = QLatin1String(hint);
        }
    }
    if (floorSql.isEmpty() && !peakOnly) return 1;
    const auto floor = [&] { return plain.queryToFile(floorSql, params, rowsFile); };
    // The second floor, in the form the first one found faster.
    QString secondSql, secondName;
    if (!peakOnly && screen.totalsFloor) {
        secondSql = QString::fromUtf8(screen.totalsFloor).arg(QString());
        secondName = QStringLiteral("vs-totals");
    } else if (!peakOnly && screen.workTableFloor) {
        secondSql = QString::fromUtf8(screen.workTableFloor).arg(floorHint);
        secondName = QStringLiteral("vs-worktable");
    }
    const auto totalsFloor = [&] {
        if (!screen.workTableFloor) return plain.queryToFile(secondSql, params, rowsFile);
        return plain.run(QStringLiteral("BEGIN")) && plain.run(QStringLiteral("DELETE FROM T_SIALL_OUT")) &&
               plain.run(secondSql, params) && plain.run(QStringLiteral("COMMIT")) &&
               plain.queryToFile(QString::fromUtf8(kJournalBookRowsFloor), {}, rowsFile);
    };
    const QString& totalsSql = secondSql;

    const QString report = QString::fromLatin1(screen.report);
    const QString pdf = QDir(outDir).filePath(screenName + QStringLiteral(".pdf"));
    struct Action {
        QString name;
        std::function<bool()> work;
        bool againstTarget = false;
        bool whole = false;  // timed once the preview holds the whole book
        // A target in seconds and no floor: the line says whether the time
        // met it, with no ratio (a first page has no floor of the same work).
        double target = 0;
    };
    platform::report::Preview* open = nullptr;  // the preview the last action left open
    const auto closeOpen = [&] {
        delete open;
        open = nullptr;
    };
    const auto preview = [&] {
        closeOpen();
        const int before = int(platform::report::Preview::openPreviews().size());
        const bool shown =
            screen.preview ? screen.preview(ctx) : screen.build(ctx) && PrintAccessReport(report, kReportPreview);
        if (!shown) return false;
        open = lastPreview(before);
        return open && paintView(open);
    };
    // The rest of a book that its preview shows before it is whole, as the
    // event loop brings it (untimed).
    const auto untilComplete = [&] {
        while (open && !open->report().complete()) QCoreApplication::processEvents();
        return open != nullptr;
    };
    const auto lastPage = [&] {
        open->findChild<QAction*>(QStringLiteral("actionLastPage"))->trigger();
        // A book still read: the press waits for it with the event loop
        // running, and the last page shows in a later turn.
        while (open && (open->actionWaiting() || !open->report().complete()))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        QCoreApplication::processEvents();
        return paintView(open) && open->pageView()->currentPage() == open->previewPageCount() - 1;
    };
    std::vector<Action> actions;
    // A book whose preview opens at its first page (the general ledger, the
    // journal book): 表示 is timed to that page against the target of 1 s.
    actions.push_back({QStringLiteral("preview"), preview, false, false, screen.preview ? 1.0 : 0.0});
    if (screen.longBook) {
        // The last page of the whole book, once the preview has it all.
        actions.push_back({QStringLiteral("preview-last"), [&] { return open && lastPage(); }, true, true, 1.0});
        if (screen.preview) {
            // The last page pressed as soon as the first is shown: the rest
            // of the book is finished first.
            actions.push_back(
                {QStringLiteral("preview-last-at-once"), [&] { return open && lastPage(); }, true, false, 1.0});
        }
    }
    actions.push_back({QStringLiteral("pdf"), [&] {
                           if (!preview()) return false;
                           const bool saved = open->saveAsPdf(pdf);
                           closeOpen();
                           return saved;
                       }});
    actions.push_back({queue.isEmpty() ? QStringLiteral("print-to-file") : QStringLiteral("print"), [&] {
                           closeOpen();
                           if (!screen.build(ctx)) return false;
                           // Without a queue: the PDF the print hands over.
                           if (queue.isEmpty()) return WriteReportPdf(report, pdf);
                           // The print command runs on beside the screens:
                           // timed until it has queued the job.
                           if (!PrintAccessReport(report, kReportPrint)) return false;
                           while (platform::report::printJobsRunning() > 0)
                               QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                           return true;
                       }});

    bool ok = true;
    for (const Action& action : actions) {
        if (!action.name.startsWith(only)) continue;
        if (peakOnly) {
            if (action.againstTarget && !preview()) ok = false;
            if (action.whole && !untilComplete()) ok = false;
            measure(action.work, ok);
            continue;
        }
        std::vector<double> wall, cpu, floorWall, floorCpu, totalsWall, totalsCpu;
        for (int i = 0; i < repeat; ++i) {
            // The last page is timed in the preview the first page opened.
            if (action.againstTarget && !preview()) ok = false;
            if (action.whole && !untilComplete()) ok = false;
            const Usage p = measure(action.work, ok);
            wall.push_back(p.wall);
            cpu.push_back(p.cpu);
            if (!action.againstTarget && action.target == 0) {
                const Usage f = measure(floor, ok);
                floorWall.push_back(f.wall);
                floorCpu.push_back(f.cpu);
                if (!totalsSql.isEmpty()) {
                    const Usage t = measure(totalsFloor, ok);
                    totalsWall.push_back(t.wall);
                    totalsCpu.push_back(t.cpu);
                }
            }
        }
        if (action.target > 0) {
            // target <operation> <wall> <cpu> <target>, medians; the first run too.
            std::printf("target %s-%s %.6f %.6f %.3f\n", screen.name, qPrintable(action.name),
                        bench::medianOf(wall), bench::medianOf(cpu), action.target);
            if (action.name == QLatin1String("preview"))
                std::printf("target %s-preview-first %.6f %.6f %.3f\n", screen.name, wall.front(),
                            cpu.front(), action.target);
            continue;
        }
        const double fw = bench::medianOf(floorWall);
        const double fc = bench::medianOf(floorCpu);
        // Microseconds: the parent prints the figures and their ratios.
        std::printf("result %s-%s %.6f %.6f %.6f %.6f\n", screen.name, qPrintable(action.name), bench::medianOf(wall),
                    bench::medianOf(cpu), fw, fc);
        if (action.name == QLatin1String("preview"))
            std::printf("result %s-preview-first %.6f %.6f %.6f %.6f\n", screen.name, wall.front(), cpu.front(), fw, fc);
        if (!totalsWall.empty())
            std::printf("result %s-%s-%s %.6f %.6f %.6f %.6f\n", screen.name, qPrintable(action.name),
                        qPrintable(secondName), bench::medianOf(wall), bench::medianOf(cpu),
                        bench::medianOf(totalsWall), bench::medianOf(totalsCpu));
    }
    closeOpen();
    std::printf("peak %ld\n", peakKilobytes());
    std::fflush(stdout);
    gcnKaikei = nullptr;
    return ok ? 0 : 1;
}

// ------------------------------------------------- the previews' turns
//
// How the general ledger's and the journal book's previews keep the screen
// answering (--turns SCREEN, in a process of its own): 表示, timed to its
// first page painted; then the event loop until the book is whole. "target
// <screen>-preview-first-page <wall> <cpu> 1" (against the target of 1 s), the
// medians of the runs. (The turns of the whole press, on the book's own
// screen, are measured by --screen-turns below.)
//
// --two-previews (general ledger): 表示 twice, the second while the first
// book is read, both until whole, then both closed: "twopreviews <wall>
// <cpu> <resident kB after closing>" and the peak.

class TurnProbe : public QObject {
public:
    bool answered = false;
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        answered = true;
        return true;
    }
};

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

long residentKilobytes() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

bool previewWhole(const QPointer<platform::report::Preview>& p) {
    return p && p->report().complete() && p->status().isEmpty();
}

// Answers probes until every preview is whole (or one went); the longest
// wait and the largest stretch of GUI-thread CPU between two answers.
struct Stretch {
    double wait = 0, cpu = 0;
};
Stretch probeUntilWhole(const std::vector<QPointer<platform::report::Preview>>& previews) {
    Stretch most;
    TurnProbe probe;
    const auto allWhole = [&] {
        for (const auto& p : previews)
            if (!previewWhole(p)) return false;
        return true;
    };
    double cpu = threadCpuSeconds();
    auto wall = std::chrono::steady_clock::now();
    while (!allWhole()) {
        for (const auto& p : previews)
            if (!p) return most;
        probe.answered = false;
        QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
        while (!probe.answered) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double nowCpu = threadCpuSeconds();
        const auto nowWall = std::chrono::steady_clock::now();
        most.cpu = std::max(most.cpu, nowCpu - cpu);
        most.wait = std::max(most.wait, std::chrono::duration<double>(nowWall - wall).count());
        cpu = nowCpu;
        wall = nowWall;
    }
    return most;
}

int runPreviewTurns(const QString& screenName, const QString& dbPath, const Context& ctx, int repeat,
                    bool twoPreviews) {
    const auto it = std::find_if(screens().begin(), screens().end(),
                                 [&](const Screen& s) { return screenName == QLatin1String(s.name); });
    if (it == screens().end() || !it->preview) return 2;
    auto cn = platform::Connection::open(dbPath);
    if (!cn) return 1;
    gcnKaikei = cn.get();
    bool ok = true;
    const auto open = [&]() -> QPointer<platform::report::Preview> {
        const int before = int(platform::report::Preview::openPreviews().size());
        if (!it->preview(ctx)) return nullptr;
        platform::report::Preview* p = lastPreview(before);
        return p && paintView(p) ? p : nullptr;
    };
    const auto closeAll = [] {
        for (platform::report::Preview* p : platform::report::Preview::openPreviews()) p->close();
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    if (twoPreviews) {
        bool workOk = true;
        const Usage u = measure([&] {
            QPointer<platform::report::Preview> first = open();
            if (!first) return false;
            // A few turns into the first book's read.
            for (int i = 0; i < 5 && first; ++i) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QPointer<platform::report::Preview> second = open();
            if (!second) return false;
            probeUntilWhole({first, second});
            return previewWhole(first) && previewWhole(second);
        }, workOk);
        closeAll();
        std::printf("twopreviews %.3f %.3f %ld\n", u.wall, u.cpu, residentKilobytes());
        std::printf("peak %ld\n", peakKilobytes());
        gcnKaikei = nullptr;
        return workOk ? 0 : 1;
    }
    std::vector<double> firstWall, firstCpu;
    for (int i = 0; i < repeat; ++i) {
        QPointer<platform::report::Preview> shown;
        const Usage u = measure([&] { return bool(shown = open()); }, ok);
        if (!shown) break;
        firstWall.push_back(u.wall);
        firstCpu.push_back(u.cpu);
        probeUntilWhole({shown});
        if (!previewWhole(shown)) ok = false;
        closeAll();
    }
    if (!firstWall.empty())
        std::printf("target %s-preview-first-page %.6f %.6f 1.000\n", it->name, bench::medianOf(firstWall),
                    bench::medianOf(firstCpu));
    std::printf("peak %ld\n", peakKilobytes());
    std::fflush(stdout);
    gcnKaikei = nullptr;
    return ok && !firstWall.empty() ? 0 : 1;
}

// ------------------------------------------------ the screens' turns
//
// Every turn of the GUI thread's event loop from a press of 表示 or 印刷 on a
// book's own screen (--screen-turns BOOK PRESS, in a process of its own):
// the screen opened as the menu opens it, its button clicked from the event
// loop (so that whatever path its handler takes is measured), and a meter
// answering a posted event after every other event, whatever loop (the
// press's own included) delivers it. A turn is the GUI thread's processor
// time between two answers. 表示 is followed until its book is whole, then
// the preview's last page is pressed and the preview closed; 印刷 until the
// screen's caption and the hourglass are gone and the print command has
// queued the job. Per press "turns <longest turn CPU s> <its wall s> <turns
// over 0.1 s CPU> <turns>", then the peak.

// A probe that posts itself again each time it is answered and keeps the
// longest stretch of the GUI thread's processor time between two answers.
class TurnMeter : public QObject {
public:
    static constexpr double kLimit = 0.1;  // s of CPU a turn may take
    double longestCpu = 0, longestWall = 0;
    int over = 0, turns = 0;
    // What the press is at, told on stderr with each turn over the limit
    // (the turn's phase is the one when it began).
    const char* phase = "press";

    void start() {
        stopped_ = false;
        began_ = phase;
        cpu_ = threadCpuSeconds();
        wall_ = std::chrono::steady_clock::now();
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    void stop() { stopped_ = true; }

    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        const double cpu = threadCpuSeconds();
        const auto wall = std::chrono::steady_clock::now();
        const double stretch = cpu - cpu_;
        if (stretch > longestCpu) {
            longestCpu = stretch;
            longestWall = std::chrono::duration<double>(wall - wall_).count();
        }
        if (stretch > kLimit) {
            ++over;
            std::fprintf(stderr, "turn of %.3f s CPU (%.3f s wall) at the %s\n", stretch,
                         std::chrono::duration<double>(wall - wall_).count(), began_);
        }
        began_ = phase;
        ++turns;
        cpu_ = cpu;
        wall_ = wall;
        if (!stopped_) QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        return true;
    }

private:
    bool stopped_ = true;
    const char* began_ = "press";
    double cpu_ = 0;
    std::chrono::steady_clock::time_point wall_;
};

int runScreenTurns(const QString& book, const QString& press, const QString& dbPath, int repeat,
                   const QString& queue, const Context& ctx, bool dirty) {
    auto cn = platform::Connection::open(dbPath);
    if (!cn) return 1;
    gcnKaikei = cn.get();
    if (!queue.isEmpty()) SetCurrentPrinterName(queue);
    const bool preview = press == QLatin1String("preview");
    bool ok = true;
    for (int i = 0; i < repeat && ok; ++i) {
        QWidget menu;
        menu.show();
        QPointer<platform::Form> screen;
        QPushButton* button = nullptr;
        QLabel* caption = nullptr;
        if (book == QLatin1String("journal-book")) {
            auto* s = new prtSiwakeNikki;
            screen = s;
            button = preview ? s->cmdHyouji : s->cmdInsatu;
            caption = s->lblMessage;
        } else if (book == QLatin1String("general-ledger") || book == QLatin1String("subsidiary-ledger")) {
            LedgerScreen* s = book == QLatin1String("general-ledger")
                                  ? static_cast<LedgerScreen*>(new prtSoukanjoMotocho)
                                  : new prtSoukanjoHojoMotocho;
            screen = s;
            button = preview ? s->cmdHyouji : s->cmdInsatu;
            caption = s->lblMessage;
        } else {
            return 2;
        }
        screen->showFrom(&menu);
        for (int k = 0; k < 5; ++k) QCoreApplication::processEvents();
        // Every month marked changed, both flags, as an import across the year marks them.
        if (dirty && (!UpdateTukiSimebi(CurrentLedgerContext(), QStringLiteral("Kanjo"), QStringLiteral("0"),
                                        ctx.fromYM, ctx.toYM) ||
                      !UpdateTukiSimebi(CurrentLedgerContext(), QStringLiteral("Hojo"), QStringLiteral("0"),
                                        ctx.fromYM, ctx.toYM))) {
            std::fprintf(stderr, "the months could not be marked changed\n");
            return 1;
        }
        const int before = int(platform::report::Preview::openPreviews().size());
        QPointer<platform::report::Preview> shown;
        bool pressed = false, lastPressed = false, closing = false;
        const auto busy = [&] {
            return !caption->isHidden() || QApplication::overrideCursor() != nullptr ||
                   platform::report::printJobsRunning() > 0;
        };
        TurnMeter meter;
        meter.start();
        QTimer::singleShot(0, button, [&] {
            button->click();
            pressed = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            if (std::chrono::steady_clock::now() > deadline) {
                std::fprintf(stderr, "%s %s: not done within 5 minutes\n", qPrintable(book),
                             qPrintable(press));
                ok = false;
                break;
            }
            if (!pressed) continue;
            if (!preview) {
                if (!busy()) break;
                continue;
            }
            if (!shown && !lastPressed) {
                const auto previews = platform::report::Preview::openPreviews();
                if (previews.size() > before) {
                    shown = previews.last();
                    meter.phase = "rest of the book";
                }
                if (!shown && !busy()) {
                    std::fprintf(stderr, "%s: 表示 opened no preview\n", qPrintable(book));
                    ok = false;
                    break;
                }
                continue;
            }
            if (!lastPressed) {
                // The book whole: its last page pressed from the event loop.
                if (!previewWhole(shown) || busy()) continue;
                lastPressed = true;
                meter.phase = "last page";
                QTimer::singleShot(0, shown, [&] {
                    shown->findChild<QAction*>(QStringLiteral("actionLastPage"))->trigger();
                });
                continue;
            }
            if (!closing) {
                if (!shown) {
                    ok = false;
                    break;
                }
                if (shown->actionWaiting() ||
                    shown->pageView()->currentPage() != shown->previewPageCount() - 1)
                    continue;
                shown->pageView()->viewport()->repaint();
                closing = true;
                meter.phase = "close";
                QTimer::singleShot(0, shown, [&] { shown->close(); });
                continue;
            }
            if (shown) continue;
            // A few turns after the close, its deferred deletes among them.
            for (int k = 0; k < 5; ++k) QCoreApplication::processEvents();
            break;
        }
        meter.stop();
        QCoreApplication::processEvents();
        std::printf("turns %.6f %.6f %d %d\n", meter.longestCpu, meter.longestWall, meter.over, meter.turns);
        std::fflush(stdout);
        for (platform::report::Preview* p : platform::report::Preview::openPreviews()) p->close();
        delete screen;
        for (int k = 0; k < 20; ++k) QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("peak %ld\n", peakKilobytes());
    std::fflush(stdout);
    gcnKaikei = nullptr;
    return ok ? 0 : 1;
}

// The parent's part: each of the two previews' turns in a child, then the
// general ledger's two previews; their lines in the ratio and memory forms.
bool reportPreviewTurns(const QString& path, const Context& ctx, int repeat, int lines, const QString& prefix,
                        const QString& filter, const QString& queue, bool dirty) {
    bool ok = true;
    const QStringList common{QStringLiteral("--db"), path, QStringLiteral("--repeat"), QString::number(repeat),
                             QStringLiteral("--months"), ctx.fromYM, ctx.toYM, QStringLiteral("--vouchers"),
                             ctx.journal.fromVoucher, ctx.journal.toVoucher, ctx.journal.fromDate, ctx.journal.toDate};
    const auto child = [&](const QStringList& args, QByteArray& out) {
        QProcess p;
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(QCoreApplication::applicationFilePath(), args + common);
        p.waitForFinished(-1);
        std::fputs(p.readAllStandardError().constData(), stderr);
        out = p.readAllStandardOutput();
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    const auto field = [](const QByteArray& out, const char* key) {
        for (const QByteArray& line : out.split('\n')) {
            const QStringList f = QString::fromUtf8(line).split(QLatin1Char(' '));
            if (f.value(0) == QLatin1String(key)) return f;
        }
        return QStringList();
    };
    for (const char* name : {"general-ledger", "journal-book"}) {
        if (dirty) break;  // the presses on the screens only
        if (!QString::fromLatin1(name).startsWith(prefix) || (!filter.isEmpty() && filter != QLatin1String(name)))
            continue;
        QByteArray out;
        const bool childOk = child({QStringLiteral("--turns"), QString::fromLatin1(name)}, out);
        ok = ok && childOk;
        const double peakMB = field(out, "peak").value(1).toDouble() / 1024.0;
        const QStringList t = field(out, "target");
        if (t.size() == 5)
            bench::printTarget(t[1], lines, t[2].toDouble(), t[3].toDouble(), t[4].toDouble(), peakMB,
                               childOk);
        else
            std::printf("target %s-preview-first-page %d FAILED\n", name, lines);
        std::fflush(stdout);
    }
    // Every turn of each book's 表示 and 印刷 pressed on its screen.
    for (const char* name : {"general-ledger", "subsidiary-ledger", "journal-book"}) {
        if (!QString::fromLatin1(name).startsWith(prefix) ||
            (!filter.isEmpty() && filter != QLatin1String(name)))
            continue;
        for (const char* press : {"preview", "print"}) {
            const QString operation = QStringLiteral("%1-%2%3-stretch")
                                          .arg(QLatin1String(name), QLatin1String(press),
                                               dirty ? QStringLiteral("-dirty") : QString());
            if (QLatin1String(press) == QLatin1String("print") && queue.isEmpty()) {
                std::fprintf(stderr, "%s: not measured without a print queue\n", qPrintable(operation));
                continue;
            }
            QStringList args{QStringLiteral("--screen-turns"), QString::fromLatin1(name),
                             QString::fromLatin1(press)};
            if (!queue.isEmpty()) args << QStringLiteral("--queue") << queue;
            if (dirty) args << QStringLiteral("--dirty");
            QByteArray out;
            const bool childOk = child(args, out);
            ok = ok && childOk;
            // The worst press of the runs, and the turns over the limit in all of them.
            double cpu = 0, wall = 0;
            int over = 0, turns = 0, presses = 0;
            for (const QByteArray& line : out.split('\n')) {
                const QStringList f = QString::fromUtf8(line).split(QLatin1Char(' '));
                if (f.value(0) != QLatin1String("turns") || f.size() != 5) continue;
                ++presses;
                if (f[1].toDouble() > cpu) {
                    cpu = f[1].toDouble();
                    wall = f[2].toDouble();
                }
                over += f[3].toInt();
                turns += f[4].toInt();
            }
            // target <operation> <lines> <longest turn CPU s> <its wall s> <turns over 0.1 s>/<turns>
            //   <target s> met|MISSED <peak MB>
            const double peakMB = field(out, "peak").value(1).toDouble() / 1024.0;
            if (presses == 0) {
                std::printf("target %s %d FAILED\n", qPrintable(operation), lines);
            } else {
                std::printf("target %s %d %s %s %d/%d %.3f %s %.1f%s\n", qPrintable(operation), lines,
                            bench::figure(cpu).constData(), bench::figure(wall).constData(), over, turns,
                            TurnMeter::kLimit, cpu <= TurnMeter::kLimit ? "met" : "MISSED", peakMB,
                            childOk ? "" : " FAILED");
            }
            std::fflush(stdout);
        }
    }
    if (!dirty && QStringLiteral("general-ledger").startsWith(prefix) &&
        (filter.isEmpty() || filter == QLatin1String("general-ledger"))) {
        // memory <operation> <resident MB after closing> <lines> <wall s> <cpu s> <peak MB>
        QByteArray out;
        const bool childOk = child({QStringLiteral("--turns"), QStringLiteral("general-ledger"),
                                    QStringLiteral("--two-previews")}, out);
        ok = ok && childOk;
        const QStringList t = field(out, "twopreviews");
        std::printf("memory general-ledger-two-previews %.1f %d %.3f %.3f %.1f%s\n", t.value(3).toDouble() / 1024.0,
                    lines, t.value(1).toDouble(), t.value(2).toDouble(), field(out, "peak").value(1).toDouble() / 1024.0,
                    childOk ? "" : " FAILED");
        std::fflush(stdout);
    }
    return ok;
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

    int lines = 100000, repeat = 3;
    QString keep, action, only, db, floorDb, queue, outDir, screensPrefix, screenFilter;
    bool peakOnly = false, twoPreviews = false, turnsOnly = false, dirty = false;
    QString turns, screenTurns, screenPress;
    Context ctx;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const auto next = [&] { return i + 1 < args.size() ? args[++i] : QString(); };
        if (args[i] == QStringLiteral("--repeat"))
            repeat = std::max(1, next().toInt());
        else if (args[i] == QStringLiteral("--keep"))
            keep = next();
        else if (args[i] == QStringLiteral("--screens"))
            screensPrefix = next();
        else if (args[i] == QStringLiteral("--screen"))
            screenFilter = next();
        else if (args[i] == QStringLiteral("--action")) {
            action = next();
            only = next();
        }
        else if (args[i] == QStringLiteral("--peak-only"))
            peakOnly = true;
        else if (args[i] == QStringLiteral("--turns"))
            turns = next();
        else if (args[i] == QStringLiteral("--screen-turns")) {
            screenTurns = next();
            screenPress = next();
        } else if (args[i] == QStringLiteral("--two-previews"))
            twoPreviews = true;
        else if (args[i] == QStringLiteral("--turns-only"))
            turnsOnly = true;
        else if (args[i] == QStringLiteral("--dirty"))
            dirty = true;
        else if (args[i] == QStringLiteral("--db"))
            db = next();
        else if (args[i] == QStringLiteral("--floor"))
            floorDb = next();
        else if (args[i] == QStringLiteral("--queue"))
            queue = next();
        else if (args[i] == QStringLiteral("--out"))
            outDir = next();
        else if (args[i] == QStringLiteral("--months")) {
            ctx.fromYM = next();
            ctx.toYM = next();
        } else if (args[i] == QStringLiteral("--vouchers")) {
            ctx.journal.fromVoucher = next();
            ctx.journal.toVoucher = next();
            ctx.journal.fromDate = next();
            ctx.journal.toDate = next();
        } else if (args[i].toInt() > 0)
            lines = args[i].toInt();
    }
    if (!screenTurns.isEmpty()) {
        const int status = runScreenTurns(screenTurns, screenPress, db, repeat, queue, ctx, dirty);
        return messaged ? 1 : status;
    }
    if (!turns.isEmpty()) {
        const int status = runPreviewTurns(turns, db, ctx, repeat, twoPreviews);
        return messaged ? 1 : status;
    }
    if (!action.isEmpty()) {
        const int status = runScreen(action, only, db, floorDb, ctx, repeat, queue, outDir, peakOnly);
        return messaged ? 1 : status;
    }

    // The parent: the company-year, the queue, then each screen in a child.
    QTemporaryDir tmp;
    const QDir dir(keep.isEmpty() ? tmp.path() : keep);
    if (!keep.isEmpty()) QDir().mkpath(keep);
    const QString path = dir.filePath(QStringLiteral("Kaikei.mdb"));
    const QString floorPath = dir.filePath(QStringLiteral("floor.mdb"));
    const QString shipped = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Kaikei.mdb"));
    // What the children need of the year, kept beside a kept company-year.
    const QString contextPath = dir.filePath(QStringLiteral("context.txt"));
    const auto readContext = [&] {
        QFile f(contextPath);
        if (keep.isEmpty() || !f.open(QIODevice::ReadOnly)) return false;
        const QStringList v = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        if (v.size() < 7 || v[0].toInt() != lines) return false;
        ctx.fromYM = v[1];
        ctx.toYM = v[2];
        ctx.journal = {v[3], v[4], v[5], v[6]};
        return QFile::exists(path);
    };
    // A fresh company-year: the shipped database, the generated lines, the
    // summation; false after a message.
    const auto generate = [&] {
        QFile::remove(contextPath);
        if (!bench::copyFile(shipped, path)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(shipped));
            return false;
        }
        auto cn = platform::Connection::open(path);
        if (!cn) return false;
        gcnKaikei = cn.get();
        options.lines = lines;
        const auto year = bench::generateCompanyYear(*cn, options);
        if (!year || !cn->exec(QStringLiteral("INSERT INTO WK_COMPANY SELECT * FROM T_COMP_MAIN WHERE CID = ?"),
                               {TheSession().cid()})) {
            std::fprintf(stderr, "generation failed: %s\n", qPrintable(cn->lastError().text()));
            return false;
        }
        const auto vouchers = ListJournalVouchers(CurrentLedgerContext());
        if (!msum_main(CurrentLedgerContext(), year->fromYM, year->toYM, false) ||
            !msum_main(CurrentLedgerContext(), year->fromYM, year->toYM, true) || !vouchers ||
            vouchers->empty()) {
            std::fprintf(stderr, "preparation failed\n");
            return false;
        }
        ctx.fromYM = year->fromYM;
        ctx.toYM = year->toYM;
        ctx.journal = JournalRangeOf(vouchers->front(), vouchers->back());
        gcnKaikei = nullptr;
        if (keep.isEmpty()) return true;
        QFile f(contextPath);
        const QStringList v{QString::number(lines), ctx.fromYM, ctx.toYM, ctx.journal.fromVoucher,
                            ctx.journal.toVoucher, ctx.journal.fromDate, ctx.journal.toDate};
        return f.open(QIODevice::WriteOnly) && f.write(v.join(QLatin1Char('\n')).toUtf8()) > 0;
    };
    if (readContext())
        std::fprintf(stderr, "the company-year kept in %s is used again\n", qPrintable(dir.path()));
    else if (!generate())
        return 1;
    if (!bench::copyFile(path, floorPath)) return 1;

    bench::PrintQueue printQueue;
    const QString why = printQueue.start();
    if (!why.isEmpty()) std::fprintf(stderr, "no print queue (%s): the prints are written to a file\n", qPrintable(why));

    bool ok = true;
    for (const Screen& screen : screens()) {
        if (!QString::fromLatin1(screen.name).startsWith(screensPrefix) || turnsOnly || dirty) continue;
        if (!screenFilter.isEmpty() && screenFilter != QLatin1String(screen.name)) continue;
        for (const QString& only : {QStringLiteral("preview"), QStringLiteral("pdf"), QStringLiteral("print")}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::SeparateChannels);
            QStringList childArgs{QStringLiteral("--action"), QString::fromLatin1(screen.name), only,
                                  QStringLiteral("--db"), path, QStringLiteral("--floor"), floorPath,
                                  QStringLiteral("--out"), dir.path(), QStringLiteral("--repeat"),
                                  QString::number(repeat), QStringLiteral("--months"), ctx.fromYM, ctx.toYM,
                                  QStringLiteral("--vouchers"), ctx.journal.fromVoucher, ctx.journal.toVoucher,
                                  ctx.journal.fromDate, ctx.journal.toDate};
            if (why.isEmpty()) childArgs << QStringLiteral("--queue") << bench::PrintQueue::name();
            child.start(QCoreApplication::applicationFilePath(), childArgs);
            child.waitForFinished(-1);
            std::fputs(child.readAllStandardError().constData(), stderr);
            bool childOk = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
            QStringList results, targets;
            for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
                const QStringList f = QString::fromUtf8(line).split(QLatin1Char(' '));
                if (f.value(0) == QStringLiteral("result") && f.size() == 6) results << QString::fromUtf8(line);
                if (f.value(0) == QStringLiteral("target") && f.size() == 5)
                    targets << QString::fromUtf8(line);
            }
            // The peak of the action alone: once more in a process that runs
            // it once, without the repetitions and the floors.
            QProcess alone;
            alone.setProcessChannelMode(QProcess::SeparateChannels);
            alone.start(QCoreApplication::applicationFilePath(),
                        QStringList(childArgs) << QStringLiteral("--peak-only"));
            alone.waitForFinished(-1);
            std::fputs(alone.readAllStandardError().constData(), stderr);
            childOk = childOk && alone.exitStatus() == QProcess::NormalExit && alone.exitCode() == 0;
            ok = ok && childOk;
            double peakMB = 0;
            for (const QByteArray& line : alone.readAllStandardOutput().split('\n')) {
                const QStringList f = QString::fromUtf8(line).split(QLatin1Char(' '));
                if (f.value(0) == QStringLiteral("peak")) peakMB = f.value(1).toDouble() / 1024.0;
            }
            if (results.isEmpty() && targets.isEmpty())
                std::printf("ratio %s-%s %d FAILED\n", screen.name, qPrintable(only), lines);
            for (const QString& line : targets) {
                const QStringList f = line.split(QLatin1Char(' '));
                bench::printTarget(f[1], lines, f[2].toDouble(), f[3].toDouble(), f[4].toDouble(), peakMB,
                                   childOk);
            }
            for (const QString& line : results) {
                const QStringList f = line.split(QLatin1Char(' '));
                bench::Ratio r;
                r.operation = f[1];
                r.lines = lines;
                r.withCpu = true;
                r.program = f[2].toDouble();
                r.programCpu = f[3].toDouble();
                r.floor = f[4].toDouble();
                r.floorCpu = f[5].toDouble();
                r.peakMB = peakMB;
                r.ok = childOk;
                bench::printRatio(r);
            }
            std::fflush(stdout);
        }
    }
    if (!reportPreviewTurns(path, ctx, repeat, lines, screensPrefix, screenFilter,
                            why.isEmpty() ? bench::PrintQueue::name() : QString(), dirty))
        ok = false;
    return ok ? 0 : 1;
}
