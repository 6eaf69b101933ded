#include "ledger/core/vouchers.h"

#include <algorithm>
#include <charconv>

#include "kernel/values.h"
#include "ledger/core/chartcodes.h"
#include "ledger/core/records.h"
#include "platform/clock.h"
#include "platform/connection.h"

namespace {

// A code read from the database as its number: digits only (a code of any
// other form is a broken row, not a number to count on).
std::optional<int> codeNumber(const QVariant& value) {
    if (value.isNull()) return 0;
    const QString text = Trim(value.toString());
    if (text.isEmpty()) return 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
    }
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok) return std::nullopt;
    return n;
}

// The highest value of a code column as a number, nullopt on a failed read.
std::optional<int> maxCode(const LedgerContext& ctx, const QString& sql, const platform::Params& params) {
    if (!ctx.cn) return std::nullopt;
    const std::optional<QVariant> v = ctx.cn->scalar(sql, params);
    if (!v) return std::nullopt;
    return codeNumber(*v);
}

QString padded(int number, int width) {
    return QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
}

// KOCODE of the account numbered kmcode in the working chart (which holds the
// current company's chart only); empty when no account has that number. An
// empty number names no account: empty numbers mark the chart's unused slots.
std::optional<QString> accountCode(const LedgerContext& ctx, const QString& kmcode) {
    if (Trim(kmcode).isEmpty()) return QString();
    const auto v = ctx.cn->scalar(
        QStringLiteral("SELECT KOCODE FROM T_KANJO WHERE KMCODE = ? ORDER BY KOCODE LIMIT 1"), {kmcode});
    if (!v) return std::nullopt;
    return v->isNull() ? QString() : v->toString();
}

// The lowest sub-account code of an account (compared as text, "01" before
// "02"); empty when it has none.
std::optional<QString> lowestSubAccount(const LedgerContext& ctx, const QString& kocode) {
    const auto v = ctx.cn->scalar(
        QStringLiteral("SELECT MIN(HOKOCODE) AS BANGOU FROM T_HOJOKAMOKU WHERE KANKOCODE = ? AND CID = ?"),
        {kocode, ctx.cid});
    if (!v) return std::nullopt;
    return v->isNull() ? QString() : v->toString();
}

std::optional<PatternAccounts> patternAccounts(const LedgerContext& ctx, const QString& krcode,
                                               const QString& kscode) {
    const auto debit = accountCode(ctx, krcode);
    if (!debit) return std::nullopt;
    const auto debitSub = lowestSubAccount(ctx, *debit);
    if (!debitSub) return std::nullopt;
    const auto credit = accountCode(ctx, kscode);
    if (!credit) return std::nullopt;
    const auto creditSub = lowestSubAccount(ctx, *credit);
    if (!creditSub) return std::nullopt;
    return PatternAccounts{*debit, *debitSub, *credit, *creditSub};
}

}  // namespace

int GetSiwakeData(const LedgerContext& ctx, const QString& keyColumn, const QString& keyValue,
                  SiwakeData& data) {
    data = SiwakeData();
    // A column name cannot be bound: only the three key columns are accepted.
    static const QStringList keys = {QStringLiteral("DENDAY"), QStringLiteral("DENNO"),
                                     QStringLiteral("DENCODE")};
    const QString column = keyColumn.toUpper();
    if (!keys.contains(column) || !ctx.cn) return -1;
    const std::optional<platform::Row> row =
        ctx.cn->queryOne(QStringLiteral("SELECT DENCODE, DENDAY, DENNO, YDAYZAN, DAYZAN, RATE FROM T_SIWAKE"
                                        " WHERE %1 = ? AND CID = ? ORDER BY DENCODE LIMIT 1")
                             .arg(column),
                         {keyValue, ctx.cid});
    if (!row) return -1;
    if (row->size() == 0) return 0;
    data.denCode = row->text("DENCODE");
    data.denDay = row->text("DENDAY");
    data.denNo = row->text("DENNO");
    data.yDayZan = row->currency("YDAYZAN");
    data.dayZan = row->currency("DAYZAN");
    data.rate = row->real("RATE");
    return 1;
}

std::optional<int> GetMaxSiwakeDenpyoNo(const LedgerContext& ctx) {
    const std::optional<int> n =
        maxCode(ctx, QStringLiteral("SELECT MAX(DENCODE) AS BANGOU FROM T_SIWAKE WHERE CID = ?"), {ctx.cid});
    if (!n) ctx.fail(QStringLiteral("仕訳データの検索中にエラーが発生しました(GetMaxSiwakeDenpyoNo)。"));
    return n;
}

