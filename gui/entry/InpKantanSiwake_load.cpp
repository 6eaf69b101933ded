// Loading a day into the daily entry screen: the company's settings, the
// voucher's balances, the choice lists, the income and expense grids and the
// free journal lines. Nothing here writes to the database.

#include <QDate>
#include <algorithm>
#include <QLabel>

#include "gui/common/gridhelpers.h"
#include "gui/common/outcomeboxes.h"
#include "gui/entry/InpKantanSiwake.h"
#include "kernel/globals.h"
#include "kernel/values.h"
#include "ledger/core/context.h"
#include "ledger/entry/entrychoices.h"
#include "ledger/entry/day.h"
#include "platform/imdate.h"
#include "platform/imnumber.h"
#include "platform/msgbox.h"
#include "platform/spreadgrid.h"

namespace {

const QColor kLoadDeleteMark(255, 0, 0);  // the row header "D" in red

void warnLoad(const QString& text) {
    platform::MsgBox::show(gstrSoftName, text, platform::MsgIcon::Warning);
}

void warnStartSpread() {
    warnLoad(QStringLiteral("スプレッドシートの設定中にエラーが発生しました(set_start_spread)。"));
}

// A rate read from the database as the number box shows it.
Currency rateAmount(double rate) {
    return Currency::parse(RateText(rate)).value_or(Currency());
}

}  // namespace

// The company's period, input range and cash account, and whether it keeps
// an exchange rate (which shows the rate box).
bool InpKantanSiwake::readCompany() {
    const std::optional<EntryCompany> company = ReadEntryCompany(CurrentLedgerContext());
    if (!company) return false;
    mstrCompany[0] = company->kisyu;
    mstrCompany[1] = company->kimatu;
    mstrCompany[2] = company->siinlday;
    mstrCompany[3] = company->aicode;
    mblnRateShown = company->keepsRate;
    txtRate->setVisible(mblnRateShown);
    lblRate->setVisible(mblnRateShown);
    return true;
}

// Makes voucher the day shown: its balances and rate, the three grids and
// the totals. The day counts as loaded only when all of it succeeded.
bool InpKantanSiwake::show_day(const SiwakeData& voucher) {
    mblnDayLoaded = false;
    mvoucher = voucher;
    mstrDenpyo = {voucher.denCode, voucher.denNo, voucher.denDay};
    txtZenjituZandaka->setValue(voucher.yDayZan);
    txtRate->setValue(rateAmount(voucher.rate));
    if (!set_start_spread()) return false;
    if (!gokei_keisan()) return false;
    mblnDayLoaded = true;
    return true;
}

// Reads the description, account and pattern choices afresh (they change
// when another screen edits them) and makes the cells' lists of them.
bool InpKantanSiwake::load_choice_lists() {
    Result<EntryChoices> choices = LoadEntryChoices(CurrentLedgerContext());
    ShowOutcome(choices.outcomes);
    if (!choices) return false;
    mChoices = std::move(*choices);
    mstrTekiyoList = platform::SpreadGrid::ComboItems(mChoices.descriptionList());
    mstrKamokuList = platform::SpreadGrid::ComboItems(mChoices.accountList());
    mstrPatternList = platform::SpreadGrid::ComboItems(mChoices.patternList());
    mSubAccountOffers.clear();
    return true;
}

// Loads the day of the voucher in mvoucher and shows it in the three grids,
// then takes the load snapshot.
bool InpKantanSiwake::set_start_spread() {
    mblnChange = false;
    if (!load_choice_lists()) return false;
    const LedgerContext ctx = CurrentLedgerContext();
    const std::optional<ProfitChart> chart = LoadProfitChart(ctx);
    if (!chart) {
        warnStartSpread();
        return false;
    }
    mProfitChart = *chart;

    struct Redraw {
        std::array<platform::SpreadGrid*, 3> grids;
        ~Redraw() {
            for (auto* g : grids) g->setRedraw(true);
        }
    } redraw{{spdSS1, spdSS2, spdSS3}};
    for (auto* g : redraw.grids) g->setRedraw(false);

    ClearSpreadBlock(*spdSS1, 1, spdSS1->maxRows(), 2, 3);
    ClearSpreadBlock(*spdSS2, 1, spdSS2->maxRows(), 2, 3);
    ClearSpreadBlock(*spdSS3, 1, spdSS3->maxRows(), 1, spdSS3->maxCols());

    Result<Day> day = LoadDay(ctx, mvoucher, kIncomeRows, kExpenseRows);
    ShowOutcome(day.outcomes);
    if (!day) return false;
    mDay = std::move(*day);
    mSubChoices.assign(mDay.freeLines.size(), {});
    set_spread_sheet12(spdSS1, mDay.income);
    set_spread_sheet12(spdSS2, mDay.expense);

    // The day's free lines, whatever their number; kFreeRows bounds only the
    // lines added by hand. At least two lines show.
    const int stored = int(mDay.freeLines.size());
    for (int row = 1; row <= stored; ++row) {
        spdSS3->setMaxRows(row);
        if (!fill_free_line(row)) return false;
    }
    for (int r = stored + 1; r <= 2; ++r) {
        spdSS3->setMaxRows(r);
        set_blank_free_line(r, false);
    }
    spdSS3->setMaxRows(std::max(stored, 2));

    take_load_snapshot();
    return true;
}

