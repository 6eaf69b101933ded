#include "ledger/books/ledgerbooks.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kernel/dates.h"
#include "kernel/values.h"
#include "ledger/books/worktables.h"
#include "ledger/core/chartcodes.h"
#include "ledger/core/period.h"
#include "ledger/summation/msum.h"
#include "ledger/summation/sumguard.h"
#include "platform/connection.h"
#include "platform/threads.h"

// GeneralLedgerBook::Data and Rows::Cursor, types of the header, hold the
// types of this namespace: they have linkage.
inline namespace generalledger {

// Voucher numbers as the books print them, without their leading zeros.
#define PRINT_VNO(col) "CAST(CAST(" col " AS INTEGER) AS TEXT)"

// ---------------------------------------------------------------- general ledger
//
// The general ledger is put together here from a few set reads rather than by
// one INSERT ... SELECT with a window sum: for a year of 100,000 lines SQLite
// spends more than half a second sorting and buffering the 200,000 wide rows
// for the window, while ordering the lines and carrying the balances here
// takes a few tens of milliseconds. SQL still does the selecting (accounts of
// the range with their brought-forward balances, the vouchers, the lines, the
// counter accounts' and sub-accounts' names); this code orders the sides,
// carries the balances and writes the rows, fifty to an insert.

// Parameters of the reads: ?1 company, ?2 opening month "yyyy/00", ?3 first
// month, ?4 last month, ?5 and ?6 the account-number bounds.
//
// The posting accounts of the range with their balance at the end of the
// month before the first month, in the order their rows are written, which
// is the order the book prints them in: by account number as written into
// the rows (trimmed), accounts sharing a number in descending internal code.
const char* const kLedgerAccounts = R"SQL(
SELECT A.KOCODE, trim(COALESCE(A.KMCODE, ''), ' '), trim(COALESCE(A.KANNAME, ''), ' '), A.TAIKBN = '0',
       COALESCE((SELECT CASE WHEN A.TAIKBN = '0' THEN T.KRRUI - T.KSRUI ELSE T.KSRUI - T.KRRUI END
                 FROM T_TUKIKAN T
                 WHERE T.CID = ?1 AND T.KANKOCODE = A.KOCODE AND T.DATEYM >= ?2 AND T.DATEYM < ?3
                 ORDER BY T.DATEYM DESC LIMIT 1), 0)
FROM T_KANJO A
WHERE A.KMCODE BETWEEN ?5 AND ?6 AND A.KMCODE NOT IN ('202', '258') AND A.SYORIKBN = '0'
ORDER BY trim(COALESCE(A.KMCODE, ''), ' '), 999 - CAST(A.KOCODE AS INTEGER)
)SQL";

// The company's vouchers: code, number as stored and as printed.
const char* const kLedgerVouchers = R"SQL(
SELECT DENCODE, DENNO, )SQL" PRINT_VNO("DENNO") R"SQL( FROM T_SIWAKE WHERE CID = ?
)SQL";

// The company's journal lines of the months: voucher code, day, line number,
// description, and per side the account, the amount plus tax and the counter
// account and sub-account. Lines without their voucher, and lines outside the
// account range, are passed over while reading: a lookup there costs less
// than a join or a test per line in SQL.
// %1 is empty or NOT INDEXED (see ledgerLinesSql).
const char* const kLedgerLines = R"SQL(
SELECT DENCODE, SIDAY, DENMENO, TEKIYO, KRKOCODE, KRKIN + KRTKIN, KRAICODE, KRAIHOCODE,
       KSKOCODE, KSKIN + KSTKIN, KSAICODE, KSAIHOCODE
FROM T_SI_MEISAI %1
WHERE CID = ?1 AND DATEYM BETWEEN ?3 AND ?4
)SQL";

// The read of the months' lines. Through the month index SQLite visits the
// lines of a month in account order, a table page per line; one pass over
// the whole table reads each page once and is about three times faster per
// line. The pass is taken when the months hold at least a third of the
// table's lines (counted on the month index, which holds no more than the
// keys, and only up to that third; the highest rowid stands for the table's
// size).
QString ledgerLinesSql(platform::Connection& cn, const platform::Params& params) {
    const auto highest = cn.scalar(QStringLiteral("SELECT MAX(rowid) FROM T_SI_MEISAI"));
    const qint64 third = highest ? (highest->toLongLong() + 2) / 3 : 0;
    const auto inMonths = cn.scalar(
        QStringLiteral(
            "SELECT COUNT(*) FROM (SELECT 1 FROM T_SI_MEISAI WHERE CID = ? AND DATEYM BETWEEN ? AND ?"
            " LIMIT ?)"),
        {params.value(0), params.value(2), params.value(3), third});
    const bool pass = inMonths && highest && inMonths->toLongLong() * 3 >= highest->toLongLong();
    return QString::fromUtf8(kLedgerLines).arg(pass ? QStringLiteral("NOT INDEXED") : QString());
}

// The same lines a part at a time (GeneralLedgerBook::Reader): a block of
// the table's rowids (?5 to ?6) in one pass, or a block of one month's lines
// by their rowids (?5, a JSON array), found through the month index.
const char* const kLedgerLinesBlock = R"SQL(
SELECT DENCODE, SIDAY, DENMENO, TEKIYO, KRKOCODE, KRKIN + KRTKIN, KRAICODE, KRAIHOCODE,
       KSKOCODE, KSKIN + KSTKIN, KSAICODE, KSAIHOCODE
FROM T_SI_MEISAI NOT INDEXED
WHERE rowid BETWEEN ?5 AND ?6 AND CID = ?1 AND DATEYM BETWEEN ?3 AND ?4
)SQL";
const char* const kLedgerLinesMonth = R"SQL(
SELECT DENCODE, SIDAY, DENMENO, TEKIYO, KRKOCODE, KRKIN + KRTKIN, KRAICODE, KRAIHOCODE,
       KSKOCODE, KSKIN + KSTKIN, KSAICODE, KSAIHOCODE
FROM T_SI_MEISAI
WHERE rowid IN (SELECT value FROM json_each(?5)) AND CID = ?1 AND DATEYM BETWEEN ?3 AND ?4
)SQL";
// The rowids of one month's lines (?2), in the table's order.
const char* const kLedgerMonthRowids = R"SQL(
SELECT rowid FROM T_SI_MEISAI WHERE CID = ?1 AND DATEYM = ?2 ORDER BY rowid
)SQL";
// The first month of the range from ?2 on (%1 ">=") or after it (%1 ">"):
// ?1 company, ?3 the range's last month.
const char* const kLedgerNextMonth = R"SQL(
SELECT DATEYM FROM T_SI_MEISAI WHERE CID = ?1 AND DATEYM %1 ?2 AND DATEYM <= ?3
ORDER BY DATEYM LIMIT 1
)SQL";

// What a row shows of its counter: every account, and the company's
// sub-accounts.
const char* const kCounterAccounts = R"SQL(
SELECT KOCODE, trim(COALESCE(KMCODE, ''), ' '), trim(COALESCE(KANNAME, ''), ' ') FROM T_KANJO
)SQL";
const char* const kCounterSubAccounts = R"SQL(
SELECT KANKOCODE, HOKOCODE, trim(COALESCE(HOCODE, ''), ' '), trim(COALESCE(HONAME, ''), ' ')
FROM T_HOJOKAMOKU WHERE CID = ?
)SQL";

// A text column as read, NULL kept apart from '' because SQL orders NULL
// before any text and prints it as NULL.
struct Text {
    std::string bytes;
    bool null = true;
};

// The same without a copy, valid until the statement moves on.
struct TextView {
    std::string_view bytes;
    bool null = true;
};

TextView viewAt(const platform::Statement& st, int col) {
    const platform::Statement::Cell c = st.cell(col);
    if (c.kind == platform::Statement::Kind::Null) return {};
    return {std::string_view(c.bytes.data(), size_t(c.bytes.size())), false};
}

Text textAt(const platform::Statement& st, int col) {
    const TextView v = viewAt(st, col);
    return {std::string(v.bytes), v.null};
}

