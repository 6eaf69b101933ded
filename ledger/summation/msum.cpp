#include "ledger/summation/msum.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <vector>

#include "ledger/core/chartcodes.h"
#include "ledger/core/monthstatus.h"
#include "ledger/summation/sumguard.h"
#include "platform/connection.h"
#include "platform/msgbox.h"

// Every statement below works on whole sets of rows: a month's totals come
// from one grouped query over the journal lines, the running totals from a
// window sum, the total accounts from one grouped insert per level. Rows are
// written with INSERT ... ON CONFLICT DO UPDATE where a row may already exist.
// Numbered parameters (?1, ?2 ...) let one statement use a value several times;
// ?1 is always the company id.

namespace {

using platform::MsgIcon;
using platform::Params;

const QString kMainFailed = QStringLiteral("月次集計異常終了");

// ---- Small helpers

void tellFailure(const LedgerContext& ctx, const QString& text) {
    // A sum past what an amount holds ends the build with its own message.
    if (ctx.cn) ThrowIfSumOverflow(*ctx.cn);
    ctx.fail(text);
}

// "<table>テーブルのアクセス中にエラーが発生しました(<proc>)。"
void warnTable(const LedgerContext& ctx, const QString& table, const QString& proc) {
    tellFailure(ctx, QStringLiteral("%1テーブルのアクセス中にエラーが発生しました(%2)。").arg(table, proc));
}

void failMain(const LedgerContext& ctx) {
    if (ctx.cn) ThrowIfSumOverflow(*ctx.cn);
    Outcome failed = Failure(kMainFailed);
    failed.icon = MsgIcon::None;
    ctx.tell(std::move(failed));
}

bool run(const LedgerContext& ctx, const QString& sql, const Params& params) {
    return ctx.cn->exec(sql, params);
}

bool isMonth(const QString& ym) {
    static const QRegularExpression re(QStringLiteral("^\\d{4}/(0[1-9]|1[0-2])$"));
    return re.match(ym).hasMatch();
}

// The opening pseudo-month of a month's fiscal year ("2009/04" -> "2009/00").
QString openingMonthOf(const QString& fromYM) {
    return fromYM.left(4) + QStringLiteral("/00");
}

bool isOpeningMonth(const QString& ym) {
    return ym.mid(5, 2) == QStringLiteral("00");
}

QString previousMonth(const QString& ym) {
    const QDate first(ym.left(4).toInt(), ym.mid(5, 2).toInt(), 1);
    return first.addMonths(-1).toString(QStringLiteral("yyyy/MM"));
}

// "?2, ?3, ..." for count values starting at parameter number first.
QString numberedParams(int first, int count) {
    QStringList marks;
    for (int i = 0; i < count; ++i) marks << QStringLiteral("?%1").arg(first + i);
    return marks.join(QStringLiteral(", "));
}

// ---- Month status

// The months to rebuild: the list that msum_check_tukisime filled, up to its
// first empty entry.
QStringList listedMonths(const QStringList& list) {
    QStringList months;
    for (const QString& m : list) {
        if (m.isEmpty()) break;
        months << m;
    }
    return months;
}

// ---- Rebuilding months

bool deleteMonthRows(const LedgerContext& ctx, const QStringList& months) {
    Params params{ctx.cid};
    for (const QString& m : months) params << m;
    const QString in = numberedParams(2, int(months.size()));
    return run(ctx, QStringLiteral("DELETE FROM T_TUKIKAN WHERE CID = ?1 AND DATEYM IN (%1)").arg(in),
               params) &&
           run(ctx, QStringLiteral("DELETE FROM T_TUKIHOJO WHERE CID = ?1 AND DATEYM IN (%1)").arg(in),
               params);
}

// The opening rows of month O (its rows were deleted just before): posting
// accounts in use below 177 with an opening balance and 353 carry it on their
// side; every sub-account of the company carries its own; the total accounts
// are rolled up; accounts and sub-accounts that have rows elsewhere get a zero
// opening row.
bool msum_new_tukidata(const LedgerContext& ctx, const QString& O) {
    const QString side = QStringLiteral(
        "CASE WHEN %1 = '0' THEN %2 ELSE 0 END AS D, CASE WHEN %1 = '0' THEN 0 ELSE %2 END AS C");
    auto failed = [&ctx] {
        tellFailure(ctx,
                    QStringLiteral("データベースのアクセス中にエラーが発生しました(msum_new_tukidata)。"));
        return false;
    };
    if (!run(
            ctx,
            QStringLiteral("INSERT INTO T_TUKIKAN (CID, KANKOCODE, DATEYM, KRTOTAL, KSTOTAL, KRRUI, KSRUI)"
                           " SELECT ?1, KOCODE, ?2, D, C, D, C FROM (SELECT KOCODE, %1 FROM T_KANJO"
                           " WHERE SIYOU = 'Y' AND ((KOCODE < %2 AND SYORIKBN = '0' AND KISYUZAN <> 0)"
                           " OR KOCODE = %3))")
                .arg(side.arg(QStringLiteral("TAIKBN"), QStringLiteral("KISYUZAN")),
                     chart::sqlCode(chart::kBalanceSheetBound), chart::sqlCode(chart::kUnappropriatedProfit)),
            {ctx.cid, O}))
        return failed();
    if (!run(ctx,
             QStringLiteral(
                 "INSERT INTO T_TUKIHOJO (CID, KANKOCODE, HOCODE, DATEYM, KRTOTAL, KSTOTAL, KRRUI, KSRUI)"
                 " SELECT ?1, KANKOCODE, HOKOCODE, ?2, D, C, D, C FROM (SELECT H.KANKOCODE, H.HOKOCODE, %1"
                 " FROM T_HOJOKAMOKU H JOIN T_KANJO K ON H.KANKOCODE = K.KOCODE WHERE H.CID = ?1)")
                 .arg(side.arg(QStringLiteral("K.TAIKBN"), QStringLiteral("H.KISYUZAN"))),
             {ctx.cid, O}))
        return failed();
    if (!msum_syukei(ctx, O, O)) return false;  // its message was shown
    if (!run(ctx,
             QStringLiteral("INSERT INTO T_TUKIKAN (CID, KANKOCODE, DATEYM, KRTOTAL, KSTOTAL, KRRUI, KSRUI)"
                            " SELECT DISTINCT ?1, T.KANKOCODE, ?2, 0, 0, 0, 0 FROM T_KANJO K"
                            " JOIN T_TUKIKAN T ON K.KOCODE = T.KANKOCODE WHERE T.CID = ?1 AND K.SIYOU = 'Y'"
                            " AND K.SYORIKBN = '0' AND K.KISYUZAN = 0 ON CONFLICT DO NOTHING"),
             {ctx.cid, O}))
        return failed();
    if (!run(ctx,
             QStringLiteral(
                 "INSERT INTO T_TUKIHOJO (CID, KANKOCODE, HOCODE, DATEYM, KRTOTAL, KSTOTAL, KRRUI, KSRUI)"
                 " SELECT ?1, KANKOCODE, HOCODE, ?2, 0, 0, 0, 0 FROM T_TUKIHOJO WHERE CID = ?1"
                 " GROUP BY KANKOCODE, HOCODE ON CONFLICT DO NOTHING"),
             {ctx.cid, O}))
        return failed();
    return true;
}

// True when months (journal months, ascending) are every journal month of
// the company's month status from the first of them on.
std::optional<bool> monthsRunToTheEnd(const LedgerContext& ctx, const QStringList& months) {
    const auto count =
        ctx.cn->scalar(QStringLiteral("SELECT COUNT(*) FROM T_TUKISIME WHERE CID = ?1 AND DATEYM >= ?2"
                                      " AND substr(DATEYM, 6, 2) <> '00'"),
                       {ctx.cid, months.first()});
    if (!count) return std::nullopt;
    return count->toLongLong() == months.size();
}

// Both sides of the journal lines of the given months, grouped by month,
// account and sub-account, into the work table temp.MSUM_SIDES: one pass over
// the lines serves the account and the sub-account totals alike. A side
// without an account counts under its code as it stands ("000" or empty).
//
// Each side is read from its month index (CID, DATEYM, account, sub-account,
// amount) in index order, so the groups need no sort. When the months run to
// the company's last month, they are read as one range from the first month
// on, and the groups of other months (lines outside the company's months, if
// any) are dropped afterwards: a line then costs no test of its month, which a
// seek per month pays on every line. Otherwise each month is sought on its own.
//
// One connection reads every month: further connections on threads of their
// own were measured no faster in wall time and cost up to twice the processor
// time.
bool collectSides(const LedgerContext& ctx, const QStringList& months) {
    if (!run(ctx,
             QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS MSUM_SIDES"
                            " (DATEYM TEXT, KOCODE TEXT, HOCODE TEXT, KR INTEGER, KS INTEGER)"),
             {}) ||
        !run(ctx, QStringLiteral("DELETE FROM temp.MSUM_SIDES"), {}))
        return false;
    const std::optional<bool> toTheEnd = monthsRunToTheEnd(ctx, months);
    if (!toTheEnd) return false;
    Params params{ctx.cid};
    QString lines;
    if (*toTheEnd) {
        params << months.first();
        lines = QStringLiteral("CID = ?1 AND DATEYM >= ?2");
    } else {
        for (const QString& m : months) params << m;
        lines = QStringLiteral("CID = ?1 AND DATEYM IN (%1)").arg(numberedParams(2, int(months.size())));
    }
    const QString side = QStringLiteral(
        "SELECT DATEYM, COALESCE(%1KOCODE, ''), COALESCE(%1HOKOCODE, ''), %2 FROM T_SI_MEISAI"
        " WHERE %3 GROUP BY DATEYM, %1KOCODE, %1HOKOCODE");
    if (!run(ctx,
             QStringLiteral("INSERT INTO temp.MSUM_SIDES (DATEYM, KOCODE, HOCODE, KR, KS) ") +
                 side.arg(QStringLiteral("KR"), QStringLiteral("SUM(KRKIN), 0"), lines) +
                 QStringLiteral(" UNION ALL ") +
                 side.arg(QStringLiteral("KS"), QStringLiteral("0, SUM(KSKIN)"), lines),
             params))
        return false;
    if (!*toTheEnd) return true;
    Params listed;
    for (const QString& m : months) listed << m;
    return run(ctx,
               QStringLiteral("DELETE FROM temp.MSUM_SIDES WHERE DATEYM NOT IN (%1)")
                   .arg(numberedParams(1, int(months.size()))),
               listed);
}

