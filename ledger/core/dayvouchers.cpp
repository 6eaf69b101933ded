#include "ledger/core/dayvouchers.h"

#include <QDate>
#include <QSet>
#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "kernel/dates.h"
#include "kernel/values.h"
#include "ledger/core/chartcodes.h"
#include "ledger/core/records.h"
#include "ledger/core/vouchers.h"
#include "platform/clock.h"
#include "platform/connection.h"

// DayVoucherRun::State, a type of the header, holds the types of this
// namespace: they have linkage.
inline namespace dayvouchers {

const QString kDayFormat = QStringLiteral("yyyy/MM/dd");

void tellCreationError(const LedgerContext& ctx) {
    ctx.fail(QStringLiteral("仕訳伝票の新規登録中にエラーが発生しました(make_new_siwake_data)。"));
}

// A "yyyy/mm/dd" text as a date; an invalid date for anything else.
QDate dayOf(const QString& text) {
    return QDate::fromString(Trim(text), kDayFormat);
}

QString dayText(const QDate& day) {
    return day.toString(kDayFormat);
}

// The company's scheduled patterns (SETID above "1"), read once when the first
// voucher needs them; each pattern's accounts are looked up at its first line.
class ScheduledPatterns {
public:
    explicit ScheduledPatterns(const LedgerContext& context) : ctx(context) {}

    // False when the read failed.
    bool load() {
        if (loaded_) return true;
        const std::optional<platform::Rows> rows =
            ctx.cn->query(QStringLiteral("SELECT KRCODE, KSCODE, TENAME, SETID, SETPT FROM T_SI_PATTERN"
                                         " WHERE CID = ? AND SETID > '1' ORDER BY KRCODE, KSCODE"),
                          {ctx.cid});
        if (!rows) return false;
        rows_ = *rows;
        accounts_.assign(rows_.size(), std::nullopt);
        loaded_ = true;
        return true;
    }

    // Writes the line of every pattern scheduled on day into voucher code
    // and returns how many it wrote; nullopt after the message of the failed step.
    std::optional<int> addLines(const QString& code, const QDate& day) {
        if (!load()) {
            tellCreationError(ctx);
            return std::nullopt;
        }
        int written = 0;
        for (size_t i = 0; i < rows_.size(); ++i) {
            const platform::Row& pattern = rows_[i];
            if (!isScheduledOn(pattern, day)) continue;
            if (!accounts_[i]) {
                accounts_[i] = GetPatternAccounts(ctx, pattern);
                if (!accounts_[i]) return std::nullopt;
            }
            if (!SetSiwakeMeisaiData(ctx, pattern, *accounts_[i], code, dayText(day),
                                     day.toString(QStringLiteral("yyyy/MM"))))
                return std::nullopt;
            ++written;
        }
        return written;
    }

private:
    // SETID "2": every day; "4": the day of month SETPT. A SETPT that is not a
    // number names no day, so such a pattern is left out rather than blocking
    // the daily entry.
    static bool isScheduledOn(const platform::Row& pattern, const QDate& day) {
        const QString setid = Trim(pattern.text("SETID"));
        if (setid == u"2") return true;
        if (setid != u"4") return false;
        bool ok = false;
        const int dayOfMonth = Trim(pattern.text("SETPT")).toInt(&ok);
        return ok && dayOfMonth == day.day();
    }

    LedgerContext ctx;
    bool loaded_ = false;
    platform::Rows rows_;
    std::vector<std::optional<PatternAccounts>> accounts_;
};

bool writeVoucher(const LedgerContext& ctx, const QString& code, const QDate& day, const QString& today,
                  Currency balance, double rate) {
    DayVoucher v;
    v.cid = ctx.cid;
    v.denCode = code;
    v.denNo = code;
    v.denDay = dayText(day);
    v.inDay = today;
    v.kessan = QStringLiteral("0");
    v.yDayZan = balance;
    v.dayZan = balance;
    v.rate = rate;
    return WriteSiwakeTable(ctx, v, QStringLiteral("T_SIWAKE"));
}

// The first voucher of a company without vouchers: "00001" on the fiscal start
// day with the opening cash balance and rate. False after its message.
bool createFirstVoucher(const LedgerContext& ctx, const QDate& kisyu, const QString& today,
                        ScheduledPatterns& patterns) {
    double rate = 0;
    const std::optional<Currency> opening = GetKisyuzan(ctx, rate);
    if (!opening) return false;
    // "00001", unless journal lines without a voucher already carry codes.
    const std::optional<int> used = GetMaxUsedDenCode(ctx);
    if (!used) return false;
    const QString code = FormatDenCode(*used + 1);
    if (!writeVoucher(ctx, code, kisyu, today, *opening, rate)) return false;
    return patterns.addLines(code, kisyu).has_value();
}

std::optional<bool> hasVouchers(const LedgerContext& ctx) {
    const auto v =
        ctx.cn->scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM T_SIWAKE WHERE CID = ?)"), {ctx.cid});
    if (!v) return std::nullopt;
    return v->toLongLong() > 0;
}

