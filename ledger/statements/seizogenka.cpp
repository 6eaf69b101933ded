/*
 * Builds the rows of the manufacturing cost report in P_TUKISYUSI for one month. BuildSeizoGenka
 * runs the build under RefuseOverflow; the build reads the current period, runs the monthly
 * summation, then, in one transaction, clears P_TUKISYUSI, writes sections 10, 20 and 30 through
 * set_hyouji_table, refuses a month with no account line, writes the print header and commits.
 * Each section call reads its accounts from T_KANJO joined to the month's T_TUKIKAN rows, writes a
 * head line and the account lines, then puts the section total on the last line it wrote.
 */
#include "ledger/statements/seizogenka.h"

#include <QStringList>
#include <vector>

#include "kernel/dates.h"
#include "kernel/values.h"
#include "ledger/core/chartcodes.h"
#include "ledger/core/period.h"
#include "ledger/core/printwork.h"
#include "ledger/core/rowwriters.h"
#include "ledger/statements/accountbalances.h"
#include "ledger/summation/msum.h"
#include "ledger/summation/sumguard.h"
#include "platform/connection.h"

namespace {

void showSeizoAccessError(const LedgerContext& ctx, const QString& proc) {
    ctx.fail(QStringLiteral("データアクセス中にエラーが発生しました(%1)。").arg(proc));
}

const QString kSubtotalCode = QString::fromLatin1(chart::kMaterialsSubtotal);

// "yyyy/mm/dd" for the last day of the month "yyyy/mm".
QString lastDayOf(const QString& ym) {
    QString day = QStringLiteral("31");
    const QString year = ym.left(4), month = ym.mid(5, 2);
    FormatDay(year, month, day);
    return year + QLatin1Char('/') + month + QLatin1Char('/') + day;
}

// One section's account as the build reads it.
struct SectionAccount {
    QString code;
    QString name;
    QString taikbn;
    // True only when T_TUKIKAN has a row for the account at chosenYM and the context's company;
    // without one, COALESCE makes both sums zero.
    bool hasRow = false;
    Currency balance;
};

}  // namespace

