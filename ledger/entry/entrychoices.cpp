/*
 * Reads the choices the daily entry offers: descriptions (T_TEKIYO), the account chart (T_KANJO),
 * journal patterns (T_SI_PATTERN) and sub-accounts (T_HOJOKAMOKU). It renders each set as
 * Tab-separated text. Every list except SubAccountList starts with a Tab, so when split at Tabs
 * the first field is empty and the n-th choice is field n, which matches the 1-based accountAt and
 * patternAt. Reads go through ctx.cn and, except for the chart, are limited to ctx.cid. A failed
 * read is told through ctx.fail and returned as ctx.failed. LoadEntryChoices fills the
 * EntryChoices that all the lookups search.
 */
#include "ledger/entry/entrychoices.h"

#include <algorithm>

#include "kernel/values.h"
#include "platform/connection.h"

namespace {

const QChar kTab = QLatin1Char('\t');

// One item's text: a Tab or line break in stored text (typed before the text
// inputs refused them, or imported) becomes a half-width blank, so that it
// can never split the list into extra items.
QString item(const QString& text) {
    QString out = text;
    // Every character below 0x20 and DEL is replaced, not only Tabs and line breaks. The text
    // keeps its length.
    for (QChar& c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
    }
    return out;
}

std::optional<platform::Rows> read(const LedgerContext& ctx, const QString& sql,
                                   const platform::Params& params = {}) {
    // Having no connection gives nullopt, which the caller reports like a failed read.
    if (!ctx.cn) return std::nullopt;
    return ctx.cn->query(sql, params);
}

}  // namespace

Result<QString> set_cmbTekiyo(const LedgerContext& ctx) {
    const auto rows =
        read(ctx, QStringLiteral("SELECT TENAME FROM T_TEKIYO WHERE CID = ? ORDER BY TEKINO"), {ctx.cid});
    if (!rows) {
        ctx.fail(QStringLiteral("摘要テーブルのアクセス中にエラーが発生しました(set_cmbTekiyo)。"));
        return ctx.failed<QString>();
    }
    QString list = kTab;
    for (const platform::Row& r : *rows) list += item(Trim(r.text(0))) + kTab;
    return ctx.result(list);
}

Result<QString> set_cmbIkkatuSiwake(const LedgerContext& ctx) {
    const auto rows = read(ctx,
                           QStringLiteral("SELECT KRCODE, KSCODE, SINAME FROM T_SI_PATTERN WHERE CID = ?"
                                          " ORDER BY KRCODE, KSCODE"),
                           {ctx.cid});
    if (!rows) {
        ctx.fail(QStringLiteral(
            "仕訳パターンマスタテーブルのアクセス中にエラーが発生しました(set_cmbIkkatuSiwake)。"));
        return ctx.failed<QString>();
    }
    QString list = kTab;
    for (const platform::Row& r : *rows) {
        // KRCODE and KSCODE are joined untrimmed, the same way patternList builds its items.
        list += item(r.text(0) + r.text(1) + QLatin1Char(' ') + r.text(2)) + kTab;
    }
    return ctx.result(list);
}

// ---- The daily entry's choices as codes

QString PatternChoice::code() const {
    // Only the ends of the joined text are trimmed; blanks between the two codes stay, and
    // patternOfCode compares against this text.
    return Trim(krcode + kscode);
}

QString EntryChoices::descriptionList() const {
    QString list = kTab;
    for (const DescriptionChoice& d : descriptions) list += item(Trim(d.tename)) + kTab;
    return list;
}

QString EntryChoices::accountList() const {
    QString list = kTab;
    for (const AccountChoice& a : accounts) list += item(a.kmcode + QLatin1Char(' ') + a.kanname) + kTab;
    return list;
}

QString EntryChoices::patternList() const {
    QString list = kTab;
    for (const PatternChoice& p : patterns)
        list += item(p.krcode + p.kscode + QLatin1Char(' ') + p.siname) + kTab;
    return list;
}

QString EntryChoices::descriptionCode(const QString& text) const {
    const QString wanted = Trim(text);
    // Blank text returns the empty code, the same result as no match.
    if (wanted.isEmpty()) return QString();
    for (const DescriptionChoice& d : descriptions) {
        // With duplicate names, the first in TEKINO order wins.
        if (d.tename == wanted) return d.tekino;
    }
    return QString();
}

const AccountChoice* EntryChoices::accountAt(int index) const {
    // Index 0, the blank leading field, and any index past the end both give nullptr.
    if (index < 1 || index > int(accounts.size())) return nullptr;
    return &accounts[size_t(index - 1)];
}

// Returns the 1-based list position, or -1 when the number is not listed.
int EntryChoices::accountIndexOfNumber(const QString& kmcode) const {
    for (size_t i = 0; i < accounts.size(); ++i) {
        if (accounts[i].kmcode == kmcode) return int(i) + 1;
    }
    return -1;
}

// Searches the whole chart, not just the listed accounts; the first in KOCODE order wins.
const EntryChartAccount* EntryChoices::chartAccountOfNumber(const QString& kmcode) const {
    for (const EntryChartAccount& a : chart) {
        if (a.kmcode == kmcode) return &a;
    }
    return nullptr;
}

// Compares KOCODE as stored, untrimmed.
const EntryChartAccount* EntryChoices::chartAccount(const QString& kocode) const {
    for (const EntryChartAccount& a : chart) {
        if (a.kocode == kocode) return &a;
    }
    return nullptr;
}

