#include "ledger/exchange/importposting.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <map>

#include "kernel/values.h"
#include "ledger/core/chartcodes.h"
#include "ledger/core/dayvouchers.h"
#include "ledger/core/records.h"
#include "ledger/core/rowwriters.h"
#include "ledger/core/valuecheck.h"
#include "ledger/core/vouchers.h"
#include "platform/connection.h"

namespace {

const QString kDayFormat = QStringLiteral("yyyy/MM/dd");

void failWrite(const LedgerContext& ctx) {
    ctx.fail(QStringLiteral("仕訳データのアクセスにエラーが発生しました(write_Siwake_Meisai)。"));
}

JournalSide side(const QString& kocode, const QString& aicode, Currency amount) {
    JournalSide s;
    s.kocode = kocode;
    s.bukbn = QStringLiteral("00");
    s.tkbn = QStringLiteral("5");
    s.tkocode = QString::fromLatin1(chart::kNoAccount);
    s.tkinNo = amount;
    s.kin = amount;
    s.aicode = aicode;
    return s;
}

}  // namespace

// ImportPoster::State, a type of the header, holds these: they have linkage.
inline namespace importposting {

// The cash changes of one day's posted lines, still to be applied.
struct PendingCash {
    size_t index;     // the index of the day's first such line in the import
    QString day;      // the lines' date
    Currency change;  // their changes summed
};

}  // namespace importposting

