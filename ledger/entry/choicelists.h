#pragma once
// The choice lists of the daily entry screen's combo cells and the small
// chart lookups behind them, for the current company gstrCID.
//
// A list is one text whose items are separated by the Tab character. An item
// that shows a code and a name is the code, one half-width blank and the
// name (SplitAtBlank splits it back). The description, account and pattern
// lists start with an empty item; the sub-account list has none. A Tab or
// line break (any control character) inside stored text shows as a half-width
// blank in its item, so one row is always one item.
//
// Every function shows its own warning (title gstrSoftName) when a read
// fails and returns false (the lookups nullopt).

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Descriptions of the company (T_TEKIYO), appended to list: "\t" then each
// trimmed TENAME followed by "\t".
bool set_cmbTekiyo(QString& list);

// Posting accounts in use that have a number and a name, by KMCODE:
// "\t" then "KMCODE KANNAME\t" per account. codes and names receive the
// trimmed numbers and names, element 0 empty and 1..n in list order.
bool set_cmbKamoku(QString& list, QStringList& codes, QStringList& names);

// Patterns of the company: "\t" then "KRCODE+KSCODE SINAME\t" per pattern.
bool set_cmbIkkatuSiwake(QString& list);

// Appends the sub-accounts of account kocode, by HOCODE: "HOCODE HONAME\t".
bool set_cmbHojokamoku(const QString& kocode, QString& list);

// The KOCODE of the account with this number and name ("" when none).
std::optional<QString> return_KanjoKoCode(const QString& kmcode, const QString& kanname);

// The KMCODE of the account kocode ("" when none).
std::optional<QString> return_KanjoKMCode(const QString& kocode);

// True when the account offers sub-accounts in the daily entry
// (HOJOSET 'Y' and HOSETNO 'N').
std::optional<bool> AccountOffersSubAccounts(const QString& kocode);

// The two facts of an account that a loaded free line needs, for every
// account of the chart at once (one read per day load instead of two per
// line): by KOCODE, what return_KanjoKMCode and AccountOffersSubAccounts give.
struct FreeLineAccount {
    QString kmcode;  // trimmed
    bool offersSubAccounts = false;
};
using ChartAccounts = QHash<QString, FreeLineAccount>;
// nullopt when the read fails (no message).
std::optional<ChartAccounts> LoadChartAccounts();

// The description number TEKINO of the company's description whose text is
// name; "" when name is empty or no description has that text. A failed read
// gives nullopt without a message (the callers name their own procedure).
std::optional<QString> FindTekino(const QString& name);

// ---- The daily entry's choices as codes

// A description (T_TEKIYO) offered in the description cells.
struct DescriptionChoice {
    QString tekino;  // TEKINO, trimmed
    QString tename;  // TENAME as stored
};

// A posting account offered in the free lines' account cells (the accounts of
// set_cmbKamoku, in its order).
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
struct ChartAccount {
    QString kocode;
    QString kmcode;   // trimmed
    QString kanname;  // trimmed
    bool offersSubAccounts = false;
};

// Everything the daily entry offers to choose from, read at once. The lists
// shown in the cells are built from these (the same texts as set_cmbTekiyo,
// set_cmbKamoku and set_cmbIkkatuSiwake give); a choice is turned into its
// code by its place in the list, never by reading the text shown.
struct EntryChoices {
    std::vector<DescriptionChoice> descriptions;
    std::vector<AccountChoice> accounts;
    std::vector<PatternChoice> patterns;
    std::vector<ChartAccount> chart;  // by KOCODE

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
    const ChartAccount* chartAccountOfNumber(const QString& kmcode) const;
    // The chart's account kocode; nullptr when none.
    const ChartAccount* chartAccount(const QString& kocode) const;
    // The account the choice of kmcode and kanname stands for (see AccountChoice).
    AccountChoice resolveAccount(const QString& kmcode, const QString& kanname) const;
    // The pattern of the list at index (index 0 is the empty item); nullptr otherwise.
    const PatternChoice* patternAt(int index) const;
    // The first pattern whose code is code (trimmed); nullptr when none.
    const PatternChoice* patternOfCode(const QString& code) const;
};

// Reads the descriptions, the account list, the patterns and the chart; after
// the failing list's message (the same as set_cmbTekiyo, set_cmbKamoku,
// set_cmbIkkatuSiwake give) nullopt. A failed read of the chart gives nullopt
// without a message.
std::optional<EntryChoices> LoadEntryChoices();

// The sub-accounts of account kocode; nullopt after set_cmbHojokamoku's message.
std::optional<std::vector<SubAccountChoice>> LoadSubAccounts(const QString& kocode);

// The cell list of sub-accounts: "HOCODE HONAME\t" per sub-account (no empty item).
QString SubAccountList(const std::vector<SubAccountChoice>& subs);