// Several chart rows can share a number and name. kocode takes the first in KOCODE order, and
// subHolder takes the first that offers sub-accounts, which may be a different row; it stays empty
// when none does.
AccountChoice EntryChoices::resolveAccount(const QString& kmcode, const QString& kanname) const {
    AccountChoice choice;
    choice.kmcode = Trim(kmcode);
    choice.kanname = Trim(kanname);
    for (const EntryChartAccount& a : chart) {
        if (a.kmcode != choice.kmcode || a.kanname != choice.kanname) continue;
        if (choice.kocode.isEmpty()) choice.kocode = a.kocode;
        if (choice.subHolder.isEmpty() && a.offersSubAccounts) choice.subHolder = a.kocode;
    }
    return choice;
}

// Same 1-based rule as accountAt.
const PatternChoice* EntryChoices::patternAt(int index) const {
    if (index < 1 || index > int(patterns.size())) return nullptr;
    return &patterns[size_t(index - 1)];
}

const PatternChoice* EntryChoices::patternOfCode(const QString& code) const {
    const QString wanted = Trim(code);
    for (const PatternChoice& p : patterns) {
        if (p.code() == wanted) return &p;
    }
    return nullptr;
}

Result<EntryChoices> LoadEntryChoices(const LedgerContext& ctx) {
    EntryChoices choices;
    const auto descriptions = read(
        ctx, QStringLiteral("SELECT TEKINO, TENAME FROM T_TEKIYO WHERE CID = ? ORDER BY TEKINO"), {ctx.cid});
    if (!descriptions) {
        ctx.fail(QStringLiteral("摘要テーブルのアクセス中にエラーが発生しました(set_cmbTekiyo)。"));
        return ctx.failed<EntryChoices>();
    }
    // TEKINO is trimmed; TENAME is kept as stored.
    for (const platform::Row& r : *descriptions) choices.descriptions.push_back({Trim(r.text(0)), r.text(1)});

    // The whole chart by KOCODE: the account list and the lookups behind it.
    const auto chart = read(ctx, QStringLiteral("SELECT KOCODE, KMCODE, KANNAME, HOJOSET, HOSETNO, SYORIKBN, "
                                                "SIYOU FROM T_KANJO ORDER BY KOCODE"));
    if (!chart) {
        ctx.fail(QStringLiteral("科目テーブルのアクセス中にエラーが発生しました(set_cmbKamoku)。"));
        return ctx.failed<EntryChoices>();
    }
    std::vector<std::pair<QString, size_t>> listed;  // (KMCODE as stored, chart place) of the listed accounts
    for (const platform::Row& r : *chart) {
        choices.chart.push_back(
            EntryChartAccount{r.text(0), Trim(r.text(1)), Trim(r.text(2)),
                              r.text(3) == QLatin1String("Y") && r.text(4) == QLatin1String("N")});
        // Every row enters the chart, but only rows with SYORIKBN "0", SIYOU "Y" and a non-empty
        // stored KMCODE and KANNAME are listed.
        if (r.text(5) == QLatin1String("0") && r.text(6) == QLatin1String("Y") && !r.text(1).isEmpty() &&
            !r.text(2).isEmpty())
            listed.emplace_back(r.text(1), choices.chart.size() - 1);
    }
    // The list is in KMCODE order, ties in KOCODE order.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [kmcode, place] : listed) {
        const EntryChartAccount& a = choices.chart[place];
        // Each entry is resolved across the whole chart, so its kocode is the first row with that
        // number and name. Two listed rows that share both give identical choices.
        choices.accounts.push_back(choices.resolveAccount(a.kmcode, a.kanname));
    }

    const auto patterns =
        read(ctx,
             QStringLiteral("SELECT KRCODE, KSCODE, SINAME, TENAME FROM T_SI_PATTERN WHERE CID = ?"
                            " ORDER BY KRCODE, KSCODE"),
             {ctx.cid});
    if (!patterns) {
        ctx.fail(QStringLiteral(
            "仕訳パターンマスタテーブルのアクセス中にエラーが発生しました(set_cmbIkkatuSiwake)。"));
        return ctx.failed<EntryChoices>();
    }
    // Pattern fields are kept untrimmed; code() trims when matching.
    for (const platform::Row& r : *patterns)
        choices.patterns.push_back({r.text(0), r.text(1), r.text(2), r.text(3)});
    return ctx.result(std::move(choices));
}

Result<std::vector<SubAccountChoice>> LoadSubAccounts(const LedgerContext& ctx, const QString& kocode) {
    const auto rows =
        read(ctx,
             QStringLiteral("SELECT HOKOCODE, HOCODE, HONAME FROM T_HOJOKAMOKU WHERE KANKOCODE = ?"
                            " AND CID = ? ORDER BY HOCODE"),
             {kocode, ctx.cid});
    if (!rows) {
        ctx.fail(QStringLiteral("補助科目テーブルのアクセス中にエラーが発生しました(set_cmbHojokamoku)。"));
        return ctx.failed<std::vector<SubAccountChoice>>();
    }
    std::vector<SubAccountChoice> subs;
    // HOKOCODE is trimmed; HOCODE and HONAME are kept as stored.
    for (const platform::Row& r : *rows) subs.push_back({Trim(r.text(0)), r.text(1), r.text(2)});
    return ctx.result(std::move(subs));
}

QString SubAccountList(const std::vector<SubAccountChoice>& subs) {
    QString list;
    // There is no leading Tab here, so the first sub-account is the first field.
    for (const SubAccountChoice& s : subs) list += item(s.hocode + QLatin1Char(' ') + s.honame) + kTab;
    return list;
}
