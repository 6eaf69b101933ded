#include "reports/r_siwake_nikki.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kernel/values.h"
#include "platform/connection.h"
#include "reports/reportcommon.h"

namespace reports {

using namespace platform::report;

namespace {

std::vector<Column> columns() {
    Column line{QStringLiteral("行"), 0.8, Align::Center};
    Column debitCode{QStringLiteral("借方"), 0.8, Align::Center};
    Column debitName{QStringLiteral("借方科目"), 3.4};
    Column debit{QStringLiteral("借方金額"), 1.8, Align::Right};
    debit.summed = true;
    Column creditCode{QStringLiteral("貸方"), 0.8, Align::Center};
    Column creditName{QStringLiteral("貸方科目"), 3.4};
    Column credit{QStringLiteral("貸方金額"), 1.8, Align::Right};
    credit.summed = true;
    Column text{QStringLiteral("摘要"), 4.2};
    return {line, debitCode, debitName, debit, creditCode, creditName, credit, text};
}

// The columns of the journal's work table as read here.
enum Col {
    SIDAY,
    DENNO,
    DENMENO,
    KRKMCODE,
    KRHOCODE,
    KRKMNAME,
    KRHONAME,
    KRKIN,
    KSKMCODE,
    KSHOCODE,
    KSKMNAME,
    KSHONAME,
    KSKIN,
    TEKIYO
};
// The columns of one side, debit (KR) or credit (KS).
struct Side {
    Col code, subCode, name, subName, amount;
};
constexpr Side kDebit{KRKMCODE, KRHOCODE, KRKMNAME, KRHONAME, KRKIN};
constexpr Side kCredit{KSKMCODE, KSHOCODE, KSKMNAME, KSHONAME, KSKIN};

// Texts that many rows share, each kept once for the whole document: the
// cells refer to them without counting their users (QString::fromRawData).
// Counted texts would have the building thread and the threads that draw
// the pages write to the same counters all the time. Written by one thread;
// the document keeps it (Document::storage) as long as any of its rows may
// exist.
class TextStore {
public:
    QString keep(const QString& text) {
        const qsizetype n = text.size();
        if (n == 0) return QString();
        if (chunks_.empty() || used_ + n > chunkSize_) {
            chunkSize_ = std::max(kChunk, n);
            chunks_.push_back(std::make_unique<char16_t[]>(size_t(chunkSize_)));
            used_ = 0;
        }
        char16_t* at = chunks_.back().get() + used_;
        std::copy_n(text.utf16(), n, at);
        used_ += n;
        return QString::fromRawData(reinterpret_cast<const QChar*>(at), n);
    }

private:
    static constexpr qsizetype kChunk = 32 * 1024;  // characters
    std::vector<std::unique_ptr<char16_t[]>> chunks_;
    qsizetype used_ = 0, chunkSize_ = 0;
};

// The texts of one column, each decoded once while it recurs: account and
// sub-account numbers and names, line numbers and descriptions repeat across
// a year's lines, and a text shared between rows costs neither decoding nor
// memory. A direct-mapped table of the values last seen keeps the lookup
// small; the texts themselves are kept in the store.
class TextMemo {
public:
    explicit TextMemo(TextStore& store) : store_(&store) {}

