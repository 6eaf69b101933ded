/*
 * Builds the one print row of P_KESANSYO for the blue return's profit and loss statement
 * (BuildKesanPS) or its balance sheet with the manufacturing cost lines (BuildKesanTS). Each build
 * reads the fiscal period and runs the monthly summation of the year. It then reads the balances
 * at the opening pseudo-month and the closing month, reports accounts no line takes up, and
 * computes the lines from the profitTerms and balanceSheetLines tables. Finally it computes the
 * special deduction from the year's income and writes the row and the print header in one
 * transaction. The deduction boxes go back to the caller only when the write succeeded.
 */
#include "ledger/statements/kesansyo.h"

#include <QStringList>
#include <map>

#include "kernel/values.h"
#include "ledger/core/chartcodes.h"
#include "ledger/core/period.h"
#include "ledger/core/printwork.h"
#include "ledger/core/rowwriters.h"
#include "ledger/statements/accountbalances.h"
#include "ledger/summation/msum.h"
#include "ledger/summation/sumguard.h"
#include "platform/clock.h"
#include "platform/connection.h"

namespace N = chart::number;

namespace {

using C = AccountCondition;

// proc names the failing step inside the message's parentheses.
void showAccessError(const LedgerContext& ctx, const QString& proc) {
    ctx.fail(QStringLiteral("データアクセス中にエラーが発生しました(%1)。").arg(proc));
}

// The deduction's limits by the first calendar year of returns they apply
// to, latest first: electronic, paper, other.
struct DeductionLimits {
    // DeductionLimit takes the first entry whose fromYear is not above the return year, so entries
    // must stay latest first and end with fromYear 0.
    int fromYear;
    qint64 electronic, paper, other;
};
const DeductionLimits kDeductionLimits[] = {
    {2020, 650000, 550000, 100000},
    {0, 650000, 650000, 100000},
};

// One term of a line of the profit and loss statement: the balances of the
// accounts meeting the condition, added or subtracted.
struct PlTerm {
    // line is the statement line the term adds to (1..43); sign is 1 to add the accounts' balances
    // and -1 to subtract them.
    int line;
    int sign;
    AccountCondition condition;
};

const std::vector<PlTerm>& profitTerms() {
    static const std::vector<PlTerm> terms = [] {
        // The order matters to TaxReturnLineOf, which places an account on the first term it
        // meets; the single-account lines are appended after these.
        std::vector<PlTerm> t = {
            // Sales with the other income, as the form's line 1 takes it
            // ("雑収入を含む"): miscellaneous income, interest, dividends,
            // the unnamed non-operating income, purchase discounts, the
            // correction of earlier years' profit and reserves taken back.
            {1, 1,
             C::between(N::kSales, N::kCommissionIncome)
                 .orIn({N::kOtherSales, N::kSalesSlot518, N::kMiscIncome, N::kPriorPeriodGain,
                        N::kReserveWithdrawal, N::kInterestReceived, N::kDividendsReceived,
                        N::kNonOperatingIncomeSlot814, N::kPurchaseDiscounts})},
            {1, -1, C::between(N::kSalesDiscounts, N::kSalesDeductionSlot524)},
            {2, 1, C::is(N::kOpeningGoods)},
            // Purchases and the cost of manufactured goods: the labour,
            // overhead and outside-work totals (by internal code), the
            // materials less their discounts, the change of work in process,
            // less purchase returns, discounts and the closing materials.
            {3, 1,
             C::between(N::kPurchases, N::kPurchaseCharges)
                 .orCodes({chart::kManufacturingOverhead, chart::kLabourCost, chart::kOutsideWorkTotal})},
            {3, 1, C::in({N::kOpeningMaterials, N::kMaterialPurchases})},
            {3, -1, C::is(N::kMaterialDiscounts)},
            {3, 1, C::is(N::kOpeningWorkInProcess)},
            {3, -1, C::is(N::kClosingWorkInProcess)},
            {3, -1, C::between(N::kPurchaseAllowances, N::kPurchaseReturns).orIn({N::kClosingMaterials})},
            {5, 1, C::is(N::kClosingGoods)},
            {20, 1, C::between(N::kSalaries, N::kCasualWages)},
            {22, 1, C::in({N::kInterestPaid, N::kBillDiscountLoss})},
            {23, 1, C::in({N::kRent, N::kLeases})},
            {26, 1, C::in({N::kVehicleExpenses, N::kGasoline})},
            // Miscellaneous: the form has no line for the other losses and
            // taxes, so they count here.
            {31, 1,
             C::between(N::kBooks, N::kManagementFees)
                 .orIn({N::kMiscExpenses, N::kMembershipFees, N::kMiscLosses, N::kExchangeLoss,
                        N::kDisposalLoss, N::kIncomeTaxes, N::kLegalReserve, N::kInterimDividend,
                        N::kOfficersBonuses})},
            {34, 1, C::is(N::kBadDebtReserveReversal)},
            {38, 1, C::is(N::kFamilyEmployeeSalaries)},
            {39, 1, C::is(N::kBadDebtProvision)},
            {40, 1, C::is(N::kReserveTransfers)},
            {41, 1, C::is(N::kRetirementProvision)},
        };
        const std::pair<int, const char*> single[] = {{8, N::kTaxesAndDues},    {9, N::kPackingAndFreight},
                                                      {10, N::kUtilities},      {11, N::kTravel},
                                                      {12, N::kCommunication},  {13, N::kAdvertising},
                                                      {14, N::kEntertainment},  {15, N::kInsurance},
                                                      {16, N::kRepairs},        {17, N::kSuppliesExpense},
                                                      {18, N::kDepreciation},   {19, N::kWelfare},
                                                      {21, N::kOutsideLabour},  {24, N::kBadDebts},
                                                      {25, N::kOfficeSupplies}, {27, N::kFees},
                                                      {28, N::kFuel},           {29, N::kStatutoryWelfare},
                                                      {30, N::kMeetings}};
        // Each pair adds one term of sign 1 for exactly one account number.
        for (const auto& [line, km] : single) t.push_back({line, 1, C::is(QString::fromLatin1(km))});
        return t;
    }();
    return terms;
}

// The lines of the tax-return balance sheet.
struct BsLine {
    int line;
    C condition;
    // false leaves the opening column of the line at zero; those lines are made up from the year's
    // movement in BalanceSheetRow.
    bool withOpening;
    // nameSlot is the names index (127..145) that receives the chart's name of nameOf; a null
    // nameOf writes no name.
    int nameSlot;
    const char* nameOf;
};

const std::vector<BsLine>& balanceSheetLines() {
    // Accounts 317 (notes borrowed) and 320 (overdraft) are borrowings: they
    // count on line 28 only.
    static const std::vector<BsLine> lines = {
        {1, C::between(N::kCash, N::kPettyCash), true, 0, nullptr},
        {2, C::between(N::kCurrentDeposit, N::kCurrentDeposit3), true, 0, nullptr},
        {3, C::in({N::kInstallmentSavings, N::kTimeDeposit, N::kReserveDeposit}), true, 0, nullptr},
        {4,
         C::in({N::kOrdinaryDeposit, N::kOrdinaryDeposit2, N::kOrdinaryDeposit3, N::kNoticeDeposit,
                N::kTaxReserveDeposit}),
         true, 0, nullptr},
        {5, C::is(N::kNotesReceivable), true, 0, nullptr},
        {6, C::in({N::kAccountsReceivable, N::kCreditReceivables, N::kOtherReceivables, N::kAccruedRevenue}),
         true, 0, nullptr},
        {7, C::is(N::kSecurities), true, 0, nullptr},
        {8, C::between(N::kMerchandise, N::kStores), true, 0, nullptr},
        {9,
         C::in({N::kAdvancesPaid, N::kPrepaidExpenses, N::kAdvancesForOthers, N::kCurrentAssetSlot187,
                N::kSuspensePayments, N::kConsumptionTaxPaid, N::kConsumptionTaxRefundable}),
         true, 0, nullptr},
        {10, C::is(N::kShortTermLoans), true, 0, nullptr},
        {11, C::is(N::kBuildings), true, 0, nullptr},
        {12, C::in({N::kBuildingFixtures, N::kStructures}), true, 0, nullptr},
        {13, C::is(N::kMachinery), true, 0, nullptr},
        {14, C::is(N::kVehicles), true, 0, nullptr},
        {15, C::is(N::kToolsAndEquipment), true, 0, nullptr},
        {16, C::is(N::kLand), true, 0, nullptr},
        {17, C::is(N::kConstructionInProgress), true, 127, N::kConstructionInProgress},
        {18, C::is(N::kLumpSumDepreciableAssets), true, 128, N::kLumpSumDepreciableAssets},
        {19, C::is(N::kOrganisationCosts), true, 129, N::kOrganisationCosts},
        {20, C::is(N::kStartUpCosts), true, 130, N::kStartUpCosts},
        {21, C::is(N::kDeferredAssetSlot254), true, 131, N::kDeferredAssetSlot254},
        {22, C::between(N::kTelephoneRights, N::kIntangibleSlot235), true, 132, N::kTelephoneRights},
        {23, C::between(N::kInvestmentSecurities, N::kOtherInvestments), true, 133, N::kCapitalContributions},
        {24, C::is(N::kOwnerDrawings), false, 0, nullptr},  // the year's own, below
        {26, C::is(N::kNotesPayable), true, 0, nullptr},
        {27, C::is(N::kAccountsPayable), true, 0, nullptr},
        {28, C::in({N::kShortTermBorrowings, N::kLongTermBorrowings, N::kBillBorrowings, N::kOverdraft}),
         true, 0, nullptr},
        {29, C::is(N::kOtherPayables), true, 0, nullptr},
        {30, C::is(N::kAdvancesReceived), true, 0, nullptr},
        {31, C::in({N::kWithholdings, N::kEmployeeDeposits}), true, 0, nullptr},
        {32, C::is(N::kAccruedExpenses), true, 134, N::kAccruedExpenses},
        {33, C::is(N::kCurrentLiabilitySlot324), true, 135, N::kCurrentLiabilitySlot324},
        {34, C::is(N::kBonusReserve), true, 136, N::kBonusReserve},
        {35, C::is(N::kLongTermPayables), true, 137, N::kLongTermPayables},
        {36, C::is(N::kSuspenseReceipts), true, 138, N::kSuspenseReceipts},
        {37, C::is(N::kIncomeTaxesPayable), true, 139, N::kIncomeTaxesPayable},
        {39, C::is(N::kBadDebtAllowance), true, 0, nullptr},
        {40, C::is(N::kConsumptionTaxReceived), true, 141, N::kConsumptionTaxReceived},
        {41, C::is(N::kConsumptionTaxPayable), true, 142, N::kConsumptionTaxPayable},
        {42, C::is(N::kCapitalStock), true, 143, N::kCapitalStock},
        {43, C::in({N::kCapitalReserve, N::kLegalRetainedReserve}), true, 144, N::kCapitalReserve},
        {44, C::in({N::kVoluntaryReserve, N::kSpecialReserve, N::kOtherRetainedEarnings}), true, 145,
         N::kVoluntaryReserve},
        {47, C::is(N::kOwnerContributions), false, 0, nullptr},  // the year's own, below
        {48, C::is(N::kOwnerCapital), false, 0, nullptr},
    };
    return lines;
}

// Both ends are included: sumOf(a, 1, 24) adds the 24 opening asset lines.
Currency sumOf(const std::array<Currency, 127>& a, int from, int to) {
    Currency s;
    for (int i = from; i <= to; ++i) s += a[i];
    return s;
}

// Fills a name slot with the chart's name of an account number.
bool nameSlot(const LedgerContext& ctx, KesansyoRow& row, int slot, const QString& kmcode) {
    const auto name = AccountNameOfNumber(ctx, kmcode);
    if (!name) {
        showAccessError(ctx, QStringLiteral("get_kamokuName"));
        return false;
    }
    // A missing account gives an empty name, which is written without a message; only a failed
    // read stops the build.
    row.names[slot] = *name;
    return true;
}

// The company's fiscal period from WK_COMPANY.
struct Period {
    QString kisyu;    // "yyyy/mm/dd"
    QString kimatu;   // "yyyy/mm/dd"
    QString firstYM;  // "yyyy/mm"
    QString closeYM;  // "yyyy/mm"
    QString openYM;   // "yyyy/00"
};

bool readPeriod(const LedgerContext& ctx, Period& p) {
    const PeriodRead read = CurrentPeriod(ctx);
    if (!read.period) return false;
    p.kisyu = read.period->kisyu;
    p.kimatu = read.period->kimatu;
    // Both dates need at least "yyyy/mm". E.g. "2023/04/01" to "2024/03/31" gives firstYM
    // "2023/04", closeYM "2024/03" and openYM "2023/00".
    if (p.kisyu.size() < 7 || p.kimatu.size() < 7) return false;
    p.firstYM = p.kisyu.left(7);
    p.closeYM = p.kimatu.left(7);
    p.openYM = p.kisyu.left(4) + QStringLiteral("/00");
    return true;
}

// The steps both builds share: the period, the summation of the year.
bool prepare(const LedgerContext& ctx, Period& period) {
    // No connection and an unreadable period both end here with the same access message.
    if (!ctx.cn || !readPeriod(ctx, period)) {
        showAccessError(ctx, QStringLiteral("print_data"));
        return false;
    }
    // The year's summation runs before either build reads its balances.
    if (!msum_main(ctx, period.firstYM, period.closeYM, false)) {
        Outcome failed = Failure(QStringLiteral("月次集計異常終了"));
        failed.icon = platform::MsgIcon::None;
        ctx.tell(std::move(failed));
        return false;
    }
    return true;
}

// Writes the row and the header in one transaction.
bool writeRow(const LedgerContext& ctx, const KesansyoRow& row, const QString& komoku6,
              const QString& komoku7 = QString()) {
    // KOMOKU1..126 the amounts, KOMOKU127..156 the names, as the row numbers them.
    WriterRow values(WriteKesansyoTable);
    // The row's amount and name arrays are indexed by KOMOKU number, so index 0 of each is never
    // written.
    for (int i = 1; i <= 126; ++i) values.set(QStringLiteral("KOMOKU%1").arg(i), row.amounts[size_t(i)]);
    for (int i = 127; i <= 156; ++i) values.set(QStringLiteral("KOMOKU%1").arg(i), row.names[size_t(i)]);
    platform::Transaction tx(*ctx.cn);
    // The print table is emptied inside the transaction, so it holds only the row written here.
    if (!tx.started() || !ctx.cn->exec(QStringLiteral("DELETE FROM P_KESANSYO"))) {
        showAccessError(ctx, QStringLiteral("print_data"));
        return false;
    }
    // A failed row or header write returns false without this function's own message.
    if (!WriteRow(ctx, values, QStringLiteral("P_KESANSYO"))) return false;
    if (!WritePrintHeader(ctx, komoku6, komoku7)) return false;
    if (!tx.commit()) {
        showAccessError(ctx, QStringLiteral("print_data"));
        return false;
    }
    return true;
}

QString todayText() {
    // The same "yyyy/mm/dd" form as the period dates, which is what PrintEraDate receives from
    // both builds.
    return platform::Clock::today().toString(QStringLiteral("yyyy/MM/dd"));
}

}  // namespace