namespace {

// Applies the cash changes of pending days as the per-line steps would: each
// line raises DAYZAN of its day's vouchers (and marks them registered), then
// update_yokujitu_zandaka carries the day's closing balance into every later
// day. Each carry closes the gap between a day and the next one by moving
// every later voucher, so the end state does not depend on the lines' order:
// the changes of a day are applied summed, the days in order. The vouchers from the earliest such day on
// are read once, the steps are followed on that copy, and the changed
// vouchers are written back in one statement. False (failedIndex set) where
// update_yokujitu_zandaka would have failed: no voucher on the next day
// (*uncarried then names the day whose balance has nowhere to go), or a
// failed read or write.
bool applyCash(const LedgerContext& ctx, std::vector<PendingCash>& pending, int* failedIndex,
               QString* uncarried) {
    if (pending.empty()) return true;
    const auto fail = [&](size_t index) {
        if (failedIndex) *failedIndex = int(index);
        return false;
    };
    QString from = pending.front().day;
    for (const PendingCash& p : pending) from = std::min(from, p.day);

    // The last voucher: the one with the company's highest code.
    const std::optional<int> lastCode = GetMaxSiwakeDenpyoNo(ctx);
    if (!lastCode) return fail(pending.front().index);
    SiwakeData last;
    if (GetSiwakeData(ctx, QStringLiteral("DENCODE"), FormatDenCode(*lastCode), last) != 1)
        return fail(pending.front().index);

    struct Voucher {
        QString code, day;
        Currency y, d;
        bool registered = false;
    };
    const std::optional<platform::Rows> rows = ctx.cn->query(
        QStringLiteral("SELECT DENCODE, DENDAY, YDAYZAN, DAYZAN FROM T_SIWAKE WHERE CID = ? AND DENDAY >= ?"
                       " ORDER BY DENDAY, DENCODE"),
        {ctx.cid, from});
    if (!rows) {
        failWrite(ctx);
        return fail(pending.front().index);
    }
    // The vouchers in day order, a day's in code order: a day's vouchers are
    // a run, its first the one the lookup by DENDAY finds (its lowest code),
    // and "every later day" is the run's end onwards.
    std::vector<Voucher> vouchers;
    vouchers.reserve(rows->size());
    for (const platform::Row& r : *rows) vouchers.push_back({r.text(0), r.text(1), r.currency(2), r.currency(3)});
    const auto dayBegin = [&](const QString& day) {
        return size_t(std::lower_bound(vouchers.begin(), vouchers.end(), day,
                                       [](const Voucher& v, const QString& d) { return v.day < d; }) -
                      vouchers.begin());
    };
    const auto dayEnd = [&](const QString& day) {
        return size_t(std::upper_bound(vouchers.begin(), vouchers.end(), day,
                                       [](const QString& d, const Voucher& v) { return d < v.day; }) -
                      vouchers.begin());
    };
    // What the steps add, summed over positions (a Fenwick tree): an amount
    // added at k counts for every voucher from k on. carried holds the
    // carries into later days (both balances), raised the days' own cash
    // (DAYZAN only, added at the run's start and taken off at its end).
    struct Sums {
        std::vector<Currency> tree;
        explicit Sums(size_t n) : tree(n + 1) {}
        void add(size_t k, Currency amount) {
            for (size_t i = k + 1; i < tree.size(); i += i & (~i + 1)) tree[i] = tree[i] + amount;
        }
        Currency at(size_t k) const {
            Currency sum;
            for (size_t i = k + 1; i > 0; i -= i & (~i + 1)) sum = sum + tree[i];
            return sum;
        }
    };
    Sums carried(vouchers.size()), raised(vouchers.size());
    const auto yOf = [&](size_t k) { return vouchers[k].y + carried.at(k); };
    const auto dOf = [&](size_t k) { return vouchers[k].d + carried.at(k) + raised.at(k); };
    size_t carriedFrom = vouchers.size();  // the first voucher a carry changed

    // A day whose next day has no voucher fails as its first line would.
    const PendingCash* failing = nullptr;
    for (const PendingCash& p : pending) {
        if (p.day == last.denDay) continue;
        const size_t begin = dayBegin(p.day), end = dayEnd(p.day);
        const QString next = QDate::fromString(p.day, kDayFormat).addDays(1).toString(kDayFormat);
        const size_t following = dayBegin(next);
        if ((begin == end || following == vouchers.size() || vouchers[following].day != next) &&
            (!failing || p.index < failing->index))
            failing = &p;
    }
    if (failing) {
        if (uncarried) *uncarried = failing->day;
        return fail(failing->index);
    }
    for (const PendingCash& p : pending) {
        // Every voucher of the day carries the day's balances.
        const size_t begin = dayBegin(p.day), end = dayEnd(p.day);
        raised.add(begin, p.change);
        raised.add(end, -p.change);
        for (size_t k = begin; k < end; ++k) vouchers[k].registered = true;
        if (p.day == last.denDay) continue;  // no later day
        const QString next = QDate::fromString(p.day, kDayFormat).addDays(1).toString(kDayFormat);
        const size_t following = dayBegin(next);
        const Currency shift = dOf(begin) - yOf(following);
        if (shift.isZero()) continue;
        carried.add(following, shift);
        carriedFrom = std::min(carriedFrom, following);
    }

    QJsonArray changed;
    for (size_t k = 0; k < vouchers.size(); ++k) {
        const Voucher& v = vouchers[k];
        if (!v.registered && k < carriedFrom) continue;
        changed.append(QJsonArray{v.code, QString::number(yOf(k).raw()), QString::number(dOf(k).raw()),
                                  v.registered ? 1 : 0});
    }
    pending.clear();
    if (changed.isEmpty()) return true;
    const bool ok = ctx.cn->exec(
        // Materialised, so that each changed voucher is found by its key
        // rather than the list read again for every voucher.
        QStringLiteral(
            "WITH c(code, y, d, registered) AS MATERIALIZED (SELECT value ->> 0,"
            " CAST(value ->> 1 AS INTEGER), CAST(value ->> 2 AS INTEGER), value ->> 3 FROM json_each(?))"
            " UPDATE T_SIWAKE SET YDAYZAN = c.y, DAYZAN = c.d,"
            " KESSAN = CASE WHEN c.registered = 1 THEN '1' ELSE KESSAN END"
            " FROM c WHERE T_SIWAKE.CID = ? AND T_SIWAKE.DENCODE = c.code"),
        {QString::fromUtf8(QJsonDocument(changed).toJson(QJsonDocument::Compact)), ctx.cid});
    if (!ok) {
        failWrite(ctx);
        if (failedIndex) *failedIndex = -1;
        return false;
    }
    return true;
}

}  // namespace

bool make_new_siwake_data(const LedgerContext& ctx, ImportLine& line, const QString& kisyu) {
    return CreateDayVouchersThrough(ctx, kisyu, Trim(line.date)).has_value();
}

bool write_Siwake_Meisai(const LedgerContext& ctx, ImportLine& line) {
    DayLineNumbers numbers(ctx);
    return write_Siwake_Meisai(ctx, line, numbers);
}

