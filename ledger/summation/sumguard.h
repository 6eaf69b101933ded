#pragma once
// Builds and postings whose sums may pass what an amount holds (running
// balances, column and day totals, statement roll-ups, year-end figures) run
// through RefuseOverflow: the overflow ends the build with the one message
// and the build's failure value (false, nullopt), the way a database failure
// does; its transaction (a platform::Transaction inside the build) has been
// rolled back as the exception left it, so nothing half-summed is stored.

#include "platform/currency.h"

namespace platform {
class Connection;
}

// Shows CurrencyOverflow::message() as a warning.
void ShowSumOverflow();

// Throws CurrencyOverflow when the last failure of cn was the engine's
// integer overflow (a SUM() of amounts past what 64 bits hold): a summation
// calls it on its failure paths before its own access message, so that the
// build ends with the overflow message rather than a database error.
void ThrowIfSumOverflow(const platform::Connection& cn);

template <typename Build>
auto RefuseOverflow(Build&& build) -> decltype(build()) {
    try {
        return build();
    } catch (const CurrencyOverflow&) {
        ShowSumOverflow();
        return {};
    }
}