std::optional<int> GetMaxUsedDenCode(const LedgerContext& ctx) {
    const std::optional<int> n = maxCode(
        ctx,
        QStringLiteral("SELECT MAX(BANGOU) FROM (SELECT MAX(DENCODE) AS BANGOU FROM T_SIWAKE WHERE CID = ?"
                       " UNION ALL SELECT MAX(DENCODE) FROM T_SI_MEISAI WHERE CID = ?"
                       " AND DENCODE GLOB '[0-9][0-9][0-9][0-9][0-9]')"),
        {ctx.cid, ctx.cid});
    if (!n) ctx.fail(QStringLiteral("仕訳データの検索中にエラーが発生しました(GetMaxSiwakeDenpyoNo)。"));
    return n;
}

std::optional<int> GetMaxSiwakeMeisaiDenpyoNo(const LedgerContext& ctx, const QString& denCode) {
    const std::optional<int> n = maxCode(
        ctx, QStringLiteral("SELECT MAX(DENMENO) AS BANGOU FROM T_SI_MEISAI WHERE CID = ? AND DENCODE = ?"),
        {ctx.cid, denCode});
    if (!n) {
        ctx.fail(
            QStringLiteral("仕訳明細データの検索中にエラーが発生しました(GetMaxSiwakeMeisaiDenpyoNo)。"));
    }
    return n;
}

QString FormatDenCode(int number) {
    return padded(number, 5);
}

QString FormatDenMeNo(int number) {
    return padded(number, 3);
}

std::optional<VoucherRange> GetMinMaxSiwakeDenCode(const LedgerContext& ctx) {
    std::optional<platform::Row> row;
    if (ctx.cn) {
        row =
            ctx.cn->queryOne(QStringLiteral("SELECT MIN(DENCODE) AS MIN_DENCODE, MAX(DENCODE) AS MAX_DENCODE"
                                            " FROM T_SIWAKE WHERE CID = ?"),
                             {ctx.cid});
    }
    if (!row) {
        ctx.fail(QStringLiteral("仕訳伝票のアクセス中にエラーが発生しました(GetMinMaxSiwakeDenCode)。"));
        return std::nullopt;
    }
    return VoucherRange{row->text("MIN_DENCODE"), row->text("MAX_DENCODE")};
}

namespace {
// Moves both balances of every voucher of the company dated day or later by shift.
bool shiftFrom(const LedgerContext& ctx, const QString& day, Currency shift) {
    return ctx.cn->exec(QStringLiteral("UPDATE T_SIWAKE SET YDAYZAN = YDAYZAN + ?, DAYZAN = DAYZAN + ?"
                                       " WHERE CID = ? AND DENDAY >= ?"),
                        {QVariant::fromValue(shift), QVariant::fromValue(shift), ctx.cid, day});
}
}  // namespace

bool UpdateSiwakeZandaka(const LedgerContext& ctx, const QString& day, Currency amount, ZandakaMode mode) {
    const auto fail = [&] {
        ctx.fail(QStringLiteral("T_SIWAKEのアクセス中にエラーが発生しました(UpdateSiwakeZandaka)。"));
        return false;
    };
    if (!ctx.cn) return fail();
    const QString& cid = ctx.cid;
    // A new opening balance belongs to the first voucher of the period, which
    // need not be dated on its first day; a shift belongs to the day's own
    // voucher.
    const std::optional<platform::Row> first =
        ctx.cn->queryOne(mode == ZandakaMode::OpeningBalance
                             ? QStringLiteral("SELECT YDAYZAN FROM T_SIWAKE WHERE CID = ? AND DENDAY >= ?"
                                              " ORDER BY DENDAY, DENCODE LIMIT 1")
                             : QStringLiteral("SELECT YDAYZAN FROM T_SIWAKE WHERE CID = ? AND DENDAY = ?"
                                              " ORDER BY DENCODE LIMIT 1"),
                         {cid, day});
    if (!first) return fail();
    if (first->size() == 0) return true;  // no voucher to carry into

    // The new balances in checked arithmetic before anything is written: a
    // shift past what an amount holds would otherwise turn SQLite's integer
    // sum into a real, which the table refuses half way.
    try {
        const Currency shift =
            mode == ZandakaMode::OpeningBalance ? amount - first->currency("YDAYZAN") : amount;
        const std::optional<platform::Row> range = ctx.cn->queryOne(
            QStringLiteral("SELECT MIN(YDAYZAN), MAX(YDAYZAN), MIN(DAYZAN), MAX(DAYZAN) FROM T_SIWAKE"
                           " WHERE CID = ? AND DENDAY >= ?"),
            {cid, day});
        if (!range || range->size() < 4) return fail();
        for (int i = 0; i < 4; ++i) static_cast<void>(range->currency(i) + shift);
        return shiftFrom(ctx, day, shift) ? true : fail();
    } catch (const CurrencyOverflow&) {
        ctx.fail(CurrencyOverflow::message());
        return false;
    }
}