std::string_view trimBlanks(std::string_view s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// "yyyy/mm/dd" as the books print it, "yy.mm.dd" (days are stored in ASCII).
Text printedDay(const TextView& day) {
    if (day.null) return {};
    const auto part = [&](size_t pos) {
        return pos < day.bytes.size() ? std::string(day.bytes.substr(pos, 2)) : std::string();
    };
    return {part(2) + '.' + part(5) + '.' + part(8), false};
}

// Hash maps and sets keyed by text that are also searched with the bytes of a
// cell, without a copy of them.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
template <class T>
using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

// The descriptions of the lines, each kept once: a year repeats the same few
// descriptions, and a lookup costs less than a copy per line.
class Descriptions {
public:
    const std::string* of(std::string_view text) {
        const auto it = set_.find(text);
        if (it != set_.end()) return &*it;
        return &*set_.emplace(text).first;
    }

private:
    std::unordered_set<std::string, TextHash, std::equal_to<>> set_;  // nodes stay put
};

// The printed days by their id in the days' TextOrder (0, NULL, first).
class PrintedDays {
public:
    PrintedDays() : days_(1) {}
    // Called with each id as it is handed out: new ids come in turn.
    void note(int id, const TextView& day) {
        if (size_t(id) == days_.size()) days_.push_back(printedDay(day));
    }
    const Text& at(int id) const { return days_[size_t(id)]; }

private:
    std::vector<Text> days_;
};

// Gives each distinct text of a sort column a small number while the lines
// are read, so that the lines are ordered by numbers rather than by texts:
// number(id) is the text's place in SQL's order (NULL first).
class TextOrder {
public:
    int id(const TextView& t) {
        if (t.null) return 0;
        if (const auto it = ids_.find(t.bytes); it != ids_.end()) return it->second;
        const auto it = ids_.emplace(std::string(t.bytes), int(texts_.size()) + 1).first;
        texts_.push_back(&it->first);
        return it->second;
    }
    int id(const Text& t) { return id(TextView{t.bytes, t.null}); }
    const std::string& text(int id) const { return *texts_[size_t(id - 1)]; }

    // Numbers the texts in order; after this, id() must not be called.
    void settle() {
        std::vector<int> byText(texts_.size());
        for (size_t i = 0; i < byText.size(); ++i) byText[i] = int(i);
        std::sort(byText.begin(), byText.end(),
                  [&](int a, int b) { return *texts_[size_t(a)] < *texts_[size_t(b)]; });
        places_.assign(texts_.size() + 1, 0);
        for (size_t place = 0; place < byText.size(); ++place)
            places_[size_t(byText[place]) + 1] = quint32(place + 1);
    }
    quint32 number(int id) const { return places_[size_t(id)]; }

private:
    TextMap<int> ids_;
    std::vector<const std::string*> texts_;  // by id - 1 (node keys stay put)
    std::vector<quint32> places_;            // by id, 0 for NULL
};

// What a side prints of its counter account and sub-account.
struct Counter {
    std::string code, name, subCode, subName;
};

struct LedgerAccountRows {
    std::string ko, km, name;
    bool debitNormal = true;
    Currency broughtForward;
    std::vector<std::pair<int, int>> sides;  // line index, side (0 debit, 1 credit)
};

// A voucher: its number's place in the order, and the number as printed.
struct LedgerVoucher {
    int number = 0;  // id in LedgerLines::voucherNumbers
    Text printed;
};

struct LedgerLine {
    int day = 0, lineNo = 0;  // ids in the TextOrder of their column
    const LedgerVoucher* voucher = nullptr;
    const std::string* tekiyo = nullptr;  // trimmed, kept in LedgerLines::descriptions
    Currency amount[2];                   // debit and credit, each with its tax
    int account[2] = {-1, -1};  // index into the accounts of the range, -1 outside it
    const Counter* counter[2] = {nullptr, nullptr};
};

// The lines of the range and the order of their sort columns.
struct LedgerLines {
    // In blocks: read a part at a time, a year's lines never move (a
    // vector doubling past half a million lines copied and touched a
    // hundred megabytes in one step).
    std::deque<LedgerLine> lines;
    TextMap<LedgerVoucher> vouchers;  // by voucher code
    TextOrder days, voucherNumbers, lineNos;
    PrintedDays printedDays;
    Descriptions descriptions;
};

// Counter names by account and sub-account, resolved once per pair.
class Counters {
public:
    bool read(platform::Connection& cn, const QString& cid) {
        platform::Statement accounts(cn, QString::fromUtf8(kCounterAccounts));
        while (accounts.next())
            accounts_[textAt(accounts, 0).bytes] = {textAt(accounts, 1).bytes, textAt(accounts, 2).bytes};
        if (!accounts.error().ok()) return false;
        platform::Statement subs(cn, QString::fromUtf8(kCounterSubAccounts));
        subs.bind(1, cid);
        while (subs.next())
            subs_[std::string(key(viewAt(subs, 0), viewAt(subs, 1)))] = {textAt(subs, 2).bytes,
                                                                           textAt(subs, 3).bytes};
        return subs.error().ok();
    }

    // The counter account's number and name when the account exists (else
    // its internal code as written), and the sub-account's code and name
    // when the company has it (else empty).
    const Counter* find(const TextView& account, const TextView& sub) {
        const std::string_view k = key(account, sub);
        auto it = resolved_.find(k);
        if (it != resolved_.end()) return &it->second;
        Counter c;
        const auto a = account.null ? accounts_.end() : accounts_.find(account.bytes);
        if (a != accounts_.end()) {
            c.code = a->second.first;
            c.name = a->second.second;
        } else {
            c.code = std::string(account.bytes);
        }
        const auto s = subs_.find(k);
        if (s != subs_.end()) {
            c.subCode = s->second.first;
            c.subName = s->second.second;
        }
        return &resolved_.emplace(std::string(k), std::move(c)).first->second;
    }

private:
    // The key of an account and sub-account, valid until the next call. NULL
    // never matches, so it gets a key no text can have.
    std::string_view key(const TextView& account, const TextView& sub) {
        key_.clear();
        if (account.null || sub.null) {
            key_ += '\0';
            key_ += account.bytes;
        } else {
            key_ += account.bytes;
            key_ += '\x1f';
            key_ += sub.bytes;
        }
        return key_;
    }

    TextMap<std::pair<std::string, std::string>> accounts_, subs_;
    TextMap<Counter> resolved_;
    std::string key_;
};

bool readLedgerAccounts(platform::Connection& cn, const platform::Params& params,
                        std::vector<LedgerAccountRows>& accounts, TextMap<int>& byCode) {
    platform::Statement st(cn, QString::fromUtf8(kLedgerAccounts));
    st.bindAll(params);
    while (st.next()) {
        LedgerAccountRows a;
        a.ko = textAt(st, 0).bytes;
        a.km = textAt(st, 1).bytes;
        a.name = textAt(st, 2).bytes;
        a.debitNormal = st.cell(3).integer != 0;
        a.broughtForward = Currency::fromRaw(st.cell(4).integer);
        byCode.emplace(a.ko, int(accounts.size()));
        accounts.push_back(std::move(a));
    }
    return st.error().ok();
}

template <class Lines>
bool readLedgerVouchers(platform::Connection& cn, const QString& cid, Lines& out) {
    platform::Statement st(cn, QString::fromUtf8(kLedgerVouchers));
    st.bind(1, cid);
    while (st.next())
        out.vouchers[textAt(st, 0).bytes] = {out.voucherNumbers.id(textAt(st, 1)), textAt(st, 2)};
    return st.error().ok();
}

// The columns both ledgers read alike from a line (voucher code, day, line
// number, description): false when the line's voucher is not among the
// range's vouchers, and the line is skipped.
template <class Lines, class Line>
bool readLineHead(const platform::Statement& st, Lines& lines, Line& l) {
    const auto voucher = lines.vouchers.find(viewAt(st, 0).bytes);
    if (voucher == lines.vouchers.end()) return false;
    l.voucher = &voucher->second;
    const TextView day = viewAt(st, 1);
    l.day = lines.days.id(day);
    lines.printedDays.note(l.day, day);
    l.lineNo = lines.lineNos.id(viewAt(st, 2));
    l.tekiyo = lines.descriptions.of(trimBlanks(viewAt(st, 3).bytes));
    return true;
}

bool readLedgerLinesOf(platform::Statement& st, const TextMap<int>& accountIndex, Counters& counters,
                       LedgerLines& out);

bool readLedgerLines(platform::Connection& cn, const platform::Params& params,
                     const TextMap<int>& accountIndex, Counters& counters, LedgerLines& out) {
    platform::Statement st(cn, ledgerLinesSql(cn, params));
    st.bindAll(params.mid(0, 4));  // the account range is tested while reading
    return readLedgerLinesOf(st, accountIndex, counters, out);
}

// The lines a statement of the kLedgerLines columns gives.
bool readLedgerLinesOf(platform::Statement& st, const TextMap<int>& accountIndex, Counters& counters,
                       LedgerLines& out) {
    const auto indexOf = [&](int col) {
        const platform::Statement::Cell c = st.cell(col);
        if (c.kind != platform::Statement::Kind::Text) return -1;
        const auto it = accountIndex.find(std::string_view(c.bytes.data(), size_t(c.bytes.size())));
        return it == accountIndex.end() ? -1 : it->second;
    };
    while (st.next()) {
        LedgerLine l;
        l.account[0] = indexOf(4);
        l.account[1] = indexOf(8);
        if (l.account[0] < 0 && l.account[1] < 0) continue;
        if (!readLineHead(st, out, l)) continue;
        for (int side = 0; side < 2; ++side) {
            if (l.account[side] < 0) continue;
            const int col = 4 + 4 * side;
            l.amount[side] = Currency::fromRaw(st.cell(col + 1).integer);
            l.counter[side] = counters.find(viewAt(st, col + 2), viewAt(st, col + 3));
        }
        out.lines.push_back(std::move(l));
    }
    return st.error().ok();
}

// Hands each account its sides in the ledger's order: date, voucher number,
// line number, then the debit side before the credit side.
void sortSidesIntoAccounts(LedgerLines& in, std::vector<LedgerAccountRows>& accounts) {
    in.days.settle();
    in.voucherNumbers.settle();
    in.lineNos.settle();
    struct Key {
        quint32 day, voucher, lineNo;
        int line;
    };
    std::vector<Key> order;
    order.reserve(in.lines.size());
    for (size_t i = 0; i < in.lines.size(); ++i) {
        const LedgerLine& l = in.lines[i];
        order.push_back({in.days.number(l.day), in.voucherNumbers.number(l.voucher->number),
                         in.lineNos.number(l.lineNo), int(i)});
    }
    std::sort(order.begin(), order.end(), [](const Key& a, const Key& b) {
        return std::tie(a.day, a.voucher, a.lineNo) < std::tie(b.day, b.voucher, b.lineNo);
    });
    for (const Key& k : order)
        for (int side = 0; side < 2; ++side)
            if (const int a = in.lines[size_t(k.line)].account[side]; a >= 0)
                accounts[size_t(a)].sides.push_back({k.line, side});
}

// One row of T_SKANMT_OUT, pointing at texts that outlive the insert.
struct LedgerRow {
    const LedgerAccountRows* account;
    const Text* day;
    const Text* voucher;
    const std::string* lineNo;
    int jun;
    const Counter* counter;
    const std::string* tekiyo;
    Currency debit, credit, balance;
};

// Binds a text that may be NULL.
void bindText(platform::Statement& st, int pos, const Text& t) {
    if (t.null)
        st.bind(pos, QVariant());
    else
        st.bindUtf8(pos, QByteArrayView(t.bytes.data(), qsizetype(t.bytes.size())));
}

// Writes rows into a work table through an insert of kRows rows at a time,
// which saves most of the cost of running one statement per row; the last
// few go one by one. bind binds a row's columns after position base.
template <class Row>
class BatchInsert {
public:
    using Bind = void (*)(platform::Statement&, int base, const Row&);

    // into: the table and its column list; columns: their number; through cn.
    BatchInsert(const QString& into, int columns, Bind bind, platform::Connection& cn)
        : into_(into), columns_(columns), bind_(bind), cn_(cn), many_(cn_, insert(kRows)) {}

    bool add(const Row& row) {
        pending_[count_++] = row;
        if (count_ < kRows) return true;
        count_ = 0;
        return run(many_, kRows);
    }
    bool finish() {
        const int n = std::exchange(count_, 0);
        platform::Statement one(cn_, insert(1));
        for (int i = 0; i < n; ++i) {
            pending_[0] = pending_[i];
            if (!run(one, 1)) return false;
        }
        return true;
    }

private:
    static constexpr int kRows = 50;

    QString insert(int rows) const {
        QString group = QStringLiteral("(?");
        for (int c = 1; c < columns_; ++c) group += QStringLiteral(",?");
        group += QLatin1Char(')');
        QString sql = QStringLiteral("INSERT INTO ") + into_ + QStringLiteral(" VALUES ") + group;
        for (int i = 1; i < rows; ++i) sql += QLatin1Char(',') + group;
        return sql;
    }

    bool run(platform::Statement& st, int n) {
        for (int i = 0; i < n; ++i) bind_(st, columns_ * i, pending_[i]);
        const bool ok = st.exec();
        st.reset();
        return ok;
    }

    QString into_;
    int columns_;
    Bind bind_;
    platform::Connection& cn_;
    platform::Statement many_;
    Row pending_[kRows] = {};
    int count_ = 0;
};

// Binds a row of T_SKANMT_OUT.
void bindLedgerRow(platform::Statement& st, int base, const LedgerRow& r) {
    const auto text = [&](int pos, const std::string& s) {
        st.bindUtf8(base + pos, QByteArrayView(s.data(), qsizetype(s.size())));
    };
    text(1, r.account->ko);
    bindText(st, base + 2, *r.day);
    bindText(st, base + 3, *r.voucher);
    text(4, *r.lineNo);
    st.bindInteger(base + 5, r.jun);
    text(6, r.account->km);
    text(7, r.account->name);
    text(8, r.counter->code);
    text(9, r.counter->subCode);
    text(10, r.counter->name);
    text(11, r.counter->subName);
    text(12, *r.tekiyo);
    st.bindInteger(base + 13, r.debit.raw()).bindInteger(base + 14, r.credit.raw());
    st.bindInteger(base + 15, r.balance.raw());
}

// The general ledger's rows in the book's order: each listed account's
// brought-forward row and then its sides with the running balance
// (debit-normal accounts add debits, the others credits).
class LedgerRowCursor {
public:
    LedgerRowCursor(const LedgerLines& in, const std::vector<LedgerAccountRows>& accounts)
        : in_(in), accounts_(accounts) {}

    // The next row; false after the last. Throws CurrencyOverflow when a
    // running balance cannot be held.
    bool next() {
        static const Text broughtForwardDay{"00.01.01", false}, zero{"0", false};
        static const std::string broughtForwardText("繰越残高");
        static const Counter noCounter{"0", "", "", ""};
        if (started_ && account_ < accounts_.size() && side_ < accounts_[account_].sides.size()) {
            const LedgerAccountRows& a = accounts_[account_];
            const auto [i, side] = a.sides[side_++];
            const LedgerLine& l = in_.lines[size_t(i)];
            const Currency debit = side == 0 ? l.amount[0] : Currency();
            const Currency credit = side == 1 ? l.amount[1] : Currency();
            balance_ += a.debitNormal ? debit - credit : credit - debit;
            row_ = {&a, &in_.printedDays.at(l.day), &l.voucher->printed, &in_.lineNos.text(l.lineNo), side,
                    l.counter[side], l.tekiyo, debit, credit, balance_};
            return true;
        }
        // The next listed account, from its brought-forward row.
        if (started_) ++account_;
        started_ = true;
        while (account_ < accounts_.size() && accounts_[account_].broughtForward.isZero() &&
               accounts_[account_].sides.empty())
            ++account_;
        if (account_ >= accounts_.size()) return false;
        const LedgerAccountRows& a = accounts_[account_];
        side_ = 0;
        balance_ = a.broughtForward;
        row_ = {&a, &broughtForwardDay, &zero, &zero.bytes, 0, &noCounter, &broughtForwardText,
                Currency(), Currency(), balance_};
        return true;
    }
    const LedgerRow& row() const { return row_; }

private:
    const LedgerLines& in_;
    const std::vector<LedgerAccountRows>& accounts_;
    size_t account_ = 0, side_ = 0;
    bool started_ = false;
    Currency balance_;
    LedgerRow row_{};
};

// Writes the rows into T_SKANMT_OUT through cn; stops, false, once *stop is
// set.
bool writeLedgerRows(const LedgerLines& in, const std::vector<LedgerAccountRows>& accounts,
                     platform::Connection& cn, const std::atomic<bool>* stop = nullptr) {
    BatchInsert<LedgerRow> writer(
        QStringLiteral("T_SKANMT_OUT (KANKOCODE, SIDAY, DENNO, DENMENO, JUN, KMCODE, KMNAME,"
                       " AICODE, AIHOCODE, AINAME, AIHONAME, TEKIYO, KRKIN, KSKIN, ZAN)"),
        15, &bindLedgerRow, cn);
    qint64 n = 0;
    for (LedgerRowCursor rows(in, accounts); rows.next();) {
        if (stop && (++n & 1023) == 0 && stop->load(std::memory_order_relaxed)) return false;
        if (!writer.add(rows.row())) return false;
    }
    return writer.finish();
}

}  // namespace generalledger

