#include "ledger/sumguard.h"

#include "app/common/globals.h"
#include "platform/msgbox.h"

void ShowSumOverflow() {
    platform::MsgBox::show(gstrSoftName, CurrencyOverflow::message(), platform::MsgIcon::Warning);
}