std::optional<Currency> GetKisyuzan(const LedgerContext& ctx, double& rate) {
    rate = 0;
    std::optional<platform::Row> row;
    if (ctx.cn) {
        // Without an opening-balance row of the cash account the company
        // opens at its chart's opening cash, which the books' summation
        // takes, so that the day's cash and the books start alike.
        row = ctx.cn->queryOne(
            QStringLiteral(
                "SELECT (SELECT KISYUZAN FROM T_KISYUZAN WHERE CID = ?1 AND KOCODE = ?2) AS KISYUZAN,"
                " (SELECT RATE FROM T_KISYUZAN WHERE CID = ?1 AND KOCODE = ?2) AS RATE,"
                " (SELECT KISYUZAN FROM T_KANJO WHERE KOCODE = ?2) AS CHART"),
            {ctx.cid, QString::fromLatin1(chart::kCash)});
    }
    if (!row || row->size() == 0) {
        ctx.fail(QStringLiteral("勘定科目マスタのアクセス中にエラーが発生しました(GetKisyuzan)。"));
        return std::nullopt;
    }
    if (row->isNull("KISYUZAN")) return row->isNull("CHART") ? Currency() : row->currency("CHART");
    rate = row->real("RATE");
    return row->currency("KISYUZAN");
}

std::optional<PatternAccounts> GetPatternAccounts(const LedgerContext& ctx, const platform::Row& pattern) {
    const std::optional<PatternAccounts> acc =
        ctx.cn ? patternAccounts(ctx, pattern.text("KRCODE"), pattern.text("KSCODE")) : std::nullopt;
    if (!acc) ctx.failDbAccess(QStringLiteral("SetSiwakeMeisaiData"));
    return acc;
}

namespace {

// Where a pattern's line goes: voucher denCode as stored (a code of digits in
// its five-digit form) and its highest line number. nullopt after the message.
struct PatternLinePlace {
    QString voucher;
    int lastLine = 0;
};
std::optional<PatternLinePlace> patternLinePlace(const LedgerContext& ctx, const QString& denCode) {
    if (!ctx.cn) {
        ctx.failDbAccess(QStringLiteral("SetSiwakeMeisaiData"));
        return std::nullopt;
    }
    const std::optional<int> code = codeNumber(denCode);
    const QString voucher = code && !denCode.isEmpty() ? FormatDenCode(*code) : denCode;
    const std::optional<int> lastLine = GetMaxSiwakeMeisaiDenpyoNo(ctx, voucher);
    if (!lastLine) return std::nullopt;  // its own message is told
    return PatternLinePlace{voucher, *lastLine};
}

// Inserts the pattern's zero-amount line as line lastLine + 1 of voucher.
bool writePatternLine(const LedgerContext& ctx, const platform::Row& pattern, const PatternAccounts& acc,
                      const QString& voucher, int lastLine, const QString& day, const QString& month) {
    // A line of the day's own kind (SISYU "0"), outside tax, with no amount.
    JournalLine line;
    line.denCode = voucher;
    line.denMeNo = FormatDenMeNo(lastLine + 1);
    line.cid = ctx.cid;
    line.siDay = day;
    line.dateYm = month;
    line.sisyu = QStringLiteral("0");
    auto side = [](JournalSide& s, const QString& account, const QString& sub, const QString& counter,
                   const QString& counterSub) {
        s.kocode = account;
        s.hokocode = sub;
        s.bukbn = QStringLiteral("00");
        s.tkbn = QStringLiteral("5");
        s.tkocode = QString::fromLatin1(chart::kNoAccount);
        s.aicode = counter;
        s.aihocode = counterSub;
    };
    side(line.kr, acc.debit, acc.debitSub, acc.credit, QStringLiteral("0000"));
    side(line.ks, acc.credit, acc.creditSub, acc.debit, QStringLiteral("0000"));
    line.tekiyo = pattern.text("TENAME");
    line.ptcode = pattern.text("KRCODE") + pattern.text("KSCODE");
    return WriteSiMeisaiTable(ctx, line, QStringLiteral("T_SI_MEISAI"));
}

}  // namespace

