/*
 * Computes the daily entry's six totals and sorts account numbers into revenue, expense or
 * neither. LoadProfitChart reads T_KANJO into a map from trimmed KOCODE to that class.
 * ComputeDayTotals uses the map only for the free lines; grid rows count whole as income or
 * purchases. Receipts and payments follow the side the cash account takes in each line, plus the
 * cash moved by lines that no grid shows. The amounts-only overload turns amounts into rows that
 * post against cash and then delegates.
 */
#include "ledger/entry/daytotals.h"

#include "kernel/values.h"
#include "ledger/core/chartcodes.h"
#include "platform/connection.h"

namespace {

// Inclusive at both ends and compared as text, not as numbers, so with the band "500".."549" a
// longer code such as "5401" also falls inside.
bool between(const QString& code, const char* low, const char* high) {
    return code >= QLatin1String(low) && code <= QLatin1String(high);
}

// Exact match with no trimming, so the caller's code must match the listed text character for
// character.
bool oneOf(const QString& code, std::initializer_list<const char*> codes) {
    for (const char* c : codes) {
        if (code == QLatin1String(c)) return true;
    }
    return false;
}

// Adds a line's amount to the revenue or expense total of one of its
// accounts by the nature of the total: revenue grows by a credit and shrinks
// by a debit, expense the other way round. A contra account of either side
// (a sales return, a purchase return, the closing stock) is booked on its own
// normal side, the opposite one, and so reduces its total.
void addProfitEffect(const ProfitChart& chart, const QString& kocode, bool debitSide, Currency amount,
                     Currency& revenue, Currency& expense) {
    // A side with no account chosen changes neither total.
    if (kocode.isEmpty()) return;
    const auto it = chart.find(kocode);
    if (it == chart.end() || it->second.kind == ProfitKind::None) return;
    // Worked example: an expense account debited 1000 gives expense +1000, while a revenue account
    // debited 1000 gives revenue -1000.
    const bool raises = it->second.kind == ProfitKind::Expense ? debitSide : !debitSide;
    const Currency effect = raises ? amount : -amount;
    if (it->second.kind == ProfitKind::Revenue) {
        revenue += effect;
    } else {
        expense += effect;
    }
}

}  // namespace

ProfitKind ProfitKindOf(const QString& kmcode) {
    using namespace chart::number;
    // Revenue is tested first, so a number matching both classes counts as revenue.
    if (between(kmcode, kRevenueBand.first, kRevenueBand.last) ||
        oneOf(kmcode, {kInterestReceived, kDividendsReceived, kMiscIncome, kNonOperatingIncomeSlot814,
                       kPurchaseDiscounts, kBadDebtReserveReversal, kGainOnSaleOfAssets, kPriorPeriodGain,
                       kReserveWithdrawal, kConsumptionTaxReceived, kConsumptionTaxPayable, kSundry})) {
        return ProfitKind::Revenue;
    }
    if (between(kmcode, kExpenseBand.first, kExpenseBand.last) ||
        oneOf(kmcode, {kInterestPaid, kBillDiscountLoss, kMiscLosses, kExchangeLoss, kLossOnSaleOfAssets,
                       kDisposalLoss, kIncomeTaxes, kReserveTransfers, kLegalReserve, kInterimDividend,
                       kOfficersBonuses})) {
        return ProfitKind::Expense;
    }
    return ProfitKind::None;
}

std::optional<ProfitChart> LoadProfitChart(const LedgerContext& ctx) {
    // Having no connection gives nullopt, the same as a failed read.
    if (!ctx.cn) return std::nullopt;
    const auto rows = ctx.cn->query(QStringLiteral("SELECT KOCODE, KMCODE, TAIKBN FROM T_KANJO"));
    if (!rows) return std::nullopt;
    ProfitChart chart;
    for (const platform::Row& r : *rows) {
        ProfitAccount account;
        account.kind = ProfitKindOf(r.text(1));
        account.debitNormal = r.text(2) == QLatin1String("0");
        // The key is trimmed to match the Trim(line.debit/credit) lookups; if a later row has the
        // same trimmed KOCODE, it replaces the earlier one.
        chart[Trim(r.text(0))] = account;
    }
    return chart;
}

DayTotals ComputeDayTotals(const std::vector<TotalsLine>& income, const std::vector<TotalsLine>& expense,
                           const std::vector<TotalsLine>& freeLines, Currency previousBalance,
                           const QString& cashAccount, const ProfitChart& chart, const CashMoves& unshown) {
    DayTotals t;
    const QString cash = Trim(cashAccount);
    // With no cash account, nothing counts as cash. A line that both debits and credits cash
    // counts as a receipt and as a payment.
    auto moveCash = [&](const TotalsLine& line) {
        if (cash.isEmpty()) return;
        if (Trim(line.debit) == cash) t.receipts += line.amount;
        if (Trim(line.credit) == cash) t.payments += line.amount;
    };
    for (const TotalsLine& row : income) {
        t.income += row.amount;
        moveCash(row);
    }
    for (const TotalsLine& row : expense) {
        t.purchases += row.amount;
        moveCash(row);
    }
    // Grid rows enter the profit at their full amount without consulting the chart; only free
    // lines are classified.
    Currency revenue = t.income;
    Currency expenses = t.purchases;
    for (const TotalsLine& line : freeLines) {
        moveCash(line);
        addProfitEffect(chart, Trim(line.debit), true, line.amount, revenue, expenses);
        addProfitEffect(chart, Trim(line.credit), false, line.amount, revenue, expenses);
    }
    // The unshown lines change receipts and payments only, never the profit.
    t.receipts += unshown.receipts;
    t.payments += unshown.payments;
    t.profit = revenue - expenses;
    // Example: previous balance 10000, receipts 3000 and payments 1200 give a balance of 11800.
    t.balance = t.receipts + previousBalance - t.payments;
    return t;
}

DayTotals ComputeDayTotals(const std::vector<Currency>& incomeAmounts,
                           const std::vector<Currency>& expenseAmounts,
                           const std::vector<TotalsLine>& freeLines, Currency previousBalance,
                           const QString& cashAccount, const ProfitChart& chart) {
    std::vector<TotalsLine> income;
    std::vector<TotalsLine> expense;
    // Income amounts debit cash and purchase amounts credit it, so each counts fully as a receipt
    // or a payment; unshown stays zero.
    for (Currency a : incomeAmounts) income.push_back(TotalsLine{cashAccount, QString(), a});
    for (Currency a : expenseAmounts) expense.push_back(TotalsLine{QString(), cashAccount, a});
    return ComputeDayTotals(income, expense, freeLines, previousBalance, cashAccount, chart);
}
