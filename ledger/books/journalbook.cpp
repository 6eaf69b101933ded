#include "ledger/books/journalbook.h"

#include <algorithm>
#include <atomic>

#include "kernel/globals.h"
#include "ledger/books/worktables.h"
#include "ledger/core/chartcodes.h"
#include "ledger/core/context.h"
#include "ledger/core/period.h"
#include "ledger/core/printwork.h"
#include "platform/connection.h"
#include "platform/threads.h"

namespace {

void failBuild(const LedgerContext& ctx) {
    ctx.fail(QStringLiteral("仕訳一覧出力中にエラーが発生しました(PrintShiwakeDen)。"));
}

// A column of the journal line SM without its blanks (null: empty). The
// values a line is written with are taken as they are: comparing costs less
// than trimming, and a year's journal has hundreds of thousands of lines.
QString trimmed(const QString& column, std::initializer_list<const char*> written) {
    QStringList same;
    for (const char* value : written)
        same << QStringLiteral("SM.%1 = '%2'").arg(column, QLatin1String(value));
    return QStringLiteral("CASE WHEN %1 THEN SM.%2 ELSE trim(COALESCE(SM.%2, '')) END")
        .arg(same.join(QStringLiteral(" OR ")), column);
}

// The columns of one side of a journal line (prefix KR debit, KS credit) as
// the work row holds them; J is the side's row of the trimmed chart, H its
// row of the trimmed sub-accounts. An account the chart does not have shows
// its code and "科目なし". The line's own columns are trimmed here, the names
// already were.
QString sideColumns(const QString& side) {
    return QStringLiteral(
               "COALESCE(%1J.KMCODE, trim(COALESCE(SM.%1KOCODE, ''))), COALESCE(%1H.HOCODE, ''),"
               " COALESCE(%1J.KANNAME, '科目なし'), COALESCE(%1H.HONAME, ''), %2, %3, %4, SM.%1TKIN, "
               "SM.%1KIN")
        .arg(side, trimmed(side + QStringLiteral("BUKBN"), {"00"}),
             trimmed(side + QStringLiteral("TKBN"), {"1", "5"}),
             trimmed(side + QStringLiteral("TKOCODE"), {"000"}));
}

// The chart row and the sub-account row of one side. The trimmed chart's row
// "000" (no account) has an empty number and name; the trimmed sub-accounts
// have no empty code, so a blank code on the line names none (an empty one
// is not even looked up).
QString sideJoins(const QString& side) {
    return QStringLiteral(
               " LEFT JOIN temp.JOURNAL_CHART %1J ON %1J.KOCODE = SM.%1KOCODE"
               " LEFT JOIN temp.JOURNAL_SUBS %1H ON %1H.KANKOCODE = SM.%1KOCODE"
               " AND %1H.HOKOCODE = CASE WHEN SM.%1HOKOCODE = '' THEN NULL ELSE trim(SM.%1HOKOCODE) END")
        .arg(side);
}

// A date "yyyy/mm/dd" printed as "yy.mm.dd", a date of any other form empty.
QString printedDay(const QString& column) {
    return QStringLiteral(
               "CASE WHEN %1 GLOB '[0-9][0-9][0-9][0-9]/[0-9][0-9]/[0-9][0-9]'"
               " THEN replace(substr(%1, 3), '/', '.') ELSE '' END")
        .arg(column);
}

// The lookup tables of one build, in the temporary schema: the chart and the
// company's sub-accounts with their numbers and names trimmed (the chart's
// "000", no account, with an empty number and name), and the
// vouchers of the range with their printed date and number. Each value is
// trimmed and formatted once per chart row or voucher, not once per journal
// line. Parameters: CID, then for the vouchers CID and the range.
const char* const kDropLookups[] = {"DROP TABLE IF EXISTS temp.JOURNAL_CHART",
                                    "DROP TABLE IF EXISTS temp.JOURNAL_SUBS",
                                    "DROP TABLE IF EXISTS temp.JOURNAL_VOUCHERS"};

bool fillLookups(const LedgerContext& ctx, const JournalRange& range) {
    platform::Connection& cn = *ctx.cn;
    const QString& cid = ctx.cid;
    for (const char* sql : kDropLookups)
        if (!cn.exec(QString::fromLatin1(sql))) return false;
    // Sub-accounts are looked up by a trimmed, non-empty code: a row whose
    // stored code is empty or padded can never match and is left out.
    // The voucher number loses its leading zeros ("0" when nothing else is
    // left, empty when blank).
    return cn.exec(QStringLiteral("CREATE TEMP TABLE JOURNAL_CHART"
                                  " (KOCODE TEXT PRIMARY KEY, KMCODE TEXT, KANNAME TEXT) WITHOUT ROWID")) &&
           cn.exec(QStringLiteral("INSERT INTO temp.JOURNAL_CHART SELECT KOCODE, trim(COALESCE(KMCODE, '')),"
                                  " trim(COALESCE(KANNAME, '')) FROM T_KANJO WHERE KOCODE <> %1"
                                  " UNION ALL SELECT %1, '', ''")
                       .arg(chart::sqlCode(chart::kNoAccount))) &&
           cn.exec(
               QStringLiteral("CREATE TEMP TABLE JOURNAL_SUBS (KANKOCODE TEXT, HOKOCODE TEXT, HOCODE TEXT,"
                              " HONAME TEXT, PRIMARY KEY (KANKOCODE, HOKOCODE)) WITHOUT ROWID")) &&
           cn.exec(QStringLiteral(
                       "INSERT INTO temp.JOURNAL_SUBS SELECT KANKOCODE, HOKOCODE, trim(COALESCE(HOCODE, '')),"
                       " trim(COALESCE(HONAME, '')) FROM T_HOJOKAMOKU"
                       " WHERE CID = ? AND HOKOCODE <> '' AND HOKOCODE = trim(HOKOCODE)"),
                   {cid}) &&
           cn.exec(
               QStringLiteral("CREATE TEMP TABLE JOURNAL_VOUCHERS"
                              " (DENCODE TEXT PRIMARY KEY, DENDAY TEXT, DAY TEXT, NO TEXT) WITHOUT ROWID")) &&
           cn.exec(QStringLiteral("INSERT INTO temp.JOURNAL_VOUCHERS SELECT DENCODE, DENDAY, ") +
                       printedDay(QStringLiteral("DENDAY")) +
                       QStringLiteral(", COALESCE(NULLIF(ltrim(trim(COALESCE(DENNO, '')), '0'), ''),"
                                      " CASE WHEN trim(COALESCE(DENNO, '')) <> '' THEN '0' ELSE '' END)"
                                      " FROM T_SIWAKE WHERE CID = ? AND DENNO BETWEEN ? AND ?"
                                      " AND DENDAY BETWEEN ? AND ?"),
                   {cid, range.fromVoucher, range.toVoucher, range.fromDate, range.toDate});
}

bool dropLookups(platform::Connection& cn) {
    for (const char* sql : kDropLookups)
        if (!cn.exec(QString::fromLatin1(sql))) return false;
    return true;
}

// The work table emptied and filled with the range's lines through cn,
// inside the caller's transaction; false with the reason in cn.lastError().
// One work row per journal line, in voucher and line order (the order of
// the lines' key, so no sort). A line prints its voucher's date unless it
// has a date of its own.
QString workRowsSelect();

bool fillWorkTable(const LedgerContext& ctx, const JournalRange& range) {
    platform::Connection& cn = *ctx.cn;
    return cn.exec(QStringLiteral("DELETE FROM T_SIALL_OUT")) && fillLookups(ctx, range) &&
           cn.exec(QStringLiteral("INSERT INTO T_SIALL_OUT ") + workRowsSelect(), {ctx.cid}) &&
           dropLookups(cn);
}

// The work rows of the lookups' range (parameter: CID), in order.
QString workRowsSelect() {
    return
        QStringLiteral(
            "SELECT SM.CID, CASE WHEN SM.SIDAY = V.DENDAY THEN V.DAY ELSE ") +
        printedDay(QStringLiteral("SM.SIDAY")) +
        QStringLiteral(" END, V.NO, trim(COALESCE(SM.DENMENO, '')), ") +
        trimmed(QStringLiteral("SISYU"), {"0", "1"}) + QStringLiteral(", ") +
        sideColumns(QStringLiteral("KR")) + QStringLiteral(", ") + sideColumns(QStringLiteral("KS")) +
        QStringLiteral(
            ", trim(COALESCE(SM.TEKIYO, ''))"
            " FROM T_SI_MEISAI SM JOIN temp.JOURNAL_VOUCHERS V ON V.DENCODE = SM.DENCODE") +
        sideJoins(QStringLiteral("KR")) + sideJoins(QStringLiteral("KS")) +
        QStringLiteral(" WHERE SM.CID = ? ORDER BY SM.DENCODE, SM.DENMENO");
}

// The whole build through a connection of its own to the database file at
// path, for ctx's company: the work table and the header row (as
// WritePrintHeader writes it: the other items empty) in one transaction.
// False when any of it failed or *stop was set meanwhile (its statements
// are then interrupted); the tables then stay as they were.
bool buildOnOwnConnection(const LedgerContext& ctx, const QString& path, const JournalRange& range,
                          const std::atomic<bool>& stop) {
    if (stop.load(std::memory_order_relaxed)) return false;
    std::unique_ptr<platform::Connection> cn = platform::Connection::open(path);
    if (!cn) return false;
    StopWorkTableWriterWhen(*cn, &stop);
    const LedgerContext own = ctx.on(cn.get());
    const platform::ScopedPragma zeroing(*cn, "secure_delete", "FAST");
    platform::Transaction tx(*cn);
    const bool ok =
        tx.started() && fillWorkTable(own, range) && cn->exec(QStringLiteral("DELETE FROM T_PRINTKOMOKU")) &&
        cn->exec(QStringLiteral("INSERT INTO T_PRINTKOMOKU VALUES ('', '', '', '', '', ?, ?, ?, ?)"),
                 {range.fromDate, range.toDate, PrintVoucherNo(range.fromVoucher),
                  PrintVoucherNo(range.toVoucher)}) &&
        tx.commit();
    if (!ok) {
        // The rollback runs to its end whatever stop says.
        StopWorkTableWriterWhen(*cn, nullptr);
        tx.rollback();
    }
    return ok;
}

}  // namespace

