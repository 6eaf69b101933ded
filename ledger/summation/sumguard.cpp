#include "ledger/summation/sumguard.h"

#include "kernel/globals.h"
#include "platform/msgbox.h"

void ShowSumOverflow() {
    platform::MsgBox::show(gstrSoftName, CurrencyOverflow::message(), platform::MsgIcon::Warning);
}
