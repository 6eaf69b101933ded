// Benchmark of the books and of a one-page statement on a generated
// company-year, each against its floor (bench/ratio.h).
//
//   ledger_bench [N] [--repeat R] [--keep FOLDER]   (default: N = 100000, R = 3)
//
// --keep leaves the database and the PDFs in FOLDER for a look afterwards.
//
// A fresh copy of the shipped database, a company-year of N journal lines
// (bench/gen_company_year.h) and the monthly summation done once; the floors
// read a copy of that database. Operations, each from the build of its work
// table to the written PDF:
//   general-ledger     PrintSokanjo over the whole year and every account,
//                      the report R_KANJYOMOTOTYO written as PDF; floor: a
//                      plain read of the year's lines, both sides, with
//                      their amounts, counter accounts and summaries, in
//                      order of account, date, voucher, line and side;
//   subsidiary-ledger  PrintMotokanjo over the same range, R_HOJOMOTOTYO;
//                      floor: the sides whose counter account names a
//                      sub-account, with the voucher's number, the names of
//                      the line's accounts and the running balance, in order
//                      of that sub-account and date;
//   journal-book       BuildSiwakeNikki over every voucher of the year,
//                      R_SIWAKE_NIKKI; floor: the year's lines with both
//                      sides' account and sub-account names and their
//                      voucher's number (the vouchers chosen by number and
//                      date), in voucher and line order;
//   *-build            the same three without the PDF: the build of the work
//                      table alone, against the same floors;
//   *-rows             the ledgers' report builders reading the work tables
//                      the builds left into report rows, handed to a sink
//                      that drops them (no pagination, no PDF): the reading
//                      alone; floor: the same work table's rows read by
//                      plain SQL (the columns the report reads, in its
//                      order) from the same file;
//   statement-pdf      the balance sheet of the last month (built once,
//                      untimed), its report R_TS written as PDF: the fixed
//                      cost of a PDF, measured against the absolute target of
//                      30 ms, in a "target" line (bench/ratio.h printTarget).
// Every floor of the journal is tried once with and once without `NOT
// INDEXED` on the journal and the form that took less processor time is used. The lines give
// wall and processor time (bench::compareWithCpu), the statement's its wall
// time against the target.
// The floors write their rows to a file, tab-separated.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

#include "bench/floors.h"
#include "bench/gen_company_year.h"
#include "bench/ratio.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/books/journalbook.h"
#include "ledger/books/ledgerbooks.h"
#include "ledger/core/context.h"
#include "ledger/core/printwork.h"
#include "ledger/statements/monthlystatements.h"
#include "ledger/summation/msum.h"
#include "platform/connection.h"
#include "platform/msgbox.h"
#include "platform/reportpaint.h"
#include "reports/allreports.h"
#include "reports/r_ledgers.h"
#include "reports/reportregistry.h"

namespace {

using namespace benchfloors;

// Takes a report's rows and drops them, counting them.
class DroppingSink : public platform::report::TableSink {
public:
    void group(const QString&) override { ++groups; }
    void row(platform::report::Row&&) override { ++rows; }
    long long groups = 0, rows = 0;
};

// Runs a report builder into a document whose table drops its rows.
bool readRows(bool (*builder)(platform::Connection&, platform::report::Document&)) {
    platform::report::Document doc;
    DroppingSink sink;
    doc.table.sink = &sink;
    return builder(*gcnKaikei, doc) && sink.rows > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    gstrSoftName = QStringLiteral("Ralvek");
    platform::MsgBox::setResponder([](const platform::MsgRequest& m) {
        std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        return int(platform::vbOK);
    });
    reports::RegisterAllReports();

    int lines = 100000, repeat = 3;
    QString keep;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--repeat") && i + 1 < args.size())
            repeat = std::max(1, args[++i].toInt());
        else if (args[i] == QStringLiteral("--keep") && i + 1 < args.size())
            keep = args[++i];
        else if (args[i].toInt() > 0)
            lines = args[i].toInt();
    }