bool SetSiwakeMeisaiData(const LedgerContext& ctx, const platform::Row& pattern, const QString& denCode,
                         const QString& day, const QString& month) {
    const std::optional<PatternLinePlace> place = patternLinePlace(ctx, denCode);
    if (!place) return false;
    const std::optional<PatternAccounts> acc = GetPatternAccounts(ctx, pattern);
    if (!acc) return false;
    return writePatternLine(ctx, pattern, *acc, place->voucher, place->lastLine, day, month);
}

bool SetSiwakeMeisaiData(const LedgerContext& ctx, const platform::Row& pattern,
                         const PatternAccounts& accounts, const QString& denCode, const QString& day,
                         const QString& month) {
    const std::optional<PatternLinePlace> place = patternLinePlace(ctx, denCode);
    if (!place) return false;
    return writePatternLine(ctx, pattern, accounts, place->voucher, place->lastLine, day, month);
}

QString FullDayMessage(const QString& day) {
    return QStringLiteral(
               "仕訳明細は1伝票%1行までです。%2の伝票に空きがないため、これ以上の仕訳を登録できません。")
        .arg(kMaxVoucherLines)
        .arg(day);
}

std::optional<DayLineNumbers::Slot> DayLineNumbers::next(const QString& day) {
    failure_ = Failure::None;
    const auto told = [&]() -> std::optional<Slot> {
        failure_ = Failure::Told;
        return std::nullopt;
    };
    auto found = days_.find(day);
    if (found == days_.end()) {
        if (!ctx_.cn) return told();
        const std::optional<platform::Rows> rows = ctx_.cn->query(
            QStringLiteral("SELECT DENCODE FROM T_SIWAKE WHERE CID = ? AND DENDAY = ? ORDER BY DENCODE"),
            {ctx_.cid, day});
        if (!rows) {
            ctx_.fail(
                QStringLiteral("仕訳明細データの検索中にエラーが発生しました(GetMaxSiwakeMeisaiDenpyoNo)。"));
            return told();
        }
        if (rows->empty()) {
            // Not kept: a voucher created for the day later is to be found.
            failure_ = Failure::NoVoucher;
            return std::nullopt;
        }
        Day d;
        for (const platform::Row& r : *rows) d.codes.push_back(r.text(0));
        found = days_.emplace(day, std::move(d)).first;
    }
    Day& d = found->second;
    for (;;) {
        if (!d.last) {
            d.last = GetMaxSiwakeMeisaiDenpyoNo(ctx_, d.codes[d.current]);
            if (!d.last) return told();
        }
        if (*d.last < kMaxVoucherLines) break;
        if (d.current + 1 < d.codes.size()) {
            ++d.current;
            d.last.reset();
            continue;
        }
        if (!addVoucher(day, d)) return told();
    }
    return Slot{d.codes[d.current], FormatDenMeNo(++*d.last)};
}

void DayLineNumbers::addNewDay(const QString& day, const QString& code, int lines) {
    Day d;
    d.codes.push_back(code);
    d.last = lines;
    days_.insert_or_assign(day, std::move(d));
}

