#pragma once
// The choice lists of the daily entry screen's combo cells and the small
// chart lookups behind them, for the context's company.
//
// A list is one text whose items are separated by the Tab character. An item
// that shows a code and a name is the code, one half-width blank and the
// name; the screen turns a choice into its code by the item's place in the
// list (EntryChoices below), never by reading the text back. The description,
// account and pattern lists start with an empty item; the sub-account list
// has none. A Tab or
// line break (any control character) inside stored text shows as a half-width
// blank in its item, so one row is always one item.
//
// Every read that fails gives no value and its warning (titled with the
// program's name) in the result's outcomes.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "kernel/outcome.h"
#include "ledger/core/context.h"

// Descriptions of the company (T_TEKIYO) as a list: "\t" then each trimmed
// TENAME followed by "\t".
Result<QString> set_cmbTekiyo(const LedgerContext& ctx);

// Patterns of the company: "\t" then "KRCODE+KSCODE SINAME\t" per pattern.
Result<QString> set_cmbIkkatuSiwake(const LedgerContext& ctx);

// ---- The daily entry's choices as codes

// A description (T_TEKIYO) offered in the description cells.
struct DescriptionChoice {
    QString tekino;  // TEKINO, trimmed
    QString tename;  // TENAME as stored
};

// A posting account offered in the free lines' account cells: the accounts in
// use (SIYOU 'Y', SYORIKBN '0') that have a number and a name, by KMCODE.
struct AccountChoice {
    QString kocode;     // the account the item stands for: the first KOCODE of the chart with this
                        // number and name
    QString kmcode;     // trimmed
    QString kanname;    // trimmed
    QString subHolder;  // the first KOCODE of that number and name that offers sub-accounts, or ""
};

// A pattern of the company (T_SI_PATTERN), in KRCODE, KSCODE order.
struct PatternChoice {
    QString krcode;  // as stored
    QString kscode;
    QString siname;
    QString tename;  // the description the pattern puts into its line
    // The code a journal line stores for it (PTCODE): KRCODE followed by KSCODE, trimmed.
    QString code() const;
};

// A sub-account of one account (T_HOJOKAMOKU), by HOCODE.
struct SubAccountChoice {
    QString hokocode;  // the internal code a line stores, trimmed
    QString hocode;    // the number shown
    QString honame;
};

// An account of the whole chart (every T_KANJO row, by KOCODE).
struct EntryChartAccount {
    QString kocode;
    QString kmcode;   // trimmed
    QString kanname;  // trimmed
    bool offersSubAccounts = false;
};

// Everything the daily entry offers to choose from, read at once. The lists
// shown in the cells are built from these (descriptions and patterns as
// set_cmbTekiyo and set_cmbIkkatuSiwake give them, accounts as "KMCODE
// KANNAME"); a choice is turned into its code by its place in the list,
// never by reading the text shown.
struct EntryChoices {
    std::vector<DescriptionChoice> descriptions;
    std::vector<AccountChoice> accounts;
    std::vector<PatternChoice> patterns;
    std::vector<EntryChartAccount> chart;  // by KOCODE

    QString descriptionList() const;
    QString accountList() const;
    QString patternList() const;

    // The TEKINO of the first description whose text is the trimmed text;
    // "" when the text is empty or names none.
    QString descriptionCode(const QString& text) const;
    // The item of the account list at index (index 0 is the empty item);
    // nullptr for the empty item or an index outside the list.
    const AccountChoice* accountAt(int index) const;
    // The list index of the first account of the list numbered kmcode; -1 when none.
    int accountIndexOfNumber(const QString& kmcode) const;
    // The first account of the chart numbered kmcode (any account, in use or
    // not); nullptr when none.
    const EntryChartAccount* chartAccountOfNumber(const QString& kmcode) const;
    // The chart's account kocode; nullptr when none.
    const EntryChartAccount* chartAccount(const QString& kocode) const;
    // The account the choice of kmcode and kanname stands for (see AccountChoice).
    AccountChoice resolveAccount(const QString& kmcode, const QString& kanname) const;
    // The pattern of the list at index (index 0 is the empty item); nullptr otherwise.
    const PatternChoice* patternAt(int index) const;
    // The first pattern whose code is code (trimmed); nullptr when none.
    const PatternChoice* patternOfCode(const QString& code) const;
};

// Reads the descriptions, the account list, the patterns and the chart; a
// failed read gives no value and the failing list's message (those of
// set_cmbTekiyo and set_cmbIkkatuSiwake, and
// "科目テーブルのアクセス中にエラーが発生しました(set_cmbKamoku)。").
Result<EntryChoices> LoadEntryChoices(const LedgerContext& ctx);

// The sub-accounts of account kocode, by HOCODE; no value and the message
// "補助科目テーブルのアクセス中にエラーが発生しました(set_cmbHojokamoku)。" when the read fails.
Result<std::vector<SubAccountChoice>> LoadSubAccounts(const LedgerContext& ctx, const QString& kocode);

// The cell list of sub-accounts: "HOCODE HONAME\t" per sub-account (no empty item).
QString SubAccountList(const std::vector<SubAccountChoice>& subs);
