#include "kernel/outcome.h"

#include "kernel/globals.h"
#include "platform/msgbox.h"

void ShowOutcome(const Outcome& outcome) {
    if (outcome.message.isEmpty()) return;
    platform::MsgBox::show(gstrSoftName, outcome.message,
                           outcome.kind == OutcomeKind::Done ? platform::MsgIcon::Information
                                                             : platform::MsgIcon::Warning);
}
