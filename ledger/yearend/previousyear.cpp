#include "ledger/yearend/previousyear.h"

#include <QDate>
#include <QFile>
#include <QStringList>
#include <functional>
#include <vector>

#include "kernel/globals.h"
#include "ledger/core/company.h"
#include "ledger/core/companyfolder.h"
#include "ledger/core/context.h"
#include "ledger/core/monthstatus.h"
#include "ledger/core/period.h"
#include "ledger/core/yearstate.h"
#include "ledger/maintenance/restore.h"
#include "ledger/setup/openingbalances.h"
#include "ledger/summation/msum.h"
#include "ledger/summation/sumguard.h"
#include "ledger/yearend/yearclose.h"
#include "platform/connection.h"

namespace {

// The tables swapped whole, company rows only, in this order (T_KANJO, the
// working chart without a company column, comes first).
const char* const kSwapped[] = {"T_COMP_MAIN", "T_SIWAKE",    "T_SI_MEISAI", "T_DAY_INPUT",
                                "T_SI_PATTERN", "T_DAY_TORAN", "T_KISYUZAN",  "T_HOJOKAMOKU",
                                "T_TEKIYO",    "T_TUKISIME",  "T_KESANSYO"};

// The catalogue rows that hold the current year while the previous one is open.
constexpr int kLastWorkFile = 11;

// What the caller does once the work is over, before the closing message
// (its label hidden, the arrow pointer back): run when the call returns, so
// before the screen shows what the call told.
class WorkScope {
public:
    explicit WorkScope(const std::function<void()>& done) : done_(done) {}
    ~WorkScope() {
        if (done_) done_();
    }
    WorkScope(const WorkScope&) = delete;
    WorkScope& operator=(const WorkScope&) = delete;

private:
    const std::function<void()>& done_;
};

// The information box at the end of a completed action.
void info(const LedgerContext& ctx, const QString& text) {
    ctx.tell({OutcomeKind::Done, text});
}

// The plain box of a failed step: the statement's error, or number 0 and an
// empty description when the step failed without one.
void stepFailed(const LedgerContext& ctx, const platform::DbError& error, const QString& proc) {
    ctx.failDb(error, proc);
}

QString columnsOf(platform::Connection& cn, const QString& table) {
    const auto rows = cn.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    if (!rows) return {};
    QStringList names;
    for (const auto& r : *rows) names << r.text(0);
    return names.join(QStringLiteral(", "));
}

bool plainName(const QString& name) {
    if (name.isEmpty()) return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_')) return false;
    return true;
}

QString withSlash(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

struct WorkFile {
    int seq = 0;
    QString path;
    QString table;
    int count = 0;
};

// The working folder's files (catalogue rows 1 to 11), each read and checked
// before anything is changed. nullopt after a message.
// With problem given, a file's fault is put there instead of shown.
std::optional<std::vector<WorkFile>> checkWorkFiles(const LedgerContext& ctx, const QString& folder,
                                                    QString* problem = nullptr) {
    platform::Connection& cn = *ctx.cn;
    const auto rows = cn.query(QStringLiteral("SELECT SEQNO, TEXTNAME, FLPNO, KEISIKI FROM T_BACKUP"
                                              " WHERE SEQNO <= ? ORDER BY SEQNO"),
                               {kLastWorkFile});
    if (!rows || rows->size() != kLastWorkFile) {
        stepFailed(ctx, cn.lastError(), QStringLiteral("reset_now_year_data"));
        return std::nullopt;
    }
    std::vector<WorkFile> files;
    for (const platform::Row& r : *rows) {
        WorkFile f{int(r.integer("SEQNO")), folder + r.text("TEXTNAME") + QStringLiteral(".txt"), r.text("KEISIKI"),
                   int(r.integer("FLPNO"))};
        if (!plainName(f.table) || !plainName(r.text("TEXTNAME"))) {
            stepFailed(ctx, {}, QStringLiteral("reset_now_year_data"));
            return std::nullopt;
        }
        QString error;
        if (!CheckBackupFile(f.path, f.count, error, QStringLiteral("本年度のデータが正しくありません。"))) {
            if (problem) *problem = error;
            else
                ctx.fail(error);
            return std::nullopt;
        }
        files.push_back(f);
    }
    return files;
}

// The journal lines' secondary indexes, as the database defines them. The
// bulk copies below drop them first and build them again afterwards: moving
// a whole year of lines in or out of each index one row at a time costs
// several times what building the indexes afresh from the rows does. The
// drop is part of the caller's transaction and rolls back with it.
std::optional<QStringList> journalIndexes(platform::Connection& cn) {
    const auto rows = cn.query(
        QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'T_SI_MEISAI'"
                       " AND sql IS NOT NULL ORDER BY name"));
    if (!rows) return std::nullopt;
    QStringList names, statements;
    for (const platform::Row& r : *rows) {
        QString name = r.text(0);
        name.replace(QLatin1Char('"'), QLatin1String("\"\""));
        statements << QStringLiteral("DROP INDEX \"%1\"").arg(name) << r.text(1);
    }
    return statements;
}

bool dropIndexes(platform::Connection& cn, const QStringList& indexes) {
    for (qsizetype i = 0; i < indexes.size(); i += 2)
        if (!cn.exec(indexes[i])) return false;
    return true;
}

bool buildIndexes(platform::Connection& cn, const QStringList& indexes) {
    for (qsizetype i = 1; i < indexes.size(); i += 2)
        if (!cn.exec(indexes[i])) return false;
    return true;
}

// Whether the kept company row (BT_COMP_MAIN's KIMATU, no column when the
// company has none) closes the day before the current fiscal start kisyu:
// only then is there a previous year to open.
bool previousYearFollows(const platform::Row& saved, const QString& kisyu) {
    const QString fmt = QStringLiteral("yyyy/MM/dd");
    const QDate savedEnd = saved.size() > 0 ? QDate::fromString(saved.text(0), fmt) : QDate();
    return savedEnd.isValid() && savedEnd.addDays(1).toString(fmt) == kisyu;
}

// Replaces the company's working rows by its previous-year rows (BT_*), the
// working chart by its kept chart, WK_COMPANY following; the year's months
// are marked for summation and the month totals deleted. Inside the caller's
// transaction; false after a failed statement (a month mark tells its own
// message), the caller rolls back.
bool loadPreviousYearRows(const LedgerContext& ctx) {
    platform::Connection& cn = *ctx.cn;
    const QString& cid = ctx.cid;
    auto run = [&](const QString& sql, const platform::Params& params = {}) { return cn.exec(sql, params); };
    const auto indexes = journalIndexes(cn);
    if (!indexes || !dropIndexes(cn, *indexes)) return false;
    if (!run(QStringLiteral("DELETE FROM T_KANJO"))) return false;
    for (const char* t : kSwapped)
        if (!run(QStringLiteral("DELETE FROM %1 WHERE CID = ?").arg(QLatin1String(t)), {cid})) return false;
    const QString kanjo = columnsOf(cn, QStringLiteral("T_KANJO"));
    if (kanjo.isEmpty() ||
        !run(QStringLiteral("INSERT INTO T_KANJO (%1) SELECT %1 FROM BT_KANJO WHERE CID = ?").arg(kanjo),
             {cid}))
        return false;
    for (const char* t : kSwapped) {
        const QString table = QLatin1String(t);
        const QString columns = columnsOf(cn, table);
        const QString kept = QStringLiteral("BT_") + table.mid(2);
        std::optional<JournalCopyRead> read = JournalCopyRead{kept, QString()};
        if (table == QLatin1String("T_SI_MEISAI")) read = ReadJournalForCopy(ctx, kept);
        if (columns.isEmpty() || !read ||
            !run(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE CID = ? %4")
                     .arg(table, columns, read->from, read->orderBy),
                 {cid}))
            return false;
    }
    if (!buildIndexes(cn, *indexes)) return false;
    if (!LoadCompanyRow(ctx.forCompany(cid))) return false;
    const PeriodRead company = CurrentPeriodOf(ctx.forCompany(cid));
    if (!company.period) return false;
    const QString kisyu = company.period->kisyu, kimatu = company.period->kimatu;

    const QString opening = kisyu.left(4) + QStringLiteral("/00");
    return UpdateTukiSimebi(ctx, QStringLiteral("Kanjo"), QStringLiteral("0"), opening, kimatu.left(7)) &&
           UpdateTukiSimebi(ctx, QStringLiteral("Hojo"), QStringLiteral("0"), opening, kimatu.left(7)) &&
           run(QStringLiteral("DELETE FROM T_TUKIKAN WHERE CID = ?"), {cid}) &&
           run(QStringLiteral("DELETE FROM T_TUKIHOJO WHERE CID = ?"), {cid});
}

// The month totals of one month of the company, every column of each row, so
// that they can be written again after a rollback.
std::optional<platform::Rows> monthTotals(platform::Connection& cn, const QString& table, const QString& cid,
                                          const QString& month) {
    return cn.query(QStringLiteral("SELECT * FROM %1 WHERE CID = ? AND DATEYM = ?").arg(table), {cid, month});
}

bool writeMonthTotals(platform::Connection& cn, const QString& table, const platform::Rows& rows) {
    for (const platform::Row& r : rows) {
        QStringList names, marks;
        platform::Params values;
        for (int i = 0; i < r.size(); ++i) {
            names << r.columnName(i);
            marks << QStringLiteral("?");
            values.push_back(r.value(i));
        }
        if (!cn.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                     values))
            return false;
    }
    return true;
}

}  // namespace

