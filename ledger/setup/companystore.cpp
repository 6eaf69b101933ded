/*
 * Reads, writes and deletes rows of the company master T_COMP_MAIN on the context's connection,
 * binding every value instead of splicing it into the statement. CompanyRow and UpdateCompany both
 * derive PKISYU, PKIMATU, KISYUM, SIINLDAY and AICODE from the record, so a saved row's derived
 * columns match its period. The flag helpers map the record's bools to "0"/"1" columns, and flagOn
 * reads them back. DeleteCompany and refreshCurrentCompany run their statements in one Transaction
 * and return before commit when a step fails.
 */
#include "ledger/setup/companystore.h"

#include <QSet>

#include "kernel/dates.h"
#include "kernel/values.h"
#include "ledger/core/chartcodes.h"
#include "ledger/core/period.h"
#include "ledger/core/rowwriters.h"
#include "ledger/setup/companyrules.h"
#include "platform/connection.h"

namespace {

const QString kCashAccount = QString::fromLatin1(chart::kCash);

// "0"/"1" of a flag column; empty or 0 is off, as the stored flags were read.
bool flagOn(const QString& text) {
    const QString t = Trim(text);
    if (t.isEmpty()) return false;
    bool ok = false;
    const int value = t.toInt(&ok);
    // Only text that parses as the number 0 is off. " 0 " trims to off, "1" or "2" is on, and text
    // that is not a number, such as "Y", also counts as on.
    return !(ok && value == 0);
}

QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The rate column is a real number; the screen keeps it as an exact value of
// four decimals.
Currency rateFromColumn(const QVariant& value) {
    if (IsEmptyValue(value)) return Currency();
    // Going through four-decimal text rounds the stored double, so 1.23456 becomes "1.2346" and
    // the record never holds more digits than the screen edits.
    return Currency::fromText(QString::number(value.toDouble(), 'f', 4));
}

// UpdateCompany binds this double, while CompanyRow writes the text form; both start from the same
// four-decimal text.
QVariant rateToColumn(Currency rate) {
    return rate.toText().toDouble();
}

// The columns compared to tell whether the stored company differs from its
// copy in WK_COMPANY (RATE is not among them: a rate alone changes no period).
const QStringList kComparedColumns = {
    "COMPANY", "CFKN",   "ZIP",      "ADRSTDHK", "ADRS1",  "ADRS2",   "TEL",   "FAX",    "TYAKU",
    "TNAME",   "TFKN",   "NOMAL",    "KISYU",    "KIMATU", "GKBN",    "STKBN", "KANCNG", "PKISYU",
    "PKIMATU", "KISYUM", "SETURITU", "SIINLDAY", "AICODE", "NENDOSU", "SIHON"};

// Both sides are trimmed before comparing, so padding alone never counts as a change.
bool sameCompany(const platform::Row& stored, const platform::Row& current) {
    for (const QString& column : kComparedColumns) {
        if (Trim(stored.text(column)) != Trim(current.text(column))) return false;
    }
    return true;
}

// Stops at the first failing table and returns false; the caller then returns without committing
// the tables already emptied.
bool deleteRowsOf(platform::Connection& cn, const QStringList& tables, const QString& cid) {
    for (const QString& table : tables) {
        // Table names come from the fixed lists of this file, never from input.
        if (!cn.exec(QStringLiteral("DELETE FROM %1 WHERE CID = ?").arg(table), {cid})) return false;
    }
    return true;
}

}  // namespace