// The account rows of the collected months, and a zero opening row for every
// account that occurs in them and has none.
bool msum_to_tukikanjo(const LedgerContext& ctx, const QString& O) {
    if (run(ctx,
            QStringLiteral("INSERT INTO T_TUKIKAN (CID, KANKOCODE, DATEYM, KRTOTAL, KSTOTAL, KRRUI, KSRUI)"
                           " SELECT ?1, KOCODE, DATEYM, SUM(KR), SUM(KS), 0, 0 FROM temp.MSUM_SIDES"
                           " GROUP BY DATEYM, KOCODE"),
            {ctx.cid}) &&
        run(ctx,
            QStringLiteral("INSERT INTO T_TUKIKAN (CID, KANKOCODE, DATEYM, KRTOTAL, KSTOTAL, KRRUI, KSRUI)"
                           " SELECT DISTINCT ?1, KOCODE, ?2, 0, 0, 0, 0 FROM temp.MSUM_SIDES WHERE true"
                           " ON CONFLICT DO NOTHING"),
            {ctx.cid, O}))
        return true;
    warnTable(ctx, QStringLiteral("T_TUKIKAN"), QStringLiteral("msum_to_tukikanjo"));
    return false;
}

// The sub-account rows of the collected months (sides with both an account
// and a sub-account), and their zero opening rows.
bool msum_to_tukihojo(const LedgerContext& ctx, const QString& O) {
    if (run(ctx,
            QStringLiteral(
                "INSERT INTO T_TUKIHOJO (CID, KANKOCODE, HOCODE, DATEYM, KRTOTAL, KSTOTAL, KRRUI, KSRUI)"
                " SELECT ?1, KOCODE, HOCODE, DATEYM, SUM(KR), SUM(KS), 0, 0 FROM temp.MSUM_SIDES"
                " WHERE KOCODE <> '' AND HOCODE <> '' GROUP BY DATEYM, KOCODE, HOCODE"),
            {ctx.cid}) &&
        run(ctx,
            QStringLiteral(
                "INSERT INTO T_TUKIHOJO (CID, KANKOCODE, HOCODE, DATEYM, KRTOTAL, KSTOTAL, KRRUI, KSRUI)"
                " SELECT DISTINCT ?1, KOCODE, HOCODE, ?2, 0, 0, 0, 0 FROM temp.MSUM_SIDES"
                " WHERE KOCODE <> '' AND HOCODE <> '' ON CONFLICT DO NOTHING"),
            {ctx.cid, O}))
        return true;
    warnTable(ctx, QStringLiteral("T_TUKIHOJO"), QStringLiteral("msum_to_tukihojo"));
    return false;
}