Currency DeductionLimit(DeductionCase which, int returnYear) {
    for (const DeductionLimits& l : kDeductionLimits) {
        // A 2019 return skips the 2020 entry and uses the fromYear-0 entry (paper 650000); a 2021
        // paper return gets 550000. A negative year matches no entry and gives zero.
        if (returnYear < l.fromYear) continue;
        switch (which) {
            case DeductionCase::Electronic:
                return Currency::fromYen(l.electronic);
            case DeductionCase::Paper:
                return Currency::fromYen(l.paper);
            case DeductionCase::Other:
                return Currency::fromYen(l.other);
        }
    }
    return Currency();
}

DeductionBoxes BlueReturnDeduction(Currency realEstateIncome, Currency income, DeductionCase which,
                                   int returnYear) {
    DeductionBoxes b;
    // Negative incomes count as zero.
    b.k1 = realEstateIncome < Currency() ? Currency() : realEstateIncome;
    b.k2 = income < Currency() ? Currency() : income;
    const Currency limit = DeductionLimit(which, returnYear);
    // The limit goes first to the real-estate income, and the rest to the income. E.g. limit
    // 650000, real estate 400000 and income 300000 give 400000 and min(300000, 250000) = 250000.
    const Currency realEstatePart = b.k1 < limit ? b.k1 : limit;
    const Currency rest = limit - realEstatePart;
    const Currency deduction = b.k2 < rest ? b.k2 : rest;
    // Only the two boxes of the chosen case are set; every other box of the fresh result, the
    // typed k1 excepted, stays at its default value.
    switch (which) {
        case DeductionCase::Electronic:
            b.k3 = realEstatePart;
            b.k4 = deduction;
            break;
        case DeductionCase::Paper:
            b.k7 = realEstatePart;
            b.k8 = deduction;
            break;
        case DeductionCase::Other:
            b.k5 = realEstatePart;
            b.k6 = deduction;
            break;
    }
    return b;
}