std::optional<std::vector<JournalVoucher>> ListJournalVouchers(const LedgerContext& ctx) {
    if (!ctx.cn) return std::nullopt;
    const PeriodRead period = CurrentPeriod(ctx);
    if (!period.ok) return std::nullopt;
    const QString kimatu = period.period ? period.period->kimatu : QString();
    const auto rows = ctx.cn->query(
        QStringLiteral("SELECT DENDAY, DENNO FROM T_SIWAKE WHERE CID = ? AND DENDAY <= ? ORDER BY DENDAY"),
        {ctx.cid, kimatu});
    if (!rows) return std::nullopt;
    std::vector<JournalVoucher> out;
    out.reserve(rows->size());
    for (const platform::Row& r : *rows) out.push_back({r.text(0), r.text(1).trimmed().toInt()});
    return out;
}

JournalRange JournalRangeOf(const JournalVoucher& from, const JournalVoucher& to) {
    const auto code = [](int no) { return QStringLiteral("%1").arg(no, 5, 10, QLatin1Char('0')); };
    return {code(from.denno), code(to.denno), from.denday, to.denday};
}

Result<Done> CheckJournalRange(const LedgerContext& ctx, const JournalRange& range) {
    if (range.fromDate > range.toDate || range.fromVoucher > range.toVoucher) {
        ctx.fail(
            QStringLiteral("伝票番号か伝票日付の指定が間違っています。\r\nもう一度選択しなおしてください。"));
        return ctx.failed();
    }
    const auto found =
        ctx.cn ? ctx.cn->queryOne(QStringLiteral("SELECT E.DENNO FROM T_SIWAKE E JOIN T_SI_MEISAI I"
                                                 " ON E.CID = I.CID AND E.DENCODE = I.DENCODE"
                                                 " WHERE E.CID = ? AND E.DENNO BETWEEN ? AND ?"
                                                 " AND E.DENDAY BETWEEN ? AND ? LIMIT 1"),
                                  {ctx.cid, range.fromVoucher, range.toVoucher, range.fromDate, range.toDate})
               : std::nullopt;
    if (!found) {
        ctx.fail(QStringLiteral("T_SIWAKEテーブルのアクセス中にエラーが発生しました(InputCheck)。"));
        return ctx.failed();
    }
    if (found->size() == 0) {
        ctx.fail(QStringLiteral("該当データがありません。"));
        return ctx.failed();
    }
    return ctx.done();
}

