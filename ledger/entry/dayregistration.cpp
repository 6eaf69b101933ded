#include "ledger/entry/dayregistration.h"

#include <QDate>
#include <algorithm>
#include <functional>

#include "kernel/values.h"
#include "ledger/core/chartcodes.h"
#include "ledger/core/monthstatus.h"
#include "ledger/core/records.h"
#include "ledger/core/vouchers.h"
#include "ledger/entry/entrychoices.h"
#include "platform/connection.h"

namespace {

const QString kNoVoucher = QStringLiteral("該当日付の伝票は存在しません。");

platform::DbError ownError(const QString& message) {
    platform::DbError e;
    e.code = 1;
    e.extendedCode = 1;
    e.message = message;
    return e;
}

// The connection's last error, or a stand-in when the failure had none.
platform::DbError lastError(const LedgerContext& ctx) {
    platform::DbError e = ctx.cn ? ctx.cn->lastError() : platform::DbError{};
    if (e.ok()) e = ownError(QStringLiteral("database statement failed"));
    return e;
}

QVariant money(Currency c) {
    return QVariant::fromValue(c);
}

// The day of month of a "yyyy/mm/dd" date (1..31), 0 when it is none.
int dayOfMonth(const QString& day) {
    const QDate d = QDate::fromString(day, QStringLiteral("yyyy/MM/dd"));
    return d.isValid() ? d.day() : 0;
}

QString month(const QString& day) {
    return day.left(7);
}

// ---- Day amounts

// Stores every row's amount in the day's column of its account's month row:
// a new month row carries the amount on the day and 0 on every other day;
// an existing row changes only the day's column.
bool write_day_toran_data(const LedgerContext& ctx, const std::vector<DayRow>& rows, const QString& day) {
    const int d = dayOfMonth(day);
    for (const DayRow& row : rows) {
        DayAmounts amounts;
        amounts.cid = ctx.cid;
        amounts.kocode = row.kocode;
        amounts.dateYm = month(day);
        amounts.kmcode = row.kmcode;
        amounts.kin[d - 1] = row.amount.value_or(Currency());
        ctx.cn->setLastError({});
        if (WriteDayToranTable(ctx, amounts, QStringLiteral("T_DAY_TORAN"))) continue;
        // Only an existing month row leads to the update; any other failure
        // has been reported by the writer.
        if (!ctx.cn->lastError().isPrimaryKeyConflict()) return false;
        const QString sql =
            QStringLiteral("UPDATE T_DAY_TORAN SET KIN%1 = ? WHERE CID = ? AND KOCODE = ? AND DATEYM = ?")
                .arg(d);
        if (!ctx.cn->exec(sql,
                          {money(row.amount.value_or(Currency())), ctx.cid, Trim(row.kocode), month(day)})) {
            ctx.failDb(lastError(ctx), QStringLiteral("write_day_toran_data"), QStringLiteral(" "));
            return false;
        }
    }
    return true;
}

// ---- Journal lines

// The codes of the vouchers of the day of a voucher (a day of more than
// kMaxVoucherLines lines has several), bound as (CID, CID, DENCODE).
const QString kDayVouchers = QStringLiteral(
    "SELECT DENCODE FROM T_SIWAKE WHERE CID = ? AND DENDAY = (SELECT DENDAY FROM T_SIWAKE WHERE CID = ?"
    " AND DENCODE = ?)");

// The day's line numbers (see DayLineNumbers): counted on in memory from the
// highest stored number of the day's first voucher with room; a full voucher
// continues in the day's next one.
class LineNumbers {
public:
    LineNumbers(const LedgerContext& ctx, QString day) : ctx_(ctx), day_(std::move(day)), numbers_(ctx) {}
    // The voucher and number of the next line; nullopt after a message.
    std::optional<DayLineNumbers::Slot> next() {
        const std::optional<DayLineNumbers::Slot> slot = numbers_.next(day_);
        if (!slot && numbers_.failure() == DayLineNumbers::Failure::NoVoucher) ctx_.fail(kNoVoucher);
        return slot;
    }

private:
    LedgerContext ctx_;
    QString day_;
    DayLineNumbers numbers_;
};

// A line of the day with the fields every line the day writes shares: each
// side in department "00" with tax account "000", of tax class tkbn and rate
// field tritu, posting amount (also its second amount field); the debit side
// names the credit account as its counter account and the other way round.
JournalLine dayLine(const LedgerContext& ctx, const QString& denCode, const QString& lineNo,
                    const QString& day, const QString& sisyu, const QString& tkbn, double tritu,
                    Currency amount) {
    JournalLine line;
    line.denCode = denCode;
    line.denMeNo = lineNo;
    line.cid = ctx.cid;
    line.siDay = day;
    line.dateYm = month(day);
    line.sisyu = sisyu;
    for (JournalSide* side : {&line.kr, &line.ks}) {
        side->bukbn = QStringLiteral("00");
        side->tkbn = tkbn;
        side->tkocode = QString::fromLatin1(chart::kNoAccount);
        side->tritu = tritu;
        side->tkinNo = amount;
        side->kin = amount;
    }
    return line;
}

// The lines of the day (SIDAY = day, in a voucher dated day), bound as
// (CID, day, day) after the CID of the statement: a line dated otherwise than its voucher is not the day's.
const QString kDayLines = QStringLiteral(
    "DENCODE IN (SELECT DENCODE FROM T_SIWAKE WHERE CID = ? AND DENDAY = ?) AND SIDAY = ?");

// The day's lines a grid row stands for, bound as (CID, CID, day, day, debit, credit).
const QString kGridRowLines = QStringLiteral("CID = ? AND ") + kDayLines +
                              QStringLiteral(" AND SISYU = '0' AND KRKOCODE = ? AND KSKOCODE = ?");

// A changed grid row: its lines are replaced by its one line (when it has an
// amount and a counter account), written in the place of the first of them
// or, when it had none, as the day's next line.
bool write_siwake_meisai_data12(const LedgerContext& ctx, const std::vector<DayRow>& rows,
                                const std::function<bool(size_t)>& changed, const QString& day,
                                LineNumbers& numbers) {
    const QString proc = QStringLiteral("write_siwake_meisai_data12");
    for (size_t i = 0; i < rows.size(); ++i) {
        const DayRow& row = rows[i];
        if (!changed(i)) continue;
        const QString account = Trim(row.kocode);
        const QString counter = Trim(row.aicode);
        if (account.isEmpty() || counter.isEmpty()) continue;
        const auto [debit, credit] = GridLineSides(row);
        const platform::Params where{ctx.cid, ctx.cid, day, day, debit, credit};
        const auto first =
            ctx.cn->queryOne(QStringLiteral("SELECT DENCODE, DENMENO FROM T_SI_MEISAI WHERE ") +
                                 kGridRowLines + QStringLiteral(" ORDER BY DENCODE, DENMENO LIMIT 1"),
                             where);
        if (!first ||
            !ctx.cn->exec(QStringLiteral("DELETE FROM T_SI_MEISAI WHERE ") + kGridRowLines, where)) {
            ctx.failDb(lastError(ctx), proc, QStringLiteral(" "));
            return false;
        }
        const Currency amount = row.amount.value_or(Currency());
        if (amount.isZero()) continue;
        std::optional<DayLineNumbers::Slot> slot;
        if (first->size()) {
            slot = DayLineNumbers::Slot{first->text(0), first->text(1)};
        } else {
            slot = numbers.next();
        }
        if (!slot) return false;
        JournalLine line = dayLine(ctx, slot->denCode, slot->denMeNo, day, QStringLiteral("0"),
                                   QStringLiteral("1"), 1, amount);
        line.kr.kocode = debit;
        line.kr.aicode = credit;
        line.ks.kocode = credit;
        line.ks.aicode = debit;
        line.tecode = row.tecode;
        line.tekiyo = row.tekiyo;
        if (!WriteSiMeisaiTable(ctx, line, QStringLiteral("T_SI_MEISAI"))) return false;
    }
    return true;
}

// Whether account kocode holds the sub-account hokocode ("" always passes);
// false after the error message when it does not or the read fails.
bool checkSubAccount(const LedgerContext& ctx, const QString& kocode, const QString& hokocode,
                     const QString& proc) {
    if (hokocode.isEmpty()) return true;
    const auto row = ctx.cn->queryOne(
        QStringLiteral("SELECT HOKOCODE FROM T_HOJOKAMOKU WHERE CID = ? AND KANKOCODE = ? AND HOKOCODE = ?"
                       " LIMIT 1"),
        {ctx.cid, Trim(kocode), hokocode});
    if (!row) {
        ctx.failDb(lastError(ctx), proc, QStringLiteral(" "));
        return false;
    }
    if (row->size() == 0) {
        ctx.failDb(
            ownError(
                QStringLiteral("補助科目 %1 は科目 %2 に登録されていません").arg(hokocode, Trim(kocode))),
            proc, QStringLiteral(" "));
        return false;
    }
    return true;
}

// The free lines: the stored ones the screen loaded and no longer holds
// unchanged are deleted; each changed or added line with a debit account is
// written, a changed one in its old place, an added one as the day's next
// line. stored receives each line's place afterwards.
bool write_siwake_meisai_data3(const LedgerContext& ctx, const Day& day, const DayChanges& changes,
                               LineNumbers& numbers, std::vector<LineKey>& stored) {
    const QString proc = QStringLiteral("write_siwake_meisai_data3");
    const std::vector<FreeLine>& lines = day.freeLines;
    const std::vector<LineKey>& shownLines = changes.loadedFreeLines;
    std::vector<LineKey> kept;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!changes.freeLineChanged(i) && !lines[i].stored.isEmpty()) kept.push_back(lines[i].stored);
    }
    for (const LineKey& shown : shownLines) {
        if (std::find(kept.begin(), kept.end(), shown) != kept.end()) continue;
        // A free line, or a scheduled pattern's line shown with them.
        if (!ctx.cn->exec(
                QStringLiteral("DELETE FROM T_SI_MEISAI WHERE CID = ? AND DENCODE = ? AND DENMENO = ?"
                               " AND SISYU IN ('0', '1')"),
                {ctx.cid, shown.denCode, shown.denMeNo})) {
            ctx.failDb(lastError(ctx), proc, QStringLiteral(" "));
            return false;
        }
    }
    stored.assign(lines.size(), LineKey());
    for (size_t i = 0; i < lines.size(); ++i) {
        const FreeLine& line = lines[i];
        if (!changes.freeLineChanged(i) && !line.stored.isEmpty()) {
            stored[i] = line.stored;
            continue;
        }
        if (Trim(line.debitKocode).isEmpty()) continue;
        if (!checkSubAccount(ctx, line.debitKocode, line.debitSub, proc) ||
            !checkSubAccount(ctx, line.creditKocode, line.creditSub, proc))
            return false;
        std::optional<DayLineNumbers::Slot> slot;
        if (!line.stored.isEmpty() &&
            std::find(shownLines.begin(), shownLines.end(), line.stored) != shownLines.end()) {
            slot = DayLineNumbers::Slot{line.stored.denCode, line.stored.denMeNo};
        } else {
            slot = numbers.next();
        }
        if (!slot) return false;
        JournalLine out = dayLine(ctx, slot->denCode, slot->denMeNo, day.day, QStringLiteral("1"),
                                  QStringLiteral("5"), 0, line.amount.value_or(Currency()));
        out.kr.kocode = line.debitKocode;
        out.kr.hokocode = line.debitSub;
        out.kr.aicode = line.creditKocode;
        out.kr.aihocode = line.creditSub;
        out.ks.kocode = line.creditKocode;
        out.ks.hokocode = line.creditSub;
        out.ks.aicode = line.debitKocode;
        out.ks.aihocode = line.debitSub;
        out.tecode = line.tecode;
        out.tekiyo = line.tekiyo;
        out.ptcode = line.ptcode;
        if (!WriteSiMeisaiTable(ctx, out, QStringLiteral("T_SI_MEISAI"))) return false;
        stored[i] = LineKey{slot->denCode, slot->denMeNo};
    }
    return true;
}