static PreviousYearOpening openPreviousYear(const LedgerContext& ctx, const QString& companyName,
                                            const BackupStatus& status);
static CurrentYearReturn returnToCurrentYear(const LedgerContext& caller);
static bool initialiseCompanyData(const LedgerContext& ctx, const QString& sym, const QString& eym);

Result<PreviousYearOpening> OpenPreviousYear(const LedgerContext& ctx, const QString& companyName,
                                             const BackupStatus& status, const std::function<void()>& done) {
    const WorkScope scope(done);
    const PreviousYearOpening opening = openPreviousYear(ctx, companyName, status);
    return ctx.result(opening);
}

static PreviousYearOpening openPreviousYear(const LedgerContext& ctx, const QString& companyName,
                                            const BackupStatus& status) {
    const QString proc = QStringLiteral("cmdPerYear_Click");
    if (!ctx.cn) {
        stepFailed(ctx, {}, proc);
        return PreviousYearOpening::Failed;
    }
    platform::Connection& cn = *ctx.cn;
    const QString& cid = ctx.cid;
    const auto state = ReadPreviousYearState(cn);
    const PeriodRead current = CurrentPeriodOf(ctx.forCompany(cid));
    const auto saved = cn.queryOne(QStringLiteral("SELECT KIMATU FROM BT_COMP_MAIN WHERE CID = ?"), {cid});
    if (!state || !current.ok || !saved) {
        stepFailed(ctx, cn.lastError(), proc);
        return PreviousYearOpening::Failed;
    }
    // One previous year at a time: its working folder holds the current
    // year's only copy, which a second opening would overwrite.
    if (!state->cid.isEmpty()) {
        ctx.fail(QStringLiteral("前年度のデータを編集中です。本年度に戻してから実行してください。"));
        return PreviousYearOpening::Failed;
    }
    if (!current.period || !previousYearFollows(*saved, current.period->kisyu)) {
        info(ctx, QStringLiteral("前年度のデータはありません。"));
        return PreviousYearOpening::NoPreviousYear;
    }

    // The current year is put aside first; without a complete copy of it
    // nothing is replaced.
    const std::optional<QString> folderName = CurrentCompanyFolderName(ctx, companyName);
    const QString notPutAside = QStringLiteral("本年度のデータを保存できなかったため、前年度には戻りませんでした。");
    if (!folderName) {
        ctx.fail(notPutAside);
        return PreviousYearOpening::NotPutAside;
    }
    // The backup's own failure comes first, as the backup screen shows it.
    const Result<BackupRun> putAside = DataBackUp(ctx, BackupKind::YearEndWork, companyName, status);
    ctx.keep(putAside);
    if (!putAside) {
        ctx.fail(notPutAside);
        return PreviousYearOpening::NotPutAside;
    }
    // The copy is read back as the return will read it: a copy the return
    // could not load would strand the previous year.
    QString problem;
    if (!checkWorkFiles(ctx,
                        withSlash(gstrDataPath) + QStringLiteral("Temp/") + *folderName + QLatin1Char('/'),
                        &problem)) {
        if (!problem.isEmpty()) ctx.fail(notPutAside + QStringLiteral("\r\n\r\n") + problem);
        return PreviousYearOpening::NotPutAside;
    }

    platform::Transaction tx(cn);
    auto run = [&](const QString& sql, const platform::Params& params = {}) { return cn.exec(sql, params); };
    auto fail = [&] {
        const platform::DbError error = cn.lastError();
        tx.rollback();
        stepFailed(ctx, error, proc);
        return PreviousYearOpening::Failed;
    };
    if (!tx.started()) return fail();

    const QString aside = kPreviousYearAsideTable;
    if (!run(
            QStringLiteral("CREATE TABLE IF NOT EXISTS %1 AS SELECT * FROM T_KESANSYO WHERE 0").arg(aside)) ||
        !run(QStringLiteral("DELETE FROM %1 WHERE CID = ?").arg(aside), {cid}) ||
        !run(QStringLiteral("INSERT INTO %1 SELECT * FROM T_KESANSYO WHERE CID = ?").arg(aside), {cid}))
        return fail();
    if (!loadPreviousYearRows(ctx)) return fail();
    if (!run(kPreviousYearStateTable) || !run(QStringLiteral("DELETE FROM T_PREVYEAR")) ||
        !run(QStringLiteral("INSERT INTO T_PREVYEAR (CID, TEMPNAME) VALUES (?, ?)"), {cid, *folderName}))
        return fail();
    if (!tx.commit()) return fail();

    info(ctx, QStringLiteral("前年度に戻りました。"));
    return PreviousYearOpening::Opened;
}