// The journal months' lines are read first, then the months' rows replaced.
bool rebuildMonths(const LedgerContext& ctx, const QString& O, const QStringList& months) {
    QStringList journalMonths;
    for (const QString& m : months) {
        if (!isOpeningMonth(m)) journalMonths << m;
    }
    if (!journalMonths.isEmpty() && !collectSides(ctx, journalMonths)) {
        warnTable(ctx, QStringLiteral("T_TUKIKAN"), QStringLiteral("msum_to_tukikanjo"));
        return false;
    }
    if (!deleteMonthRows(ctx, months)) {
        failMain(ctx);
        return false;
    }
    for (const QString& m : months) {
        if (isOpeningMonth(m) && !msum_new_tukidata(ctx, m)) return false;
    }
    if (journalMonths.isEmpty()) return true;
    return msum_to_tukikanjo(ctx, O) && msum_to_tukihojo(ctx, O);
}

// Rows of the total accounts above the opening month are derived; they are
// written again for the month before the target and the target.
bool deleteTotalAccountRows(const LedgerContext& ctx, const QString& O) {
    if (run(ctx,
            QStringLiteral("DELETE FROM T_TUKIKAN WHERE CID = ?1 AND DATEYM > ?2 AND KANKOCODE IN"
                           " (SELECT KOCODE FROM T_KANJO WHERE SYORIKBN = '1' AND SIYOU = 'Y')"),
            {ctx.cid, O}))
        return true;
    failMain(ctx);
    return false;
}

