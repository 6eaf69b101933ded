// Benchmark of the bank statement import: a statement of S lines (a
// Shift-JIS comma layout, lines spread over the fiscal year in date order,
// one in ten a cash line that moves every later day's balance) imported
// into the generated company-year of bench/gen_company_year.h, from reading
// the file to the commit. Two cases: into the company's existing days, and
// into a company without any day voucher (every day of the year created with
// its scheduled lines). Each run starts from a fresh copy of the database.
// Each case against its floor (bench/ratio.h), written without the program's
// statements: the file read and split by the simplest code, its lines put
// into a staging table, and the journal lines written by one INSERT ...
// SELECT from it (the account from the description's leading code, the
// day's first voucher found by the day's index, which the planner left
// unused, line numbers after the voucher's last), in one
// transaction on a fresh copy; without day vouchers, one INSERT ... SELECT
// first makes a voucher for every day through the statement's last. The
// floor leaves out the day vouchers' cash balances and the new days'
// scheduled lines. Both write the bank side's sub-account (the bank
// account's first, where it has them). After the runs the statement's
// journal lines of both (count, amounts, amounts by account, descriptions,
// amounts with a sub-account) and the number of
// vouchers are compared: the benchmark fails when they differ. The lines of
// the ratio lines are the company-year's; each gives wall and processor
// time and the process's peak.
//
//   bankimport_bench [S] [--lines N] [--repeat R] [--case bank-import|bank-import-new-days]
//   (default: S = 10000, N = 100000, R = 3, both cases; one case alone for
//   counting instructions with valgrind --tool=callgrind)
//
// With --busy-days it measures busy days instead, into the company-year of N
// lines (a voucher on every day): bank-import-busy-days, statements of 60,000
// and 120,000 lines on days of about 1,000 lines each, spread over the year
// (its last day left out, so that every such day has later days) and
// interleaved (line i on the (i mod days)-th day), so that each day spans a
// further voucher and the codes after it move; and bank-import-past-day, one
// day of 20,000 lines, the year's first, with every other line of the year
// after it. Their floor does the same numbering in plain SQL: the statement
// staged as above, the lines numbered on in the day's vouchers with room and
// then in further vouchers of 999 lines after the day's last, every code
// above a day that takes further vouchers moved up by their number (one
// UPDATE per code, highest first), the further vouchers and the lines
// inserted; it leaves out the cash balances. Both results are compared with
// the codes and line numbers of every line and voucher. Their ratio lines
// give the statement's lines (bank-import-busy-days) or the year's
// (bank-import-past-day), followed by the targets
//   target bank-import-busy-days <statement lines> <cpu us a line> 60 <met|MISSED>
//   target bank-import-busy-days-linear <lines>/<lines> <cpu ratio> 2.5 <met|MISSED>
//   target bank-import-past-day <year lines> <cpu ratio to its floor> 1.5 <met|MISSED>
//
// With --statement-mb M it measures memory instead: a statement of M MB
// (written to disk a line at a time; descriptions of 100 full-width
// characters, so about 230 bytes a line) imported once into the company of a
// company-year of N lines (default 10,000 here) with its days removed, so
// that every day is created and takes as many vouchers as its lines need;
// then the line
//   memory bank-import-statement <MB> <statement lines> <wall s> <cpu s> <peak MB>
// with the whole process's resident peak (VmHWM, the generation included);
// it fails when the peak is 150 MB or more.

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <random>
#include <vector>

#include "kernel/session.h"
#include "bench/gen_company_year.h"
#include "bench/ratio.h"
#include "kernel/globals.h"
#include "ledger/core/chartcodes.h"
#include "ledger/core/period.h"
#include "ledger/exchange/bankimport.h"
#include "platform/clock.h"
#include "platform/connection.h"
#include "platform/cp932.h"
#include "platform/msgbox.h"

