/*
 * Posts a bank statement file into the journal of the context's company inside one transaction.
 * ImportBankStatement checks the file name, opens the file with BankStatementReader (which
 * recognises its layout), checks the chosen bank account and its sub-account, then hands over to
 * postStatement. postStatement reads one statement line at a time, classifies it with
 * get_kamoku_code, posts it through ImportPoster and records the months it touches. After the last
 * line, ImportPoster::finish carries the cash balances, UpdateTukiSimebi marks the touched months
 * for "Kanjo" and "Hojo", and the transaction commits. A CurrencyOverflow thrown while posting is
 * caught back in ImportBankStatement, after unwinding has left postStatement.
 */
#include "ledger/exchange/bankimport.h"

#include <QFileInfo>
#include <QSet>
#include <array>
#include <map>

#include "kernel/values.h"
#include "ledger/core/chartcodes.h"
#include "ledger/core/monthstatus.h"
#include "ledger/core/period.h"
#include "ledger/exchange/bankstatement.h"
#include "platform/connection.h"

namespace {

// The cash account code; a line whose account or counter account equals it also moves that day's
// cash balance.
const QString kCash = QString::fromLatin1(chart::kCash);
// Heading of the failure messages raised while lines are posted; the line-specific detail follows
// it after a line break.
const QString kImportError = QStringLiteral("銀行データの取込処理中にエラーが発生しました(cmdStr_Click)。");

// One row of the fixed-expense table: a two-digit description code and the chart account that code
// posts.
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
        // U+FF01..U+FF5E map onto U+0021..U+007E by one fixed offset, so a full-width "３０" becomes
        // "30"; every other character is left as it is.
        if (u >= 0xFF01 && u <= 0xFF5E) c = QChar(u - 0xFF01 + 0x21);
        else if (u == 0x3000) c = u' ';
    }
    return out;
}

// The accounts of the company that have sub-accounts; nullopt when they
// cannot be read.
std::optional<QSet<QString>> accountsWithSubAccounts(const LedgerContext& ctx) {
    // Read once per import and tested for every line. DISTINCT keeps one entry per account that
    // has at least one sub-account row of this company.
    const auto rows =
        ctx.cn->query(QStringLiteral("SELECT DISTINCT KANKOCODE FROM T_HOJOKAMOKU WHERE CID = ?"), {ctx.cid});
    // nullopt for a failed query, which differs from an empty set (no account of the company has
    // sub-accounts).
    if (!rows) return std::nullopt;
    QSet<QString> codes;
    for (const platform::Row& r : *rows) codes.insert(r.text(0));
    return codes;
}

// Used only to name an account in messages: when the query fails, gives NULL or gives an empty
// name, the code itself is shown instead.
QString accountName(const LedgerContext& ctx, const QString& kocode) {
    const auto v = ctx.cn->scalar(QStringLiteral("SELECT KANNAME FROM T_KANJO WHERE KOCODE = ?"), {kocode});
    const QString name = v && !v->isNull() ? v->toString() : QString();
    return name.isEmpty() ? kocode : name;
}

// Nothing to import: the reason in a warning box, no journal line written.
Result<BankImport> nothingImported(const LedgerContext& ctx, const QString& why) {
    // Cancelled with a Warning icon, so the caller shows a warning box rather than an error; the
    // result carries no value.
    Outcome o{OutcomeKind::Cancelled, why};
    o.icon = platform::MsgIcon::Warning;
    ctx.tell(std::move(o));
    return ctx.failed<BankImport>();
}

Result<BankImport> postStatement(const LedgerContext& ctx, BankStatementReader& reader,
                                 const QString& bankAccount, const QString& bankSub,
                                 const QSet<QString>& withSubs, const QString& first, const QString& last);

}  // namespace