// The company's last voucher (its highest code): what every new day voucher
// continues from.
struct LastVoucher {
    int code = 0;
    QDate day;
    Currency dayZan;
    double rate = 0;
};

// Reads the last voucher whose code number is code. False after the message.
bool readLastVoucher(const LedgerContext& ctx, int code, LastVoucher& last) {
    SiwakeData data;
    if (GetSiwakeData(ctx, QStringLiteral("DENCODE"), FormatDenCode(code), data) != 1) {
        tellCreationError(ctx);
        return false;
    }
    last = {code, dayOf(data.denDay), data.dayZan, data.rate};
    return true;
}

}  // namespace dayvouchers

struct DayVoucherRun::State {
    explicit State(const LedgerContext& context) : ctx(context), patterns(context) {}

    LedgerContext ctx;
    QString kisyu;
    bool carryRate = true;
    ScheduledPatterns patterns;
    std::optional<LastVoucher> last;  // kept between calls
    std::vector<Created> created;     // by the last call

    // Creates the company's first voucher when it has none, then one voucher
    // for every day after the last voucher up to end, each with the last
    // voucher's closing balance and, when carryRate, its rate (else 0).
    // False after its message.
    bool through(const QDate& end) {
        created.clear();
        const QString todayText = dayText(platform::Clock::today());
        if (!last && !createFirstIfNone(todayText)) return false;

        // The last voucher is the one with the company's highest code; one
        // written by someone else since the last call is read afresh.
        const std::optional<int> lastCode = GetMaxSiwakeDenpyoNo(ctx);
        if (!lastCode) return false;
        if (!last || last->code != *lastCode) {
            LastVoucher read;
            if (!readLastVoucher(ctx, *lastCode, read)) return false;
            last = read;
        }
        if (!last->day.isValid() || !end.isValid()) {
            tellCreationError(ctx);
            return false;
        }

        const qint64 missing = last->day.daysTo(end);
        // New codes follow the highest code in use, lines' codes included.
        std::optional<int> used;
        if (missing > 0) {
            used = GetMaxUsedDenCode(ctx);
            if (!used) return false;
        }
        for (qint64 i = 1; i <= missing; ++i) {
            const int number = std::max(last->code, *used) + 1;
            used = number;
            const QString code = FormatDenCode(number);
            const QDate day = last->day.addDays(1);
            const double rate = carryRate ? last->rate : 0;
            if (!writeVoucher(ctx, code, day, todayText, last->dayZan, rate)) {
                tellCreationError(ctx);
                return false;
            }
            last = LastVoucher{number, day, last->dayZan, rate};
            const std::optional<int> lines = patterns.addLines(code, day);
            if (!lines) return false;
            created.push_back({dayText(day), code, *lines});
        }
        return true;
    }

    bool createFirstIfNone(const QString& todayText) {
        const std::optional<bool> any = hasVouchers(ctx);
        if (!any) {
            tellCreationError(ctx);
            return false;
        }
        if (*any) return true;
        const QDate start = dayOf(kisyu);
        if (!start.isValid()) {
            tellCreationError(ctx);
            return false;
        }
        return createFirstVoucher(ctx, start, todayText, patterns);
    }
};

DayVoucherRun::DayVoucherRun(const LedgerContext& ctx, const QString& kisyu, bool carryRate)
    : state_(std::make_unique<State>(ctx)) {
    state_->kisyu = kisyu;
    state_->carryRate = carryRate;
}