bool markMonth(const LedgerContext& ctx, const QString& day) {
    return UpdateTukiSimebi(ctx, QStringLiteral("Kanjo"), QStringLiteral("0"), month(day), month(day)) &&
           UpdateTukiSimebi(ctx, QStringLiteral("Hojo"), QStringLiteral("0"), month(day), month(day));
}

// Whether registering the day with changes would write nothing: no grid row
// and not the rate changed, every stored free line kept unchanged, and no
// line with a debit account added or changed.
bool writesNothing(const Day& day, const DayChanges& changes) {
    if (changes.rateChanged) return false;
    for (size_t i = 0; i < day.income.size(); ++i)
        if (changes.incomeChanged(i)) return false;
    for (size_t i = 0; i < day.expense.size(); ++i)
        if (changes.expenseChanged(i)) return false;
    std::vector<LineKey> kept;
    for (size_t i = 0; i < day.freeLines.size(); ++i) {
        const FreeLine& line = day.freeLines[i];
        if (!changes.freeLineChanged(i) && !line.stored.isEmpty()) {
            kept.push_back(line.stored);
            continue;
        }
        if (!Trim(line.debitKocode).isEmpty()) return false;  // it would be written
    }
    for (const LineKey& shown : changes.loadedFreeLines) {
        if (std::find(kept.begin(), kept.end(), shown) == kept.end()) return false;  // it would be deleted
    }
    return true;
}

}  // namespace