    // The text of these UTF-8 bytes; `wrap` puts it in parentheses (a
    // sub-account's name as printed). Empty bytes: an empty text, as
    // QString::fromUtf8 gives it.
    QString text(QByteArrayView bytes, bool wrap = false) {
        if (bytes.isEmpty()) return QString::fromUtf8(bytes);
        Slot& slot = slots_[qHash(bytes) & (kSlots - 1)];
        if (!slot.used || QByteArrayView(slot.key) != bytes) {
            slot.key = bytes.toByteArray();
            QString text = QString::fromUtf8(bytes);
            if (wrap) text = QStringLiteral("(") + text + QStringLiteral(")");
            slot.text = store_->keep(text);
            slot.used = true;
        }
        return slot.text;
    }

private:
    static constexpr size_t kSlots = 256;
    struct Slot {
        bool used = false;
        QByteArray key;
        QString text;
    };
    TextStore* store_;
    std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
};

constexpr int kColumns = TEKIYO + 1;

// Rows of the work table copied out of the statement, a batch at a time:
// per row and column the value's kind and its integer, real, or the place of
// its bytes in the batch's buffer. A value takes 16 bytes: a batch is
// written once and read once, and its size is most of what that costs.
struct StoredRows {
    using Kind = platform::Statement::Kind;
    struct Value {
        Kind kind = Kind::Null;
        quint32 size = 0;  // of a text or blob
        union {
            qint64 integer = 0;
            double real;
            quint64 offset;  // of a text or blob in the buffer
        };
    };
    std::string bytes;
    std::vector<Value> values;  // kColumns per row

    size_t rows() const { return values.size() / kColumns; }
    // Emptied, keeping its room.
    void clear() {
        bytes.clear();
        values.clear();
    }
    // Appends the statement's current row.
    void add(const platform::Statement& st) {
        for (int c = 0; c < kColumns; ++c) {
            const platform::Statement::Cell cell = st.cell(c);
            Value& v = values.emplace_back();
            v.kind = cell.kind;
            switch (cell.kind) {
            case Kind::Integer:
                v.integer = cell.integer;
                break;
            case Kind::Real:
                v.real = cell.real;
                break;
            case Kind::Text:
            case Kind::Blob:
                v.offset = bytes.size();
                v.size = quint32(cell.bytes.size());
                bytes.append(cell.bytes.data(), size_t(cell.bytes.size()));
                break;
            case Kind::Null:
                break;
            }
        }
    }
};

// One stored row, read as a statement's row is.
class StoredRow {
public:
    StoredRow(const StoredRows& rows, size_t row) : rows_(rows), first_(row * kColumns) {}

    platform::Statement::Cell cell(int c) const {
        const StoredRows::Value& v = rows_.values[first_ + size_t(c)];
        platform::Statement::Cell out;
        out.kind = v.kind;
        switch (v.kind) {
        case StoredRows::Kind::Integer:
            out.integer = v.integer;
            break;
        case StoredRows::Kind::Real:
            out.real = v.real;
            break;
        case StoredRows::Kind::Text:
        case StoredRows::Kind::Blob:
            out.bytes = QByteArrayView(rows_.bytes.data() + v.offset, qsizetype(v.size));
            break;
        case StoredRows::Kind::Null:
            break;
        }
        return out;
    }

private:
    const StoredRows& rows_;
    size_t first_;
};

// The texts and amounts of the work table's rows as the report prints
// them, read from the stored rows without QVariant: a year's journal runs to
// hundreds of thousands of lines.
class JournalRows {
public:
    explicit JournalRows(TextStore& store) : memos_(kColumns, TextMemo(store)) {}

    void setRow(const StoredRow* row) { row_ = row; }

    // The value as stored (null: empty).
    QString raw(Col c) const { return CellText(row_->cell(c)); }
    // The value without blanks around it, as TrimmedCellText reads it.
    QString text(Col c) { return memoText(c, false); }
    Currency amount(Col c) const { return CellAmount(row_->cell(c)); }

    // The stored bytes of the voucher's date and number, when both are texts
    // (or null): equal bytes are an equal voucher.
    std::optional<std::pair<QByteArrayView, QByteArrayView>> voucherBytes() const {
        const auto day = row_->cell(SIDAY), number = row_->cell(DENNO);
        if (!plain(day) || !plain(number)) return std::nullopt;
        return std::make_pair(day.bytes, number.bytes);
    }

