/*
 * Turns one payroll month's sums into journal lines against the payroll clearing account and posts
 * them. LoadPayrollChoices reads what the choosing screen offers: the period ends, the company's
 * SIINLDAY, the month list and the deposit accounts. PayrollImportLines makes one line per nonzero
 * figure, with the net pay last. PayrollAlreadyImported looks for an earlier import by the
 * description prefix on the pay day. PostPayrollImport then posts the lines, marks a cash voucher
 * and calls UpdateTukiSimebi for the pay month, all in one transaction that either commits whole
 * or leaves nothing.
 */
#include "ledger/exchange/payrollimport.h"

#include "ledger/core/chartcodes.h"
#include "ledger/core/monthstatus.h"
#include "ledger/core/period.h"
#include "platform/connection.h"

namespace {

// Counter account of every line built here, and the account PayrollAlreadyImported looks for.
const QString kClearing = QString::fromLatin1(chart::kPayrollClearing);
const QString kPayrollCash = QString::fromLatin1(chart::kCash);

enum class Side { Debit, Credit };

struct Posting {
    Currency amount;
    QString text;     // after the month label
    QString account;
    Side side;        // the account's side for a positive amount
};

// The magnitude of a figure; lineOf writes it as the amount, the sign having chosen the side.
Currency absolute(Currency c) {
    return c.raw() < 0 ? -c : c;
}

// Direction "0" is debit and "1" is credit; a Credit posting of -500 gives onDebit = false != true
// = true, so direction "0" with amount 500.
ImportLine lineOf(const Posting& p, const PayrollChoice& choice) {
    // A negative figure is the reverse movement: the same amount, sides swapped.
    const bool onDebit = (p.side == Side::Debit) != (p.amount.raw() < 0);
    ImportLine line;
    line.date = choice.payDate;
    line.description = choice.monthLabel + p.text;
    line.amount = absolute(p.amount).toText();
    line.account = p.account;
    line.counter = kClearing;
    line.direction = onDebit ? QStringLiteral("0") : QStringLiteral("1");
    return line;
}

}  // namespace

std::optional<PayrollChoices> LoadPayrollChoices(const LedgerContext& ctx, QString* error) {
    // Error gets the connection's last error code and message, or an empty DbError's when there is
    // no connection.
    auto fail = [&]() -> std::optional<PayrollChoices> {
        if (error) {
            const platform::DbError e = ctx.cn ? ctx.cn->lastError() : platform::DbError{};
            *error = QStringLiteral("%1 %2").arg(e.code).arg(e.message);
        }
        return std::nullopt;
    };
    if (!ctx.cn) return fail();
    const PeriodRead period = CurrentPeriod(ctx);
    if (!period.period) return fail();
    const auto company = ctx.cn->queryOne(QStringLiteral("SELECT SIINLDAY FROM WK_COMPANY"));
    // A WK_COMPANY without a row fails, just like a failed query.
    if (!company || company->size() == 0) return fail();
    PayrollChoices c;
    c.kisyu = period.period->kisyu.trimmed();
    c.kimatu = period.period->kimatu.trimmed();
    c.siinlday = company->text("SIINLDAY").trimmed();

    // Months up to the closing one: INYM "yyyy/mm" against KIMATU
    // "yyyy/mm/dd" as text lets the closing month itself through.
    const auto months = ctx.cn->query(
        QStringLiteral("SELECT INYM, OUTYM FROM T_DAY_INPUT WHERE CID = ? AND INYM <= ? ORDER BY INYM"),
        {ctx.cid, c.kimatu});
    if (!months) return fail();
    for (const platform::Row& r : *months) {
        const QString inym = r.text(0).trimmed();
        // Each month is kept as (OUTYM label, INYM without the slash), e.g. "2003/04" gives
        // "200304".
        c.months.push_back({r.text(1).trimmed(), inym.left(4) + inym.right(2)});
    }

    // Bank choices are the active accounts (SIYOU 'Y', SYORIKBN '0') whose KOCODE lies in the
    // ordinary-deposit range and whose KMCODE is not blank, in KMCODE order.
    const auto banks = ctx.cn->query(
        QStringLiteral("SELECT KANNAME, KOCODE FROM T_KANJO WHERE SYORIKBN = '0' AND KOCODE BETWEEN ? AND ?"
                       " AND TRIM(COALESCE(KMCODE, '')) <> '' AND SIYOU = 'Y' ORDER BY KMCODE"),
        {QString::fromLatin1(chart::kOrdinaryDeposits.first),
         QString::fromLatin1(chart::kOrdinaryDeposits.last)});
    if (!banks) return fail();
    for (const platform::Row& r : *banks) c.banks.push_back({r.text(0).trimmed(), r.text(1).trimmed()});
    return c;
}

