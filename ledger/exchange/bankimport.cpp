#include "kernel/session.h"
#include "ledger/exchange/bankimport.h"

#include <QFileInfo>
#include <QSet>
#include <array>

#include "kernel/dberror.h"
#include "kernel/globals.h"
#include "kernel/values.h"
#include "ledger/core/chartcodes.h"
#include "ledger/core/monthstatus.h"
#include "ledger/core/period.h"
#include "ledger/exchange/bankstatement.h"
#include "platform/connection.h"
#include "platform/msgbox.h"

using platform::MsgBox;
using platform::MsgIcon;

namespace {

const QString kCash = QString::fromLatin1(chart::kCash);
const QString kImportError = QStringLiteral("銀行データの取込処理中にエラーが発生しました(cmdStr_Click)。");

struct ExpenseCode {
    const char16_t* code;
    chart::Code account;
};

// Codes that post a fixed account with direction "0".
constexpr std::array<ExpenseCode, 14> kExpenseCodes{{
    {u"01", chart::kVehicleExpenses},
    {u"02", chart::kRent},
    {u"03", chart::kOfficeSupplies},
    {u"04", chart::kCommunication},
    {u"05", chart::kUtilities},
    {u"06", chart::kFuel},
    {u"07", chart::kTravel},
    {u"08", chart::kFees},
    {u"09", chart::kSuppliesExpense},
    {u"10", chart::kInsurance},
    {u"11", chart::kRepairs},
    {u"12", chart::kTaxesAndDues},
    {u"13", chart::kManagementFees},
    {u"21", chart::kPurchases},
}};

// Full-width ASCII forms and the full-width blank as their half-width forms.
QString narrow(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E) c = QChar(u - 0xFF01 + 0x21);
        else if (u == 0x3000) c = u' ';
    }
    return out;
}

void warn(const QString& text) { MsgBox::show(gstrSoftName, text, MsgIcon::Warning); }

// The accounts of the company that have sub-accounts; nullopt when they
// cannot be read.
std::optional<QSet<QString>> accountsWithSubAccounts() {
    const auto rows = gcnKaikei->query(
        QStringLiteral("SELECT DISTINCT KANKOCODE FROM T_HOJOKAMOKU WHERE CID = ?"), {TheSession().cid()});
    if (!rows) return std::nullopt;
    QSet<QString> codes;
    for (const platform::Row& r : *rows) codes.insert(r.text(0));
    return codes;
}

QString accountName(const QString& kocode) {
    const auto v = gcnKaikei->scalar(QStringLiteral("SELECT KANNAME FROM T_KANJO WHERE KOCODE = ?"), {kocode});
    const QString name = v && !v->isNull() ? v->toString() : QString();
    return name.isEmpty() ? kocode : name;
}

BankImportResult postStatement(BankStatementReader& reader, const QString& bankAccount, const QString& bankSub,
                               const QSet<QString>& withSubs, const QString& first, const QString& last,
                               qint64* posted);

}  // namespace

std::optional<std::vector<BankAccount>> BankAccounts() {
    if (!gcnKaikei) return std::nullopt;
    const auto rows = gcnKaikei->query(
        QStringLiteral("SELECT KOCODE, KANNAME FROM T_KANJO WHERE SYORIKBN = '0' AND KOCODE BETWEEN ? AND ?"
                       " AND KMCODE IS NOT NULL AND KMCODE <> '' AND SIYOU = 'Y' ORDER BY KMCODE"),
        {QString::fromLatin1(chart::kOrdinaryDeposits.first),
         QString::fromLatin1(chart::kOrdinaryDeposits.last)});
    if (!rows) return std::nullopt;
    std::vector<BankAccount> accounts;
    for (const platform::Row& r : *rows) accounts.push_back({r.text(0), r.text(1)});
    return accounts;
}

std::optional<std::vector<BankSubAccount>> BankSubAccounts(const QString& kocode) {
    if (!gcnKaikei) return std::nullopt;
    const auto rows = gcnKaikei->query(QStringLiteral("SELECT HOKOCODE, HOCODE, HONAME FROM T_HOJOKAMOKU"
                                                      " WHERE CID = ? AND KANKOCODE = ? ORDER BY HOCODE, HOKOCODE"),
                                       {TheSession().cid(), kocode});
    if (!rows) return std::nullopt;
    std::vector<BankSubAccount> subs;
    for (const platform::Row& r : *rows) subs.push_back({r.text(0), r.text(1), r.text(2)});
    return subs;
}