Currency DeductionOf(const DeductionBoxes& boxes, DeductionCase which) {
    switch (which) {
        case DeductionCase::Electronic:
            return boxes.k4;
        case DeductionCase::Paper:
            return boxes.k8;
        case DeductionCase::Other:
            break;
    }
    // Other reads k6, the box BlueReturnDeduction fills for that case.
    return boxes.k6;
}

bool IsFixedAssetSaleAccount(const QString& kmcode) {
    return kmcode == QLatin1String(N::kGainOnSaleOfAssets) || kmcode == QLatin1String(N::kLossOnSaleOfAssets);
}

int TaxReturnLineOf(const QString& kmcode, const QString& kocode) {
    for (const PlTerm& t : profitTerms()) {
        // The first matching term in table order decides, so an account met by several terms is
        // placed on the earliest of them; 0 means no line.
        if (t.condition.matches(kmcode, kocode)) return t.line;
    }
    return 0;
}

QStringList UnplacedAccounts(const AccountBalances& opening, const AccountBalances& closing) {
    std::map<QString, Currency> openingOf;
    // Opening balances are keyed by internal code, which stays with an account that was
    // renumbered.
    for (const auto& a : opening.accounts()) openingOf[a.kocode] = a.balance;
    QStringList out;
    for (const auto& a : closing.accounts()) {
        // Only posting accounts are checked; total accounts and any KAIPAGE other than 1..4 are
        // taken as placed.
        if (a.syorikbn != QLatin1String("0")) continue;
        bool placed = true;
        if (a.kaipage == QLatin1String("3") || a.kaipage == QLatin1String("4")) {
            // A profit-and-loss account is placed when its balance is zero, when it is a
            // fixed-asset sale account, or when it or its total account meets a term. The total
            // account is looked up by code only, with an empty number.
            placed = a.balance == Currency() || IsFixedAssetSaleAccount(a.kmcode) ||
                     TaxReturnLineOf(a.kmcode, a.kocode) != 0 || TaxReturnLineOf(QString(), a.tocode) != 0;
        } else if (a.kaipage == QLatin1String("1") || a.kaipage == QLatin1String("2")) {
            // A balance that stands all year belongs to the opening capital,
            // which balances the opening column; only a movement is lost.
            const auto found = openingOf.find(a.kocode);
            // E.g. opening 500 and closing 500 moved nothing and is placed even without a line; an
            // account with no opening row moves by its whole balance.
            const Currency moved = a.balance - (found == openingOf.end() ? Currency() : found->second);
            placed = moved == Currency();
            for (const BsLine& l : balanceSheetLines()) placed = placed || l.condition.matches(a.kmcode, a.kocode);
        }
        // The report shows the company's own number, not the template's; the trim drops the blank
        // when either part is empty.
        if (!placed) out << QStringLiteral("%1 %2").arg(a.ownNumber, a.name).trimmed();
    }
    return out;
}