    // One side as printed. A side without an account (its number and name
    // empty) prints nothing, not even its amount.
    struct SideText {
        QString code, name, subName;
        Cell amount;
    };
    SideText side(const Side& side) {
        SideText out{text(side.code), text(side.name), memoText(side.subName, true), Cell()};
        if (!out.code.isEmpty() || !out.name.isEmpty()) out.amount = amount(side.amount);
        return out;
    }
    // The sub-account code, read only for a line that prints its sub-accounts.
    QString subCode(const Side& side) { return text(side.subCode); }

private:
    static bool plain(const platform::Statement::Cell& cell) {
        return cell.kind == platform::Statement::Kind::Text || cell.kind == platform::Statement::Kind::Null;
    }
    QString memoText(Col c, bool wrap) {
        const platform::Statement::Cell cell = row_->cell(c);
        if (const auto bytes = TrimmedCellBytes(cell)) return memos_[c].text(*bytes, wrap);
        const QString text = TrimmedCellText(cell);
        return wrap && !text.isEmpty() ? QStringLiteral("(") + text + QStringLiteral(")") : text;
    }

    const StoredRow* row_ = nullptr;
    std::vector<TextMemo> memos_;
};

// The cells of a row, moved into place (a vector built from a braced list
// copies each cell once more).
std::vector<Cell> cells(std::array<Cell, 8>&& row) {
    return {std::make_move_iterator(row.begin()), std::make_move_iterator(row.end())};
}

constexpr size_t kBatch = 512;  // rows copied out of the statement at a time

// Copies the work table's next rows into batch (emptied first), noting the
// rowid of the last; false once every row was read. The statement is never
// stepped past its end, which would start it again. The rowid is the
// column after the report's own.
bool readBatch(platform::Statement& st, StoredRows& batch, bool& ended, qint64& lastRowid, qint64& left) {
    batch.clear();
    while (!ended && left > 0 && batch.rows() < kBatch) {
        if (!st.next()) {
            ended = true;
            break;
        }
        batch.add(st);
        lastRowid = st.cell(kColumns).integer;
        --left;
    }
    return batch.rows() > 0;
}

// Lays the stored rows out as printed: the heading of a voucher where one
// starts, each row, and the row of its sub-accounts when it has them. Its
// texts are kept in store.
class JournalLayout {
public:
    JournalLayout(TextStore& store, Table& table) : r_(store), table_(table) {}

    void add(const StoredRows& stored) {
        for (size_t i = 0; i < stored.rows(); ++i) {
            const StoredRow row(stored, i);
            r_.setRow(&row);
            addRow();
        }
        r_.setRow(nullptr);
    }

private:
    void addRow() {
        // A new voucher is seen by its stored bytes; its texts are read only then.
        const auto bytes = r_.voucherBytes();
        const bool same = !first_ && bytes && dayLength_ == bytes->first.size() &&
                          voucherBytes_.size() == bytes->first.size() + bytes->second.size() &&
                          voucherBytes_.startsWith(bytes->first) && voucherBytes_.endsWith(bytes->second);
        if (!same) {
            const QString day = r_.raw(SIDAY), number = r_.raw(DENNO);
            const QString key = day + QLatin1Char('/') + number;
            if (first_ || key != voucher_) {
                table_.addGroup(QStringLiteral("%1　伝票番号 %2").arg(day, number));
                voucher_ = key;
                first_ = false;
            }
            if (bytes) {
                voucherBytes_.resize(0);  // keeps its room
                voucherBytes_.append(bytes->first).append(bytes->second);
                dayLength_ = bytes->first.size();
            } else {
                dayLength_ = -1;
            }
        }
        JournalRows::SideText debit = r_.side(kDebit), credit = r_.side(kCredit);
        const bool subAccounts = !debit.subName.isEmpty() || !credit.subName.isEmpty();
        std::array<Cell, 8> line{r_.text(DENMENO),          std::move(debit.code),  std::move(debit.name),
                                 std::move(debit.amount),  std::move(credit.code), std::move(credit.name),
                                 std::move(credit.amount), r_.text(TEKIYO)};
        table_.addRow(Row::detail(cells(std::move(line))));
        if (subAccounts) {
            std::array<Cell, 8> sub{Cell(), r_.subCode(kDebit), std::move(debit.subName), Cell(),
                                    r_.subCode(kCredit), std::move(credit.subName), Cell(), Cell()};
            table_.addRow(Row::detail(cells(std::move(sub))));
        }
    }