// Whether an unchanged registration of the day has nothing to store: its
// voucher is registered, or holds the closing balance its lines give (a day
// never registered whose balance does not follow its lines, such as lines
// written into a voucher without carrying the cash, takes that balance).
// nullopt when a read fails; false when the day has no voucher.
static std::optional<bool> daySettled(const LedgerContext& ctx, const Day& day) {
    const auto voucher =
        ctx.cn ? ctx.cn->queryOne(QStringLiteral("SELECT KESSAN, YDAYZAN, DAYZAN FROM T_SIWAKE WHERE CID = ?"
                                                 " AND DENCODE = ?"),
                                  {ctx.cid, day.denCode})
               : std::nullopt;
    if (!voucher) return std::nullopt;
    if (voucher->size() == 0) return false;
    if (voucher->text(0) == QLatin1String("1")) return true;
    const std::optional<EntryCompany> company = ReadEntryCompany(ctx);
    const std::optional<CashMoves> moved =
        company ? StoredDayCash(ctx, day.day, company->aicode) : std::nullopt;
    if (!moved) return std::nullopt;
    return voucher->currency(1) + moved->receipts - moved->payments == voucher->currency(2);
}

std::pair<QString, QString> GridLineSides(const DayRow& row) {
    const QString account = Trim(row.kocode);
    const QString counter = Trim(row.aicode);
    return row.taikbn == QLatin1String("0") ? std::pair{account, counter} : std::pair{counter, account};
}