std::array<Currency, 44> TaxReturnProfitLines(const AccountBalances& b) {
    // Index 0 is unused; the array is value-initialized, so the += below start from zero.
    std::array<Currency, 44> l{};
    for (const PlTerm& t : profitTerms()) {
        const Currency sum = b.sum(t.condition);
        l[t.line] += t.sign > 0 ? sum : -sum;
    }
    l[4] = l[2] + l[3];
    l[6] = l[4] - l[5];
    l[7] = l[1] - l[6];
    for (int i = 8; i <= 31; ++i) l[32] += l[i];
    l[33] = l[7] - l[32];
    l[37] = l[34] + l[35] + l[36];
    l[42] = l[38] + l[39] + l[40] + l[41];
    l[43] = l[33] + l[37] - l[42];
    return l;
}

namespace kesansyo {

bool ProfitAndLossRow(const LedgerContext& ctx, const AccountBalances& closing, const DeductionBoxes& boxes,
                      DeductionCase which, KesansyoRow& row) {
    // The row is reset first, so a failed call leaves no amounts from an earlier build.
    row = KesansyoRow{};
    const auto lines = TaxReturnProfitLines(closing);
    for (int i = 1; i <= 43; ++i) row.amounts[i] = lines[i];
    row.amounts[44] = DeductionOf(boxes, which);
    row.amounts[45] = row.amounts[43] - row.amounts[44];
    const std::pair<int, const char*> names[] = {{127, N::kOfficeSupplies},
                                                 {128, N::kVehicleExpenses},
                                                 {129, N::kFees},
                                                 {130, N::kFuel},
                                                 {131, N::kStatutoryWelfare},
                                                 {132, N::kMeetings},
                                                 {135, N::kReserveTransfers},
                                                 {136, N::kRetirementProvision}};
    for (const auto& [slot, km] : names) {
        // The first failed name read stops the row with the access message already told.
        if (!nameSlot(ctx, row, slot, QString::fromLatin1(km))) return false;
    }
    return true;
}

bool BalanceSheetRow(const LedgerContext& ctx, const AccountBalances& opening, const AccountBalances& closing,
                     KesansyoRow& row) {
    row = KesansyoRow{};
    auto& a = row.amounts;
    const auto& lines = balanceSheetLines();
    for (const BsLine& l : lines) {
        // Lines without an opening column keep the zero set by the reset above.
        if (l.withOpening) a[l.line] = opening.sum(l.condition);
        a[l.line + 50] = closing.sum(l.condition);
        if (l.nameOf && !nameSlot(ctx, row, l.nameSlot, QString::fromLatin1(l.nameOf))) return false;
    }
    // The proprietor's drawings and contributions of the year: a balance the
    // accounts bring into the year belongs to the opening capital. The loss
    // and the gain on selling fixed assets, which line 43 leaves out, count
    // with them.
    a[74] -= opening.sum(C::is(N::kOwnerDrawings));
    a[74] += closing.sum(C::is(N::kLossOnSaleOfAssets));
    a[97] -= opening.sum(C::is(N::kOwnerContributions));
    a[97] += closing.sum(C::is(N::kGainOnSaleOfAssets));
    // The closing income: line 43 of the profit and loss statement, with its sign.
    a[99] = TaxReturnProfitLines(closing)[43];
    // The order matters: 25 and 75 add the asset lines, then 50 and 100 the liability and capital
    // lines. At this point a[48] is still zero.
    a[25] = sumOf(a, 1, 24);
    a[75] = sumOf(a, 51, 74);
    a[50] = sumOf(a, 26, 49);
    a[100] = sumOf(a, 76, 99);
    // The opening capital balances the opening column. The closing capital is
    // the opening capital moved by what the year added to the capital
    // account, so an opening balance of the account is not counted twice.
    a[48] = a[25] - a[50];
    // E.g. a closing capital account of 100 with no opening balance moves by 100, so a[98] becomes
    // 800 and a[100] gains 700 - 100 + 100 = 700.
    const Currency capitalMoved = a[98] - opening.sum(C::is(N::kOwnerCapital));
    a[100] += a[48] - a[98] + capitalMoved;
    a[98] = a[48] + capitalMoved;
    a[50] += a[48];

    // The manufacturing cost lines at the closing month.
    const auto c = [&](const C& cond) { return closing.sum(cond); };
    a[101] = c(C::is(N::kOpeningMaterials));
    // Purchases of materials net of their discounts.
    a[102] = c(C::is(N::kMaterialPurchases)) - c(C::is(N::kMaterialDiscounts));
    a[103] = a[101] + a[102];
    a[104] = c(C::is(N::kClosingMaterials));
    a[105] = a[103] - a[104];
    a[106] = c(C::between(N::kWages, N::kManufacturingWelfare));
    const std::pair<int, const char*> single[] = {{107, N::kOutsideWork},
                                                  {108, N::kPower},
                                                  {109, N::kManufacturingUtilities},
                                                  {110, N::kManufacturingRepairs},
                                                  {111, N::kManufacturingDepreciation},
                                                  {112, N::kFactorySupplies},
                                                  {113, N::kManufacturingFreight},
                                                  {114, N::kManufacturingInsurance},
                                                  {115, N::kManufacturingRent},
                                                  {116, N::kManufacturingTaxes},
                                                  {117, N::kManufacturingTravel},
                                                  {118, N::kManufacturingCommunication},
                                                  {119, N::kResearch}};
    for (const auto& [slot, km] : single) {
        a[slot] = c(C::is(QString::fromLatin1(km)));
        if (slot >= 112 && !nameSlot(ctx, row, slot + 36, QString::fromLatin1(km))) return false;
    }
    a[120] = c(
        C::between(N::kManufacturingOfficeSupplies, N::kManufacturingSlot677).orIn({N::kManufacturingMisc}));
    a[121] = sumOf(a, 107, 120);
    a[122] = a[105] + a[106] + a[121];
    a[123] = c(C::is(N::kOpeningWorkInProcess));
    a[124] = a[122] + a[123];
    a[125] = c(C::is(N::kClosingWorkInProcess));
    a[126] = a[124] - a[125];
    return true;
}

}  // namespace kesansyo