std::optional<std::vector<BankAccount>> BankAccounts(const LedgerContext& ctx) {
    // No connection counts the same as a chart that cannot be read.
    if (!ctx.cn) return std::nullopt;
    const auto rows = ctx.cn->query(
        QStringLiteral("SELECT KOCODE, KANNAME FROM T_KANJO WHERE SYORIKBN = '0' AND KOCODE BETWEEN ? AND ?"
                       " AND KMCODE IS NOT NULL AND KMCODE <> '' AND SIYOU = 'Y' ORDER BY KMCODE"),
        {QString::fromLatin1(chart::kOrdinaryDeposits.first),
         QString::fromLatin1(chart::kOrdinaryDeposits.last)});
    if (!rows) return std::nullopt;
    std::vector<BankAccount> accounts;
    for (const platform::Row& r : *rows) accounts.push_back({r.text(0), r.text(1)});
    return accounts;
}

// Ordered by HOCODE and then HOKOCODE, so sub-accounts that share a user code still come in a
// fixed order.
std::optional<std::vector<BankSubAccount>> BankSubAccounts(const LedgerContext& ctx, const QString& kocode) {
    if (!ctx.cn) return std::nullopt;
    const auto rows =
        ctx.cn->query(QStringLiteral("SELECT HOKOCODE, HOCODE, HONAME FROM T_HOJOKAMOKU"
                                     " WHERE CID = ? AND KANKOCODE = ? ORDER BY HOCODE, HOKOCODE"),
                      {ctx.cid, kocode});
    if (!rows) return std::nullopt;
    std::vector<BankSubAccount> subs;
    for (const platform::Row& r : *rows) subs.push_back({r.text(0), r.text(1), r.text(2)});
    return subs;
}

