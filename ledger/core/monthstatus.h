#pragma once
// Month status: which months of the context's company need the monthly
// summation run again.
//
//   T_TUKISIME       one row per month of the fiscal period plus the opening
//                    month ("yyyy/00"): SYORIFLG (account totals) and
//                    SYORIFLGH (sub-account totals), "0" = needs summation,
//                    "1" = summed; SYORIDAY = date of the last change.
//   T_TUKISIMECHECK  one row per company: the target month of the last
//                    completed summation (the opening month after a rebuild).
//
// Months are "yyyy/mm" text and compare as text; the opening month sorts
// before the months of its year. None of these services opens a transaction:
// callers that change data run them inside theirs and roll back on false.
// Each tells the context its own warning (titled the program's name) before
// returning false/-1. Each works on the context's company (a caller for
// another company passes ctx.forCompany(id)).

#include <QString>
#include <QStringList>
#include <optional>

#include "ledger/core/context.h"

// The month after a "yyyy/mm" month, or nullopt when the text is no month.
std::optional<QString> NextMonth(const QString& ym);

// Rebuilds both tables for a fiscal period: the opening month (the first four
// characters of startYM + "/00") and the months from startYM to endYM, at most
// twelve, each with both flags "0" and today's date; the start month is always
// written, also when endYM lies before it. T_TUKISIMECHECK gets the opening
// month. False (after a message) when any step or row write fails.
bool SetTukisimeData(const LedgerContext& ctx, const QString& startYM, const QString& endYM);

// Sets one flag to flag for the months fromYM..toYM (inclusive) and stamps
// SYORIDAY with today. kind "Kanjo" (exactly) sets SYORIFLG; any other kind
// sets SYORIFLGH. Months without a row are not added. False after the
// warning "T_TUKISIMEテーブルのアクセス中にエラーが発生しました(UpdateTukiSimebi)。".
bool UpdateTukiSimebi(const LedgerContext& ctx, const QString& kind, const QString& flag,
                      const QString& fromYM, const QString& toYM);

// Which months the summation for target month targetYM must rebuild.
// Returns 1 when months are to be summed and writes them, ascending, into
// months[0], months[1], ... (the list is padded to 13 entries; entries not
// written keep their text); 0 when nothing is to be summed; -1 after a failure
// and its message (also when more than 13 months would enter the list).
//   * months up to T whose account flag is "0" -> 1 with those months;
//   * none, and T is not the last summed month -> 1 with every month up to T;
//   * none, and T is the last summed month -> 0; with subAccountLedger true,
//     months[0] becomes "未処理" when a sub-account flag up to T is "0".
int msum_check_tukisime(const LedgerContext& ctx, const QString& targetYM, QStringList& months,
                        bool subAccountLedger);