// The calendar year of the return: the year the fiscal period ends in.
static int returnYearOf(const QString& kimatu) {
    // Only the first four characters are read; a date that does not start with a year gives 0,
    // which takes the fromYear-0 limits.
    return kimatu.left(4).toInt();
}

// Tells the user of the accounts whose amounts no line takes up, so that a
// return without them is never printed unnoticed.
static void reportUnplaced(const LedgerContext& ctx, const AccountBalances& opening,
                           const AccountBalances& closing) {
    const QStringList unplaced = UnplacedAccounts(opening, closing);
    // The message is told, but the build goes on and can still succeed with these amounts left
    // out.
    if (unplaced.isEmpty()) return;
    ctx.fail(QStringLiteral("次の勘定科目の金額は申告書のどの行にも入りません。"
                            "科目の番号と分類を確かめてください。\n\n") +
             unplaced.join(QLatin1Char('\n')));
}

static bool buildKesanPS(const LedgerContext& ctx, DeductionBoxes& boxes, DeductionCase which);

Result<DeductionBoxes> BuildKesanPS(const LedgerContext& ctx, const DeductionBoxes& typed,
                                    DeductionCase which) {
    // The build runs inside RefuseOverflow. typed is copied so that the caller's boxes never
    // change; only the copy is returned on success.
    return RefuseOverflow(ctx, [&] {
        DeductionBoxes boxes = typed;
        if (!buildKesanPS(ctx, boxes, which)) return ctx.failed<DeductionBoxes>();
        return ctx.result(boxes);
    });
}