// True only when every one of the ten figures is zero.
bool PayrollSums::allZero() const {
    for (const Currency& c : {kyuyo, yhosyu, health, nenkin, koyohoken, tax, simizei, tukinteate, nentyomoney, skojyo})
        if (!c.isZero()) return false;
    return true;
}

// Example: kyuyo 300000, tukinteate 10000, health 15000 and tax 8000 give 300000 + 10000 - 15000 -
// 8000 = 287000.
Currency PayrollNetPay(const PayrollSums& s) {
    return s.kyuyo + s.yhosyu + s.tukinteate + s.nentyomoney - s.health - s.nenkin - s.koyohoken - s.tax -
           s.simizei - s.skojyo;
}

QString PayrollKindText(PayrollKind kind) {
    return kind == PayrollKind::Salary ? QStringLiteral("給与") : QStringLiteral("賞与");
}

std::vector<ImportLine> PayrollImportLines(const PayrollSums& s, const PayrollChoice& choice) {
    const QString kind = PayrollKindText(choice.kind);
    const bool cash = choice.method == PayrollMethod::Cash;
    const QString deductions = QString::fromLatin1(chart::kWithholdings);
    // Row order is the line order; the year-end tax adjustment is a refund, so it sits on the
    // debit side of withholdings while the other deductions are credits.
    const Posting table[] = {
        {s.kyuyo, kind,
         QString::fromLatin1(choice.kind == PayrollKind::Salary ? chart::kSalaries : chart::kBonuses),
         Side::Debit},
        {s.yhosyu, QStringLiteral("役員報酬"), QString::fromLatin1(chart::kOfficersPay), Side::Debit},
        {s.tukinteate, QStringLiteral("通勤費"), QString::fromLatin1(chart::kTravel), Side::Debit},
        {s.koyohoken, QStringLiteral("雇用保険料個人負担分"), QString::fromLatin1(chart::kStatutoryWelfare),
         Side::Credit},
        {s.health, QStringLiteral("健康保険料個人負担分"), deductions, Side::Credit},
        {s.nenkin, QStringLiteral("厚生年金保険料個人負担分"), deductions, Side::Credit},
        {s.tax, QStringLiteral("所得税"), deductions, Side::Credit},
        {s.simizei, QStringLiteral("県市民税"), deductions, Side::Credit},
        {s.skojyo, QStringLiteral("その他控除金額"), deductions, Side::Credit},
        {s.nentyomoney, QStringLiteral("所得税年末調整"), deductions, Side::Debit},
        {PayrollNetPay(s), kind + (cash ? QStringLiteral("現金支給") : QStringLiteral("振込み")),
         cash ? kPayrollCash : choice.bankAccount, Side::Credit},
    };
    std::vector<ImportLine> lines;
    for (const Posting& p : table) {
        // Zero figures make no line, so a zero net pay leaves the cash or bank line out entirely.
        if (p.amount.isZero()) continue;
        lines.push_back(lineOf(p, choice));
    }
    // The net pay paid in cash leaves (or, when negative, enters) the till.
    if (cash && !lines.empty() && lines.back().account == kPayrollCash) lines.back().cashChange = -PayrollNetPay(s);
    return lines;
}

