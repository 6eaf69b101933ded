#include "kernel/session.h"
#include "ledger/entry/choicelists.h"

#include <algorithm>

#include "kernel/globals.h"
#include "kernel/values.h"
#include "platform/connection.h"
#include "platform/msgbox.h"

namespace {

const QChar kTab = QLatin1Char('\t');

// One item's text: a Tab or line break in stored text (typed before the text
// inputs refused them, or imported) becomes a half-width blank, so that it
// can never split the list into extra items.
QString item(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
    }
    return out;
}

void warn(const QString& text) {
    platform::MsgBox::show(gstrSoftName, text, platform::MsgIcon::Warning);
}

std::optional<platform::Rows> read(const QString& sql, const platform::Params& params = {}) {
    if (!gcnKaikei) return std::nullopt;
    return gcnKaikei->query(sql, params);
}

}  // namespace

bool set_cmbTekiyo(QString& list) {
    const auto rows =
        read(QStringLiteral("SELECT TENAME FROM T_TEKIYO WHERE CID = ? ORDER BY TEKINO"), {TheSession().cid()});
    if (!rows) {
        warn(QStringLiteral("摘要テーブルのアクセス中にエラーが発生しました(set_cmbTekiyo)。"));
        return false;
    }
    list += kTab;
    for (const platform::Row& r : *rows) list += item(Trim(r.text(0))) + kTab;
    return true;
}

bool set_cmbIkkatuSiwake(QString& list) {
    const auto rows = read(QStringLiteral("SELECT KRCODE, KSCODE, SINAME FROM T_SI_PATTERN WHERE CID = ?"
                                          " ORDER BY KRCODE, KSCODE"),
                           {TheSession().cid()});
    if (!rows) {
        warn(QStringLiteral(
            "仕訳パターンマスタテーブルのアクセス中にエラーが発生しました(set_cmbIkkatuSiwake)。"));
        return false;
    }
    list = kTab;
    for (const platform::Row& r : *rows) {
        list += item(r.text(0) + r.text(1) + QLatin1Char(' ') + r.text(2)) + kTab;
    }
    return true;
}

// ---- The daily entry's choices as codes

QString PatternChoice::code() const {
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
    for (const PatternChoice& p : patterns) list += item(p.krcode + p.kscode + QLatin1Char(' ') + p.siname) + kTab;
    return list;
}

QString EntryChoices::descriptionCode(const QString& text) const {
    const QString wanted = Trim(text);
    if (wanted.isEmpty()) return QString();
    for (const DescriptionChoice& d : descriptions) {
        if (d.tename == wanted) return d.tekino;
    }
    return QString();
}

const AccountChoice* EntryChoices::accountAt(int index) const {
    if (index < 1 || index > int(accounts.size())) return nullptr;
    return &accounts[size_t(index - 1)];
}

int EntryChoices::accountIndexOfNumber(const QString& kmcode) const {
    for (size_t i = 0; i < accounts.size(); ++i) {
        if (accounts[i].kmcode == kmcode) return int(i) + 1;
    }
    return -1;
}

const EntryChartAccount* EntryChoices::chartAccountOfNumber(const QString& kmcode) const {
    for (const EntryChartAccount& a : chart) {
        if (a.kmcode == kmcode) return &a;
    }
    return nullptr;
}

const EntryChartAccount* EntryChoices::chartAccount(const QString& kocode) const {
    for (const EntryChartAccount& a : chart) {
        if (a.kocode == kocode) return &a;
    }
    return nullptr;
}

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

std::optional<EntryChoices> LoadEntryChoices() {
    EntryChoices choices;
    const auto descriptions =
        read(QStringLiteral("SELECT TEKINO, TENAME FROM T_TEKIYO WHERE CID = ? ORDER BY TEKINO"), {TheSession().cid()});
    if (!descriptions) {
        warn(QStringLiteral("摘要テーブルのアクセス中にエラーが発生しました(set_cmbTekiyo)。"));
        return std::nullopt;
    }
    for (const platform::Row& r : *descriptions) choices.descriptions.push_back({Trim(r.text(0)), r.text(1)});

    // The whole chart by KOCODE: the account list and the lookups behind it.
    const auto chart = read(QStringLiteral(
        "SELECT KOCODE, KMCODE, KANNAME, HOJOSET, HOSETNO, SYORIKBN, SIYOU FROM T_KANJO ORDER BY KOCODE"));
    if (!chart) {
        warn(QStringLiteral("科目テーブルのアクセス中にエラーが発生しました(set_cmbKamoku)。"));
        return std::nullopt;
    }
    std::vector<std::pair<QString, size_t>> listed;  // (KMCODE as stored, chart place) of the listed accounts
    for (const platform::Row& r : *chart) {
        choices.chart.push_back(EntryChartAccount{r.text(0), Trim(r.text(1)), Trim(r.text(2)),
                                             r.text(3) == QLatin1String("Y") && r.text(4) == QLatin1String("N")});
        if (r.text(5) == QLatin1String("0") && r.text(6) == QLatin1String("Y") && !r.text(1).isEmpty() &&
            !r.text(2).isEmpty())
            listed.emplace_back(r.text(1), choices.chart.size() - 1);
    }
    // The list is in KMCODE order, ties in KOCODE order.
    std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [kmcode, place] : listed) {
        const EntryChartAccount& a = choices.chart[place];
        choices.accounts.push_back(choices.resolveAccount(a.kmcode, a.kanname));
    }

    const auto patterns = read(QStringLiteral("SELECT KRCODE, KSCODE, SINAME, TENAME FROM T_SI_PATTERN WHERE CID = ?"
                                              " ORDER BY KRCODE, KSCODE"),
                               {TheSession().cid()});
    if (!patterns) {
        warn(QStringLiteral(
            "仕訳パターンマスタテーブルのアクセス中にエラーが発生しました(set_cmbIkkatuSiwake)。"));
        return std::nullopt;
    }
    for (const platform::Row& r : *patterns)
        choices.patterns.push_back({r.text(0), r.text(1), r.text(2), r.text(3)});
    return choices;
}

std::optional<std::vector<SubAccountChoice>> LoadSubAccounts(const QString& kocode) {
    const auto rows = read(QStringLiteral("SELECT HOKOCODE, HOCODE, HONAME FROM T_HOJOKAMOKU WHERE KANKOCODE = ?"
                                          " AND CID = ? ORDER BY HOCODE"),
                           {kocode, TheSession().cid()});
    if (!rows) {
        warn(QStringLiteral("補助科目テーブルのアクセス中にエラーが発生しました(set_cmbHojokamoku)。"));
        return std::nullopt;
    }
    std::vector<SubAccountChoice> subs;
    for (const platform::Row& r : *rows) subs.push_back({Trim(r.text(0)), r.text(1), r.text(2)});
    return subs;
}

QString SubAccountList(const std::vector<SubAccountChoice>& subs) {
    QString list;
    for (const SubAccountChoice& s : subs) list += item(s.hocode + QLatin1Char(' ') + s.honame) + kTab;
    return list;
}
