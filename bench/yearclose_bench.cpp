// Benchmark of the year-end update on a generated company-year against its
// floor (bench/ratio.h).
//
//   yearclose_bench [N] [--repeat R]      (default: N = 100000, R = 3)
//
// A company-year of N journal lines (bench/gen_company_year.h) is generated
// once into a base file; every run starts from a fresh copy of it (untimed).
//   year-end  CloseFiscalYear (the copy into the previous-year tables, the
//             summation, the carried balances, the next period, the removal
//             and the renumbering);
//   floor     plain SQL in one transaction, written without the program's
//             statements: the tables copied into their previous-year twins
//             by INSERT ... SELECT (the journal read in its stored order),
//             the year's movement of every account and
//             sub-account by one INSERT ... SELECT grouping the journal, the
//             next year's opening balances from it (the capital of the sole
//             proprietor the generator makes takes the balancing figure,
//             drawings, contributions and profit brought forward start at
//             zero), the next period, and the closed year's rows deleted
//             (the journal's secondary indexes dropped and built again).
//             The year's statement figures (T_KESANSYO) are left out.
// After the runs the two results are compared (opening balances of accounts,
// sub-accounts and T_KISYUZAN, the previous-year journal, what is left of the
// journal, the period): the benchmark fails when they differ.
// Then, on the closed year, the previous year opened and left again
// (OpenPreviousYear and ReturnToCurrentYear, the current year put aside in its
// text files and read back) against the same swap of the company's rows in
// plain SQL (previousYearFloor).
// The lines give wall and processor time and the process's peak.

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <clocale>
#include <cstdio>

#include "bench/gen_company_year.h"
#include "bench/ratio.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/yearend/previousyear.h"
#include "ledger/yearend/yearclose.h"
#include "platform/connection.h"
#include "platform/msgbox.h"

namespace {

const QString kCompanyName = QStringLiteral("ベンチ商店");

// The tables kept in their previous-year twin BT_<name without T_>.
const char* const kKept[] = {"T_COMP_MAIN", "T_SIWAKE",     "T_SI_MEISAI", "T_DAY_INPUT", "T_SI_PATTERN", "T_DAY_TORAN",
                             "T_KISYUZAN",  "T_HOJOKAMOKU", "T_TEKIYO",    "T_TUKISIME",  "T_KESANSYO"};

QStringList columnsOf(bench::PlainDb& db, const QString& table) {
    QStringList names;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.handle(), "SELECT name FROM pragma_table_info(?)", -1, &st, nullptr);
    const QByteArray t = table.toUtf8();
    sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_STATIC);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return names;
}

// How the floors read a table of the company's rows: the journal (only the
// generated company has lines) in its stored order, by a plain scan, as the
// program reads it; the others as the planner likes.
QString source(const QString& table) {
    return table.endsWith(QLatin1String("_SI_MEISAI")) ? table + QStringLiteral(" NOT INDEXED") : table;
}

// The statements of the floor, each with its values (?1 the company, ?2 the
// closing day, ?3 its month, ?4 and ?5 the next period's first and last day).
struct Statement {
    QString sql;
    bool bound = true;
};