namespace {

// The statement: MUFJ-style header, date, withdrawal, deposit, description, balance.
QByteArray statement(int lines, const QDate& first, int days) {
    std::mt19937 rng(20100401);
    auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const QStringList texts{QStringLiteral("01ガソリン代"), QStringLiteral("03電話料金"), QStringLiteral("05水道光熱費"),
                            QStringLiteral("振込 さくら商店"), QStringLiteral("30現金引出"), QStringLiteral("21固定資産税"),
                            QStringLiteral("振込手数料"), QStringLiteral("12会費")};
    QString text = QStringLiteral("日付,引出金額,預入金額,摘要,残高\r\n");
    for (int i = 0; i < lines; ++i) {
        const QDate day = first.addDays(qint64(i) * days / lines);
        const int kind = i % 10 == 0 ? 4 : uniform(0, int(texts.size()) - 1);
        const bool deposit = kind == 3;
        const QString amount = QString::number(uniform(1, 3000) * 100);
        text += day.toString(QStringLiteral("yyyy/MM/dd")) + u',' + (deposit ? QString() : u'"' + amount + u'"') +
                u',' + (deposit ? amount : QString()) + u',' + texts[kind] + QStringLiteral(",0\r\n");
    }
    return platform::cp932::encode(text).bytes;
}

// Writes a statement of at least megabytes MB, lines with long descriptions
// spread over the days, a piece at a time; the number of statement lines.
long long writeLargeStatement(const QString& path, int megabytes, const QDate& first, int days) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return -1;
    const qint64 target = qint64(megabytes) << 20;
    const QStringList heads{QStringLiteral("01"), QStringLiteral("05"), QStringLiteral("30"), QString()};
    QString tail;
    for (int i = 0; i < 100; ++i) tail += QChar(u'あ' + i % 80);
    const long long perDay = target / 230 / days + 1;
    f.write(platform::cp932::encode(QStringLiteral("日付,引出金額,預入金額,摘要,残高\r\n")).bytes);
    long long lines = 0;
    QString piece;
    while (f.size() < target) {
        piece.clear();
        for (int k = 0; k < 1000; ++k, ++lines) {
            const QDate day = first.addDays(std::min<long long>(lines / perDay, days - 1));
            const bool deposit = lines % 4 == 3;
            const QString amount = QString::number(100 + lines % 9000);
            piece += day.toString(QStringLiteral("yyyy/MM/dd")) + u',' + (deposit ? QString() : amount) + u',' +
                     (deposit ? amount : QString()) + u',' + heads[lines % 4] + tail + QStringLiteral(",0\r\n");
        }
        if (f.write(platform::cp932::encode(piece).bytes) < 0) return -1;
    }
    return lines;
}

// The memory case: one import of a large statement; see the header.
int measureMemory(int megabytes, const QString& dir, const QString& base, const bench::CompanyYearOptions& options,
                  int days) {
    const QString file = dir + QStringLiteral("/large.csv");
    const long long lines = writeLargeStatement(file, megabytes, options.firstDay, days);
    if (lines <= 0) return 1;
    auto cn = platform::Connection::open(base);
    if (!cn) return 1;
    gcnKaikei = cn.get();
    // Into a company without day vouchers: a day takes as many vouchers as
    // its lines need only while it is the last day, as each is here in turn.
    if (!cn->exec(QStringLiteral("DELETE FROM T_SI_MEISAI WHERE CID = ?"), {TheSession().cid()}) ||
        !cn->exec(QStringLiteral("DELETE FROM T_SIWAKE WHERE CID = ?"), {TheSession().cid()}))
        return 1;
    const QString first = options.firstDay.toString(QStringLiteral("yyyy/MM/dd"));
    const QString last = options.firstDay.addDays(days - 1).toString(QStringLiteral("yyyy/MM/dd"));
    const double cpu0 = bench::cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    const QString sub = cn->scalar(QStringLiteral("SELECT COALESCE(MIN(HOKOCODE), '') FROM T_HOJOKAMOKU"
                                                  " WHERE CID = ? AND KANKOCODE = '012'"),
                                   {TheSession().cid()})
                            .value_or(QVariant())
                            .toString();
    const bool ok =
        ImportBankStatement(CurrentLedgerContext(), file, QStringLiteral("012"), sub, first, last).ok();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = bench::cpuSeconds() - cpu0;
    const auto posted = cn->scalar(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = ? AND SISYU = '1'"
                                                  " AND length(TEKIYO) >= 100"),
                                   {TheSession().cid()});
    gcnKaikei = nullptr;
    cn.reset();
    const double peak = bench::residentPeakKilobytes() / 1024.0;
    const bool whole = ok && posted && posted->toLongLong() == lines;
    std::printf("memory bank-import-statement %d %lld %.3f %.3f %.1f%s\n", megabytes, lines, wall, cpu, peak,
                whole && peak < 150 ? "" : " FAILED");
    if (!whole)
        std::fprintf(stderr, "FAILED: %lld statement lines, %lld posted\n", lines,
                     posted ? posted->toLongLong() : -1LL);
    return whole && peak < 150 ? 0 : 1;
}