bool DayLineNumbers::addVoucher(const QString& day, Day& d) {
    const std::optional<int> highest = GetMaxSiwakeDenpyoNo(ctx_);
    const std::optional<int> used = highest ? GetMaxUsedDenCode(ctx_) : std::nullopt;
    if (!used) return false;
    const std::optional<platform::Row> latest =
        ctx_.cn->queryOne(QStringLiteral("SELECT DENDAY FROM T_SIWAKE WHERE CID = ? AND DENCODE = ?"),
                          {ctx_.cid, FormatDenCode(*highest)});
    const std::optional<platform::Row> first = ctx_.cn->queryOne(
        QStringLiteral("SELECT YDAYZAN, DAYZAN, RATE, KESSAN FROM T_SIWAKE WHERE CID = ? AND DENCODE = ?"),
        {ctx_.cid, d.codes.front()});
    if (!latest || !first || first->size() == 0) {
        ctx_.fail(
            QStringLiteral("仕訳明細データの検索中にエラーが発生しました(GetMaxSiwakeMeisaiDenpyoNo)。"));
        return false;
    }
    const bool latestDay = latest->size() != 0 && latest->text(0) == day;
    int code = std::max(*highest, *used) + 1;
    QString provisionalCode;
    if (!latestDay) {
        // The code after the day's highest, the codes above it moved up: at
        // once, or when placed (each voucher waiting moves the codes above
        // it by one, the highest included).
        const QString& back = d.codes.back();
        const auto waiting = std::find_if(provisional_.begin(), provisional_.end(),
                                          [&](const Provisional& p) { return p.code == back; });
        bool numeric = waiting != provisional_.end();
        const int after = numeric ? 0 : back.toInt(&numeric);
        if (!spreadEarlierDays_ || !numeric || (waiting == provisional_.end() && back.size() != 5) ||
            *used + int(provisional_.size()) >= 99999) {
            ctx_.fail(FullDayMessage(day));
            return false;
        }
        const std::optional<bool> free = provisionalCodesFree();
        if (!free) return false;
        if (*free) {
            Provisional p;
            p.code = QString(kProvisionalMark) + FormatDenCode(int(provisional_.size()) + 1);
            p.anchor = waiting != provisional_.end() ? waiting->anchor : after;
            p.rank = waiting != provisional_.end() ? waiting->rank + 1 : 1;
            provisionalCode = p.code;
            provisional_.push_back(std::move(p));
        }
    }
    if (!latestDay && provisionalCode.isEmpty()) {
        bool numeric = false;
        const int after = d.codes.back().toInt(&numeric);
        if (!makeRoomAfter(after)) return false;
        for (auto& [otherDay, other] : days_) {
            for (QString& c : other.codes) {
                const int n = c.size() == 5 ? c.toInt(&numeric) : 0;
                if (numeric && n > after) c = FormatDenCode(n + 1);
            }
        }
        code = after + 1;
    }
    DayVoucher v;
    v.cid = ctx_.cid;
    v.denCode = provisionalCode.isEmpty() ? FormatDenCode(code) : provisionalCode;
    v.denNo = v.denCode;
    v.denDay = day;
    v.inDay = platform::Clock::today().toString(QStringLiteral("yyyy/MM/dd"));
    v.kessan = first->text("KESSAN");
    v.yDayZan = first->currency("YDAYZAN");
    v.dayZan = first->currency("DAYZAN");
    v.rate = first->real("RATE");
    if (!WriteSiwakeTable(ctx_, v, QStringLiteral("T_SIWAKE"))) return false;
    d.codes.push_back(v.denCode);
    d.current = d.codes.size() - 1;
    d.last = 0;
    return true;
}

// Moves every five-digit code of the company above code up by one, in the
// vouchers (DENNO with DENCODE where the two are equal) and in the lines.
// Each code passes through a mark ("~" before it) so that no two keys meet
// midway. False after the message.
bool DayLineNumbers::makeRoomAfter(int code) {
    const platform::Params params{ctx_.cid, FormatDenCode(code)};
    const QString moved = QStringLiteral("printf('%05d', CAST(DENCODE AS INTEGER) + 1)");
    const QString above =
        QStringLiteral(" WHERE CID = ?1 AND DENCODE > ?2 AND DENCODE GLOB '[0-9][0-9][0-9][0-9][0-9]'");
    const QString marked = QStringLiteral(
        " SET DENCODE = substr(DENCODE, 2) WHERE CID = ?1 AND DENCODE >= '~' AND DENCODE < '~~'");
    platform::Connection& cn = *ctx_.cn;
    const bool ok =
        cn.exec(QStringLiteral("UPDATE T_SIWAKE SET DENCODE = '~' || %1, DENNO = CASE WHEN DENNO = DENCODE"
                               " THEN %1 ELSE DENNO END")
                        .arg(moved) +
                    above,
                params) &&
        cn.exec(QStringLiteral("UPDATE T_SI_MEISAI SET DENCODE = '~' || %1").arg(moved) + above, params) &&
        cn.exec(QStringLiteral("UPDATE T_SIWAKE") + marked, {ctx_.cid}) &&
        cn.exec(QStringLiteral("UPDATE T_SI_MEISAI") + marked, {ctx_.cid});
    if (!ok) ctx_.failDbAccess(QStringLiteral("GetMaxSiwakeMeisaiDenpyoNo"));
    return ok;
}