DayVoucherRun::~DayVoucherRun() = default;

bool DayVoucherRun::through(const QString& day) {
    return state_->through(dayOf(day));
}

const std::vector<DayVoucherRun::Created>& DayVoucherRun::created() const {
    return state_->created;
}

QString DayVoucherRun::lastDay() const {
    return state_->last ? dayText(state_->last->day) : QString();
}

namespace {

// Creates the missing vouchers through end in one run and reads the voucher
// range. False after its message.
bool createVouchersThrough(const LedgerContext& ctx, const QString& kisyu, const QDate& end, bool carryRate,
                           std::optional<VoucherRange>& range) {
    DayVoucherRun run(ctx, kisyu, carryRate);
    if (!run.through(dayText(end))) return false;
    range = GetMinMaxSiwakeDenCode(ctx);
    return range.has_value();
}

// The body of make_new_siwake_data, inside its savepoint: days up to the
// earlier of today and the end of the input range.
bool createMissingVouchers(const LedgerContext& ctx, const QString& kisyu, const QString& siinlday,
                           std::optional<VoucherRange>& range) {
    const QDate today = platform::Clock::today();
    const QDate inputEnd = dayOf(siinlday);
    if (!inputEnd.isValid()) {
        tellCreationError(ctx);
        return false;
    }
    return createVouchersThrough(ctx, kisyu, today < inputEnd ? today : inputEnd, false, range);
}

bool inSavepoint(const LedgerContext& ctx, const std::function<bool()>& body) {
    if (!ctx.cn) {
        tellCreationError(ctx);
        return false;
    }
    // A savepoint of its own: a failure leaves nothing of this run behind even
    // before the caller rolls its transaction back.
    platform::Transaction tx(*ctx.cn);
    if (!tx.started()) {
        tellCreationError(ctx);
        return false;
    }
    if (!body()) return false;
    if (!tx.commit()) {
        tellCreationError(ctx);
        return false;
    }
    return true;
}

}  // namespace

Result<VoucherRange> make_new_siwake_data(const LedgerContext& ctx, const QString& kisyu,
                                          const QString& siinlday) {
    std::optional<VoucherRange> range;
    if (!inSavepoint(ctx, [&] { return createMissingVouchers(ctx, kisyu, siinlday, range); }))
        return ctx.failed<VoucherRange>();
    return ctx.result(*range);
}

std::optional<VoucherRange> CreateDayVouchersThrough(const LedgerContext& ctx, const QString& kisyu,
                                                     const QString& day) {
    std::optional<VoucherRange> range;
    if (!inSavepoint(ctx, [&] { return createVouchersThrough(ctx, kisyu, dayOf(day), true, range); }))
        return std::nullopt;
    return range;
}

namespace {

// The company's vouchers and the codes its lines carry, kept in step while
// the imported days get their vouchers.
class VoucherBook {
public:
    explicit VoucherBook(const LedgerContext& context) : ctx(context) {}

    bool load() {
        const auto vouchers = ctx.cn->query(
            QStringLiteral("SELECT DENCODE, DENDAY FROM T_SIWAKE WHERE CID = ? ORDER BY DENCODE"), {ctx.cid});
        const auto carried = ctx.cn->query(
            QStringLiteral("SELECT DISTINCT DENCODE FROM T_SI_MEISAI WHERE CID = ?"), {ctx.cid});
        if (!vouchers || !carried) return false;
        for (const platform::Row& v : *vouchers) {
            const QString code = Trim(v.text(0));
            byDay_[Trim(v.text(1))].push_back(code);
            codes_.insert(code);
            top_ = std::max(top_, number(code));
        }
        for (const platform::Row& c : *carried) {
            const QString code = Trim(c.text(0));
            lineCodes_.insert(code);
            top_ = std::max(top_, number(code));
        }
        return true;
    }

    bool hasDay(const QString& day) const { return byDay_.count(day) > 0; }
    const std::vector<QString>& vouchersOf(const QString& day) const { return byDay_.at(day); }
    QString lastDay() const { return byDay_.empty() ? QString() : byDay_.rbegin()->first; }