// A failed query (no value) gives Failed, and no matching row (an empty row) gives Missing. The
// record is reset before filling, so no field keeps a previous company's value. NOMAL is inverted:
// fullYear is true when NOMAL is empty or 0.
ReadResult ReadCompany(const LedgerContext& ctx, CompanyRecord& r) {
    if (!ctx.cn) return ReadResult::Failed;
    const auto row = ctx.cn->queryOne(QStringLiteral("SELECT * FROM T_COMP_MAIN WHERE CID = ?"), {ctx.cid});
    if (!row) return ReadResult::Failed;
    if (row->size() == 0) return ReadResult::Missing;
    auto text = [&](const char* column) { return Trim(row->text(QLatin1String(column))); };
    r = CompanyRecord();
    r.cid = text("CID");
    r.company = text("COMPANY");
    r.cfkn = text("CFKN");
    r.zip = text("ZIP");
    r.adrstdhk = text("ADRSTDHK");
    r.adrs1 = text("ADRS1");
    r.adrs2 = text("ADRS2");
    r.tel = text("TEL");
    r.fax = text("FAX");
    r.tyaku = text("TYAKU");
    r.tname = text("TNAME");
    r.tfkn = text("TFKN");
    r.fullYear = !flagOn(text("NOMAL"));
    r.kisyu = text("KISYU");
    r.kimatu = text("KIMATU");
    r.corporation = flagOn(text("GKBN"));
    r.rateOn = flagOn(text("KANCNG"));
    r.nendosu = text("NENDOSU");
    r.seturitu = text("SETURITU");
    r.sihon = row->currency(QStringLiteral("SIHON"));
    r.rate = rateFromColumn(row->value(QStringLiteral("RATE")));
    return ReadResult::Found;
}

// Counts every company, not only the context's, so at MAX_COMPANIES rows the insert is refused. A
// missing connection counts as a failed count and gets the access message, not the limit message.
Result<Done> kaisha_num_check(const LedgerContext& ctx) {
    const auto count =
        ctx.cn ? ctx.cn->scalar(QStringLiteral("SELECT count(*) FROM T_COMP_MAIN")) : std::nullopt;
    if (!count) {
        ctx.fail(QStringLiteral("会社情報マスタのアクセス中にエラーが発生しました(kaisha_num_check)。"));
        return ctx.failed();
    }
    if (count->toInt() >= MAX_COMPANIES) {
        ctx.fail(QStringLiteral("会社情報の登録数は99個までです。これ以上は登録できません。"));
        return ctx.failed();
    }
    return ctx.done();
}

// Ids compare as ints, so stored leading zeros do not matter, and ids that do not parse are
// ignored. With 51 and 52 taken the loop stops at 53 and returns "53". With 51..99 all taken it
// stops at 100, which the two-digit padding leaves as "100".
QString get_new_cid(const LedgerContext& ctx) {
    if (!ctx.cn) return QString();
    const auto rows = ctx.cn->query(QStringLiteral("SELECT CID FROM T_COMP_MAIN"));
    if (!rows) return QString();
    QSet<int> taken;
    for (const platform::Row& row : *rows) {
        bool ok = false;
        const int id = Trim(row.text(0)).toInt(&ok);
        if (ok) taken.insert(id);
    }
    int id = FIRST_NEW_CID.toInt();
    while (id < 100 && taken.contains(id)) ++id;
    return QStringLiteral("%1").arg(id, 2, 10, QLatin1Char('0'));
}

// NOMAL is written as the inverse of fullYear, the same way ReadCompany reads it back, and STKBN
// is written empty.
WriterRow CompanyRow(const CompanyRecord& r) {
    WriterRow row(WriteCompanyTable);
    row.set("CID", r.cid)
        .set("COMPANY", r.company)
        .set("CFKN", r.cfkn)
        .set("ZIP", r.zip)
        .set("ADRSTDHK", r.adrstdhk)
        .set("ADRS1", r.adrs1)
        .set("ADRS2", r.adrs2)
        .set("TEL", r.tel)
        .set("FAX", r.fax)
        .set("TYAKU", r.tyaku)
        .set("TNAME", r.tname)
        .set("TFKN", r.tfkn)
        .set("NOMAL", flag(!r.fullYear))
        .set("KISYU", r.kisyu)
        .set("KIMATU", r.kimatu)
        .set("GKBN", flag(r.corporation))
        .set("STKBN", QString())
        .set("KANCNG", flag(r.rateOn))
        .set("NENDOSU", Trim(r.nendosu))
        .set("PKISYU", KanjiDate(r.kisyu))
        .set("PKIMATU", KanjiDate(r.kimatu))
        .set("KISYUM", PeriodStartMonth(r.kisyu))
        .set("SETURITU", r.seturitu)
        .set("SIHON", r.sihon)
        .set("SIINLDAY", InputLimitDay(r.kimatu))
        .set("AICODE", kCashAccount)
        // The rate column is REAL: the rate is stored as its four-decimal text reads.
        .set("RATE", r.rate.toText());
    return row;
}