Result<CurrentYearReturn> ReturnToCurrentYear(const LedgerContext& ctx, const std::function<void()>& done) {
    const WorkScope scope(done);
    const CurrentYearReturn back = returnToCurrentYear(ctx);
    return ctx.result(back);
}

static CurrentYearReturn returnToCurrentYear(const LedgerContext& caller) {
    const QString proc = QStringLiteral("reset_now_year_data");
    // Until the switch below, the current company stays current.
    CurrentYearReturn result{false, caller.cid, std::nullopt};
    if (!caller.cn) {
        stepFailed(caller, {}, proc);
        return result;
    }
    platform::Connection& cn = *caller.cn;
    const auto state = ReadPreviousYearState(cn);
    if (!state) {
        stepFailed(caller, cn.lastError(), proc);
        return result;
    }
    if (state->cid.isEmpty()) {
        result.ok = true;
        result.nowYear = true;
        result.year = CurrentSessionYear(caller);
        return result;
    }
    // The working chart and WK_COMPANY belong to the current company: the
    // company whose previous year is open is loaded first (its own committed
    // step), and every step below works on it by its id.
    const auto loaded = cn.queryOne(QStringLiteral("SELECT CID FROM WK_COMPANY"));
    if (!loaded) {
        stepFailed(caller, cn.lastError(), proc);
        return result;
    }
    if (loaded->size() == 0 || loaded->text(0) != state->cid || caller.cid != state->cid) {
        const Result<LoadedYear> switched = SwitchCompany(caller.forCompany(state->cid));
        caller.keep(switched);
        if (!switched) return result;
        result.cid = state->cid;
    }
    // Every step below works on the company whose previous year is open.
    const LedgerContext ctx = caller.forCompany(state->cid);
    const QString& cid = ctx.cid;

    // The previous year's period, as it is loaded.
    const auto year = cn.queryOne(QStringLiteral("SELECT KISYU, KIMATU FROM T_COMP_MAIN WHERE CID = ?"), {cid});
    if (!year || year->size() == 0 || year->text(0).size() < 7 || year->text(1).size() != 10) {
        stepFailed(ctx, cn.lastError(), proc);
        return result;
    }
    const QString sym = year->text(0).left(7), eym = year->text(1).left(7), eymd = year->text(1);

    const QString folder =
        withSlash(gstrDataPath) + QStringLiteral("Temp/") + state->folderName + QLatin1Char('/');
    const auto files = checkWorkFiles(ctx, folder);
    if (!files) return result;

    platform::Transaction tx(cn);
    QString step;
    auto fail = [&] {
        const platform::DbError error = cn.lastError();
        tx.rollback();
        stepFailed(ctx, error, proc);
        return result;
    };
    if (!tx.started()) return fail();

    // The edited year becomes the previous year again, with its figures (its
    // summation brings the sub-account totals up to date too). A figure past
    // what an amount holds, or an opening balance carried below, ends the
    // return with the overflow message, the previous year left open.
    try {
        if (!save_now_data(ctx, sym, eym, eymd, step)) return fail();
    } catch (const CurrencyOverflow&) {
        tx.rollback();
        ctx.fail(CurrencyOverflow::message());
        return result;
    }

    // The current year back from the working folder, the journal lines'
    // indexes dropped around the reload (the summation above still used them).
    const auto indexes = journalIndexes(cn);
    if (!indexes || !dropIndexes(cn, *indexes)) return fail();
    for (const WorkFile& f : *files) {
        const bool deleted = f.seq > 1 ? cn.exec(QStringLiteral("DELETE FROM %1 WHERE CID = ?").arg(f.table), {cid})
                                       : cn.exec(QStringLiteral("DELETE FROM %1").arg(f.table));
        const bool written =
            deleted && write_data_to_table(ctx.forCompany(cid), f.path, f.table, f.seq, f.count);
        if (!written) return fail();
    }
    if (!buildIndexes(cn, *indexes)) return fail();

    // Its opening balances from the edited year's closing balances.
    try {
        if (!update_kisyuzan_data(ctx, eym, std::nullopt, step) || !update_kisyuzan_hojo(ctx, eym, step))
            return fail();
    } catch (const CurrencyOverflow&) {
        tx.rollback();
        ctx.fail(CurrencyOverflow::message());
        return result;
    }

    const PeriodRead current = CurrentPeriodOf(ctx.forCompany(cid));
    if (!current.period || current.period->kisyu.size() != 10) return fail();
    const QString kisyu = current.period->kisyu, kimatu = current.period->kimatu;
    if (!UpdateTukiSimebi(ctx.forCompany(cid), QStringLiteral("Kanjo"), QStringLiteral("0"),
                          kisyu.left(4) + QStringLiteral("/00"), kimatu.left(7)) ||
        !UpdateTukiSimebi(ctx.forCompany(cid), QStringLiteral("Hojo"), QStringLiteral("0"),
                          kisyu.left(4) + QStringLiteral("/00"), kimatu.left(7)))
        return fail();
    if (!cn.exec(QStringLiteral("DELETE FROM T_TUKIKAN WHERE CID = ?"), {cid}) ||
        !cn.exec(QStringLiteral("DELETE FROM T_TUKIHOJO WHERE CID = ?"), {cid}))
        return fail();
    // The day vouchers' cash chain starts again from the new opening cash.
    if (!update_siwake(ctx.forCompany(cid), kisyu)) return fail();
    if (!cn.exec(QStringLiteral("DELETE FROM T_PREVYEAR"))) return fail();
    if (PreviousYearAsideTableExists(cn) &&
        !cn.exec(QStringLiteral("DELETE FROM %1 WHERE CID = ?").arg(kPreviousYearAsideTable), {cid}))
        return fail();
    if (!tx.commit()) return fail();

    info(ctx, QStringLiteral("データが正しく復元されました。"));
    result.ok = true;
    result.nowYear = true;
    result.year = CurrentSessionYear(ctx);
    return result;
}