    QTemporaryDir tmp;
    const QDir dir(keep.isEmpty() ? tmp.path() : keep);
    if (!keep.isEmpty()) QDir().mkpath(keep);
    const QString path = dir.filePath(QStringLiteral("Kaikei.mdb"));
    const QString floorDb = dir.filePath(QStringLiteral("floor.mdb"));
    const QString shipped = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Kaikei.mdb"));
    if (!bench::copyFile(shipped, path)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(shipped));
        return 1;
    }
    auto cn = platform::Connection::open(path);
    if (!cn) return 1;
    gcnKaikei = cn.get();
    bench::CompanyYearOptions options;
    options.lines = lines;
    SwitchSession({.cid = options.cid});
    const auto year = bench::generateCompanyYear(*cn, options);
    if (!year || !cn->exec(QStringLiteral("INSERT INTO WK_COMPANY SELECT * FROM T_COMP_MAIN WHERE CID = ?"),
                           {TheSession().cid()})) {
        std::fprintf(stderr, "generation failed: %s\n", qPrintable(cn->lastError().text()));
        return 1;
    }
    const auto vouchers = ListJournalVouchers(CurrentLedgerContext());
    if (!msum_main(CurrentLedgerContext(), year->fromYM, year->toYM, false) ||
        !msum_main(CurrentLedgerContext(), year->fromYM, year->toYM, true) || !vouchers ||
        vouchers->empty() || !bench::copyFile(path, floorDb)) {
        std::fprintf(stderr, "preparation failed\n");
        return 1;
    }
    bench::PlainDb plain(floorDb);
    const QString rowsFile = dir.filePath(QStringLiteral("floor.txt"));
    const QStringList yearParams{TheSession().cid(), year->fromYM, year->toYM};
    // The faster form of a floor (by processor time), tried once each.
    const auto floorQuery = [&](const char* sql, const QStringList& params) {
        QString fastest;
        double best = 1e100;
        for (const char* hint : {"", "NOT INDEXED"}) {
            const QString form = QString::fromUtf8(sql).arg(QLatin1String(hint));
            // A form that takes over three times the best one so far is
            // stopped: it cannot be the faster.
            plain.setTimeLimit(best < 1e99 ? 3 * best + 1 : 0);
            const double start = bench::cpuSeconds();
            const bool ok = plain.queryToFile(form, params, rowsFile);
            const double cpu = bench::cpuSeconds() - start;
            plain.setTimeLimit(0);
            std::fprintf(stderr, "floor form %s: %.3f s cpu\n", *hint ? hint : "(indexed)", cpu);
            if (ok && cpu < best) {
                best = cpu;
                fastest = form;
            }
        }
        return bench::Side{{}, [&plain, &rowsFile, fastest, params] {
                               return !fastest.isEmpty() && plain.queryToFile(fastest, params, rowsFile);
                           }};
    };
    const auto pdf = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    const QString header1 = QStringLiteral("2009年 4月"), header2 = QStringLiteral("2010年 3月");

    const LedgerRange range{year->fromYM, year->fromYM, year->toYM, QStringLiteral("000"), QStringLiteral("999")};
    bench::compareWithCpu(QStringLiteral("general-ledger"), lines, repeat,
                          {{},
                           [&] {
                               return PrintSokanjo(CurrentLedgerContext(), range).ok() &&
                                      WritePrintHeader(CurrentLedgerContext(), header1, header2) &&
                                      WriteReportPdf(QStringLiteral("R_KANJYOMOTOTYO"),
                                                     pdf("general-ledger.pdf"));
                           }},
                          floorQuery(kGeneralLedgerFloor, yearParams));
    bench::compareWithCpu(QStringLiteral("subsidiary-ledger"), lines, repeat,
                          {{},
                           [&] {
                               return PrintMotokanjo(CurrentLedgerContext(), range).ok() &&
                                      WritePrintHeader(CurrentLedgerContext(), header1, header2) &&
                                      WriteReportPdf(QStringLiteral("R_HOJOMOTOTYO"),
                                                     pdf("subsidiary-ledger.pdf"));
                           }},
                          floorQuery(kSubsidiaryLedgerFloor, yearParams));
    const JournalRange journal = JournalRangeOf(vouchers->front(), vouchers->back());
    const QStringList journalParams{TheSession().cid(), journal.fromVoucher, journal.toVoucher, journal.fromDate, journal.toDate};
    bench::compareWithCpu(QStringLiteral("journal-book"), lines, repeat,
                          {{},
                           [&] {
                               return BuildSiwakeNikki(CurrentLedgerContext(), journal).ok() &&
                                      WriteReportPdf(QStringLiteral("R_SIWAKE_NIKKI"),
                                                     pdf("journal-book.pdf"));
                           }},
                          floorQuery(kJournalBookFloor, journalParams));

    // The builds alone, without their PDFs, also in processor time.
    bench::compareWithCpu(QStringLiteral("general-ledger-build"), lines, repeat,
                          {{}, [&] { return PrintSokanjo(CurrentLedgerContext(), range).ok(); }},
                          floorQuery(kGeneralLedgerFloor, yearParams));
    bench::compareWithCpu(QStringLiteral("subsidiary-ledger-build"), lines, repeat,
                          {{}, [&] { return PrintMotokanjo(CurrentLedgerContext(), range).ok(); }},
                          floorQuery(kSubsidiaryLedgerFloor, yearParams));
    bench::compareWithCpu(QStringLiteral("journal-book-build"), lines, repeat,
                          {{}, [&] { return BuildSiwakeNikki(CurrentLedgerContext(), journal).ok(); }},
                          floorQuery(kJournalBookFloor, journalParams));

    // The reading of the work tables into report rows alone: the last builds
    // above left both tables filled, and the header row is written once.
    if (!PrintSokanjo(CurrentLedgerContext(), range).ok() ||
        !PrintMotokanjo(CurrentLedgerContext(), range).ok() ||
        !WritePrintHeader(CurrentLedgerContext(), header1, header2)) {
        std::fprintf(stderr, "ledger builds failed\n");
        return 1;
    }
    // Their floor reads the same work tables' rows by plain SQL, through a
    // connection of its own to the program's file.
    bench::PlainDb workTables(path);
    const auto rowsFloor = [&](const char* sql) {
        return bench::Side{{}, [&workTables, &rowsFile, sql] {
                               return workTables.queryToFile(QString::fromUtf8(sql), {}, rowsFile);
                           }};
    };
    bench::compareWithCpu(QStringLiteral("general-ledger-rows"), lines, repeat,
                             {{}, [] { return readRows(&reports::BuildRKanjyoMotoTyo); }},
                             rowsFloor(kGeneralLedgerRowsFloor));
    bench::compareWithCpu(QStringLiteral("subsidiary-ledger-rows"), lines, repeat,
                             {{}, [] { return readRows(&reports::BuildRHojoMotoTyo); }},
                             rowsFloor(kSubsidiaryLedgerRowsFloor));

    const StatementMonth month{year->fromYM, year->toYM, QStringLiteral("2010年 3月")};
    if (!BuildTaisyakuTaisyo(CurrentLedgerContext(), month)) {
        std::fprintf(stderr, "balance sheet failed\n");
        return 1;
    }
    bench::againstTarget(QStringLiteral("statement-pdf"), lines, repeat,
                         {{}, [&] { return WriteReportPdf(QStringLiteral("R_TS"), pdf("statement.pdf")); }}, 0.030);

    gcnKaikei = nullptr;
    return bench::printRatios() ? 0 : 1;
}
