#pragma once
// An engine action's outcome shown the way its calling screen shows it, for
// engine tests that check what the user is told. Header only.

#include <utility>
#include <vector>

#include "gui/common/outcomeboxes.h"
#include "kernel/outcome.h"

namespace testenv {

// Shows outcomeOf(result) and returns result.
template <class Result>
Result ShownAsScreen(Result result, Outcome (*outcomeOf)(Result)) {
    ShowOutcome(outcomeOf(result));
    return result;
}

// Shows the result's messages in turn, as the calling screen does when the
// action returns, and returns the result.
template <class T>
Result<T> ShownAsScreen(Result<T> result) {
    ShowOutcome(result.outcomes);
    return result;
}

// Shows each box of outcomesOf(result) in turn and returns result.
template <class Result>
Result ShownAsScreen(Result result, std::vector<Outcome> (*outcomesOf)(const Result&)) {
    ShowOutcome(outcomesOf(result));
    return result;
}

// Shows the action's messages as its calling screen does; true when it
// produced its value.
template <class T>
bool Shown(const ::Result<T>& result) {
    ShowOutcome(result.outcomes);
    return result.ok();
}

// The value of an action that always gives one, its messages shown as its
// calling screen shows them.
template <class T>
T ShownValue(::Result<T> result) {
    ShowOutcome(result.outcomes);
    return std::move(*result.value);
}

}  // namespace testenv
