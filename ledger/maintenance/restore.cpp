#include "ledger/maintenance/restore.h"

#include <QDate>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kernel/dates.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/core/company.h"
#include "ledger/core/dayvouchers.h"
#include "ledger/core/monthstatus.h"
#include "ledger/core/period.h"
#include "ledger/core/rowwriters.h"
#include "ledger/core/valuecheck.h"
#include "ledger/core/yearstate.h"
#include "ledger/maintenance/textbackup.h"
#include "platform/connection.h"
#include "platform/cp932.h"
#include "platform/csv.h"
#include "platform/regularfile.h"

namespace {

using Record = QStringList;  // values 1..n at positions 1..n, as the row writers take them

// A warning box titled the program's name, as the screen shows it.
Outcome warning(const QString& text) {
    return {OutcomeKind::Failed, text};
}

QString tableFailure(const QString& table) {
    return table + QStringLiteral("マスタのアクセス中にエラーが発生しました(write_data_to_table)。");
}

const QString kDamagedBackup = QStringLiteral("バックアップデータが正しくありません。");

QString damaged(const QString& path, qint64 line, const QString& reason, const QString& heading = kDamagedBackup) {
    QString text = heading + QStringLiteral("\r\n") + path;
    if (line > 0) text += QStringLiteral(" %1行目").arg(line);
    return text + QStringLiteral(": ") + reason;
}

// A file of a set read in chunks: its lines (without the line feed) one by
// one, never more than a chunk and one line of it in memory.
class ChunkedLines {
public:
    enum class Step { Line, End, TooLong, CannotOpen, NotRegular, CannotRead };

    ChunkedLines(const QString& path, qint64 maxLine) : maxLine_(maxLine) {
        opened_ = platform::OpenRegularFile(path, file_);
    }
    // The next line into line; its number is lineNo(). TooLong names the line
    // longer than maxLine bytes as soon as that is seen.
    Step next(QByteArrayView& line) {
        if (opened_ == platform::RegularOpen::NotRegular) return Step::NotRegular;
        if (opened_ != platform::RegularOpen::Opened) return Step::CannotOpen;
        for (;;) {
            const char* data = buffer_.constData();
            const void* nl = std::memchr(data + pos_, '\n', size_t(end_ - pos_));
            if (nl) {
                const qsizetype at = static_cast<const char*>(nl) - data;
                line = QByteArrayView(data + pos_, at - pos_);
                pos_ = at + 1;
                ++lineNo_;
                return line.size() > maxLine_ ? Step::TooLong : Step::Line;
            }
            if (end_ - pos_ > maxLine_) {
                ++lineNo_;
                return Step::TooLong;
            }
            if (eof_) {
                if (pos_ == end_) return Step::End;
                line = QByteArrayView(data + pos_, end_ - pos_);
                pos_ = end_;
                ++lineNo_;
                return Step::Line;
            }
            // The start of the next line to the front, then the next chunk.
            if (pos_ > 0) {
                std::memmove(buffer_.data(), buffer_.constData() + pos_, size_t(end_ - pos_));
                end_ -= pos_;
                pos_ = 0;
            }
            if (buffer_.size() < end_ + kChunk) buffer_.resize(end_ + kChunk);
            const qint64 got = file_.read(buffer_.data() + end_, kChunk);
            if (got < 0) return Step::CannotRead;
            if (got == 0) eof_ = true;
            end_ += got;
        }
    }
    qint64 lineNo() const { return lineNo_; }

private:
    static constexpr qint64 kChunk = 1 << 20;
    QFile file_;
    qint64 maxLine_;
    platform::RegularOpen opened_ = platform::RegularOpen::Failed;
    bool eof_ = false;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    qsizetype end_ = 0;
    qint64 lineNo_ = 0;
};
}  // namespace

struct BackupFileReader::State {
    State(const QString& p, int c, const QString& h)
        : path(p),
          count(c),
          heading(h.isEmpty() ? kDamagedBackup : h),
          maxLine(valuecheck::MaxRecordBytes(c)),
          lines(p, maxLine) {
        values.reserve(size_t(c) + 1);
    }

