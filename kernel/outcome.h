#pragma once
// How an action of the engine ended, for the calling screen to report: the
// engine finishes the work and returns its outcome; the screen shows the
// closing message, at the moment the engine returns. A refusal or a failure
// carries its text (with the procedure's name where the program names it) in
// the same way, so the engine itself shows no closing box.

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "platform/msgbox.h"  // the icon an outcome may name

enum class OutcomeKind {
    Done,       // the action completed
    Cancelled,  // nothing was done (the user's choice, or nothing to do)
    Failed,     // the action was refused or failed; everything was rolled back
};

struct Outcome {
    OutcomeKind kind = OutcomeKind::Cancelled;
    // What the screen shows: the closing text of a completed action, the text
    // of a refusal or a failure, or why nothing was done. Empty: nothing to
    // show.
    QString message;
    // The box's title as the action gives it; empty: the program's name.
    QString title = QString();
    // The box's icon where the action names one (a database error's number is
    // shown in a plain box though the action failed); otherwise the kind's.
    std::optional<platform::MsgIcon> icon = std::nullopt;
};

// The messages an action has for the user, in the order they are shown.
using Outcomes = std::vector<Outcome>;

// A refusal or failure with its text, in a warning box titled title (empty:
// the program's name).
inline Outcome Failure(QString message, QString title = QString()) {
    return {OutcomeKind::Failed, std::move(message), std::move(title)};
}

// The value of an action that produces nothing but its completion.
struct Done {};

// What every engine action returns: the value it produced (none when it was
// refused, failed or did nothing) and the messages the calling screen shows,
// in order. The engine shows nothing itself. A caller that drops a result
// drops the messages of a refusal or failure with it, so dropping one fails
// the build; where a result is really of no use, the call discards it
// explicitly with a comment that says why.
template <class T = Done>
struct [[nodiscard]] Result {
    std::optional<T> value;
    Outcomes outcomes;

    bool ok() const { return value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& operator*() const { return *value; }
    T& operator*() { return *value; }
    const T* operator->() const { return &*value; }
    T* operator->() { return &*value; }
};