    JournalRows r_;
    Table& table_;
    QString voucher_;
    QByteArray voucherBytes_;  // the stored date, then the number, of the last row
    qsizetype dayLength_ = -1;
    bool first_ = true;
};

QString rangeText(const QString& from, const QString& to) {
    if (from.isEmpty() && to.isEmpty()) return QString();
    return from + QStringLiteral(" ～ ") + to;
}

}  // namespace

bool SiwakeNikkiReader::start(platform::Connection& cn, Document& doc) {
    const auto company = ReadCompanyHeader(cn);
    if (!company) return false;
    const auto items = ReadPrintKomoku(cn);
    if (!items) return false;
    doc.title = QStringLiteral("仕訳日記帳");
    doc.orientation = Orientation::Portrait;
    doc.companyName = company->name;
    doc.period = rangeText(Trim(items->komoku6), Trim(items->komoku7));
    const QString numbers = rangeText(Trim(items->komoku8), Trim(items->komoku9));
    if (!numbers.isEmpty()) doc.headerItems.push_back({QStringLiteral("伝票番号"), numbers});
    doc.table.columns = columns();
    doc.table.captionColumn = 2;
    doc.table.subtotalCaption = QStringLiteral("伝票計");
    doc.table.totalCaption = QStringLiteral("合計");
    return true;
}

struct SiwakeNikkiReader::State {
    explicit State(TextStore& store, Table& table) : layout(store, table) {}
    JournalLayout layout;
    StoredRows batch;
    qint64 lastRowid = std::numeric_limits<qint64>::min();
    QString table = QStringLiteral("T_SIALL_OUT");
    bool ended = false;
    bool ok = true;
};

SiwakeNikkiReader::SiwakeNikkiReader(Document& doc) {
    auto store = std::make_shared<TextStore>();
    doc.storage.push_back(store);
    state_ = std::make_unique<State>(*store, doc.table);
    state_->batch.values.reserve(kBatch * kColumns);
}

SiwakeNikkiReader::~SiwakeNikkiReader() = default;

bool SiwakeNikkiReader::add(platform::Connection& cn, qint64 n) {
    State& s = *state_;
    if (s.ended || !s.ok) return false;
    platform::Statement st(cn, QStringLiteral("SELECT SIDAY, DENNO, DENMENO, KRKMCODE, KRHOCODE, KRKMNAME,"
                                              " KRHONAME, KRKIN, KSKMCODE, KSHOCODE, KSKMNAME, KSHONAME, KSKIN,"
                                              " TEKIYO, rowid FROM %1 WHERE rowid > ? ORDER BY rowid"
                                              " LIMIT ?")
                                   .arg(s.table));
    if (!st.isValid()) {
        s.ok = false;
        return false;
    }
    st.bindAll({s.lastRowid, n});
    // The rows are read, made into lines and laid out on this thread: a
    // pipeline of threads for the three was measured no faster.
    bool ended = false;
    qint64 left = n;
    while (readBatch(st, s.batch, ended, s.lastRowid, left)) s.layout.add(s.batch);
    if (!st.error().ok()) {
        s.ok = false;
        return false;
    }
    // Fewer rows than asked for: the table has no more.
    if (ended) s.ended = true;
    return !s.ended;
}

bool SiwakeNikkiReader::ok() const {
    return state_->ok;
}

void SiwakeNikkiReader::readFrom(const QString& table) {
    state_->table = table;
    state_->ended = false;
}

qint64 SiwakeNikkiReader::lastRowid() const {
    return std::max<qint64>(0, state_->lastRowid);
}

bool BuildSiwakeNikkiReport(platform::Connection& cn, Document& doc) {
    if (!SiwakeNikkiReader::start(cn, doc)) return false;
    SiwakeNikkiReader reader(doc);
    while (reader.add(cn, std::numeric_limits<qint64>::max())) {
    }
    return reader.ok();
}

}  // namespace reports
