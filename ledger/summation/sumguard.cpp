#include "ledger/summation/sumguard.h"

#include "kernel/globals.h"
#include "platform/connection.h"
#include "platform/msgbox.h"

void ShowSumOverflow() {
    platform::MsgBox::show(gstrSoftName, CurrencyOverflow::message(), platform::MsgIcon::Warning);
}

void ThrowIfSumOverflow(const platform::Connection& cn) {
    const platform::DbError& error = cn.lastError();
    if (error.code == 1 /* SQLITE_ERROR */ && error.message.contains(QLatin1String("integer overflow")))
        throw CurrencyOverflow();
}