// The general ledger of a range, read and put in order; lines point into
// the counters and vouchers, so the data stays where it was made.
struct GeneralLedgerBook::Data {
    bool read(platform::Connection& cn, const platform::Params& params) {
        const QString cid = params.value(0).toString();
        if (!readLedgerAccounts(cn, params, accounts, accountIndex) || !counters.read(cn, cid) ||
            !readLedgerVouchers(cn, cid, lines) ||
            !readLedgerLines(cn, params, accountIndex, counters, lines))
            return false;
        sortSidesIntoAccounts(lines, accounts);
        return true;
    }

    std::vector<LedgerAccountRows> accounts;
    TextMap<int> accountIndex;
    Counters counters;
    LedgerLines lines;
};

inline namespace generalledger {

// ---------------------------------------------------------------- first rows
//
// The first rows of the general ledger before the year is read: each listed
// account's rows a month at a time, through the summation's month-and-account
// indexes, as far as they are asked for. A preview cuts its first page from
// them at once; the whole year's read then takes over (GeneralLedgerBook::
// Rows::continueIn), after checking that it begins with the same rows.

// The first month of the range holding lines at or after ?2 (%1 ">=") or
// after it (%1 ">"): ?1 company, ?3 the range's last month. One lower bound
// only, so that SQL starts the month index there.
const char* const kFirstRowsNextMonth = R"SQL(
SELECT DATEYM FROM T_SI_MEISAI WHERE CID = ?1 AND DATEYM %1 ?2 AND DATEYM <= ?3
ORDER BY DATEYM LIMIT 1
)SQL";

// The lines of one month posting to one account on either side, with their
// voucher's number as stored and as printed, in the book's order (date,
// voucher number, line number; SQL orders NULL first and texts by their
// bytes, as the book does), a slice at a time: ?1 company, ?2 month, ?3 the
// account's internal code, ?4 and ?5 the slice's size and start. A month of
// a busy account holds tens of thousands of lines, of which a page shows a
// few tens: SQL keeps only the slice while ordering them.
const char* const kFirstRowsLines = R"SQL(
SELECT M.SIDAY, S.DENNO, )SQL" PRINT_VNO("S.DENNO") R"SQL(, M.DENMENO, M.TEKIYO,
       M.KRKOCODE, M.KRKIN + M.KRTKIN, M.KRAICODE, M.KRAIHOCODE,
       M.KSKOCODE, M.KSKIN + M.KSTKIN, M.KSAICODE, M.KSAIHOCODE
FROM T_SI_MEISAI M JOIN T_SIWAKE S ON S.CID = ?1 AND S.DENCODE = M.DENCODE
WHERE M.rowid IN (SELECT rowid FROM T_SI_MEISAI INDEXED BY T_SI_MEISAI_MSUM_DEBIT
                  WHERE CID = ?1 AND DATEYM = ?2 AND KRKOCODE = ?3
                  UNION ALL
                  SELECT rowid FROM T_SI_MEISAI INDEXED BY T_SI_MEISAI_MSUM_CREDIT
                  WHERE CID = ?1 AND DATEYM = ?2 AND KSKOCODE = ?3)
ORDER BY M.SIDAY, S.DENNO, M.DENMENO, M.rowid
LIMIT ?4 OFFSET ?5
)SQL";

class FirstRowsCursor {
public:
    FirstRowsCursor(platform::Connection* cn, const platform::Params& params) : cn_(cn), params_(params) {
        const QString cid = params.value(0).toString();
        ok_ = cn_ && readLedgerAccounts(*cn_, params, accounts_, accountIndex_) &&
              counters_.read(*cn_, cid) && readMonths();
    }

    // The next row; false after the last one or on a failure (the full
    // read then tells it). Throws CurrencyOverflow as the book's rows do.
    bool next() {
        if (!ok_) return false;
        if (inAccount_) {
            if (pos_ < sides_.size() || fetchNonEmpty()) return emitSide();
            if (!ok_) return false;
            inAccount_ = false;
            ++account_;
        }
        if (!primed_ && !seekAccount()) return false;
        primed_ = false;
        static const Text broughtForwardDay{"00.01.01", false}, zero{"0", false};
        static const std::string broughtForwardText("繰越残高");
        static const Counter noCounter{"0", "", "", ""};
        const LedgerAccountRows& a = accounts_[account_];
        inAccount_ = true;
        balance_ = a.broughtForward;
        row_ = {&a,         &broughtForwardDay,  &zero,      &zero.bytes, 0,
                &noCounter, &broughtForwardText, Currency(), Currency(),  balance_};
        return true;
    }
    const LedgerRow& row() const { return row_; }

    // Finds the first listed account with rows and fetches its first slice,
    // as the first next() would, without handing out a row: the costly part
    // of the first rows (a busy month's lines put in order) done where this
    // is called, e.g. on a thread with a connection of its own.
    void prime() {
        if (ok_ && !inAccount_ && !primed_) primed_ = seekAccount();
    }
    // The connection the later slices are read through.
    void setConnection(platform::Connection* cn) { cn_ = cn; }

private:
    struct Side {
        Text printedDay, printedVoucher, lineNo;
        std::string tekiyo;
        const Counter* counter = nullptr;
        Currency debit, credit;
        int side = 0;
    };

    // Lines per slice: the first slice about a page, then twice the last.
    static constexpr qint64 kFirstSlice = 64, kLargestSlice = 8192;

    bool readMonths() {
        const QString sql = QString::fromUtf8(kFirstRowsNextMonth);
        platform::Statement first(*cn_, sql.arg(QStringLiteral(">="))),
            later(*cn_, sql.arg(QStringLiteral(">")));
        QString from = params_.value(2).toString();
        for (platform::Statement* st = &first;; st = &later) {
            st->bindAll({params_.value(0), from, params_.value(3)});
            if (!st->next()) return st->error().ok();
            from = QString::fromUtf8(textAt(*st, 0).bytes);
            months_.push_back(from);
            st->reset();
        }
    }

    // Moves to the next listed account with lines or a brought-forward
    // balance, its first slice of lines fetched; false when none is left or
    // on a failure (ok_ false).
    bool seekAccount() {
        for (; account_ < accounts_.size(); ++account_) {
            month_ = 0;
            offset_ = 0;
            slice_ = kFirstSlice;
            const bool any = fetchNonEmpty();
            if (!ok_) return false;
            if (any || !accounts_[account_].broughtForward.isZero()) return true;
        }
        return false;
    }

    bool emitSide() {
        const LedgerAccountRows& a = accounts_[account_];
        const Side& s = sides_[pos_++];
        balance_ += a.debitNormal ? s.debit - s.credit : s.credit - s.debit;
        row_ = {&a, &s.printedDay, &s.printedVoucher, &s.lineNo.bytes, s.side, s.counter, &s.tekiyo,
                s.debit, s.credit, balance_};
        return true;
    }

