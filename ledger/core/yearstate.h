#pragma once
// The stored state of the previous-year switch (ledger/yearend/previousyear.h):
// which company's previous year is open, and the current year's year-end
// figures kept aside meanwhile. The switch writes it; the restore and the
// edition conversion, which load a company's current year, clear it; the
// screens read it to know whether the current year is loaded (the session's nowYear).
//
// The state is the table T_PREVYEAR (one row: the company and its working
// folder's name below Temp/), made by the first opening; the kept figures are
// T_PREVYEAR_KESANSYO (the company's T_KESANSYO row).

#include <QString>
#include <optional>

#include "ledger/core/context.h"
#include "platform/connection.h"

// The statement that makes the state table when it is missing.
inline const QString kPreviousYearStateTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS T_PREVYEAR ("
    " CID TEXT NOT NULL,"      // the company whose previous year is open
    " TEMPNAME TEXT NOT NULL," // its working folder's name below Temp/
    " PRIMARY KEY (CID)) STRICT");

// The current year's year-end figures (its T_KESANSYO row: the closed
// year's figures), which the opening replaces by the previous year's. No
// file of the working folder holds them; a restore while the previous year
// is open puts them back from here, the return writes them afresh.
inline const QString kPreviousYearAsideTable = QStringLiteral("T_PREVYEAR_KESANSYO");

// Whether the table of the kept figures exists (made by the first opening).
bool PreviousYearAsideTableExists(platform::Connection& cn);

// The stored state: the company whose previous year is open and its working
// folder's name; both empty while the current year is loaded.
struct PreviousYearState {
    QString cid;
    QString folderName;
};
// nullopt when the state cannot be read.
std::optional<PreviousYearState> ReadPreviousYearState(platform::Connection& cn);

// The company whose previous year is open: its id, the empty text when the
// current year is loaded. nullopt when the state cannot be read.
std::optional<QString> PreviousYearOpenCompany(const LedgerContext& ctx);

// True unless some company's previous year is stored as open: what a screen
// sets the session's nowYear to once it loaded a company's current year (a
// restore, an edition conversion's import), which leaves only another
// company's open previous year standing. An unreadable state counts as not
// open.
bool NoPreviousYearOpen(const LedgerContext& ctx);

// Removes the context's company's stored "previous year open" row, inside the
// caller's transaction (the restore, which loads the company's current year),
// and puts the current year's year-end figures kept aside back into
// T_KESANSYO.
// False when the statement failed.
bool ClearPreviousYearOpen(const LedgerContext& ctx);