bool ReadBankImportRange(QString& first, QString& last) {
    if (!gcnKaikei) return false;
    const PeriodRead period = CurrentPeriod();
    const auto row = gcnKaikei->queryOne(QStringLiteral("SELECT SIINLDAY FROM WK_COMPANY"));
    if (!period.ok || !row) return false;
    first = period.period ? period.period->kisyu : QString();
    last = row->size() > 0 ? row->text("SIINLDAY") : QString();
    return true;
}

void get_kamoku_code(QString& description, const QString& withdrawal, const QString& deposit,
                     const QString& bankAccount, ImportLine& line) {
    // The code stands after whatever blanks open the description (half- or
    // full-width); it is taken off together with them, so that neither a
    // blank nor a digit of the code is left at the head of the text.
    qsizetype start = 0;
    while (start < description.size() && description[start].isSpace()) ++start;
    const QString code = narrow(description.mid(start, 2));
    const bool out = !Trim(withdrawal).isEmpty();
    const bool in = !out && !Trim(deposit).isEmpty();
    line.counter = bankAccount;
    bool listed = true;
    if (code == u"30") {
        line.account = out || in ? kCash : QString();
        line.direction = out ? QStringLiteral("0") : QStringLiteral("1");
    } else if (code == u"31") {
        line.account = out  ? QString::fromLatin1(chart::kOwnerDrawings)
                       : in ? QString::fromLatin1(chart::kInterestReceived)
                            : QString();
        line.direction = out ? QStringLiteral("0") : QStringLiteral("1");
    } else {
        listed = false;
        for (const ExpenseCode& e : kExpenseCodes) {
            if (code == QStringView(e.code)) {
                line.account = QString::fromLatin1(e.account);
                line.direction = QStringLiteral("0");
                listed = true;
                break;
            }
        }
        if (!listed) {
            if (out || in) {
                line.account =
                    out ? QString::fromLatin1(chart::kMiscExpenses) : QString::fromLatin1(chart::kSales);
                line.direction = out ? QStringLiteral("0") : QStringLiteral("1");
            } else {
                line.account.clear();
                line.counter.clear();
                line.direction.clear();
            }
        }
    }
    if (listed) description = description.mid(start + 2);
}

BankImportResult ImportBankStatement(const QString& path, const QString& bankAccount, const QString& first,
                                     const QString& last, qint64* posted) {
    return ImportBankStatement(path, bankAccount, QString(), first, last, posted);
}

BankImportResult ImportBankStatement(const QString& path, const QString& bankAccount, const QString& bankSub,
                                     const QString& first, const QString& last, qint64* posted) {
    const QString noData = QStringLiteral("処理可能なデータが見つかりませんので、取込処理が中止します。");
    if (Trim(QFileInfo(path).fileName()).isEmpty()) {
        warn(noData + QStringLiteral("\r\n取り込むファイルが選択されていません。"));
        return BankImportResult::NoData;
    }

    BankStatementReader reader;
    QString message;
    switch (reader.open(path, &message)) {
        case StatementRead::Read:
            break;
        case StatementRead::NotRecognised:
            warn(message.isEmpty() ? noData : message);
            return BankImportResult::NoData;
        case StatementRead::Refused:
            warn(message);
            return BankImportResult::Failed;
    }
    if (Trim(bankAccount).isEmpty()) {
        warn(QStringLiteral("取込先の普通預金が見つかりませんので、取込処理を中止します。"));
        return BankImportResult::Failed;
    }
    if (!gcnKaikei) return BankImportResult::Failed;
    const std::optional<QSet<QString>> withSubs = accountsWithSubAccounts();
    if (!withSubs) {
        ShowDbAccessError(QStringLiteral("cmdStr_Click"));
        return BankImportResult::Failed;
    }
    QString sub;
    if (withSubs->contains(bankAccount)) {
        const std::optional<std::vector<BankSubAccount>> subs = BankSubAccounts(bankAccount);
        if (!subs) {
            ShowDbAccessError(QStringLiteral("cmdStr_Click"));
            return BankImportResult::Failed;
        }
        for (const BankSubAccount& s : *subs)
            if (s.hokocode == Trim(bankSub)) sub = s.hokocode;
        if (sub.isEmpty()) {
            warn(QStringLiteral("普通預金「%1」には補助科目がありますので、取込先の補助科目を選択して下さい。"
                                "取込処理を中止します。")
                     .arg(accountName(bankAccount)));
            return BankImportResult::Failed;
        }
    }
    try {
        return postStatement(reader, bankAccount, sub, *withSubs, first, last, posted);
    } catch (const CurrencyOverflow&) {
        // The transaction has rolled back with the unwinding.
        warn(kImportError + QStringLiteral("\r\n") + CurrencyOverflow::message());
        return BankImportResult::Failed;
    }
}