    // The current account's next slice of lines that has sides; false when
    // its months end (or on a failure: ok_ false).
    bool fetchNonEmpty() {
        sides_.clear();
        pos_ = 0;
        while (month_ < months_.size()) {
            const qint64 lines = fetch(months_[month_]);
            if (lines < 0) {
                ok_ = false;
                return false;
            }
            if (lines < slice_) {
                ++month_;
                offset_ = 0;
                slice_ = kFirstSlice;
            } else {
                offset_ += lines;
                slice_ = std::min(2 * slice_, kLargestSlice);
            }
            if (!sides_.empty()) return true;
        }
        return false;
    }

    // Reads a slice of the month's lines into sides_ (a line posting to the
    // account on both sides gives the debit side first); the lines read, -1
    // on a failure.
    qint64 fetch(const QString& month) {
        const std::string& ko = accounts_[account_].ko;
        platform::Statement st(*cn_, QString::fromUtf8(kFirstRowsLines));
        st.bindAll({params_.value(0), month, QString::fromStdString(ko), slice_, offset_});
        qint64 lines = 0;
        while (st.next()) {
            ++lines;
            for (int side = 0; side < 2; ++side) {
                const int col = 5 + 4 * side;
                const TextView account = viewAt(st, col);
                if (account.null || account.bytes != ko) continue;
                Side s;
                s.printedDay = printedDay(viewAt(st, 0));
                s.printedVoucher = textAt(st, 2);
                s.lineNo = textAt(st, 3);
                s.tekiyo = std::string(trimBlanks(viewAt(st, 4).bytes));
                const Currency amount = Currency::fromRaw(st.cell(col + 1).integer);
                (side == 0 ? s.debit : s.credit) = amount;
                s.counter = counters_.find(viewAt(st, col + 2), viewAt(st, col + 3));
                s.side = side;
                sides_.push_back(std::move(s));
            }
        }
        return st.error().ok() ? lines : -1;
    }

    platform::Connection* cn_;
    platform::Params params_;
    bool ok_ = false;
    std::vector<LedgerAccountRows> accounts_;
    TextMap<int> accountIndex_;
    Counters counters_;
    std::vector<QString> months_;
    size_t account_ = 0, month_ = 0, pos_ = 0;
    qint64 offset_ = 0, slice_ = kFirstSlice;  // in the current month
    bool inAccount_ = false;
    bool primed_ = false;  // account_ found and its first slice fetched (prime)
    std::vector<Side> sides_;
    Currency balance_;
    LedgerRow row_{};
};

}  // namespace generalledger

namespace {

// ---------------------------------------------------------------- subsidiary ledger
//
// The subsidiary ledger. A side of a line whose own account is in the range
// and whose counter sub-account (the side's AI, AIHO) has a code (not '' or
// '0') and a name is a row of that sub-account, which moves the other way
// round: on its own account's side (TAIKBN of the sub-account's account) the
// debit of the row lowers a debit-normal sub-account. Only sub-accounts of
// accounts in the range carry balances and a brought-forward row (kept when
// its balance is not 0 or the sub-account has rows); the others' rows show 0.
// Where the other side of the line posts to an account of the range and its
// counter sub-account is named too, the row names that one as its counter
// sub-account. The sub-accounts follow each other by code, account and
// internal code; a sub-account's rows by date, voucher number, line number,
// side and own account, which is also the order its balance runs in. Like the
// general ledger, the rows are put in order here and written in the order
// the book reads them.

// The posting accounts of the range: code, number and name.
const char* const kRangeAccounts = R"SQL(
SELECT KOCODE, trim(COALESCE(KMCODE, ''), ' '), trim(COALESCE(KANNAME, ''), ' ')
FROM T_KANJO
WHERE KMCODE BETWEEN ?5 AND ?6 AND KMCODE NOT IN ('202', '258') AND SYORIKBN = '0'
)SQL";

// Every account: code, number, name and whether it is debit-normal.
const char* const kAllAccounts = R"SQL(
SELECT KOCODE, trim(COALESCE(KMCODE, ''), ' '), trim(COALESCE(KANNAME, ''), ' '), COALESCE(TAIKBN = '0', 0)
FROM T_KANJO
)SQL";

// The company's named sub-accounts: account, internal code, code, name, and
// for a sub-account of an account in the range its balance at the end of the
// month before the first month (its latest T_TUKIHOJO row before it, 0 when
// none), NULL for the others.
const char* const kNamedSubAccounts = R"SQL(
SELECT N.KANKOCODE, N.HOKOCODE, trim(N.HOCODE, ' '), trim(N.HONAME, ' '),
       CASE WHEN A.KOCODE IS NULL THEN NULL ELSE
       COALESCE((SELECT CASE WHEN A.TAIKBN = '0' THEN T.KRRUI - T.KSRUI ELSE T.KSRUI - T.KRRUI END
                 FROM T_TUKIHOJO T
                 WHERE T.CID = ?1 AND T.KANKOCODE = N.KANKOCODE AND T.HOCODE = N.HOKOCODE
                   AND T.DATEYM >= ?2 AND T.DATEYM < ?3
                 ORDER BY T.DATEYM DESC LIMIT 1), 0) END
FROM T_HOJOKAMOKU N
LEFT JOIN T_KANJO A ON A.KOCODE = N.KANKOCODE AND A.KMCODE BETWEEN ?5 AND ?6 AND A.KMCODE NOT IN ('202', '258')
                       AND A.SYORIKBN = '0'
WHERE N.CID = ?1 AND trim(COALESCE(N.HOCODE, ''), ' ') NOT IN ('', '0') AND trim(COALESCE(N.HONAME, ''), ' ') <> ''
)SQL";

struct ChartAccount {
    std::string km, name;
    bool debitNormal = false;
};

struct NamedSub {
    std::string ko, hoko, code, name;
    bool inRange = false;  // its account is in the range
    Currency broughtForward;
    quint32 place = 0;  // in the order of code, account, internal code
};

// One row of a sub-account: a side of a line.
struct SubSide {
    quint32 sub, day, voucher, lineNo;  // places in their orders
    int line, side;
};

struct SubLine {
    const LedgerVoucher* voucher = nullptr;
    int day = 0, lineNo = 0;  // ids in the TextOrder of their column
    const std::string* tekiyo = nullptr;  // trimmed, kept in Lines::descriptions
    Currency amount[2];
    int own[2] = {-1, -1};      // index into the range's accounts
    int subOf[2] = {-1, -1};    // the side's named counter sub-account
    int counter[2] = {-1, -1};  // the sub-account the row names as its counter
};

class SubsidiaryLedger {
public:
    // Reads and writes through cn.
    explicit SubsidiaryLedger(platform::Connection& cn) : cn_(cn) {}

    bool read(const platform::Params& params) {
        const QString cid = params.value(0).toString();
        return readAccounts(params) && readSubs(params) && readLedgerVouchers(cn_, cid, lines_) &&
               readLines(params);
    }

    bool write() {
        sortSides();
        BatchInsert<Row> writer(
            QStringLiteral("T_SKANSUBMT_OUT (KANKOCODE, SIDAY, DENNO, DENMENO, JUN, KMCODE,"
                           " HOCODE, KMNAME, HONAME, AICODE, AIHOCODE, AINAME, AIHONAME, TEKIYO,"
                           " KRKIN, KSKIN, ZAN)"),
            17, &bindRow, cn_);
        static const Text broughtForwardDay{"00.01.01", false}, zero{"0", false};
        static const std::string broughtForwardText("繰越残高"), empty;
        size_t i = 0;
        for (const int s : subOrder_) {
            const NamedSub& sub = subs_[size_t(s)];
            const size_t end = size_t(std::find_if(sides_.begin() + std::ptrdiff_t(i), sides_.end(),
                                                   [&](const SubSide& x) { return x.sub != sub.place; }) -
                                      sides_.begin());
            const auto* account = accountOf(sub.ko);
            Currency balance = sub.broughtForward;
            if (sub.inRange && (!balance.isZero() || end > i)) {
                const std::string& ko = end > i ? rangeAccounts_[size_t(ownOf(sides_[i]))].ko : sub.ko;
                if (!writer.add({&ko, &broughtForwardDay, &zero, &zero.bytes, 0, &empty, &sub, &empty, &empty,
                                 &empty, &empty, &empty, &broughtForwardText, Currency(), Currency(),
                                 balance}))
                    return false;
            }
            for (; i < end; ++i) {
                const SubLine& l = lines_.lines[size_t(sides_[i].line)];
                const int side = sides_[i].side;
                const RangeAccount& own = rangeAccounts_[size_t(l.own[side])];
                const NamedSub& counter = subs_[size_t(l.counter[side])];
                const Currency debit = side == 0 ? l.amount[0] : Currency();
                const Currency credit = side == 1 ? l.amount[1] : Currency();
                balance += account && account->debitNormal ? credit - debit : debit - credit;
                if (!writer.add({&own.ko, &lines_.printedDays.at(l.day), &l.voucher->printed,
                                 &lines_.lineNos.text(l.lineNo), side, &own.km, &sub, &own.name,
                                 account ? &account->km : &sub.ko, &counter.code,
                                 account ? &account->name : &empty, &counter.name, l.tekiyo, debit, credit,
                                 sub.inRange ? balance : Currency()}))
                    return false;
            }
        }
        return writer.finish();
    }

private:
    struct RangeAccount {
        std::string ko, km, name;
    };

    // One row of T_SKANSUBMT_OUT, pointing at texts that outlive the insert.
    struct Row {
        const std::string* ko;
        const Text* day;
        const Text* voucher;
        const std::string* lineNo;
        int jun;
        const std::string* km;
        const NamedSub* sub;
        const std::string* name;
        const std::string *aiCode, *aiSubCode, *aiName, *aiSubName;
        const std::string* tekiyo;
        Currency debit, credit, balance;
    };

    static void bindRow(platform::Statement& st, int base, const Row& r) {
        const auto text = [&](int pos, const std::string& s) {
            st.bindUtf8(base + pos, QByteArrayView(s.data(), qsizetype(s.size())));
        };
        text(1, *r.ko);
        bindText(st, base + 2, *r.day);
        bindText(st, base + 3, *r.voucher);
        text(4, *r.lineNo);
        st.bindInteger(base + 5, r.jun);
        text(6, *r.km);
        text(7, r.sub->code);
        text(8, *r.name);
        text(9, r.sub->name);
        text(10, *r.aiCode);
        text(11, *r.aiSubCode);
        text(12, *r.aiName);
        text(13, *r.aiSubName);
        text(14, *r.tekiyo);
        st.bindInteger(base + 15, r.debit.raw()).bindInteger(base + 16, r.credit.raw());
        st.bindInteger(base + 17, r.balance.raw());
    }

