#pragma once
// The previous-year switch of the context's company and the initialisation of
// its journal data.
//
// Opening the previous year puts the current year aside as a text backup set
// (files 1 to 11 of the catalogue T_BACKUP) in the company's working folder
// <data folder>/Temp/<company folder>/ (the folder name follows the rule of
// ledger/core/companyfolder.h), then, in one transaction, replaces the company's
// working rows by its previous-year rows (BT_*), so that every screen works
// on the previous year. The return keeps the edited year as the previous
// year again (with fresh year-end figures), reloads the current year from the
// working folder, recomputes its opening balances from the edited year's
// closing balances and carries the cash chain of its day vouchers from the
// new opening cash; also in one transaction.
//
// That a previous year is open is stored in the database (the table
// T_PREVYEAR, one row: the company and its working folder's name, written in
// the opening's transaction, removed in the return's). The current year's
// year-end figures (T_KESANSYO), which no file of the working folder holds,
// are kept aside in the database meanwhile (T_PREVYEAR_KESANSYO). A run that ended while
// the previous year was open (a crash, a kill, a power loss) is thus noticed
// at the next start, which returns to the current year before anything else
// reads the company (ReturnLeftOpenPreviousYear). The state itself is
// ledger/core/yearstate.h; the restore of a text backup removes the row too
// (ClearPreviousYearOpen), since it loads the company's current year.
// The session's year flag mirrors the stored state: the engine never sets it,
// the screen that called sets it from what the call returned.
//
// Every call returns its messages for the screen to show (boxes titled with
// the program's name); the success information comes after the commit. done,
// where a call takes it, runs once the work is over, when the call returns and
// so before the screen shows the closing message (a screen hides its progress
// label and gives the arrow pointer back there).

#include <QString>
#include <functional>
#include <optional>

#include "kernel/outcome.h"
#include "ledger/core/context.h"
#include "ledger/core/yearstate.h"
#include "ledger/maintenance/textbackup.h"

enum class PreviousYearOpening {
    Opened,          // the previous year is loaded: the caller sets the session's year flag false
    NoPreviousYear,  // "前年度のデータはありません。" told, nothing changed
    NotPutAside,     // the current year could not be written to the working
                     // folder, or its copy there does not read back whole
                     // (every file, the backup's format): nothing changed,
                     // a message says so
    Failed,          // a step failed: rolled back (message told)
};

// Opens the previous year of the context's company, named companyName in the
// main menu's list (it names the working folder). It exists when the
// company has a previous-year row whose last day + 1 day is the current
// fiscal start. status follows the writing of the working folder. The value
// is always there.
Result<PreviousYearOpening> OpenPreviousYear(const LedgerContext& ctx, const QString& companyName,
                                             const BackupStatus& status = {},
                                             const std::function<void()>& done = {});

// What a return to the current year did.
struct CurrentYearReturn {
    // The current year is loaded (also when no previous year was open).
    bool ok = false;
    // The company loaded afterwards, which the caller makes current,
    // also after a failure: the company whose previous year was open once the
    // return has switched to it, the current company otherwise.
    QString cid;
    // What the caller sets the session's year flag to: true once the current year is
    // loaded, false while a previous year stays open; nullopt leaves it as it
    // is (the state could not be read, or the return failed).
    std::optional<bool> nowYear = std::nullopt;
    // The year then loaded (ok), which the caller takes into the session.
    std::optional<SessionYear> year = std::nullopt;
};

// Returns to the current year of the company whose previous year is open
// (loaded first, as a step of its own, when another company is loaded or
// current). ok, with nowYear true, when the current year is loaded (also
// when no previous year was open); "データが正しく復元されました。" is told
// after the commit of a return. Not ok after the message of what failed: everything after
// the switch rolled back, the previous year stays open. The value is always
// there.
Result<CurrentYearReturn> ReturnToCurrentYear(const LedgerContext& ctx,
                                              const std::function<void()>& done = {});

// For an import that has just written both years of the context's company
// (the current year and the kept previous year, BT_*), inside the import's
// transaction: when the company has a previous year that OpenPreviousYear
// would open, the current year's opening balances (the working chart,
// T_KISYUZAN, the sub-accounts) become that year's closing balances exactly
// as a return from it makes them: the year is summed as the return sums it
// (its rows in the working tables for the while, inside a savepoint that
// puts the current year back) and update_kisyuzan_data and
// update_kisyuzan_hojo carry the totals of its last month. A visit to the
// previous year without edits then changes no opening of the current year.
// Nothing else of either year changes; the company's month totals are
// deleted. The day vouchers' cash is the caller's to carry afterwards.
// true when the openings were carried, false when there is no previous year
// to open (nothing changed); nullopt after a failure (a failed statement, or
// the summation's or a month mark's message told), which the caller rolls
// back. An opening past what an amount holds throws CurrencyOverflow.
std::optional<bool> CarryPreviousYearClosing(const LedgerContext& ctx);

// At start, once the database is open and before the company list is read:
// a previous year left open by the last run is returned (after an
// information saying so). nowYear follows the stored state afterwards (false
// when the return failed). Not ok when the state cannot be read (nowYear
// nullopt) or the return failed (message told). The value is always there.
// The information comes before the return's own messages; given notice, it
// goes there before the return starts (the start-up shows it at once, while
// the return has still to run), else it is told.
Result<CurrentYearReturn> ReturnLeftOpenPreviousYear(const LedgerContext& ctx,
                                                     const std::function<void(const Outcome&)>& notice = {});

// Clears the journal data of the context's company in one transaction: its
// vouchers, journal lines, day amounts and month totals are deleted, every
// opening balance (the working chart, the saved chart with its rate, the
// sub-accounts) set to zero and the month list of sym..eym ("yyyy/mm")
// rebuilt. "初期化を終了しました。" after the commit; on failure
// "マスタのアクセス中にエラーが発生しました(cmdSyokika_ClickErr)。" and nothing
// changed.
Result<Done> InitialiseCompanyData(const LedgerContext& ctx, const QString& sym, const QString& eym,
                                   const std::function<void()>& done = {});