std::optional<CashMoves> StoredDayCash(const LedgerContext& ctx, const QString& day,
                                       const QString& cashAccount) {
    if (!ctx.cn) return std::nullopt;
    CashMoves moves;
    const QString cash = Trim(cashAccount);
    if (cash.isEmpty()) return moves;
    const auto lines = ctx.cn->query(
        QStringLiteral("SELECT KRKOCODE, KRKIN, KSKOCODE, KSKIN FROM T_SI_MEISAI WHERE CID = ? AND ") +
            kDayLines + QStringLiteral(" AND (KRKOCODE = ? OR KSKOCODE = ?)"),
        {ctx.cid, ctx.cid, day, day, cash, cash});
    if (!lines) return std::nullopt;
    for (const platform::Row& line : *lines) {
        if (Trim(line.text(0)) == cash) moves.receipts += line.currency(1);
        if (Trim(line.text(2)) == cash) moves.payments += line.currency(3);
    }
    return moves;
}

std::optional<GridRowShown> ReadGridRow(const LedgerContext& ctx, const QString& day, const QString& kocode,
                                        const QString& aicode, const QString& taikbn) {
    auto fail = [&] {
        ctx.fail(QStringLiteral("ワークテーブルの更新中にエラーが発生しました(set_spread_sheet12)。"));
        return std::nullopt;
    };
    const int d = dayOfMonth(day);
    if (!ctx.cn || d == 0) return fail();
    GridRowShown shown;
    DayRow row;
    row.kocode = kocode;
    row.aicode = aicode;
    row.taikbn = taikbn;
    const auto [debit, credit] = GridLineSides(row);
    const auto lines = ctx.cn->query(QStringLiteral("SELECT TECODE, TEKIYO, KRKIN FROM T_SI_MEISAI WHERE ") +
                                         kGridRowLines + QStringLiteral(" ORDER BY DENCODE, DENMENO"),
                                     {ctx.cid, ctx.cid, day, day, debit, credit});
    if (!lines) return fail();
    for (const platform::Row& line : *lines) shown.amount += line.currency(2);
    if (!lines->empty()) {
        shown.tecode = Trim(lines->front().text(0));
        shown.tekiyo = Trim(lines->front().text(1));
    }
    if (!Trim(aicode).isEmpty()) return shown;
    // A row without a counter account keeps its amount only as a day amount.
    const auto amount = ctx.cn->queryOne(
        QStringLiteral("SELECT KIN%1 FROM T_DAY_TORAN WHERE CID = ? AND KOCODE = ? AND DATEYM = ?").arg(d),
        {ctx.cid, Trim(kocode), month(day)});
    if (!amount) return fail();
    shown.amount = amount->size() ? amount->currency(0) : Currency();
    return shown;
}