std::vector<Statement> floorStatements(bench::PlainDb& base) {
    std::vector<Statement> out;
    const auto add = [&](const QString& sql) { out.push_back({sql}); };
    for (const char* t : kKept) add(QStringLiteral("DELETE FROM BT_%1 WHERE CID = ?1").arg(QLatin1String(t + 2)));
    add(QStringLiteral("DELETE FROM BT_KANJO WHERE CID = ?1"));
    const QString chart = columnsOf(base, QStringLiteral("T_KANJO")).join(QStringLiteral(", "));
    add(QStringLiteral("INSERT INTO BT_KANJO (CID, %1) SELECT ?1, %1 FROM T_KANJO").arg(chart));
    for (const char* t : kKept) {
        const QString columns = columnsOf(base, QLatin1String(t)).join(QStringLiteral(", "));
        add(QStringLiteral("INSERT INTO BT_%1 (%2) SELECT %2 FROM %3 WHERE CID = ?1")
                .arg(QLatin1String(t + 2), columns, source(QLatin1String(t))));
    }
    // The year's net debit of every account and sub-account.
    add(QStringLiteral("CREATE TEMP TABLE FLOOR_MOVES (K TEXT, H TEXT, A INTEGER)"));
    // Each side summed in the order of its covering index (month, account,
    // sub-account), so that no line is sorted.
    add(QStringLiteral("INSERT INTO temp.FLOOR_MOVES SELECT K, H, SUM(A) FROM ("
                       "SELECT KRKOCODE AS K, KRHOKOCODE AS H, SUM(KRKIN) AS A FROM T_SI_MEISAI"
                       " WHERE CID = ?1 AND DATEYM <= ?3 GROUP BY DATEYM, KRKOCODE, KRHOKOCODE UNION ALL"
                       " SELECT KSKOCODE, KSHOKOCODE, -SUM(KSKIN) FROM T_SI_MEISAI"
                       " WHERE CID = ?1 AND DATEYM <= ?3 GROUP BY DATEYM, KSKOCODE, KSHOKOCODE) GROUP BY K, H"));
    // Balance-sheet accounts in use carry their closing balance; the others,
    // drawings (107), contributions (155) and profit brought forward (171),
    // open at zero; the capital (154) takes what balances the sheet.
    add(QStringLiteral(
        "UPDATE T_KANJO AS K SET KISYUZAN = CASE WHEN K.SIYOU = 'Y' AND K.SYORIKBN = '0'"
        " AND K.KOCODE BETWEEN '004' AND '173' AND K.KOCODE NOT IN ('107', '155', '171')"
        " THEN K.KISYUZAN + COALESCE((SELECT CASE WHEN K.TAIKBN = '0' THEN SUM(M.A) ELSE -SUM(M.A) END"
        " FROM temp.FLOOR_MOVES M WHERE M.K = K.KOCODE), 0) ELSE 0 END"));
    add(QStringLiteral("UPDATE T_KANJO SET KISYUZAN = KISYUZAN + (SELECT SUM(CASE WHEN TAIKBN = '0' THEN"
                       " KISYUZAN ELSE -KISYUZAN END) FROM T_KANJO) WHERE KOCODE = '154'"));
    add(QStringLiteral(
        "UPDATE T_HOJOKAMOKU AS H SET KISYUZAN = CASE WHEN H.KANKOCODE BETWEEN '004' AND '173'"
        " AND H.KANKOCODE NOT IN ('107', '155') THEN H.KISYUZAN + COALESCE((SELECT CASE WHEN K.TAIKBN = '0'"
        " THEN M.A ELSE -M.A END FROM temp.FLOOR_MOVES M JOIN T_KANJO K ON K.KOCODE = M.K"
        " WHERE M.K = H.KANKOCODE AND M.H = H.HOKOCODE), 0) ELSE 0 END WHERE H.CID = ?1"));
    // What an account holds beyond its sub-accounts goes to its first one.
    add(QStringLiteral(
        "UPDATE T_HOJOKAMOKU AS H SET KISYUZAN = H.KISYUZAN + K.KISYUZAN - (SELECT SUM(S.KISYUZAN)"
        " FROM T_HOJOKAMOKU S WHERE S.CID = H.CID AND S.KANKOCODE = H.KANKOCODE) FROM T_KANJO K"
        " WHERE K.KOCODE = H.KANKOCODE AND K.HOJOSET = 'Y' AND H.CID = ?1 AND H.HOKOCODE ="
        " (SELECT MIN(F.HOKOCODE) FROM T_HOJOKAMOKU F WHERE F.CID = H.CID AND F.KANKOCODE = H.KANKOCODE)"));
    add(QStringLiteral("UPDATE T_KISYUZAN AS T SET KISYUZAN = K.KISYUZAN FROM T_KANJO K"
                       " WHERE K.KOCODE = T.KOCODE AND T.CID = ?1"));
    add(QStringLiteral("DROP TABLE temp.FLOOR_MOVES"));
    for (const char* t : {"T_COMP_MAIN", "WK_COMPANY"})
        add(QStringLiteral("UPDATE %1 SET KISYU = ?4, KIMATU = ?5, NENDOSU = NENDOSU + 1 WHERE CID = ?1")
                .arg(QLatin1String(t)));
    // The closed year's rows; the journal's indexes built afresh after.
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(base.handle(),
                       "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'T_SI_MEISAI'"
                       " AND sql IS NOT NULL",
                       -1, &st, nullptr);
    QStringList creates;
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        out.push_back({QStringLiteral("DROP INDEX \"%1\"")
                           .arg(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))),
                       false});
        creates << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    }
    sqlite3_finalize(st);
    add(QStringLiteral("DELETE FROM T_SI_MEISAI WHERE CID = ?1 AND SIDAY <= ?2"));
    for (const QString& c : creates) out.push_back({c, false});
    add(QStringLiteral("DELETE FROM T_SIWAKE WHERE CID = ?1 AND DENDAY <= ?2"));
    add(QStringLiteral("DELETE FROM T_DAY_TORAN WHERE CID = ?1 AND DATEYM <= ?3"));
    add(QStringLiteral("DELETE FROM T_TUKIKAN WHERE CID = ?1"));
    add(QStringLiteral("DELETE FROM T_TUKIHOJO WHERE CID = ?1"));
    return out;
}