std::optional<bool> CarryPreviousYearClosing(const LedgerContext& ctx) {
    if (!ctx.cn) return std::nullopt;
    platform::Connection& cn = *ctx.cn;
    const QString& cid = ctx.cid;
    const PeriodRead current = CurrentPeriodOf(ctx);
    const auto saved = cn.queryOne(QStringLiteral("SELECT KIMATU FROM BT_COMP_MAIN WHERE CID = ?"), {cid});
    if (!current.ok || !saved) return std::nullopt;
    if (!current.period || !previousYearFollows(*saved, current.period->kisyu)) return false;

    // The previous year is summed as the return sums it, with its rows in
    // the working tables, inside a savepoint that puts the current year back
    // once its closing month's totals are read.
    const QString aside = QStringLiteral("ralvek_previous_year_closing");
    if (!cn.savepoint(aside)) return std::nullopt;
    auto undo = [&] {
        (void)cn.rollbackTo(aside);
        return std::nullopt;
    };
    if (!loadPreviousYearRows(ctx)) return undo();
    const PeriodRead previous = CurrentPeriodOf(ctx);
    if (!previous.period || previous.period->kisyu.size() < 7 || previous.period->kimatu.size() < 7)
        return undo();
    const QString eym = previous.period->kimatu.left(7);
    if (!msum_main(ctx, previous.period->kisyu.left(7), eym, true)) return undo();
    const auto accounts = monthTotals(cn, QStringLiteral("T_TUKIKAN"), cid, eym);
    const auto subAccounts = monthTotals(cn, QStringLiteral("T_TUKIHOJO"), cid, eym);
    if (!accounts || !subAccounts) return undo();
    if (!cn.rollbackTo(aside)) return std::nullopt;

    // The current year's openings from those totals, as the return carries
    // them; the totals go afterwards.
    QString step;
    const bool ok = cn.exec(QStringLiteral("DELETE FROM T_TUKIKAN WHERE CID = ?"), {cid}) &&
                    cn.exec(QStringLiteral("DELETE FROM T_TUKIHOJO WHERE CID = ?"), {cid}) &&
                    writeMonthTotals(cn, QStringLiteral("T_TUKIKAN"), *accounts) &&
                    writeMonthTotals(cn, QStringLiteral("T_TUKIHOJO"), *subAccounts) &&
                    update_kisyuzan_data(ctx, eym, std::nullopt, step) &&
                    update_kisyuzan_hojo(ctx, eym, step) &&
                    cn.exec(QStringLiteral("DELETE FROM T_TUKIKAN WHERE CID = ?"), {cid}) &&
                    cn.exec(QStringLiteral("DELETE FROM T_TUKIHOJO WHERE CID = ?"), {cid});
    if (!ok) return std::nullopt;
    return true;
}

