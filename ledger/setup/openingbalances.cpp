/*
 * Reads and stores the company's opening balances, keeping the working chart T_KANJO and the
 * company's T_KISYUZAN rows in step. Each write function opens a Transaction and commits only
 * after every statement succeeded, returning before commit otherwise. Changes that can move the
 * cash account's opening balance end in update_siwake. It reads that balance back and hands it to
 * UpdateSiwakeZandaka, so it must run inside the caller's transaction, after the balance
 * statements, to see the new value. The read functions differ mainly in whether a failure tells a
 * message.
 */
#include "ledger/setup/openingbalances.h"

#include "kernel/values.h"
#include "ledger/core/chartcodes.h"
#include "ledger/core/monthstatus.h"
#include "ledger/core/period.h"
#include "ledger/core/vouchers.h"
#include "platform/connection.h"

namespace {

QVariant amount(Currency c) {
    return QVariant::fromValue(c);
}

const QString kClearFailure = QStringLiteral("データベースのアクセス中にエラーが発生しました(cmdClear_Click)。");
const QString kLeaveFailure = QStringLiteral("勘定科目マスタのアクセス中にエラーが発生しました(unload_form)。");

const QString kOpeningCashAccount = QString::fromLatin1(chart::kCash);

}  // namespace

// The stored opening cash carried into the day vouchers from the fiscal
// start of WK_COMPANY, inside the caller's transaction. False after a message.
static bool carryCash(const LedgerContext& ctx) {
    // The fiscal start comes from CurrentPeriod, not from the caller, and a period that cannot be
    // read tells the update_siwake message.
    const PeriodRead period = CurrentPeriod(ctx);
    if (!period.period) {
        ctx.fail(QStringLiteral("T_SIWAKEのアクセス中にエラーが発生しました(update_siwake)。"));
        return false;
    }
    return update_siwake(ctx, period.period->kisyu);
}

// Lists only accounts with SYORIKBN '0' and SIYOU 'Y' below the balance-sheet bound, ordered by
// KOCODE. KMCODE and KANNAME are trimmed; KOCODE is kept as stored.
std::optional<std::vector<KisyuzanAccount>> KisyuzanAccounts(const LedgerContext& ctx) {
    if (!ctx.cn) return std::nullopt;
    const auto rows =
        ctx.cn->query(QStringLiteral("SELECT KOCODE, KMCODE, KANNAME, TAIKBN, KISYUZAN FROM T_KANJO"
                                     " WHERE KOCODE < ? AND SYORIKBN = '0' AND SIYOU = 'Y' ORDER BY KOCODE"),
                      {QString::fromLatin1(chart::kBalanceSheetBound)});
    if (!rows) return std::nullopt;
    std::vector<KisyuzanAccount> accounts;
    accounts.reserve(rows->size());
    for (const platform::Row& r : *rows) {
        accounts.push_back({r.text("KOCODE"), Trim(r.text("KMCODE")), Trim(r.text("KANNAME")), r.text("TAIKBN"),
                            r.currency("KISYUZAN")});
    }
    return accounts;
}

// Three reads must each succeed and find a row: the current period, the company's KANCNG, and one
// T_KISYUZAN row. Only a KANCNG that parses as 1 turns kancng on, so text such as "Y" reads as
// off.
std::optional<KisyuzanSetting> ReadKisyuzanSetting(const LedgerContext& ctx) {
    if (!ctx.cn) return std::nullopt;
    const PeriodRead period = CurrentPeriod(ctx);
    if (!period.period) return std::nullopt;
    const auto kancng =
        ctx.cn->queryOne(QStringLiteral("SELECT KANCNG FROM T_COMP_MAIN WHERE CID = ?"), {ctx.cid});
    if (!kancng || kancng->size() == 0) return std::nullopt;
    const auto rate = ctx.cn->queryOne(
        QStringLiteral("SELECT RATE FROM T_KISYUZAN WHERE CID = ? ORDER BY KOCODE LIMIT 1"), {ctx.cid});
    if (!rate || rate->size() == 0) return std::nullopt;
    KisyuzanSetting setting;
    setting.kisyu = period.period->kisyu;
    setting.kancng = Trim(kancng->text("KANCNG")).toInt() == 1;
    setting.rate = rate->real("RATE");
    return setting;
}