static bool buildKesanPS(const LedgerContext& ctx, DeductionBoxes& boxes, DeductionCase which) {
    Period period;
    if (!prepare(ctx, period)) return false;
    const auto opening = AccountBalances::read(ctx, period.openYM);
    const auto closing = AccountBalances::read(ctx, period.closeYM);
    if (!opening || !closing) {
        showAccessError(ctx, QStringLiteral("search_table"));
        return false;
    }
    reportUnplaced(ctx, *opening, *closing);
    const Currency income = TaxReturnProfitLines(*closing)[43];
    // Only k1 of the typed boxes is used; the computed boxes replace the others.
    const DeductionBoxes computed = BlueReturnDeduction(boxes.k1, income, which, returnYearOf(period.kimatu));
    KesansyoRow row;
    if (!kesansyo::ProfitAndLossRow(ctx, *closing, computed, which, row)) return false;
    // KOMOKU6 gets today's date and KOMOKU7 the period start, both as PrintEraDate gives them.
    if (!writeRow(ctx, row, PrintEraDate(todayText()), PrintEraDate(period.kisyu))) return false;
    // The boxes are handed back only after the row was written, so a failed write returns none of
    // them.
    boxes = computed;
    return true;
}

static bool buildKesanTS(const LedgerContext& ctx, DeductionBoxes& boxes, DeductionCase which);