Result<CurrentYearReturn> ReturnLeftOpenPreviousYear(const LedgerContext& ctx,
                                                     const std::function<void(const Outcome&)>& notice) {
    const auto cid = PreviousYearOpenCompany(ctx);
    if (!cid) {
        stepFailed(ctx, ctx.cn ? ctx.cn->lastError() : platform::DbError{},
                   QStringLiteral("ReturnLeftOpenPreviousYear"));
        return ctx.result(CurrentYearReturn{false, ctx.cid, std::nullopt, std::nullopt});
    }
    if (cid->isEmpty()) return ctx.result(CurrentYearReturn{true, ctx.cid, true, std::nullopt});
    const Outcome returning{
        OutcomeKind::Done,
        QStringLiteral("前回は前年度のデータを開いたまま終了しました。本年度に戻します。")};
    if (notice)
        notice(returning);
    else
        ctx.tell(returning);
    Result<CurrentYearReturn> back = ReturnToCurrentYear(ctx);
    // A failed return leaves the previous year open.
    if (!back->ok) back->nowYear = false;
    return back;
}

Result<Done> InitialiseCompanyData(const LedgerContext& ctx, const QString& sym, const QString& eym,
                                   const std::function<void()>& done) {
    const WorkScope scope(done);
    return initialiseCompanyData(ctx, sym, eym) ? ctx.done() : ctx.failed();
}

