/*
 * Builds the monthly profit and loss statement and balance sheet for a chosen month into the work
 * tables T_TOTAL_MEISAI and T_TOTAL1, then writes the print header. Each build first runs the
 * monthly summation from the year's first month to the chosen one. Then, in one transaction, it
 * copies the chosen month's account rows from T_TUKIKAN joined with T_KANJO, adds the layout
 * lines, runs the roll-up ksum_syukei and reshapes the result with clean-up statements; a failing
 * step rolls all of it back. A build-scoped counter, reached through a file-level pointer, lets
 * empty queries pass inside a build and refuses a build only when every query came back empty.
 */
#include "ledger/statements/monthlystatements.h"

#include <QStringList>

#include "ledger/core/chartcodes.h"
#include "ledger/core/printwork.h"
#include "ledger/core/rowwriters.h"
#include "ledger/summation/ksum.h"
#include "ledger/summation/msum.h"
#include "ledger/summation/sumguard.h"
#include "platform/connection.h"

namespace {

// T_TOTAL_MEISAI receives the printed lines; T_TOTAL1 receives the total accounts (kind "1") of a
// range. Each build empties both tables before filling them.
const QString kMeisai = QStringLiteral("T_TOTAL_MEISAI");
const QString kTotal1 = QStringLiteral("T_TOTAL1");

// Decides how work rows are named, and whether an empty profit-brought-forward query passes
// outside a build.
enum class Statement { ProfitAndLoss, BalanceSheet };

// Every access failure in this file goes through here, so the message names the step that failed.
void showMonthlyAccessError(const LedgerContext& ctx, const QString& proc) {
    ctx.fail(QStringLiteral("データアクセス中にエラーが発生しました(%1)。").arg(proc));
}

void showNoData(const LedgerContext& ctx) {
    ctx.fail(QStringLiteral("該当データがありません。"));
}

// Layout lines: the places of headings and total lines on each statement, in
// the order the profit and loss statement writes them.
const QStringList& profitAndLossLayoutCodes() {
    using namespace chart;
    // The static list is built on first use and shared afterwards; setDataToQuery2 writes the rows
    // in this order and skips any code the chart lacks.
    static const QStringList codes = {kProfitAndLossHeading,
                                      kNetSales,
                                      kCostOfSalesHeading,
                                      kCostOfManufacturing,
                                      kCostOfSales,
                                      kGrossProfit,
                                      kSellingAndAdminTotal,
                                      kOperatingProfit,
                                      kNonOperatingHeading,
                                      kNonOperatingIncomeTotal,
                                      kNonOperatingExpensesTotal,
                                      kOrdinaryProfit,
                                      kExtraordinaryGainsTotal,
                                      kExtraordinaryLossesTotal,
                                      kProfitBeforeTax,
                                      kNetProfit,
                                      kUnappropriatedProfit};
    return codes;
}
const QStringList& balanceSheetLayoutCodes() {
    using namespace chart;
    static const QStringList codes = {kCashAndDepositsTotal,
                                      kCurrentAssetsTotal,
                                      kFixedAssetsHeading,
                                      kTangibleFixedAssetsTotal,
                                      kIntangibleFixedAssetsTotal,
                                      kInvestmentsTotal,
                                      kFixedAssetsTotal,
                                      kAssetsTotal,
                                      kLiabilitiesTotal,
                                      kRetainedEarningsTotal,
                                      kCapitalTotal,
                                      kLiabilitiesAndCapitalTotal};
    return codes;
}

// The name a work row carries in KMNAME.
QString workRowName(Statement statement, const QString& kanname, const QString& code, const QString& kind,
                    const QString& fromCode) {
    // For example, a profit and loss total row (kind "1") named X becomes "【X】", and an account
    // row stays X. On the balance sheet, a row fetched with fromCode equal to the net profit code
    // becomes "(うちX)".
    QString name = kanname;
    // Kind "1" is the value of T_KANJO.SYORIKBN that the builds pass when they fetch total rows.
    const bool total = kind == QStringLiteral("1");
    if (statement == Statement::ProfitAndLoss) {
        if (total) name = QStringLiteral("【") + name + QStringLiteral("】");
        return name;
    }
    // The balance sheet prints the profit lines 348 and 353 under their plain
    // names; the profit of the period reads as part of the line above it.
    if (total && code != QLatin1String(chart::kNetProfit) &&
        code != QLatin1String(chart::kUnappropriatedProfit))
        name = QStringLiteral("【") + name + QStringLiteral("】");
    if (fromCode == QLatin1String(chart::kNetProfit))
        name = QStringLiteral("(うち") + name + QStringLiteral(")");
    return name;
}

// Within a whole build, a query without rows is no refusal: a month before
// the year's first line, or a year with opening balances only, still has its
// statement (the openings, the layout, zero results). The build counts the
// rows here and refuses only a month that has none at all.
qint64* rowsOfBuild = nullptr;

// An RAII guard: while it lives, rowsOfBuild points at its counter; its destructor resets the
// pointer to null. Copying is deleted so that only the object whose counter is in use clears the
// pointer.
class CountRowsOfBuild {
public:
    CountRowsOfBuild() { rowsOfBuild = &rows; }
    ~CountRowsOfBuild() { rowsOfBuild = nullptr; }
    CountRowsOfBuild(const CountRowsOfBuild&) = delete;
    CountRowsOfBuild& operator=(const CountRowsOfBuild&) = delete;
    // True when the build read a row; otherwise the message and false.
    bool any(const LedgerContext& ctx) const {
        // A build that read at least one row passes, even if most of its queries were empty.
        if (rows > 0) return true;
        showNoData(ctx);
        return false;
    }

private:
    qint64 rows = 0;
};

// Copies the chosen month's rows of every account whose code lies between fromCode and toCode and
// whose chart kind equals kind into table, one row per account in code order. StatementRowAmounts
// turns the side flag TAIKBN, the cumulative totals and the month's totals into the
// brought-forward amount, the month's totals and the balance.
bool setDataToQuery1(const LedgerContext& ctx, Statement statement, const QString& table,
                     const QString& fromCode, const QString& toCode, const QString& kind,
                     const QString& chosenYM) {
    const QString proc = QStringLiteral("set_data_to_query1");
    if (!ctx.cn) {
        showMonthlyAccessError(ctx, proc);
        return false;
    }
    const auto rows = ctx.cn->query(
        QStringLiteral("SELECT T.KANKOCODE, T.DATEYM, T.KRTOTAL, T.KSTOTAL, T.KRRUI, T.KSRUI, K.KMCODE,"
                       " K.KANNAME, K.TAIKBN, K.PCODE1, K.PCODE2, K.PCODE3, K.KAIPAGE"
                       " FROM T_TUKIKAN T JOIN T_KANJO K ON T.KANKOCODE = K.KOCODE"
                       " WHERE T.CID = ? AND T.KANKOCODE BETWEEN ? AND ? AND T.DATEYM = ? AND K.SYORIKBN = ?"
                       " ORDER BY T.KANKOCODE"),
        {ctx.cid, fromCode, toCode, chosenYM, kind});
    if (!rows) {
        showMonthlyAccessError(ctx, proc);
        return false;
    }
    // The rows are counted before the empty check, so an empty query inside a build adds 0 and
    // passes.
    if (rowsOfBuild) *rowsOfBuild += qint64(rows->size());
    if (rows->empty()) {
        // Inside a build, an empty result is no refusal; CountRowsOfBuild::any decides later.
        if (rowsOfBuild) return true;
        // A company without a profit brought forward still gets its statement.
        if (statement == Statement::ProfitAndLoss && fromCode == QLatin1String(chart::kProfitBroughtForward))
            return true;
        showNoData(ctx);
        return false;
    }
    for (const platform::Row& r : *rows) {
        const QString code = r.text("KANKOCODE");
        const StatementAmounts a =
            StatementRowAmounts(r.text("TAIKBN"), r.currency("KRRUI"), r.currency("KSRUI"),
                                r.currency("KRTOTAL"), r.currency("KSTOTAL"));
        // The same column set serves both work tables; table picks which one receives the row.
        WriterRow values(WriteTotalMeisaiTable);
        values.set("CID", ctx.cid)
            .set("KOCODE", code)
            .set("KMCODE", r.text("KMCODE"))
            .set("PCODE1", r.text("PCODE1"))
            .set("PCODE2", r.text("PCODE2"))
            .set("PCODE3", r.text("PCODE3"))
            .set("KAIPAGE", r.text("KAIPAGE"))
            .set("KMNAME", workRowName(statement, r.text("KANNAME"), code, kind, fromCode))
            .set("MAEKURI", a.maekuri)
            .set("KRTOTAL", a.krtotal)
            .set("KSTOTAL", a.kstotal)
            .set("ZAN", a.zan);
        // Returning false ends the build's && chain, and the transaction is not committed.
        if (!WriteRow(ctx, values, table)) {
            showMonthlyAccessError(ctx, proc);
            return false;
        }
    }
    return true;
}

// One layout line per code that the chart has, in the order of the list.
bool setDataToQuery2(const LedgerContext& ctx, const QStringList& layoutCodes) {
    // Adds the headings and total lines of the list as rows of T_TOTAL_MEISAI, taking their print
    // positions from the chart.
    const QString proc = QStringLiteral("set_data_to_query2");
    if (!ctx.cn) {
        showMonthlyAccessError(ctx, proc);
        return false;
    }
    for (const QString& code : layoutCodes) {
        const auto chart = ctx.cn->queryOne(
            QStringLiteral("SELECT KOCODE, PCODE1, PCODE2, PCODE3, KAIPAGE FROM T_KANJO WHERE KOCODE = ?"),
            {code});
        if (!chart) {
            showMonthlyAccessError(ctx, proc);
            return false;
        }
        // A code with no chart row is skipped without a message.
        if (chart->size() == 0) continue;
        WriterRow values(WriteTotalMeisaiTable);
        values.set("CID", ctx.cid)
            .set("KOCODE", chart->text("KOCODE"))
            .set("PCODE1", chart->text("PCODE1"))
            .set("PCODE2", chart->text("PCODE2"))
            .set("PCODE3", chart->text("PCODE3"))
            .set("KAIPAGE", chart->text("KAIPAGE"));
        // All four amounts are zero and KMNAME is never set; the later delete of empty lines
        // depends on this to keep these rows.
        for (const char* amount : {"MAEKURI", "KRTOTAL", "KSTOTAL", "ZAN"}) values.set(amount, Currency());
        if (!WriteRow(ctx, values, kMeisai)) {
            showMonthlyAccessError(ctx, proc);
            return false;
        }
    }
    return true;
}

// Runs the clean-up statements of a build; the first failure ends it with the
// build's own message.
bool runStatements(const LedgerContext& ctx, const QStringList& statements) {
    // Execution stops at the first failing statement, and the ones after it are not run. The
    // callers check ctx.cn beforehand, because this function dereferences it unchecked.
    for (const QString& sql : statements) {
        if (!ctx.cn->exec(sql)) {
            showMonthlyAccessError(ctx, QStringLiteral("print_data"));
            return false;
        }
    }
    return true;
}

// Runs fill() inside one transaction over the work tables: committed when it
// returns true, rolled back otherwise.
template <typename Fill>
bool inWorkTransaction(const LedgerContext& ctx, Fill fill) {
    // If fill returns false, the transaction ends without a commit. fill has already shown its own
    // message, so none is added here.
    platform::Transaction tx(*ctx.cn);
    if (!tx.started()) {
        showMonthlyAccessError(ctx, QStringLiteral("print_data"));
        return false;
    }
    if (!fill()) return false;
    if (!tx.commit()) {
        showMonthlyAccessError(ctx, QStringLiteral("print_data"));
        return false;
    }
    return true;
}

// The chosen month's label followed by "度" becomes the title line of the print header.
QString headerMonth(const StatementMonth& month) {
    return month.label + QStringLiteral("度");
}

}  // namespace