// Shows the rows of grid 1 or 2: each account's name, the day's amount and
// the description.
void InpKantanSiwake::set_spread_sheet12(platform::SpreadGrid* grid, const std::vector<DayRow>& rows) {
    int i = 0;
    for (const DayRow& row : rows) {
        ++i;
        if (i > grid->maxRows()) grid->setMaxRows(i);
        grid->setText(i, 1, row.kanname);
        grid->setAmount(i, 2, row.amount);
        grid->setComboCell(i, 3, mstrTekiyoList, true);
        grid->setComboCurrentIndex(i, 3, 0);
        if (!row.tekiyo.isEmpty() || !row.tecode.isEmpty()) grid->setText(i, 3, row.tekiyo);
    }
    grid->setMaxRows(i);
}

// Shows stored free line `row` (mDay.freeLines[row - 1]): its pattern, its
// accounts as their list items, its sub-accounts, amount and description. An
// account no longer offered in the list or a sub-account no longer stored
// fails the load after its message.
bool InpKantanSiwake::fill_free_line(int row) {
    const FreeLine& line = mDay.freeLines[size_t(row - 1)];
    spdSS3->setText(row, 0, QStringLiteral("D"));
    spdSS3->setForeground(row, 0, kLoadDeleteMark);

    spdSS3->setComboCell(row, 1, mstrPatternList, false);
    spdSS3->setComboCurrentIndex(row, 1, 0);
    if (!line.ptcode.isEmpty()) {
        if (const PatternChoice* p = mChoices.patternOfCode(line.ptcode))
            spdSS3->setText(row, 1, line.ptcode + QLatin1Char(' ') + p->siname);
    }

    const QString kmcodes[] = {line.debitKmcode, line.creditKmcode};
    const QString kocodes[] = {line.debitKocode, line.creditKocode};
    for (int side = 0; side < 2; ++side) {
        const int col = 2 + side;
        spdSS3->setComboCell(row, col, mstrKamokuList, false);
        spdSS3->setComboCurrentIndex(row, col, 0);
        if (!kocodes[side].isEmpty() && !kmcodes[side].isEmpty()) {
            const AccountChoice* account = mChoices.accountAt(mChoices.accountIndexOfNumber(kmcodes[side]));
            if (!account) {  // an account no longer offered in the list
                warnStartSpread();
                return false;
            }
            spdSS3->setText(row, col, account->kmcode + QLatin1Char(' ') + account->kanname);
        }
        if (!set_loaded_sub_account(row, side)) return false;
    }

    spdSS3->setAmount(row, 6, line.amount);
    spdSS3->setComboCell(row, 7, mstrTekiyoList, true);
    spdSS3->setText(row, 7, line.tekiyo);
    return true;
}

// A blank free line: row 1 holds the amount 0, row 2 an empty amount; a line
// appended by the user (patternTyped) takes a typed pattern and the amount 0.
void InpKantanSiwake::set_blank_free_line(int row, bool patternTyped) {
    FreeLine line;
    if (patternTyped || row == 1) line.amount = Currency();
    if (int(mDay.freeLines.size()) < row) mDay.freeLines.resize(size_t(row));
    mDay.freeLines[size_t(row - 1)] = line;
    if (int(mSubChoices.size()) < row) mSubChoices.resize(size_t(row));
    mSubChoices[size_t(row - 1)] = {};

    spdSS3->setText(row, 0, QStringLiteral("D"));
    spdSS3->setForeground(row, 0, kLoadDeleteMark);
    spdSS3->setComboCell(row, 1, mstrPatternList, patternTyped);
    spdSS3->setComboCurrentIndex(row, 1, 0);
    for (int col : {2, 3}) {
        spdSS3->setComboCell(row, col, mstrKamokuList, false);
        spdSS3->setComboCurrentIndex(row, col, 0);
    }
    for (int col : {4, 5}) {
        spdSS3->setComboCell(row, col, QString(), false);
        spdSS3->setText(row, col, QString());
    }
    spdSS3->setAmount(row, 6, line.amount);
    spdSS3->setComboCell(row, 7, mstrTekiyoList, true);
    spdSS3->setComboCurrentIndex(row, 7, 0);
}

