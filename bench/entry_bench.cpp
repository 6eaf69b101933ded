// Benchmark of the daily entry on a generated company-year.
//
//   entry_bench [N] [--repeat R]      (default: N = 100000, R = 5)
//
// A fresh copy of the shipped database, a company-year of N journal lines
// (bench/gen_company_year.h) with 300 descriptions and 40 patterns to choose
// from, the company made current as the menus make it,
// then the median wall time, the number of SQL statements run and the number
// compiled (the rest reuse a compiled statement) of
//   - load: opening the daily entry on the last day (the screen built, the
//     day's grids filled);
//   - register: registering the day shown after a one-yen change of its
//     first income row with an amount (that row's line is written again,
//     every other line of the day stays); after the runs the day must hold
//     the same lines, its amounts up by one yen per run, or the run fails;
//   - next day: moving to the following day and back (two day loads).
// Then the line
//   ratio entry-open-heaviest-day <N> <wall s> <yardstick wall s> <ratio> <cpu s> <yardstick cpu s> <cpu
//   ratio> <peak MB>
// (followed by "peak-of-process")
// times the first opening of the daily entry in a fresh process on the year's
// busiest day (the day with the most journal lines, shown from its first
// voucher): each run starts this program again on the generated file
// (entry_bench --open-first FILE CID VOUCHER DAY), which loads the company as
// the menus load it and times its first opening of the screen alone, nothing
// read or compiled before it; the peak is that process's. Against a yardstick of
// the machine: one plain scan of the year's journal (`NOT INDEXED`) by the
// sqlite3 shell for that day's lines with their accounts' and sub-accounts'
// names, written to a file. The yardstick is not the screen's work (that
// reads the day through its indexes and fills the grids); it scales the
// figure to the machine.
// The screen runs on the offscreen platform; messages other than the
// confirmation go to standard error and fail the run.

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench/gen_company_year.h"
#include "bench/ratio.h"
#include "gui/entry/InpKantanSiwake.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/core/company.h"
#include "ledger/core/vouchers.h"
#include "platform/connection.h"
#include "platform/msgbox.h"
#include "platform/spreadgrid.h"