    const ChartAccount* accountOf(const std::string& ko) const {
        const auto it = chart_.find(ko);
        return it == chart_.end() ? nullptr : &it->second;
    }
    int ownOf(const SubSide& s) const { return lines_.lines[size_t(s.line)].own[s.side]; }

    bool readAccounts(const platform::Params& params) {
        platform::Statement range(cn_, QString::fromUtf8(kRangeAccounts));
        range.bindAll(params);
        while (range.next()) {
            rangeIndex_.emplace(textAt(range, 0).bytes, int(rangeAccounts_.size()));
            rangeAccounts_.push_back(
                {textAt(range, 0).bytes, textAt(range, 1).bytes, textAt(range, 2).bytes});
        }
        if (!range.error().ok()) return false;
        platform::Statement all(cn_, QString::fromUtf8(kAllAccounts));
        while (all.next())
            chart_[textAt(all, 0).bytes] = {textAt(all, 1).bytes, textAt(all, 2).bytes,
                                            all.cell(3).integer != 0};
        return all.error().ok();
    }

    bool readSubs(const platform::Params& params) {
        platform::Statement st(cn_, QString::fromUtf8(kNamedSubAccounts));
        st.bindAll(params);
        while (st.next()) {
            NamedSub n;
            n.ko = textAt(st, 0).bytes;
            n.hoko = textAt(st, 1).bytes;
            n.code = textAt(st, 2).bytes;
            n.name = textAt(st, 3).bytes;
            n.inRange = st.cell(4).kind != platform::Statement::Kind::Null;
            n.broughtForward = Currency::fromRaw(st.cell(4).integer);
            subIndex_.emplace(n.ko + '\x1f' + n.hoko, int(subs_.size()));
            subs_.push_back(std::move(n));
        }
        if (!st.error().ok()) return false;
        subOrder_.resize(subs_.size());
        for (size_t i = 0; i < subs_.size(); ++i) subOrder_[i] = int(i);
        std::sort(subOrder_.begin(), subOrder_.end(), [&](int a, int b) {
            const NamedSub &x = subs_[size_t(a)], &y = subs_[size_t(b)];
            return std::tie(x.code, x.ko, x.hoko) < std::tie(y.code, y.ko, y.hoko);
        });
        for (size_t place = 0; place < subOrder_.size(); ++place)
            subs_[size_t(subOrder_[place])].place = quint32(place);
        return true;
    }

    bool readLines(const platform::Params& params) {
        platform::Statement st(cn_, ledgerLinesSql(cn_, params));
        st.bindAll(params.mid(0, 4));
        const auto indexIn = [&](const TextMap<int>& map, std::string_view key) {
            const auto it = map.find(key);
            return it == map.end() ? -1 : it->second;
        };
        const auto textOf = [&](int col, std::string_view& out) {
            const platform::Statement::Cell c = st.cell(col);
            if (c.kind != platform::Statement::Kind::Text) return false;
            out = std::string_view(c.bytes.data(), size_t(c.bytes.size()));
            return true;
        };
        std::string key;
        std::string_view account, part;
        const auto named = [&](int col) {
            if (!textOf(col, account) || !textOf(col + 1, part)) return -1;  // NULL matches nothing
            key.assign(account);
            key += '\x1f';
            key += part;
            return indexIn(subIndex_, key);
        };
        while (st.next()) {
            SubLine l;
            bool any = false;
            for (int side = 0; side < 2; ++side) {
                const int col = 4 + 4 * side;
                l.own[side] = textOf(col, account) ? indexIn(rangeIndex_, account) : -1;
                l.subOf[side] = named(col + 2);
                any = any || (l.own[side] >= 0 && l.subOf[side] >= 0);
            }
            if (!any) continue;
            if (!readLineHead(st, lines_, l)) continue;
            for (int side = 0; side < 2; ++side) {
                if (l.own[side] < 0 || l.subOf[side] < 0) continue;
                l.amount[side] = Currency::fromRaw(st.cell(4 + 4 * side + 1).integer);
                const int other = 1 - side;
                l.counter[side] = l.own[other] >= 0 && l.subOf[other] >= 0 ? l.subOf[other] : l.subOf[side];
            }
            lines_.lines.push_back(std::move(l));
        }
        return st.error().ok();
    }

    // Puts the rows in the book's order: sub-account, date, voucher number,
    // line number, side, own account.
    void sortSides() {
        lines_.days.settle();
        lines_.voucherNumbers.settle();
        lines_.lineNos.settle();
        for (size_t i = 0; i < lines_.lines.size(); ++i) {
            const SubLine& l = lines_.lines[i];
            for (int side = 0; side < 2; ++side)
                if (l.own[side] >= 0 && l.subOf[side] >= 0)
                    sides_.push_back({subs_[size_t(l.subOf[side])].place, lines_.days.number(l.day),
                                      lines_.voucherNumbers.number(l.voucher->number),
                                      lines_.lineNos.number(l.lineNo), int(i), side});
        }
        std::sort(sides_.begin(), sides_.end(), [&](const SubSide& a, const SubSide& b) {
            if (std::tie(a.sub, a.day, a.voucher, a.lineNo, a.side) !=
                std::tie(b.sub, b.day, b.voucher, b.lineNo, b.side))
                return std::tie(a.sub, a.day, a.voucher, a.lineNo, a.side) <
                       std::tie(b.sub, b.day, b.voucher, b.lineNo, b.side);
            return rangeAccounts_[size_t(ownOf(a))].ko < rangeAccounts_[size_t(ownOf(b))].ko;
        });
    }

    platform::Connection& cn_;
    std::vector<RangeAccount> rangeAccounts_;
    TextMap<int> rangeIndex_;
    std::unordered_map<std::string, ChartAccount> chart_;
    std::vector<NamedSub> subs_;
    TextMap<int> subIndex_;
    std::vector<int> subOrder_;
    struct Lines {
        std::vector<SubLine> lines;
        TextMap<LedgerVoucher> vouchers;
        TextOrder days, voucherNumbers, lineNos;
        PrintedDays printedDays;
        Descriptions descriptions;
    } lines_;
    std::vector<SubSide> sides_;
};

platform::Params selectionParams(const LedgerContext& ctx, const LedgerRange& r) {
    return {ctx.cid, r.firstYM.left(4) + QStringLiteral("/00"), r.fromYM, r.toYM, r.fromKm, r.toKm};
}

// Runs read, empties the work table and runs fill, in one transaction. A
// failure leaves the previous rows and tells the plain box naming proc.
// Reading before the emptying matters for speed: after it, SQLite's small
// page cache is full of the emptied table's changed pages, and reading the
// year's lines would write them out to the journal as it goes (twice the
// time of the reading).
bool refill(const LedgerContext& ctx, const QString& table, const std::function<bool()>& read,
            const std::function<bool()>& fill, const QString& proc) {
    if (!ctx.cn) {
        ctx.failDb({1, 1, QStringLiteral("no database connection")}, proc);
        return false;
    }
    platform::Transaction tx(*ctx.cn);
    const bool ok = tx.started() && read() && ctx.cn->exec(QStringLiteral("DELETE FROM ") + table) &&
                    fill() && tx.commit();
    if (!ok) {
        const platform::DbError error = ctx.cn->lastError();
        tx.rollback();
        ctx.failDb(error, proc);
        return false;
    }
    return true;
}

}  // namespace

Result<Done> PrintSokanjo(const LedgerContext& ctx, const LedgerRange& range, bool subsidiaryTotals) {
    return RefuseOverflow(ctx, [&] {
        // Read tells its own messages; the work table then keeps its rows.
        const std::unique_ptr<GeneralLedgerBook> book = GeneralLedgerBook::read(ctx, range, subsidiaryTotals);
        return book && book->writeTable() ? ctx.done() : ctx.failed();
    });
}

// The reads of general ledgers so far.
static quint64 ledgerReads = 0;

// The general ledger's work table, which the books still to write it hold
// (worktables.h): a later read of a general ledger supersedes them.
static const QString& ledgerWorkTable() {
    static const QString table = QStringLiteral("T_SKANMT_OUT");
    return table;
}

// The refill of a book's table on a thread of its own, through a
// connection of its own; its outcome is taken on the calling thread. The
// thread shares the writer and the book's data (never the book), and lets
// them go before its end, so that a book that went before its refill ended
// has its data freed there.
struct GeneralLedgerBook::Writer {
    bool ok = false;
    platform::DbError error;
    std::unique_ptr<WorkTableWriterThread> thread;
};

GeneralLedgerBook::GeneralLedgerBook(const LedgerContext& ctx) : ctx_(ctx), data_(std::make_shared<Data>()) {}

GeneralLedgerBook::~GeneralLedgerBook() {
    ReleaseWorkTable(this);
    // The table stays as it was: the refill still running is rolled back.
    dropWriter();
}

// The refill is no longer wanted: stopped, rolled back on its thread if it
// still runs, with nobody waiting for it.
void GeneralLedgerBook::dropWriter() {
    if (!writer_) return;
    writer_->thread.reset();
    writer_.reset();
}

// A later read of a general ledger supersedes the books read before whose
// table is still to be written: their refill is dropped (rolled back when
// it runs), as the later book writes the table; nothing else waits for it.
void GeneralLedgerBook::supersedeHeld() {
    FinishWorkTableReaders(ledgerWorkTable());
}

void GeneralLedgerBook::giveUpTable() {
    ReleaseWorkTable(this);
    dropWriter();
    if (!written_) written_ = true;
}

bool GeneralLedgerBook::superseded() const {
    return readNumber_ < ledgerReads;
}

void GeneralLedgerBook::holdWorkTable() {
    if (!written_) HoldWorkTable(ledgerWorkTable(), this, [this] { giveUpTable(); });
}

Result<Done> GeneralLedgerBook::PrepareTotals(const LedgerContext& ctx, const LedgerRange& range) {
    supersedeHeld();
    WaitForWorkTableWriters();
    return RefuseOverflow(ctx, [&] {
        // The summation tells its own message when it fails.
        return msum_main(ctx, range.firstYM, range.toYM, false) ? ctx.done() : ctx.failed();
    });
}

Result<std::unique_ptr<GeneralLedgerBook>> GeneralLedgerBook::Read(const LedgerContext& ctx,
                                                                   const LedgerRange& range,
                                                                   bool subsidiaryTotals) {
    return RefuseOverflow(ctx, [&] {
        std::unique_ptr<GeneralLedgerBook> book = read(ctx, range, subsidiaryTotals);
        return book ? ctx.result(std::move(book)) : ctx.failed<std::unique_ptr<GeneralLedgerBook>>();
    });
}