// The previous-year floor: the same swap of the company's rows by plain
// SQL, open then return, each in one transaction, the journal's secondary
// indexes dropped and built again around the copies, the journal read in its
// stored order. The current year is put aside in temporary tables (the
// program writes it to text files) and copied back from them.
std::vector<QString> previousYearFloor(bench::PlainDb& base) {
    std::vector<QString> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(base.handle(),
                       "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'T_SI_MEISAI'"
                       " AND sql IS NOT NULL",
                       -1, &st, nullptr);
    QStringList drops, creates;
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        drops << QStringLiteral("DROP INDEX \"%1\"")
                     .arg(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
        creates << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    }
    sqlite3_finalize(st);
    const QString chart = columnsOf(base, QStringLiteral("T_KANJO")).join(QStringLiteral(", "));
    // Open.
    out.push_back(QStringLiteral("BEGIN"));
    out.push_back(QStringLiteral("CREATE TEMP TABLE ASIDE_KANJO AS SELECT * FROM T_KANJO"));
    for (const char* t : kKept)
        out.push_back(QStringLiteral("CREATE TEMP TABLE ASIDE_%1 AS SELECT * FROM %2 WHERE CID = ?1")
                          .arg(QLatin1String(t + 2), source(QLatin1String(t))));
    for (const QString& d : drops) out.push_back(d);
    out.push_back(QStringLiteral("DELETE FROM T_KANJO"));
    out.push_back(QStringLiteral("INSERT INTO T_KANJO (%1) SELECT %1 FROM BT_KANJO WHERE CID = ?1").arg(chart));
    for (const char* t : kKept) {
        const QString columns = columnsOf(base, QLatin1String(t)).join(QStringLiteral(", "));
        out.push_back(QStringLiteral("DELETE FROM %1 WHERE CID = ?1").arg(QLatin1String(t)));
        out.push_back(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE CID = ?1")
                          .arg(QLatin1String(t), columns, source(QStringLiteral("BT_") + QLatin1String(t + 2))));
    }
    for (const QString& c : creates) out.push_back(c);
    out.push_back(QStringLiteral("COMMIT"));
    // Return.
    out.push_back(QStringLiteral("BEGIN"));
    out.push_back(QStringLiteral("DELETE FROM BT_KANJO WHERE CID = ?1"));
    out.push_back(QStringLiteral("INSERT INTO BT_KANJO (CID, %1) SELECT ?1, %1 FROM T_KANJO").arg(chart));
    for (const char* t : kKept) {
        const QString columns = columnsOf(base, QLatin1String(t)).join(QStringLiteral(", "));
        out.push_back(QStringLiteral("DELETE FROM BT_%1 WHERE CID = ?1").arg(QLatin1String(t + 2)));
        out.push_back(QStringLiteral("INSERT INTO BT_%1 (%2) SELECT %2 FROM %3 WHERE CID = ?1")
                          .arg(QLatin1String(t + 2), columns, source(QLatin1String(t))));
    }
    for (const QString& d : drops) out.push_back(d);
    out.push_back(QStringLiteral("DELETE FROM T_KANJO"));
    out.push_back(QStringLiteral("INSERT INTO T_KANJO SELECT * FROM temp.ASIDE_KANJO"));
    for (const char* t : kKept) {
        out.push_back(QStringLiteral("DELETE FROM %1 WHERE CID = ?1").arg(QLatin1String(t)));
        out.push_back(QStringLiteral("INSERT INTO %1 SELECT * FROM temp.ASIDE_%2")
                          .arg(QLatin1String(t), QLatin1String(t + 2)));
    }
    for (const QString& c : creates) out.push_back(c);
    out.push_back(QStringLiteral("COMMIT"));
    return out;
}