std::optional<bool> DayLineNumbers::provisionalCodesFree() {
    if (provisionalFree_) return provisionalFree_;
    const QString mark(kProvisionalMark);
    const QString end(QChar(kProvisionalMark + 1));
    const std::optional<QVariant> any = ctx_.cn->scalar(
        QStringLiteral(
            "SELECT EXISTS (SELECT 1 FROM T_SIWAKE WHERE CID = ?1 AND DENCODE >= ?2 AND DENCODE < ?3)"
            " OR EXISTS (SELECT 1 FROM T_SI_MEISAI WHERE CID = ?1 AND DENCODE >= ?2 AND DENCODE < ?3)"),
        {ctx_.cid, mark, end});
    if (!any) {
        ctx_.failDbAccess(QStringLiteral("GetMaxSiwakeMeisaiDenpyoNo"));
        return std::nullopt;
    }
    provisionalFree_ = any->toLongLong() == 0;
    return provisionalFree_;
}

int DayLineNumbers::movedBy(int code) const {
    return int(std::lower_bound(anchors_.begin(), anchors_.end(), code) - anchors_.begin());
}

bool DayLineNumbers::placeFurtherVouchers() {
    if (provisional_.empty()) return true;
    anchors_.clear();
    placed_.clear();
    for (const Provisional& p : provisional_) anchors_.push_back(p.anchor);
    std::sort(anchors_.begin(), anchors_.end());
    const auto failed = [&] {
        ctx_.failDbAccess(QStringLiteral("GetMaxSiwakeMeisaiDenpyoNo"));
        return false;
    };
    platform::Connection& cn = *ctx_.cn;
    // Every five-digit code above the lowest anchor, of vouchers and of
    // lines, highest first: each moves up by the vouchers anchored below it,
    // into a place that the codes above it have left, so that no two keys
    // meet and each row is written once.
    const std::optional<platform::Rows> codes =
        cn.query(QStringLiteral("SELECT DENCODE FROM T_SIWAKE WHERE CID = ?1 AND DENCODE > ?2"
                                " AND DENCODE GLOB '[0-9][0-9][0-9][0-9][0-9]'"
                                " UNION SELECT DENCODE FROM T_SI_MEISAI WHERE CID = ?1 AND DENCODE > ?2"
                                " AND DENCODE GLOB '[0-9][0-9][0-9][0-9][0-9]' ORDER BY 1 DESC"),
                 {ctx_.cid, FormatDenCode(anchors_.front())});
    if (!codes) return failed();
    // DENNO moves with its code where the two are equal; one that its code
    // reaches on the way (a number between the two) then moves with it.
    const QString moveVoucher = QStringLiteral(
        "UPDATE T_SIWAKE SET DENCODE = ?3, DENNO = CASE WHEN DENNO GLOB '[0-9][0-9][0-9][0-9][0-9]'"
        " AND DENNO >= DENCODE AND CAST(DENNO AS INTEGER) <= ?4 THEN ?3 ELSE DENNO END"
        " WHERE CID = ?1 AND DENCODE = ?2");
    const QString moveLines =
        QStringLiteral("UPDATE T_SI_MEISAI SET DENCODE = ?3 WHERE CID = ?1 AND DENCODE = ?2");
    for (const platform::Row& r : *codes) {
        const QString from = r.text(0);
        const int number = from.toInt();
        const int to = number + movedBy(number);
        const QString toCode = FormatDenCode(to);
        if (!cn.exec(moveVoucher, {ctx_.cid, from, toCode, to}) ||
            !cn.exec(moveLines, {ctx_.cid, from, toCode}))
            return failed();
    }
    // The further vouchers after their anchors, in the places left free.
    for (const Provisional& p : provisional_) {
        const QString toCode = FormatDenCode(p.anchor + movedBy(p.anchor) + p.rank);
        if (!cn.exec(QStringLiteral(
                         "UPDATE T_SIWAKE SET DENCODE = ?3, DENNO = ?3 WHERE CID = ?1 AND DENCODE = ?2"),
                     {ctx_.cid, p.code, toCode}) ||
            !cn.exec(moveLines, {ctx_.cid, p.code, toCode}))
            return failed();
        placed_.emplace(p.code, toCode);
    }
    for (auto& [day, d] : days_)
        for (QString& c : d.codes) c = placedCode(c);
    provisional_.clear();
    return true;
}

QString DayLineNumbers::placedCode(const QString& code) const {
    if (const auto found = placed_.find(code); found != placed_.end()) return found->second;
    if (anchors_.empty() || code.size() != 5) return code;
    for (const QChar c : code)
        if (c < u'0' || c > u'9') return code;
    const int number = code.toInt();
    const int by = movedBy(number);
    return by == 0 ? code : FormatDenCode(number + by);
}

QString RateText(double rate) {
    return rateDecimalText(rate);
}