// Sums over every KOCODE, not only the grid's, leaving out accounts with an empty KMCODE and the
// three excluded codes. A missing connection counts as a failed read and tells the same message.
std::optional<Currency> total_Kisyuzan(const LedgerContext& ctx, const QString& side) {
    std::optional<QVariant> total;
    if (ctx.cn) {
        total = ctx.cn->scalar(
            QStringLiteral("SELECT SUM(KISYUZAN) AS TOTAL_ZAN FROM T_KANJO WHERE KMCODE <> ''"
                           " AND KOCODE NOT IN (?, ?, ?) AND SYORIKBN = '0' AND TAIKBN = ?"
                           " AND SIYOU = 'Y'"),
            {QString::fromLatin1(chart::kMaterialsSubtotal), QString::fromLatin1(chart::kCostOfSalesSubtotal),
             QString::fromLatin1(chart::kRetiredCode362), side});
    }
    if (!total) {
        ctx.fail(QStringLiteral("勘定科目マスタのアクセス中にエラーが発生しました(total_Kisyuzan)。"));
        return std::nullopt;
    }
    return Currency::fromVariant(*total);
}

Result<KisyuzanTotals> ReadKisyuzanTotals(const LedgerContext& ctx) {
    const auto debit = total_Kisyuzan(ctx, QStringLiteral("0"));
    if (!debit) return ctx.failed<KisyuzanTotals>();
    const auto credit = total_Kisyuzan(ctx, QStringLiteral("1"));
    if (!credit) return ctx.failed<KisyuzanTotals>();
    return ctx.result(KisyuzanTotals{*debit, *credit});
}

// Each UPDATE must touch exactly one row. Zero rows means the account is missing from that table,
// and the save fails before commit, so the two tables are not left holding different values.
Result<Done> SaveKisyuzan(const LedgerContext& ctx, const QString& kocode, Currency value) {
    const auto fail = [&ctx] {
        ctx.fail(QStringLiteral("勘定科目テーブルのアクセス中にエラーが発生しました(spdSS_Change)。"));
        return ctx.failed();
    };
    if (!ctx.cn) return fail();
    platform::Connection& cn = *ctx.cn;
    platform::Transaction tx(cn);
    if (!tx.started()) return fail();
    if (!cn.exec(QStringLiteral("UPDATE T_KISYUZAN SET KISYUZAN = ? WHERE CID = ? AND KOCODE = ?"),
                 {amount(value), ctx.cid, kocode}) ||
        cn.changes() != 1)
        return fail();
    if (!cn.exec(QStringLiteral("UPDATE T_KANJO SET KISYUZAN = ? WHERE KOCODE = ?"),
                 {amount(value), kocode}) ||
        cn.changes() != 1)
        return fail();
    // The day vouchers' cash chain follows the opening cash in the same
    // commit, so that no end of the program in between leaves them apart.
    if (kocode == kOpeningCashAccount && !carryCash(ctx)) return ctx.failed();
    return tx.commit() ? ctx.done() : fail();
}

std::optional<Currency> StoredKisyuzan(const LedgerContext& ctx, const QString& kocode) {
    if (!ctx.cn) return std::nullopt;
    const auto v = ctx.cn->scalar(QStringLiteral("SELECT KISYUZAN FROM T_KANJO WHERE KOCODE = ?"), {kocode});
    if (!v) return std::nullopt;
    return Currency::fromVariant(*v);
}

// Any sub-account of the company under an account with HOJOSET 'Y' blocks the clear, whatever its
// balance. The first by account code, then sub-account code, is named.
Result<std::optional<QString>> ClearBlockingAccount(const LedgerContext& ctx) {
    std::optional<platform::Row> row;
    if (ctx.cn) {
        row = ctx.cn->queryOne(
            QStringLiteral("SELECT K.KANNAME FROM T_KANJO K, T_HOJOKAMOKU H WHERE H.KANKOCODE = K.KOCODE"
                           " AND K.HOJOSET = 'Y' AND H.CID = ? AND K.SIYOU = 'Y'"
                           " ORDER BY K.KOCODE, H.HOKOCODE LIMIT 1"),
            {ctx.cid});
    }
    if (!row) {
        ctx.fail(kClearFailure);
        return ctx.failed<std::optional<QString>>();
    }
    if (row->size() == 0) return ctx.result(std::optional<QString>());
    return ctx.result(std::optional<QString>(row->text("KANNAME")));
}

QString ClearRefusalText(const QString& kanName) {
    return kanName + QStringLiteral("の補助科目に期首残高が設定されていますのでクリアできません");
}

// Zeroes every T_KANJO row with no CID filter, but only this company's T_KISYUZAN rows. It then
// carries the zero cash balance before commit.
Result<Done> ClearKisyuzan(const LedgerContext& ctx) {
    const auto fail = [&ctx] {
        ctx.fail(kClearFailure);
        return ctx.failed();
    };
    if (!ctx.cn) return fail();
    platform::Transaction tx(*ctx.cn);
    if (!tx.started()) return fail();
    if (!ctx.cn->exec(QStringLiteral("UPDATE T_KANJO SET KISYUZAN = 0"))) return fail();
    if (!ctx.cn->exec(QStringLiteral("UPDATE T_KISYUZAN SET KISYUZAN = 0 WHERE CID = ?"), {ctx.cid}))
        return fail();
    if (!carryCash(ctx)) return ctx.failed();
    return tx.commit() ? ctx.done() : fail();
}

