#pragma once
// Closing the context's company's fiscal year and opening the next one, all in
// one transaction on the context's connection:
// - the company's working rows are copied into the previous-year tables (BT_*),
// - the month totals are brought up to date, the year's 64 statement figures
//   (below) replace the company's T_KESANSYO row (its old row is kept in
//   BT_KESANSYO), and the closing balances of the last month become the
//   opening balances: balance-sheet accounts carry their
//   balance, income and expense accounts start at zero, and the year's result
//   (353) is carried once: a corporation's into retained earnings brought
//   forward (171), a sole proprietor's with the drawings (107) and the
//   contributions (155) into the capital (154), those two starting at zero;
//   353 itself starts at zero (the summation adds 171's opening to 353),
// - sub-accounts of balance-sheet accounts carry their balance, the others
//   start at zero; an account with sub-accounts opens at their sum, its first
//   sub-account taking what the account receives beyond them (the capital's
//   result, contributions and drawings),
// - the company moves on by one year (new end = new start + 1 year - 1 day),
// - the closed year's vouchers and their lines, day amounts up to the closing
//   day and month totals are deleted, the month list and month status are
//   rebuilt for the new period and the remaining vouchers renumbered "00001"..
// Any failure rolls the whole update back and names the step that failed.

#include <QString>
#include <array>
#include <optional>

#include "kernel/outcome.h"
#include "ledger/core/context.h"
#include "ledger/yearend/yearendfigures.h"
#include "platform/currency.h"

struct YearCloseResult {
    bool ok = false;
    // The step that failed, empty on success; "writer busy" when the update
    // could not begin because another program holds the database's write lock.
    QString failedStep;
};

// rate: the opening exchange rate written to every opening-balance row. The
// value is always there; what the summation told on a failure comes with it.
// Before anything is written the company's rate switch is read again
// (YearEndAsksRate): when that read fails, or the company keeps a rate and
// rate is 0 ("為替レートが入力されていません。"), nothing is written, the
// failed step is "rate" and its message comes with the value.
Result<YearCloseResult> CloseFiscalYear(const LedgerContext& ctx, double rate);

// The steps of the year close that the return from the previous year
// (ledger/yearend/previousyear.h) runs too, each inside the caller's transaction on
// the company ctx.cid, which is the one loaded in WK_COMPANY and the working chart
// (the current company, or the one the return has just switched to). False when a statement failed, with the
// step's name in step (see YearCloseStepText); the caller rolls back.
//
// Keeps the loaded year, months sym..eym ("yyyy/mm") closing on kimatu
// ("yyyy/mm/dd"): the company's previous-year rows (BT_*) are replaced by its
// working rows, the month totals of the year are brought up to date
// (sub-account totals too) and T_KESANSYO receives the year's figures (its
// old row is kept in BT_KESANSYO).
bool save_now_data(const LedgerContext& ctx, const QString& sym, const QString& eym, const QString& kimatu,
                   QString& step);
// How a bulk copy reads company ctx.cid's journal lines out of table
// (T_SI_MEISAI or BT_SI_MEISAI), as "SELECT ... FROM <from> WHERE CID = ?
// <orderBy>": in the order they are stored, by a plain scan of the table,
// when no other company has lines there; otherwise through the primary key
// (company, voucher, line), which reads the company's lines alone. Either
// way never through an account index, which visits the lines in account
// order all over the table and costs about a third more. No reader depends
// on the order the copies write: every one orders its lines or looks them up
// by key. nullopt when the check fails.
struct JournalCopyRead {
    QString from;
    QString orderBy;
};
std::optional<JournalCopyRead> ReadJournalForCopy(const LedgerContext& ctx, const QString& table);
// The opening balances of the working chart and of T_KISYUZAN from the
// closing balances of month eym of the kept year (the chart BT_KANJO):
// balance-sheet accounts in use carry theirs, 171 receives the year's result
// (353), every other account starts at zero; for a sole proprietor (GKBN not
// "1") the capital 154 receives 353 + 155 - 107 instead, and 107, 155 and 171
// start at zero. With a rate, it is written on
// every T_KISYUZAN row of the company; without, RATE stays. An opening
// balance past what a stored amount holds (the amount boxes' range) throws
// CurrencyOverflow, as update_kisyuzan_hojo does for a sub-account's.
bool update_kisyuzan_data(const LedgerContext& ctx, const QString& eym, std::optional<double> rate,
                          QString& step);
// The sub-accounts' opening balances from their closing balances of month
// eym: sub-accounts of balance-sheet accounts carry theirs, the others start
// at zero, as do a sole proprietor's drawings and contributions. Then, for
// every account with sub-accounts (HOJOSET "Y"), the first sub-account (the
// lowest slot) takes the difference between the account's new opening balance
// (update_kisyuzan_data runs first) and the sum of its sub-accounts, so that
// they add up.
bool update_kisyuzan_hojo(const LedgerContext& ctx, const QString& eym, QString& step);

// Adds to the figures those of month "yyyy/mm" of the company ctx.cid (the
// caller starts from zeros). A figure is the sum of the month's
// closing balances (cumulative debit minus credit for debit-side accounts, the reverse for the others) over
// fixed account codes, total accounts included, or a sum or difference of such figures; figure 64 is the loss
// (-63) when figure 63 is negative. Accounts without a total in the month count zero. False when the month
// totals cannot be read. A figure beyond what a stored amount holds (the amount boxes' range, either sign)
// throws CurrencyOverflow, which the close and the return from the previous year report as an overflow.
bool set_hyouji_table(const LedgerContext& ctx, YearEndFigures& figures, const QString& month);

// The period of the context's company as the year-end screen shows it, from
// WK_COMPANY. ok false: the table could not be read; found false: no row.
struct YearEndPeriod {
    bool ok = false;
    bool found = false;
    QString kisyu;   // first day, "yyyy/mm/dd"
    QString kimatu;  // last day, "yyyy/mm/dd"
    QString gkbn;    // "1" for a corporation
    qint64 nendosu = 0;
};
YearEndPeriod ReadYearEndPeriod(const LedgerContext& ctx);

// True when the context's company keeps an exchange rate (KANCNG "1"), so the
// year-end asks for the next year's opening rate; false when it does not (or
// has no company row). No value when the read fails, after
// "T_COMP_MAINマスタのアクセス中にエラーが発生しました(<proc>)。": a rate
// written then would be a guess.
Result<bool> YearEndAsksRate(const LedgerContext& ctx, const QString& proc = QStringLiteral("Form_Load"));

// The user's words for a step named in YearCloseResult::failedStep.
QString YearCloseStepText(const QString& step);