Result<DeductionBoxes> BuildKesanTS(const LedgerContext& ctx, const DeductionBoxes& typed,
                                    DeductionCase which) {
    return RefuseOverflow(ctx, [&] {
        DeductionBoxes boxes = typed;
        if (!buildKesanTS(ctx, boxes, which)) return ctx.failed<DeductionBoxes>();
        return ctx.result(boxes);
    });
}

static bool buildKesanTS(const LedgerContext& ctx, DeductionBoxes& boxes, DeductionCase which) {
    Period period;
    if (!prepare(ctx, period)) return false;
    const auto opening = AccountBalances::read(ctx, period.openYM);
    const auto closing = AccountBalances::read(ctx, period.closeYM);
    if (!opening || !closing) {
        showAccessError(ctx, QStringLiteral("set_hyouji_table"));
        return false;
    }
    reportUnplaced(ctx, *opening, *closing);
    KesansyoRow row;
    if (!kesansyo::BalanceSheetRow(ctx, *opening, *closing, row)) return false;
    const DeductionBoxes computed =
        BlueReturnDeduction(boxes.k1, row.amounts[99], which, returnYearOf(period.kimatu));
    // The balance sheet's header carries only the period end.
    if (!writeRow(ctx, row, PrintEraDate(period.kimatu))) return false;
    boxes = computed;
    return true;
}