bool ReadBankImportRange(const LedgerContext& ctx, QString& first, QString& last) {
    if (!ctx.cn) return false;
    const PeriodRead period = CurrentPeriod(ctx);
    const auto row = ctx.cn->queryOne(QStringLiteral("SELECT SIINLDAY FROM WK_COMPANY"));
    // Both reads must succeed. first can still be empty when the period read succeeds but gives no
    // period, and last is empty when the row has no columns; true is returned in both cases.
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
    // The withdrawal wins: when both amounts are filled the line counts as a withdrawal, and in is
    // true only for a deposit with a blank withdrawal.
    const bool out = !Trim(withdrawal).isEmpty();
    const bool in = !out && !Trim(deposit).isEmpty();
    // The counter account is the bank account from the start. It is cleared again only for an
    // unlisted code with neither amount.
    line.counter = bankAccount;
    bool listed = true;
    // Code 30 without either amount leaves the account empty, but the direction becomes "1",
    // because only a withdrawal gives "0".
    if (code == u"30") {
        line.account = out || in ? kCash : QString();
        line.direction = out ? QStringLiteral("0") : QStringLiteral("1");
    } else if (code == u"31") {
        line.account = out  ? QString::fromLatin1(chart::kOwnerDrawings)
                       : in ? QString::fromLatin1(chart::kInterestReceived)
                            : QString();
        line.direction = out ? QStringLiteral("0") : QStringLiteral("1");
    } else {
        // listed is true for codes 30 and 31 and for the table's codes; only for these is the code
        // taken off the description.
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
            // Any other code still posts when an amount is present: miscellaneous expenses for a
            // withdrawal, sales for a deposit.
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
    // Cutting at start + 2 drops the leading blanks and the code together. For an unlisted code
    // the description is kept whole, leading blanks included.
    if (listed) description = description.mid(start + 2);
}

Result<BankImport> ImportBankStatement(const LedgerContext& ctx, const QString& path,
                                       const QString& bankAccount, const QString& bankSub,
                                       const QString& first, const QString& last) {
    const auto failed = [&](const QString& text) {
        ctx.fail(text);
        return ctx.failed<BankImport>();
    };
    const QString noData = QStringLiteral("処理可能なデータが見つかりませんので、取込処理が中止します。");
    // Only the trimmed file-name part is tested; a path that ends in a directory separator has an
    // empty name and counts as no file chosen.
    if (Trim(QFileInfo(path).fileName()).isEmpty())
        return nothingImported(ctx, noData + QStringLiteral("\r\n取り込むファイルが選択されていません。"));

    BankStatementReader reader;
    QString message;
    // Read continues. NotRecognised becomes a Cancelled warning, with the reader's reason or the
    // generic no-data text. Refused becomes a failure carrying the reader's message.
    switch (reader.open(path, &message)) {
        case StatementRead::Read:
            break;
        case StatementRead::NotRecognised:
            return nothingImported(ctx, message.isEmpty() ? noData : message);
        case StatementRead::Refused:
            return failed(message);
    }
    // The file is opened and recognised before the bank account is checked, so the file's own
    // problems are reported first.
    if (Trim(bankAccount).isEmpty())
        return failed(QStringLiteral("取込先の普通預金が見つかりませんので、取込処理を中止します。"));
    // Without a connection the import fails with no message of its own.
    if (!ctx.cn) return ctx.failed<BankImport>();
    const std::optional<QSet<QString>> withSubs = accountsWithSubAccounts(ctx);
    if (!withSubs) {
        ctx.failDbAccess(QStringLiteral("cmdStr_Click"));
        return ctx.failed<BankImport>();
    }
    // sub stays empty for a bank account without sub-accounts, and bankSub is then not used at
    // all.
    QString sub;
    if (withSubs->contains(bankAccount)) {
        const std::optional<std::vector<BankSubAccount>> subs = BankSubAccounts(ctx, bankAccount);
        if (!subs) {
            ctx.failDbAccess(QStringLiteral("cmdStr_Click"));
            return ctx.failed<BankImport>();
        }
        // bankSub must equal, after trimming, one of the account's HOKOCODEs. The value kept is
        // the HOKOCODE as read, not the caller's text.
        for (const BankSubAccount& s : *subs)
            if (s.hokocode == Trim(bankSub)) sub = s.hokocode;
        if (sub.isEmpty())
            return failed(
                QStringLiteral("普通預金「%1」には補助科目がありますので、取込先の補助科目を選択して下さい。"
                               "取込処理を中止します。")
                    .arg(accountName(ctx, bankAccount)));
    }
    // A CurrencyOverflow thrown while posting unwinds postStatement, so its Transaction and
    // page-cache setting are gone before the catch below runs.
    try {
        return postStatement(ctx, reader, bankAccount, sub, *withSubs, first, last);
    } catch (const CurrencyOverflow&) {
        // The transaction has rolled back with the unwinding.
        return failed(kImportError + QStringLiteral("\r\n") + CurrencyOverflow::message());
    }
}

namespace {

Result<BankImport> postStatement(const LedgerContext& ctx, BankStatementReader& reader,
                                 const QString& bankAccount, const QString& bankSub,
                                 const QSet<QString>& withSubs, const QString& first, const QString& last) {
    const auto failed = [&](const QString& text) {
        ctx.fail(text);
        return ctx.failed<BankImport>();
    };
    // A larger page cache while the import runs (10 MiB): the journal's
    // indexes take the lines of many days and vouchers at once, and their
    // changed pages then stay in memory until the commit instead of being
    // written out and read back.
    const platform::ScopedPragma cache(*ctx.cn, "cache_size", "-10240");
    // From here until tx.commit() everything is one transaction. Each early return below leaves
    // without committing.
    platform::Transaction tx(*ctx.cn);
    if (!tx.started()) {
        ctx.failDbAccess(QStringLiteral("cmdStr_Click"));
        return ctx.failed<BankImport>();
    }
    // first goes to the poster as the fiscal start that it needs to create vouchers.
    ImportPoster poster(ctx, first);
    // The file's line of each day's first cash line, to name the line whose
    // balance finish() cannot carry (kept by day, not by line).
    std::map<QString, int> cashLines;
    // Months are the first seven characters of the reader's "yyyy/MM/dd" dates. Text comparison
    // orders them correctly because the width is fixed.
    QString earliest, latest;
    StatementLine s;
    QString message;
    for (;;) {
        const BankStatementReader::Next next = reader.next(s, &message);
        if (next == BankStatementReader::Next::End) break;
        if (next == BankStatementReader::Next::Refused) return failed(message);
        // Lines outside the range are skipped before classification, so they are neither posted
        // nor counted, and they do not widen the range of months.
        if (s.date < first || s.date > last) continue;
        ImportLine line;
        line.date = s.date;
        line.amount = s.amount;
        // get_kamoku_code takes the code off s.description, so the journal line receives the text
        // without its code.
        get_kamoku_code(s.description, s.withdrawal, s.deposit, bankAccount, line);
        line.description = s.description;
        // The bank account is exempt because its sub-account was chosen as bankSub. A line with an
        // empty account is not refused here.
        if (!line.account.isEmpty() && line.account != bankAccount && withSubs.contains(line.account))
            return failed(kImportError +
                          QStringLiteral("\r\n%1 %2行目: 勘定科目「%3」には補助科目がありますので、"
                                         "補助科目を指定できない銀行データからは取り込めません。")
                              .arg(reader.fileName())
                              .arg(s.fileLine)
                              .arg(accountName(ctx, line.account)));
        // The counter account, when set, is always the bank account, so it takes the chosen bank
        // sub-account.
        if (!line.counter.isEmpty()) line.counterSub = bankSub;
        if (line.account == bankAccount) line.accountSub = bankSub;
        if (line.account == kCash || line.counter == kCash) {
            const Currency amount = Currency::fromText(s.amount);
            const Currency absolute = amount.raw() < 0 ? -amount : amount;
            // The sign of the statement amount is dropped and the direction alone decides the
            // sign. For example, code 30 with a withdrawal of "-5000" gives account cash,
            // direction "0" and cashChange +5000.
            line.cashChange = line.direction == u"0" ? absolute : -absolute;
        }
        if (!poster.post(line)) {
            // Only a missing voucher gets a line-specific message here; for other posting failures
            // no message is added.
            if (poster.noVoucher())
                ctx.fail(kImportError + QStringLiteral("\r\n%1 %2行目: %3の仕訳伝票がありません。")
                                            .arg(reader.fileName())
                                            .arg(s.fileLine)
                                            .arg(line.date));
            return ctx.failed<BankImport>();
        }
        // try_emplace keeps the first cash line of each trimmed date; later cash lines of the same
        // day do not replace it.
        if (!line.cashChange.isZero()) cashLines.try_emplace(Trim(line.date), s.fileLine);
        const QString month = s.date.left(7);
        if (earliest.isEmpty() || month < earliest) earliest = month;
        if (latest.isEmpty() || month > latest) latest = month;
    }

    // A statement with no line in the range posts nothing: said plainly,
    // never reported as a successful import.
    if (poster.count() == 0)
        return nothingImported(
            ctx, QStringLiteral("取込期間(%1～%2)の明細がありませんので、仕訳は1件も取り込まれませんでした。")
                     .arg(first, last));
    // When the failing day had a cash line, that file line is named. When no day can be matched
    // but failedIndex is set, the message names only the file. Otherwise no message is added.
    if (!poster.finish()) {
        const QString day = poster.uncarriedDay();
        const auto cashLine = cashLines.find(day);
        if (!day.isEmpty() && cashLine != cashLines.end())
            ctx.fail(kImportError +
                     QStringLiteral("\r\n%1 %2行目: %3の現金の残高を翌日へ繰り越す仕訳伝票がありません。")
                         .arg(reader.fileName())
                         .arg(cashLine->second)
                         .arg(day));
        else if (poster.failedIndex() >= 0)
            ctx.fail(kImportError + QStringLiteral("\r\n%1: 現金の残高を翌日へ繰り越す仕訳伝票がありません。")
                                        .arg(reader.fileName()));
        return ctx.failed<BankImport>();
    }
    // Both the account sums and the sub-account sums of every month from earliest to latest are
    // marked with "0".
    if (!UpdateTukiSimebi(ctx, QStringLiteral("Kanjo"), QStringLiteral("0"), earliest, latest) ||
        !UpdateTukiSimebi(ctx, QStringLiteral("Hojo"), QStringLiteral("0"), earliest, latest))
        return ctx.failed<BankImport>();
    if (!tx.commit()) {
        ctx.failDbAccess(QStringLiteral("cmdStr_Click"));
        return ctx.failed<BankImport>();
    }
    // count() counts only the posted lines; lines skipped as out of range are not included.
    const qint64 posted = qint64(poster.count());
    ctx.tell({OutcomeKind::Done,
              QStringLiteral(
                  "銀行データの取込処理が正しく終了しました。\r\n%1件の明細を仕訳として取り込みました。")
                  .arg(posted)});
    return ctx.result(BankImport{posted});
}

}  // namespace