// The floor: the statement into a staging table, then the journal lines
// (and, without day vouchers, the vouchers) by INSERT ... SELECT; ?1 is the
// company, ?2 and ?3 the range, ?4 the bank account, ?5 its sub-account.
// The statement file read into temp.STAGE, and the description codes into
// temp.CODES, in the transaction begun here.
bool stageStatement(bench::PlainDb& db, const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const std::optional<QString> text = platform::cp932::decode(f.readAll());
    if (!text) return false;
    if (!db.run(QStringLiteral("BEGIN")) ||
        !db.run(QStringLiteral("CREATE TEMP TABLE STAGE (N INTEGER PRIMARY KEY, DAY TEXT, OUTAMT TEXT,"
                               " INAMT TEXT, TEXT TEXT)")) ||
        !db.run(QStringLiteral("CREATE TEMP TABLE CODES (CODE TEXT PRIMARY KEY, OUTACC TEXT, INACC TEXT)")))
        return false;
    const std::pair<const char*, const char*> codes[] = {
        {"01", chart::kVehicleExpenses}, {"02", chart::kRent},      {"03", chart::kOfficeSupplies},
        {"04", chart::kCommunication},   {"05", chart::kUtilities}, {"06", chart::kFuel},
        {"07", chart::kTravel},          {"08", chart::kFees},      {"09", chart::kSuppliesExpense},
        {"10", chart::kInsurance},       {"11", chart::kRepairs},   {"12", chart::kTaxesAndDues},
        {"13", chart::kManagementFees},  {"21", chart::kPurchases}};
    for (const auto& [code, account] : codes)
        if (!db.run(QStringLiteral("INSERT INTO temp.CODES VALUES (?1, ?2, ?2)"),
                    {QLatin1String(code), QLatin1String(account)}))
            return false;
    if (!db.run(QStringLiteral("INSERT INTO temp.CODES VALUES ('30', ?1, ?1), ('31', ?2, ?3)"),
                {QLatin1String(chart::kCash), QLatin1String(chart::kOwnerDrawings),
                 QLatin1String(chart::kInterestReceived)}))
        return false;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.handle(), "INSERT INTO temp.STAGE VALUES (?, ?, ?, ?, ?)", -1, &st, nullptr);
    const QStringList rows = text->split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < rows.size(); ++i) {  // the first is the header
        QStringList fields = rows[i].split(u',');
        if (fields.size() < 5) continue;
        for (QString& field : fields) field.remove(u'"');
        const QByteArray day = fields[0].toUtf8(), out = fields[1].toUtf8(), in = fields[2].toUtf8(),
                         what = fields[3].toUtf8();
        sqlite3_bind_int64(st, 1, i);
        sqlite3_bind_text(st, 2, day.constData(), int(day.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 3, out.constData(), int(out.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 4, in.constData(), int(in.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 5, what.constData(), int(what.size()), SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE) {
            sqlite3_finalize(st);
            return false;
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    return true;
}

bool floorImport(const QString& dbFile, const QString& file, const QStringList& values, bool withoutDays) {
    bench::PlainDb db(dbFile);
    if (!stageStatement(db, file)) return false;
    if (withoutDays &&
        !db.run(QStringLiteral("INSERT INTO T_SIWAKE (CID, DENCODE, DENNO, DENDAY, INDAY, KESSAN)"
                               " WITH RECURSIVE D(N, DAY) AS (SELECT 1, replace(?2, '/', '-') UNION ALL"
                               " SELECT N + 1, date(DAY, '+1 day') FROM D"
                               " WHERE DAY < (SELECT replace(MAX(DAY), '/', '-') FROM temp.STAGE WHERE DAY <= ?3))"
                               " SELECT ?1, printf('%05d', N), printf('%05d', N), replace(DAY, '-', '/'),"
                               " replace(DAY, '-', '/'), '0' FROM D"),
                values))
        return false;
    // Amounts in ten-thousandths of a yen; the code leaves the description.
    return db.run(
               QStringLiteral(
                   "INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE, KRHOKOCODE,"
                   " KRBUKBN, KRTKBN, KRTKOCODE, KRTKINNO, KRKIN, KRAICODE, KRAIHOCODE, KSKOCODE, KSHOKOCODE,"
                   " KSBUKBN, KSTKBN, KSTKOCODE, KSTKINNO, KSKIN, KSAICODE, KSAIHOCODE, TECODE, TEKIYO, ptcode)"
                   " WITH L AS (SELECT S.N, S.DAY, (SELECT MIN(V.DENCODE) FROM T_SIWAKE V INDEXED BY T_SIWAKE_DAY WHERE V.CID = ?1"
                   " AND V.DENDAY = S.DAY) AS CODE, S.OUTAMT <> '' AS OUT,"
                   " CAST(CASE WHEN S.OUTAMT <> '' THEN S.OUTAMT ELSE S.INAMT END AS INTEGER) * 10000 AS AMT,"
                   " C.CODE IS NOT NULL AS LISTED,"
                   " COALESCE(CASE WHEN S.OUTAMT <> '' THEN C.OUTACC ELSE C.INACC END,"
                   " CASE WHEN S.OUTAMT <> '' THEN '%1' ELSE '%2' END) AS ACC,"
                   " CASE WHEN C.CODE IS NOT NULL THEN substr(S.TEXT, 3) ELSE S.TEXT END AS TEXT"
                   " FROM temp.STAGE S LEFT JOIN temp.CODES C ON C.CODE = substr(S.TEXT, 1, 2)"
                   " WHERE S.DAY BETWEEN ?2 AND ?3),"
                   " P AS (SELECT L.*, CASE WHEN OUT THEN ACC ELSE ?4 END AS DR, CASE WHEN OUT THEN ?4 ELSE ACC END AS CR,"
                   " COALESCE((SELECT CAST(MAX(M.DENMENO) AS INTEGER) FROM T_SI_MEISAI M WHERE M.CID = ?1"
                   " AND M.DENCODE = L.CODE), 0) + ROW_NUMBER() OVER (PARTITION BY L.CODE ORDER BY L.N) AS NO FROM L)"
                   " SELECT CODE, printf('%03d', NO), ?1, DAY, substr(DAY, 1, 7), '1', DR,"
                   " CASE WHEN DR = ?4 THEN ?5 ELSE '' END, '00', '5', '000', AMT, AMT, CR,"
                   " CASE WHEN CR = ?4 THEN ?5 ELSE '' END, CR, CASE WHEN CR = ?4 THEN ?5 ELSE '' END, '00', '5', '000',"
                   " AMT, AMT, DR, CASE WHEN DR = ?4 THEN ?5 ELSE '' END, '', TEXT, '' FROM P")
                   .arg(QLatin1String(chart::kMiscExpenses), QLatin1String(chart::kSales)),
               values) &&
           db.run(QStringLiteral("COMMIT"));
}

// A statement of `lines` lines on days of about perDay lines, the days spread
// over the year but its last, interleaved: line i on the (i mod days)-th.
// One in ten is cash out of the bank.
QByteArray busyStatement(int lines, int perDay, const QDate& first, int days) {
    const int busy = std::max(1, lines / perDay);
    QString text = QStringLiteral("日付,引出金額,預入金額,摘要,残高\r\n");
    const QStringList texts{QStringLiteral("01ガソリン代"), QStringLiteral("03電話料金"),
                            QStringLiteral("振込 さくら商店"), QStringLiteral("12会費")};
    for (int i = 0; i < lines; ++i) {
        const int k = i % busy;
        const QDate day = first.addDays(qint64(k) * (days - 1) / busy);
        const bool deposit = i % 10 == 5;
        const QString amount = QString::number(100 + i % 9000);
        text += day.toString(QStringLiteral("yyyy/MM/dd")) + u',' + (deposit ? QString() : amount) + u',' +
                (deposit ? amount : QString()) + u',' +
                (i % 10 == 0 ? QStringLiteral("30現金引出") : texts[i % texts.size()]) +
                QStringLiteral(",0\r\n");
    }
    return platform::cp932::encode(text).bytes;
}

// The floor of the busy days: see the header. ?1 company, ?2 and ?3 the
// range, ?4 the bank account, ?5 its sub-account, ?6 today.
bool floorBusyImport(const QString& dbFile, const QString& file, const QStringList& values) {
    bench::PlainDb db(dbFile);
    if (!stageStatement(db, file)) return false;
    const QStringList range{values[0], values[1], values[2]};
    // The lines by day in file order; the days' vouchers with their free
    // lines; the days' further vouchers after their last (the anchor), and
    // how far the codes above each anchor move (the further vouchers below).
    if (!db.run(QStringLiteral("CREATE TEMP TABLE LN AS SELECT N, DAY, ROW_NUMBER() OVER (PARTITION BY DAY"
                               " ORDER BY N) AS R FROM temp.STAGE WHERE DAY BETWEEN ?2 AND ?3"),
                range) ||
        !db.run(QStringLiteral(
                    "CREATE TEMP TABLE DV AS SELECT DAY, CODE, LAST, FREE, SUM(FREE) OVER (PARTITION BY DAY"
                    " ORDER BY CODE ROWS UNBOUNDED PRECEDING) - FREE AS BEFORE, 0 AS NEWCODE FROM"
                    " (SELECT DAY, CODE, LAST, MAX(0, 999 - LAST) AS FREE FROM (SELECT V.DENDAY AS DAY,"
                    " V.DENCODE AS CODE, COALESCE((SELECT CAST(MAX(M.DENMENO) AS INTEGER) FROM T_SI_MEISAI M"
                    " WHERE M.CID = ?1 AND M.DENCODE = V.DENCODE), 0) AS LAST FROM T_SIWAKE V"
                    " WHERE V.CID = ?1 AND V.DENDAY IN (SELECT DISTINCT DAY FROM temp.LN)))"),
                {values[0]}) ||
        !db.run(QStringLiteral("CREATE INDEX temp.DV_DAY ON DV (DAY, BEFORE)")) ||
        !db.run(QStringLiteral(
            "CREATE TEMP TABLE DK AS SELECT DAY, F, ANCHOR, NF, SUM(NF) OVER (ORDER BY ANCHOR ROWS UNBOUNDED"
            " PRECEDING) - NF AS KBEFORE FROM (SELECT DAY, F, ANCHOR,"
            " CASE WHEN R > F THEN (R - F + 998) / 999 ELSE 0 END AS NF FROM"
            " (SELECT D.DAY, SUM(D.FREE) AS F, CAST(MAX(D.CODE) AS INTEGER) AS ANCHOR,"
            " (SELECT COUNT(*) FROM temp.LN L WHERE L.DAY = D.DAY) AS R FROM temp.DV D GROUP BY D.DAY))")) ||
        !db.run(QStringLiteral("CREATE UNIQUE INDEX temp.DK_DAY ON DK (DAY)")) ||
        !db.run(QStringLiteral("UPDATE temp.DV SET NEWCODE = CAST(CODE AS INTEGER) + (SELECT TOTAL(NF) FROM"
                               " temp.DK WHERE ANCHOR < CAST(DV.CODE AS INTEGER))")))
        return false;
    // Every code above the lowest anchor moved, highest first.
    sqlite3_stmt* codes = db.prepared(
        QStringLiteral(
            "SELECT C, C + (SELECT TOTAL(NF) FROM temp.DK WHERE ANCHOR < C) FROM"
            " (SELECT CAST(DENCODE AS INTEGER) AS C FROM T_SIWAKE WHERE CID = ?1"
            " AND DENCODE > printf('%05d', (SELECT MIN(ANCHOR) FROM temp.DK WHERE NF > 0))"
            " UNION SELECT CAST(DENCODE AS INTEGER) FROM T_SI_MEISAI WHERE CID = ?1"
            " AND DENCODE > printf('%05d', (SELECT MIN(ANCHOR) FROM temp.DK WHERE NF > 0))) ORDER BY C DESC"),
        {values[0]});
    sqlite3_stmt* voucher = db.prepared(
        QStringLiteral(
            "UPDATE T_SIWAKE SET DENCODE = printf('%05d', ?2), DENNO = CASE WHEN DENNO = DENCODE"
            " THEN printf('%05d', ?2) ELSE DENNO END WHERE CID = ?3 AND DENCODE = printf('%05d', ?1)"),
        {});
    sqlite3_stmt* line = db.prepared(QStringLiteral("UPDATE T_SI_MEISAI SET DENCODE = printf('%05d', ?2)"
                                                    " WHERE CID = ?3 AND DENCODE = printf('%05d', ?1)"),
                                     {});
    bool ok = codes && voucher && line;
    const QByteArray cid = values[0].toUtf8();
    while (ok && sqlite3_step(codes) == SQLITE_ROW) {
        for (sqlite3_stmt* st : {voucher, line}) {
            sqlite3_bind_int64(st, 1, sqlite3_column_int64(codes, 0));
            sqlite3_bind_int64(st, 2, sqlite3_column_int64(codes, 1));
            sqlite3_bind_text(st, 3, cid.constData(), int(cid.size()), SQLITE_STATIC);
            ok = ok && sqlite3_step(st) == SQLITE_DONE;
            sqlite3_reset(st);
        }
    }
    for (sqlite3_stmt* st : {codes, voucher, line}) sqlite3_finalize(st);
    if (!ok) return false;
    // The further vouchers, then the lines in their places.
    return db.run(
               QStringLiteral(
                   "INSERT INTO T_SIWAKE (CID, DENCODE, DENNO, DENDAY, INDAY, KESSAN)"
                   " WITH RECURSIVE F(DAY, BASE, I, NF) AS (SELECT DAY, ANCHOR + KBEFORE, 1, NF FROM temp.DK"
                   " WHERE NF > 0 UNION ALL SELECT DAY, BASE, I + 1, NF FROM F WHERE I < NF)"
                   " SELECT ?1, printf('%05d', BASE + I), printf('%05d', BASE + I), DAY, ?2, '1' FROM F"),
               {values[0], values[5]}) &&
           db.run(
               QStringLiteral(
                   "INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE,"
                   " KRHOKOCODE, KRBUKBN, KRTKBN, KRTKOCODE, KRTKINNO, KRKIN, KRAICODE, KRAIHOCODE, KSKOCODE,"
                   " KSHOKOCODE, KSBUKBN, KSTKBN, KSTKOCODE, KSTKINNO, KSKIN, KSAICODE, KSAIHOCODE, TECODE,"
                   " TEKIYO, ptcode)"
                   " WITH L AS (SELECT S.N, S.DAY, LN.R, S.OUTAMT <> '' AS OUT,"
                   " CAST(CASE WHEN S.OUTAMT <> '' THEN S.OUTAMT ELSE S.INAMT END AS INTEGER) * 10000 AS AMT,"
                   " COALESCE(CASE WHEN S.OUTAMT <> '' THEN C.OUTACC ELSE C.INACC END,"
                   " CASE WHEN S.OUTAMT <> '' THEN '%1' ELSE '%2' END) AS ACC,"
                   " CASE WHEN C.CODE IS NOT NULL THEN substr(S.TEXT, 3) ELSE S.TEXT END AS TEXT"
                   " FROM temp.LN LN JOIN temp.STAGE S ON S.N = LN.N"
                   " LEFT JOIN temp.CODES C ON C.CODE = substr(S.TEXT, 1, 2)),"
                   " P AS (SELECT L.*, CASE WHEN OUT THEN ACC ELSE ?4 END AS DR,"
                   " CASE WHEN OUT THEN ?4 ELSE ACC END AS CR,"
                   " CASE WHEN L.R <= K.F THEN (SELECT V.NEWCODE FROM temp.DV V WHERE V.DAY = L.DAY"
                   " AND V.BEFORE < L.R ORDER BY V.BEFORE DESC, V.CODE DESC LIMIT 1)"
                   " ELSE K.ANCHOR + K.KBEFORE + (L.R - K.F - 1) / 999 + 1 END AS CODE,"
                   " CASE WHEN L.R <= K.F THEN (SELECT V.LAST + L.R - V.BEFORE FROM temp.DV V"
                   " WHERE V.DAY = L.DAY AND V.BEFORE < L.R ORDER BY V.BEFORE DESC, V.CODE DESC LIMIT 1)"
                   " ELSE (L.R - K.F - 1) % 999 + 1 END AS NO"
                   " FROM L JOIN temp.DK K ON K.DAY = L.DAY)"
                   " SELECT printf('%05d', CODE), printf('%03d', NO), ?1, DAY, substr(DAY, 1, 7), '1', DR,"
                   " CASE WHEN DR = ?4 THEN ?5 ELSE '' END, '00', '5', '000', AMT, AMT, CR,"
                   " CASE WHEN CR = ?4 THEN ?5 ELSE '' END, CR, CASE WHEN CR = ?4 THEN ?5 ELSE '' END,"
                   " '00', '5', '000', AMT, AMT, DR, CASE WHEN DR = ?4 THEN ?5 ELSE '' END, '', TEXT, '' FROM P")
                   .arg(QLatin1String(chart::kMiscExpenses), QLatin1String(chart::kSales)),
               values.mid(0, 5)) &&
           db.run(QStringLiteral("COMMIT"));
}

// Where every line and voucher of the company stands, as one row of
// figures: codes, numbers and days weighed with the amounts.
QStringList placesOf(const QString& file, const QString& cid) {
    bench::PlainDb db(file);
    return db.row(
        QStringLiteral(
            "SELECT (SELECT COUNT(*) || ' '"
            " || SUM(CAST(DENCODE AS INTEGER) * 1000 + CAST(DENMENO AS INTEGER))"
            " || ' ' || SUM((CAST(DENCODE AS INTEGER) * 1000 + CAST(DENMENO AS INTEGER)) % 9973"
            " * (KRKIN / 10000 % 9967 + 1)) || ' ' || SUM(CAST(DENCODE AS INTEGER)"
            " * CAST(replace(SIDAY, '/', '') AS INTEGER) % 10007) FROM T_SI_MEISAI WHERE CID = ?1),"
            " (SELECT COUNT(*) || ' ' || SUM(CAST(DENCODE AS INTEGER) * (CAST(replace(DENDAY, '/', '')"
            " AS INTEGER) % 10007)) || ' ' || SUM(DENNO = DENCODE) FROM T_SIWAKE WHERE CID = ?1)"),
        {cid});
}

// The statement's journal lines and the vouchers, as one row of figures.
QStringList resultOf(const QString& file, const QString& cid) {
    bench::PlainDb db(file);
    return db.row(QStringLiteral("SELECT (SELECT COUNT(*) || ' ' || SUM(KRKIN) || ' ' || SUM(KSKIN) || ' '"
                                 " || SUM(KRKIN * CAST(KRKOCODE AS INTEGER)) || ' ' || SUM(KSKIN * CAST(KSKOCODE AS"
                                 " INTEGER)) || ' ' || SUM(length(TEKIYO)) || ' ' || COUNT(DISTINCT SIDAY) || ' '"
                                 " || TOTAL(CASE WHEN KRHOKOCODE <> '' THEN KRKIN END) || ' '"
                                 " || TOTAL(CASE WHEN KSHOKOCODE <> '' THEN KSKIN END)"
                                 " FROM T_SI_MEISAI WHERE CID = ?1 AND SISYU = '1'),"
                                 " (SELECT COUNT(*) FROM T_SIWAKE WHERE CID = ?1)"),
                  {cid});
}

// The busy days' cases; see the header.
int measureBusyDays(const QTemporaryDir& dir, const QString& base, const bench::CompanyYearOptions& options,
                    const bench::CompanyYear& year, const QString& bankSub, int repeat) {
    const QString first = options.firstDay.toString(QStringLiteral("yyyy/MM/dd"));
    const QString last = options.firstDay.addDays(year.days - 1).toString(QStringLiteral("yyyy/MM/dd"));
    const QString db = dir.filePath(QStringLiteral("run.mdb"));
    const QString floorDb = dir.filePath(QStringLiteral("floor.mdb"));
    const QString file = dir.filePath(QStringLiteral("busy.csv"));
    const QString today = platform::Clock::today().toString(QStringLiteral("yyyy/MM/dd"));
    const QStringList values{TheSession().cid(), first, last, QStringLiteral("012"), bankSub, today};
    std::unique_ptr<platform::Connection> cn;
    bool ok = true;
    struct Case {
        QString operation;
        int lines, perDay;
    };
    std::vector<bench::Ratio> busy;
    bench::Ratio pastDay;
    for (const Case& c : {Case{QStringLiteral("bank-import-busy-days"), 60000, 1000},
                          Case{QStringLiteral("bank-import-busy-days"), 120000, 1000},
                          Case{QStringLiteral("bank-import-past-day"), 20000, 20000}}) {
        {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly)) return 1;
            f.write(busyStatement(c.lines, c.perDay, options.firstDay, year.days));
        }
        const bool past = c.operation == u"bank-import-past-day";
        const bench::Ratio r =
            bench::compareWithCpu(c.operation, past ? year.lines : c.lines, repeat,
                                  {[&] {
                                       gcnKaikei = nullptr;
                                       cn.reset();
                                       if (!bench::copyFile(base, db)) return false;
                                       cn = platform::Connection::open(db);
                                       gcnKaikei = cn.get();
                                       return cn != nullptr;
                                   },
                                   [&] {
                                       return ImportBankStatement(CurrentLedgerContext(), file,
                                                                  QStringLiteral("012"), bankSub, first, last)
                                           .ok();
                                   }},
                                  {[&] { return bench::copyFile(base, floorDb); },
                                   [&] { return floorBusyImport(floorDb, file, values); }});
        gcnKaikei = nullptr;
        cn.reset();
        const QStringList program = placesOf(db, TheSession().cid()),
                          plain = placesOf(floorDb, TheSession().cid());
        if (program.isEmpty() || program != plain) {
            std::fprintf(stderr,
                         "FAILED %s %d: the floor's places differ from the program's\n  program: %s\n"
                         "  floor:   %s\n",
                         qPrintable(c.operation), c.lines, qPrintable(program.join(QStringLiteral(" | "))),
                         qPrintable(plain.join(QStringLiteral(" | "))));
            bench::collected().back().ok = false;
            ok = false;
        } else {
            std::fprintf(stderr, "%s %d, same places: %s\n", qPrintable(c.operation), c.lines,
                         qPrintable(program.join(QStringLiteral(" | "))));
        }
        if (past)
            pastDay = bench::collected().back();
        else
            busy.push_back(bench::collected().back());
    }
    std::printf("busy days into a company-year of %d lines\n", year.lines);
    ok = bench::printRatios() && ok;
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    for (const bench::Ratio& r : busy) {
        const double perLine = r.programCpu / double(r.lines) * 1e6;
        std::printf("target bank-import-busy-days %lld %.1f 60 %s\n", r.lines, perLine,
                    verdict(perLine <= 60));
    }
    if (busy.size() == 2 && busy[0].programCpu > 0) {
        const double growth = busy[1].programCpu / busy[0].programCpu;
        std::printf("target bank-import-busy-days-linear %lld/%lld %.2f 2.5 %s\n", busy[1].lines,
                    busy[0].lines, growth, verdict(growth <= 2.5));
    }
    if (pastDay.floorCpu > 0) {
        const double ratio = pastDay.programCpu / pastDay.floorCpu;
        std::printf("target bank-import-past-day %lld %.2f 1.5 %s\n", pastDay.lines, ratio,
                    verdict(ratio <= 1.5));
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    gstrSoftName = QStringLiteral("Ralvek");
    platform::MsgBox::setResponder([](const platform::MsgRequest& m) {
        if (m.icon == platform::MsgIcon::Warning) std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        return int(platform::vbOK);
    });

    int statementLines = 10000;
    int companyLines = 100000;
    int repeat = 3;
    int statementMegabytes = 0;
    bool busyDays = false;
    QString onlyCase;
    bool linesGiven = false;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--case") && i + 1 < args.size())
            onlyCase = args[++i];
        else if (args[i] == QStringLiteral("--busy-days"))
            busyDays = true;
        else if (args[i] == QStringLiteral("--statement-mb") && i + 1 < args.size())
            statementMegabytes = std::max(1, args[++i].toInt());
        else if (args[i] == QStringLiteral("--repeat") && i + 1 < args.size())
            repeat = std::max(1, args[++i].toInt());
        else if (args[i] == QStringLiteral("--lines") && i + 1 < args.size())
            companyLines = std::max(1, args[++i].toInt()), linesGiven = true;
        else if (args[i].toInt() > 0)
            statementLines = args[i].toInt();
    }

    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("base.mdb"));
    const QString shipped = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Kaikei.mdb"));
    if (!QFile::copy(shipped, base)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(shipped));
        return 1;
    }
    QFile(base).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (statementMegabytes > 0 && !linesGiven) companyLines = 10000;
    bench::CompanyYearOptions options;
    options.lines = companyLines;
    SwitchSession({.cid = options.cid});
    std::optional<bench::CompanyYear> year;
    {
        auto cn = platform::Connection::open(base);
        if (!cn) return 1;
        gcnKaikei = cn.get();
        year = bench::generateCompanyYear(*cn, options);
        const bool ok =
            year && ResetCompanyData(CurrentLedgerContext()) &&
            cn->exec(
                QStringLiteral("INSERT INTO T_SI_PATTERN VALUES (?, '511', '101', 'n', '毎日', '2', '')"),
                {TheSession().cid()});
        gcnKaikei = nullptr;
        if (!ok) {
            std::fprintf(stderr, "generation failed\n");
            return 1;
        }
    }
    if (statementMegabytes > 0) return measureMemory(statementMegabytes, dir.path(), base, options, year->days);
    const QString file = dir.filePath(QStringLiteral("statement.csv"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(statement(statementLines, options.firstDay, year->days));
    }
    const QString first = options.firstDay.toString(QStringLiteral("yyyy/MM/dd"));
    const QString last = options.firstDay.addDays(year->days - 1).toString(QStringLiteral("yyyy/MM/dd"));

    // The bank account's first sub-account, where it has them.
    QString bankSub;
    {
        bench::PlainDb plain(base);
        bankSub = plain.row(QStringLiteral("SELECT COALESCE(MIN(HOKOCODE), '') FROM T_HOJOKAMOKU"
                                           " WHERE CID = ?1 AND KANKOCODE = '012'"),
                            {TheSession().cid()})
                      .value(0);
    }
    const QString db = dir.filePath(QStringLiteral("run.mdb"));
    if (busyDays) return measureBusyDays(dir, base, options, *year, bankSub, repeat);
    const QString floorDb = dir.filePath(QStringLiteral("floor.mdb"));
    std::unique_ptr<platform::Connection> cn;
    const auto removeDays = [](platform::Connection& c) {
        return c.exec(QStringLiteral("DELETE FROM T_SI_MEISAI WHERE CID = ?"), {TheSession().cid()}) &&
               c.exec(QStringLiteral("DELETE FROM T_SIWAKE WHERE CID = ?"), {TheSession().cid()});
    };
    const auto fresh = [&](bool withoutDays) {
        gcnKaikei = nullptr;
        cn.reset();
        if (!bench::copyFile(base, db)) return false;
        cn = platform::Connection::open(db);
        gcnKaikei = cn.get();
        return cn && (!withoutDays || removeDays(*cn));
    };
    const auto import = [&] {
        return ImportBankStatement(CurrentLedgerContext(), file, QStringLiteral("012"), bankSub, first, last)
            .ok();
    };
    const QStringList values{TheSession().cid(), first, last, QStringLiteral("012"), bankSub};
    for (const bool withoutDays : {false, true}) {
        const QString operation =
            withoutDays ? QStringLiteral("bank-import-new-days") : QStringLiteral("bank-import");
        if (!onlyCase.isEmpty() && onlyCase != operation) continue;
        bench::compareWithCpu(operation, companyLines, repeat, {[&] { return fresh(withoutDays); }, import},
                              {[&] {
                                   if (!bench::copyFile(base, floorDb)) return false;
                                   if (!withoutDays) return true;
                                   auto c = platform::Connection::open(floorDb);
                                   return c && removeDays(*c);
                               },
                               [&] { return floorImport(floorDb, file, values, withoutDays); }});
        gcnKaikei = nullptr;
        cn.reset();
        // Both files hold their last run's result.
        const QStringList program = resultOf(db, TheSession().cid()), plain = resultOf(floorDb, TheSession().cid());
        if (program.isEmpty() || program != plain) {
            std::fprintf(stderr, "FAILED %s: the floor's result differs from the program's\n  program: %s\n"
                         "  floor:   %s\n", qPrintable(operation), qPrintable(program.join(QStringLiteral(" | "))),
                         qPrintable(plain.join(QStringLiteral(" | "))));
            bench::collected().back().ok = false;
        } else {
            std::fprintf(stderr, "%s, same result: %s\n", qPrintable(operation),
                         qPrintable(program.join(QStringLiteral(" | "))));
        }
    }
    gcnKaikei = nullptr;
    cn.reset();
    std::printf("bank statement of %d lines into a company-year of %d lines\n", statementLines, companyLines);
    return bench::printRatios() ? 0 : 1;
}