namespace sonekikeisan {

// The public step functions only fix the statement kind and its layout list.
bool set_data_to_query1(const LedgerContext& ctx, const QString& table, const QString& fromCode,
                        const QString& toCode, const QString& kind, const QString& chosenYM) {
    return setDataToQuery1(ctx, Statement::ProfitAndLoss, table, fromCode, toCode, kind, chosenYM);
}

bool set_data_to_query2(const LedgerContext& ctx) {
    return setDataToQuery2(ctx, profitAndLossLayoutCodes());
}

// Runs after the roll-up and rewrites only the debit and credit columns of the result lines in
// T_TOTAL1.
bool update_data(const LedgerContext& ctx) {
    if (!ctx.cn) {
        showMonthlyAccessError(ctx, QStringLiteral("update_data"));
        return false;
    }
    // The month's figure of a result line is the signed sum of its groups,
    // as its balance is: the balance less the amount brought forward. It is
    // shown on the line's own side (debit for the costs 245 and 260, credit
    // for the others), a negative figure on the other side; 0 gives 0 and 0.
    using namespace chart;
    // QString::arg replaces every %1, so the list of debit lines fills both CASE expressions.
    const QString debitLines = sqlCodes({kCostOfManufacturing, kCostOfSales});
    const bool ok =
        ctx.cn->exec(QStringLiteral("UPDATE T_TOTAL1 SET"
                                    " KRTOTAL = CASE WHEN KOCODE IN (%1)"
                                    "   THEN CASE WHEN ZAN > MAEKURI THEN ZAN - MAEKURI ELSE 0 END"
                                    "   ELSE CASE WHEN ZAN < MAEKURI THEN MAEKURI - ZAN ELSE 0 END END,"
                                    " KSTOTAL = CASE WHEN KOCODE IN (%1)"
                                    "   THEN CASE WHEN ZAN < MAEKURI THEN MAEKURI - ZAN ELSE 0 END"
                                    "   ELSE CASE WHEN ZAN > MAEKURI THEN ZAN - MAEKURI ELSE 0 END END"
                                    " WHERE KOCODE IN (%2)")
                         .arg(debitLines, sqlCodes({kNetSales, kCostOfManufacturing, kCostOfSales,
                                                    kGrossProfit, kOperatingProfit, kOrdinaryProfit,
                                                    kProfitBeforeTax, kNetProfit, kUnappropriatedProfit})));
    if (!ok) {
        showMonthlyAccessError(ctx, QStringLiteral("update_data"));
        return false;
    }
    return true;
}

}  // namespace sonekikeisan