QString CheckFreeLines(const std::vector<FreeLine>& lines, const DayChanges& changes) {
    Currency debitSundry;
    Currency creditSundry;
    for (size_t i = 0; i < lines.size(); ++i) {
        const FreeLine& line = lines[i];
        const Currency amount = line.amount.value_or(Currency());
        const bool kept = !changes.freeLineChanged(i) && !line.stored.isEmpty();
        const QString cells[] = {line.ptcode,       line.debitKocode,
                                 line.creditKocode, line.debitSub,
                                 line.creditSub,    line.amount ? line.amount->toText() : QString(),
                                 line.tekiyo};
        bool holdsSomething = false;
        for (const QString& cell : cells) {
            const QString t = Trim(cell);
            if (!t.isEmpty() && t != QLatin1String("0")) holdsSomething = true;
        }
        const bool debit = !Trim(line.debitKocode).isEmpty();
        const bool credit = !Trim(line.creditKocode).isEmpty();
        if (kept) holdsSomething = false;  // kept as stored, whatever it holds
        if (!debit && holdsSomething) return QStringLiteral("借方科目を選択してください");
        if (debit && Trim(line.debitKmcode).startsWith(QLatin1String(chart::kSundry))) debitSundry += amount;
        if (!credit && holdsSomething) return QStringLiteral("貸方科目を選択してください");
        if (credit && Trim(line.creditKmcode).startsWith(QLatin1String(chart::kSundry))) creditSundry += amount;
        if (amount.isZero() && holdsSomething) return QStringLiteral("金額を入力してください");
    }
    if (debitSundry != creditSundry)
        return QStringLiteral("諸口の貸借金額の差を０にするように入力してください");
    return QString();
}

bool update_yokujitu_zandaka(const LedgerContext& ctx, const QString& day) {
    const QString proc =
        QStringLiteral("T_SIWAKEのアクセス中にエラーが発生しました(update_yokujitu_zandaka)。");
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy/MM/dd"));
    if (!date.isValid()) {
        ctx.fail(kNoVoucher);
        return false;
    }
    SiwakeData shown;
    const int found = GetSiwakeData(ctx, QStringLiteral("DENDAY"), day, shown);
    if (found < 0) {
        ctx.fail(proc);
        return false;
    }
    if (found == 0) {
        ctx.fail(kNoVoucher);
        return false;
    }
    // The next voucher, whatever days lie between: a day without a voucher
    // never stops the carry.
    const std::optional<platform::Row> following = ctx.cn->queryOne(
        QStringLiteral(
            "SELECT DENDAY, YDAYZAN FROM T_SIWAKE WHERE CID = ? AND DENDAY > ? ORDER BY DENDAY, DENCODE"
            " LIMIT 1"),
        {ctx.cid, day});
    if (!following) {
        ctx.fail(proc);
        return false;
    }
    if (following->size() == 0) return true;  // no later voucher to carry into
    return UpdateSiwakeZandaka(ctx, following->text(0), shown.dayZan - following->currency(1));
}

