#pragma once
// Builds and postings whose sums may pass what an amount holds (running
// balances, column and day totals, statement roll-ups, year-end figures) run
// through RefuseOverflow: the overflow ends the build with the one message
// and the build's failure value (false, nullopt, a Result without value), the
// way a database failure does; its transaction (a platform::Transaction
// inside the build) has been rolled back as the exception left it, so nothing
// half-summed is stored.

#include <type_traits>

#include "kernel/outcome.h"
#include "ledger/core/context.h"
#include "platform/currency.h"

namespace platform {
class Connection;
}

// Throws CurrencyOverflow when the last failure of cn was the engine's
// integer overflow (a SUM() of amounts past what 64 bits hold): a summation
// calls it on its failure paths before its own access message, so that the
// build ends with the overflow message rather than a database error.
void ThrowIfSumOverflow(const platform::Connection& cn);

namespace sumguard {
template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<Result<T>> : std::true_type {};
}  // namespace sumguard

// Runs build; an overflow tells ctx CurrencyOverflow::message() (a warning)
// and gives the build's failure value. A build returning a Result fails with
// everything told so far.
template <typename Build>
auto RefuseOverflow(const LedgerContext& ctx, Build&& build) -> decltype(build()) {
    using R = decltype(build());
    try {
        return build();
    } catch (const CurrencyOverflow&) {
        ctx.fail(CurrencyOverflow::message());
        if constexpr (sumguard::IsResult<R>::value)
            return R{std::nullopt, ctx.takeTold()};
        else
            return R{};
    }
}
