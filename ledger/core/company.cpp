/*
 * Brings the working tables to one company: LoadCompanyRow copies its T_COMP_MAIN row into
 * WK_COMPANY, change_kanjo_data rebuilds the T_KANJO chart, and switchCompany runs both, through
 * ResetCompanyData, in one transaction. LoadCompanyList is the start-up's path: inside
 * inTransaction it chooses the company WK_COMPANY named, loads its row and chart, and rebuilds the
 * month tables. The remaining helpers run inside the transaction their caller opened. Failures are
 * reported as messages told through the context (failKanjo, failDbAccess) rather than returned.
 */
#include "ledger/core/company.h"

#include "ledger/core/period.h"
#include "platform/connection.h"

namespace {

// The cid LoadCompanyList reports when neither WK_COMPANY nor T_COMP_MAIN yields a company id.
const QString kNoCompany = QStringLiteral("無し");

// Tells the chart error and returns false, so a caller can end with return failKanjo(ctx).
bool failKanjo(const LedgerContext& ctx) {
    ctx.fail(QStringLiteral("勘定科目テーブルのアクセス中にエラーが発生しました(change_kanjo_data)。"));
    return false;
}

// First use of a company: the template becomes its chart and its own columns
// are saved for it.
bool seedChartFromTemplate(platform::Connection& cn, const QString& cid) {
    // Order matters: T_KANJO is emptied before the template is copied in, and MT_KANJO's CID is
    // set before its rows go into T_KISYUZAN, so the saved rows carry this company's id and its
    // next change_kanjo_data finds them; the && chain stops at the first failing statement.
    return cn.exec(QStringLiteral("DELETE FROM T_KANJO")) &&
           cn.exec(QStringLiteral("INSERT INTO T_KANJO( KOCODE, KMCODE, KNBUN, KANNAME, SYORIKBN, TAIKBN, "
                                  "TOCODE, BUNCODE, NOCNG, "
                                  "BUMONSET, HOJOSET, HOSETNO, SIYOU, PCODE1, PCODE2, PCODE3, KAIPAGE, "
                                  "KISYUZAN, AICODE, DAIBUN, "
                                  "TYUBUN, SYOBUN, JUN, KISYUMKBN ) SELECT KOCODE, KMCODE, KNBUN, KANNAME, "
                                  "SYORIKBN, TAIKBN, TOCODE, "
                                  "BUNCODE, NOCNG, BUMONSET, HOJOSET, HOSETNO, SIYOU, PCODE1, PCODE2, "
                                  "PCODE3, KAIPAGE, KISYUZAN, "
                                  "AICODE, DAIBUN, TYUBUN, SYOBUN, JUN, KISYUMKBN FROM MT_KANJO")) &&
           cn.exec(QStringLiteral("UPDATE MT_KANJO SET CID = ?"), {cid}) &&
           cn.exec(QStringLiteral(
               "INSERT INTO T_KISYUZAN( CID, KOCODE, KMCODE, KANNAME, KISYUZAN, JUN, SIYOU, AICODE, HOJOSET, "
               "KISYUMKBN ) SELECT CID, KOCODE, KMCODE, KANNAME, KISYUZAN, JUN, SIYOU, AICODE, HOJOSET, "
               "KISYUMKBN FROM MT_KANJO"));
}

// A company used before: its saved columns over the structural chart.
bool overlaySavedColumns(platform::Connection& cn, const platform::Rows& saved) {
    // One prepared statement serves every saved row; reset clears the last execution before new
    // values are bound.
    platform::Statement update(
        cn, QStringLiteral("UPDATE T_KANJO SET KMCODE = ?, KANNAME = ?, KISYUZAN = ?, JUN = ?, "
                           "SIYOU = ?, AICODE = ?, HOJOSET = ?, KISYUMKBN = ? WHERE KOCODE = ?"));
    if (!update.isValid()) return false;
    // Rows are matched by KOCODE, so a saved row whose KOCODE is missing from T_KANJO updates
    // nothing and is not an error.
    for (const platform::Row& row : saved) {
        update.reset();
        update.bindAll({row.text(QStringLiteral("KMCODE")), row.text(QStringLiteral("KANNAME")),
                        QVariant::fromValue(row.currency(QStringLiteral("KISYUZAN"))),
                        row.integer(QStringLiteral("JUN")), row.text(QStringLiteral("SIYOU")),
                        row.text(QStringLiteral("AICODE")), row.text(QStringLiteral("HOJOSET")),
                        row.text(QStringLiteral("KISYUMKBN")), row.text(QStringLiteral("KOCODE"))});
        if (!update.exec()) return false;
    }
    return true;
}

// Runs work inside a transaction of its own: committed when work returns
// true, rolled back otherwise (also when the commit itself fails).
bool inTransaction(platform::Connection& cn, const std::function<bool()>& work) {
    platform::Transaction tx(cn);
    // Short-circuit: work never runs when the transaction could not start.
    return tx.started() && work() && tx.commit();
}

}  // namespace

bool LoadCompanyRow(const LedgerContext& ctx) {
    // The DELETE keeps WK_COMPANY to the chosen company's rows; an unknown cid leaves it empty,
    // and a null connection gives false with no message.
    return ctx.cn && ctx.cn->exec(QStringLiteral("DELETE FROM WK_COMPANY")) &&
           ctx.cn->exec(QStringLiteral("INSERT INTO WK_COMPANY SELECT * FROM T_COMP_MAIN WHERE CID = ?"),
                        {ctx.cid});
}