namespace {

using Clock = std::chrono::steady_clock;

long statementsRun = 0;

int countStatement(unsigned, void*, void*, void*) {
    ++statementsRun;
    return 0;
}

struct Measure {
    double ms = 0;
    long statements = 0;
    qint64 compiled = 0;
};

// Median time (and the statements of that run) of repeat runs of work.
Measure median(int repeat, const std::function<bool()>& work, bool* ok) {
    std::vector<Measure> runs;
    for (int i = 0; i < repeat; ++i) {
        statementsRun = 0;
        const qint64 compiledBefore = gcnKaikei->statementsCompiled();
        const auto start = Clock::now();
        *ok = work() && *ok;
        runs.push_back({std::chrono::duration<double, std::milli>(Clock::now() - start).count(), statementsRun,
                        gcnKaikei->statementsCompiled() - compiledBefore});
    }
    std::sort(runs.begin(), runs.end(), [](const Measure& a, const Measure& b) { return a.ms < b.ms; });
    return runs[runs.size() / 2];
}

// The daily entry opened on day from voucher, as the heaviest day's line
// opens it; true when the day shows with its free lines and lists.
bool openHeaviestDay(QPointer<InpKantanSiwake>& screen, const QString& voucher, const QString& day) {
    gstrCallForm = QStringLiteral("InOutMenu");
    const std::optional<VoucherRange> range = GetMinMaxSiwakeDenCode(CurrentLedgerContext());
    if (!range) return false;
    screen = new InpKantanSiwake(
        DailyEntryContext{QStringLiteral("InOutMenu"), false, {range->minDenCode, voucher}});
    screen->showFrom(nullptr);
    QApplication::processEvents();
    return screen && screen->isDayLoaded() && screen->denpyo()[2] == day &&
           screen->day().freeLines.size() > 0 && screen->spdSS3->comboItems(1, 7).size() == 301;
}

// The child of --open-first: the company of file loaded, then the first
// opening timed; prints "first-open <wall s> <cpu s> <peak MB>".
int openFirstInFreshProcess(const QString& file, const QString& cid, const QString& voucher,
                            const QString& day) {
    auto cn = platform::Connection::open(file);
    if (!cn) return 1;
    gcnKaikei = cn.get();
    SwitchSession({.name = QStringLiteral("ベンチ商店")});
    if (!SwitchCompany(CurrentLedgerContext().forCompany(cid))) return 1;
    SwitchSession({.cid = cid});
    QPointer<InpKantanSiwake> screen;
    const double cpu0 = bench::cpuSeconds();
    const auto start = Clock::now();
    const bool ok = openHeaviestDay(screen, voucher, day);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = bench::cpuSeconds() - cpu0;
    delete screen;
    gcnKaikei = nullptr;
    if (!ok) return 1;
    std::printf("first-open %.6f %.6f %.1f\n", wall, cpu, bench::residentPeakKilobytes() / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    gstrSoftName = QStringLiteral("Ralvek");
    int messages = 0;
    platform::MsgBox::setResponder([&messages](const platform::MsgRequest& m) {
        if (m.text == QStringLiteral("データが正しく登録されました。")) return int(platform::vbOK);
        ++messages;
        std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        return int(platform::vbYes);
    });
    SwitchSession({.name = QStringLiteral("ベンチ商店")});

    int lines = 100000;
    int repeat = 5;
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 5 && args[0] == QLatin1String("--open-first"))
        return openFirstInFreshProcess(args[1], args[2], args[3], args[4]);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--repeat") && i + 1 < args.size()) {
            repeat = std::max(1, args[++i].toInt());
        } else if (args[i].toInt() > 0) {
            lines = args[i].toInt();
        }
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kaikei.mdb"));
    const QString shipped = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Kaikei.mdb"));
    if (!QFile::copy(shipped, path)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(shipped));
        return 1;
    }
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    auto cn = platform::Connection::open(path);
    if (!cn) return 1;
    gcnKaikei = cn.get();
    bench::CompanyYearOptions options;
    options.lines = lines;
    const auto year = bench::generateCompanyYear(*cn, options);
    if (!year || !SwitchCompany(CurrentLedgerContext().forCompany(options.cid))) {
        std::fprintf(stderr, "generation failed: %s\n", qPrintable(cn->lastError().text()));
        return 1;
    }
    // The descriptions and patterns a shop keeps for its entry (the cells'
    // lists): 300 descriptions, 40 patterns entered by hand.
    bool listsMade = cn->exec(QStringLiteral("INSERT INTO T_SI_PATTERN (CID, KRCODE, KSCODE, SINAME, TENAME, SETID, SETPT)"
                                             " SELECT ?, D.KMCODE, C.KMCODE, D.KANNAME || '／' || C.KANNAME,"
                                             " '定例 ' || D.KANNAME, '1', '' FROM"
                                             " (SELECT KMCODE, MIN(KANNAME) AS KANNAME FROM T_KANJO WHERE SIYOU = 'Y'"
                                             " AND KMCODE <> '' GROUP BY KMCODE ORDER BY KMCODE LIMIT 8) D,"
                                             " (SELECT KMCODE, MIN(KANNAME) AS KANNAME FROM T_KANJO WHERE SIYOU = 'Y'"
                                             " AND KMCODE <> '' GROUP BY KMCODE ORDER BY KMCODE LIMIT 5 OFFSET 8) C"),
                                                  {options.cid});
    for (int i = 1; listsMade && i <= 300; ++i) {
        listsMade = cn->exec(QStringLiteral("INSERT INTO T_TEKIYO (CID, TEKINO, TENAME) VALUES (?, ?, ?)"),
                             {options.cid, QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')),
                              QStringLiteral("取引先%1様 月末締め分 お支払い").arg(i)});
    }
    if (!listsMade) {
        std::fprintf(stderr, "the descriptions and patterns cannot be written: %s\n",
                     qPrintable(cn->lastError().text()));
        return 1;
    }
    SwitchSession({.cid = options.cid});
    sqlite3_trace_v2(cn->handle(), SQLITE_TRACE_PROFILE, countStatement, nullptr);

    bool ok = true;
    QPointer<InpKantanSiwake> screen;
    auto open = [&] {
        if (screen) delete screen;
        gstrCallForm = QStringLiteral("InOutMenu");
        const std::optional<VoucherRange> range = GetMinMaxSiwakeDenCode(CurrentLedgerContext());
        if (!range) return false;
        screen = new InpKantanSiwake(DailyEntryContext{QStringLiteral("InOutMenu"), true, *range});
        screen->showFrom(nullptr);
        QApplication::processEvents();
        return screen && screen->isDayLoaded();
    };
    const Measure load = median(repeat, open, &ok);
    // Register the second-to-last day, so that next day has a day to go to.
    if (!screen) return 1;
    screen->cmdZenjitu->click();
    const QString shownDay = screen->denpyo()[2];
    const QString dayLinesSql = QStringLiteral(
        "SELECT COUNT(*), SUM(KRKIN) FROM T_SI_MEISAI WHERE CID = ? AND SIDAY = ?");
    const auto linesBefore = cn->queryOne(dayLinesSql, {options.cid, shownDay});
    int incomeRow = 1;
    while (incomeRow < screen->spdSS1->maxRows() &&
           screen->spdSS1->amount(incomeRow, 2).value_or(Currency()).isZero())
        ++incomeRow;
    const Measure registerDay = median(
        repeat,
        [&] {
            const int before = messages;
            const Currency amount = screen->spdSS1->amount(incomeRow, 2).value_or(Currency());
            screen->spdSS1->setAmount(incomeRow, 2, amount + Currency::fromYen(1));
            emit screen->spdSS1->change(incomeRow, 2);  // as the user's edit raises it
            screen->cmdTouroku->click();
            QApplication::processEvents();
            return messages == before && screen->denpyo()[2] == shownDay;
        },
        &ok);
    const auto linesAfter = cn->queryOne(dayLinesSql, {options.cid, shownDay});
    if (!linesBefore || !linesAfter || linesAfter->integer(0) != linesBefore->integer(0) ||
        linesAfter->currency(1) - linesBefore->currency(1) != Currency::fromYen(repeat)) {
        std::fprintf(stderr, "the registrations changed more of the day than its one row\n");
        ok = false;
    }
    const Measure nextDay = median(
        repeat,
        [&] {
            screen->cmdYokujitu->click();
            screen->cmdZenjitu->click();
            QApplication::processEvents();
            return screen->isDayLoaded() && screen->denpyo()[2] == shownDay;
        },
        &ok);
    const long lineCount =
        cn->scalar(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = ? AND SIDAY = ?"),
                   {options.cid, shownDay})
            ->toLongLong();
    delete screen;

    // The busiest day and its first voucher.
    const auto busiest = cn->queryOne(
        QStringLiteral("SELECT SIDAY, COUNT(*) FROM T_SI_MEISAI WHERE CID = ? GROUP BY SIDAY ORDER BY 2 DESC, 1"
                       " LIMIT 1"),
        {options.cid});
    const auto busiestVoucher =
        busiest ? cn->scalar(QStringLiteral("SELECT MIN(DENCODE) FROM T_SIWAKE WHERE CID = ? AND DENDAY = ?"),
                             {options.cid, busiest->text(0)})
                : std::nullopt;
    if (!busiest || !busiestVoucher) {
        std::fprintf(stderr, "the busiest day cannot be read\n");
        return 1;
    }
    const QString busiestDay = busiest->text(0);
    const long long busiestLines = busiest->integer(1);
    const QString firstVoucher = busiestVoucher->toString();
    const QString yardstickOut = dir.filePath(QStringLiteral("yardstick.txt"));
    // An SQL text literal of one of the bench's own codes.
    const auto quoted = [](QString text) {
        return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    };
    const QString yardstick =
        QStringLiteral(".output %1\n"
                       "SELECT L.DENCODE, L.DENMENO, L.KRKIN, L.TEKIYO, KR.KMCODE, KR.KANNAME, HR.HONAME,"
                       " KS.KMCODE, KS.KANNAME, HS.HONAME FROM T_SI_MEISAI L NOT INDEXED"
                       " LEFT JOIN T_KANJO KR ON KR.KOCODE = L.KRKOCODE"
                       " LEFT JOIN T_KANJO KS ON KS.KOCODE = L.KSKOCODE"
                       " LEFT JOIN T_HOJOKAMOKU HR ON HR.CID = L.CID AND HR.KANKOCODE = L.KRKOCODE"
                       " AND HR.HOKOCODE = L.KRHOKOCODE"
                       " LEFT JOIN T_HOJOKAMOKU HS ON HS.CID = L.CID AND HS.KANKOCODE = L.KSKOCODE"
                       " AND HS.HOKOCODE = L.KSHOKOCODE"
                       " WHERE L.CID = %2 AND L.SIDAY = %3 ORDER BY L.DENCODE, L.DENMENO;\n")
            .arg(yardstickOut, quoted(options.cid), quoted(busiestDay));
    // The screen's first opening in a fresh process, against the yardstick.
    {
        bench::Ratio r;
        r.operation = QStringLiteral("entry-open-heaviest-day");
        r.lines = year->lines;
        r.withCpu = true;
        r.peakIsStep = false;
        std::vector<double> wall[2], cpu[2];
        for (int i = 0; i < repeat; ++i) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--open-first"), path, options.cid, firstVoucher, busiestDay});
            const bool ran = child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit &&
                             child.exitCode() == 0;
            const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
            if (!ran || f.size() != 4 || f[0] != "first-open") {
                std::fprintf(stderr, "the first opening failed: %s\n",
                             child.readAllStandardError().constData());
                r.ok = false;
                continue;
            }
            wall[0].push_back(f[1].toDouble());
            cpu[0].push_back(f[2].toDouble());
            r.peakMB = std::max(r.peakMB, f[3].toDouble());
            const double cpuBefore = bench::cpuSeconds();
            const auto begun = Clock::now();
            if (!bench::sqliteShell(path, yardstick, {QStringLiteral("-readonly")})) r.ok = false;
            wall[1].push_back(std::chrono::duration<double>(Clock::now() - begun).count());
            cpu[1].push_back(bench::cpuSeconds() - cpuBefore);
        }
        r.program = bench::medianOf(wall[0]);
        r.floor = bench::medianOf(wall[1]);
        r.programCpu = bench::medianOf(cpu[0]);
        r.floorCpu = bench::medianOf(cpu[1]);
        bench::collected().push_back(r);
    }
    delete screen;
    std::printf("busiest day %s: %lld journal lines\n", qPrintable(busiestDay), busiestLines);

    std::printf("daily entry on %d journal lines (%ld on the day registered), median of %d runs%s\n",
                year->lines, lineCount, repeat, ok ? "" : "  ** A RUN FAILED **");
    std::printf("| step | time | statements run | compiled |\n|---|---|---|---|\n");
    for (const auto& [name, m] : {std::pair{"load", load}, std::pair{"register", registerDay},
                                  std::pair{"next day and back", nextDay}}) {
        std::printf("| %s | %.0f ms | %ld | %lld |\n", name, m.ms, m.statements, (long long)m.compiled);
    }
    ok = bench::printRatios() && ok;
    gcnKaikei = nullptr;
    SwitchSession({.name = QString()});
    return ok ? 0 : 1;
}