// ---- Running totals

// Running totals of every existing row of the months fromYM..toYM: the window
// sum of the month totals over the key's rows from the opening month on.
// keyColumns partitions the rows (an account, or an account and sub-account).
bool updateRunningTotals(const LedgerContext& ctx, const QString& table, const QString& keyColumns,
                         const QString& fromYM, const QString& toYM) {
    QStringList joins;
    for (const QString& key : keyColumns.split(QStringLiteral(", ")))
        joins << QStringLiteral("%1.%2 = R.%2").arg(table, key);
    return run(ctx,
               QStringLiteral("UPDATE %1 SET KRRUI = R.KR, KSRUI = R.KS FROM (SELECT * FROM"
                              " (SELECT %2, DATEYM, SUM(KRTOTAL) OVER W AS KR, SUM(KSTOTAL) OVER W AS KS"
                              " FROM %1 WHERE CID = ?1 AND DATEYM <= ?3"
                              " WINDOW W AS (PARTITION BY %2 ORDER BY DATEYM ROWS UNBOUNDED PRECEDING))"
                              " WHERE DATEYM >= ?2) AS R"
                              " WHERE %1.CID = ?1 AND %3 AND %1.DATEYM = R.DATEYM")
                   .arg(table, keyColumns, joins.join(QStringLiteral(" AND "))),
               {ctx.cid, fromYM, toYM});
}

bool msum_update_tukikanjo0(const LedgerContext& ctx, const QString& fromYM, const QString& toYM) {
    if (updateRunningTotals(ctx, QStringLiteral("T_TUKIKAN"), QStringLiteral("KANKOCODE"), fromYM, toYM))
        return true;
    warnTable(ctx, QStringLiteral("T_TUKIKANJO"), QStringLiteral("msum_update_tukikanjo0"));
    return false;
}