namespace {

// The journal line of an import line (its account not empty) in the voucher
// slot given; nullopt when the amount is no number.
std::optional<JournalLine> journalLineOf(const QString& cid, const ImportLine& line,
                                         const DayLineNumbers::Slot& slot) {
    const std::optional<Currency> parsed = Currency::parse(line.amount);
    if (!parsed) return std::nullopt;
    const Currency amount = parsed->raw() < 0 ? -*parsed : *parsed;
    const QString account = Trim(line.account);
    const QString day = Trim(line.date);
    const QString counter = Trim(line.counter);
    const bool accountOnDebit = Trim(line.direction) == u"0";
    const QString debit = accountOnDebit ? account : counter;
    const QString credit = accountOnDebit ? counter : account;
    const QString debitSub = Trim(accountOnDebit ? line.accountSub : line.counterSub);
    const QString creditSub = Trim(accountOnDebit ? line.counterSub : line.accountSub);

    JournalLine j;
    j.denCode = slot.denCode;
    j.denMeNo = slot.denMeNo;
    j.cid = cid;
    j.siDay = day;
    j.dateYm = day.left(7);
    j.sisyu = QStringLiteral("1");
    j.kr = side(debit, credit, amount);
    j.kr.hokocode = debitSub;
    j.kr.aihocode = creditSub;
    j.ks = side(credit, debit, amount);
    j.ks.hokocode = creditSub;
    j.ks.aihocode = debitSub;
    j.tekiyo = Trim(line.description);
    return j;
}

}  // namespace

bool write_Siwake_Meisai(const LedgerContext& ctx, ImportLine& line, DayLineNumbers& numbers) {
    const QString account = Trim(line.account);
    if (account.isEmpty()) return true;
    const std::optional<DayLineNumbers::Slot> slot = numbers.next(Trim(line.date));
    if (!slot) return false;
    line.voucherCode = slot->denCode;
    const std::optional<JournalLine> j = journalLineOf(ctx.cid, line, *slot);
    if (!j) {
        failWrite(ctx);
        return false;
    }
    return WriteSiMeisaiTable(ctx, *j, QStringLiteral("T_SI_MEISAI"));
}

bool update_yokujitu_zandaka(const LedgerContext& ctx, ImportLine& line) {
    const QString day = Trim(line.date);
    const std::optional<int> lastCode = GetMaxSiwakeDenpyoNo(ctx);
    if (!lastCode) return false;
    SiwakeData last;
    if (GetSiwakeData(ctx, QStringLiteral("DENCODE"), FormatDenCode(*lastCode), last) != 1) return false;
    if (day == last.denDay) return true;

    SiwakeData today;
    if (GetSiwakeData(ctx, QStringLiteral("DENDAY"), day, today) != 1) return false;
    const QString next = QDate::fromString(day, kDayFormat).addDays(1).toString(kDayFormat);
    SiwakeData following;
    if (GetSiwakeData(ctx, QStringLiteral("DENDAY"), next, following) != 1) return false;
    return UpdateSiwakeZandaka(ctx, next, today.dayZan - following.yDayZan);
}

struct ImportPoster::State {
    State(const LedgerContext& context, const QString& kisyu)
        : ctx(context),
          inserter(context, &WriteSiMeisaiTable, QStringLiteral("T_SI_MEISAI")),
          numbers(context),
          run(context, kisyu) {
        // A statement's day of more than a voucher's lines spans further
        // vouchers of that day, whatever days come after it.
        numbers.spreadEarlierDays();
    }
    // The journal lines go through one compiled statement: their values are
    // the program's own (codes, a day that has its voucher) but for the
    // description and the amount, which write() checks as the writer would.
    bool write(ImportLine& line);
    LedgerContext ctx;
    CheckedRowInserter inserter;
    std::vector<QString> texts;
    std::vector<QStringView> views;
    // The last day found to be a real day.
    QString validDay;
    // The days' vouchers and last line numbers, kept for the whole import.
    DayLineNumbers numbers;
    // The day vouchers created on the way, and the last day that has its
    // voucher already: creating vouchers through it again would add none.
    DayVoucherRun run;
    QString coveredThrough;
    // Cash changes wait until the end, summed by day; applying them together
    // gives the same balances as applying each at once. A day voucher created
    // meanwhile copies the last day's balance without the changes still
    // waiting: each change's carry into every later day
    // (update_yokujitu_zandaka) brings it level, as it does the days that were
    // there before.
    std::map<QString, PendingCash> pending;
};