// Runs a registration or a deletion whose sums may pass what an amount
// holds: the overflow ends it with the one message and false, its
// transaction rolled back as the exception left it, so nothing half-summed is
// stored.
template <typename Build>
static bool refuseOverflow(const LedgerContext& ctx, Build&& build) {
    try {
        return build();
    } catch (const CurrencyOverflow&) {
        ctx.fail(CurrencyOverflow::message());
        return false;
    }
}

static bool registerDay(const LedgerContext& ctx, const Day& day, const DayChanges& changes,
                        RegisteredDay& registered);

Result<RegisteredDay> RegisterDay(const LedgerContext& ctx, const Day& day, const DayChanges& changes) {
    RegisteredDay registered;
    const bool ok = refuseOverflow(ctx, [&] {
        if (writesNothing(day, changes)) {
            const std::optional<bool> settled = daySettled(ctx, day);
            if (!settled) {
                ctx.failDb(lastError(ctx), QStringLiteral("cmdTouroku_Click"));
                return false;
            }
            if (*settled) {
                registered.storedFreeLines.assign(day.freeLines.size(), LineKey());
                for (size_t i = 0; i < day.freeLines.size(); ++i)
                    registered.storedFreeLines[i] = day.freeLines[i].stored;
                return true;
            }
        }
        return registerDay(ctx, day, changes, registered);
    });
    if (!ok) return ctx.failed<RegisteredDay>();
    return ctx.result(std::move(registered));
}

std::optional<bool> DayRegistered(const LedgerContext& ctx, const QString& denCode) {
    if (!ctx.cn) return std::nullopt;
    const auto row = ctx.cn->queryOne(
        QStringLiteral("SELECT KESSAN FROM T_SIWAKE WHERE CID = ? AND DENCODE = ?"), {ctx.cid, denCode});
    if (!row) return std::nullopt;
    return row->size() && row->text(0) == QLatin1String("1");
}

static bool registerDay(const LedgerContext& ctx, const Day& day, const DayChanges& changes,
                        RegisteredDay& registered) {
    const QString proc = QStringLiteral("cmdTouroku_Click");
    if (!ctx.cn || dayOfMonth(day.day) == 0) {
        ctx.failDb(ownError(QStringLiteral("invalid day %1").arg(day.day)), proc);
        return false;
    }
    platform::Transaction tx(*ctx.cn);
    if (!tx.started()) {
        ctx.failDb(lastError(ctx), proc);
        return false;
    }
    auto failWithError = [&] {
        const platform::DbError e = lastError(ctx);
        tx.rollback();
        ctx.failDb(e, proc);
        return false;
    };
    auto fail = [&] {
        tx.rollback();
        return false;
    };

    if (!write_day_toran_data(ctx, day.income, day.day) || !write_day_toran_data(ctx, day.expense, day.day))
        return fail();
    LineNumbers numbers(ctx, day.day);
    std::vector<LineKey> storedFreeLines;
    if (!write_siwake_meisai_data12(
            ctx, day.income, [&](size_t i) { return changes.incomeChanged(i); }, day.day, numbers) ||
        !write_siwake_meisai_data12(
            ctx, day.expense, [&](size_t i) { return changes.expenseChanged(i); }, day.day, numbers) ||
        !write_siwake_meisai_data3(ctx, day, changes, numbers, storedFreeLines)) {
        return fail();
    }
    // The closing balance the day's lines give, shown or not; every voucher
    // of the day carries it (and the rate, when the user changed it).
    const std::optional<EntryCompany> company = ReadEntryCompany(ctx);
    const std::optional<CashMoves> moved =
        company ? StoredDayCash(ctx, day.day, company->aicode) : std::nullopt;
    const std::optional<platform::Row> opening = ctx.cn->queryOne(
        QStringLiteral("SELECT YDAYZAN FROM T_SIWAKE WHERE CID = ? AND DENCODE = ?"), {ctx.cid, day.denCode});
    if (!moved || !opening) return failWithError();
    if (opening->size() == 0) {
        tx.rollback();
        ctx.fail(kNoVoucher);
        return false;
    }
    const Currency closing = opening->currency(0) + moved->receipts - moved->payments;
    platform::Params params{money(closing)};
    if (changes.rateChanged) params.push_back(day.rate);
    params << ctx.cid << ctx.cid << ctx.cid << day.denCode;
    if (!ctx.cn->exec(QStringLiteral("UPDATE T_SIWAKE SET KESSAN = '1', DAYZAN = ?") +
                          (changes.rateChanged ? QStringLiteral(", RATE = ?") : QString()) +
                          QStringLiteral(" WHERE CID = ? AND DENCODE IN (") + kDayVouchers + QLatin1Char(')'),
                      params)) {
        return failWithError();
    }
    if (ctx.cn->changes() < 1) {
        tx.rollback();
        ctx.fail(kNoVoucher);
        return false;
    }
    if (!update_yokujitu_zandaka(ctx, day.day)) return fail();
    if (!markMonth(ctx, day.day)) return fail();
    if (!tx.commit()) return failWithError();
    registered.written = true;
    registered.closingBalance = closing;
    registered.unshownCash = UnshownCashOf(day, *moved, company->aicode);
    registered.storedFreeLines = std::move(storedFreeLines);
    return true;
}

