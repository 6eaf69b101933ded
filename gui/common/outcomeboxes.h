#pragma once
// The boxes the screens show for what the engine returns: the messages of an
// action's result (kernel/outcome.h) and the program's standard reports of a
// database failure (kernel/dberror.h). The engine itself shows nothing; a
// screen shows what came back at the moment the engine returned.
//
// Header only: it needs no widgets (platform::MsgBox shows the dialog the
// program installed), so tests without widgets show a result as the screen
// would through it too.

#include <vector>

#include "kernel/dberror.h"
#include "kernel/globals.h"
#include "kernel/outcome.h"
#include "ledger/core/context.h"
#include "platform/msgbox.h"

// The icon of an outcome's kind: an information box when done, a warning
// when failed, a plain box when nothing was done.
inline platform::MsgIcon OutcomeIcon(const Outcome& outcome) {
    if (outcome.icon) return *outcome.icon;
    switch (outcome.kind) {
        case OutcomeKind::Done:
            return platform::MsgIcon::Information;
        case OutcomeKind::Failed:
            return platform::MsgIcon::Warning;
        case OutcomeKind::Cancelled:
            break;
    }
    return platform::MsgIcon::None;
}

// Shows the outcome's message, titled outcome.title (the program's name when
// empty), with OutcomeIcon's icon; nothing when the message is empty.
inline void ShowOutcome(const Outcome& outcome) {
    if (outcome.message.isEmpty()) return;
    platform::MsgBox::show(outcome.title.isEmpty() ? gstrSoftName : outcome.title, outcome.message,
                           OutcomeIcon(outcome));
}

// Shows each outcome in turn, in order (an action whose failure brings more
// than one box).
inline void ShowOutcome(const std::vector<Outcome>& outcomes) {
    for (const Outcome& outcome : outcomes) ShowOutcome(outcome);
}

// Shows DbAccessErrorText(proc) in a warning box with an OK button.
inline void ShowDbAccessError(const QString& proc) {
    platform::MsgBox::show(gstrSoftName, DbAccessErrorText(proc), platform::MsgIcon::Warning);
}

// Shows DbErrorNumberText(...) in a plain box (no icon, OK button).
inline void ShowDbErrorNumber(const platform::DbError& error, const QString& proc,
                              const QString& separator = QStringLiteral("\r\n")) {
    platform::MsgBox::show(gstrSoftName, DbErrorNumberText(error, proc, separator), platform::MsgIcon::None);
}

// Runs call on the context of the program's connection and the current
// company, shows what it told at the moment it returns and returns what it
// returned: a screen's call of an engine procedure that tells its messages
// to the context rather than returning them in a Result.
template <class Call>
auto CallShowingTold(Call&& call) {
    const LedgerContext ctx = CurrentLedgerContext();
    auto returned = call(ctx);
    ShowOutcome(ctx.takeTold());
    return returned;
}