    // Whether code may become a voucher of day: no voucher has it and no
    // line of another day carries it.
    std::optional<bool> freeFor(const QString& code, const QString& day) const {
        if (number(code) <= 0 || codes_.count(code)) return false;
        if (!lineCodes_.count(code)) return true;
        const auto other = ctx.cn->scalar(
            QStringLiteral(
                "SELECT EXISTS (SELECT 1 FROM T_SI_MEISAI WHERE CID = ? AND DENCODE = ? AND SIDAY <> ?)"),
            {ctx.cid, code, day});
        if (!other) return std::nullopt;
        return other->toLongLong() == 0;
    }

    // A code above every code a voucher or a line carries.
    QString unused() { return FormatDenCode(++top_); }

    // The codes between which a new voucher of day keeps codes in the order
    // of days: above those of the nearest earlier day with vouchers (0 when
    // none), below those of the nearest later one (INT_MAX when none).
    std::pair<int, int> room(const QString& day) const {
        int lo = 0;
        int hi = std::numeric_limits<int>::max();
        auto later = byDay_.upper_bound(day);
        if (later != byDay_.end()) hi = number(later->second.front());
        auto earlier = byDay_.lower_bound(day);
        if (earlier != byDay_.begin()) lo = number(std::prev(earlier)->second.back());
        return {lo, hi};
    }
    bool fits(const QString& code, const QString& day) const {
        const auto [lo, hi] = room(day);
        const int n = number(code);
        return n > lo && n < hi;
    }
    // The lowest code within the room of day that neither a voucher nor a
    // line carries; empty when there is none.
    QString fitting(const QString& day) const {
        const auto [lo, hi] = room(day);
        for (int n = lo + 1; n < hi && n <= 99999; ++n) {
            const QString code = FormatDenCode(n);
            if (!codes_.count(code) && !lineCodes_.count(code)) return code;
        }
        return QString();
    }

    void add(const QString& code, const QString& day) {
        std::vector<QString>& codes = byDay_[day];
        codes.push_back(code);
        std::sort(codes.begin(), codes.end());
        codes_.insert(code);
        top_ = std::max(top_, number(code));
    }