static bool buildSiwakeNikki(const LedgerContext& ctx, const JournalRange& range) {
    FinishJournalWorkTableReaders();
    WaitForWorkTableWriters();
    if (!ctx.cn) {
        failBuild(ctx);
        return false;
    }
    // The work table is emptied and filled again in one transaction. Its
    // freed pages are not zeroed (they only held copies of journal lines
    // that stay in the file): zeroing them wrote and journaled every page
    // once more before the fill wrote it again.
    const platform::ScopedPragma zeroing(*ctx.cn, "secure_delete", "FAST");
    platform::Transaction tx(*ctx.cn);
    if (!tx.started() || !fillWorkTable(ctx, range)) {
        failBuild(ctx);
        return false;
    }
    // The header writer tells its own message when it fails.
    if (!WritePrintHeader(ctx, range.fromDate, range.toDate, PrintVoucherNo(range.fromVoucher),
                          PrintVoucherNo(range.toVoucher)))
        return false;
    if (!tx.commit()) {
        failBuild(ctx);
        return false;
    }
    return true;
}

Result<Done> BuildSiwakeNikki(const LedgerContext& ctx, const JournalRange& range) {
    return buildSiwakeNikki(ctx, range) ? ctx.done() : ctx.failed();
}

// ------------------------------------------------------- on a thread of its own

