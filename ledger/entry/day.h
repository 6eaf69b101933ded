#pragma once
// One day of the daily entry as the engine holds it: the voucher, the rows of
// the income and the purchases and expenses grids, the free journal lines and
// the cash figures, every account, sub-account, description and pattern as its
// code. The screen shows a Day and writes the user's edits into it; the
// texts it shows are made from the codes and never read back.
//
//   const Result<Day> day = LoadDay(ctx, voucher, 16, 64);    // messages in day.outcomes
//   Day edited = *day;  ... edits ...
//   RegisterDay(ctx, edited, ChangesOf(*day, edited));        // dayregistration.h

#include <QString>
#include <optional>
#include <vector>

#include "kernel/outcome.h"
#include "ledger/core/context.h"
#include "ledger/core/vouchers.h"
#include "ledger/entry/daytotals.h"
#include "platform/currency.h"

// The stored place of a journal line: its voucher and number.
struct LineKey {
    QString denCode;
    QString denMeNo;
    bool isEmpty() const { return denCode.isEmpty(); }
    bool operator==(const LineKey&) const = default;
};

// One row of the income or the purchases and expenses grid: an account of the
// chart and what the day's lines of it hold (see dayregistration.h).
struct DayRow {
    QString kocode;   // the account (KOCODE as stored)
    QString kmcode;   // its number (KMCODE as stored)
    QString kanname;  // its name, trimmed
    QString aicode;   // its counter account (AICODE); empty: the row writes no journal line
    QString taikbn;   // its side (TAIKBN), "0" debit-normal
    std::optional<Currency> amount;  // nullopt when emptied on the screen (registers as 0)
    QString tecode;   // the description's number (TEKINO), "" none; follows tekiyo once the row is edited
    QString tekiyo;   // the description's text
};

// One free journal line: a line of kind SISYU "1", or a scheduled pattern's
// line (kind "0", with a pattern code) that no grid row shows. A changed line
// is written in its place as a free line.
struct FreeLine {
    QString ptcode;        // the pattern's code (PTCODE), "" none
    QString debitKocode;   // KRKOCODE, "" when no account is chosen
    QString creditKocode;  // KSKOCODE
    QString debitKmcode;   // the debit account's number (KMCODE)
    QString creditKmcode;
    QString debitSub;      // KRHOKOCODE, "" none
    QString creditSub;     // KSHOKOCODE
    std::optional<Currency> amount;  // nullopt when empty
    QString tecode;        // TECODE, "" none; follows tekiyo once the line is edited
    QString tekiyo;        // TEKIYO
    LineKey stored;        // the line it was loaded from (or registered as); empty when added

    // The same entry, whatever place it is stored in (the description
    // counts by its text).
    bool sameEntry(const FreeLine& o) const {
        return ptcode == o.ptcode && debitKocode == o.debitKocode && creditKocode == o.creditKocode &&
               debitKmcode == o.debitKmcode && creditKmcode == o.creditKmcode && debitSub == o.debitSub &&
               creditSub == o.creditSub && amount == o.amount && tekiyo == o.tekiyo;
    }
};

struct Day {
    QString denCode;           // the day's voucher (DENCODE)
    QString denNo;             // DENNO
    QString day;               // its date (DENDAY), "yyyy/mm/dd"
    Currency previousBalance;  // the cash before the day (YDAYZAN)
    Currency closingBalance;   // the cash after the day (DAYZAN) as loaded; a registration computes its own
    double rate = 0;           // the day's exchange rate (RATE), as read or typed
    // The cash the day's lines move beyond what its grid rows and free lines
    // count (ComputeDayTotals): the lines no grid shows, such as a line of
    // another kind or between cash and an account outside the grids. Kept
    // as loaded while the day is edited, since a registration keeps those
    // lines as they are.
    CashMoves unshownCash;
    std::vector<DayRow> income;
    std::vector<DayRow> expense;
    std::vector<FreeLine> freeLines;
};

// What registering a day changes, row by row against the day as loaded: a grid
// row whose amount or description differs, a free line added or differing from
// the line it was loaded from. A row past the end of a list counts as changed.
struct DayChanges {
    std::vector<bool> income;
    std::vector<bool> expense;
    std::vector<bool> freeLines;
    std::vector<LineKey> loadedFreeLines;  // the stored free lines the day was loaded with
    bool rateChanged = true;               // the day's rate differs from the rate loaded
    bool incomeChanged(size_t i) const { return i >= income.size() || income[i]; }
    bool expenseChanged(size_t i) const { return i >= expense.size() || expense[i]; }
    bool freeLineChanged(size_t i) const { return i >= freeLines.size() || freeLines[i]; }
};
DayChanges ChangesOf(const Day& loaded, const Day& now);

// Whether a grid row differs from its loaded state in what the user edits.
bool RowEdited(const DayRow& loaded, const DayRow& now);

// The company's facts the daily entry works with (WK_COMPANY).
struct EntryCompany {
    QString kisyu;     // the period's first day
    QString kimatu;    // its last day
    QString siinlday;  // the last day vouchers may be entered for
    QString aicode;    // the cash account
    bool keepsRate = false;  // KANCNG "1": the day has an exchange rate
};
// nullopt (no message) when WK_COMPANY cannot be read or holds no valid row.
std::optional<EntryCompany> ReadEntryCompany(const LedgerContext& ctx);

// Loads the day of voucher: the income accounts (class "1") and the purchase
// and expense accounts (classes "2", "3") in use, each with what the day's
// lines hold (see dayregistration.h), the day's free lines (those dated on
// the day in every voucher of the day, with the scheduled pattern lines no
// grid row shows, in DENCODE, DENMENO order), and the cash its other lines
// move (unshownCash), read with the company's cash account. More
// accounts than a grid's capacity, or a failed read, give no value and the
// message "ワークテーブルの更新中にエラーが発生しました(set_spread_sheet12)。"
// (the free lines: "スプレッドシートの設定中にエラーが発生しました(set_start_spread)。").
Result<Day> LoadDay(const LedgerContext& ctx, const SiwakeData& voucher, int incomeCapacity,
                    int expenseCapacity);

// The day's six totals from its rows and its unshown cash (daytotals.h), the
// cash before the day taken as given.
DayTotals TotalsOf(const Day& day, Currency previousBalance, const QString& cashAccount,
                   const ProfitChart& chart);

// The cash the day's lines move (stored, read with cashAccount) less what
// its grid rows and free lines count: the day's unshownCash.
CashMoves UnshownCashOf(const Day& day, const CashMoves& stored, const QString& cashAccount);
