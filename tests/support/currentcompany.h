#pragma once
// Makes a company current the way the program's callers do: the engine loads
// it (SwitchCompany), and only once that succeeded the caller's program-wide
// state names it (gstrCID). Header only, so that widget-free tests can use it.

#include <QString>

#include "kernel/globals.h"
#include "ledger/core/company.h"
#include "ledger/yearend/previousyear.h"

namespace testenv {

// SwitchCompany(cid), then gstrCID = cid. False (gstrCID unchanged) when the
// switch failed.
inline bool MakeCompanyCurrent(const QString& cid) {
    if (!SwitchCompany(cid)) return false;
    gstrCID = cid;
    return true;
}

// The result of a return to the current year, with its company made current
// and its year state taken into gblnNowYear as the program's callers do.
inline CurrentYearReturn MadeCurrent(const CurrentYearReturn& result) {
    if (result.nowYear) gblnNowYear = *result.nowYear;
    gstrCID = result.cid;
    return result;
}

}  // namespace testenv
