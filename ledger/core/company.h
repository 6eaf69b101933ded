#pragma once
// The current company: the start-up's choice of it and the switch to another.
//
// Making a company current brings, in one transaction, WK_COMPANY, the month
// list and month status (ledger/core/period.h) and the working chart
// T_KANJO to that company. T_KANJO holds only the current company's chart:
// the first time a company is used it is refilled from the template MT_KANJO
// and the company's own columns are saved in T_KISYUZAN; afterwards it is
// overlaid with the company's saved columns (KMCODE, KANNAME, KISYUZAN, JUN,
// SIYOU, AICODE, HOJOSET, KISYUMKBN).
//
// The engine loads a company; it does not make it current. The caller makes
// the company these services name current once they succeeded, with its label
// and period, which they return (LoadedYear; SwitchSession, kernel/session.h).

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "kernel/outcome.h"
#include "kernel/session.h"
#include "ledger/core/context.h"

// Company ids below this one (compared as text) came with the database.
inline const QString FIRST_USER_CID = QStringLiteral("51");
// KISYU of a company whose fiscal period has not been set up.
inline const QString PERIOD_NOT_SET = QStringLiteral("2000/01/01");

struct CompanyEntry {
    QString cid;   // "01".."99"
    QString name;  // COMPANY
};

struct CompanyListLoad {
    bool ok = false;                      // false: rolled back; the caller ends the start-up
    std::vector<CompanyEntry> companies;  // every company, in CID order
    int current = -1;                     // index of cid in companies, -1 without companies
    QString cid;                          // the company to make current: "無し" until a company id is read
    std::optional<SessionYear> year;      // its year, once WK_COMPANY holds it (current >= 0)
};

// The start-up's half of the company list, in one transaction: reads every
// company; chooses (cid) the company WK_COMPANY names from the last run, or
// the first company when WK_COMPANY is empty or names no company any more;
// refreshes WK_COMPANY (its year comes back in year); brings T_KANJO to that company when
// it is not the one WK_COMPANY named (the working chart still holds the last run's company otherwise);
// rebuilds the month list and month status. beforePeriodTables runs just before the month tables (a progress
// step). With no company at all the list is empty, WK_COMPANY is left as it was, cid is the company it names
// (or "無し") and ok is true. The caller makes cid current. Tells no message of its own (callees tell
// theirs); on failure everything is rolled back. The context's company is not read (the list chooses it).
CompanyListLoad LoadCompanyList(const LedgerContext& ctx,
                                const std::function<void()>& beforePeriodTables = {});

// WK_COMPANY becomes the T_COMP_MAIN row of the context's company (empty when
// it has none): the one row of the company the books are working on. Runs
// inside the caller's transaction. False when a statement failed; tells
// nothing (the caller names its own failure).
bool LoadCompanyRow(const LedgerContext& ctx);

// T_KANJO becomes the chart of the context's company (seeded from MT_KANJO, or
// overlaid from T_KISYUZAN). Runs inside the caller's transaction. False after the
// message "勘定科目テーブルのアクセス中にエラーが発生しました(change_kanjo_data)。".
bool change_kanjo_data(const LedgerContext& ctx);

// The year of the company an action loaded into WK_COMPANY (its label and
// period, as the session takes them); nullopt when the row's period cannot be
// read. What the caller takes into the session once the action succeeded.
struct LoadedYear {
    std::optional<SessionYear> year;
};

// An action's result with the year it left loaded: no value when the action
// failed, else the year read after it.
Result<LoadedYear> WithLoadedYear(const LedgerContext& ctx, Result<Done> action);

// Loads the context's company in place of the current one (the caller passes
// ctx.forCompany(id)), in one transaction (ResetCompanyData, then
// change_kanjo_data). Done: committed, with the company's year; the caller
// makes that company current with that year. Failed (with the callee's
// message): everything rolled back, the company that was current stays
// loaded and current.
Result<LoadedYear> SwitchCompany(const LedgerContext& ctx);

// KISYU of the company in WK_COMPANY (empty when WK_COMPANY has no row);
// false when it cannot be read.
bool ReadCurrentKisyu(const LedgerContext& ctx, QString& kisyu);
