#pragma once
// Makes a company current the way the program's callers do: the engine loads
// it (SwitchCompany), and only once that succeeded the caller switches the
// session to it. Header only, so that widget-free tests can use it.

#include <QString>

#include "kernel/session.h"
#include "ledger/core/company.h"
#include "ledger/yearend/previousyear.h"

namespace testenv {

// SwitchCompany for cid on the program's connection, then the session switched to cid. False (the session
// unchanged) when the switch failed.
inline bool MakeCompanyCurrent(const QString& cid) {
    if (!SwitchCompany(CurrentLedgerContext().forCompany(cid))) return false;
    SwitchSession({.cid = cid});
    return true;
}

// The result of a return to the current year, with its company made current
// and its year state taken into the session as the program's callers do.
inline CurrentYearReturn MadeCurrent(const CurrentYearReturn& result) {
    SwitchSession({.cid = result.cid, .nowYear = result.nowYear});
    return result;
}

}  // namespace testenv
