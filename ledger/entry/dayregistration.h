#pragma once
// Registration and deletion of one day of the daily entry, for the context's
// company, each in one transaction on the context's connection: a failure of
// any step (after that step's message) rolls everything back, so the tables
// hold exactly what they held before.
//
// What one day is made of:
//   * the income and the purchases and expenses grids: one row per account,
//     with the day's amount and a description; each row's amount goes into the
//     day's column of the account's month row in T_DAY_TORAN (zero included),
//     and a row with an amount and a counter account becomes one journal line
//     (SISYU "0") against that counter account;
//   * the free journal lines (SISYU "1"): any debit account against any
//     credit account, with sub-accounts, an amount and a description.
//
// A grid row stands for the day's SISYU "0" lines that its own line would be:
// the account on the side its line puts it (the debit side for a
// debit-normal account, TAIKBN "0", the credit side otherwise) against the
// row's counter account on the other side. The row shows what those lines
// hold: their amounts added up and the first one's description (a row
// without a counter account writes no line and shows its day amount in
// T_DAY_TORAN). So the screen never shows a figure the journal does not hold,
// whichever program part wrote the lines (the daily entry, an import, a
// pattern), and T_DAY_TORAN, which those other parts leave alone, only
// follows the lines.
//
// A scheduled pattern's line (SISYU "0" with a pattern code) that no grid
// row stands for shows among the free lines; changed, it is written in its
// place as a free line.
//
// The registration changes exactly what the user changed: a grid row that
// differs from the row as loaded has its lines replaced by its one line (in
// the place of the first of them), a free line that differs from the line as
// loaded is written again in its place, a free line deleted on the screen is
// deleted and a free line added is written as the day's next line. Every
// line the screen did not show (other kinds, lines of accounts that are not
// in the grids, grid-account lines against another account, lines dated
// otherwise than their voucher) and every line shown and left unchanged stays
// exactly as stored, its voucher and number included.
// A day of more than kMaxVoucherLines lines spans several vouchers of the
// same day: the lines shown are those of all of them, and the added lines
// fill them in code order (DayLineNumbers, ledger/core/vouchers.h), each voucher
// on from its highest remaining number; a day that cannot take them is
// refused with FullDayMessage and nothing is written.

#include <QString>
#include <optional>
#include <vector>

#include "kernel/outcome.h"
#include "ledger/core/context.h"
#include "ledger/entry/day.h"
#include "platform/currency.h"

// What a grid row of the day shows (see above); nullopt after the message
// "ワークテーブルの更新中にエラーが発生しました(set_spread_sheet12)。" of a failed read, told to ctx.
struct GridRowShown {
    Currency amount;
    QString tecode;  // of the row's first line, empty when it has none
    QString tekiyo;
};
std::optional<GridRowShown> ReadGridRow(const LedgerContext& ctx, const QString& day, const QString& kocode,
                                        const QString& aicode, const QString& taikbn);

// The debit and the credit account of a grid row's line (the row's account
// on the side its TAIKBN puts it, the counter account on the other).
std::pair<QString, QString> GridLineSides(const DayRow& row);

// What the lines of the day (dated day, in a voucher of the day) debit to
// and credit to cashAccount, summed in checked arithmetic (a sum past what an
// amount holds throws CurrencyOverflow); nullopt when the read fails (no
// message).
std::optional<CashMoves> StoredDayCash(const LedgerContext& ctx, const QString& day,
                                       const QString& cashAccount);

// The check of the free lines before a registration: the message of the
// first line that cannot be registered, or the empty text when all can.
//   a line with something typed but no debit account: "借方科目を選択してください";
//   ... no credit account: "貸方科目を選択してください";
//   ... no amount: "金額を入力してください";
//   sundry (諸口, account numbers beginning "999") debits and credits that do
//   not add up to the same amount: "諸口の貸借金額の差を０にするように入力してください".
// A line holding nothing but blanks and zeros passes, and so does a stored
// line that changes names unchanged (a registration keeps it as it is); the
// sundry amounts count every line.
QString CheckFreeLines(const std::vector<FreeLine>& lines, const DayChanges& changes = {});

// Whether the voucher is registered (KESSAN "1"); nullopt when the read fails
// (no message).
std::optional<bool> DayRegistered(const LedgerContext& ctx, const QString& denCode);

// Registers the day in one transaction: the day amounts, the rows and lines
// that changes names written (see above), KESSAN "1" and the closing balance
// the lines give (DAYZAN = YDAYZAN + what the day's lines, shown or not,
// debit to the company's cash account less what they credit to it), the
// rate only when changes says it changed, the change of the closing balance
// carried into every later voucher, and the month marked for summation.
// Everything is written from the day's codes; a sub-account code that its
// account does not hold is refused. A day in which changes names nothing
// that would be written (no row, no line, no rate) is left exactly as
// stored, nothing written and no cash moved, when its voucher is registered
// (KESSAN "1") or already holds the balance its lines give; a voucher never
// registered whose balance does not follow its lines takes that balance.
// A value when committed (or nothing was to be written): what the day holds
// afterwards; none after a message, with everything rolled back.
// Default changes: every row, line and the rate count as changed, none was
// loaded.
struct RegisteredDay {
    bool written = false;     // false: the day was left as stored
    Currency closingBalance;  // DAYZAN stored, when written
    CashMoves unshownCash;    // the day's unshownCash afterwards, when written
    // For each of day.freeLines, the place of its stored line afterwards
    // (empty when it stores none).
    std::vector<LineKey> storedFreeLines;
};
Result<RegisteredDay> RegisterDay(const LedgerContext& ctx, const Day& day, const DayChanges& changes = {});

// Whether the voucher's day has any journal line; no value after the error
// message of a failed read.
Result<bool> DayHasLines(const LedgerContext& ctx, const QString& denCode);

// Empties the day in one transaction: every journal line of the day's
// vouchers is deleted, each of them goes back to the cash before the day (DAYZAN =
// previousBalance, RATE 0, KESSAN "0"), the difference is carried into every
// later voucher, the day's column of every account's month row in T_DAY_TORAN
// becomes 0, and the month is marked for summation. The voucher rows stay.
// Done when committed; failed after a message, with everything rolled back.
Result<Done> DeleteDay(const LedgerContext& ctx, const QString& denCode, const QString& day,
                       Currency previousBalance);

// Carries the closing balance of the voucher dated day into the following
// vouchers: every voucher dated after day moves by the difference between
// this day's DAYZAN and the YDAYZAN of the next voucher (the first dated
// after day, so that a day without a voucher never stops the carry). Also
// when day is today: later vouchers can exist. Runs inside the caller's
// transaction; false after a message told to ctx (also when the day has no
// voucher).
bool update_yokujitu_zandaka(const LedgerContext& ctx, const QString& day);