Result<bool> PayrollAlreadyImported(const LedgerContext& ctx, const PayrollChoice& choice) {
    if (!ctx.cn) return ctx.failed<bool>();
    // Lines from an earlier import have a description starting with the month label and the kind
    // ("給与" or "賞与"); a count above zero means this month and kind were already posted on that pay
    // day.
    const QString prefix = choice.monthLabel.trimmed() + PayrollKindText(choice.kind);
    const auto row = ctx.cn->queryOne(
        QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = ? AND SIDAY = ?"
                       " AND (KRKOCODE = ? OR KSKOCODE = ?) AND substr(TEKIYO, 1, length(?)) = ?"),
        {ctx.cid, choice.payDate, kClearing, kClearing, prefix, prefix});
    if (!row || row->size() == 0) {
        ctx.fail(QStringLiteral("仕訳データのアクセスにエラーが発生しました(PayrollAlreadyImported)。"));
        return ctx.failed<bool>();
    }
    return ctx.result(row->integer(0) > 0);
}

QString PayrollImportFailureText(const QString& step) {
    return QStringLiteral("【Ralvek給与】のデータ取り込み中にエラーが発生した。\r\n（") + step +
           QStringLiteral("）");
}

Result<Done> PostPayrollImport(const LedgerContext& ctx, std::vector<ImportLine>& lines,
                               const PayrollChoice& choice, const QString& kisyu) {
    // A failure names its step, after whatever messages the step told itself.
    const auto failedAt = [&](const QString& step) {
        ctx.fail(PayrollImportFailureText(step));
        return ctx.failed();
    };
    const QString posting = QStringLiteral("仕訳の書き込み");
    if (!ctx.cn) return failedAt(posting);
    // Nothing below is kept unless the commit at the end succeeds.
    platform::Transaction tx(*ctx.cn);
    if (!tx.started()) return failedAt(posting);

    // The lines nest their own transaction as a savepoint inside this one. A
    // cash balance whose sum overflows refuses the posting (rolled back).
    try {
        // Lines is passed by reference, and the last line's voucherCode used below is read only
        // after this call.
        if (!PostImportLines(ctx, lines, kisyu)) return failedAt(posting);
    } catch (const CurrencyOverflow&) {
        ctx.fail(CurrencyOverflow::message());
        return failedAt(posting);
    }

    // The cash voucher is marked only when the net pay went to cash and actually moved the till.
    const bool cashPaid = !lines.empty() && lines.back().account == kPayrollCash && !lines.back().cashChange.isZero();
    if (choice.method == PayrollMethod::Cash && cashPaid) {
        if (!ctx.cn->exec(QStringLiteral("UPDATE T_SIWAKE SET KESSAN = '1' WHERE CID = ? AND DENCODE = ?"),
                          {ctx.cid, lines.back().voucherCode}))
            return failedAt(QStringLiteral("現金残高の更新"));
    }

    // The pay month, e.g. "2003/04/25" gives "2003/04", is flagged for both the account and the
    // sub-account totals.
    const QString month = choice.payDate.left(7);
    if (!UpdateTukiSimebi(ctx, QStringLiteral("Kanjo"), QStringLiteral("0"), month, month) ||
        !UpdateTukiSimebi(ctx, QStringLiteral("Hojo"), QStringLiteral("0"), month, month))
        return failedAt(QStringLiteral("月次集計の印付け"));

    // A failed commit is reported as the "確定" step, and nothing posted above is kept.
    if (!tx.commit()) return failedAt(QStringLiteral("確定"));
    ctx.tell({OutcomeKind::Done, QStringLiteral("給与データの取込処理が正しく終了しました。")});
    return ctx.done();
}
