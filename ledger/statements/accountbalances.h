#pragma once
// Year-to-date balances of the company's accounts at one month, read
// once from the monthly totals and summed by account-number conditions.
//
// A condition's numbers are the chart template's numbers (MT_KANJO) of the
// accounts' internal codes: an account the user renumbered or retired stays
// on the line its internal code belongs to. An internal code the template
// lacks is matched by the account's own number.
//
// The balance of an account at a month is taken from its T_TUKIKAN row of
// that month, whose running totals start at the opening pseudo-month: debit
// less credit for a debit-normal account (TAIKBN "0"), credit less debit
// otherwise. An account without a row for the month counts as 0.

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "ledger/core/context.h"
#include "platform/currency.h"

// Which accounts a statement line adds up: account numbers (KMCODE) in any of
// the ranges (both ends included, compared as text) or in the list, or an
// internal code (KOCODE) in the list. An account that meets several terms is
// counted once.
struct AccountCondition {
    std::vector<std::pair<QString, QString>> numberRanges;
    QStringList numbers;
    QStringList codes;

    static AccountCondition between(const QString& from, const QString& to) { return {{{from, to}}, {}, {}}; }
    static AccountCondition in(const QStringList& numbers) { return {{}, numbers, {}}; }
    static AccountCondition is(const QString& number) { return {{}, {number}, {}}; }
    AccountCondition orBetween(const QString& from, const QString& to) const {
        AccountCondition c = *this;
        c.numberRanges.emplace_back(from, to);
        return c;
    }
    AccountCondition orIn(const QStringList& more) const {
        AccountCondition c = *this;
        c.numbers += more;
        return c;
    }
    AccountCondition orCodes(const QStringList& more) const {
        AccountCondition c = *this;
        c.codes += more;
        return c;
    }

    bool matches(const QString& kmcode, const QString& kocode) const;
};

class AccountBalances {
public:
    // The balances of every account with a row at the month ("yyyy/mm" or the
    // opening pseudo-month "yyyy/00") of the context's company. nullopt on a
    // database failure (no message).
    static std::optional<AccountBalances> read(const LedgerContext& ctx, const QString& month);

    // The sum of the balances of the accounts that meet the condition.
    Currency sum(const AccountCondition& condition) const;

    struct Account {
        QString kmcode;  // the number the conditions match: the template's
        QString kocode;
        Currency balance;
        QString ownNumber;  // the account's number in the company's chart
        QString name;
        QString tocode;   // the total account it rolls up into
        QString kaipage;  // statement page: 1, 2 balance sheet, 3, 4 profit and loss
        QString syorikbn;  // "0" posting account, "1" total
    };
    const std::vector<Account>& accounts() const { return accounts_; }

private:
    std::vector<Account> accounts_;
};

// The name of the account whose template number (or, for an internal code
// the template lacks, own number) is this, trimmed; empty when the chart has
// no such account. nullopt on a database failure.
std::optional<QString> AccountNameOfNumber(const LedgerContext& ctx, const QString& kmcode);