std::unique_ptr<GeneralLedgerBook> GeneralLedgerBook::read(const LedgerContext& ctx, const LedgerRange& range,
                                                           bool subsidiaryTotals) {
    // The books read before give their tables up to this one.
    supersedeHeld();
    WaitForWorkTableWriters();
    // The summation tells its own message when it fails.
    if (!msum_main(ctx, range.firstYM, range.toYM, subsidiaryTotals)) return nullptr;
    const QString proc = QStringLiteral("PrintSokanjo");
    if (!ctx.cn) {
        ctx.failDb({1, 1, QStringLiteral("no database connection")}, proc);
        return nullptr;
    }
    std::unique_ptr<GeneralLedgerBook> book(new GeneralLedgerBook(ctx));
    book->readNumber_ = ++ledgerReads;
    if (!book->data_->read(*ctx.cn, selectionParams(ctx, range))) {
        ctx.failDb(ctx.cn->lastError(), proc);
        return nullptr;
    }
    // Every running balance once, so that one that cannot be held ends
    // the build here, before any row is written or shown.
    for (Rows rows(*book); rows.next();) ++book->rows_;
    return book;
}

// The book's lines put in order and its balances carried, on a thread of
// its own, which shares the book's data (never the book itself, whose
// going touches the GUI thread's list of work-table holders); the data is
// not touched elsewhere meanwhile. A reader that goes before it ended lets
// the thread end on its own (it is not told to stop: the ordering runs to
// its end) and frees the book here; the thread frees the data it shared.
struct GeneralLedgerBook::Reader::Settling {
    std::atomic<bool> done{false};
    std::exception_ptr thrown;  // a balance that cannot be held
    qint64 rows = 0;
    std::unique_ptr<platform::threads::Thread> thread;
};

// Never destroyed: an ordering let end on its own is joined after main()
// returns where the program has no application object.
static std::function<void()>& orderingHook() {
    static std::function<void()>& hook = *new std::function<void()>;
    return hook;
}

void SetLedgerOrderingHook(std::function<void()> hook) {
    orderingHook() = std::move(hook);
}

GeneralLedgerBook::Reader::Reader(const LedgerContext& ctx, const LedgerRange& range)
    : ctx_(ctx), range_(range) {}

GeneralLedgerBook::Reader::~Reader() {
    // Nobody waits for the ordering; the book goes here, with the reader.
    if (finishing_) platform::threads::letEnd(std::move(finishing_->thread));
}

// The data's state: the database's version as other connections changed it,
// and this connection's changes so far. Null when it cannot be read.
static std::optional<std::pair<qint64, qint64>> dataState(platform::Connection& cn) {
    const auto version = cn.scalar(QStringLiteral("PRAGMA data_version"));
    const auto changes = cn.scalar(QStringLiteral("SELECT total_changes()"));
    if (!version || !changes) return std::nullopt;
    return std::make_pair(version->toLongLong(), changes->toLongLong());
}

bool GeneralLedgerBook::Reader::start() {
    // As Read: the books read before give their tables up.
    supersedeHeld();
    WaitForWorkTableWriters();
    platform::Connection& cn = *ctx_.cn;
    params_ = selectionParams(ctx_, range_);
    book_.reset(new GeneralLedgerBook(ctx_));
    book_->readNumber_ = ++ledgerReads;
    Data& d = *book_->data_;
    const auto state = dataState(cn);
    if (!state || !readLedgerAccounts(cn, params_, d.accounts, d.accountIndex) ||
        !d.counters.read(cn, params_.value(0).toString()) ||
        !readLedgerVouchers(cn, params_.value(0).toString(), d.lines))
        return false;
    dataVersion_ = state->first;
    changes_ = state->second;
    // The same choice of path as the read in one go (ledgerLinesSql).
    pass_ = ledgerLinesSql(cn, params_).contains(QStringLiteral("NOT INDEXED"));
    if (pass_) {
        const auto highest = cn.scalar(QStringLiteral("SELECT MAX(rowid) FROM T_SI_MEISAI"));
        if (!highest) return false;
        highest_ = highest->toLongLong();
        next_ = 1;
        return true;
    }
    const QString sql = QString::fromUtf8(kLedgerNextMonth);
    platform::Statement first(cn, sql.arg(QStringLiteral(">="))), later(cn, sql.arg(QStringLiteral(">")));
    QString from = params_.value(2).toString();
    for (platform::Statement* st = &first;; st = &later) {
        st->bindAll({params_.value(0), from, params_.value(3)});
        if (!st->next()) return st->error().ok();
        from = st->cell(0).kind == platform::Statement::Kind::Null
                   ? QString()
                   : QString::fromUtf8(st->cell(0).bytes.data(), st->cell(0).bytes.size());
        months_.push_back(from);
        st->reset();
    }
}

// Puts the lines in order and carries every balance once (one that cannot
// be held throws CurrencyOverflow); the lines are read again whole first
// when the data changed since the first step.
std::optional<bool> GeneralLedgerBook::Reader::finish() {
    if (finishing_) return settle();
    const auto state = dataState(*ctx_.cn);
    if (!state) return false;
    if (state->first != dataVersion_ || state->second != changes_) {
        readAgain_ = true;
        // The totals too, as Read brings them (the summation tells why it fails).
        if (!msum_main(ctx_, range_.firstYM, range_.toYM, false)) {
            messageTold_ = true;
            return false;
        }
        const quint64 number = book_->readNumber_;
        book_.reset(new GeneralLedgerBook(ctx_));
        book_->readNumber_ = number;
        if (!book_->data_->read(*ctx_.cn, params_)) return false;
        for (Rows rows(*book_); rows.next();) ++book_->rows_;
        return true;
    }
    // Ordering a year's lines and carrying its balances takes a large part
    // of a second: off the GUI thread, while its event loop goes on.
    return settle();
}

std::optional<bool> GeneralLedgerBook::Reader::settle() {
    if (!finishing_) {
        auto s = std::make_shared<Settling>();
        s->thread = std::make_unique<platform::threads::Thread>([state = s, data = book_->data_] {
            if (const std::function<void()>& hook = orderingHook()) hook();
            try {
                sortSidesIntoAccounts(data->lines, data->accounts);
                for (LedgerRowCursor rows(data->lines, data->accounts); rows.next();) ++state->rows;
            } catch (...) {
                state->thrown = std::current_exception();
            }
            state->done.store(true, std::memory_order_release);
        });
        if (!s->thread->started()) {
            sortSidesIntoAccounts(book_->data_->lines, book_->data_->accounts);
            for (Rows rows(*book_); rows.next();) ++book_->rows_;
            return true;
        }
        finishing_ = std::move(s);
        return std::nullopt;
    }
    if (!finishing_->done.load(std::memory_order_acquire)) return std::nullopt;
    finishing_->thread->join();
    const std::shared_ptr<Settling> ended = std::move(finishing_);
    if (ended->thrown) std::rethrow_exception(ended->thrown);
    book_->rows_ = ended->rows;
    return true;
}

GeneralLedgerBook::Reader::Step GeneralLedgerBook::Reader::step() {
    if (stage_ == 2) return book_ ? Step::Done : Step::Failed;
    // A database failure is told as Read tells it; an amount out of range
    // has its message from RefuseOverflow (and gives Failed).
    const auto failed = [this] {
        if (!messageTold_)
            ctx_.failDb(ctx_.cn ? ctx_.cn->lastError() : platform::DbError{1, 1, QString()},
                        QStringLiteral("PrintSokanjo"));
        return Step::Failed;
    };
    const Step result = RefuseOverflow(ctx_, [&]() -> Step {
        if (stage_ == 0) {
            stage_ = 1;
            if (!ctx_.cn) return failed();
            return start() ? Step::More : failed();
        }
        Data& d = *book_->data_;
        if (pass_ && next_ <= highest_) {
            platform::Statement st(*ctx_.cn, QString::fromUtf8(kLedgerLinesBlock));
            st.bindAll({params_.value(0), params_.value(1), params_.value(2), params_.value(3), next_,
                        next_ + kBlock - 1});
            next_ += kBlock;
            return readLedgerLinesOf(st, d.accountIndex, d.counters, d.lines) ? Step::More : failed();
        }
        if (!pass_ && monthRowids_.empty() && !months_.empty()) {
            // The month's rowids in a step of their own, then its lines a
            // block at a time: a month of a busy year holds tens of
            // thousands of lines.
            platform::Statement st(*ctx_.cn, QString::fromUtf8(kLedgerMonthRowids));
            st.bindAll({params_.value(0), months_.front()});
            months_.erase(months_.begin());
            while (st.next()) monthRowids_.push_back(st.cell(0).integer);
            nextRowid_ = 0;
            return st.error().ok() ? Step::More : failed();
        }
        if (!pass_ && nextRowid_ < monthRowids_.size()) {
            const size_t end = std::min(monthRowids_.size(), nextRowid_ + size_t(kBlock));
            QByteArray ids("[");
            for (size_t i = nextRowid_; i < end; ++i) {
                if (i > nextRowid_) ids += ',';
                ids += QByteArray::number(monthRowids_[i]);
            }
            ids += ']';
            nextRowid_ = end;
            if (nextRowid_ == monthRowids_.size()) {
                monthRowids_.clear();
                monthRowids_.shrink_to_fit();
            }
            platform::Statement st(*ctx_.cn, QString::fromUtf8(kLedgerLinesMonth));
            st.bindAll({params_.value(0), params_.value(1), params_.value(2), params_.value(3), QString::fromLatin1(ids)});
            return readLedgerLinesOf(st, d.accountIndex, d.counters, d.lines) ? Step::More : failed();
        }
        const std::optional<bool> ended = finish();
        if (!ended) return Step::More;
        return *ended ? Step::Done : failed();
    });
    if (result == Step::More) return result;
    stage_ = 2;
    if (result == Step::Failed) book_.reset();
    return result;
}

std::unique_ptr<GeneralLedgerBook> GeneralLedgerBook::Reader::take() {
    return std::move(book_);
}

bool GeneralLedgerBook::startWritingWorkTable() {
    if (written_ || writer_ || !ctx_.cn) return false;
    if (superseded()) {
        giveUpTable();
        return false;
    }
    auto writer = std::make_shared<Writer>();
    // A writer of the books on its own thread (see worktables.h).
    writer->thread = std::make_unique<WorkTableWriterThread>(
        [w = writer, path = ctx_.cn->path(), data = data_, ctx = ctx_](const std::atomic<bool>& stop) mutable {
            // One no longer wanted by the time its turn comes does not start.
            platform::DbError error;
            std::unique_ptr<platform::Connection> cn =
                stop.load(std::memory_order_relaxed) ? nullptr : platform::Connection::open(path, &error);
            bool ok = false;
            if (cn) {
                StopWorkTableWriterWhen(*cn, &stop);
                // The same company on this thread's own connection.
                const LedgerContext own = ctx.on(cn.get());
                platform::Transaction tx(*own.cn);
                ok = tx.started() && own.cn->exec(QStringLiteral("DELETE FROM T_SKANMT_OUT")) &&
                     writeLedgerRows(data->lines, data->accounts, *own.cn, &stop) && tx.commit();
                if (!ok) {
                    error = own.cn->lastError();
                    // The rollback runs to its end whatever stop says.
                    StopWorkTableWriterWhen(*cn, nullptr);
                    tx.rollback();
                }
            }
            cn.reset();
            w->ok = ok;
            w->error = error;
            // The data of a book that went is freed on this thread as the
            // work returns (the book itself stays on the GUI thread).
        });
    if (!writer->thread->started()) return false;
    writer_ = std::move(writer);
    return true;
}

