#include "ledger/core/dayvouchers.h"

#include <QDate>
#include <QSet>
#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <optional>
#include <vector>

#include "kernel/globals.h"
#include "kernel/values.h"
#include "ledger/core/chartcodes.h"
#include "ledger/core/records.h"
#include "ledger/core/vouchers.h"
#include "platform/clock.h"
#include "platform/connection.h"
#include "platform/msgbox.h"

namespace {

const QString kDayFormat = QStringLiteral("yyyy/MM/dd");

void showCreationError() {
    platform::MsgBox::show(
        gstrSoftName, QStringLiteral("仕訳伝票の新規登録中にエラーが発生しました(make_new_siwake_data)。"),
        platform::MsgIcon::Warning);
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
    // False when the read failed.
    bool load() {
        if (loaded_) return true;
        const std::optional<platform::Rows> rows =
            gcnKaikei->query(QStringLiteral("SELECT KRCODE, KSCODE, TENAME, SETID, SETPT FROM T_SI_PATTERN"
                                            " WHERE CID = ? AND SETID > '1' ORDER BY KRCODE, KSCODE"),
                             {gstrCID});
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
            showCreationError();
            return std::nullopt;
        }
        int written = 0;
        for (size_t i = 0; i < rows_.size(); ++i) {
            const platform::Row& pattern = rows_[i];
            if (!isScheduledOn(pattern, day)) continue;
            if (!accounts_[i]) {
                accounts_[i] = GetPatternAccounts(pattern);
                if (!accounts_[i]) return std::nullopt;
            }
            if (!SetSiwakeMeisaiData(pattern, *accounts_[i], code, dayText(day),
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

    bool loaded_ = false;
    platform::Rows rows_;
    std::vector<std::optional<PatternAccounts>> accounts_;
};

bool writeVoucher(const QString& code, const QDate& day, const QString& today, Currency balance, double rate) {
    DayVoucher v;
    v.cid = gstrCID;
    v.denCode = code;
    v.denNo = code;
    v.denDay = dayText(day);
    v.inDay = today;
    v.kessan = QStringLiteral("0");
    v.yDayZan = balance;
    v.dayZan = balance;
    v.rate = rate;
    return WriteSiwakeTable(v, QStringLiteral("T_SIWAKE"));
}

// The first voucher of a company without vouchers: "00001" on the fiscal start
// day with the opening cash balance and rate. False after its message.
bool createFirstVoucher(const QDate& kisyu, const QString& today, ScheduledPatterns& patterns) {
    double rate = 0;
    const std::optional<Currency> opening = GetKisyuzan(rate);
    if (!opening) return false;
    // "00001", unless journal lines without a voucher already carry codes.
    const std::optional<int> used = GetMaxUsedDenCode();
    if (!used) return false;
    const QString code = FormatDenCode(*used + 1);
    if (!writeVoucher(code, kisyu, today, *opening, rate)) return false;
    return patterns.addLines(code, kisyu).has_value();
}

std::optional<bool> hasVouchers() {
    const auto v = gcnKaikei->scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM T_SIWAKE WHERE CID = ?)"),
                                     {gstrCID});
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
bool readLastVoucher(int code, LastVoucher& last) {
    SiwakeData data;
    if (GetSiwakeData(QStringLiteral("DENCODE"), FormatDenCode(code), data) != 1) {
        showCreationError();
        return false;
    }
    last = {code, dayOf(data.denDay), data.dayZan, data.rate};
    return true;
}

}  // namespace

struct DayVoucherRun::State {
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
        const std::optional<int> lastCode = GetMaxSiwakeDenpyoNo();
        if (!lastCode) return false;
        if (!last || last->code != *lastCode) {
            LastVoucher read;
            if (!readLastVoucher(*lastCode, read)) return false;
            last = read;
        }
        if (!last->day.isValid() || !end.isValid()) {
            showCreationError();
            return false;
        }

        const qint64 missing = last->day.daysTo(end);
        // New codes follow the highest code in use, lines' codes included.
        std::optional<int> used;
        if (missing > 0) {
            used = GetMaxUsedDenCode();
            if (!used) return false;
        }
        for (qint64 i = 1; i <= missing; ++i) {
            const int number = std::max(last->code, *used) + 1;
            used = number;
            const QString code = FormatDenCode(number);
            const QDate day = last->day.addDays(1);
            const double rate = carryRate ? last->rate : 0;
            if (!writeVoucher(code, day, todayText, last->dayZan, rate)) {
                showCreationError();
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
        const std::optional<bool> any = hasVouchers();
        if (!any) {
            showCreationError();
            return false;
        }
        if (*any) return true;
        const QDate start = dayOf(kisyu);
        if (!start.isValid()) {
            showCreationError();
            return false;
        }
        return createFirstVoucher(start, todayText, patterns);
    }
};

DayVoucherRun::DayVoucherRun(const QString& kisyu, bool carryRate) : state_(std::make_unique<State>()) {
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
bool createVouchersThrough(const QString& kisyu, const QDate& end, bool carryRate,
                           std::optional<VoucherRange>& range) {
    DayVoucherRun run(kisyu, carryRate);
    if (!run.through(dayText(end))) return false;
    range = GetMinMaxSiwakeDenCode();
    return range.has_value();
}

// The body of make_new_siwake_data, inside its savepoint: days up to the
// earlier of today and the end of the input range.
bool createMissingVouchers(const QString& kisyu, const QString& siinlday,
                           std::optional<VoucherRange>& range) {
    const QDate today = platform::Clock::today();
    const QDate inputEnd = dayOf(siinlday);
    if (!inputEnd.isValid()) {
        showCreationError();
        return false;
    }
    return createVouchersThrough(kisyu, today < inputEnd ? today : inputEnd, false, range);
}

bool inSavepoint(const std::function<bool()>& body) {
    if (!gcnKaikei) {
        showCreationError();
        return false;
    }
    // A savepoint of its own: a failure leaves nothing of this run behind even
    // before the caller rolls its transaction back.
    platform::Transaction tx(*gcnKaikei);
    if (!tx.started()) {
        showCreationError();
        return false;
    }
    if (!body()) return false;
    if (!tx.commit()) {
        showCreationError();
        return false;
    }
    return true;
}

}  // namespace

std::optional<VoucherRange> make_new_siwake_data(const QString& kisyu, const QString& siinlday) {
    std::optional<VoucherRange> range;
    if (!inSavepoint([&] { return createMissingVouchers(kisyu, siinlday, range); })) return std::nullopt;
    return range;
}

std::optional<VoucherRange> CreateDayVouchersThrough(const QString& kisyu, const QString& day) {
    std::optional<VoucherRange> range;
    if (!inSavepoint([&] { return createVouchersThrough(kisyu, dayOf(day), true, range); }))
        return std::nullopt;
    return range;
}

namespace {

// The carried cash of a day's lines: what they debit to the cash account less
// what they credit to it. Lines count for the day their voucher is dated.
const QString kCashMovements = QStringLiteral(
    "SELECT s.DENDAY, SUM(CASE WHEN m.KRKOCODE = ?1 THEN m.KRKIN ELSE 0 END)"
    " - SUM(CASE WHEN m.KSKOCODE = ?1 THEN m.KSKIN ELSE 0 END) FROM T_SI_MEISAI m JOIN T_SIWAKE s"
    " ON s.CID = m.CID AND s.DENCODE = m.DENCODE AND s.DENDAY = m.SIDAY WHERE m.CID = ?2 AND s.DENDAY >= ?3"
    " GROUP BY s.DENDAY");

// The vouchers of the company and the codes its lines carry, kept in step
// while the imported days get their vouchers.
class VoucherBook {
public:
    bool load() {
        const auto vouchers = gcnKaikei->query(
            QStringLiteral("SELECT DENCODE, DENDAY FROM T_SIWAKE WHERE CID = ? ORDER BY DENCODE"), {gstrCID});
        const auto carried = gcnKaikei->query(
            QStringLiteral("SELECT DISTINCT DENCODE FROM T_SI_MEISAI WHERE CID = ?"), {gstrCID});
        if (!vouchers || !carried) return false;
        for (const platform::Row& v : *vouchers) {
            const QString code = Trim(v.text(0));
            byDay_[Trim(v.text(1))].push_back(code);
            codes_.insert(code);
            highest_ = std::max(highest_, number(code));
        }
        for (const platform::Row& c : *carried) lineCodes_.insert(Trim(c.text(0)));
        return true;
    }

    bool hasDay(const QString& day) const { return byDay_.count(day) > 0; }
    // The highest code number of the vouchers of the nearest earlier day (0
    // when none) and the lowest of the nearest later day (INT_MAX when none):
    // a new voucher of day between them keeps codes in the order of days.
    std::pair<int, int> room(const QString& day) const {
        int lo = 0;
        int hi = std::numeric_limits<int>::max();
        auto later = byDay_.upper_bound(day);
        if (later != byDay_.end()) hi = number(later->second.front());
        auto earlier = byDay_.lower_bound(day);
        if (earlier != byDay_.begin()) lo = number(std::prev(earlier)->second.back());
        return {lo, hi};
    }

    // Whether code may become the voucher of day: no voucher has it and no
    // line of another day carries it.
    std::optional<bool> freeFor(const QString& code, const QString& day) const {
        if (number(code) <= 0 || codes_.count(code)) return false;
        if (!lineCodes_.count(code)) return true;
        const auto other = gcnKaikei->scalar(
            QStringLiteral("SELECT EXISTS (SELECT 1 FROM T_SI_MEISAI WHERE CID = ? AND DENCODE = ? AND SIDAY <> ?)"),
            {gstrCID, code, day});
        if (!other) return std::nullopt;
        return other->toLongLong() == 0;
    }

    // The lowest code above above that neither a voucher nor a line carries.
    QString unusedAbove(int above) const {
        for (int n = above + 1;; ++n) {
            const QString code = FormatDenCode(n);
            if (!codes_.count(code) && !lineCodes_.count(code)) return code;
        }
    }
    QString unusedAboveAll() const {
        int top = highest_;
        for (const QString& c : lineCodes_) top = std::max(top, number(c));
        return unusedAbove(top);
    }

    void add(const QString& code, const QString& day) {
        byDay_[day].push_back(code);
        std::sort(byDay_[day].begin(), byDay_[day].end());
        codes_.insert(code);
        highest_ = std::max(highest_, number(code));
    }

    static int number(const QString& code) {
        if (code.size() != 5) return 0;
        bool ok = false;
        const int n = code.toInt(&ok);
        return ok ? n : 0;
    }

private:
    std::map<QString, std::vector<QString>> byDay_;
    std::set<QString> codes_;
    std::set<QString> lineCodes_;
    int highest_ = 0;
};

// The cash after the latest voucher dated before day, and its rate; the
// opening cash (and rate) when there is none. nullopt after a failed read.
std::optional<std::pair<Currency, double>> balanceBefore(const QString& day) {
    const auto row = gcnKaikei->queryOne(
        QStringLiteral("SELECT DAYZAN, RATE FROM T_SIWAKE WHERE CID = ? AND DENDAY < ?"
                       " ORDER BY DENDAY DESC, DENCODE DESC LIMIT 1"),
        {gstrCID, day});
    if (!row) return std::nullopt;
    if (row->size()) return std::pair{row->currency(0), row->real(1)};
    double rate = 0;
    const std::optional<Currency> opening = GetKisyuzan(rate);
    if (!opening) return std::nullopt;
    return std::pair{*opening, rate};
}

bool writeImportedDayVoucher(VoucherBook& book, const QString& code, const QString& day) {
    const auto before = balanceBefore(day);
    if (!before) return false;
    if (!writeVoucher(code, dayOf(day), dayText(platform::Clock::today()), before->first, before->second))
        return false;
    book.add(code, day);
    return true;
}

// Moves the lines of the given days that sit in no voucher of their day into
// that day's vouchers, numbered on from their highest line. The lines are
// found in one pass over the journal (each voucher looked up by its key), as
// a search per day would read the whole journal once a day.
bool moveIntoTheirDays(const QStringList& days, DayLineNumbers& numbers) {
    if (days.isEmpty()) return true;
    const QSet<QString> wanted(days.begin(), days.end());
    const auto [first, last] = std::minmax_element(days.begin(), days.end());
    const auto strays = gcnKaikei->query(
        QStringLiteral("SELECT m.SIDAY, m.DENCODE, m.DENMENO FROM T_SI_MEISAI m WHERE m.CID = ?1"
                       " AND m.SIDAY BETWEEN ?2 AND ?3 AND NOT EXISTS (SELECT 1 FROM T_SIWAKE s"
                       " WHERE s.CID = m.CID AND s.DENCODE = m.DENCODE AND s.DENDAY = m.SIDAY)"
                       " ORDER BY m.SIDAY, m.DENCODE, m.DENMENO"),
        {gstrCID, *first, *last});
    if (!strays) return false;
    for (const platform::Row& line : *strays) {
        const QString day = line.text(0);
        if (!wanted.contains(day)) continue;  // a day the import did not write
        const std::optional<DayLineNumbers::Slot> slot = numbers.next(day);
        if (!slot) return false;
        if (!gcnKaikei->exec(QStringLiteral("UPDATE T_SI_MEISAI SET DENCODE = ?, DENMENO = ?"
                                            " WHERE CID = ? AND DENCODE = ? AND DENMENO = ?"),
                             {slot->denCode, slot->denMeNo, gstrCID, line.text(1), line.text(2)}))
            return false;
    }
    return true;
}

}  // namespace

bool SettleImportedDays(const QString& kisyu, const QStringList& days, const QString& carryFrom) {
    if (!gcnKaikei) return false;
    VoucherBook book;
    if (!book.load()) return false;
    // The file's voucher code of each day: the lowest its lines carry, read
    // in one pass over the imported lines.
    const auto fileCodes = gcnKaikei->query(
        QStringLiteral("SELECT SIDAY, MIN(DENCODE) FROM T_SIMEISAI_FUKYU WHERE CID = ? GROUP BY SIDAY"), {gstrCID});
    if (!fileCodes) return false;
    std::map<QString, QString> fileCodeOf;
    for (const platform::Row& r : *fileCodes) fileCodeOf[r.text(0)] = Trim(r.text(1));
    auto fileCode = [&fileCodeOf](const QString& day) -> std::optional<QString> {
        const auto it = fileCodeOf.find(day);
        return it == fileCodeOf.end() ? QString() : it->second;
    };
    QString firstCreated;
    auto create = [&](const QString& code, const QString& day) {
        if (firstCreated.isEmpty() || day < firstCreated) firstCreated = day;
        return writeImportedDayVoucher(book, code, day);
    };

    // Each imported day without a voucher: the file's code where it is free
    // and keeps codes in the order of days, else the lowest unused code that
    // does, else (no room left between its neighbours) the lowest unused one.
    for (const QString& day : days) {
        if (book.hasDay(day) || !dayOf(day).isValid()) continue;
        const auto [lo, hi] = book.room(day);
        const std::optional<QString> wanted = fileCode(day);
        if (!wanted) return false;
        const int w = VoucherBook::number(*wanted);
        QString code;
        if (w > lo && w < hi) {
            const std::optional<bool> free = book.freeFor(*wanted, day);
            if (!free) return false;
            if (*free) code = *wanted;
        }
        if (code.isEmpty()) {
            code = book.unusedAbove(lo);
            if (VoucherBook::number(code) >= hi) code = book.unusedAboveAll();
        }
        if (!create(code, day)) return false;
    }
    // The days from the fiscal start through the last imported day that have
    // no voucher get one where a code fits between their neighbours', as
    // every day of a company has its voucher.
    const QDate end = days.isEmpty() ? QDate() : dayOf(days.back());
    for (QDate d = dayOf(kisyu); d.isValid() && end.isValid() && d <= end; d = d.addDays(1)) {
        const QString day = dayText(d);
        if (book.hasDay(day)) continue;
        const auto [lo, hi] = book.room(day);
        const QString code = book.unusedAbove(lo);
        if (VoucherBook::number(code) < hi && !create(code, day)) return false;
    }
    // Every imported day with a valid date has its voucher now.
    QStringList settled;
    for (const QString& day : days)
        if (book.hasDay(day)) settled << day;
    DayLineNumbers numbers;
    if (!moveIntoTheirDays(settled, numbers)) return false;

    // The cash carried from day to day, from the first day whose lines changed.
    QString from = carryFrom;
    if (!days.isEmpty() && (from.isEmpty() || days.front() < from)) from = days.front();
    if (!firstCreated.isEmpty() && firstCreated < from) from = firstCreated;
    const auto vouchers = gcnKaikei->query(
        QStringLiteral("SELECT DENDAY, YDAYZAN, DAYZAN FROM T_SIWAKE WHERE CID = ? AND DENDAY >= ?"
                       " ORDER BY DENDAY, DENCODE"),
        {gstrCID, from});
    const auto movements =
        gcnKaikei->query(kCashMovements, {QString::fromLatin1(chart::kCash), gstrCID, from});
    if (!vouchers || !movements) return false;
    if (vouchers->empty()) return true;
    std::map<QString, Currency> movement;
    for (const platform::Row& m : *movements) movement[m.text(0)] = m.currency(1);
    const auto start = gcnKaikei->queryOne(
        QStringLiteral("SELECT DAYZAN FROM T_SIWAKE WHERE CID = ? AND DENDAY < ? ORDER BY DENDAY DESC, DENCODE DESC"
                       " LIMIT 1"),
        {gstrCID, from});
    if (!start) return false;
    Currency cash = start->size() ? start->currency(0) : vouchers->front().currency(1);
    QString day;
    for (const platform::Row& v : *vouchers) {
        if (v.text(0) == day) continue;  // a further voucher of the same day
        day = v.text(0);
        const Currency before = cash;
        cash = before + movement[day];
        if (v.currency(1) == before && v.currency(2) == cash) continue;
        if (!gcnKaikei->exec(
                QStringLiteral("UPDATE T_SIWAKE SET YDAYZAN = ?, DAYZAN = ? WHERE CID = ? AND DENDAY = ?"),
                {QVariant::fromValue(before), QVariant::fromValue(cash), gstrCID, day}))
            return false;
    }
    return true;
}
