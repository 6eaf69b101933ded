/*
 * Builds a Day from the database for the daily entry screen and compares an edited Day with the
 * one loaded. LoadDay copies the voucher's header fields and fills the income grid (class "1") and
 * the purchases and expenses grid (classes "2", "3") through loadRows and ReadGridRow. It then
 * reads the day's free lines and derives unshownCash from the cash the stored lines move.
 * ChangesOf gives RegisterDay its per-row flags. TotalsOf and UnshownCashOf count a grid row only
 * through the debit and credit pair GridLineSides gives it.
 */
#include "ledger/entry/day.h"

#include <set>
#include <tuple>

#include "kernel/values.h"
#include "ledger/core/period.h"
#include "ledger/entry/dayregistration.h"
#include "platform/connection.h"

namespace {

// The accounts of a grid (classes class1 and class2) with what the day's lines
// hold; nullopt after the message told to ctx.
std::optional<std::vector<DayRow>> loadRows(const LedgerContext& ctx, const QString& day,
                                            const QString& class1, const QString& class2, int capacity) {
    // Reports the set_spread_sheet12 message and yields nullopt; used for a missing connection, a
    // failed query or too many accounts.
    auto fail = [&] {
        ctx.fail(QStringLiteral("ワークテーブルの更新中にエラーが発生しました(set_spread_sheet12)。"));
        return std::nullopt;
    };
    if (!ctx.cn) return fail();
    const auto accounts = ctx.cn->query(
        QStringLiteral("SELECT KOCODE, KMCODE, KANNAME, AICODE, TAIKBN FROM T_KANJO WHERE SIYOU = 'Y'"
                       " AND KANNAME <> '' AND JUN <> 0 AND DAIBUN IN (?, ?) AND KISYUMKBN NOT IN ('1', '2')"
                       " ORDER BY KOCODE, JUN"),
        {class1, class2});
    // Too many accounts fails the whole load instead of truncating: with capacity 16, a 17th
    // account gives nullopt.
    if (!accounts || int(accounts->size()) > capacity) return fail();
    std::vector<DayRow> rows;
    rows.reserve(accounts->size());
    for (const platform::Row& account : *accounts) {
        DayRow row;
        row.kocode = account.text(QStringLiteral("KOCODE"));
        row.kmcode = account.text(QStringLiteral("KMCODE"));
        row.kanname = Trim(account.text(QStringLiteral("KANNAME")));
        row.aicode = account.text(QStringLiteral("AICODE"));
        row.taikbn = account.text(QStringLiteral("TAIKBN"));
        // One read of the day's lines per account, plus a T_DAY_TORAN read for a row without a
        // counter account.
        const std::optional<GridRowShown> shown = ReadGridRow(ctx, day, row.kocode, row.aicode, row.taikbn);
        if (!shown) return std::nullopt;  // ReadGridRow told the message
        row.amount = shown->amount;
        row.tecode = shown->tecode;
        row.tekiyo = shown->tekiyo;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

// tecode is left out; a changed description shows through tekiyo.
bool RowEdited(const DayRow& loaded, const DayRow& now) {
    return loaded.amount != now.amount || loaded.tekiyo != now.tekiyo;
}

DayChanges ChangesOf(const Day& loaded, const Day& now) {
    DayChanges changes;
    // Every row starts as changed, and only indexes present in both lists are compared. With 3
    // rows loaded and 4 now, index 3 stays true.
    auto rows = [](const std::vector<DayRow>& was, const std::vector<DayRow>& is, std::vector<bool>& out) {
        out.assign(is.size(), true);
        for (size_t i = 0; i < is.size() && i < was.size(); ++i) out[i] = RowEdited(was[i], is[i]);
    };
    rows(loaded.income, now.income, changes.income);
    rows(loaded.expense, now.expense, changes.expense);
    // The rates are compared as doubles, exactly.
    changes.rateChanged = loaded.rate != now.rate;
    // A free line starts as changed, so an added line (empty stored key) stays true.
    changes.freeLines.assign(now.freeLines.size(), true);
    // The loaded keys let the registration delete the stored lines that are no longer kept.
    for (const FreeLine& was : loaded.freeLines) {
        if (!was.stored.isEmpty()) changes.loadedFreeLines.push_back(was.stored);
    }
    for (size_t i = 0; i < now.freeLines.size(); ++i) {
        const FreeLine& line = now.freeLines[i];
        if (line.stored.isEmpty()) continue;
        for (const FreeLine& was : loaded.freeLines) {
            if (was.stored == line.stored) {
                // Lines are matched by stored key, not by position, so reordering is no change; a
                // key not found among the loaded lines stays changed.
                changes.freeLines[i] = !line.sameEntry(was);
                break;
            }
        }
    }
    return changes;
}

std::optional<EntryCompany> ReadEntryCompany(const LedgerContext& ctx) {
    if (!ctx.cn) return std::nullopt;
    const PeriodRead period = CurrentPeriod(ctx);
    if (!period.period) return std::nullopt;
    const auto row = ctx.cn->queryOne(QStringLiteral("SELECT SIINLDAY, AICODE, KANCNG FROM WK_COMPANY"));
    // An empty result means WK_COMPANY has no row, which gives nullopt with no message.
    if (!row || row->size() == 0) return std::nullopt;
    EntryCompany company;
    company.kisyu = period.period->kisyu;
    company.kimatu = period.period->kimatu;
    company.siinlday = row->text("SIINLDAY");
    company.aicode = row->text("AICODE");
    // KANCNG is trimmed, and only "1" sets keepsRate.
    company.keepsRate = Trim(row->text("KANCNG")) == QLatin1String("1");
    return company;
}

Result<Day> LoadDay(const LedgerContext& ctx, const SiwakeData& voucher, int incomeCapacity,
                    int expenseCapacity) {
    Day day;
    day.denCode = voucher.denCode;
    day.denNo = voucher.denNo;
    day.day = voucher.denDay;
    day.previousBalance = voucher.yDayZan;
    day.closingBalance = voucher.dayZan;
    day.rate = voucher.rate;

    std::optional<std::vector<DayRow>> income =
        loadRows(ctx, day.day, QStringLiteral("1"), QStringLiteral("dummy"), incomeCapacity);
    if (!income) return ctx.failed<Day>();
    std::optional<std::vector<DayRow>> expense =
        loadRows(ctx, day.day, QStringLiteral("2"), QStringLiteral("3"), expenseCapacity);
    if (!expense) return ctx.failed<Day>();
    day.income = std::move(*income);
    day.expense = std::move(*expense);

    // The day's free lines: those dated on the day in every voucher of the day
    // (a day of more than 999 lines has several), and the lines the day's
    // scheduled patterns added where no grid row shows them.
    const auto lines = ctx.cn->query(
        QStringLiteral(
            "SELECT L.DENCODE, L.DENMENO, L.ptcode, L.KRKOCODE, L.KSKOCODE, L.KRHOKOCODE, L.KSHOKOCODE,"
            " L.KRKIN, L.TECODE, L.TEKIYO, KR.KMCODE, KS.KMCODE, L.SISYU FROM T_SI_MEISAI L"
            " LEFT JOIN T_KANJO KR ON KR.KOCODE = L.KRKOCODE LEFT JOIN T_KANJO KS ON KS.KOCODE = L.KSKOCODE"
            " WHERE L.CID = ? AND L.DENCODE IN (SELECT DENCODE FROM T_SIWAKE WHERE CID = ? AND DENDAY = ?)"
            " AND L.SIDAY = ? AND (L.SISYU = '1' OR (L.SISYU = '0' AND TRIM(IFNULL(L.ptcode, '')) <> ''))"
            " ORDER BY L.DENCODE, L.DENMENO"),
        {ctx.cid, ctx.cid, day.day, day.day});
    // Without the lines nothing of the day is returned.
    if (!lines) {
        ctx.fail(QStringLiteral("スプレッドシートの設定中にエラーが発生しました(set_start_spread)。"));
        return ctx.failed<Day>();
    }
    // Rows without a counter account write no journal line, so they add no pair.
    std::set<std::pair<QString, QString>> gridPairs;  // the debit and credit of the lines grid rows show
    for (const std::vector<DayRow>* rows : {&day.income, &day.expense}) {
        for (const DayRow& row : *rows) {
            if (!Trim(row.aicode).isEmpty()) gridPairs.insert(GridLineSides(row));
        }
    }
    day.freeLines.reserve(lines->size());
    for (const platform::Row& r : *lines) {
        // Column 12 is SISYU. A pattern line of kind "0" whose debit and credit pair a grid row
        // shows is counted by that row and skipped; kind "1" lines are always kept.
        if (r.text(12) == QLatin1String("0") && gridPairs.count({Trim(r.text(3)), Trim(r.text(4))})) continue;
        FreeLine line;
        // The stored key lets ChangesOf match this line and lets registration rewrite it in its
        // place.
        line.stored = LineKey{r.text(0), r.text(1)};
        line.ptcode = Trim(r.text(2));
        line.debitKocode = Trim(r.text(3));
        line.creditKocode = Trim(r.text(4));
        // "0" is how some writers store "no sub-account".
        for (auto [from, to] : {std::pair{5, &line.debitSub}, std::pair{6, &line.creditSub}}) {
            const QString sub = Trim(r.text(from));
            *to = sub == QLatin1String("0") ? QString() : sub;
        }
        // The line's amount is its debit amount, KRKIN.
        line.amount = r.currency(7);
        line.tecode = Trim(r.text(8));
        line.tekiyo = Trim(r.text(9));
        line.debitKmcode = Trim(r.text(10));
        line.creditKmcode = Trim(r.text(11));
        day.freeLines.push_back(line);
    }

    // ReadEntryCompany gives no message of its own, so a missing company and a failed cash read
    // both end with the set_start_spread message.
    const std::optional<EntryCompany> company = ReadEntryCompany(ctx);
    const std::optional<CashMoves> stored =
        company ? StoredDayCash(ctx, day.day, company->aicode) : std::nullopt;
    if (!stored) {
        ctx.fail(QStringLiteral("スプレッドシートの設定中にエラーが発生しました(set_start_spread)。"));
        return ctx.failed<Day>();
    }
    // company is present here, since stored only has a value when it is.
    day.unshownCash = UnshownCashOf(day, *stored, company->aicode);
    return ctx.result(std::move(day));
}

CashMoves UnshownCashOf(const Day& day, const CashMoves& stored, const QString& cashAccount) {
    // The copy has unshownCash cleared so the totals count only the grid rows and free lines. Only
    // receipts and payments are used, so a zero balance and an empty chart serve. Example: stored
    // receipts 10000 less 7000 counted gives 3000 unshown.
    Day shown = day;
    shown.unshownCash = {};
    const DayTotals t = TotalsOf(shown, Currency(), cashAccount, ProfitChart());
    return CashMoves{stored.receipts - t.receipts, stored.payments - t.payments};
}

DayTotals TotalsOf(const Day& day, Currency previousBalance, const QString& cashAccount,
                   const ProfitChart& chart) {
    // A grid row counts by the line it posts: none without a counter account.
    auto rows = [](const std::vector<DayRow>& dayRows) {
        std::vector<TotalsLine> out;
        out.reserve(dayRows.size());
        for (const DayRow& r : dayRows) {
            // An emptied amount counts as zero, and a row without a counter account keeps empty
            // debit and credit sides.
            TotalsLine line{QString(), QString(), r.amount.value_or(Currency())};
            if (!Trim(r.aicode).isEmpty()) std::tie(line.debit, line.credit) = GridLineSides(r);
            out.push_back(line);
        }
        return out;
    };
    std::vector<TotalsLine> lines;
    lines.reserve(day.freeLines.size());
    for (const FreeLine& l : day.freeLines)
        lines.push_back(TotalsLine{l.debitKocode, l.creditKocode, l.amount.value_or(Currency())});
    // unshownCash is passed so the totals include the cash that no grid row or free line shows.
    return ComputeDayTotals(rows(day.income), rows(day.expense), lines, previousBalance, cashAccount, chart,
                            day.unshownCash);
}
