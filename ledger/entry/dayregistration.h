#pragma once
// Registration and deletion of one day of the daily entry, for the current
// company TheSession().cid(), each in one transaction on gcnKaikei: a false from any
// step (after that step's message) rolls everything back, so the tables hold
// exactly what they held before.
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

#include "kernel/session.h"
#include "platform/currency.h"

// One row of the income or the purchases and expenses grid.
struct GridLine {
    QString kocode;  // the account (hidden column 4)
    QString kmcode;  // its number (column 5)
    QString aicode;  // its counter account (column 7); empty: no journal line
    QString taikbn;  // its side (column 8), "0" debit-normal
    Currency amount;
    QString tekiyo;  // the description as shown
    bool changed = true;  // differs from the row as loaded
};

// The stored place of a journal line: its voucher and number.
struct LineKey {
    QString denCode;
    QString denMeNo;
    bool isEmpty() const { return denCode.isEmpty(); }
    bool operator==(const LineKey&) const = default;
};

// One free journal line as typed in the free-line grid.
struct FreeLine {
    QString pattern;                 // column 1: pattern code, a blank, its name; or empty
    QString debitAccount;            // column 2: "KMCODE KANNAME" or empty
    QString creditAccount;           // column 3
    QString debitSub;                // column 4: "HOCODE HONAME" or empty
    QString creditSub;               // column 5
    std::optional<Currency> amount;  // column 6, nullopt when empty
    QString tekiyo;                  // column 7
    QString debitKocode;             // hidden column 8
    QString creditKocode;            // hidden column 9
    LineKey stored;                  // the line it was loaded from; empty when added
    bool changed = true;             // differs from the line as loaded
};

// What a grid row of the day shows (see above); nullopt after the message
// "ワークテーブルの更新中にエラーが発生しました(set_spread_sheet12)。" of a failed read.
struct GridRowShown {
    Currency amount;
    QString tecode;  // of the row's first line, empty when it has none
    QString tekiyo;
};
std::optional<GridRowShown> ReadGridRow(const QString& day, const QString& kocode, const QString& aicode,
                                        const QString& taikbn);

// The check of the free lines before a registration: the message of the
// first line that cannot be registered, or the empty text when all can.
//   a line with something typed but no debit account: "借方科目を選択してください";
//   ... no credit account: "貸方科目を選択してください";
//   ... no amount: "金額を入力してください";
//   sundry (諸口, account numbers beginning "999") debits and credits that do
//   not add up to the same amount: "諸口の貸借金額の差を０にするように入力してください".
// A line holding nothing but blanks and zeros passes.
QString CheckFreeLines(const std::vector<FreeLine>& lines);

struct DayRegistration {
    QString denCode;  // the day's voucher
    QString day;      // its date, "yyyy/mm/dd"
    std::vector<GridLine> income;
    std::vector<GridLine> expense;
    std::vector<FreeLine> freeLines;
    Currency closingBalance;  // the day's cash after the day (DAYZAN)
    double rate = 0;          // the day's exchange rate (RATE), as typed
    std::vector<LineKey> shownFreeLines;  // the stored free lines the screen loaded
};

// Registers the day in one transaction: the day amounts, the lines the user
// changed written (see above), the voucher's closing balance
// and rate with KESSAN "1", the change of the closing balance carried into
// every later voucher, and the month marked for summation. True when
// committed; false after a message, with everything rolled back.
// storedFreeLines (when given) receives, for each of day.freeLines, the
// place of its stored line afterwards (empty when it stores none).
bool RegisterDay(const DayRegistration& day, std::vector<LineKey>* storedFreeLines = nullptr);

// Whether the voucher's day has any journal line; nullopt after the error box of
// a failed read.
std::optional<bool> DayHasLines(const QString& denCode);

// Empties the day in one transaction: every journal line of the day's
// vouchers is deleted, each of them goes back to the cash before the day (DAYZAN =
// previousBalance, RATE 0, KESSAN "0"), the difference is carried into every
// later voucher, the day's column of every account's month row in T_DAY_TORAN
// becomes 0, and the month is marked for summation. The voucher rows stay.
// True when committed; false after a message, with everything rolled back.
bool DeleteDay(const QString& denCode, const QString& day, Currency previousBalance);

// Carries the closing balance of the voucher dated day into the following
// vouchers: every voucher dated after day moves by the difference between
// this day's DAYZAN and the YDAYZAN of the next voucher (the first dated
// after day, so that a day without a voucher never stops the carry). Also
// when day is today: later vouchers can exist. Runs inside the caller's
// transaction; false after a message (also when the day has no voucher).
bool update_yokujitu_zandaka(const QString& day);