namespace seizogenka {

bool set_hyouji_table(const LedgerContext& ctx, const QStringList& totalCodes, const QString& title, int id,
                      const QString& chosenYM) {
    const QString proc = QStringLiteral("set_hyouji_table");
    // An empty list would produce "IN ()", which is not valid SQL, so it is refused before any
    // query.
    if (!ctx.cn || totalCodes.isEmpty()) {
        showSeizoAccessError(ctx, proc);
        return false;
    }
    // The report groups of the section's total accounts: the first two count,
    // a third is allowed, more is an error of the chart.
    QStringList marks;
    QVariantList codeParams;
    for (const QString& c : totalCodes) {
        marks << QStringLiteral("?");
        codeParams << c;
    }
    const QString inCodes = marks.join(QLatin1Char(','));
    const auto groupRows = ctx.cn->query(
        QStringLiteral("SELECT PCODE2 FROM T_KANJO WHERE KOCODE IN (%1) ORDER BY KOCODE").arg(inCodes),
        codeParams);
    if (!groupRows || groupRows->size() > 3) {
        showSeizoAccessError(ctx, proc);
        return false;
    }
    // Slots the group query leaves unfilled keep "dummy", so both IN placeholders below always get
    // a value; section 10, with one total code, reads one group and passes "dummy" as the second.
    QStringList groups{QStringLiteral("dummy"), QStringLiteral("dummy")};
    // Only the first two rows, ordered by KOCODE, are used; a third row passes the check above but
    // is ignored.
    for (size_t i = 0; i < groupRows->size() && i < 2; ++i) groups[int(i)] = Trim((*groupRows)[i].text(0));

    // Every account of the two groups except the section's own totals, with
    // its balance at the month when it has a row then.
    QVariantList params{chosenYM, ctx.cid, groups[0], groups[1]};
    // The parameters follow the placeholders of the SQL: DATEYM, CID, the two groups, then the
    // section's total codes for NOT IN.
    params += codeParams;
    const auto rows = ctx.cn->query(
        QStringLiteral("SELECT K.KOCODE, K.KANNAME, K.TAIKBN, T.KANKOCODE IS NOT NULL AS HASROW,"
                       " COALESCE(T.KRRUI, 0) AS KRRUI, COALESCE(T.KSRUI, 0) AS KSRUI"
                       " FROM T_KANJO K LEFT JOIN T_TUKIKAN T"
                       "   ON T.KANKOCODE = K.KOCODE AND T.DATEYM = ? AND T.CID = ?"
                       " WHERE K.PCODE2 IN (?, ?) AND K.KOCODE NOT IN (%1)"
                       " ORDER BY K.KOCODE")
            .arg(inCodes),
        params);
    if (!rows) {
        showSeizoAccessError(ctx, proc);
        return false;
    }
    std::vector<SectionAccount> accounts;
    bool anyRow = false;
    for (const platform::Row& r : *rows) {
        SectionAccount a;
        a.code = Trim(r.text("KOCODE"));
        a.name = r.text("KANNAME");
        a.taikbn = r.text("TAIKBN");
        a.hasRow = r.integer("HASROW") != 0;
        // The year-to-date debit and credit totals become one balance signed by the account's
        // side.
        a.balance = SideAmount(a.taikbn, r.currency("KRRUI"), r.currency("KSRUI"));
        anyRow = anyRow || a.hasRow;
        accounts.push_back(a);
    }
    // The accounts with a row at the month, and the materials subtotal, which
    // no journal line posts to and so has no row of its own, whenever any
    // account of the section has one.
    std::vector<SectionAccount> fetched;
    for (const SectionAccount& a : accounts) {
        // Accounts arrive in KOCODE order, so the subtotal line follows only the accounts with
        // lower codes, and its amount is the run of those alone.
        if (a.hasRow || (anyRow && a.code == kSubtotalCode)) fetched.push_back(a);
    }

    WriterRow head(WriteTukisyusiTable);
    head.set("PRTIDNO", QString::number(id)).set("PRTNAME", title);
    // The head line carries the title with all thirteen amounts zero.
    for (int i = 1; i <= 13; ++i) head.set(QStringLiteral("KIN%1").arg(i), Currency());
    if (!WriteRow(ctx, head, QStringLiteral("P_TUKISYUSI"))) return false;

    Currency subtotal;
    int sequence = 0;
    QString lastWritten;
    for (size_t i = 0; i < fetched.size(); ++i) {
        const SectionAccount& a = fetched[i];
        WriterRow v(WriteTukisyusiTable);
        // The suffix counts positions in fetched, not printed lines, so skipped zero lines leave
        // gaps: section 20 with a zero first account starts at "20002".
        const QString lineId = QStringLiteral("%1%2").arg(id).arg(int(i) + 1, 3, 10, QLatin1Char('0'));
        v.set("PRTIDNO", lineId).set("PRTNAME", a.name);
        for (int k = 2; k <= 13; ++k) v.set(QStringLiteral("KIN%1").arg(k), Currency());
        const bool isSubtotal = a.code == kSubtotalCode;
        // The materials run: opening stock and purchases add, discounts and
        // the closing stock subtract; the subtotal line shows the run so far.
        subtotal += a.taikbn == QStringLiteral("0") ? a.balance : -a.balance;
        Currency amount = a.balance;
        if (isSubtotal) {
            v.set("PRTJUN", QStringLiteral("99"));
            amount = subtotal;
        } else {
            if (a.balance.isZero()) continue;  // its sequence number goes to the next printed line
            ++sequence;
            v.set("PRTJUN", QString::number(sequence));
        }
        v.set("KIN1", amount);
        if (!WriteRow(ctx, v, QStringLiteral("P_TUKISYUSI"))) return false;
        lastWritten = lineId;
    }
    // A section with no line written gets no total; the count in the build decides whether the
    // month is refused.
    if (lastWritten.isEmpty()) return true;

    // The section total on the last line printed.
    const QString section = QString::number(id);
    // With the section ids as text, PRTIDNO between "30" and "40" takes every account line of
    // section 30 ("30001" and on) but not its head line "30".
    const QString next = QString::number(id + 10);
    Currency total;
    Currency wipOpening, wipClosing;
    // Section 10 takes the run instead of a sum, so the credit-side accounts count as
    // subtractions.
    if (id == 10) {
        total = subtotal;
    } else {
        const auto sum = ctx.cn->scalar(
            QStringLiteral(
                "SELECT COALESCE(SUM(KIN1), 0) FROM P_TUKISYUSI WHERE PRTIDNO > ? AND PRTIDNO < ?"),
            {section, next});
        if (!sum) {
            showSeizoAccessError(ctx, proc);
            return false;
        }
        total = Currency::fromVariant(*sum);
    }
    // Only the overhead section reads the opening and closing work in process, at chosenYM; the
    // other sections leave KIN4 and KIN5 zero.
    if (id == 30) {
        const auto balances = AccountBalances::read(ctx, chosenYM);
        if (!balances) {
            showSeizoAccessError(ctx, QStringLiteral("search_table"));
            return false;
        }
        wipOpening =
            balances->sum(AccountCondition::is(QString::fromLatin1(chart::number::kOpeningWorkInProcess)));
        wipClosing =
            balances->sum(AccountCondition::is(QString::fromLatin1(chart::number::kClosingWorkInProcess)));
    }
    // Only the last line written gets the total, KIN3 = 1 and the two work-in-process amounts.
    if (!ctx.cn->exec(QStringLiteral("UPDATE P_TUKISYUSI SET KIN2 = ?, KIN3 = ?, KIN4 = ?, KIN5 = ?"
                                     " WHERE PRTIDNO = ?"),
                      {QVariant::fromValue(total), QVariant::fromValue(Currency::fromYen(1)),
                       QVariant::fromValue(wipOpening), QVariant::fromValue(wipClosing), lastWritten})) {
        showSeizoAccessError(ctx, proc);
        return false;
    }
    return true;
}

}  // namespace seizogenka