bool change_kanjo_data(const LedgerContext& ctx) {
    if (!ctx.cn) return failKanjo(ctx);
    platform::Connection& cn = *ctx.cn;
    // A failed query is told as a chart error; an empty result means the company was never used
    // and takes the template path.
    const auto saved = cn.query(QStringLiteral("SELECT * FROM T_KISYUZAN WHERE CID = ?"), {ctx.cid});
    if (!saved) return failKanjo(ctx);
    // Example: company 05 used for the first time has no T_KISYUZAN rows, so T_KANJO is reseeded
    // from MT_KANJO; on a later switch to 05 its eight saved columns are written over the chart
    // instead.
    const bool ok = saved->empty() ? seedChartFromTemplate(cn, ctx.cid) : overlaySavedColumns(cn, *saved);
    return ok ? true : failKanjo(ctx);
}

static Result<Done> switchCompany(const LedgerContext& ctx) {
    // Names this step in the database-access message.
    const QString proc = QStringLiteral("cmbKaikeiData_Click");
    if (!ctx.cn) {
        ctx.failDbAccess(proc);
        return ctx.failed();
    }
    platform::Transaction tx(*ctx.cn);
    if (!tx.started()) {
        ctx.failDbAccess(proc);
        return ctx.failed();
    }
    // ResetCompanyData runs first and change_kanjo_data is skipped when it fails; the callees tell
    // their own messages, so only a failed commit is reported here.
    if (ResetCompanyData(ctx) && change_kanjo_data(ctx)) {
        if (tx.commit()) return ctx.done();
        ctx.failDbAccess(proc);
    }
    // The switch did not happen: the rollback leaves the company that is
    // still current (the caller's) loaded.
    tx.rollback();
    return ctx.failed();
}

bool ReadCurrentKisyu(const LedgerContext& ctx, QString& kisyu) {
    // A failed read returns false and leaves kisyu untouched; a readable but absent period gives
    // an empty kisyu.
    const PeriodRead period = CurrentPeriod(ctx);
    if (!period.ok) return false;
    kisyu = period.period ? period.period->kisyu : QString();
    return true;
}

Result<LoadedYear> WithLoadedYear(const LedgerContext& ctx, Result<Done> action) {
    // The year is read only after a successful action, so it is the one the action loaded; the
    // told outcomes pass through either way.
    if (!action) return {std::nullopt, std::move(action.outcomes)};
    return {LoadedYear{CurrentSessionYear(ctx)}, std::move(action.outcomes)};
}

Result<LoadedYear> SwitchCompany(const LedgerContext& ctx) {
    return WithLoadedYear(ctx, switchCompany(ctx));
}

CompanyListLoad LoadCompanyList(const LedgerContext& ctx, const std::function<void()>& beforePeriodTables) {
    CompanyListLoad load;
    load.cid = kNoCompany;
    if (!ctx.cn) return load;
    platform::Connection& cn = *ctx.cn;

    load.ok = inTransaction(cn, [&]() -> bool {
        const auto last = cn.queryOne(QStringLiteral("SELECT CID FROM WK_COMPANY"));
        if (!last) return false;
        // The last run's CID, empty when WK_COMPANY has no row, in which case load.cid keeps
        // kNoCompany.
        const QString lastCid = last->size() > 0 ? last->text(0) : QString();
        if (last->size() > 0) load.cid = lastCid;

        const auto rows = cn.query(QStringLiteral("SELECT * FROM T_COMP_MAIN ORDER BY CID"));
        if (!rows) return false;
        // No companies: the transaction commits with an empty list, WK_COMPANY untouched and
        // current still -1.
        if (rows->empty()) return true;

        for (const platform::Row& row : *rows) {
            load.companies.push_back({row.text(QStringLiteral("CID")), row.text(QStringLiteral("COMPANY"))});
            if (load.companies.back().cid == load.cid) load.current = int(load.companies.size()) - 1;
        }
        // No company chosen yet, or the last one is gone: the first company.
        if (load.current < 0) {
            load.current = 0;
            load.cid = load.companies.front().cid;
        }
        // rows and companies are filled in the same order, so current indexes both.
        const platform::Row& company = (*rows)[load.current];
        const QString kisyu = company.text(QStringLiteral("KISYU"));
        const QString kimatu = company.text(QStringLiteral("KIMATU"));
        const LedgerContext chosen = ctx.forCompany(load.cid);
        if (!LoadCompanyRow(chosen)) return false;
        // The working chart belongs to the company WK_COMPANY named; another
        // choice needs its own chart.
        if (load.cid != lastCid && !change_kanjo_data(chosen)) return false;

        if (beforePeriodTables) beforePeriodTables();
        // Only the first seven characters of KISYU and KIMATU are passed: PERIOD_NOT_SET
        // "2000/01/01" gives "2000/01".
        return SetDayInputData(chosen, kisyu.left(7), kimatu.left(7)) &&
               SetTukisimeData(chosen, kisyu.left(7), kimatu.left(7));
    });
    // After a rollback the list and index are cleared so no company is offered.
    if (!load.ok) {
        load.companies.clear();
        load.current = -1;
    }
    // The year is read after the commit, from the WK_COMPANY row the transaction filled.
    if (load.current >= 0) load.year = CurrentSessionYear(ctx);
    return load;
}
