/*
 * Turns a failed SUM() that overflowed 64 bits into a CurrencyOverflow exception.
 */
#include "ledger/summation/sumguard.h"

#include "platform/connection.h"

void ThrowIfSumOverflow(const platform::Connection& cn) {
    const platform::DbError& error = cn.lastError();
    // Any other failure returns normally, leaving the caller to report its own access message.
    if (error.code == 1 /* SQLITE_ERROR */ && error.message.contains(QLatin1String("integer overflow")))
        throw CurrencyOverflow();
}