bool msum_update_tukihojo0(const LedgerContext& ctx, const QString& fromYM, const QString& toYM) {
    if (updateRunningTotals(ctx, QStringLiteral("T_TUKIHOJO"), QStringLiteral("KANKOCODE, HOCODE"), fromYM,
                            toYM))
        return true;
    warnTable(ctx, QStringLiteral("T_TUKIHOJO"), QStringLiteral("msum_update_tukihojo0"));
    return false;
}

// Every account with any row up to T gets a row at T (month totals 0 when it
// had none) whose running totals are the sums over its rows up to T.
bool msum_update_tukikanjo(const LedgerContext& ctx, const QString& T) {
    if (run(ctx,
            QStringLiteral("INSERT INTO T_TUKIKAN (CID, KANKOCODE, DATEYM, KRTOTAL, KSTOTAL, KRRUI, KSRUI)"
                           " SELECT ?1, KANKOCODE, ?2, 0, 0, SUM(KRTOTAL), SUM(KSTOTAL) FROM T_TUKIKAN"
                           " WHERE CID = ?1 AND DATEYM <= ?2 GROUP BY KANKOCODE"
                           " ON CONFLICT (CID, KANKOCODE, DATEYM) DO UPDATE SET KRRUI = excluded.KRRUI,"
                           " KSRUI = excluded.KSRUI"),
            {ctx.cid, T}))
        return true;
    warnTable(ctx, QStringLiteral("T_TUKIKAN"), QStringLiteral("msum_update_tukikanjo"));
    return false;
}

// The same for every sub-account with any row up to T.
bool msum_update_tukihojo(const LedgerContext& ctx, const QString& T) {
    if (run(ctx,
            QStringLiteral(
                "INSERT INTO T_TUKIHOJO (CID, KANKOCODE, HOCODE, DATEYM, KRTOTAL, KSTOTAL, KRRUI, KSRUI)"
                " SELECT ?1, KANKOCODE, HOCODE, ?2, 0, 0, SUM(KRTOTAL), SUM(KSTOTAL) FROM T_TUKIHOJO"
                " WHERE CID = ?1 AND DATEYM <= ?2 GROUP BY KANKOCODE, HOCODE"
                " ON CONFLICT (CID, KANKOCODE, HOCODE, DATEYM) DO UPDATE SET KRRUI = excluded.KRRUI,"
                " KSRUI = excluded.KSRUI"),
            {ctx.cid, T}))
        return true;
    warnTable(ctx, QStringLiteral("T_TUKIHOJO"), QStringLiteral("msum_update_tukihojo"));
    return false;
}

// ---- The summation

// Rows above the opening month whose four amounts are all zero say nothing and
// are removed; 152, 348 and 353 keep theirs. A row whose amounts merely add up
// to zero (an opening balance of -1,000 and a debit of 500) keeps its balance.
bool pruneZeroRows(const LedgerContext& ctx, const QString& O) {
    return run(
        ctx,
        QStringLiteral("DELETE FROM T_TUKIKAN WHERE CID = ?1 AND DATEYM > ?2 AND KRTOTAL = 0 AND KSTOTAL = 0"
                       " AND KRRUI = 0 AND KSRUI = 0 AND KANKOCODE NOT IN (%1)")
            .arg(
                chart::sqlCodes({chart::kLiabilitiesTotal, chart::kNetProfit, chart::kUnappropriatedProfit})),
        {ctx.cid, O});
}

bool recordLastTarget(const LedgerContext& ctx, const QString& T) {
    return run(ctx, QStringLiteral("UPDATE T_TUKISIMECHECK SET DATEYM = ?2 WHERE CID = ?1"), {ctx.cid, T});
}

bool subAccountTargetStep(const LedgerContext& ctx, const QString& O, const QString& T,
                          bool withSubAccountTotals) {
    if (!withSubAccountTotals)
        return UpdateTukiSimebi(ctx, QStringLiteral("Hojo"), QStringLiteral("0"), O, T);
    return msum_update_tukihojo(ctx, T) &&
           UpdateTukiSimebi(ctx, QStringLiteral("Hojo"), QStringLiteral("1"), O, T);
}

