// Benchmark of the journal CSV pair on a generated company-year
// (bench/gen_company_year.h), each against its floor (bench/ratio.h):
//   csv-export  the export of all months; floor: the sqlite3 shell's CSV of
//               the same dated lines in voucher and line order, with their
//               mark as exported, through iconv into CP932;
//   csv-import  the import of the pair written; floor: the line file through
//               iconv into UTF-8 and the sqlite3 shell's .import of it in one
//               transaction that first deletes the company's dated lines.
//   csv-import-strays
//               the same import into a year whose vouchers carry other codes
//               than the file's lines, so that every line is moved into its
//               day's vouchers; the same floor; wall and processor times and
//               the whole process's peak resident size.
// The floors work on a copy of the database made after the generation.
//
//   journalcsv_bench [N] [--repeat R]      (default: N = 100000, R = 3)

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <functional>
#include <vector>

#include "kernel/session.h"
#include "bench/gen_company_year.h"
#include "bench/ratio.h"
#include "kernel/globals.h"
#include "ledger/core/period.h"
#include "ledger/exchange/journalcsv.h"
#include "platform/connection.h"
#include "platform/msgbox.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    gstrSoftName = QStringLiteral("Ralvek");
    platform::MsgBox::setResponder([](const platform::MsgRequest& m) {
        if (m.icon == platform::MsgIcon::Warning) std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        return int(platform::vbOK);
    });

    int n = 100000;
    int repeat = 3;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--repeat") && i + 1 < args.size())
            repeat = std::max(1, args[++i].toInt());
        else if (args[i].toInt() > 0)
            n = args[i].toInt();
    }

    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Kaikei.mdb"));
    const QString shipped = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Kaikei.mdb"));
    if (!QFile::copy(shipped, db)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(shipped));
        return 1;
    }
    QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    auto cn = platform::Connection::open(db);
    if (!cn) return 1;
    gcnKaikei = cn.get();
    bench::CompanyYearOptions options;
    options.lines = n;
    SwitchSession({.cid = options.cid});
    if (!bench::generateCompanyYear(*cn, options) || !ResetCompanyData(CurrentLedgerContext())) {
        std::fprintf(stderr, "generation failed\n");
        return 1;
    }
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString floorOut = dir.filePath(QStringLiteral("floor"));
    QDir().mkpath(out);
    QDir().mkpath(floorOut);
    const QString floorDb = dir.filePath(QStringLiteral("floor.mdb"));
    if (!bench::copyFile(db, floorDb)) return 1;
    const QString lineFile = QDir(out).filePath(JournalCsvLineFileName(TheSession().cid(), QString()));
    const QString floorCsv = QDir(floorOut).filePath(QStringLiteral("lines.csv"));
    const QString floorUtf8 = QDir(floorOut).filePath(QStringLiteral("lines-utf8.csv"));
    const QString where = QStringLiteral(" WHERE CID = '%1' AND IFNULL(SIDAY, '') <> ''").arg(TheSession().cid());

    bench::compare(QStringLiteral("csv-export"), n, repeat,
                   {{}, [&] { return ExportJournalCsv(CurrentLedgerContext(), out, QString()).ok(); }},
                   {{}, [&] {
                        const QString sql = QStringLiteral("BEGIN; SELECT * FROM T_SI_MEISAI") + where +
                                            QStringLiteral(" ORDER BY DENCODE, DENMENO; UPDATE T_SI_MEISAI SET"
                                                           " KRBUKBN = '01'") +
                                            where + QStringLiteral("; COMMIT;");
                        return bench::shellCommand(QStringLiteral("sqlite3 -csv %1 %2 | iconv -f UTF-8 -t CP932 > %3")
                                                       .arg(bench::shellQuote(floorDb), bench::shellQuote(sql),
                                                            bench::shellQuote(floorCsv)));
                    }});
    bench::compare(QStringLiteral("csv-import"), n, repeat,
                   {{}, [&] { return ImportJournalCsv(CurrentLedgerContext(), out, QString()).ok(); }},
                   {{}, [&] {
                        return bench::shellCommand(QStringLiteral("iconv -f CP932 -t UTF-8 %1 > %2")
                                                       .arg(bench::shellQuote(lineFile), bench::shellQuote(floorUtf8))) &&
                               bench::sqliteShell(floorDb, QStringLiteral("BEGIN;\nDELETE FROM T_SI_MEISAI") + where +
                                                               QStringLiteral(";\n.import --csv ") + floorUtf8 +
                                                               QStringLiteral(" T_SI_MEISAI\nCOMMIT;\n"));
                    }});
    // A year whose lines lie outside their vouchers: the vouchers take other
    // codes than the file's lines carry, so the settling moves every line
    // into its day's vouchers. Wall and processor time beside the floor's,
    // and the whole process's peak.
    if (!cn->exec(QStringLiteral("UPDATE T_SIWAKE SET DENCODE = printf('%05d', CAST(DENCODE AS INTEGER) + 50000),"
                                 " DENNO = printf('%05d', CAST(DENCODE AS INTEGER) + 50000) WHERE CID = ?"),
                  {TheSession().cid()})) {
        std::fprintf(stderr, "cannot move the vouchers' codes\n");
        return 1;
    }
    const QString floorCopy = dir.filePath(QStringLiteral("floor-strays.mdb"));
    bench::compareWithCpu(
        QStringLiteral("csv-import-strays"), n, repeat,
        {{}, [&] { return ImportJournalCsv(CurrentLedgerContext(), out, QString()).ok(); }},
        {[&] { return bench::copyFile(floorDb, floorCopy); },
         [&] {
             return bench::shellCommand(QStringLiteral("iconv -f CP932 -t UTF-8 %1 > %2")
                                            .arg(bench::shellQuote(lineFile), bench::shellQuote(floorUtf8))) &&
                    bench::sqliteShell(floorCopy, QStringLiteral("BEGIN;\nDELETE FROM T_SI_MEISAI") + where +
                                                      QStringLiteral(";\n.import --csv ") + floorUtf8 +
                                                      QStringLiteral(" T_SI_MEISAI\nCOMMIT;\n"));
         }});
    gcnKaikei = nullptr;
    return bench::printRatios() ? 0 : 1;
}