// HAVING skips accounts whose sub-accounts sum to 0. For example, an account of 500 with
// sub-accounts of 200 and 200 (sum 400) is reported, while one whose sub-accounts are 0 and 0 is
// not.
Result<std::optional<SubAccountMismatch>> FindSubAccountMismatch(const LedgerContext& ctx) {
    std::optional<platform::Row> row;
    if (ctx.cn) {
        row = ctx.cn->queryOne(
            QStringLiteral(
                "SELECT K.KANNAME, K.KISYUZAN, SUM(H.KISYUZAN) AS TOTAL_HOJOKISYU"
                " FROM T_KANJO K, T_HOJOKAMOKU H WHERE H.CID = ? AND K.SIYOU = 'Y'"
                " AND K.HOJOSET = 'Y' AND K.KOCODE = H.KANKOCODE GROUP BY K.KOCODE, K.KANNAME, K.KISYUZAN"
                " HAVING SUM(H.KISYUZAN) <> 0 AND SUM(H.KISYUZAN) <> K.KISYUZAN"
                " ORDER BY K.KOCODE LIMIT 1"),
            {ctx.cid});
    }
    if (!row) {
        ctx.fail(kLeaveFailure);
        return ctx.failed<std::optional<SubAccountMismatch>>();
    }
    if (row->size() == 0) return ctx.result(std::optional<SubAccountMismatch>());
    return ctx.result(std::optional<SubAccountMismatch>(SubAccountMismatch{
        row->text("KANNAME"), row->currency("KISYUZAN"), row->currency("TOTAL_HOJOKISYU")}));
}

QString SubAccountMismatchText(const SubAccountMismatch& m) {
    return m.kanName + QStringLiteral(" の期首残高が補助科目の期首残高と一致しません\r\n\r\n補助科目の期首残高の合計は ") +
           m.total.toText() + QStringLiteral(" です。");
}

// ?1 and ?2 are numbered placeholders, so the CID and account code are bound once and reused in
// both subqueries; the final 0 covers an account missing from both tables.
bool update_siwake(const LedgerContext& ctx, const QString& fiscalStart) {
    std::optional<QVariant> cash;
    if (ctx.cn) {
        // A company without an opening-balance row of the cash account opens
        // at the chart's opening, which the summation takes.
        cash = ctx.cn->scalar(
            QStringLiteral("SELECT COALESCE((SELECT KISYUZAN FROM T_KISYUZAN WHERE CID = ?1 AND KOCODE = ?2),"
                           " (SELECT KISYUZAN FROM T_KANJO WHERE KOCODE = ?2), 0)"),
            {ctx.cid, kOpeningCashAccount});
    }
    if (!cash) {
        ctx.fail(QStringLiteral("T_SIWAKEのアクセス中にエラーが発生しました(update_siwake)。"));
        return false;
    }
    return UpdateSiwakeZandaka(ctx, fiscalStart, Currency::fromVariant(*cash), ZandakaMode::OpeningBalance);
}

// The rate is written on every call, while the cash carry and the month marks run only when
// changed is true.
Result<Done> SaveKisyuzanOnLeaving(const LedgerContext& ctx, const QString& fiscalStart, bool changed,
                                   double rate) {
    const auto fail = [&ctx] {
        ctx.fail(kLeaveFailure);
        return ctx.failed();
    };
    if (!ctx.cn) return fail();
    platform::Transaction tx(*ctx.cn);
    if (!tx.started()) return fail();
    if (changed) {
        // The first four characters of a "yyyy/mm/dd" start plus "/00" give "yyyy/00", passed as
        // both the first and the last month to mark.
        const QString month = fiscalStart.left(4) + QStringLiteral("/00");
        if (!update_siwake(ctx, fiscalStart)) return ctx.failed();
        if (!UpdateTukiSimebi(ctx, QStringLiteral("Kanjo"), QStringLiteral("0"), month, month))
            return ctx.failed();
        if (!UpdateTukiSimebi(ctx, QStringLiteral("Hojo"), QStringLiteral("0"), month, month))
            return ctx.failed();
    }
    if (!ctx.cn->exec(QStringLiteral("UPDATE T_KISYUZAN SET RATE = ? WHERE CID = ?"), {rate, ctx.cid}) ||
        !tx.commit())
        return fail();
    return ctx.done();
}