Result<bool> DayHasLines(const LedgerContext& ctx, const QString& denCode) {
    if (!ctx.cn) return ctx.failed<bool>();
    const auto row =
        ctx.cn->queryOne(QStringLiteral("SELECT DENCODE FROM T_SI_MEISAI WHERE CID = ? AND DENCODE IN (") +
                             kDayVouchers + QStringLiteral(") LIMIT 1"),
                         {ctx.cid, ctx.cid, ctx.cid, denCode});
    if (!row) {
        ctx.failDb(lastError(ctx), QStringLiteral("cmdDelete_Click"), QStringLiteral(" "));
        return ctx.failed<bool>();
    }
    return ctx.result(row->size() > 0);
}

static bool deleteDay(const LedgerContext& ctx, const QString& denCode, const QString& day,
                      Currency previousBalance);

Result<Done> DeleteDay(const LedgerContext& ctx, const QString& denCode, const QString& day,
                       Currency previousBalance) {
    if (!refuseOverflow(ctx, [&] { return deleteDay(ctx, denCode, day, previousBalance); }))
        return ctx.failed();
    return ctx.done();
}

static bool deleteDay(const LedgerContext& ctx, const QString& denCode, const QString& day,
                      Currency previousBalance) {
    const QString proc = QStringLiteral("cmdDelete_Click");
    const int d = dayOfMonth(day);
    if (!ctx.cn || d == 0) {
        ctx.failDb(ownError(QStringLiteral("invalid day %1").arg(day)), proc, QStringLiteral(" "));
        return false;
    }
    platform::Transaction tx(*ctx.cn);
    auto failWithError = [&] {
        const platform::DbError e = lastError(ctx);
        tx.rollback();
        ctx.failDb(e, proc, QStringLiteral(" "));
        return false;
    };
    if (!tx.started()) return failWithError();
    // The day's vouchers are read before their lines go.
    const std::optional<platform::Rows> vouchers = ctx.cn->query(kDayVouchers, {ctx.cid, ctx.cid, denCode});
    if (!vouchers) return failWithError();
    for (const platform::Row& v : *vouchers) {
        if (!ctx.cn->exec(QStringLiteral("DELETE FROM T_SI_MEISAI WHERE DENCODE = ? AND CID = ?"),
                          {v.text(0), ctx.cid}))
            return failWithError();
        if (!ctx.cn->exec(QStringLiteral("UPDATE T_SIWAKE SET KESSAN = '0', DAYZAN = ?, RATE = 0"
                                         " WHERE DENCODE = ? AND CID = ?"),
                          {money(previousBalance), v.text(0), ctx.cid})) {
            return failWithError();
        }
    }
    if (!update_yokujitu_zandaka(ctx, day)) {
        tx.rollback();
        return false;
    }
    if (!ctx.cn->exec(QStringLiteral("UPDATE T_DAY_TORAN SET KIN%1 = 0 WHERE CID = ? AND DATEYM = ?").arg(d),
                      {ctx.cid, month(day)})) {
        return failWithError();
    }
    if (!markMonth(ctx, day)) {
        tx.rollback();
        return false;
    }
    if (!tx.commit()) return failWithError();
    return true;
}
