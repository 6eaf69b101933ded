/*
 * Reads the fiscal period of the company held in WK_COMPANY, derives its fiscal and month labels,
 * and rebuilds the month list T_DAY_INPUT. ResetCompanyData runs LoadCompanyRow, CurrentPeriod,
 * SetDayInputData and SetTukisimeData in that order and stops at the first false. Failing steps
 * tell the context their warning through the fail helpers. No transaction is opened here.
 */
#include "ledger/core/period.h"

#include <QDate>

#include "kernel/dates.h"
#include "kernel/values.h"
#include "ledger/core/company.h"
#include "ledger/core/rowwriters.h"
#include "platform/connection.h"

namespace {

constexpr int kMaxMonths = 12;

bool failDayInput(const LedgerContext& ctx) {
    ctx.fail(QStringLiteral("日付入力用データのアクセス中にエラーが発生した(SetDayInputData)。"));
    return false;
}

bool failReset(const LedgerContext& ctx) {
    ctx.fail(QStringLiteral("データアクセス中にエラーが発生しました(ResetCompanyData)。"));
    return false;
}

}  // namespace

QString NendoLabel(const QString& gkbn, qint64 nendosu, const QString& kisyu) {
    // For example, nendosu 5 gives "第 5 期".
    if (gkbn == QStringLiteral("1")) return QStringLiteral("第 %1 期").arg(nendosu);
    QString era;
    // SeirekiToWareki returns the era name through era. The first two characters of its result are
    // taken as the era year.
    const QString wareki = SeirekiToWareki(kisyu, era, 0);
    return era + wareki.left(2) + QStringLiteral("年度");
}

bool FiscalPeriod::valid() const {
    const QString format = QStringLiteral("yyyy/MM/dd");
    const QDate first = QDate::fromString(kisyu, format);
    const QDate last = QDate::fromString(kimatu, format);
    // Equal days are allowed, so a one-day period is valid.
    return first.isValid() && last.isValid() && first <= last;
}

QString FiscalPeriod::label() const {
    return NendoLabel(gkbn, nendosu, kisyu);
}

namespace {

// cid: the company the row must belong to; null for whichever WK_COMPANY holds.
PeriodRead readPeriod(platform::Connection& cn, const QString* cid) {
    PeriodRead read;
    const QString sql =
        QStringLiteral("SELECT CID, KISYU, KIMATU, GKBN, NENDOSU, PKISYU, PKIMATU FROM WK_COMPANY");
    // A failed query leaves ok false. A result with no columns means no matching row.
    const auto row = cid ? cn.queryOne(sql + QStringLiteral(" WHERE CID = ?"), {*cid}) : cn.queryOne(sql);
    if (!row) return read;
    read.ok = true;
    // ok stays true here, so callers can tell an empty or unmatched table from a read that failed.
    if (row->size() == 0) return read;
    FiscalPeriod p;
    p.cid = row->text(QStringLiteral("CID"));
    p.kisyu = Trim(row->text(QStringLiteral("KISYU")));
    p.kimatu = Trim(row->text(QStringLiteral("KIMATU")));
    p.gkbn = row->text(QStringLiteral("GKBN"));
    p.nendosu = row->integer(QStringLiteral("NENDOSU"));
    p.pkisyu = row->text(QStringLiteral("PKISYU"));
    p.pkimatu = row->text(QStringLiteral("PKIMATU"));
    read.period = p;
    return read;
}

}  // namespace

PeriodRead CurrentPeriod(const LedgerContext& ctx) {
    // Without a connection the default PeriodRead is returned, with ok false, exactly as for a
    // failed read.
    return ctx.cn ? readPeriod(*ctx.cn, nullptr) : PeriodRead{};
}

PeriodRead CurrentPeriodOf(const LedgerContext& ctx) {
    return ctx.cn ? readPeriod(*ctx.cn, &ctx.cid) : PeriodRead{};
}

std::optional<QString> CurrentNendoLabel(const LedgerContext& ctx) {
    const PeriodRead read = CurrentPeriod(ctx);
    if (!read.period) return std::nullopt;
    return read.period->label();
}

std::optional<SessionYear> CurrentSessionYear(const LedgerContext& ctx) {
    const PeriodRead read = CurrentPeriod(ctx);
    if (!read.period) return std::nullopt;
    return SessionYear{read.period->label(), {read.period->kisyu, read.period->kimatu}};
}

QString MonthLabel(const QString& ym) {
    // The tens digit of the month decides the format: "2003/04" becomes "2003年 4月", with a space
    // holding the place of the missing digit, and "2003/10" becomes "2003年10月".
    if (ym.mid(5, 1) == QStringLiteral("0")) {
        return ym.left(4) + QStringLiteral("年 ") + ym.right(1) + QStringLiteral("月");
    }
    return ym.left(4) + QStringLiteral("年") + ym.right(2) + QStringLiteral("月");
}

bool SetDayInputData(const LedgerContext& ctx, const QString& firstYM, const QString& lastYM) {
    if (!ctx.cn) return failDayInput(ctx);
    platform::Connection& cn = *ctx.cn;
    const QString& cid = ctx.cid;

    // queryOne with ORDER BY INYM yields the earliest stored month.
    const auto first =
        cn.queryOne(QStringLiteral("SELECT INYM FROM T_DAY_INPUT WHERE CID = ? ORDER BY INYM"), {cid});
    if (!first) return failDayInput(ctx);
    // A list that starts with the same month is taken as current.
    if (first->size() > 0 && Trim(first->text(0)) == firstYM) return true;

    if (!cn.exec(QStringLiteral("DELETE FROM T_DAY_INPUT WHERE CID = ?"), {cid})) return failDayInput(ctx);

    QString month = firstYM;
    // Like SetTukisimeData, this writes the month before checking the bound, so firstYM is always
    // written and the list holds at most twelve months.
    for (int i = 0; i < kMaxMonths; ++i) {
        WriterRow v(WriteDayInputTable);
        v.set("CID", cid).set("INYM", month).set("OUTYM", MonthLabel(month));
        // The writer has told its message; the caller's rollback undoes the rest.
        if (!WriteRow(ctx, v, QStringLiteral("T_DAY_INPUT"))) return false;
        const std::optional<QString> next = NextMonth(month);
        if (!next) return failDayInput(ctx);
        month = *next;
        if (month > lastYM) break;
    }
    return true;
}

bool ResetCompanyData(const LedgerContext& ctx) {
    // The company row is copied into WK_COMPANY first, so that CurrentPeriod reads the company
    // being loaded.
    if (!LoadCompanyRow(ctx)) return failReset(ctx);
    const PeriodRead read = CurrentPeriod(ctx);
    if (!read.ok) return failReset(ctx);
    if (!read.period) return true;  // no company with that id

    const FiscalPeriod& p = *read.period;
    // For example, KISYU "2003/04/01" and KIMATU "2004/03/31" give the months "2003/04".."2004/03"
    // for both tables. The && skips the month status when the month list fails.
    return SetDayInputData(ctx, p.firstYM(), p.closeYM()) && SetTukisimeData(ctx, p.firstYM(), p.closeYM());
}