bool GeneralLedgerBook::writingDone() const {
    return written_.has_value() || (writer_ && writer_->thread->done());
}

Result<Done> GeneralLedgerBook::writeWorkTable() {
    return writeTable() ? ctx_.done() : ctx_.failed();
}

bool GeneralLedgerBook::writeTable() {
    ReleaseWorkTable(this);
    if (!written_ && !writer_ && superseded()) giveUpTable();
    if (writer_) {
        // The refill on its thread: its outcome, once, with the message of
        // the refill here.
        writer_->thread->join();
        written_ = writer_->ok;
        if (!writer_->ok) ctx_.failDb(writer_->error, QStringLiteral("PrintSokanjo"));
        writer_.reset();
    }
    if (!written_) WaitForWorkTableWriters();
    if (!written_)
        written_ = refill(
            ctx_, QStringLiteral("T_SKANMT_OUT"), [] { return true; },
            [this] { return writeLedgerRows(data_->lines, data_->accounts, *ctx_.cn); },
            QStringLiteral("PrintSokanjo"));
    return *written_;
}

// The rows come from the book read whole, or first from the indexed reads
// of FirstRowsCursor (each row handed out kept, to be checked against the
// book's when it takes over).
struct GeneralLedgerBook::Rows::Cursor {
    std::optional<LedgerRowCursor> book;
    std::unique_ptr<FirstRowsCursor> first;
    std::vector<std::vector<QByteArray>> handedOut;  // the first rows' cells, kind and bytes
    quint64 readsBefore = 0;                          // ledgerReads when the first rows were made

    bool next() { return book ? book->next() : first->next(); }
    const LedgerRow& row() const { return book ? book->row() : first->row(); }
};

GeneralLedgerBook::Rows::Rows(const GeneralLedgerBook& book) : cursor_(std::make_unique<Cursor>()) {
    cursor_->book.emplace(book.data_->lines, book.data_->accounts);
}

GeneralLedgerBook::Rows::Rows(const LedgerContext& ctx, const LedgerRange& range)
    : cursor_(std::make_unique<Cursor>()) {
    cursor_->first = std::make_unique<FirstRowsCursor>(ctx.cn, selectionParams(ctx, range));
    cursor_->readsBefore = ledgerReads;
}

// The first rows begun on a thread: the cursor is made and primed there
// (through a connection the thread opens and closes) and touched by nobody
// else until done is set; a read that goes before then leaves the cursor to
// the thread, which frees it.
struct GeneralLedgerBook::FirstRowsRead::State {
    std::unique_ptr<FirstRowsCursor> cursor;  // null: made on the caller's connection
    std::atomic<bool> done{false};
};

GeneralLedgerBook::FirstRowsRead::FirstRowsRead(const LedgerContext& ctx, const LedgerRange& range)
    : state_(std::make_shared<State>()), readsBefore_(ledgerReads) {
    if (!ctx.cn) return;
    const QString path = ctx.cn->path();
    std::shared_ptr<State> state = state_;
    thread_ = std::make_unique<platform::threads::Thread>(
        [state, path, params = selectionParams(ctx, range)]() mutable {
            if (std::unique_ptr<platform::Connection> cn = platform::Connection::open(path)) {
                auto cursor = std::make_unique<FirstRowsCursor>(cn.get(), params);
                cursor->prime();
                cursor->setConnection(nullptr);
                state->cursor = std::move(cursor);
            }
            state->done.store(true, std::memory_order_release);
        });
    if (!thread_->started()) thread_.reset();
}

GeneralLedgerBook::FirstRowsRead::~FirstRowsRead() {
    if (!thread_) return;
    if (state_->done.load(std::memory_order_acquire)) {
        thread_->join();
        return;
    }
    // Nobody waits for the rest of the read: it ends on its own thread.
    platform::threads::letEnd(std::move(thread_));
}

bool GeneralLedgerBook::FirstRowsRead::done() const {
    return !thread_ || state_->done.load(std::memory_order_acquire);
}

GeneralLedgerBook::Rows::Rows(const LedgerContext& ctx, const LedgerRange& range, FirstRowsRead& read)
    : cursor_(std::make_unique<Cursor>()) {
    if (read.thread_) {
        read.thread_->join();
        read.thread_.reset();
    }
    cursor_->first = std::move(read.state_->cursor);
    if (cursor_->first)
        cursor_->first->setConnection(ctx.cn);
    else
        cursor_->first = std::make_unique<FirstRowsCursor>(ctx.cn, selectionParams(ctx, range));
    cursor_->readsBefore = read.readsBefore_;
}

bool GeneralLedgerBook::Rows::otherReadBefore(const GeneralLedgerBook& book) const {
    return book.readNumber_ > cursor_->readsBefore + 1;
}

GeneralLedgerBook::Rows::~Rows() = default;

// A cell as comparable bytes: its kind, then its text or its integer.
static QByteArray cellKey(const platform::Statement::Cell& c) {
    QByteArray key(1, char(int(c.kind)));
    if (c.kind == platform::Statement::Kind::Integer)
        key += QByteArray::number(c.integer);
    else
        key += QByteArray(c.bytes.data(), c.bytes.size());
    return key;
}

bool GeneralLedgerBook::Rows::next() {
    if (!cursor_->next()) return false;
    if (!cursor_->book) {
        std::vector<QByteArray> cells;
        for (int col = 0; col < kColumns; ++col) cells.push_back(cellKey(cell(col)));
        cursor_->handedOut.push_back(std::move(cells));
    }
    return true;
}

bool GeneralLedgerBook::Rows::continueIn(const GeneralLedgerBook& book) {
    if (cursor_->book) return false;
    auto next = std::make_unique<Cursor>();
    next->book.emplace(book.data_->lines, book.data_->accounts);
    next->readsBefore = cursor_->readsBefore;
    std::swap(cursor_, next);  // cell() reads the book's rows while checking
    for (const std::vector<QByteArray>& cells : next->handedOut) {
        bool same = cursor_->next();
        for (int col = 0; same && col < kColumns; ++col) same = cellKey(cell(col)) == cells[size_t(col)];
        if (!same) {
            std::swap(cursor_, next);
            return false;
        }
    }
    return true;
}

platform::Statement::Cell GeneralLedgerBook::Rows::cell(int col) const {
    using Cell = platform::Statement::Cell;
    using Kind = platform::Statement::Kind;
    const LedgerRow& r = cursor_->row();
    const auto text = [](const std::string& s) {
        Cell c;
        c.kind = Kind::Text;
        c.bytes = QByteArrayView(s.data(), qsizetype(s.size()));
        return c;
    };
    const auto nullable = [&](const Text& t) { return t.null ? Cell() : text(t.bytes); };
    const auto amount = [](Currency a) {
        Cell c;
        c.kind = Kind::Integer;
        c.integer = a.raw();
        return c;
    };
    switch (col) {
        case 0: return text(r.account->ko);
        case 1: return nullable(*r.day);
        case 2: return nullable(*r.voucher);
        case 3: return text(*r.lineNo);
        case 4: return text(r.account->km);
        case 5: return text(r.account->name);
        case 6: return text(r.counter->code);
        case 7: return text(r.counter->name);
        case 8: return text(r.counter->subName);
        case 9: return text(*r.tekiyo);
        case 10: return amount(r.debit);
        case 11: return amount(r.credit);
        case 12: return amount(r.balance);
        default: return Cell();
    }
}

static const QString& subsidiaryWorkTable() {
    static const QString table = QStringLiteral("T_SKANSUBMT_OUT");
    return table;
}

// The refill of T_SKANSUBMT_OUT through ctx's connection, the totals up to
// date; the readers holding the table have read their rest.
static bool refillSubsidiary(const LedgerContext& ctx, const LedgerRange& range) {
    if (!ctx.cn) {
        ctx.failDb({1, 1, QStringLiteral("no database connection")}, QStringLiteral("PrintMotokanjo"));
        return false;
    }
    SubsidiaryLedger ledger(*ctx.cn);
    return refill(
        ctx, subsidiaryWorkTable(), [&] { return ledger.read(selectionParams(ctx, range)); },
        [&] { return ledger.write(); }, QStringLiteral("PrintMotokanjo"));
}

static bool printMotokanjo(const LedgerContext& ctx, const LedgerRange& range) {
    // A preview still reading the table reads its rest first; a writer on
    // another thread holds the database until it ends.
    FinishWorkTableReaders(subsidiaryWorkTable());
    WaitForWorkTableWriters();
    // The summation brings the sub-accounts' totals up to date and tells its
    // own message when it fails; the work table keeps its rows.
    if (!msum_main(ctx, range.firstYM, range.toYM, true)) return false;
    return refillSubsidiary(ctx, range);
}

Result<Done> PrintMotokanjo(const LedgerContext& ctx, const LedgerRange& range) {
    return RefuseOverflow(ctx, [&] { return printMotokanjo(ctx, range) ? ctx.done() : ctx.failed(); });
}

// The refill's outcome, set on its thread before done.
struct SubsidiaryLedgerBuild::State {
    bool ok = false;
    bool overflow = false;  // a running balance that cannot be held
    platform::DbError error;
};

Result<Done> SubsidiaryLedgerBuild::PrepareTotals(const LedgerContext& ctx, const LedgerRange& range) {
    WaitForWorkTableWriters();
    return RefuseOverflow(ctx, [&] {
        // The summation tells its own message when it fails.
        return msum_main(ctx, range.firstYM, range.toYM, true) ? ctx.done() : ctx.failed();
    });
}

