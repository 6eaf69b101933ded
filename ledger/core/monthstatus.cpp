/*
 * Keeps the month status of the context's company and decides which months a monthly summation
 * must rebuild. SetTukisimeData empties T_TUKISIME and T_TUKISIMECHECK for the company, then
 * writes the opening month and the period's months, each with both flags "0". UpdateTukiSimebi
 * changes one flag over a range of months. msum_check_tukisime reads the status in a fixed order:
 * unsummed account months first, then the last summed month in T_TUKISIMECHECK, then the
 * sub-account flags. Each failure goes through a helper that tells the context its warning and
 * returns the caller's failure value.
 */
#include "ledger/core/monthstatus.h"

#include <QDate>

#include "kernel/values.h"
#include "ledger/core/rowwriters.h"
#include "platform/clock.h"

namespace {

// Twelve fiscal months plus the opening month "yyyy/00": the most rows SetTukisimeData writes, and
// so the most that a query up to the target month can return.
constexpr int kMonthListSize = 13;
constexpr int kStatusMonths = 12;

bool failSetTukisime(const LedgerContext& ctx) {
    ctx.fail(QStringLiteral("月次締用データのアクセス中にエラーが発生した(SetTukisimeData)。"));
    return false;
}

bool failUpdate(const LedgerContext& ctx) {
    ctx.fail(QStringLiteral("T_TUKISIMEテーブルのアクセス中にエラーが発生しました(UpdateTukiSimebi)。"));
    return false;
}

// Returns -1, msum_check_tukisime's failure value, so that each failing step can end with return
// failCheck(ctx).
int failCheck(const LedgerContext& ctx) {
    ctx.fail(QStringLiteral("T_TUKISIMEテーブルのアクセス中にエラーが発生した(msum_check_tukisime)。"));
    return -1;
}

QString today() {
    return platform::Clock::today().toString(QStringLiteral("yyyy/MM/dd"));
}

// Both flags "0" mark the month as needing summation. On failure WriteRow has already told its own
// message.
bool writeStatusRow(const LedgerContext& ctx, const QString& month, const QString& day) {
    WriterRow v(WriteTukisimeTable);
    v.set("CID", ctx.cid)
        .set("DATEYM", month)
        .set("SYORIFLG", QStringLiteral("0"))
        .set("SYORIFLGH", QStringLiteral("0"))
        .set("SYORIDAY", day);
    return WriteRow(ctx, v, QStringLiteral("T_TUKISIME"));
}

// Copies the months of a query into the caller's list; false when they do
// not fit its 13 entries.
bool fillMonthList(const platform::Rows& rows, QStringList& months) {
    // Checked before any padding, so a result that is too long leaves months untouched.
    if (int(rows.size()) > kMonthListSize) return false;
    while (months.size() < kMonthListSize) months.append(QString());
    // Entries after the returned rows keep their old text. For example, three rows fill
    // months[0..2] and leave months[3..12] as they were.
    for (int i = 0; i < int(rows.size()); ++i) months[i] = rows[i].text(0);
    return true;
}

}  // namespace

std::optional<QString> NextMonth(const QString& ym) {
    // For example, "2003/12" becomes 2003/12/01 and then "2004/01". The size check refuses
    // "2003/12/05", whose first seven characters would still parse. The opening month "2003/00" is
    // no valid date, so it gives nullopt.
    const QDate first = QDate::fromString(ym.left(7) + QStringLiteral("/01"), QStringLiteral("yyyy/MM/dd"));
    if (ym.size() != 7 || !first.isValid()) return std::nullopt;
    return first.addMonths(1).toString(QStringLiteral("yyyy/MM"));
}