// What both sides must have written alike, as one row of figures.
QStringList resultOf(const QString& file, const QString& cid) {
    bench::PlainDb db(file);
    return db.row(QStringLiteral(
                      "SELECT (SELECT COUNT(*) || ' ' || SUM(KISYUZAN) || ' ' || SUM(KISYUZAN * CAST(KOCODE AS"
                      " INTEGER)) FROM T_KANJO WHERE KISYUZAN <> 0),"
                      " (SELECT COUNT(*) || ' ' || SUM(KISYUZAN) || ' ' || SUM(KISYUZAN * (CAST(KANKOCODE AS"
                      " INTEGER) * 100 + CAST(HOKOCODE AS INTEGER))) FROM T_HOJOKAMOKU WHERE CID = ?1"
                      " AND KISYUZAN <> 0),"
                      " (SELECT COUNT(*) || ' ' || SUM(KISYUZAN) || ' ' || SUM(KISYUZAN * CAST(KOCODE AS"
                      " INTEGER)) FROM T_KISYUZAN WHERE CID = ?1 AND KISYUZAN <> 0),"
                      " (SELECT COUNT(*) || ' ' || SUM(KRKIN) || ' ' || SUM(KSKIN) FROM BT_SI_MEISAI"
                      " WHERE CID = ?1),"
                      " (SELECT COUNT(*) FROM BT_SIWAKE WHERE CID = ?1),"
                      " (SELECT COUNT(*) FROM BT_KANJO WHERE CID = ?1),"
                      " (SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = ?1),"
                      " (SELECT COUNT(*) FROM T_SIWAKE WHERE CID = ?1),"
                      " (SELECT COUNT(*) FROM T_TUKIKAN WHERE CID = ?1),"
                      " (SELECT KISYU || ' ' || KIMATU || ' ' || NENDOSU FROM T_COMP_MAIN WHERE CID = ?1)"),
                  {cid});
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    gstrSoftName = QStringLiteral("Ralvek");
    int n = 100000, repeat = 3;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--repeat") && i + 1 < args.size())
            repeat = std::max(1, args[++i].toInt());
        else if (args[i].toInt() > 0)
            n = args[i].toInt();
    }
    QTemporaryDir dir;
    const QString shipped = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Kaikei.mdb"));
    const QString base = dir.filePath(QStringLiteral("base.mdb"));
    const QString db = dir.filePath(QStringLiteral("Kaikei.mdb"));
    const QString floorDb = dir.filePath(QStringLiteral("floor.mdb"));
    if (!bench::copyFile(shipped, base)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(shipped));
        return 1;
    }
    bench::CompanyYearOptions options;
    options.lines = n;
    SwitchSession({.cid = options.cid});
    {
        auto cn = platform::Connection::open(base);
        if (!cn || !bench::generateCompanyYear(*cn, options) ||
            !cn->exec(QStringLiteral("DELETE FROM WK_COMPANY")) ||
            !cn->exec(QStringLiteral("INSERT INTO WK_COMPANY SELECT * FROM T_COMP_MAIN WHERE CID = ?"), {TheSession().cid()})) {
            std::fprintf(stderr, "generation failed\n");
            return 1;
        }
    }

    std::unique_ptr<platform::Connection> cn;
    platform::ScriptedMsgBox box;
    const auto open = [&] {
        gcnKaikei = nullptr;
        cn.reset();
        if (!bench::copyFile(base, db)) return false;
        cn = platform::Connection::open(db);
        gcnKaikei = cn.get();
        return cn != nullptr;
    };
    const auto close = [] {
        const YearCloseResult r = *CloseFiscalYear(CurrentLedgerContext(), 0);
        if (!r.ok) std::fprintf(stderr, "year-end update failed at %s\n", qPrintable(r.failedStep));
        return r.ok;
    };

    // The floor's statements and values, from the base's schema and period.
    std::vector<Statement> statements;
    QStringList values;
    {
        bench::PlainDb plain(base);
        statements = floorStatements(plain);
        const QStringList period =
            plain.row(QStringLiteral("SELECT KIMATU FROM T_COMP_MAIN WHERE CID = ?1"), {TheSession().cid()});
        const QDate end = QDate::fromString(period.value(0), QStringLiteral("yyyy/MM/dd"));
        if (!end.isValid()) {
            std::fprintf(stderr, "no period in the generated year\n");
            return 1;
        }
        const QDate next = end.addDays(1);
        values = {TheSession().cid(), period.value(0), period.value(0).left(7), next.toString(QStringLiteral("yyyy/MM/dd")),
                  next.addYears(1).addDays(-1).toString(QStringLiteral("yyyy/MM/dd"))};
    }
    const auto floor = [&] {
        bench::PlainDb plain(floorDb);
        if (!plain.run(QStringLiteral("BEGIN"))) return false;
        for (const Statement& s : statements)
            if (!plain.run(s.sql, s.bound ? values : QStringList())) return false;
        return plain.run(QStringLiteral("COMMIT"));
    };

    bench::compareWithCpu(QStringLiteral("year-end"), n, repeat, {open, close},
                          {[&] { return bench::copyFile(base, floorDb); }, floor});
    gcnKaikei = nullptr;
    cn.reset();
    // Both files hold their last run's result.
    const QStringList program = resultOf(db, TheSession().cid()), plain = resultOf(floorDb, TheSession().cid());
    if (program.isEmpty() || program != plain) {
        std::fprintf(stderr, "FAILED: the floor's result differs from the program's\n  program: %s\n  floor:   %s\n",
                     qPrintable(program.join(QStringLiteral(" | "))), qPrintable(plain.join(QStringLiteral(" | "))));
        bench::collected().back().ok = false;
    } else {
        std::fprintf(stderr, "same result: %s\n", qPrintable(program.join(QStringLiteral(" | "))));
    }

    // The previous year, opened and left again, on the closed year the last
    // run left: the program's switch against the floor's swap.
    const QString closed = dir.filePath(QStringLiteral("closed.mdb"));
    if (!bench::copyFile(db, closed)) {
        std::fprintf(stderr, "cannot copy the closed year\n");
        return 1;
    }
    gstrDataPath = dir.filePath(QStringLiteral("data/"));
    QDir().mkpath(gstrDataPath);
    std::vector<QString> swap;
    {
        bench::PlainDb plain(closed);
        swap = previousYearFloor(plain);
    }
    const auto openClosed = [&] {
        gcnKaikei = nullptr;
        cn.reset();
        if (!bench::copyFile(closed, db)) return false;
        cn = platform::Connection::open(db);
        gcnKaikei = cn.get();
        return cn != nullptr;
    };
    const auto switchYears = [&] {
        if (*OpenPreviousYear(CurrentLedgerContext(), kCompanyName) != PreviousYearOpening::Opened) {
            std::fprintf(stderr, "the previous year did not open\n");
            return false;
        }
        if (!ReturnToCurrentYear(CurrentLedgerContext())->ok) {
            std::fprintf(stderr, "the return to the current year failed\n");
            return false;
        }
        return true;
    };
    const auto swapFloor = [&] {
        bench::PlainDb plain(floorDb);
        for (const QString& sql : swap)
            if (!plain.run(sql, sql.contains(QLatin1String("?1")) ? QStringList{TheSession().cid()} : QStringList()))
                return false;
        return true;
    };
    bench::compareWithCpu(QStringLiteral("previous-year"), n, repeat, {openClosed, switchYears},
                          {[&] { return bench::copyFile(closed, floorDb); }, swapFloor});
    gcnKaikei = nullptr;
    cn.reset();
    {
        // Both sides leave the journal as they found it.
        bench::PlainDb a(db), b(floorDb);
        const QString count = QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = ?1), (SELECT COUNT(*) FROM BT_SI_MEISAI WHERE CID = ?1),"
            " (SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'T_SI_MEISAI')");
        const QStringList x = a.row(count, {TheSession().cid()}), y = b.row(count, {TheSession().cid()});
        if (x.isEmpty() || x != y) {
            std::fprintf(stderr, "FAILED: the previous-year switch left %s, the floor %s\n",
                         qPrintable(x.join(QLatin1Char(' '))), qPrintable(y.join(QLatin1Char(' '))));
            bench::collected().back().ok = false;
        }
    }
    return bench::printRatios() ? 0 : 1;
}