    // The kinds of fault of a file, the earlier reported first.
    enum Kind { kUnreadable, kNotCp932, kQuoting, kNone };

    void fault(Kind k, qint64 line, const QString& reason) {
        if (k >= kind) return;
        kind = k;
        refusal = damaged(path, line, reason, heading);
    }

    QString path;
    int count;
    QString heading;
    qint64 maxLine;
    ChunkedLines lines;
    platform::cp932::Decoder decoder;
    QString text;
    // A line of a set is one record, every value quoted.
    platform::csv::Reader reader{platform::csv::Rule::QuotedLine};
    std::vector<QStringView> values;
    Kind kind = kNone;
    bool ended = false;
    QString refusal;
};

BackupFileReader::BackupFileReader(const QString& path, int count, const QString& heading)
    : d_(std::make_unique<State>(path, count, heading)) {}

BackupFileReader::~BackupFileReader() = default;

const std::vector<QStringView>* BackupFileReader::next() {
    State& d = *d_;
    QByteArrayView line;
    auto unreadable = [&](qint64 lineNo, const QString& reason) {
        d.fault(State::kUnreadable, lineNo, reason);
        d.ended = true;
        return nullptr;
    };
    while (!d.ended) {
        switch (d.lines.next(line)) {
            case ChunkedLines::Step::Line:
                break;
            case ChunkedLines::Step::End:
                d.ended = true;
                return nullptr;
            case ChunkedLines::Step::TooLong:
                return unreadable(d.lines.lineNo(), valuecheck::LineTooLongReason(d.maxLine));
            case ChunkedLines::Step::CannotOpen:
                return unreadable(0, QStringLiteral("ファイルを開けません。"));
            case ChunkedLines::Step::NotRegular:
                return unreadable(0, platform::NotRegularFileReason());
            case ChunkedLines::Step::CannotRead:
                return unreadable(0, QStringLiteral("ファイルを読めません。"));
        }
        // After a fault the rest is read only for a fault of an earlier kind.
        const qint64 lineNo = d.lines.lineNo();
        if (d.kind <= State::kNotCp932) continue;
        if (!d.decoder.decode(line, d.text)) {
            d.fault(State::kNotCp932, lineNo,
                    QStringLiteral("Shift-JIS(CP932)として読めない文字があります。"));
            continue;
        }
        if (d.kind <= State::kQuoting) continue;
        QStringView s(d.text);
        if (s.endsWith(QLatin1Char('\r'))) s.chop(1);
        qsizetype pos = 0;
        if (d.reader.next(s, pos, true, d.values) != platform::csv::Reader::Step::Record) {
            d.fault(State::kQuoting, lineNo, QStringLiteral("値の区切りが正しくありません。"));
            continue;
        }
        if (qsizetype(d.values.size()) != d.count) {
            d.fault(State::kQuoting, lineNo,
                    QStringLiteral("値の数が %1 です(%2 のはずです)。").arg(d.values.size()).arg(d.count));
            continue;
        }
        if (d.kind == State::kNone) return &d.values;
    }
    return nullptr;
}

bool BackupFileReader::checkRest() {
    while (next()) {
    }
    return !refused();
}

qint64 BackupFileReader::lineNo() const {
    return d_->lines.lineNo();
}
bool BackupFileReader::refused() const {
    return d_->kind != State::kNone;
}
const QString& BackupFileReader::refusal() const {
    return d_->refusal;
}
const QString& BackupFileReader::path() const {
    return d_->path;
}

std::optional<std::vector<QStringList>> ReadBackupFile(const QString& path, int count, QString& error,
                                                       const QString& heading) {
    BackupFileReader reader(path, count, heading);
    std::vector<QStringList> records;
    while (const std::vector<QStringView>* values = reader.next()) {
        QStringList record;
        record.reserve(count);
        for (const QStringView v : *values) record << v.toString();
        records.push_back(std::move(record));
    }
    if (reader.refused()) {
        error = reader.refusal();
        return std::nullopt;
    }
    return records;
}