static bool buildSeizoGenka(const LedgerContext& ctx, const StatementMonth& month);

// The build's bool becomes Done, or the failure whose message the context already holds.
Result<Done> BuildSeizoGenka(const LedgerContext& ctx, const StatementMonth& month) {
    return RefuseOverflow(ctx, [&] { return buildSeizoGenka(ctx, month) ? ctx.done() : ctx.failed(); });
}

static bool buildSeizoGenka(const LedgerContext& ctx, const StatementMonth& month) {
    if (!ctx.cn) {
        showSeizoAccessError(ctx, QStringLiteral("print_data"));
        return false;
    }
    // The period is read before the summation so that a missing period stops the build before any
    // totals are brought up to date.
    const PeriodRead period = CurrentPeriod(ctx);
    if (!period.period) {
        showSeizoAccessError(ctx, QStringLiteral("print_data"));
        return false;
    }
    const QString fiscalStart = period.period->kisyu;
    // The summation tells its own message when it fails.
    if (!msum_main(ctx, month.firstYM, month.chosenYM, false)) return false;

    // The summation above is outside this transaction, so its totals stay done; a return before
    // commit leaves P_TUKISYUSI without this build's rows.
    platform::Transaction tx(*ctx.cn);
    if (!tx.started() || !ctx.cn->exec(QStringLiteral("DELETE FROM P_TUKISYUSI"))) {
        showSeizoAccessError(ctx, QStringLiteral("print_data"));
        return false;
    }
    using seizogenka::set_hyouji_table;
    using namespace chart;
    // The sections are written in the order 10, 20, 30; the first section that fails stops the
    // build and its message stands.
    if (!set_hyouji_table(ctx, {kMaterialsCost}, QStringLiteral("Ⅰ 材    料    費"), 10, month.chosenYM) ||
        !set_hyouji_table(ctx, {kLabourCost}, QStringLiteral("Ⅱ 労    務    費"), 20, month.chosenYM) ||
        !set_hyouji_table(ctx, {kManufacturingOverhead, kOutsideWorkTotal},
                          QStringLiteral("Ⅲ 経          費"), 30, month.chosenYM))
        return false;
    // The three head lines are always written, so only account lines count; a month with none is
    // refused.
    const auto lines = ctx.cn->scalar(
        QStringLiteral("SELECT COUNT(*) FROM P_TUKISYUSI WHERE PRTIDNO NOT IN ('10', '20', '30')"));
    if (!lines) {
        showSeizoAccessError(ctx, QStringLiteral("print_data"));
        return false;
    }
    if (lines->toLongLong() == 0) {
        ctx.fail(QStringLiteral("該当データがありません。"));
        return false;
    }
    // The header is written inside the transaction, so a failure here leaves no partly built
    // report.
    if (!WritePrintHeader(ctx, PrintEraDate(fiscalStart), PrintEraDate(lastDayOf(month.chosenYM))))
        return false;
    if (!tx.commit()) {
        showSeizoAccessError(ctx, QStringLiteral("print_data"));
        return false;
    }
    return true;
}
