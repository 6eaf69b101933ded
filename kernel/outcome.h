#pragma once
// How an action of the engine ended, for the calling screen to report: the
// engine finishes the work and returns its outcome; the screen shows the
// closing message, at the moment the engine returns.

#include <QString>

enum class OutcomeKind {
    Done,       // the action completed
    Cancelled,  // nothing was done (the user's choice, or nothing to do)
    Failed,     // the action failed; everything was rolled back
};

struct Outcome {
    OutcomeKind kind = OutcomeKind::Cancelled;
    // What the screen shows: the closing text of a completed action, or the
    // text of a failure. Empty: nothing more to show (a failure the engine
    // reported where it occurred, or a cancellation).
    QString message;
};

// Shows the outcome's message (title gstrSoftName): an information box when
// done, a warning when failed; nothing when the message is empty.
void ShowOutcome(const Outcome& outcome);
