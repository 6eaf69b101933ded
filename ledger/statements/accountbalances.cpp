/*
 * Reads one month's balance of every account of the company into memory and answers statement
 * lines by summing the accounts that meet an AccountCondition. read must succeed before sum or
 * accounts are used, and sum never queries the database again. AccountNameOfNumber looks up a name
 * by the same number the conditions match.
 */
#include "ledger/statements/accountbalances.h"

#include "kernel/values.h"
#include "platform/connection.h"

bool AccountCondition::matches(const QString& kmcode, const QString& kocode) const {
    // An empty matching number skips the number terms, so such an account can meet only the code
    // list.
    if (!kmcode.isEmpty()) {
        if (numbers.contains(kmcode)) return true;
        for (const auto& [from, to] : numberRanges) {
            // Text comparison: "100".."199" includes "150" and also "1000", but not "2".
            if (kmcode >= from && kmcode <= to) return true;
        }
    }
    // Each test returns at the first term met, so sum adds an account once however many terms it
    // meets.
    return codes.contains(kocode);
}

std::optional<AccountBalances> AccountBalances::read(const LedgerContext& ctx, const QString& month) {
    if (!ctx.cn) return std::nullopt;
    // The statements' conditions name accounts by the template's number of
    // their internal code, which renumbering and retiring leave alone; an
    // internal code the template lacks is placed by the account's own number.
    const auto rows = ctx.cn->query(
        QStringLiteral("SELECT COALESCE(NULLIF(M.KMCODE, ''), K.KMCODE), K.KOCODE,"
                       " CASE WHEN K.TAIKBN = '0' THEN COALESCE(T.KRRUI, 0) - COALESCE(T.KSRUI, 0)"
                       " ELSE COALESCE(T.KSRUI, 0) - COALESCE(T.KRRUI, 0) END AS ZAN,"
                       " K.KMCODE, K.KANNAME, K.TOCODE, K.KAIPAGE, K.SYORIKBN"
                       " FROM T_TUKIKAN T JOIN T_KANJO K ON K.KOCODE = T.KANKOCODE"
                       " LEFT JOIN MT_KANJO M ON M.KOCODE = K.KOCODE"
                       " WHERE T.CID = ? AND T.DATEYM = ?"),
        {ctx.cid, month});
    if (!rows) return std::nullopt;
    AccountBalances out;
    out.accounts_.reserve(rows->size());
    // The template number, own number and name are trimmed; the code, TOCODE, KAIPAGE and SYORIKBN
    // are kept as read.
    for (const platform::Row& r : *rows)
        out.accounts_.push_back({Trim(r.text(0)), r.text(1), r.currency(2), Trim(r.text(3)), Trim(r.text(4)),
                                 r.text(5), r.text(6), r.text(7)});
    return out;
}

Currency AccountBalances::sum(const AccountCondition& condition) const {
    Currency total;
    for (const Account& a : accounts_) {
        if (condition.matches(a.kmcode, a.kocode)) total += a.balance;
    }
    return total;
}

std::optional<QString> AccountNameOfNumber(const LedgerContext& ctx, const QString& kmcode) {
    if (!ctx.cn) return std::nullopt;
    const auto row = ctx.cn->queryOne(
        QStringLiteral("SELECT K.KANNAME FROM T_KANJO K LEFT JOIN MT_KANJO M ON M.KOCODE = K.KOCODE"
                       " WHERE COALESCE(NULLIF(M.KMCODE, ''), K.KMCODE) = ? ORDER BY K.KOCODE LIMIT 1"),
        {kmcode});
    if (!row) return std::nullopt;
    // When several accounts share the number, the one with the lowest internal code is named; a
    // row without fields gives an empty name.
    return row->size() == 0 ? QString() : Trim(row->text(0));
}
