/*
 * Shows each outcome that has text in its own message box, with the title defaulting to the
 * program's name and the icon to the one its kind implies.
 */
#include "kernel/outcome.h"

#include "kernel/globals.h"
#include "platform/msgbox.h"

namespace {

platform::MsgIcon iconOf(OutcomeKind kind) {
    switch (kind) {
        case OutcomeKind::Done:
            return platform::MsgIcon::Information;
        case OutcomeKind::Failed:
            return platform::MsgIcon::Warning;
        case OutcomeKind::Cancelled:
            // A cancellation falls through to a box with no icon.
            break;
    }
    return platform::MsgIcon::None;
}

}  // namespace

void ShowOutcome(const Outcome& outcome) {
    // An outcome with no text shows nothing, so a silent cancellation costs no box.
    if (outcome.message.isEmpty()) return;
    platform::MsgBox::show(outcome.title.isEmpty() ? gstrSoftName : outcome.title, outcome.message,
                           outcome.icon ? *outcome.icon : iconOf(outcome.kind));
}

void ShowOutcome(const std::vector<Outcome>& outcomes) {
    for (const Outcome& outcome : outcomes) ShowOutcome(outcome);
}