bool summarize(const LedgerContext& ctx, const QString& fromYM, const QString& toYM,
               bool withSubAccountTotals) {
    const QString O = openingMonthOf(fromYM);
    const QString& T = toYM;
    QStringList list;
    const int work = msum_check_tukisime(ctx, T, list, withSubAccountTotals);
    if (work < 0) return false;  // its message was shown
    if (work == 0) {
        // Nothing to rebuild; the subsidiary ledger may still need the
        // sub-account running totals at the target.
        if (list.value(0) != QStringLiteral("未処理") || !withSubAccountTotals) return true;
        return msum_update_tukihojo(ctx, T) &&
               UpdateTukiSimebi(ctx, QStringLiteral("Hojo"), QStringLiteral("1"), O, T);
    }

    const QStringList months = listedMonths(list);
    if (!months.isEmpty() && !rebuildMonths(ctx, O, months)) return false;
    if (!deleteTotalAccountRows(ctx, O)) return false;
    // Every running total from the earliest rebuilt month on depends on it.
    // Rows between an earlier, lower target and this one may also be behind
    // (their months stay marked as summed), so every existing row up to the
    // target is brought up to date; there are at most thirteen months of them.
    if (!msum_update_tukikanjo0(ctx, O, T) || !msum_update_tukihojo0(ctx, O, T)) return false;
    if (T != fromYM && !msum_syukei(ctx, fromYM, previousMonth(T))) return false;
    if (!msum_syukei(ctx, T, T) || !msum_misyobunrieki(ctx, O, T) || !msum_update_tukikanjo(ctx, T))
        return false;
    if (!subAccountTargetStep(ctx, O, T, withSubAccountTotals)) return false;
    if (!pruneZeroRows(ctx, O) || !recordLastTarget(ctx, T)) {
        failMain(ctx);
        return false;
    }
    return UpdateTukiSimebi(ctx, QStringLiteral("Kanjo"), QStringLiteral("1"), O, T);
}

}  // namespace

bool msum_main(const LedgerContext& ctx, const QString& fromYM, const QString& toYM,
               bool withSubAccountTotals) {
    if (!ctx.cn || !isMonth(fromYM) || !isMonth(toYM)) {
        failMain(ctx);
        return false;
    }
    platform::Transaction sp(*ctx.cn);
    if (!sp.started()) {
        failMain(ctx);
        return false;
    }
    if (!summarize(ctx, fromYM, toYM, withSubAccountTotals)) return false;  // rolled back by sp
    if (!sp.commit()) {
        failMain(ctx);
        return false;
    }
    return true;
}

// ---- Total accounts