struct JournalBookBuild::State {
    bool ok = false;
};

JournalBookBuild::JournalBookBuild(const LedgerContext& ctx, const JournalRange& range)
    : ctx_(ctx), range_(range), state_(std::make_shared<State>()) {
    FinishJournalWorkTableReaders();
    if (!ctx.cn) return;
    // A writer of the books on its own thread, with a context of its own on
    // its own connection; a build that goes before it ended is stopped and
    // rolls back there (the table stays as the previous build left it).
    thread_ = std::make_unique<WorkTableWriterThread>(
        [state = state_, path = ctx.cn->path(), own = ctx.on(nullptr), range](const std::atomic<bool>& stop) {
            state->ok = buildOnOwnConnection(own, path, range, stop);
        });
    if (!thread_->started()) thread_.reset();
}

JournalBookBuild::~JournalBookBuild() = default;

bool JournalBookBuild::done() const {
    return !thread_ || thread_->done();
}

Result<Done> JournalBookBuild::finish() {
    if (!result_) {
        if (thread_) {
            thread_->join();
            thread_.reset();
            result_ = state_->ok;
            if (!state_->ok) failBuild(ctx_);
        } else {
            // No thread: the build here, as BuildSiwakeNikki does it.
            result_ = buildSiwakeNikki(ctx_, range_);
        }
    }
    return *result_ ? ctx_.done() : ctx_.failed();
}

// ------------------------------------------------------------ first rows

bool WriteJournalFirstRows(const LedgerContext& ctx, const JournalRange& range, qint64 limit) {
    if (!ctx.cn) return false;
    platform::Connection& cn = *ctx.cn;
    return cn.exec(QStringLiteral("DROP TABLE IF EXISTS temp.JOURNAL_FIRST")) &&
           cn.exec(QStringLiteral("CREATE TEMP TABLE JOURNAL_FIRST AS SELECT * FROM T_SIALL_OUT WHERE 0")) &&
           fillLookups(ctx, range) &&
           cn.exec(QStringLiteral("INSERT INTO temp.JOURNAL_FIRST ") + workRowsSelect() +
                       QStringLiteral(" LIMIT ?"),
                   {ctx.cid, limit}) &&
           dropLookups(cn);
}

bool JournalFirstRowsMatch(const LedgerContext& ctx, qint64 n) {
    if (!ctx.cn) return false;
    // Every column alike (IS: NULL matches NULL), row by row; the column
    // names are the work table's own.
    const auto columns = ctx.cn->query(QStringLiteral("SELECT name FROM pragma_table_info('T_SIALL_OUT')"));
    if (!columns || columns->empty()) return false;
    QStringList alike;
    for (const platform::Row& c : *columns) alike << QStringLiteral("F.\"%1\" IS T.\"%1\"").arg(c.text(0));
    const auto same = ctx.cn->scalar(
        QStringLiteral(
            "SELECT COUNT(*) FROM temp.JOURNAL_FIRST F JOIN main.T_SIALL_OUT T ON T.rowid = F.rowid"
            " WHERE F.rowid <= ? AND ") +
            alike.join(QStringLiteral(" AND ")),
        {n});
    return same && same->toLongLong() == n;
}

void DropJournalFirstRows(const LedgerContext& ctx) {
    // A temporary table that stays goes with the connection: nothing to report.
    if (ctx.cn) static_cast<void>(ctx.cn->exec(QStringLiteral("DROP TABLE IF EXISTS temp.JOURNAL_FIRST")));
}

// ---------------------------------------------------------------- readers

void HoldJournalWorkTable(const void* key, std::function<void()> finish) {
    HoldWorkTable(QStringLiteral("T_SIALL_OUT"), key, std::move(finish));
}

void ReleaseJournalWorkTable(const void* key) {
    ReleaseWorkTable(key);
}

void FinishJournalWorkTableReaders() {
    FinishWorkTableReaders(QStringLiteral("T_SIALL_OUT"));
}