static bool initialiseCompanyData(const LedgerContext& ctx, const QString& sym, const QString& eym) {
    const QString failure = QStringLiteral("マスタのアクセス中にエラーが発生しました(cmdSyokika_ClickErr)。");
    if (!ctx.cn) {
        ctx.fail(failure);
        return false;
    }
    platform::Connection& cn = *ctx.cn;
    const QString& cid = ctx.cid;
    platform::Transaction tx(cn);
    auto run = [&](const QString& sql, const platform::Params& params = {}) { return cn.exec(sql, params); };
    auto fail = [&] {
        tx.rollback();
        ctx.fail(failure);
        return false;
    };
    if (!tx.started()) return fail();
    for (const char* t : {"T_SIWAKE", "T_SI_MEISAI", "T_DAY_TORAN", "T_TUKIKAN", "T_TUKIHOJO"})
        if (!run(QStringLiteral("DELETE FROM %1 WHERE CID = ?").arg(QLatin1String(t)), {cid})) return fail();
    if (!run(QStringLiteral("UPDATE T_KANJO SET KISYUZAN = 0")) ||
        !run(QStringLiteral("UPDATE T_KISYUZAN SET KISYUZAN = 0, RATE = 0 WHERE CID = ?"), {cid}) ||
        !run(QStringLiteral("UPDATE T_HOJOKAMOKU SET KISYUZAN = 0 WHERE CID = ?"), {cid}))
        return fail();
    if (!SetTukisimeData(ctx.forCompany(cid), sym, eym)) return fail();
    if (!tx.commit()) return fail();
    info(ctx, QStringLiteral("初期化を終了しました。"));
    return true;
}