    static int number(const QString& code) {
        if (code.size() != 5) return 0;
        bool ok = false;
        const int n = code.toInt(&ok);
        return ok ? n : 0;
    }

private:
    LedgerContext ctx;
    std::map<QString, std::vector<QString>> byDay_;
    std::set<QString> codes_;
    std::set<QString> lineCodes_;
    int top_ = 0;
};

// The cash after the latest voucher dated before day, and its rate; the
// opening cash (and rate) when there is none. nullopt after a failed read.
std::optional<std::pair<Currency, double>> balanceBefore(const LedgerContext& ctx, const QString& day) {
    const auto row =
        ctx.cn->queryOne(QStringLiteral("SELECT DAYZAN, RATE FROM T_SIWAKE WHERE CID = ? AND DENDAY < ?"
                                        " ORDER BY DENDAY DESC, DENCODE DESC LIMIT 1"),
                         {ctx.cid, day});
    if (!row) return std::nullopt;
    if (row->size()) return std::pair{row->currency(0), row->real(1)};
    double rate = 0;
    const std::optional<Currency> opening = GetKisyuzan(ctx, rate);
    if (!opening) return std::nullopt;
    return std::pair{*opening, rate};
}

bool writeImportedDayVoucher(const LedgerContext& ctx, VoucherBook& book, const QString& code,
                             const QString& day) {
    const auto before = balanceBefore(ctx, day);
    if (!before) return false;
    if (!writeVoucher(ctx, code, dayOf(day), dayText(platform::Clock::today()), before->first,
                      before->second))
        return false;
    book.add(code, day);
    return true;
}

// How many lines of each day in [first, last] sit in no voucher of their
// day, counted in one pass over the journal.
std::optional<std::map<QString, qint64>> straysByDay(const LedgerContext& ctx, const QString& first,
                                                     const QString& last) {
    platform::Statement st(
        *ctx.cn, QStringLiteral("SELECT m.SIDAY, COUNT(*) FROM T_SI_MEISAI m WHERE m.CID = ?1"
                                " AND m.SIDAY BETWEEN ?2 AND ?3 AND NOT EXISTS (SELECT 1 FROM T_SIWAKE s"
                                " WHERE s.CID = m.CID AND s.DENCODE = m.DENCODE AND s.DENDAY = m.SIDAY)"
                                " GROUP BY m.SIDAY"));
    st.bindAll({ctx.cid, first, last});
    std::map<QString, qint64> out;
    while (st.next()) out[st.value(0).toString()] = st.value(1).toLongLong();
    if (!st.error().ok()) return std::nullopt;
    return out;
}

// The free line numbers of a day's vouchers: what DayLineNumbers still
// hands out there (each voucher numbered on from its highest line).
std::optional<qint64> roomOf(const LedgerContext& ctx, const std::vector<QString>& codes) {
    qint64 room = 0;
    for (const QString& code : codes) {
        const auto highest = ctx.cn->scalar(
            QStringLiteral("SELECT IFNULL(MAX(DENMENO), '') FROM T_SI_MEISAI WHERE CID = ? AND DENCODE = ?"),
            {ctx.cid, code});
        if (!highest) return std::nullopt;
        bool ok = false;
        const int n = highest->toString().toInt(&ok);
        room += std::max(0, kMaxVoucherLines - (ok ? n : 0));
    }
    return room;
}

// Gives every day as many vouchers as its stray lines need beside the room
// its vouchers have (a day of more than 999 lines spans several vouchers):
// each further voucher takes a code the day's imported lines carry where it
// is free, else a new one.
bool addVouchersForHeavyDays(const LedgerContext& ctx, VoucherBook& book, const QStringList& days,
                             const std::function<bool(const QString&, const QString&)>& create) {
    if (days.isEmpty()) return true;
    const auto strays = straysByDay(ctx, days.front(), days.back());
    if (!strays) return false;
    for (const auto& [day, count] : *strays) {
        if (!book.hasDay(day)) continue;
        const std::optional<qint64> room = roomOf(ctx, book.vouchersOf(day));
        if (!room) return false;
        qint64 missing = count - *room;
        if (missing <= 0) continue;
        const auto fileCodes = ctx.cn->query(
            QStringLiteral(
                "SELECT DISTINCT DENCODE FROM T_SIMEISAI_FUKYU WHERE CID = ? AND SIDAY = ? ORDER BY DENCODE"),
            {ctx.cid, day});
        if (!fileCodes) return false;
        std::vector<QString> candidates;
        for (const platform::Row& r : *fileCodes) candidates.push_back(Trim(r.text(0)));
        size_t next = 0;
        for (; missing > 0; missing -= kMaxVoucherLines) {
            QString code;
            while (code.isEmpty() && next < candidates.size()) {
                const std::optional<bool> free = book.freeFor(candidates[next], day);
                if (!free) return false;
                if (*free) code = candidates[next];
                ++next;
            }
            if (code.isEmpty()) code = book.unused();
            if (!create(code, day)) return false;
        }
    }
    return true;
}

// Puts the company's voucher codes into the order of their days (a day's
// vouchers next to each other), as the daily entry and the imports number
// on from the highest code, taken as the latest day. Only the vouchers from
// the first one out of order on get new codes: the codes they held, given
// out again in the order of days, their lines following them. Each code
// passes through a mark ("~" before it) so that no two keys meet midway.
bool putCodesInDayOrder(const LedgerContext& ctx) {
    const auto rows = ctx.cn->query(
        QStringLiteral("SELECT DENCODE, DENDAY FROM T_SIWAKE WHERE CID = ? ORDER BY DENCODE"), {ctx.cid});
    if (!rows) return false;
    std::vector<std::pair<QString, QString>> byCode;  // code, day
    for (const platform::Row& r : *rows) byCode.emplace_back(r.text(0), r.text(1));
    std::vector<std::pair<QString, QString>> byDay = byCode;
    std::stable_sort(byDay.begin(), byDay.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    size_t from = 0;
    while (from < byCode.size() && byCode[from].first == byDay[from].first) ++from;
    if (from == byCode.size()) return true;
    std::vector<std::pair<QString, QString>> renamed;  // old, new
    for (size_t i = from; i < byCode.size(); ++i)
        if (byDay[i].first != byCode[i].first) renamed.emplace_back(byDay[i].first, byCode[i].first);
    const QString mark = QStringLiteral("~");
    for (const auto& [oldCode, newCode] : renamed) {
        if (!ctx.cn->exec(
                QStringLiteral("UPDATE T_SIWAKE SET DENCODE = ?1, DENNO = CASE WHEN DENNO = ?3 THEN ?4"
                               " ELSE DENNO END WHERE CID = ?2 AND DENCODE = ?3"),
                {mark + newCode, ctx.cid, oldCode, newCode}) ||
            !ctx.cn->exec(
                QStringLiteral("UPDATE T_SI_MEISAI SET DENCODE = ?1 WHERE CID = ?2 AND DENCODE = ?3"),
                {mark + newCode, ctx.cid, oldCode}))
            return false;
    }
    for (const char* table : {"T_SIWAKE", "T_SI_MEISAI"}) {
        if (!ctx.cn->exec(
                QStringLiteral("UPDATE %1 SET DENCODE = substr(DENCODE, 2) WHERE CID = ? AND DENCODE > ?")
                    .arg(QLatin1String(table)),
                {ctx.cid, mark}))
            return false;
    }
    return true;
}

// Moves the lines of the given days that sit in no voucher of their day into
// that day's vouchers, numbered on from their highest line. The journal is
// walked once in row order, a batch of lines at a time (a move keeps a
// line's row), so that memory stays small whatever the number of lines.
bool moveIntoTheirDays(const LedgerContext& ctx, const QStringList& days, DayLineNumbers& numbers) {
    if (days.isEmpty()) return true;
    const QSet<QString> wanted(days.begin(), days.end());
    constexpr int kBatch = 4096;
    struct Stray {
        qint64 row;
        QString day;
    };
    std::vector<Stray> batch;
    batch.reserve(kBatch);
    qint64 after = std::numeric_limits<qint64>::min();
    for (;;) {
        batch.clear();
        {
            // Walked by row number ("+" keeps the company's index out, which
            // would sort the whole journal again for every batch).
            platform::Statement st(
                *ctx.cn,
                QStringLiteral("SELECT m.rowid, m.SIDAY FROM T_SI_MEISAI m WHERE m.rowid > ?1 AND +m.CID = ?2"
                               " AND m.SIDAY BETWEEN ?3 AND ?4 AND NOT EXISTS (SELECT 1 FROM T_SIWAKE s"
                               " WHERE s.CID = m.CID AND s.DENCODE = m.DENCODE AND s.DENDAY = m.SIDAY)"
                               " ORDER BY m.rowid LIMIT ?5"));
            st.bindAll({after, ctx.cid, days.front(), days.back(), kBatch});
            while (st.next()) batch.push_back({st.value(0).toLongLong(), st.value(1).toString()});
            if (!st.error().ok()) return false;
        }
        if (batch.empty()) return true;
        after = batch.back().row;
        for (const Stray& line : batch) {
            if (!wanted.contains(line.day)) continue;  // a day the import did not write
            const std::optional<DayLineNumbers::Slot> slot = numbers.next(line.day);
            if (!slot) return false;
            if (!ctx.cn->exec(
                    QStringLiteral("UPDATE T_SI_MEISAI SET DENCODE = ?, DENMENO = ? WHERE rowid = ?"),
                    {slot->denCode, slot->denMeNo, line.row}))
                return false;
        }
    }
}

// What the lines of each voucher day from `from` on debit to the cash account
// less what they credit to it, summed in checked arithmetic (an overflow
// throws CurrencyOverflow). Lines count for the day their voucher is dated.
std::optional<std::map<QString, Currency>> cashMovements(const LedgerContext& ctx, const QString& from,
                                                         const CashChainTables& tables) {
    const QString cash = QString::fromLatin1(chart::kCash);
    platform::Statement st(
        *ctx.cn,
        QStringLiteral("SELECT s.DENDAY, m.KRKOCODE, m.KRKIN, m.KSKOCODE, m.KSKIN FROM %1 m JOIN %2 s"
                       " ON s.CID = m.CID AND s.DENCODE = m.DENCODE AND s.DENDAY = m.SIDAY WHERE m.CID = ?2"
                       " AND (m.KRKOCODE = ?1 OR m.KSKOCODE = ?1) AND s.DENDAY >= ?3")
            .arg(tables.lines, tables.vouchers));
    st.bindAll({cash, ctx.cid, from});
    std::map<QString, Currency> out;
    QString day;
    Currency* sum = nullptr;
    while (st.next()) {
        const QString d = st.value(0).toString();
        if (!sum || d != day) {
            day = d;
            sum = &out[day];
        }
        if (st.value(1).toString() == cash) *sum = *sum + Currency::fromRaw(st.cell(2).integer);
        if (st.value(3).toString() == cash) *sum = *sum - Currency::fromRaw(st.cell(4).integer);
    }
    if (!st.error().ok()) return std::nullopt;
    return out;
}

bool settleImportedDays(const LedgerContext& ctx, const QString& kisyu, const QStringList& days,
                        const QString& carryFrom) {
    VoucherBook book(ctx);
    if (!book.load()) return false;
    // The file's voucher code of each day: the lowest its lines carry, read
    // in one pass over the imported lines.
    const auto fileCodes = ctx.cn->query(
        QStringLiteral("SELECT SIDAY, MIN(DENCODE) FROM T_SIMEISAI_FUKYU WHERE CID = ? GROUP BY SIDAY"),
        {ctx.cid});
    if (!fileCodes) return false;
    std::map<QString, QString> fileCodeOf;
    for (const platform::Row& r : *fileCodes) fileCodeOf[r.text(0)] = Trim(r.text(1));
    QString firstCreated;
    auto create = [&](const QString& code, const QString& day) {
        if (firstCreated.isEmpty() || day < firstCreated) firstCreated = day;
        return writeImportedDayVoucher(ctx, book, code, day);
    };

    // Each imported day without a voucher: the file's code where it is free
    // and keeps codes in the order of days, else the lowest unused code that
    // does, else the file's code where it is free, else a new one (the codes
    // are put in order below).
    for (const QString& day : days) {
        if (book.hasDay(day) || !dayOf(day).isValid()) continue;
        QString code;
        bool fileCodeFree = false;
        const auto wanted = fileCodeOf.find(day);
        if (wanted != fileCodeOf.end()) {
            const std::optional<bool> free = book.freeFor(wanted->second, day);
            if (!free) return false;
            fileCodeFree = *free;
            if (fileCodeFree && book.fits(wanted->second, day)) code = wanted->second;
        }
        if (code.isEmpty()) code = book.fitting(day);
        if (code.isEmpty()) code = fileCodeFree ? wanted->second : book.unused();
        if (!create(code, day)) return false;
    }
    // Every day from the fiscal start through the last imported day has its
    // voucher, as every day of a company has one.
    const QDate end = days.isEmpty() ? QDate() : dayOf(days.back());
    for (QDate d = dayOf(kisyu); d.isValid() && end.isValid() && d <= end; d = d.addDays(1)) {
        const QString day = dayText(d);
        if (book.hasDay(day)) continue;
        QString code = book.fitting(day);
        if (code.isEmpty()) code = book.unused();
        if (!create(code, day)) return false;
    }
    QStringList settled;
    for (const QString& day : days)
        if (book.hasDay(day)) settled << day;
    if (!addVouchersForHeavyDays(ctx, book, settled, create)) return false;
    if (!putCodesInDayOrder(ctx)) return false;
    DayLineNumbers numbers(ctx);
    if (!moveIntoTheirDays(ctx, settled, numbers)) return false;

    // The cash carried from voucher to voucher (the next voucher, whatever
    // days lie between), from the first day whose lines changed.
    QString from = carryFrom;
    if (!days.isEmpty() && (from.isEmpty() || days.front() < from)) from = days.front();
    if (!firstCreated.isEmpty() && firstCreated < from) from = firstCreated;
    return CarryDayCash(ctx, from);
}

}  // namespace

bool SettleImportedDays(const LedgerContext& ctx, const QString& kisyu, const QStringList& days,
                        const QString& carryFrom) {
    if (!ctx.cn) return false;
    return settleImportedDays(ctx, kisyu, days, carryFrom);
}

bool CarryDayCash(const LedgerContext& ctx, const QString& from, std::optional<Currency> opening,
                  const CashChainTables& tables) {
    if (!ctx.cn) return false;
    const auto movement = cashMovements(ctx, from, tables);
    if (!movement) return false;
    const auto start = ctx.cn->queryOne(
        QStringLiteral("SELECT DAYZAN FROM %1 WHERE CID = ? AND DENDAY < ? ORDER BY DENDAY DESC, DENCODE DESC"
                       " LIMIT 1")
            .arg(tables.vouchers),
        {ctx.cid, from});
    const auto vouchers =
        ctx.cn->query(QStringLiteral("SELECT DENDAY, YDAYZAN, DAYZAN FROM %1 WHERE CID = ? AND DENDAY >= ?"
                                     " ORDER BY DENDAY, DENCODE")
                          .arg(tables.vouchers),
                      {ctx.cid, from});
    if (!start || !vouchers) return false;
    if (vouchers->empty()) return true;
    Currency cash = start->size() ? start->currency(0) : opening ? *opening : vouchers->front().currency(1);
    // The new balances are all computed before the first is written, so that
    // an overflow leaves nothing half carried even without the rollback.
    std::vector<std::tuple<QString, Currency, Currency>> changed;
    QString day;
    for (const platform::Row& v : *vouchers) {
        if (v.text(0) == day) continue;  // a further voucher of the same day: written with the first
        day = v.text(0);
        const Currency before = cash;
        const auto m = movement->find(day);
        cash = before + (m == movement->end() ? Currency() : m->second);
        changed.emplace_back(day, before, cash);
    }
    for (const auto& [d, before, after] : changed) {
        if (!ctx.cn->exec(
                QStringLiteral("UPDATE %1 SET YDAYZAN = ?1, DAYZAN = ?2 WHERE CID = ?3 AND DENDAY = ?4"
                               " AND (YDAYZAN <> ?1 OR DAYZAN <> ?2)")
                    .arg(tables.vouchers),
                {QVariant::fromValue(before), QVariant::fromValue(after), ctx.cid, d}))
            return false;
    }
    return true;
}

std::optional<EntryDays> EntryDaysOf(const QString& kisyu, const QString& kimatu, const QString& siinlday) {
    const QDate first = dayOf(FormatDateString(kisyu));
    const QDate closing = dayOf(FormatDateString(kimatu));
    if (!first.isValid() || !closing.isValid()) return std::nullopt;
    QDate last = dayOf(FormatDateString(siinlday));
    if (!last.isValid()) last = closing.addMonths(3);
    return EntryDays{dayText(first), dayText(last)};
}

std::optional<EntryDays> CurrentEntryDays(const LedgerContext& ctx) {
    if (!ctx.cn) return std::nullopt;
    const auto row = ctx.cn->queryOne(QStringLiteral("SELECT KISYU, KIMATU, SIINLDAY FROM WK_COMPANY"));
    if (!row || row->size() == 0) return std::nullopt;
    return EntryDaysOf(row->text(0), row->text(1), row->text(2));
}

std::optional<LineRefusal> DatedLineRefusal(const QString& siDayText, const QString& dateYmText,
                                            const EntryDays& days, const QString& month, bool undatedFits) {
    const QString siDay = Trim(siDayText);
    const QString dateYm = Trim(dateYmText);
    if (siDay.isEmpty()) {
        if (undatedFits) return std::nullopt;
        return LineRefusal{QStringLiteral("SIDAY"), QStringLiteral("日付がありません。")};
    }
    const QString day = FormatDateString(siDay);
    if (!dayOf(day).isValid())
        return LineRefusal{QStringLiteral("SIDAY"), QStringLiteral("日付「%1」は正しい日付ではありません。").arg(siDay)};
    if (dateYm != day.left(7))
        return LineRefusal{QStringLiteral("DATEYM"),
                           QStringLiteral("月「%1」が日付「%2」の月ではありません。").arg(dateYm, day)};
    if (day < days.first || day > days.last)
        return LineRefusal{QStringLiteral("SIDAY"),
                           QStringLiteral("日付「%1」が伝票日付の入力範囲（%2～%3）を超えています。")
                               .arg(day, days.first, days.last)};
    if (!month.isEmpty() && day.left(7) != month)
        return LineRefusal{QStringLiteral("SIDAY"),
                           QStringLiteral("日付「%1」は取り込む月（%2）の日付ではありません。").arg(day, month)};
    return std::nullopt;
}
