#pragma once
// Builds and postings whose sums may pass what an amount holds (running
// balances, column and day totals, statement roll-ups, year-end figures) run
// through RefuseOverflow: the overflow ends the build with the one message
// and the build's failure value (false, nullopt), the way a database failure
// does; its transaction (a platform::Transaction inside the build) has been
// rolled back as the exception left it, so nothing half-summed is stored.

#include "platform/currency.h"

// Shows CurrencyOverflow::message() as a warning.
void ShowSumOverflow();

template <typename Build>
auto RefuseOverflow(Build&& build) -> decltype(build()) {
    try {
        return build();
    } catch (const CurrencyOverflow&) {
        ShowSumOverflow();
        return {};
    }
}