// The refill on a connection of its own to path, in one transaction; false
// when it failed or stop was set meanwhile (the table then stays as it was).
static bool refillSubsidiaryOn(const LedgerContext& ctx, const QString& path, const LedgerRange& range,
                               const std::atomic<bool>& stop, bool& overflow, platform::DbError& error) {
    if (stop.load(std::memory_order_relaxed)) return false;
    std::unique_ptr<platform::Connection> cn = platform::Connection::open(path, &error);
    if (!cn) return false;
    StopWorkTableWriterWhen(*cn, &stop);
    const LedgerContext own = ctx.on(cn.get());
    SubsidiaryLedger ledger(*cn);
    platform::Transaction tx(*cn);
    bool ok = false;
    try {
        ok = tx.started() && ledger.read(selectionParams(own, range)) &&
             cn->exec(QStringLiteral("DELETE FROM ") + subsidiaryWorkTable()) && ledger.write() &&
             tx.commit();
    } catch (const CurrencyOverflow&) {
        overflow = true;
    }
    if (!ok) {
        error = cn->lastError();
        // The rollback runs to its end whatever stop says.
        StopWorkTableWriterWhen(*cn, nullptr);
        tx.rollback();
    }
    return ok;
}

SubsidiaryLedgerBuild::SubsidiaryLedgerBuild(const LedgerContext& ctx, const LedgerRange& range)
    : ctx_(ctx), range_(range), state_(std::make_shared<State>()) {
    FinishWorkTableReaders(subsidiaryWorkTable());
    if (!ctx.cn) return;
    // A writer of the books on its own thread (see worktables.h), with a
    // context of its own on its own connection.
    thread_ = std::make_unique<WorkTableWriterThread>(
        [state = state_, path = ctx.cn->path(), own = ctx.on(nullptr), range](const std::atomic<bool>& stop) {
            state->ok = refillSubsidiaryOn(own, path, range, stop, state->overflow, state->error);
        });
    if (!thread_->started()) thread_.reset();
}

SubsidiaryLedgerBuild::~SubsidiaryLedgerBuild() = default;

bool SubsidiaryLedgerBuild::done() const {
    return !thread_ || thread_->done();
}

Result<Done> SubsidiaryLedgerBuild::finish() {
    if (!result_) {
        if (thread_) {
            thread_->join();
            thread_.reset();
            result_ = state_->ok;
            if (state_->overflow)
                ctx_.fail(CurrencyOverflow::message());
            else if (!state_->ok)
                ctx_.failDb(state_->error, QStringLiteral("PrintMotokanjo"));
        } else {
            // No thread: the refill here.
            WaitForWorkTableWriters();
            result_ = RefuseOverflow(ctx_, [&] { return refillSubsidiary(ctx_, range_); });
        }
    }
    return *result_ ? ctx_.done() : ctx_.failed();
}

// ---------------------------------------------------------------- monthly totals on a thread

// The summation's outcome, set on its thread before done.
struct LedgerTotalsRun::State {
    bool ok = false;
    Outcomes told;  // the summation's messages, told on the GUI thread
};

// Never destroyed, as the ordering's hook.
static std::function<void(const std::atomic<bool>&)>& totalsHook() {
    static std::function<void(const std::atomic<bool>&)>& hook =
        *new std::function<void(const std::atomic<bool>&)>;
    return hook;
}

void SetLedgerTotalsHook(std::function<void(const std::atomic<bool>& stop)> hook) {
    totalsHook() = std::move(hook);
}

// The summation on a connection of its own to path, in its one transaction
// (msum_main's); false after telling own's copy of told its message, or when
// stop was set meanwhile (the transaction then rolled back).
static bool sumTotalsOn(const LedgerContext& ctx, const QString& path, const LedgerRange& range,
                        bool subsidiary, const std::atomic<bool>& stop, Outcomes& told) {
    if (stop.load(std::memory_order_relaxed)) return false;
    std::unique_ptr<platform::Connection> cn = platform::Connection::open(path);
    // Without a connection the summation fails as on a broken one.
    const LedgerContext own = ctx.on(cn.get());
    // Its statements stop (SQLITE_INTERRUPT, so that msum_main rolls back)
    // once stop is set.
    if (cn)
        cn->interruptWhen(&stop, [](const std::atomic<bool>& flag) {
            if (const auto& hook = totalsHook()) hook(flag);
        });
    const bool ok =
        RefuseOverflow(own, [&] { return msum_main(own, range.firstYM, range.toYM, subsidiary); });
    told = own.takeTold();
    return ok;
}

LedgerTotalsRun::LedgerTotalsRun(const LedgerContext& ctx, const LedgerRange& range, bool subsidiary)
    : ctx_(ctx), range_(range), subsidiary_(subsidiary), state_(std::make_shared<State>()) {
    // The general ledger's books held give their tables up, as PrepareTotals has them.
    if (!subsidiary) FinishWorkTableReaders(ledgerWorkTable());
    if (!ctx.cn) return;
    // A writer of the books on its own thread (see worktables.h): the reads
    // of the books wait for the totals.
    thread_ = std::make_unique<WorkTableWriterThread>(
        [state = state_, path = ctx.cn->path(), own = ctx.on(nullptr), range,
         subsidiary](const std::atomic<bool>& stop) {
            state->ok = sumTotalsOn(own, path, range, subsidiary, stop, state->told);
        });
    if (!thread_->started()) thread_.reset();
}

LedgerTotalsRun::~LedgerTotalsRun() = default;

bool LedgerTotalsRun::done() const {
    return !thread_ || thread_->done();
}

Result<Done> LedgerTotalsRun::finish() {
    if (!result_) {
        if (thread_) {
            thread_->join();
            thread_.reset();
            result_ = state_->ok;
            for (Outcome& o : state_->told) ctx_.tell(std::move(o));
            state_->told.clear();
        } else {
            // No thread: the summation here, as PrepareTotals runs it.
            WaitForWorkTableWriters();
            result_ = RefuseOverflow(ctx_, [&] {
                // The summation tells its own message when it fails.
                return msum_main(ctx_, range_.firstYM, range_.toYM, subsidiary_);
            });
        }
    }
    return *result_ ? ctx_.done() : ctx_.failed();
}

qint64 LedgerWorkRowCount(const LedgerContext& ctx, const QString& table) {
    if (!ctx.cn || (table != QLatin1String("T_SKANMT_OUT") && table != QLatin1String("T_SKANSUBMT_OUT")))
        return -1;
    const auto v = ctx.cn->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return v ? v->toLongLong() : -1;
}

std::optional<std::vector<LedgerMonth>> LedgerMonths(const LedgerContext& ctx) {
    if (!ctx.cn) return std::nullopt;
    const PeriodRead period = CurrentPeriod(ctx);
    if (!period.ok) return std::nullopt;
    const QString kimatu = period.period ? period.period->kimatu : QString();
    const auto rows = ctx.cn->query(
        QStringLiteral("SELECT INYM, OUTYM FROM T_DAY_INPUT WHERE CID = ? ORDER BY INYM"), {ctx.cid});
    if (!rows) return std::nullopt;
    std::vector<LedgerMonth> months;
    for (const platform::Row& r : *rows) {
        // "yyyy/mm" against "yyyy/mm/dd": the closing month itself stays.
        if (r.text("INYM") > kimatu) break;
        months.push_back({r.text("INYM"), r.text("OUTYM")});
    }
    return months;
}

std::optional<std::vector<LedgerAccount>> LedgerAccounts(const LedgerContext& ctx) {
    if (!ctx.cn) return std::nullopt;
    const auto rows = ctx.cn->query(
        QStringLiteral("SELECT KMCODE, KANNAME FROM T_KANJO WHERE KOCODE <> ? AND KOCODE <> ?"
                       " AND KOCODE NOT BETWEEN ? AND ? AND KMCODE <> '' AND SYORIKBN = '0' AND SIYOU = 'Y'"
                       " ORDER BY KMCODE"),
        {QString::fromLatin1(chart::kMaterialsSubtotal), QString::fromLatin1(chart::kCostOfSalesSubtotal),
         QString::fromLatin1(chart::kAppropriationTail.first),
         QString::fromLatin1(chart::kAppropriationTail.last)});
    if (!rows) return std::nullopt;
    std::vector<LedgerAccount> accounts;
    for (const platform::Row& r : *rows) accounts.push_back({r.text("KMCODE"), r.text("KANNAME")});
    return accounts;
}

static std::optional<std::vector<LedgerViewRow>> ledgerViewRows(platform::Connection* cn, bool subsidiary) {
    if (!cn) return std::nullopt;
    // Rows of one day and line number stay in the order of the accounts'
    // internal codes, highest first, and of the build within an account.
    const auto rows = cn->query(
        subsidiary ? QStringLiteral("SELECT * FROM T_SKANSUBMT_OUT WHERE DENNO <> '0' AND DENMENO <> '0'"
                                    " ORDER BY SIDAY, DENMENO, rowid")
                   : QStringLiteral("SELECT * FROM T_SKANMT_OUT WHERE DENNO <> '0' AND DENMENO <> '0'"
                                    " ORDER BY SIDAY, DENMENO, 999 - CAST(KANKOCODE AS INTEGER), rowid"));
    if (!rows) return std::nullopt;
    std::vector<LedgerViewRow> out;
    out.reserve(rows->size());
    for (const platform::Row& r : *rows) {
        LedgerViewRow v;
        v.date = FormatDateString(r.text("SIDAY"));
        v.denno = Trim(r.text("DENNO"));
        if (subsidiary) {
            v.account = Trim(r.text("KMNAME")) + QStringLiteral("／") + Trim(r.text("AINAME"));
            v.subAccount = Trim(r.text("HOCODE")) + QLatin1Char(' ') + Trim(r.text("HONAME"));
        } else {
            v.account = Trim(r.text("AICODE")) + QStringLiteral("　") + Trim(r.text("AINAME"));
            v.subAccount = Trim(r.text("AIHOCODE")) + QLatin1Char(' ') + Trim(r.text("AIHONAME"));
        }
        v.tekiyo = Trim(r.text("TEKIYO"));
        v.debit = r.currency("KRKIN");
        v.credit = r.currency("KSKIN");
        out.push_back(std::move(v));
    }
    return out;
}

Result<std::vector<LedgerViewRow>> LedgerViewRows(const LedgerContext& ctx, bool subsidiary) {
    return RefuseOverflow(ctx, [&] {
        std::optional<std::vector<LedgerViewRow>> rows = ledgerViewRows(ctx.cn, subsidiary);
        return rows ? ctx.result(std::move(*rows)) : ctx.failed<std::vector<LedgerViewRow>>();
    });
}

std::optional<QString> LedgerVoucherCode(const LedgerContext& ctx, const QString& date,
                                         const QString& denno) {
    if (!ctx.cn) return std::nullopt;
    const QString number = QStringLiteral("%1").arg(Trim(denno).toInt(), 5, 10, QLatin1Char('0'));
    const auto row = ctx.cn->queryOne(
        QStringLiteral(
            "SELECT DENCODE FROM T_SIWAKE WHERE CID = ? AND DENNO = ? AND DENDAY = ? ORDER BY DENCODE"),
        {ctx.cid, number, date});
    if (!row) return std::nullopt;
    return row->size() > 0 ? row->text(0) : QString();
}
