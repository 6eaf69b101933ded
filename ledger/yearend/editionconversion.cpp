#include "ledger/yearend/editionconversion.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <array>
#include <cmath>
#include <vector>

#include "kernel/dates.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/core/chartcodes.h"
#include "ledger/core/company.h"
#include "ledger/core/dayvouchers.h"
#include "ledger/core/monthstatus.h"
#include "ledger/core/period.h"
#include "ledger/core/rowwriters.h"
#include "ledger/core/valuecheck.h"
#include "ledger/core/vouchers.h"
#include "ledger/core/yearstate.h"
#include "ledger/yearend/previousyear.h"
#include "platform/connection.h"
#include "platform/cp932.h"
#include "platform/currency.h"
#include "platform/regularfile.h"

namespace {

constexpr int kMaxCharacters = 9999;
// Voucher-rate table: entries 0 to 1024, indexed by voucher code and by the
// day's index in the fiscal year.
constexpr int kRateEntries = 1025;
constexpr int kMaxValues = 66;

// A warning box titled the program's name, as the screen shows it.
Outcome warning(const QString& text) {
    return {OutcomeKind::Failed, text};
}

// ---- what each catalogue number codes or empties (0-based positions)

std::vector<int> codedPositions(int seq) {
    switch (seq) {
        case 2:
        case 13:
            return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 19, 20};
        case 4:
        case 15:
            return {29};
        case 5:
        case 16:
            return {2};
        case 6:
        case 17:
            return {3, 4, 6};
        case 9:
        case 20:
            return {4};
        case 10:
        case 21:
            return {2};
        default:
            return {};
    }
}

std::vector<int> emptiedPositions(int seq) {
    switch (seq) {
        case 1:
            return {2, 3};
        case 8:
        case 19:
            return {3};
        case 12:
            return {4};
        default:
            return {};
    }
}

QString exportOrder(int seq) {
    switch (seq) {
        case 3:
        case 14:
            return QStringLiteral("DENCODE");
        case 4:
        case 15:
            return QStringLiteral("DENCODE, DENMENO");
        default:
            return QString();
    }
}

const QString kExportFailure =
    QStringLiteral("T_BACKUPマスタのアクセス中にエラーが発生しました(cmdBackUp_Click)。");
const QString kImportFailure =
    QStringLiteral("T_BACKUPマスタのアクセス中にエラーが発生しました(cmdConverter_Click)。");
const QString kNotFound = QStringLiteral("データが見つかりませんので、インポート処理を中止します。");
const QString kDamaged = QStringLiteral("インポートするデータが正しくありません。");

}  // namespace

// ---- the character table

std::optional<CharacterTable> CharacterTable::load(platform::Connection& cn) {
    const auto rows = cn.query(QStringLiteral("SELECT JAPANESE, CHINESE FROM T_MOJICHG ORDER BY SEQNO"));
    if (!rows || rows->size() > std::size_t(kMaxCharacters)) return std::nullopt;
    CharacterTable table;
    table.basic_.assign(0x10000, 0);
    for (const platform::Row& r : *rows) {
        const QString ja = r.text(0);
        const QString zh = r.text(1);
        const QList<uint> jaCode = ja.toUcs4();
        if (jaCode.size() != 1 || zh.toUcs4().size() != 1) return std::nullopt;
        table.japanese_ << ja;
        table.chinese_ << zh;
        const char32_t c = jaCode[0];
        const int position = int(table.japanese_.size());
        if (c < table.basic_.size()) {
            if (table.basic_[c] == 0) table.basic_[c] = quint16(position);
        } else if (!table.astral_.contains(c)) {
            table.astral_.insert(c, position);
        }
    }
    return table;
}

namespace {

void appendCode(int position, QByteArray& out) {
    const char digits[4] = {char('0' + position / 1000), char('0' + position / 100 % 10),
                            char('0' + position / 10 % 10), char('0' + position % 10)};
    out.append(digits, 4);
}

}  // namespace

QString CharacterTable::moji_to_code(const QString& text) const {
    QByteArray codes;
    for (const uint c : text.toUcs4()) appendCode(positionOf(c), codes);
    return QString::fromLatin1(codes);
}