Result<Done> InsertCompany(const LedgerContext& ctx, const CompanyRecord& record) {
    if (!ctx.cn)
        return WriteRow(ctx, CompanyRow(record), QStringLiteral("T_COMP_MAIN")) ? ctx.done() : ctx.failed();
    // The && short-circuits: when WriteRow fails, commit is never attempted, so the write stays
    // uncommitted.
    platform::Transaction tx(*ctx.cn);
    return WriteRow(ctx, CompanyRow(record), QStringLiteral("T_COMP_MAIN")) && tx.commit() ? ctx.done()
                                                                                           : ctx.failed();
}

// Values are bound in placeholder order, so a new column goes at the matching position in both
// lists. Unlike CompanyRow, texts pass through StoredText, SETURITU through FormatDateString, and
// RATE goes in as a double. NENDOSU is bound as an integer, so text that does not parse becomes 0.
// STKBN is not in the SET list, so its stored value stays.
Result<Done> UpdateCompany(const LedgerContext& ctx, const CompanyRecord& r) {
    if (!ctx.cn) return ctx.failed();
    const bool updated = ctx.cn->exec(
        QStringLiteral(
            "UPDATE T_COMP_MAIN SET CFKN = ?, COMPANY = ?, ZIP = ?, ADRSTDHK = ?, ADRS1 = ?, ADRS2 = ?, "
            "TEL = ?, TFKN = ?, FAX = ?, TNAME = ?, TYAKU = ?, SETURITU = ?, SIHON = ?, NENDOSU = ?, "
            "KISYU = ?, KIMATU = ?, PKISYU = ?, PKIMATU = ?, KISYUM = ?, SIINLDAY = ?, NOMAL = ?, "
            "GKBN = ?, KANCNG = ?, AICODE = ?, RATE = ? WHERE CID = ?"),
        {StoredText(r.cfkn),
         StoredText(r.company),
         StoredText(r.zip),
         StoredText(r.adrstdhk),
         StoredText(r.adrs1),
         StoredText(r.adrs2),
         StoredText(r.tel),
         StoredText(r.tfkn),
         StoredText(r.fax),
         StoredText(r.tname),
         StoredText(r.tyaku),
         FormatDateString(r.seturitu),
         QVariant::fromValue(r.sihon),
         Trim(r.nendosu).toLongLong(),
         r.kisyu,
         r.kimatu,
         KanjiDate(r.kisyu),
         KanjiDate(r.kimatu),
         PeriodStartMonth(r.kisyu),
         InputLimitDay(r.kimatu),
         flag(!r.fullYear),
         flag(r.corporation),
         flag(r.rateOn),
         kCashAccount,
         rateToColumn(r.rate),
         r.cid});
    return updated ? ctx.done() : ctx.failed();
}

// T_COMP_MAIN must stay first, because DeleteCompany deletes it on its own and passes the rest
// with mid(1).
QStringList CompanyTables() {
    return {// the company's own tables
            "T_COMP_MAIN", "T_HOJOKAMOKU", "T_KISYUZAN", "T_DAY_INPUT", "T_DAY_TORAN", "T_SIWAKE",
            "T_SI_MEISAI", "T_SI_PATTERN", "T_SIMEISAI_FUKYU", "T_TEKIYO", "T_TUKIKAN", "T_TUKIHOJO",
            "T_TUKISIME", "T_TUKISIMECHECK",
            // the closed year and the previous year, so that a company that later
            // takes the same id inherits nothing
            "T_KESANSYO", "BT_COMP_MAIN", "BT_KANJO", "BT_KISYUZAN", "BT_HOJOKAMOKU", "BT_SIWAKE",
            "BT_SI_MEISAI", "BT_DAY_TORAN", "BT_SI_PATTERN", "BT_TEKIYO", "BT_DAY_INPUT", "BT_TUKISIME",
            "BT_KESANSYO",
            // editing copies and report work rows
            "WK_SI_PATTERN", "WK_TEKIYO", "T_TOTAL_MEISAI", "T_TOTAL1", "T_SIALL_OUT"};
}