namespace {

BankImportResult postStatement(BankStatementReader& reader, const QString& bankAccount, const QString& bankSub,
                               const QSet<QString>& withSubs, const QString& first, const QString& last,
                               qint64* posted) {
    platform::Transaction tx(*gcnKaikei);
    if (!tx.started()) {
        ShowDbAccessError(QStringLiteral("cmdStr_Click"));
        return BankImportResult::Failed;
    }
    ImportPoster poster(first);
    QString earliest, latest;
    StatementLine s;
    QString message;
    for (;;) {
        const BankStatementReader::Next next = reader.next(s, &message);
        if (next == BankStatementReader::Next::End) break;
        if (next == BankStatementReader::Next::Refused) {
            warn(message);
            return BankImportResult::Failed;
        }
        if (s.date < first || s.date > last) continue;
        ImportLine line;
        line.date = s.date;
        line.amount = s.amount;
        get_kamoku_code(s.description, s.withdrawal, s.deposit, bankAccount, line);
        line.description = s.description;
        if (!line.account.isEmpty() && line.account != bankAccount && withSubs.contains(line.account)) {
            warn(kImportError + QStringLiteral("\r\n%1 %2行目: 勘定科目「%3」には補助科目がありますので、"
                                               "補助科目を指定できない銀行データからは取り込めません。")
                                    .arg(reader.fileName())
                                    .arg(s.fileLine)
                                    .arg(accountName(line.account)));
            return BankImportResult::Failed;
        }
        if (!line.counter.isEmpty()) line.counterSub = bankSub;
        if (line.account == bankAccount) line.accountSub = bankSub;
        if (line.account == kCash || line.counter == kCash) {
            const Currency amount = Currency::fromText(s.amount);
            const Currency absolute = amount.raw() < 0 ? -amount : amount;
            line.cashChange = line.direction == u"0" ? absolute : -absolute;
        }
        if (!poster.post(line)) {
            if (poster.noVoucher())
                warn(kImportError + QStringLiteral("\r\n%1 %2行目: %3の仕訳伝票がありません。")
                                        .arg(reader.fileName())
                                        .arg(s.fileLine)
                                        .arg(line.date));
            return BankImportResult::Failed;
        }
        const QString month = s.date.left(7);
        if (earliest.isEmpty() || month < earliest) earliest = month;
        if (latest.isEmpty() || month > latest) latest = month;
    }

    // A statement with no line in the range posts nothing: said plainly,
    // never reported as a successful import.
    if (poster.count() == 0) {
        warn(QStringLiteral("取込期間(%1～%2)の明細がありませんので、仕訳は1件も取り込まれませんでした。")
                 .arg(first, last));
        return BankImportResult::NoData;
    }
    if (!poster.finish()) {
        if (poster.failedIndex() >= 0)
            warn(kImportError + QStringLiteral("\r\n%1: 現金の残高を翌日へ繰り越す仕訳伝票がありません。")
                                    .arg(reader.fileName()));
        return BankImportResult::Failed;
    }
    if (!UpdateTukiSimebi(QStringLiteral("Kanjo"), QStringLiteral("0"), earliest, latest) ||
        !UpdateTukiSimebi(QStringLiteral("Hojo"), QStringLiteral("0"), earliest, latest))
        return BankImportResult::Failed;
    if (!tx.commit()) {
        ShowDbAccessError(QStringLiteral("cmdStr_Click"));
        return BankImportResult::Failed;
    }
    if (posted) *posted = poster.count();
    return BankImportResult::Done;
}

}  // namespace

Outcome BankImportOutcome(BankImportResult result, qint64 posted) {
    switch (result) {
    case BankImportResult::Done:
        return {OutcomeKind::Done,
                QStringLiteral("銀行データの取込処理が正しく終了しました。\r\n%1件の明細を仕訳として取り込みました。")
                    .arg(posted)};
    case BankImportResult::NoData:
        return {OutcomeKind::Cancelled, QString()};
    case BankImportResult::Failed:
        break;
    }
    return {OutcomeKind::Failed, QString()};
}