void CharacterTable::appendCodes(QByteArrayView utf8, QByteArray& out) const {
    // Well-formed UTF-8 is decoded here; anything else goes through QString,
    // whose replacement of bad bytes moji_to_code would see as well.
    const qsizetype start = out.size();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        const unsigned b = *p;
        char32_t c = 0;
        int more = 0;
        if (b < 0x80) {
            c = b;
        } else if (b >= 0xC2 && b < 0xE0) {
            c = b & 0x1F;
            more = 1;
        } else if (b >= 0xE0 && b < 0xF0) {
            c = b & 0x0F;
            more = 2;
        } else if (b >= 0xF0 && b < 0xF5) {
            c = b & 0x07;
            more = 3;
        } else {
            more = -1;
        }
        if (more < 0 || end - p <= more) break;
        bool ok = true;
        for (int k = 1; k <= more; ++k) {
            if ((p[k] & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (p[k] & 0x3F);
        }
        // Overlong forms, surrogates and code points beyond U+10FFFF.
        if (!ok || (more == 2 && c < 0x800) || (more == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c < 0xE000))
            break;
        appendCode(positionOf(c), out);
        p += more + 1;
    }
    if (p == end) return;
    out.truncate(start);
    for (const uint c : QString::fromUtf8(utf8).toUcs4()) appendCode(positionOf(c), out);
}

std::optional<QString> CharacterTable::code_to_moji(const QString& codes, bool japaneseForms) const {
    if (codes.size() % 4 != 0) return std::nullopt;
    const QStringList& forms = japaneseForms ? japanese_ : chinese_;
    QString text;
    for (qsizetype i = 0; i < codes.size(); i += 4) {
        int k = 0;
        for (qsizetype j = i; j < i + 4; ++j) {
            const QChar c = codes[j];
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
            k = k * 10 + (c.unicode() - '0');
        }
        if (k > forms.size()) return std::nullopt;
        if (k > 0) text += forms[k - 1];
    }
    return text;
}

// ---- export

Result<Done> ExportConversionSet(const LedgerContext& ctx, const QString& folder,
                                 const BackupStatus& status) {
    std::optional<CharacterTable> table;
    if (ctx.cn) table = CharacterTable::load(*ctx.cn);
    if (!table) {
        ctx.fail(kExportFailure);
        return ctx.failed();
    }
    SetRowChange change;
    change.orderBy = exportOrder;
    change.coded = codedPositions;
    change.emptied = emptiedPositions;
    change.code = [&](QByteArrayView utf8, QByteArray& out) { table->appendCodes(utf8, out); };
    QString why;
    if (!WriteChangedSet(ctx, folder, change, kExportFailure, why, status)) {
        ctx.fail(why);
        return ctx.failed();
    }
    ctx.tell({OutcomeKind::Done, QStringLiteral("エクスポート処理が正しく終了しました。")});
    return ctx.done();
}

// ---- import

namespace {

using Record = QStringList;  // values 1..n at positions 0..n-1

struct Entry {
    int seq = 0;
    QString file;   // TEXTNAME + ".txt"
    int count = 0;  // FLPNO
    QString table;  // KEISIKI
    int cidColumn = -1;
    std::vector<std::pair<int, QString>> keyColumns;  // the table's primary key: position, name
};

bool plainName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

std::optional<std::vector<Entry>> readCatalogue(const LedgerContext& ctx) {
    const auto rows =
        ctx.cn->query(QStringLiteral("SELECT SEQNO, TEXTNAME, FLPNO, KEISIKI FROM T_BACKUP ORDER BY SEQNO"));
    if (!rows) return std::nullopt;
    std::vector<Entry> catalogue;
    for (const platform::Row& r : *rows) {
        Entry e;
        e.seq = int(r.integer("SEQNO"));
        e.file = r.text("TEXTNAME") + QStringLiteral(".txt");
        e.count = int(r.integer("FLPNO"));
        e.table = r.text("KEISIKI");
        if (!plainName(e.table) || !plainName(r.text("TEXTNAME")) || e.count < 1 || e.count > kMaxValues)
            return std::nullopt;
        const auto columns = ctx.cn->query(
            QStringLiteral("SELECT cid, name, pk FROM pragma_table_info(?) ORDER BY pk"), {e.table});
        if (!columns) return std::nullopt;
        for (const platform::Row& c : *columns) {
            if (c.text(1).compare(QStringLiteral("CID"), Qt::CaseInsensitive) == 0)
                e.cidColumn = int(c.integer(0));
            if (c.integer(2) > 0) e.keyColumns.push_back({int(c.integer(0)), c.text(1)});
        }
        catalogue.push_back(e);
    }
    return catalogue;
}

QString where(const QString& path, qint64 line, const QString& reason) {
    QString text = kDamaged + QStringLiteral("\r\n") + path;
    if (line > 0) text += QStringLiteral(" %1行目").arg(line);
    return text + QStringLiteral(": ") + reason;
}

// The rate this program stores for a set's rate R: 100 / R, 0 for an empty
// or zero R. nullopt when R is no number.
std::optional<double> storedRate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return 0.0;
    bool ok = false;
    const double r = t.toDouble(&ok);
    if (!ok || !std::isfinite(r)) return std::nullopt;
    return r == 0 ? 0.0 : 100.0 / r;
}

// An amount of the set times 100 / R (divided by divisor besides), rounded
// half away from zero to 1/10,000 yen, as plain decimal text. An empty text
// counts as 0. nullopt when the text is no plain number.
std::optional<QString> converted(const QString& text, const QString& rateText, int divisor = 1) {
    const QString t = text.trimmed();
    std::optional<Currency> amount = t.isEmpty() ? std::optional<Currency>(Currency()) : Currency::parse(t);
    static const QRegularExpression plain(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    if (!amount || (!t.isEmpty() && !plain.match(t).hasMatch())) return std::nullopt;
    const long double rate = rateText.trimmed().toDouble();
    const long double raw = static_cast<long double>(amount->raw()) * 100.0L / rate / divisor;
    if (!std::isfinite(double(raw)) || std::fabs(double(raw)) > 9.0e17) return std::nullopt;
    return Currency::fromRaw(std::llroundl(raw)).toText();
}

// A voucher code read as its number (the voucher-rate table's index).
std::optional<int> voucherIndex(const QString& code) {
    bool ok = false;
    const int n = code.trimmed().toInt(&ok);
    if (!ok || n < 0 || n >= kRateEntries) return std::nullopt;
    return n;
}

// An amount of the set in 1/10,000 yen (empty: 0). Only called on texts
// that converted() took.
qint64 rawAmount(const QString& text) {
    return Currency::fromText(text.trimmed()).raw();
}

// The sum of amounts of the set times 100 / R, rounded half away from zero to
// 1/10,000 yen as converted() rounds one amount.
qint64 roundedTotal(__int128 raw, const QString& rateText) {
    const long double rate = rateText.trimmed().toDouble();
    return std::llroundl(static_cast<long double>(raw) * 100.0L / rate);
}

// Rounding each converted amount on its own lets a set that balanced in the
// conversion set (a voucher's debits and credits, the openings of the debit
// and the credit accounts, the sub-accounts of an account) drift apart by a
// few 1/10,000 yen. Each side of such a set is therefore brought to its total
// converted at once (the set's total × 100 / R, rounded once): the
// difference from the sum of the rounded amounts goes to one line of the side,
// the line with the largest converted amount (by absolute value), ties to the
// lowest key (DENMENO within a voucher, KOCODE among the openings, HOKOCODE
// among the sub-accounts). A voucher's set is its lines whose debit and
// credit differ (the parts of a compound entry). Sides that balanced in the set then balance after
// the conversion; a sub-account group whose set total equals its account's
// opening is brought to the account's converted (and adjusted) opening.
//
// The first reading of the set collects the sides; finish() turns them into
// the changes that the second reading applies to the lines as it writes them.
class Residuals {
public:
    struct Side {
        __int128 raw = 0;
        __int128 rounded = 0;
        qint64 line = 0;  // the line that takes the difference (0: none yet)
        qint64 magnitude = -1;
        QString key;
        std::vector<int> positions;

        void add(qint64 rawValue, qint64 roundedValue, qint64 lineNo, const QString& lineKey,
                 std::vector<int> at) {
            raw += rawValue;
            rounded += roundedValue;
            const qint64 m = roundedValue < 0 ? -roundedValue : roundedValue;
            if (m > magnitude || (m == magnitude && lineKey < key)) {
                magnitude = m;
                key = lineKey;
                line = lineNo;
                positions = std::move(at);
            }
        }
    };
    struct Group {
        QString rateText;
        Side sides[2];
    };
    struct Opening {
        qint64 raw = 0;
        qint64 rounded = 0;
        qint64 line = 0;
    };

    void clear() {
        vouchers.clear();
        openings.clear();
        accounts.clear();
        subAccounts.clear();
        changes.clear();
    }

    // A converted journal line: its debit and its credit side. A line whose
    // two sides are equal in the set stays balanced on its own (both sides
    // round alike) and takes no difference.
    void addJournalLine(int seq, qint64 line, const Record& raw, const Record& r, const QString& rateText) {
        if (rawAmount(raw[14]) == rawAmount(raw[25])) return;
        Group& g = vouchers[QStringLiteral("%1|").arg(seq) + r[0]];
        g.rateText = rateText;
        // The second amount field follows the amount when the set held them equal.
        auto positions = [&](int amount, int second) {
            std::vector<int> at{amount};
            if (rawAmount(raw[second]) == rawAmount(raw[amount])) at.push_back(second);
            return at;
        };
        g.sides[0].add(rawAmount(raw[14]), rawAmount(r[14]), line, r[1], positions(14, 13));
        g.sides[1].add(rawAmount(raw[25]), rawAmount(r[25]), line, r[1], positions(25, 24));
    }

    // A converted opening balance of a chart or opening-balance file; side 0
    // for a debit account, 1 for a credit account, -1 for an account outside
    // the balance sheet's openings.
    void addOpening(int seq, qint64 line, const QString& account, int side, qint64 rawValue, qint64 roundedValue,
                    int pos, const QString& rateText) {
        if (seq == 1 || seq == 12) accounts[QStringLiteral("%1|").arg(seq) + account] = {rawValue, roundedValue, line};
        if (side < 0) return;
        Group& g = openings[seq];
        g.rateText = rateText;
        g.sides[side].add(rawValue, roundedValue, line, account, {pos});
    }

    void addSubAccount(int seq, qint64 line, const QString& account, const QString& sub, qint64 rawValue,
                       qint64 roundedValue, int pos, const QString& rateText) {
        Group& g = subAccounts[QStringLiteral("%1|").arg(seq) + account];
        g.rateText = rateText;
        g.sides[0].add(rawValue, roundedValue, line, sub, {pos});
    }

    void finish() {
        changes.clear();
        QHash<QString, qint64> accountDelta;  // "seq|KOCODE" of the chart files
        auto settle = [&](int seq, const Side& s, qint64 target) {
            const qint64 delta = qint64(target - s.rounded);
            if (delta == 0 || s.line == 0) return qint64(0);
            for (const int pos : s.positions) changes[{seq, s.line}].push_back({pos, delta});
            return delta;
        };
        for (auto it = vouchers.cbegin(); it != vouchers.cend(); ++it) {
            const int seq = it.key().section(QLatin1Char('|'), 0, 0).toInt();
            for (const Side& s : it->sides) settle(seq, s, roundedTotal(s.raw, it->rateText));
        }
        for (auto it = openings.cbegin(); it != openings.cend(); ++it) {
            for (const Side& s : it->sides) {
                const qint64 delta = settle(it.key(), s, roundedTotal(s.raw, it->rateText));
                if (delta != 0) accountDelta[QStringLiteral("%1|").arg(it.key()) + s.key] = delta;
            }
        }
        for (auto it = subAccounts.cbegin(); it != subAccounts.cend(); ++it) {
            const int seq = it.key().section(QLatin1Char('|'), 0, 0).toInt();
            const QString account = QStringLiteral("%1|").arg(seq == 9 ? 1 : 12) + it.key().section(QLatin1Char('|'), 1);
            const Side& s = it->sides[0];
            qint64 target = roundedTotal(s.raw, it->rateText);
            const auto found = accounts.constFind(account);
            if (found != accounts.cend() && found->raw == s.raw) target = found->rounded + accountDelta.value(account);
            settle(seq, s, target);
        }
    }

    // Applies the differences that fall on a line of file seq.
    bool apply(int seq, qint64 line, Record& r) const {
        const auto found = changes.constFind({seq, line});
        if (found == changes.cend()) return true;
        for (const auto& [pos, delta] : *found) {
            const qint64 value = rawAmount(r[pos]);
            qint64 sum = 0;
            if (__builtin_add_overflow(value, delta, &sum)) return false;
            r[pos] = Currency::fromRaw(sum).toText();
        }
        return true;
    }

private:
    QHash<QString, Group> vouchers;  // "seq|DENCODE"
    QHash<int, Group> openings;      // by file
    QHash<QString, Opening> accounts;  // "seq|KOCODE" of files 1 and 12
    QHash<QString, Group> subAccounts;  // "seq|KANKOCODE"
    QHash<QPair<int, qint64>, std::vector<std::pair<int, qint64>>> changes;
};

// The set's lines decoded and converted one by one, as they are read: the
// conversion of a line depends only on the lines before it in the set (the
// company line's flag and period, the rates of the vouchers, the day before).
class Preparation {
public:
    Preparation(const LedgerContext& ctx, const CharacterTable& table, bool japanese, const QString& folder,
                const QString& companyName)
        : ctx_(ctx), table_(table), japanese_(japanese), folder_(folder), companyName_(companyName) {}

    // Reads and checks the whole set, keeping none of its lines; false with
    // problem set on a refusal. A fault of a file's form (or a company file
    // that is not the one company line of the context's company) is reported first, then
    // the first line that cannot be decoded or converted, then the first
    // value its writer refuses; within each, the first in the set.
    bool check(const std::vector<Entry>& catalogue);
    // For the second reading: forgets what the lines read so far set.
    void restart();
    // Decodes and converts the line (its number in the file given) in place;
    // false with problem set.
    bool prepareLine(const Entry& e, qint64 line, Record& r) {
        if (e.seq > 1 && e.cidColumn >= 0 && e.cidColumn < r.size() && r[e.cidColumn] != ctx_.cid)
            return refuse(e, line, QStringLiteral("会社コードが現在の会社と違います。"));
        if (line == 1) previousDayzan.clear();  // a file's first line starts afresh
        if (!prepareRecord(e, line, r)) return false;
        if (!collecting && !residuals.apply(e.seq, line, r))
            return refuse(e, line, QStringLiteral("金額が扱える範囲を超えています。"));
        return true;
    }

    QString problem;
    QString flag;           // KANCNG of the company line
    QString kisyu, kimatu;  // the imported fiscal period (file 2)
    QString gkbn;
    qint64 nendosu = 0;

private:
    bool refuse(const Entry& e, qint64 line, const QString& reason) {
        problem = where(folder_ + e.file, line, reason);
        return false;
    }
    bool decode(const Entry& e, qint64 line, Record& r);
    bool convert(const Entry& e, qint64 line, Record& r, int pos, const QString& rateText, int divisor = 1);
    bool prepareRecord(const Entry& e, qint64 line, Record& r);

    const LedgerContext& ctx_;
    const CharacterTable& table_;
    bool japanese_;
    QString folder_;
    QString companyName_;
    QString openingRate;                        // R of the first opening-balance line ("T_008")
    QDate recordStart;                          // fiscal start of the company line loaded last
    std::array<QString, kRateEntries> rates{};  // R per voucher index (empty: none)
    QString previousDayzan;
    // The first reading collects the balanced sets' sides, the second applies
    // their differences.
    Residuals residuals;
    bool collecting = true;
    // The openings that the balance sheet carries, by KOCODE: 0 a debit
    // account, 1 a credit account (posting accounts of the balance sheet and
    // the unappropriated profit, from the database's chart).
    QHash<QString, int> openingSides;
    int openingSide(const QString& account, const QString& inUse) const {
        return inUse == QStringLiteral("Y") ? openingSides.value(account, -1) : -1;
    }
};

bool Preparation::decode(const Entry& e, qint64 line, Record& r) {
    for (const int i : codedPositions(e.seq)) {
        const std::optional<QString> text = table_.code_to_moji(r[i], japanese_);
        if (!text)
            return refuse(
                e, line,
                QStringLiteral("%1番目の値「%2」は文字コード表にない変換コードです。").arg(i + 1).arg(valuecheck::Quote(r[i])));
        if (!japanese_ && !platform::cp932::canEncode(*text)) {
            for (const char32_t c : text->toUcs4()) {
                const QString ch = QString::fromUcs4(&c, 1);
                if (platform::cp932::canEncode(ch)) continue;
                return refuse(
                    e, line,
                    QStringLiteral("中国語の字体「%1」はShift-JIS(CP932)で表せないため、保存できません。"
                                   "摘要を日本語に変換して(「する」を選んで)インポートしてください。")
                        .arg(ch));
            }
        }
        r[i] = *text;
    }
    return true;
}

bool Preparation::convert(const Entry& e, qint64 line, Record& r, int pos, const QString& rateText,
                          int divisor) {
    const std::optional<QString> value = converted(r[pos], rateText, divisor);
    if (!value)
        return refuse(e, line,
                      QStringLiteral("%1番目の値「%2」が金額ではありません。").arg(pos + 1).arg(valuecheck::Quote(r[pos])));
    r[pos] = *value;
    return true;
}

bool Preparation::prepareRecord(const Entry& e, qint64 line, Record& r) {
    if (!decode(e, line, r)) return false;
    const bool converting = flag == QStringLiteral("1");
    auto rateOf = [&](const QString& text) -> std::optional<double> {
        const std::optional<double> rate = storedRate(text);
        if (!rate) refuse(e, line, QStringLiteral("レート「%1」が数値ではありません。").arg(valuecheck::Quote(text)));
        return rate;
    };
    switch (e.seq) {
        case 1:
        case 12:
        case 8:
        case 19:
        case 9:
        case 20: {
            const std::optional<double> rate = rateOf(openingRate);
            if (!rate) return false;
            const int amount = e.seq == 1 ? 17 : e.seq == 12 ? 18 : e.seq == 8 || e.seq == 19 ? 4 : 5;
            if (converting && *rate != 0) {
                const QString raw = r[amount];
                if (!convert(e, line, r, amount, openingRate)) return false;
                if (collecting) {
                    const qint64 rawValue = rawAmount(raw);
                    const qint64 value = rawAmount(r[amount]);
                    if (e.seq == 9 || e.seq == 20)
                        residuals.addSubAccount(e.seq, line, r[1], r[2], rawValue, value, amount, openingRate);
                    else {
                        const int account = e.seq == 1 ? 0 : 1;
                        const int inUse = e.seq == 1 ? 12 : e.seq == 12 ? 13 : 6;
                        residuals.addOpening(e.seq, line, r[account], openingSide(r[account], r[inUse].trimmed()),
                                             rawValue, value, amount, openingRate);
                    }
                }
            } else if (!converted(r[amount], QStringLiteral("100"))) {
                return refuse(
                    e, line,
                    QStringLiteral("%1番目の値「%2」が金額ではありません。").arg(amount + 1).arg(valuecheck::Quote(r[amount])));
            }
            if (e.seq == 8 || e.seq == 19) r[10] = RateText(*rate);
            return true;
        }
        case 2:
        case 13: {
            // Taken as the set holds them: normalising first would move a
            // day that does not exist ("2003/13/01") to another one.
            const QString start = r[13];
            const QString end = r[14];
            const QDate startDate = QDate::fromString(start, QStringLiteral("yyyy/MM/dd"));
            const QDate endDate = QDate::fromString(end, QStringLiteral("yyyy/MM/dd"));
            if (start.size() != 10 || end.size() != 10 || !startDate.isValid() || !endDate.isValid())
                return refuse(e, line, QStringLiteral("期首・期末の日付が正しくありません。"));
            recordStart = startDate;
            // The day's cash is kept on the cash account 004 everywhere: the
            // first voucher's opening, the opening-balance screen, the return
            // from the previous year and every import carry it there, while
            // the daily entry totals the account the company row names. A
            // row naming another account (this program writes 004 alone)
            // would leave the two apart, and a later registration rewriting
            // the stored balances.
            const QString cashAccount = ColumnValue(WriteCompanyTable, r, "AICODE", 0);
            if (cashAccount != QLatin1String(chart::kCash))
                return refuse(
                    e, line,
                    QStringLiteral("現金勘定「%1」は扱えません。現金勘定は 004 (現金) でなければなりません。")
                        .arg(valuecheck::Quote(cashAccount)));
            const std::optional<double> rate = rateOf(r[26]);
            if (!rate) return false;
            r[19] = startDate.toString(QStringLiteral("yyyy年MM月dd日"));
            r[20] = endDate.toString(QStringLiteral("yyyy年MM月dd日"));
            if (converting && *rate != 0 && !convert(e, line, r, 23, r[26], 100)) return false;
            r[26] = RateText(*rate);
            if (e.seq == 2) {
                kisyu = start;
                kimatu = end;
                gkbn = r[15].trimmed();
                nendosu = r[18].trimmed().toLongLong();
            }
            return true;
        }
        case 3:
        case 14: {
            const std::optional<int> index = voucherIndex(r[1]);
            if (!index)
                return refuse(
                    e, line, QStringLiteral("伝票コード「%1」は 0 から 1024 の範囲にありません。").arg(valuecheck::Quote(r[1])));
            const QString rateText = r[8];
            const std::optional<double> rate = rateOf(rateText);
            if (!rate) return false;
            rates[*index] = *rate != 0 ? rateText : QString();
            if (converting) {
                if (*rate != 0) {
                    if (!convert(e, line, r, 6, rateText) || !convert(e, line, r, 7, rateText)) return false;
                } else {
                    r[6] = previousDayzan;
                    r[7] = previousDayzan;
                }
            }
            previousDayzan = r[7];
            r[8] = RateText(*rate);
            return true;
        }
        case 4:
        case 15: {
            const std::optional<int> index = voucherIndex(r[0]);
            if (!index)
                return refuse(
                    e, line, QStringLiteral("伝票コード「%1」は 0 から 1024 の範囲にありません。").arg(valuecheck::Quote(r[0])));
            if (converting && !rates[*index].isEmpty()) {
                const Record raw = r;
                for (const int pos : {12, 13, 14, 23, 24, 25})
                    if (!convert(e, line, r, pos, rates[*index])) return false;
                if (collecting) residuals.addJournalLine(e.seq, line, raw, r, rates[*index]);
            }
            return true;
        }
        case 5:
        case 16: {
            const QString ym = r[1].trimmed();
            const int month = ym.mid(5, 2).toInt();
            r[2] = ym.left(4) + QStringLiteral("年") +
                   QStringLiteral("%1").arg(month, 2, 10, QLatin1Char(' ')) + QStringLiteral("月");
            return true;
        }
        case 7:
        case 18: {
            if (!converting) return true;
            const QString ym = r[2].trimmed();
            const QDate first = QDate::fromString(ym + QStringLiteral("/01"), QStringLiteral("yyyy/MM/dd"));
            if (!first.isValid())
                return refuse(e, line, QStringLiteral("年月「%1」が正しくありません。").arg(valuecheck::Quote(r[2])));
            for (int d = 1; d <= 31; ++d) {
                const QDate day(first.year(), first.month(), std::min(d, first.daysInMonth()));
                // Days before the fiscal start (a period that does not start
                // on the 1st) lie outside the table and keep their amounts.
                const qint64 index = recordStart.isValid() ? recordStart.daysTo(day) + 1 : -1;
                if (index < 0 || index >= kRateEntries || rates[index].isEmpty()) continue;
                if (!convert(e, line, r, 3 + d, rates[index])) return false;
            }
            return true;
        }
        default:
            return true;
    }
}

// The values of a line as texts, from position 0.
Record recordOf(const std::vector<QStringView>& values) {
    Record r;
    r.reserve(qsizetype(values.size()));
    for (const QStringView v : values) r << v.toString();
    return r;
}

// The writer whose checks a table's prepared line meets (the tables updated in
// place by the writer of their layout).
using Writer = RowWriter;
Writer writerFor(int seq);
Writer checkingWriterFor(int seq) {
    return seq == 1                ? Writer(WriteKanjoTable)
           : seq == 12             ? Writer(WriteBKanjoTable)
           : seq == 8 || seq == 19 ? Writer(WriteKisyuzanTable)
                                   : writerFor(seq);
}

// The first line of a file, or nullopt when the file has none or it cannot be read.
std::optional<Record> firstLineOf(const QString& path, int count) {
    BackupFileReader reader(path, count, kDamaged);
    const std::vector<QStringView>* values = reader.next();
    if (!values) return std::nullopt;
    return recordOf(*values);
}

void Preparation::restart() {
    collecting = false;
    recordStart = QDate();
    rates.fill(QString());
    previousDayzan.clear();
}

bool Preparation::check(const std::vector<Entry>& catalogue) {
    enum Kind { kForm, kLine, kValue, kNone } kind = kNone;
    QString found;
    auto note = [&](Kind k, const QString& text) {
        if (k >= kind) return;
        kind = k;
        found = text;
    };
    collecting = true;
    residuals.clear();
    openingSides.clear();
    const auto chartRows = ctx_.cn->query(
        QStringLiteral(
            "SELECT KOCODE, TAIKBN FROM T_KANJO WHERE SYORIKBN = '0' AND (KOCODE < ? OR KOCODE = ?)"),
        {QString::fromLatin1(chart::kBalanceSheetBound), QString::fromLatin1(chart::kUnappropriatedProfit)});
    if (!chartRows) {
        problem = kImportFailure;
        return false;
    }
    for (const platform::Row& c : *chartRows)
        openingSides.insert(c.text(0), c.text(1) == QStringLiteral("0") ? 0 : 1);
    // The company line and the opening rate are needed before the files that
    // come earlier in the catalogue.
    for (const Entry& e : catalogue) {
        if (e.seq == 2) {
            if (const auto company = firstLineOf(folder_ + e.file, e.count))
                flag = ColumnValue(WriteCompanyTable, *company, "KANCNG", 0);
        }
        if (e.seq == 8) {
            if (const auto opening = firstLineOf(folder_ + e.file, e.count)) {
                openingRate = ColumnValue(WriteKisyuzanTable, *opening, "RATE", 0);
                if (!storedRate(openingRate)) {
                    refuse(e, 1, QStringLiteral("レート「%1」が数値ではありません。").arg(valuecheck::Quote(openingRate)));
                    note(kLine, problem);
                }
            }
        }
    }
    for (const Entry& e : catalogue) {
        const Writer writer = checkingWriterFor(e.seq);
        BackupFileReader reader(folder_ + e.file, e.count, kDamaged);
        qint64 lines = 0;
        QString firstCid;
        while (const std::vector<QStringView>* values = reader.next()) {
            ++lines;
            if (e.seq == 2 && lines == 1) firstCid = values->front().toString();
            if (kind <= kLine) continue;
            Record r = recordOf(*values);
            if (!prepareLine(e, reader.lineNo(), r)) {
                note(kLine, problem);
                continue;
            }
            if (kind <= kValue || !writer) continue;
            if (const auto refused = FirstRefusedValue(writer, r, 0, e.table))
                note(kValue, valuecheck::RefusalText(kDamaged, folder_ + e.file, reader.lineNo(),
                                                     refused->column, refused->reason));
        }
        if (reader.refused()) {
            note(kForm, reader.refusal());
            break;
        }
        if (e.seq == 2 && (lines != 1 || firstCid != ctx_.cid)) {
            QString text = QStringLiteral("インポートしようとするデータは現在使用中の") +
                           companyName_ +
                           QStringLiteral("のものではありませんので、\n\nインポート処理を中止します。");
            if (lines != 1)
                text += QStringLiteral("\r\n") + folder_ + e.file +
                        QStringLiteral(": 会社データが %1 件です(1 件のはずです)。").arg(lines);
            else
                text += QStringLiteral("\r\n") + folder_ + e.file +
                        QStringLiteral(" 1行目: 会社コード「%1」は現在の会社(%2)ではありません。")
                            .arg(valuecheck::Quote(firstCid), ctx_.cid);
            note(kForm, text);
            break;
        }
    }
    problem = found;
    if (kind == kNone) residuals.finish();
    return kind == kNone;
}

// ---- writing

Writer writerFor(int seq) {
    if (seq >= 13 && seq <= 22) seq -= 11;
    switch (seq) {
        case 2:
            return WriteCompanyTable;
        case 3:
            return WriteSiwakeTable;
        case 4:
            return WriteSiMeisaiTable;
        case 5:
            return WriteDayInputTable;
        case 6:
            return WriteSiPatternTable;
        case 7:
            return WriteDayToranTable;
        case 9:
            return WriteHojoKamokuTable;
        case 10:
            return WriteTekiyoTable;
        case 11:
            return WriteTukisimeTable;
        case 23:
            return WriteBKesansyoTable;
        default:
            return nullptr;
    }
}

// Whether a table is updated in place rather than replaced.
bool updatedInPlace(int seq) {
    return seq == 1 || seq == 8 || seq == 12 || seq == 19;
}

bool updateInPlace(const LedgerContext& ctx, const Entry& e, const Record& r) {
    const QString table = e.table;
    auto amount = [](const QString& t) { return qint64(Currency::fromText(t).raw()); };
    auto whole = [](const QString& t) { return qint64(t.trimmed().toLongLong()); };
    switch (e.seq) {
        case 1:
            return ctx.cn->exec(
                QStringLiteral(
                    "UPDATE T_KANJO SET KMCODE = ?, HOJOSET = ?, SIYOU = ?, KISYUZAN = ?, AICODE = ?, "
                    "JUN = ?, KISYUMKBN = ? WHERE KOCODE = ?"),
                {r[1], r[10], r[12], amount(r[17]), r[18], whole(r[22]), r[23], r[0]});
        case 12:
            return ctx.cn->exec(
                QStringLiteral(
                    "UPDATE BT_KANJO SET KMCODE = ?, HOJOSET = ?, SIYOU = ?, KISYUZAN = ?, AICODE = ?, "
                    "JUN = ?, KISYUMKBN = ? WHERE CID = ? AND KOCODE = ?"),
                {r[2], r[11], r[13], amount(r[18]), r[19], whole(r[23]), r[24], r[0], r[1]});
        case 8:
        case 19:
            return ctx.cn->exec(
                QStringLiteral("UPDATE %1 SET KMCODE = ?, KISYUZAN = ?, JUN = ?, SIYOU = ?, "
                               "AICODE = ?, HOJOSET = ?, KISYUMKBN = ?, RATE = ? "
                               "WHERE CID = ? AND KOCODE = ?")
                    .arg(table),
                {r[2], amount(r[4]), whole(r[5]), r[6], r[7], r[8], r[9], r[10].toDouble(), ctx.cid, r[1]});
        default:
            return false;
    }
}

// The opening cash the books of one year read: the company's opening-balance
// row of the cash account where the set wrote it (T_KISYUZAN or
// BT_KISYUZAN), else the opening of the year's chart (the working chart, or
// the company's rows of the kept chart BT_KANJO), which the summation takes
// as the opening. 0 when neither holds the account.
std::optional<Currency> openingCash(const LedgerContext& ctx, bool previousYear, bool setWroteOpening) {
    const QString cash = QString::fromLatin1(chart::kCash);
    const QString table = setWroteOpening
                              ? (previousYear ? QStringLiteral("BT_KISYUZAN") : QStringLiteral("T_KISYUZAN"))
                              : (previousYear ? QStringLiteral("BT_KANJO") : QString());
    const auto row =
        table.isEmpty()
            ? ctx.cn->queryOne(QStringLiteral("SELECT KISYUZAN FROM T_KANJO WHERE KOCODE = ?"), {cash})
            : ctx.cn->queryOne(
                  QStringLiteral("SELECT KISYUZAN FROM %1 WHERE CID = ? AND KOCODE = ?").arg(table),
                  {ctx.cid, cash});
    if (!row) return std::nullopt;
    return row->size() ? row->currency(0) : Currency();
}

// Carries the cash of one year's day vouchers (tables) from that year's
// opening cash. False after a failed statement.
bool carryConvertedCash(const LedgerContext& ctx, const std::optional<Currency>& opening,
                        const CashChainTables& tables) {
    return opening && CarryDayCash(ctx, QString(), *opening, tables);
}

}  // namespace

Result<ConversionImportReport> ImportConversionSet(const LedgerContext& ctx, const QString& folderIn,
                                                   bool japaneseForms, const QString& companyName) {
    const QString folder = folderIn.endsWith(QLatin1Char('/')) ? folderIn : folderIn + QLatin1Char('/');
    // The boxes said so far, in order (a row writer's before the import's).
    std::vector<Outcome> said;
    auto end = [&] {
        for (Outcome& box : said) ctx.tell(std::move(box));
        return ctx.failed<ConversionImportReport>();
    };
    auto refuse = [&](const QString& text) {
        said.push_back(warning(text));
        return end();
    };
    if (!ctx.cn) return refuse(kImportFailure);
    // A set that an export into this folder left half-placed is completed first.
    if (!RecoverBackupFolder(folder)) return refuse(kNotFound);
    const auto catalogue = readCatalogue(ctx);
    const std::optional<CharacterTable> table = CharacterTable::load(*ctx.cn);
    if (!catalogue || !table) return refuse(kImportFailure);
    for (const Entry& e : *catalogue) {
        const platform::RegularOpen at = platform::RegularFileAt(folder + e.file);
        if (at == platform::RegularOpen::Missing) return refuse(kNotFound);
        if (at == platform::RegularOpen::NotRegular)
            return refuse(where(folder + e.file, 0, platform::NotRegularFileReason()));
    }

    // The whole set is read and checked before anything changes, and read
    // again to be written: never held whole in memory.
    Preparation set(ctx, *table, japaneseForms, folder, companyName);
    if (!set.check(*catalogue)) return refuse(set.problem);

    platform::Transaction tx(*ctx.cn);
    auto fail = [&](const QString& text) {
        tx.rollback();
        said.push_back(warning(text));
        return end();
    };
    if (!tx.started()) return fail(kImportFailure);
    set.restart();
    bool wroteCashOpening = false, wrotePreviousCashOpening = false;
    for (const Entry& e : *catalogue) {
        const QString tableFailure =
            e.table + QStringLiteral("マスタのアクセス中にエラーが発生しました(converter_data)。");
        if (!updatedInPlace(e.seq) &&
            !ctx.cn->exec(QStringLiteral("DELETE FROM %1 WHERE CID = ?").arg(e.table), {ctx.cid})) {
            return fail(kImportFailure);
        }
        const Writer writer = writerFor(e.seq);
        BackupFileReader reader(folder + e.file, e.count, kDamaged);
        while (const std::vector<QStringView>* values = reader.next()) {
            Record r = recordOf(*values);
            // Refused only when the file changed since it was checked.
            if (!set.prepareLine(e, reader.lineNo(), r)) {
                return fail(set.problem);
            }
            bool ok = true;
            if (updatedInPlace(e.seq)) {
                ok = updateInPlace(ctx, e, r);
                // Whether the set gave a year's opening cash a row of its own.
                if (ok && (e.seq == 8 || e.seq == 19) && r[1] == QLatin1String(chart::kCash) &&
                    ctx.cn->changes() > 0)
                    (e.seq == 8 ? wroteCashOpening : wrotePreviousCashOpening) = true;
            } else if (writer) {
                // The file's record is the table's row in column order, as
                // the writer takes it after its unused element 0.
                QStringList row{QString()};
                row += r.mid(0, e.count);
                ok = WriteValues(ctx, writer, row, e.table, said);
            }
            if (!ok) {
                // A duplicated key is named with its file, line and values.
                QString text = tableFailure;
                if (ctx.cn->lastError().isPrimaryKeyConflict() && !e.keyColumns.empty()) {
                    QStringList key;
                    for (const auto& [pos, name] : e.keyColumns)
                        key << name + QLatin1Char('=') + valuecheck::Quote(pos < r.size() ? r[pos] : QString());
                    text += QStringLiteral("\r\n") + folder + e.file +
                            QStringLiteral(" %1行目: キー(%2)が重複しています。")
                                .arg(reader.lineNo())
                                .arg(key.join(QStringLiteral(", ")));
                }
                return fail(text);
            }
        }
        if (reader.refused()) {
            return fail(reader.refusal());
        }
        if (e.seq == 2) {
            if (!LoadCompanyRow(ctx)) return fail(tableFailure);
        }
    }
    // A set that holds the company's previous year opens the current year
    // at that year's closing balances, as the return from the previous year
    // makes them: amounts converted at each voucher's rate no longer add up
    // to openings converted at the opening rate, and a visit to the
    // previous year would otherwise rewrite the current year's openings.
    // The summation's or a month mark's failure is reported after the
    // rollback, as the import's own.
    const LedgerContext years = ctx.on(ctx.cn);
    std::optional<bool> carried;
    try {
        carried = CarryPreviousYearClosing(years);
    } catch (const CurrencyOverflow&) {
        return fail(CurrencyOverflow::message());
    }
    if (!carried) {
        const Outcomes told = years.takeTold();
        return fail(told.empty() ? kImportFailure : told.front().message);
    }
    // The day's cash is a running sum of the cash lines from the opening
    // cash: each year's chain is carried again from the opening its books
    // read (the amounts may have been converted at many rates, the openings
    // carried above).
    try {
        if (!carryConvertedCash(ctx, openingCash(ctx, false, wroteCashOpening && !*carried),
                                CashChainTables{}) ||
            !carryConvertedCash(ctx, openingCash(ctx, true, wrotePreviousCashOpening),
                                kPreviousYearCashChain))
            return fail(kImportFailure);
    } catch (const CurrencyOverflow&) {
        return fail(CurrencyOverflow::message());
    }
    const QString from = set.kisyu.left(4) + QStringLiteral("/00");
    const QString to = set.kimatu.left(7);
    // The month marks' failure is reported after the rollback, as the
    // import's own: it is told to a context of its own first.
    const LedgerContext marks = ctx.on(ctx.cn);
    if (!UpdateTukiSimebi(marks, QStringLiteral("Kanjo"), QStringLiteral("0"), from, to) ||
        !UpdateTukiSimebi(marks, QStringLiteral("Hojo"), QStringLiteral("0"), from, to)) {
        const Outcomes told = marks.takeTold();
        return fail(told.empty() ? QString() : told.front().message);
    }
    if (!ctx.cn->exec(QStringLiteral("DELETE FROM T_TUKIKAN WHERE CID = ?"), {ctx.cid}) ||
        !ctx.cn->exec(QStringLiteral("DELETE FROM T_TUKIHOJO WHERE CID = ?"), {ctx.cid}) ||
        !ClearPreviousYearOpen(ctx) || !tx.commit()) {
        return fail(kImportFailure);
    }
    // The imported rows are the company's current year. Left open, the
    // previous-year switch would later put its saved current year back over
    // them: the stored flag went with the transaction above.
    ctx.tell({OutcomeKind::Done, QStringLiteral("インポート処理が正しく終了しました。")});
    return ctx.result(ConversionImportReport{set.kisyu, set.kimatu, CurrentSessionYear(ctx), NoPreviousYearOpen(ctx)});
}