// The sub-account cell of one side of a loaded free line: the account's
// sub-accounts as its list (when the account offers them), showing the stored
// one or nothing when none is stored. A stored sub-account the account no
// longer holds fails the load after its message.
bool InpKantanSiwake::set_loaded_sub_account(int row, int side) {
    const FreeLine& line = mDay.freeLines[size_t(row - 1)];
    const QString kocode = side == 0 ? line.debitKocode : line.creditKocode;
    const QString hokocode = side == 0 ? line.debitSub : line.creditSub;
    std::vector<SubAccountChoice>& subs = mSubChoices[size_t(row - 1)][size_t(side)];
    subs.clear();
    const int col = 4 + side;
    spdSS3->setComboCell(row, col, QString(), false);
    spdSS3->setText(row, col, QString());
    if (kocode.isEmpty()) return true;
    const EntryChartAccount* account = mChoices.chartAccount(kocode);
    if (!account || !account->offersSubAccounts) return true;
    auto offer = mSubAccountOffers.find(kocode);
    if (offer == mSubAccountOffers.end()) {
        Result<std::vector<SubAccountChoice>> list = LoadSubAccounts(CurrentLedgerContext(), kocode);
        ShowOutcome(list.outcomes);
        if (!list) return false;
        const QStringList items = platform::SpreadGrid::ComboItems(SubAccountList(*list));
        offer = mSubAccountOffers.emplace(kocode, SubAccountOffer{std::move(*list), items}).first;
    }
    subs = offer->second.subs;
    spdSS3->setComboCell(row, col, offer->second.items, false);
    spdSS3->setText(row, col, QString());
    if (hokocode.isEmpty()) return true;
    const auto found = std::find_if(subs.begin(), subs.end(),
                                    [&](const SubAccountChoice& s) { return s.hokocode == hokocode; });
    if (found == subs.end()) {  // a stored sub-account that no longer exists
        warnStartSpread();
        return false;
    }
    showSubAccount(row, side);
    return true;
}

// Shows the sub-account the free line holds on one side (nothing when none
// or when its cell does not offer it).
void InpKantanSiwake::showSubAccount(int row, int side) {
    const FreeLine& line = mDay.freeLines[size_t(row - 1)];
    const QString& hokocode = side == 0 ? line.debitSub : line.creditSub;
    QString shown;
    for (const SubAccountChoice& s : mSubChoices[size_t(row - 1)][size_t(side)]) {
        if (!hokocode.isEmpty() && s.hokocode == hokocode) {
            shown = s.hocode + QLatin1Char(' ') + s.honame;
            break;
        }
    }
    spdSS3->setText(row, 4 + side, shown);
}

// After an account was chosen on one side of free line `row`: the side's
// sub-account cell offers the sub-accounts of holder (none when it is
// empty), the first one chosen.
bool InpKantanSiwake::set_spread_Hojokamoku(int row, int side, const QString& holder) {
    std::vector<SubAccountChoice> subs;
    if (!holder.isEmpty()) {
        Result<std::vector<SubAccountChoice>> list = LoadSubAccounts(CurrentLedgerContext(), holder);
        ShowOutcome(list.outcomes);
        if (!list) return false;
        subs = std::move(*list);
    }
    FreeLine& line = mDay.freeLines[size_t(row - 1)];
    (side == 0 ? line.debitSub : line.creditSub) = subs.empty() ? QString() : subs.front().hokocode;
    const int col = 4 + side;
    spdSS3->setComboCell(row, col, SubAccountList(subs), false);
    spdSS3->setComboCurrentIndex(row, col, 0);
    mSubChoices[size_t(row - 1)][size_t(side)] = std::move(subs);
    return true;
}