// The master row goes first. WK_COMPANY is then emptied whole, whatever company it copies, and the
// company's rows are removed from every other table in CompanyTables. Any failure returns before
// commit.
Result<Done> DeleteCompany(const LedgerContext& ctx) {
    if (!ctx.cn) return ctx.failed();
    platform::Connection& cn = *ctx.cn;
    const QString& cid = ctx.cid;
    platform::Transaction tx(cn);
    if (!tx.started()) return ctx.failed();
    if (!cn.exec(QStringLiteral("DELETE FROM T_COMP_MAIN WHERE CID = ?"), {cid})) return ctx.failed();
    if (!cn.exec(QStringLiteral("DELETE FROM WK_COMPANY"))) return ctx.failed();
    if (!deleteRowsOf(cn, CompanyTables().mid(1), cid)) return ctx.failed();
    return tx.commit() ? ctx.done() : ctx.failed();
}

// Locked means at least one voucher of the company has a nonzero YDAYZAN or DAYZAN. An empty row
// gives 0 and a failed query gives -1.
int PeriodLocked(const LedgerContext& ctx) {
    if (!ctx.cn) return -1;
    const auto row = ctx.cn->queryOne(
        QStringLiteral("SELECT DENNO FROM T_SIWAKE WHERE CID = ? AND (YDAYZAN <> 0 OR DAYZAN <> 0)"),
        {ctx.cid});
    if (!row) return -1;
    return row->size() > 0 ? 1 : 0;
}

QStringList PeriodJournalTables() {
    return {"T_SIWAKE", "T_SI_MEISAI", "T_DAY_TORAN", "T_TUKIKAN", "T_TUKIHOJO"};
}

static Result<Done> refreshCurrentCompany(const LedgerContext& ctx) {
    // Tells the generic message. The reported flag below keeps it from being told again after
    // ResetCompanyData has told its own.
    auto failed = [&ctx] {
        ctx.fail(QStringLiteral("データアクセス中にエラーが発生しました(unload_form)。"));
        return ctx.failed();
    };
    if (!ctx.cn) return failed();
    platform::Connection& cn = *ctx.cn;

    const auto current = cn.queryOne(QStringLiteral("SELECT * FROM WK_COMPANY"));
    if (!current) return failed();
    if (current->size() == 0) return ctx.done();
    const QString cid = Trim(current->text(QStringLiteral("CID")));
    // WK_COMPANY always copies the current company; anything else is left to
    // the next company switch.
    if (cid != ctx.cid) return ctx.done();

    const auto stored = cn.queryOne(QStringLiteral("SELECT * FROM T_COMP_MAIN WHERE CID = ?"), {cid});
    if (!stored) return failed();
    // A stored row that is gone, or one equal to its copy in every compared column, leaves nothing
    // to rebuild.
    if (stored->size() == 0 || sameCompany(*stored, *current)) return ctx.done();

    // The stored start decides, not what the screen may still show unsaved:
    // the days of the old period go only when the saved period moved.
    const bool startMoved =
        Trim(stored->text(QStringLiteral("KISYU"))) != Trim(current->text(QStringLiteral("KISYU")));

    platform::Transaction tx(cn);
    if (!tx.started()) return failed();
    bool reported = false;
    // Journal rows are deleted only when KISYU changed; otherwise ok starts true and only the
    // reset runs. For example, a changed address alone skips the deletion, but WK_COMPANY is still
    // rebuilt.
    bool ok = !startMoved || deleteRowsOf(cn, PeriodJournalTables(), cid);
    if (ok) {
        ok = ResetCompanyData(ctx.forCompany(cid));
        reported = !ok;  // it has told its own message
    }
    if (ok && tx.commit()) return ctx.done();
    tx.rollback();
    return reported ? ctx.failed() : failed();
}

// WithLoadedYear pairs the refresh's outcome with the loaded year that the caller takes into the
// session.
Result<LoadedYear> RefreshCurrentCompany(const LedgerContext& ctx) {
    return WithLoadedYear(ctx, refreshCurrentCompany(ctx));
}