bool SetTukisimeData(const LedgerContext& ctx, const QString& startYM, const QString& endYM) {
    if (!ctx.cn) return failSetTukisime(ctx);
    platform::Connection& cn = *ctx.cn;
    const QString& cid = ctx.cid;
    // Both tables are cleared first, so that months of an earlier period do not survive the
    // rebuild.
    if (!cn.exec(QStringLiteral("DELETE FROM T_TUKISIME WHERE CID = ?"), {cid})) return failSetTukisime(ctx);
    if (!cn.exec(QStringLiteral("DELETE FROM T_TUKISIMECHECK WHERE CID = ?"), {cid}))
        return failSetTukisime(ctx);

    // For example, startYM "2003/04" gives "2003/00", which sorts as text before "2003/01".
    const QString opening = startYM.left(4) + QStringLiteral("/00");
    if (!cn.exec(QStringLiteral("INSERT INTO T_TUKISIMECHECK VALUES(?, ?)"), {Trim(cid), Trim(opening)})) {
        return failSetTukisime(ctx);
    }
    // One date for every row of the call.
    const QString day = today();
    // A failed row write has told its own message; the caller rolls back.
    if (!writeStatusRow(ctx, opening, day)) return false;

    QString month = startYM;
    // The month is written before the bound is checked, so startYM is written even when it lies
    // after endYM. For "2003/04".."2004/03", all twelve rows are written. A period longer than
    // twelve months is cut off after its twelfth month.
    for (int i = 0; i < kStatusMonths; ++i) {
        if (!writeStatusRow(ctx, month, day)) return false;
        const std::optional<QString> next = NextMonth(month);
        // A malformed startYM such as "2003/4" fails here, after its row was written; the caller's
        // rollback removes that row.
        if (!next) return failSetTukisime(ctx);
        month = *next;
        if (month > endYM) break;
    }
    return true;
}

bool UpdateTukiSimebi(const LedgerContext& ctx, const QString& kind, const QString& flag,
                      const QString& fromYM, const QString& toYM) {
    if (!ctx.cn) return failUpdate(ctx);
    const QString sql = kind == QStringLiteral("Kanjo")
                            ? QStringLiteral(
                                  "UPDATE T_TUKISIME SET SYORIFLG = ?, SYORIDAY = ? "
                                  "WHERE CID = ? AND DATEYM BETWEEN ? AND ?")
                            : QStringLiteral(
                                  "UPDATE T_TUKISIME SET SYORIFLGH = ?, SYORIDAY = ? "
                                  "WHERE CID = ? AND DATEYM BETWEEN ? AND ?");
    if (!ctx.cn->exec(sql, {flag, today(), ctx.cid, fromYM, toYM})) return failUpdate(ctx);
    return true;
}

int msum_check_tukisime(const LedgerContext& ctx, const QString& targetYM, QStringList& months,
                        bool subAccountLedger) {
    if (!ctx.cn) return failCheck(ctx);
    platform::Connection& cn = *ctx.cn;
    const QString& cid = ctx.cid;

    // The opening month "yyyy/00" sorts before every month of its year, so it is included whenever
    // its flag is "0".
    const auto marked = cn.query(QStringLiteral("SELECT DATEYM FROM T_TUKISIME WHERE CID = ? AND DATEYM <= ? "
                                                "AND SYORIFLG = '0' ORDER BY DATEYM"),
                                 {cid, targetYM});
    if (!marked) return failCheck(ctx);
    if (!marked->empty()) return fillMonthList(*marked, months) ? 1 : failCheck(ctx);

    // A marker for a different month means the last summation had another target, so every month
    // up to the target is summed again.
    const auto lastTarget = cn.query(
        QStringLiteral("SELECT CID FROM T_TUKISIMECHECK WHERE CID = ? AND DATEYM = ?"), {cid, targetYM});
    if (!lastTarget) return failCheck(ctx);
    if (lastTarget->empty()) {
        // The last summation was for another month: every month up to T.
        const auto all = cn.query(
            QStringLiteral("SELECT DATEYM FROM T_TUKISIME WHERE CID = ? AND DATEYM <= ? ORDER BY DATEYM"),
            {cid, targetYM});
        if (!all) return failCheck(ctx);
        return fillMonthList(*all, months) ? 1 : failCheck(ctx);
    }

    // This check is reached only when no account month needs summing. The padding makes sure
    // months[0] exists before the marker is written.
    if (subAccountLedger) {
        const auto subMarked =
            cn.query(QStringLiteral("SELECT DATEYM FROM T_TUKISIME WHERE CID = ? AND DATEYM <= ? "
                                    "AND SYORIFLGH = '0' ORDER BY DATEYM"),
                     {cid, targetYM});
        if (!subMarked) return failCheck(ctx);
        if (!subMarked->empty()) {
            while (months.size() < kMonthListSize) months.append(QString());
            months[0] = QStringLiteral("未処理");
        }
    }
    // 0 is returned even when the sub-account marker was set. Callers must look at months[0] to
    // see it.
    return 0;
}
