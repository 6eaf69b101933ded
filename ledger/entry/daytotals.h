#pragma once
// The six totals of one day of the daily entry screen, computed from what the
// screen's three grids hold:
//   income       the amounts of the income grid;
//   purchases    the amounts of the purchases and expenses grid;
//   receipts     income plus every free line that debits the cash account;
//   payments     purchases plus every free line that credits the cash account;
//   profit       income - purchases, plus the free lines' effect on revenue
//                and expense accounts;
//   balance      previous balance + receipts - payments.
//
// A row of the two upper grids and a free line alike count as a receipt or a
// payment by the side the cash account stands on in the line it posts, so the
// cash the totals show is the cash the journal holds: a grid row posted
// against another account than cash, or posting no line (no counter
// account), moves no cash, and the sign of a movement never depends on how
// the other account is classified. The day's lines that no grid shows add
// the cash they move (CashMoves) to the receipts and payments. Its effect on the profit follows the
// account numbers (KMCODE) of its two accounts:
//   revenue  "500".."549", 811, 812, 813, 814, 815, 851, 853, 855, 872, 911,
//            913, 999 (the sundry account counts as revenue);
//   expense  "550".."799", 821, 822, 823, 824, 862, 864, 871, 873, 874, 875, 876.
// A revenue account credited raises the revenue, debited lowers it; an expense
// account debited raises the expenses, credited lowers them. So a contra
// account (a sales return, a purchase return, the closing stock), booked on its
// own normal side, reduces its total whatever its TAIKBN.

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "ledger/core/context.h"
#include "platform/currency.h"

enum class ProfitKind { None, Revenue, Expense };

// The profit class of an account number (compared as text).
ProfitKind ProfitKindOf(const QString& kmcode);

struct ProfitAccount {
    ProfitKind kind = ProfitKind::None;
    bool debitNormal = false;  // TAIKBN "0" (the profit's sign does not depend on it)
};

// The revenue and expense accounts of the working chart, by KOCODE.
using ProfitChart = std::map<QString, ProfitAccount>;

// Reads the working chart T_KANJO; nullopt when the read fails (no message).
std::optional<ProfitChart> LoadProfitChart(const LedgerContext& ctx);

// One free line or grid row as the totals see it: the internal account codes
// of the line it posts and the amount (a grid row posting no line: both
// codes empty).
struct TotalsLine {
    QString debit;   // KRKOCODE, empty when no account is chosen
    QString credit;  // KSKOCODE
    Currency amount;
};

// What journal lines debit to the cash account (receipts) and credit to it
// (payments).
struct CashMoves {
    Currency receipts;
    Currency payments;
    bool operator==(const CashMoves&) const = default;
};

struct DayTotals {
    Currency income;
    Currency purchases;
    Currency receipts;
    Currency payments;
    Currency profit;
    Currency balance;
};

// income and expense: the rows of the two upper grids; unshown: the cash
// the day's other lines move.
DayTotals ComputeDayTotals(const std::vector<TotalsLine>& income, const std::vector<TotalsLine>& expense,
                           const std::vector<TotalsLine>& freeLines, Currency previousBalance,
                           const QString& cashAccount, const ProfitChart& chart, const CashMoves& unshown = {});

// The same for grid rows that all post against the cash account: income
// rows debit it, purchase and expense rows credit it.
DayTotals ComputeDayTotals(const std::vector<Currency>& incomeAmounts,
                           const std::vector<Currency>& expenseAmounts,
                           const std::vector<TotalsLine>& freeLines, Currency previousBalance,
                           const QString& cashAccount, const ProfitChart& chart);