bool CheckBackupFile(const QString& path, int count, QString& error, const QString& heading) {
    BackupFileReader reader(path, count, heading);
    if (reader.checkRest()) return true;
    error = reader.refusal();
    return false;
}

namespace {

using Writer = RowWriter;

Writer writerFor(int number) {
    if (number >= 13 && number <= 22) number -= 11;
    switch (number) {
        case 1: return WriteKanjoTable;
        case 2: return WriteCompanyTable;
        case 3: return WriteSiwakeTable;
        case 4: return WriteSiMeisaiTable;
        case 5: return WriteDayInputTable;
        case 6: return WriteSiPatternTable;
        case 7: return WriteDayToranTable;
        case 8: return WriteKisyuzanTable;
        case 9: return WriteHojoKamokuTable;
        case 10: return WriteTekiyoTable;
        case 11: return WriteTukisimeTable;
        case 12: return WriteBKanjoTable;
        case 23: return WriteBKesansyoTable;
        default: return nullptr;
    }
}

struct Period {
    QString kisyu;
    QString kimatu;
    std::optional<EntryDays> entryDays;  // the days the restored company's daily entry accepts
};

// True when text is a day of the calendar written yyyy/mm/dd.
bool isRealDay(const QString& text) {
    return text.size() == 10 && QDate::fromString(text, QStringLiteral("yyyy/MM/dd")).isValid();
}

// Writes the parsed rows; for number 2 refreshes WK_COMPANY and remembers the
// fiscal period. False with the failure's boxes appended to failure.
bool writeRecords(const LedgerContext& ctx, const std::vector<Record>& records, const QString& table,
                  int number, Period* period, std::vector<Outcome>& failure) {
    const Writer writer = writerFor(number);
    if (!writer) return true;
    auto fail = [&] {
        failure.push_back(warning(tableFailure(table)));
        return false;
    };
    if (number != 2) {
        if (WriteRows(ctx, writer, records, table, failure)) return true;
        return fail();
    }
    for (const Record& record : records) {
        if (!WriteValues(ctx, writer, record, table, failure)) return fail();
        // The fiscal start and end must be real days as the set holds them:
        // the writer's normalising would otherwise move "2003/13/01" or
        // "2004/02/30" to another day and give the company a wrong period.
        const auto company = [&](const char* column) { return ColumnValue(WriteCompanyTable, record, column); };
        const QString kisyu = FormatDateString(company("KISYU"));
        const QString kimatu = FormatDateString(company("KIMATU"));
        if (!isRealDay(company("KISYU")) || !isRealDay(company("KIMATU")) || kisyu.size() != 10 ||
            kimatu.size() != 10)
            return fail();
        if (period) *period = {kisyu, kimatu, EntryDaysOf(kisyu, kimatu, company("SIINLDAY"))};
        if (!LoadCompanyRow(ctx)) return fail();
    }
    return true;
}

// From this many rows a table's replacement may rebuild its indexes.
constexpr size_t kBulkRows = 1000;

struct CatalogueEntry {
    int seq = 0;
    QString file;
    int count = 0;
    QString table;
    int cidColumn = -1;  // 0-based position of CID in the table, -1 without one
};

bool plainName(const QString& name) {
    if (name.isEmpty()) return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_')) return false;
    return true;
}

std::optional<std::vector<CatalogueEntry>> readCatalogue(const LedgerContext& ctx) {
    const auto rows =
        ctx.cn->query(QStringLiteral("SELECT SEQNO, TEXTNAME, FLPNO, KEISIKI FROM T_BACKUP ORDER BY SEQNO"));
    if (!rows) return std::nullopt;
    std::vector<CatalogueEntry> catalogue;
    for (const platform::Row& r : *rows) {
        CatalogueEntry e;
        e.seq = int(r.integer("SEQNO"));
        e.file = r.text("TEXTNAME") + QStringLiteral(".txt");
        e.count = int(r.integer("FLPNO"));
        e.table = r.text("KEISIKI");
        if (!plainName(e.table) || !plainName(r.text("TEXTNAME"))) return std::nullopt;
        const auto columns =
            ctx.cn->query(QStringLiteral("SELECT cid, name FROM pragma_table_info(?)"), {e.table});
        if (!columns) return std::nullopt;
        for (const platform::Row& c : *columns)
            if (c.text(1).compare(QStringLiteral("CID"), Qt::CaseInsensitive) == 0) e.cidColumn = int(c.integer(0));
        catalogue.push_back(e);
    }
    return catalogue;
}

const QString kCatalogueFailure = QStringLiteral("T_BACKUPマスタのアクセス中にエラーが発生しました(cmdLoalBack_Click)。");

// The indexes of table that its CREATE statements made (not those of its key
// or uniqueness constraints), with the statements that make them again.
struct IndexDefinition {
    QString name;
    QString sql;
};
std::optional<std::vector<IndexDefinition>> secondaryIndexes(const LedgerContext& ctx, const QString& table) {
    const auto rows = ctx.cn->query(
        QStringLiteral(
            "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL"),
        {table});
    if (!rows) return std::nullopt;
    std::vector<IndexDefinition> indexes;
    for (const platform::Row& r : *rows) indexes.push_back({r.text(0), r.text(1)});
    return indexes;
}

QString quotedName(QString name) {
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The lines of a file as the restore counts them (a last line without its
// end included); -1 when it cannot be read.
qint64 countLines(const QString& path) {
    QFile file;
    if (platform::OpenRegularFile(path, file) != platform::RegularOpen::Opened) return -1;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    qint64 lines = 0;
    char last = '\n';
    for (;;) {
        const qint64 got = file.read(chunk.data(), chunk.size());
        if (got < 0) return -1;
        if (got == 0) break;
        lines += std::count(chunk.constData(), chunk.constData() + got, '\n');
        last = chunk[got - 1];
    }
    return lines + (last != '\n' ? 1 : 0);
}


// One file of a set, read in chunks and each line checked and (while
// writing) written as it is read. The checks and the order in which their
// refusals are reported are those of the whole file read first: a line too
// long, then the first line that is no CP932, then the first line not in the
// backup's quoting or count, then the first record of another company, then
// the first refused value. Finding one, the reading goes on only to look for
// a refusal of an earlier kind.
class SetFileLoader {
public:
    // said: the boxes the restore has to report so far, which a failure of
    // the company row's writing joins at once.
    SetFileLoader(const LedgerContext& ctx, const QString& folder, const CatalogueEntry& e, Period* period,
                  const QString& companyName, std::vector<Outcome>* said)
        : ctx_(ctx), e_(e), path_(folder + e.file), period_(period), companyName_(companyName), said_(said) {}

    // Takes out the table's company rows (the working chart whole), first
    // dropping its secondary indexes when many rows change.
    void begin() {
        const QString where = e_.seq > 1 ? QStringLiteral(" WHERE CID = ?") : QString();
        const QVariantList params = e_.seq > 1 ? QVariantList{ctx_.cid} : QVariantList{};
        const qint64 incoming = countLines(path_);
        if (incoming >= qint64(kBulkRows)) {
            const auto replaced =
                ctx_.cn->scalar(QStringLiteral("SELECT count(*) FROM %1%2").arg(e_.table, where), params);
            const auto total = ctx_.cn->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(e_.table));
            auto indexes = secondaryIndexes(ctx_, e_.table);
            if (!replaced || !total || !indexes) return fail(kCatalogueFailure);
            if ((replaced->toLongLong() + incoming) * 3 >= total->toLongLong()) rebuilt_ = std::move(*indexes);
        }
        for (const IndexDefinition& index : rebuilt_) {
            if (!ctx_.cn->exec(QStringLiteral("DROP INDEX ") + quotedName(index.name)))
                return fail(kCatalogueFailure);
        }
        if (!ctx_.cn->exec(QStringLiteral("DELETE FROM %1%2").arg(e_.table, where), params))
            return fail(kCatalogueFailure);
        writing_ = true;
    }

    // Reads and checks the whole file, writing each line while writing and
    // nothing has failed. False when the file is refused (refusal()).
    bool run() {
        const Writer writer = writerFor(e_.seq);
        if (writer && writing_ && e_.seq != 2)
            inserter_ = std::make_shared<CheckedRowInserter>(ctx_, writer, e_.table);
        // A fault of the file's form, found anywhere in it, is reported
        // before the refusals below.
        BackupFileReader reader(path_, e_.count);
        while (const std::vector<QStringView>* read = reader.next()) {
            const std::vector<QStringView>& values = *read;
            const qint64 lineNo = reader.lineNo();
            if (kind_ <= kOtherCompany) continue;
            if (e_.seq > 1 && e_.cidColumn >= 0 && e_.cidColumn < e_.count &&
                values[size_t(e_.cidColumn)] != ctx_.cid) {
                if (e_.seq == 2 || lineNo == 1) {
                    refuse(kOtherCompany, QStringLiteral("復旧しようとするデータは現在使用中の") + companyName_ +
                                              QStringLiteral("のものではありませんので、\n\n復旧処理を中止します。\r\n") +
                                              path_ + QStringLiteral(" %1行目").arg(lineNo));
                } else {
                    refuse(kOtherCompany,
                           damaged(path_, lineNo, QStringLiteral("会社コードが現在の会社と違います。")));
                }
                continue;
            }
            if (kind_ <= kRefusedValue) continue;
            // Every value as the table's writer would take it, checked once
            // here: the writing below does not check them again.
            if (writer) {
                if (const auto refused = FirstRefusedValue(writer, values.data(), e_.count, e_.table)) {
                    refuse(kRefusedValue, valuecheck::RefusalText(kDamagedBackup, path_, lineNo, refused->column,
                                                                  refused->reason));
                    continue;
                }
            }
            // A journal line as the daily entry could have posted it: its
            // month that of its day and (this year's lines) its day within
            // the restored company's input range.
            if (writer == Writer(WriteSiMeisaiTable)) {
                if (const auto misplaced = misplacedLine(values)) {
                    refuse(kRefusedValue, valuecheck::RefusalText(kDamagedBackup, path_, lineNo, misplaced->column,
                                                                  misplaced->reason));
                    continue;
                }
            }
            if (writing_ && writer) write(values, lineNo);
        }
        if (reader.refused()) {
            kind_ = kForm;
            refusal_ = reader.refusal();
        }
        return kind_ == kNone;
    }

    // Builds the dropped indexes again.
    void finish() {
        if (!writing_) return;
        for (const IndexDefinition& index : rebuilt_) {
            if (!ctx_.cn->exec(index.sql)) return fail(kCatalogueFailure);
        }
    }

    bool failed() const { return bool(failure_); }
    // Gives the boxes of the first failure of writing, in order.
    const std::function<std::vector<Outcome>()>& failure() const { return failure_; }
    const QString& refusal() const { return refusal_; }

private:
    // The kinds of refusal, the earlier reported first.
    enum Kind { kForm, kOtherCompany, kRefusedValue, kNone };

    bool refuse(Kind kind, const QString& text) {
        if (kind < kind_) {
            kind_ = kind;
            refusal_ = text;
        }
        return false;
    }

    void fail(const QString& message) {
        writing_ = false;
        failure_ = [message] { return std::vector<Outcome>{warning(message)}; };
    }

    void write(const std::vector<QStringView>& values, qint64 lineNo) {
        if (e_.seq != 2) {
            if (!inserter_->insert(values.data())) {
                writing_ = false;
                // A line repeating an earlier line's key is the set's fault:
                // named like every other refused line.
                if (inserter_->failedOnDuplicateKey()) {
                    refuse(kRefusedValue, valuecheck::RefusalText(kDamagedBackup, path_, lineNo, keyColumns(),
                                                                  QStringLiteral("前の行と同じキーの行です(重複)。")));
                    return;
                }
                const auto inserter = inserter_;
                const QString message = tableFailure(e_.table);
                failure_ = [inserter, message] {
                    std::vector<Outcome> boxes = inserter->takeFailure();
                    boxes.push_back(warning(message));
                    return boxes;
                };
            }
            return;
        }
        // The company row (one a set): through its writer, then WK_COMPANY
        // refreshed and the fiscal period remembered.
        Record record;
        record.reserve(qsizetype(values.size()) + 1);
        record << QString();
        for (const QStringView v : values) record << v.toString();
        if (!writeRecords(ctx_, {record}, e_.table, e_.seq, period_, *said_)) {
            // Its boxes are reported as soon as the failure is met.
            writing_ = false;
            failure_ = [] { return std::vector<Outcome>(); };
        }
    }

    // Why a journal line's day or month cannot stand (DatedLineRefusal);
    // the previous year's lines (BT_SI_MEISAI) are held to their month only.
    std::optional<LineRefusal> misplacedLine(const std::vector<QStringView>& values) const {
        static const qsizetype day = WriterColumns(WriteSiMeisaiTable).indexOf(QStringLiteral("SIDAY"));
        static const qsizetype month = WriterColumns(WriteSiMeisaiTable).indexOf(QStringLiteral("DATEYM"));
        if (day < 0 || month < 0 || size_t(std::max(day, month)) >= values.size()) return std::nullopt;
        EntryDays days{QStringLiteral("0000/00/00"), QStringLiteral("9999/99/99")};
        if (e_.seq == 4) {
            if (!period_ || !period_->entryDays) return std::nullopt;  // the company row is refused on its own
            days = *period_->entryDays;
        }
        return DatedLineRefusal(values[size_t(day)].toString(), values[size_t(month)].toString(), days, QString(),
                                true);
    }

    // The table's key columns, "CID, DENCODE, DENMENO".
    QString keyColumns() const {
        QStringList names;
        const auto rows = ctx_.cn->query(
            QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"), {e_.table});
        for (const platform::Row& r : rows.value_or(platform::Rows())) names << r.text(0);
        return names.join(QStringLiteral(", "));
    }

    const LedgerContext& ctx_;
    const CatalogueEntry& e_;
    QString path_;
    Period* period_;
    QString companyName_;
    std::vector<Outcome>* said_;
    std::vector<IndexDefinition> rebuilt_;
    std::shared_ptr<CheckedRowInserter> inserter_;
    bool writing_ = false;
    Kind kind_ = kNone;
    QString refusal_;
    std::function<std::vector<Outcome>()> failure_;
};

}  // namespace

namespace {

// Reads the file into the table (write_data_to_table); false with the boxes
// that say why appended to failure.
bool writeDataToTable(const LedgerContext& ctx, const QString& rfile, const QString& wtable, int number,
                      int fldCount, std::vector<Outcome>& failure) {
    if (!ctx.cn || fldCount < 1 || fldCount > 66) {
        failure.push_back(warning(tableFailure(wtable)));
        return false;
    }
    // Read twice, never whole: checked to its end first, then written in
    // blocks of rows.
    QString error;
    if (!CheckBackupFile(rfile, fldCount, error)) {
        failure.push_back(warning(error));
        return false;
    }
    constexpr size_t kBlockRows = 4096;
    BackupFileReader reader(rfile, fldCount);
    std::vector<Record> block;
    block.reserve(kBlockRows);
    while (const std::vector<QStringView>* values = reader.next()) {
        Record record;
        record.reserve(fldCount + 1);
        record << QString();
        for (const QStringView v : *values) record << v.toString();
        block.push_back(std::move(record));
        if (block.size() == kBlockRows) {
            if (!writeRecords(ctx, block, wtable, number, nullptr, failure)) return false;
            block.clear();
        }
    }
    // A file changed since it was checked.
    if (reader.refused()) {
        failure.push_back(warning(reader.refusal()));
        return false;
    }
    return writeRecords(ctx, block, wtable, number, nullptr, failure);
}

// Hands the boxes to the context, in order.
void tellAll(const LedgerContext& ctx, std::vector<Outcome>& boxes) {
    for (Outcome& box : boxes) ctx.tell(std::move(box));
    boxes.clear();
}

}  // namespace

bool write_data_to_table(const LedgerContext& ctx, const QString& rfile, const QString& wtable, int number,
                         int fldCount) {
    std::vector<Outcome> failure;
    const bool written = writeDataToTable(ctx, rfile, wtable, number, fldCount, failure);
    tellAll(ctx, failure);
    return written;
}

Result<RestoreReport> RestoreBackupSet(const LedgerContext& ctx, const QString& folderIn,
                                       const QString& companyName) {
    const QString folder = folderIn.endsWith(QLatin1Char('/')) ? folderIn : folderIn + QLatin1Char('/');
    // The boxes said so far, in order (a company row's failure is said as
    // soon as it is met, before the restore's own).
    std::vector<Outcome> said;
    auto end = [&] {
        tellAll(ctx, said);
        return ctx.failed<RestoreReport>();
    };
    auto refuse = [&](const QString& text) {
        said.push_back(warning(text));
        return end();
    };
    if (!ctx.cn) return refuse(kCatalogueFailure);
    if (!RecoverBackupFolder(folder))
        return refuse(QStringLiteral("データが見つかりませんので、取込処理を中止します。"));
    const auto catalogue = readCatalogue(ctx);
    if (!catalogue) return refuse(kCatalogueFailure);
    for (const CatalogueEntry& e : *catalogue) {
        const platform::RegularOpen at = platform::RegularFileAt(folder + e.file);
        if (at == platform::RegularOpen::Missing)
            return refuse(QStringLiteral("データが見つかりませんので、取込処理を中止します。"));
        // Opening a FIFO would wait for a writer with the transaction open.
        if (at == platform::RegularOpen::NotRegular)
            return refuse(damaged(folder + e.file, 0, platform::NotRegularFileReason()));
    }

    // Each file is read once, in chunks, and each line checked and written as
    // it comes, inside the one transaction. A refusal anywhere in the set is
    // reported as before anything changed (the transaction is rolled back),
    // and takes precedence over a failure of writing: after such a failure
    // the rest of the set is still read and checked, and the failure is
    // reported only when the whole set passes.
    platform::Transaction tx(*ctx.cn);
    if (!tx.started()) return refuse(kCatalogueFailure);
    std::function<std::vector<Outcome>()> writeFailure;  // the boxes of the first failure of writing
    Period period;
    for (const CatalogueEntry& e : *catalogue) {
        SetFileLoader loader(ctx, folder, e, &period, companyName, &said);
        const bool writing = !writeFailure;
        if (writing) loader.begin();
        if (!loader.run()) {
            tx.rollback();
            return refuse(loader.refusal());
        }
        if (writing && !loader.failed()) loader.finish();
        if (writing && loader.failed()) writeFailure = loader.failure();
    }
    auto fail = [&](std::vector<Outcome> boxes) {
        tx.rollback();
        said.insert(said.end(), boxes.begin(), boxes.end());
        return end();
    };
    if (writeFailure) return fail(writeFailure());
    if (period.kisyu.isEmpty()) return fail({warning(tableFailure(QStringLiteral("T_COMP_MAIN")))});
    // The month marks' failure is reported with the restore's own, after
    // the rollback: it is told to a context of its own first.
    const LedgerContext marks = ctx.on(ctx.cn);
    if (!UpdateTukiSimebi(marks, QStringLiteral("Kanjo"), QStringLiteral("0"),
                          period.kisyu.left(4) + QStringLiteral("/00"), period.kimatu.left(7)) ||
        !UpdateTukiSimebi(marks, QStringLiteral("Hojo"), QStringLiteral("0"),
                          period.kisyu.left(4) + QStringLiteral("/00"), period.kimatu.left(7)))
        return fail(marks.takeTold());
    if (!ctx.cn->exec(QStringLiteral("DELETE FROM T_TUKIKAN WHERE CID = ?"), {ctx.cid}) ||
        !ctx.cn->exec(QStringLiteral("DELETE FROM T_TUKIHOJO WHERE CID = ?"), {ctx.cid}) ||
        !ClearPreviousYearOpen(ctx) || !tx.commit())
        return fail({warning(kCatalogueFailure)});
    ctx.tell({OutcomeKind::Done, QStringLiteral("復旧処理が正しく終了しました。")});
    return ctx.result(RestoreReport{period.kisyu, period.kimatu, CurrentSessionYear(ctx), NoPreviousYearOpen(ctx)});
}