namespace {

bool syukeiFailed(const LedgerContext& ctx) {
    warnTable(ctx, QStringLiteral("T_TUKIKAN"), QStringLiteral("msum_syukei"));
    return false;
}

// First level: the posting accounts in use with rows in the range, summed per
// total account. Returns the number of total-account rows written, or -1.
int rollUpPostingAccounts(const LedgerContext& ctx, const QString& fromYM, const QString& toYM,
                          bool opening) {
    if (!run(ctx,
             QStringLiteral(
                 "INSERT INTO T_TUKIKAN (CID, KANKOCODE, DATEYM, KRTOTAL, KSTOTAL, KRRUI, KSRUI)"
                 " SELECT ?1, K.TOCODE, ?3, SUM(T.KRTOTAL), SUM(T.KSTOTAL),"
                 " CASE WHEN ?4 THEN SUM(T.KRTOTAL) ELSE 0 END, CASE WHEN ?4 THEN SUM(T.KSTOTAL) ELSE 0 END"
                 " FROM T_KANJO K JOIN T_TUKIKAN T ON K.KOCODE = T.KANKOCODE"
                 " WHERE T.CID = ?1 AND T.DATEYM BETWEEN ?2 AND ?3 AND K.SIYOU = 'Y' AND K.SYORIKBN = '0'"
                 " GROUP BY K.TOCODE"
                 " ON CONFLICT (CID, KANKOCODE, DATEYM) DO UPDATE SET KRTOTAL = excluded.KRTOTAL,"
                 " KSTOTAL = excluded.KSTOTAL, KRRUI = excluded.KRRUI, KSRUI = excluded.KSRUI"),
             {ctx.cid, fromYM, toYM, opening}))
        return -1;
    return ctx.cn->changes();
}

// Second level: total accounts in use whose own total account is above "003"
// add their sums into it. Targets are handled in ascending order, so a target
// that itself rolls up into a higher code carries what the lower levels added
// into it.
bool rollUpTotalAccounts(const LedgerContext& ctx, const QString& fromYM, const QString& toYM, bool opening) {
    const auto targets = ctx.cn->query(
        QStringLiteral(
            "SELECT DISTINCT TOCODE FROM T_KANJO WHERE SYORIKBN = '1' AND TOCODE > %1 AND SIYOU = 'Y'"
            " ORDER BY TOCODE")
            .arg(chart::sqlCode(chart::kRollUpFloor)));
    if (!targets) return false;
    for (const auto& target : *targets) {
        if (!run(
                ctx,
                QStringLiteral(
                    "INSERT INTO T_TUKIKAN (CID, KANKOCODE, DATEYM, KRTOTAL, KSTOTAL, KRRUI, KSRUI)"
                    " SELECT ?1, ?4, ?3, A, B, CASE WHEN ?5 THEN A ELSE 0 END, CASE WHEN ?5 THEN B ELSE 0 END"
                    " FROM (SELECT COALESCE(SUM(T.KRTOTAL), 0) AS A, COALESCE(SUM(T.KSTOTAL), 0) AS B"
                    " FROM T_KANJO K LEFT JOIN T_TUKIKAN T ON T.CID = ?1 AND T.KANKOCODE = K.KOCODE"
                    " AND T.DATEYM BETWEEN ?2 AND ?3"
                    " WHERE K.SYORIKBN = '1' AND K.SIYOU = 'Y' AND K.TOCODE = ?4) WHERE true"
                    " ON CONFLICT (CID, KANKOCODE, DATEYM) DO UPDATE SET"
                    " KRTOTAL = KRTOTAL + excluded.KRTOTAL, KSTOTAL = KSTOTAL + excluded.KSTOTAL,"
                    " KRRUI = CASE WHEN ?5 THEN KRTOTAL + excluded.KRTOTAL ELSE KRRUI END,"
                    " KSRUI = CASE WHEN ?5 THEN KSTOTAL + excluded.KSTOTAL ELSE KSRUI END"),
                {ctx.cid, fromYM, toYM, target.text(0), opening}))
            return false;
    }
    return true;
}

}  // namespace

bool msum_syukei(const LedgerContext& ctx, const QString& fromYM, const QString& toYM) {
    if (!ctx.cn) return syukeiFailed(ctx);
    platform::Transaction sp(*ctx.cn);
    if (!sp.started()) return syukeiFailed(ctx);
    const bool opening = isOpeningMonth(toYM);
    const int written = rollUpPostingAccounts(ctx, fromYM, toYM, opening);
    if (written < 0) return syukeiFailed(ctx);
    if (written > 0 && !rollUpTotalAccounts(ctx, fromYM, toYM, opening)) return syukeiFailed(ctx);
    return sp.commit() || syukeiFailed(ctx);
}

// ---- Profit carry