bool ImportPoster::State::write(ImportLine& line) {
    if (Trim(line.account).isEmpty()) return true;
    const std::optional<DayLineNumbers::Slot> slot = numbers.next(Trim(line.date));
    if (!slot) return false;
    line.voucherCode = slot->denCode;
    const std::optional<JournalLine> j = journalLineOf(ctx.cid, line, *slot);
    const QString refusal = !j ? QStringLiteral("x")
                               : valuecheck::CheckText(j->tekiyo) + valuecheck::CheckAmountValue(j->kr.kin, line.amount);
    if (!refusal.isEmpty()) {
        // What the writer would refuse goes its way, with its message.
        if (j) return WriteSiMeisaiTable(ctx, *j, QStringLiteral("T_SI_MEISAI"));
        failWrite(ctx);
        return false;
    }
    const WriterRow row = SiMeisaiRow(*j);
    const int count = row.count();
    texts.resize(size_t(count));
    views.resize(size_t(count));
    for (int i = 1; i <= count; ++i) {
        QString& text = texts[size_t(i - 1)];
        const WriterRow::Value& v = row.value(i);
        if (const QString* t = std::get_if<QString>(&v)) text = *t;
        else if (const Currency* c = std::get_if<Currency>(&v)) text = c->toText();
        else if (const qint64* n = std::get_if<qint64>(&v)) text = QString::number(*n);
        else if (const double* r = std::get_if<double>(&v)) text = rateDecimalText(*r);
        else text.clear();
        views[size_t(i - 1)] = text;
    }
    if (inserter.insert(views.data())) return true;
    for (Outcome& o : inserter.takeFailure()) ctx.tell(std::move(o));
    return false;
}

ImportPoster::ImportPoster(const LedgerContext& ctx, const QString& kisyu)
    : d_(std::make_unique<State>(ctx, kisyu)) {}
ImportPoster::~ImportPoster() = default;

QString ImportPoster::placedCode(const QString& code) const {
    return d_->numbers.placedCode(code);
}

bool ImportPoster::post(ImportLine& line) {
    const size_t index = count_++;
    const auto fail = [&] {
        failed_ = int(index);
        return false;
    };
    const QString day = Trim(line.date);
    // (Lines come mostly in the order of days: the same day is checked once.)
    const bool validDay = day == d_->validDay || QDate::fromString(day, kDayFormat).isValid();
    if (validDay) d_->validDay = day;
    if (!validDay || d_->coveredThrough.isEmpty() || day > d_->coveredThrough) {
        if (!d_->run.through(day)) return fail();
        for (const DayVoucherRun::Created& c : d_->run.created()) d_->numbers.addNewDay(c.day, c.code, c.lines);
        d_->coveredThrough = std::max(day, d_->run.lastDay());
    }
    if (!d_->write(line)) {
        // The one failure without a message: no voucher has the line's date.
        noVoucher_ = d_->numbers.failure() == DayLineNumbers::Failure::NoVoucher;
        return fail();
    }
    if (!line.cashChange.isZero()) {
        auto [it, added] = d_->pending.try_emplace(day, PendingCash{index, day, Currency()});
        it->second.change = it->second.change + line.cashChange;
    }
    return true;
}

bool ImportPoster::finish() {
    // The further vouchers of earlier days take their codes first: the cash
    // is carried along the vouchers in the order of their codes.
    if (!d_->numbers.placeFurtherVouchers()) {
        failed_ = -1;
        return false;
    }
    std::vector<PendingCash> days;
    days.reserve(d_->pending.size());
    for (auto& [day, p] : d_->pending) days.push_back(std::move(p));
    d_->pending.clear();
    int failed = -1;
    if (!applyCash(d_->ctx, days, &failed, &uncarried_)) {
        failed_ = failed;
        return false;
    }
    return true;
}

bool PostImportLines(const LedgerContext& ctx, std::vector<ImportLine>& lines, const QString& kisyu,
                     int* failedIndex, bool* noVoucher) {
    if (failedIndex) *failedIndex = -1;
    if (noVoucher) *noVoucher = false;
    if (!ctx.cn) return false;
    platform::Transaction tx(*ctx.cn);
    if (!tx.started()) return false;
    ImportPoster poster(ctx, kisyu);
    const auto failed = [&] {
        if (failedIndex) *failedIndex = poster.failedIndex();
        if (noVoucher) *noVoucher = poster.noVoucher();
        return false;
    };
    for (ImportLine& line : lines)
        if (!poster.post(line)) return failed();
    if (!poster.finish()) return failed();
    for (ImportLine& line : lines)
        if (!line.voucherCode.isEmpty()) line.voucherCode = poster.placedCode(line.voucherCode);
    return tx.commit();
}