namespace taisyakutaisyo {

bool set_data_to_query1(const LedgerContext& ctx, const QString& table, const QString& fromCode,
                        const QString& toCode, const QString& kind, const QString& chosenYM) {
    return setDataToQuery1(ctx, Statement::BalanceSheet, table, fromCode, toCode, kind, chosenYM);
}

bool set_data_to_query2(const LedgerContext& ctx) {
    return setDataToQuery2(ctx, balanceSheetLayoutCodes());
}

}  // namespace taisyakutaisyo

static bool buildSonekiKeisan(const LedgerContext& ctx, const StatementMonth& month);

// The build runs inside RefuseOverflow; true becomes ctx.done() and false becomes ctx.failed().
Result<Done> BuildSonekiKeisan(const LedgerContext& ctx, const StatementMonth& month) {
    return RefuseOverflow(ctx, [&] { return buildSonekiKeisan(ctx, month) ? ctx.done() : ctx.failed(); });
}

static bool buildSonekiKeisan(const LedgerContext& ctx, const StatementMonth& month) {
    if (!ctx.cn) {
        showMonthlyAccessError(ctx, QStringLiteral("print_data"));
        return false;
    }
    // The summation tells its own message when it fails.
    if (!msum_main(ctx, month.firstYM, month.chosenYM, false)) return false;

    // Every query reads only the chosen month's rows; the summation above has already brought them
    // up to date.
    const QString ym = month.chosenYM;
    const QString one = QStringLiteral("1");
    const QString zero = QStringLiteral("0");
    // Order: clear the detail table; copy the profit and loss accounts and the profit brought
    // forward (kind "0"); add the layout lines; clear T_TOTAL1 and copy the result totals (kind
    // "1"). Only after that come the read check, the roll-up, update_data, the clean-ups and the
    // header. Because && short-circuits, the first false skips everything after it.
    return inWorkTransaction(ctx, [&] {
        using namespace sonekikeisan;
        using namespace chart;
        // The guard lives only inside the lambda, so the counter covers just this fill and is
        // cleared before the commit.
        CountRowsOfBuild read;
        return runStatements(ctx, {QStringLiteral("DELETE FROM T_TOTAL_MEISAI")}) &&
               set_data_to_query1(ctx, kMeisai, kProfitAndLoss.first, kProfitAndLoss.last, zero, ym) &&
               set_data_to_query1(ctx, kMeisai, kProfitBroughtForward, kProfitBroughtForward, zero, ym) &&
               set_data_to_query2(ctx) && runStatements(ctx, {QStringLiteral("DELETE FROM T_TOTAL1")}) &&
               set_data_to_query1(ctx, kTotal1, kProfitAndLossResults.first, kProfitAndLossResults.last, one,
                                  ym) &&
               read.any(ctx) && ksum_syukei(ctx, QStringLiteral("損益計算書")) && update_data(ctx) &&
               runStatements(
                   ctx,
                   {
                       // The manufacturing lines feed line 245 only and belong to the
                       // manufacturing cost report.
                       QStringLiteral("DELETE FROM T_TOTAL_MEISAI WHERE KOCODE BETWEEN %1 AND %2")
                           .arg(sqlCode(kManufacturing.first), sqlCode(kManufacturing.last)),
                       QStringLiteral("DELETE FROM T_TOTAL1 WHERE KOCODE BETWEEN %1 AND %2")
                           .arg(sqlCode(kManufacturing.first), sqlCode(kManufacturing.last)),
                       // The profit brought forward prints just below the profit of the period.
                       QStringLiteral(
                           "UPDATE T_TOTAL_MEISAI SET KAIPAGE = '3', PCODE1 = '1975' WHERE KOCODE = %1")
                           .arg(sqlCode(kProfitBroughtForward)),
                       // Account lines without any amount go; layout lines (no name) stay.
                       QStringLiteral(
                           "DELETE FROM T_TOTAL_MEISAI WHERE MAEKURI = 0 AND KRTOTAL = 0 AND KSTOTAL = 0"
                           " AND ZAN = 0 AND KMNAME <> ''"),
                       // The intermediate subtotals of the roll-up are not printed.
                       QStringLiteral("DELETE FROM T_TOTAL_MEISAI WHERE KOCODE IN (%1)")
                           .arg(sqlCodes({kMaterialsSubtotal, kCostOfSalesSubtotal})),
                       QStringLiteral("DELETE FROM T_TOTAL1 WHERE KOCODE IN (%1)")
                           .arg(sqlCodes({kMaterialsSubtotal, kCostOfSalesSubtotal})),
                   }) &&
               WritePrintHeader(ctx, headerMonth(month));
    });
}