bool msum_misyobunrieki(const LedgerContext& ctx, const QString& openingYM, const QString& toYM) {
    auto failed = [&ctx] {
        warnTable(ctx, QStringLiteral("T_TUKIKAN"), QStringLiteral("msum_misyobunrieki"));
        return false;
    };
    if (!ctx.cn) return failed();
    platform::Transaction sp(*ctx.cn);
    if (!sp.started()) return failed();

    // Per month of 113: m (net debit of 113), v (net credit of 176), u and w
    // (running totals of 171), and the month's profit amounts DA (debit, when
    // v >= m) and CB (credit).
    const QString months =
        QStringLiteral(
            "WITH P AS (SELECT A.DATEYM AS D, A.KRTOTAL - A.KSTOTAL AS M,"
            " COALESCE((SELECT V.KSTOTAL - V.KRTOTAL FROM T_TUKIKAN V"
            " WHERE V.CID = ?1 AND V.KANKOCODE = %1 AND V.DATEYM = A.DATEYM), 0) AS V,"
            " COALESCE((SELECT U.KRRUI FROM T_TUKIKAN U"
            " WHERE U.CID = ?1 AND U.KANKOCODE = %2 AND U.DATEYM = A.DATEYM), 0) AS U,"
            " COALESCE((SELECT U.KSRUI FROM T_TUKIKAN U"
            " WHERE U.CID = ?1 AND U.KANKOCODE = %2 AND U.DATEYM = A.DATEYM), 0) AS W"
            " FROM T_TUKIKAN A WHERE A.CID = ?1 AND A.KANKOCODE = %3 AND A.DATEYM BETWEEN ?2 AND ?3),"
            " Q AS (SELECT D, CASE WHEN V >= M THEN V - M ELSE 0 END AS DA, CASE WHEN V >= M THEN 0 ELSE M - "
            "V "
            "END AS CB,"
            " U, W, substr(D, 6, 2) = '00' AS OPENING FROM P) ")
            .arg(chart::sqlCode(chart::kLiabilitiesAndCapitalTotal),
                 chart::sqlCode(chart::kProfitBroughtForward), chart::sqlCode(chart::kAssetsTotal));
    const QString insert =
        QStringLiteral("INSERT INTO T_TUKIKAN (CID, KANKOCODE, DATEYM, KRTOTAL, KSTOTAL, KRRUI, KSRUI) ");
    const Params params{ctx.cid, openingYM, toYM};

    // 353: the month's profit; in the opening month with 171's running totals.
    const bool ok =
        run(ctx,
            months + insert +
                QStringLiteral(
                    "SELECT ?1, %1, D, DD, CC, DD, CC FROM (SELECT D,"
                    " DA + CASE WHEN OPENING THEN U ELSE 0 END AS DD,"
                    " CB + CASE WHEN OPENING THEN W ELSE 0 END AS CC FROM Q) WHERE true"
                    " ON CONFLICT (CID, KANKOCODE, DATEYM) DO UPDATE SET KRTOTAL = excluded.KRTOTAL,"
                    " KSTOTAL = excluded.KSTOTAL, KRRUI = excluded.KRRUI, KSRUI = excluded.KSRUI")
                    .arg(chart::sqlCode(chart::kUnappropriatedProfit)),
            params) &&
        // 171's opening row: its running totals in all four amounts.
        run(ctx,
            months + insert +
                QStringLiteral(
                    "SELECT ?1, %1, D, U, W, U, W FROM Q WHERE OPENING"
                    " ON CONFLICT (CID, KANKOCODE, DATEYM) DO UPDATE SET KRTOTAL = excluded.KRTOTAL,"
                    " KSTOTAL = excluded.KSTOTAL, KRRUI = excluded.KRRUI, KSRUI = excluded.KSRUI")
                    .arg(chart::sqlCode(chart::kProfitBroughtForward)),
            params) &&
        // 348: the month's profit; an existing row keeps its running totals.
        run(ctx,
            months + insert +
                QStringLiteral(
                    "SELECT ?1, %1, D, DA, CB, 0, 0 FROM Q WHERE NOT OPENING"
                    " ON CONFLICT (CID, KANKOCODE, DATEYM) DO UPDATE SET KRTOTAL = excluded.KRTOTAL,"
                    " KSTOTAL = excluded.KSTOTAL")
                    .arg(chart::sqlCode(chart::kNetProfit)),
            params) &&
        // A target month without a 348 row of its own (no journal line up to
        // it: a year of openings only, the months before its first line) gets
        // one of zeros, as every month with lines has one; the running totals
        // that follow give it the profit of the months before, if any.
        run(ctx,
            insert + QStringLiteral("SELECT ?1, %1, ?3, 0, 0, 0, 0 WHERE substr(?3, 6, 2) <> '00'"
                                    " ON CONFLICT (CID, KANKOCODE, DATEYM) DO NOTHING")
                         .arg(chart::sqlCode(chart::kNetProfit)),
            params);
    if (!ok) return failed();
    return sp.commit() || failed();
}
