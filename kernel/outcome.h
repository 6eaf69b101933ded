#pragma once
// How an action of the engine ended, for the calling screen to report: the
// engine finishes the work and returns its outcome; the screen shows the
// closing message, at the moment the engine returns. A refusal or a failure
// carries its text (with the procedure's name where the program names it) in
// the same way, so the engine itself shows no closing box.

#include <QString>
#include <vector>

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
};

// Shows the outcome's message, titled outcome.title (the program's name when
// empty): an information box when done, a warning when failed, a plain box
// (no icon) when nothing was done; nothing when the message is empty.
void ShowOutcome(const Outcome& outcome);

// Shows each outcome in turn, in order (an action whose failure brings more
// than one box).
void ShowOutcome(const std::vector<Outcome>& outcomes);