static bool buildTaisyakuTaisyo(const LedgerContext& ctx, const StatementMonth& month);

// Same wrapping as BuildSonekiKeisan.
Result<Done> BuildTaisyakuTaisyo(const LedgerContext& ctx, const StatementMonth& month) {
    return RefuseOverflow(ctx, [&] { return buildTaisyakuTaisyo(ctx, month) ? ctx.done() : ctx.failed(); });
}

static bool buildTaisyakuTaisyo(const LedgerContext& ctx, const StatementMonth& month) {
    if (!ctx.cn) {
        showMonthlyAccessError(ctx, QStringLiteral("print_data"));
        return false;
    }
    // Unlike the profit and loss build, a failed summation here adds "月次集計異常終了" with no icon after
    // the summation's own message.
    if (!msum_main(ctx, month.firstYM, month.chosenYM, false)) {
        Outcome failed = Failure(QStringLiteral("月次集計異常終了"));
        failed.icon = platform::MsgIcon::None;
        ctx.tell(std::move(failed));
        return false;
    }

    const QString ym = month.chosenYM;
    const QString one = QStringLiteral("1");
    const QString zero = QStringLiteral("0");
    // The net profit and unappropriated profit rows are copied into the detail table as kind "1".
    // workRowName therefore prints them without brackets and wraps the net profit as "(うち…)". No
    // update_data step runs for the balance sheet.
    return inWorkTransaction(ctx, [&] {
        using namespace taisyakutaisyo;
        using namespace chart;
        // As in the profit and loss build, only a build that read no row at all is refused.
        CountRowsOfBuild read;
        return runStatements(ctx, {QStringLiteral("DELETE FROM T_TOTAL_MEISAI")}) &&
               set_data_to_query1(ctx, kMeisai, kBalanceSheet.first, kBalanceSheet.last, zero, ym) &&
               set_data_to_query1(ctx, kMeisai, kNetProfit, kNetProfit, one, ym) &&
               set_data_to_query1(ctx, kMeisai, kUnappropriatedProfit, kUnappropriatedProfit, one, ym) &&
               set_data_to_query2(ctx) && runStatements(ctx, {QStringLiteral("DELETE FROM T_TOTAL1")}) &&
               set_data_to_query1(ctx, kTotal1, kBalanceSheet.first, kBalanceSheet.last, one, ym) &&
               read.any(ctx) && ksum_syukei(ctx, QStringLiteral("貸借対照表")) &&
               runStatements(
                   ctx,
                   {
                       // The unappropriated profit and, below it, the profit of the
                       // period take the place of the profit brought forward, which
                       // the unappropriated profit already holds.
                       QStringLiteral(
                           "UPDATE T_TOTAL_MEISAI SET KAIPAGE = '2', PCODE1 = '1480', PCODE2 = '2171'"
                           " WHERE KOCODE = %1")
                           .arg(sqlCode(kUnappropriatedProfit)),
                       QStringLiteral(
                           "UPDATE T_TOTAL_MEISAI SET KAIPAGE = '2', PCODE1 = '1480', PCODE2 = '2172'"
                           " WHERE KOCODE = %1")
                           .arg(sqlCode(kNetProfit)),
                       QStringLiteral("DELETE FROM T_TOTAL_MEISAI WHERE KOCODE = %1")
                           .arg(sqlCode(kProfitBroughtForward)),
                   }) &&
               WritePrintHeader(ctx, headerMonth(month));
    });
}
