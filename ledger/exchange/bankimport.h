#pragma once
// The bank statement import: every line of a statement file (ledger/
// bankstatement.h) becomes one journal line of the context's company between
// the chosen bank account and an account chosen by the two-digit code at the
// head of the line's description; a line with the cash code also moves that
// day's cash balance. The lines are posted through the import posting
// (ledger/exchange/importposting.h); the months they fall in are marked for summation.
// One import is one transaction: a failure leaves the journal as it was.

#include <QString>
#include <optional>
#include <vector>

#include "kernel/outcome.h"
#include "ledger/core/context.h"
#include "ledger/exchange/importposting.h"

// One bank account the import can post against.
struct BankAccount {
    QString kocode;  // "012", "013" or "014"
    QString name;    // KANNAME
};

// The current chart's ordinary-deposit accounts in use with a user number,
// in KMCODE order; nullopt when the chart cannot be read.
std::optional<std::vector<BankAccount>> BankAccounts(const LedgerContext& ctx);

// A sub-account of a bank account.
struct BankSubAccount {
    QString hokocode;  // HOKOCODE, "01".."09"
    QString hocode;    // the user's code
    QString name;      // HONAME
};

// The company's sub-accounts of the account kocode, by the user's code;
// empty when it has none; nullopt when they cannot be read.
std::optional<std::vector<BankSubAccount>> BankSubAccounts(const LedgerContext& ctx, const QString& kocode);

// KISYU and SIINLDAY of WK_COMPANY: the range of days the import posts.
// False when they cannot be read.
bool ReadBankImportRange(const LedgerContext& ctx, QString& first, QString& last);

// Classification by description code. The code is the first two characters
// of the description with blanks at both ends removed, full-width characters
// read as half-width. Sets line.account, line.counter (the bank account) and
// line.direction from the code and from which of withdrawal and deposit is
// not blank (the withdrawal tested first); for the codes of the table the
// code is taken off the description.
//   01 282  02 292  03 280  04 272  05 275  06 276  07 271  08 287  09 279
//   10 285  11 281  12 286  13 309  21 247        (direction "0")
//   30 cash 004: "0" for a withdrawal, "1" for a deposit
//   31 107 "0" for a withdrawal, 314 "1" for a deposit
//   other: 283 "0" for a withdrawal, 180 "1" for a deposit
// Without either amount, codes 30 and 31 and other codes leave the account
// (and for other codes the counter account and direction) empty.
void get_kamoku_code(QString& description, const QString& withdrawal, const QString& deposit,
                     const QString& bankAccount, ImportLine& line);

// A committed import: how many statement lines became journal lines.
struct BankImport {
    qint64 posted = 0;
};

// Imports the statement file at path against bankAccount and its
// sub-account bankSub (HOKOCODE). The file is read a line at a time and each
// line posted as it is read, inside the one transaction, so that a statement
// of any size takes the same memory. Lines dated before first or after last
// (the range of ReadBankImportRange) are skipped; first is also the fiscal
// start the voucher creation needs. Refused before anything is written: no
// bank account; a bank account with sub-accounts without one of them chosen.
// A line whose account (by its code) has sub-accounts is refused, since no
// sub-account was chosen for it: every account stays equal to the sum of its
// sub-accounts. A day of more lines than a voucher holds spans further
// vouchers of that day (ImportPoster). bankSub is empty for a bank account
// without sub-accounts.
//
// Committed: the number of lines posted, and "銀行データの取込処理が正しく終了しました。"
// with that number (Done). No usable data in the file, or no line in the
// range: no value and the reason as Cancelled (in a warning box); nothing
// written. A refusal or failure: no value and its messages; nothing written.
Result<BankImport> ImportBankStatement(const LedgerContext& ctx, const QString& path,
                                       const QString& bankAccount, const QString& bankSub,
                                       const QString& first, const QString& last);
