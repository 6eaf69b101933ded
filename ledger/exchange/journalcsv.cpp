#include "ledger/exchange/journalcsv.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>
#include <cerrno>
#include <cstdint>
#include <functional>

#include "kernel/dates.h"
#include "kernel/values.h"
#include "ledger/core/dayvouchers.h"
#include "ledger/core/period.h"
#include "ledger/core/records.h"
#include "ledger/core/rowwriters.h"
#include "ledger/core/valuecheck.h"
#include "ledger/maintenance/textbackup.h"
#include "platform/clock.h"
#include "platform/connection.h"
#include "platform/cp932.h"
#include "platform/csv.h"
#include "platform/filefailure.h"
#include "platform/publishedfile.h"
#include "platform/regularfile.h"


namespace {

const QString kExportFailure = QStringLiteral("T_SI_MEISAIマスタのアクセス中にエラーが発生しました(cmdStart_Click)。");
const QString kWriteFailure = QStringLiteral("ファイルアクセス中にエラーが発生しました(write_data_to_csv)。");
const QString kImportFailure = QStringLiteral("T_SI_MEISAIマスタのアクセス中にエラーが発生しました(cmdStr_Click)。");
constexpr int kLineValues = 31;
constexpr int kCompanyValues = 27;

// The ends of an export or an import that did not change anything, with
// what the calling screen shows.
Result<Done> failedWith(const LedgerContext& ctx, const QString& text) {
    ctx.fail(text);
    return ctx.failed();
}
Result<Done> noLines(const LedgerContext& ctx) {
    ctx.tell({OutcomeKind::Cancelled, QStringLiteral("抽出データが存在しません。")});
    return ctx.failed();
}
// A file of the pair that holds nothing.
Outcome emptyFile() {
    return {OutcomeKind::Failed, QStringLiteral("File is NULL"), QStringLiteral("Warning")};
}

// The end of an export that another export overtook (another program
// writing the same pair into the same folder): path is the file found where
// this export's own was to be.
QString overtaken(const QString& path) {
    struct stat st {};
    const bool present = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    return QStringLiteral(
               "別の抽出処理が同じフォルダに書き込んだため、抽出処理を中止しました"
               "（仕訳は抽出済みにしていません）。\r\n") +
           path +
           (present ? QStringLiteral(": 別の抽出処理が書き込んだファイルです。")
                    : QStringLiteral(": 別の抽出処理によって取り除かれました。"));
}

QString withSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')) ? folder
                                                                                   : folder + QLatin1Char('/');
}

// The selection of both sides: the company's dated lines, of one month when
// ym is given. Appends its parameters to params.
QString selection(const QString& cid, const QString& ym, platform::Params& params) {
    params << cid;
    QString where = QStringLiteral(" WHERE CID = ? AND IFNULL(SIDAY, '') <> ''");
    if (!ym.isEmpty()) {
        where += QStringLiteral(" AND DATEYM = ?");
        params << ym;
    }
    return where;
}

// One record: the row's first n values, quoted, quotes doubled, CR LF,
// appended to text. False when the row has fewer values.
bool appendRecordText(const platform::Row& row, int n, QString& text) {
    if (row.size() < n) return false;
    for (int i = 0; i < n; ++i) {
        if (i > 0) text += QLatin1Char(',');
        platform::csv::appendQuoted(text, BackupValueText(row.columnName(i), row.value(i)));
    }
    text += QStringLiteral("\r\n");
    return true;
}

// One record in CP932 appended to out. False (after naming the character)
// when a value does not come back the same from CP932.
bool appendRecord(const platform::Row& row, int n, QByteArray& out, QString* bad) {
    QString line;
    if (!appendRecordText(row, n, line)) return false;
    const platform::cp932::EncodeResult encoded = platform::cp932::encode(line);
    if (!encoded.ok) {
        *bad = encoded.badCharacter;
        return false;
    }
    // A character CP932 writes as a byte of another meaning (¥ as "\").
    if (platform::cp932::decode(encoded.bytes) != std::optional<QString>(line)) {
        for (const QChar c : line) {
            if (platform::cp932::decode(platform::cp932::encode(QString(c)).bytes) != std::optional<QString>(QString(c))) {
                *bad = QString(c);
                break;
            }
        }
        return false;
    }
    out += encoded.bytes;
    return true;
}

// All records of rows in CP932 into out: the whole text is converted at once,
// and only when it does not come back the same is it done record by record
// to name the record and the character at fault. False after filling bad and
// record (1-based).
bool encodeRecords(const platform::Rows& rows, int n, QByteArray& out, QString* bad, qsizetype* record) {
    QString text;
    text.reserve(qsizetype(rows.size()) * 160);
    bool whole = true;
    for (const platform::Row& row : rows) whole = whole && appendRecordText(row, n, text);
    if (whole) {
        platform::cp932::EncodeResult encoded = platform::cp932::encode(text);
        if (encoded.ok && platform::cp932::decode(encoded.bytes) == std::optional<QString>(text)) {
            out = std::move(encoded.bytes);
            return true;
        }
    }
    out.clear();
    for (size_t r = 0; r < rows.size(); ++r) {
        if (!appendRecord(rows[r], n, out, bad)) {
            *record = qsizetype(r) + 1;
            return false;
        }
    }
    return true;
}

// The observer of the changes of the file system (JournalCsvExportOptions::
// onFileStep), told before each one; empty: none.
using FileStep = std::function<void(const QString&)>;

void fileStep(const FileStep& step, const QString& what) {
    if (step) step(what);
}

const QString kPartEnding = QStringLiteral(".ralvek-part");
const QString kReadyEnding = QStringLiteral(".ralvek-ready");

// Why the files of an export are not in place: a file the system refused
// (path and errno), or a file of another writer found where this export's
// own was to be (path; error 0).
struct PairFault {
    QString path;
    int error = 0;
    bool cleanUp = false;  // what an earlier export left could not be finished or removed
};

bool faultAt(PairFault* fault, const QString& path, int error) {
    if (fault) *fault = {path, error};
    return false;
}

// Removes a file or a link (never what it points to); a folder stays.
bool removeEntry(const FileStep& step, const QString& path) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) return false;
    fileStep(step, QStringLiteral("remove ") + path);
    return ::unlink(native.constData()) == 0;
}

bool syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

// The fingerprint of a company file's bytes that the line file's ready name
// carries: what tells the clean-up whether the company file at the name is
// the one the line file was written with.
QString companyFingerprint(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(32));
}

// The fingerprint of the regular file at path (never through a link);
// empty when there is none or it is larger than any company file.
QString fingerprintOfFileAt(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return QString();
    struct stat st {};
    QByteArray bytes;
    bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= (1 << 20);
    if (read) {
        bytes.resize(qsizetype(st.st_size) + 1);
        qsizetype done = 0;
        for (;;) {
            const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                read = n == 0;
                break;
            }
            done += n;
            if (done == bytes.size()) {
                read = false;  // grown since: no company file an export wrote
                break;
            }
        }
        bytes.truncate(done);
    }
    ::close(fd);
    return read ? companyFingerprint(bytes) : QString();
}

// The clean-up of a folder whose lock (kJournalCsvFolderLock) is held.
bool recoverLocked(const FileStep& step, const QString& base);

// A new file of this export's own under a hidden name of its own, written in
// pieces and flushed to disk by finish(). It is made under the folder's lock
// and locked (flock) at once, so that no clean-up finds it unlocked. It stays
// open, under the writer's lock, until the export ends: the lock tells any
// other export's clean-up that the file belongs to an export that still runs, and the open
// file keeps its identity from passing to another file, so that the export
// can check that what stands at a name is the file it wrote (isAt). A file
// not put in place is removed by discard() (only while it is still the one
// written).
class NewFile {
public:
    NewFile(const FileStep& step, const QString& folder) : step_(step), folder_(folder) {}
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool isOpen() const { return fd_ >= 0; }
    const QString& path() const { return path_; }
    // The system's reason for the last failure; 0 when the file was taken
    // away by another writer.
    int error() const { return error_; }
    // The file the system refused when it is not this one: the folder's
    // lock file; empty otherwise.
    const QString& refusedAt() const { return refusedAt_; }
    bool open(const QString& path) {
        path_ = path;
        platform::FolderLock lock(folder_, kJournalCsvFolderLock, step_);
        if (!lock.acquire()) {
            failed();
            // Something that is no lock file at its name (a FIFO, a link, a
            // folder) is named; a folder that refuses the new file, the file.
            if (error_ == EEXIST || error_ == ELOOP || error_ == EISDIR) refusedAt_ = lock.path();
            return false;
        }
        fileStep(step_, QStringLiteral("write ") + path);
        fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0) return failed();
        written_ = platform::FileIdentity::of(fd_);
        // Locked at once; a clean-up outside the folder's lock (an earlier
        // version's) that came between the creation and the lock has taken
        // the name away, which the check below finds.
        if (written_.isEmpty()) return failed();
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 || !written_.isAt(path)) {
            error_ = 0;  // another export's clean-up took it: no refusal of the system
            return false;
        }
        return true;
    }
    bool write(const QByteArray& bytes) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) errno = EIO;
                return failed();
            }
            done += n;
        }
        return true;
    }
    bool finish() { return fd_ >= 0 && (::fsync(fd_) == 0 || failed()); }
    // Whether the entry at path (not followed) is this file.
    bool isAt(const QString& path) const { return fd_ >= 0 && written_.isAt(path); }
    // Gives the file another name in the same folder; false when the system
    // refuses (error()).
    bool renameTo(const QString& to) {
        if (::rename(QFile::encodeName(path_).constData(), QFile::encodeName(to).constData()) != 0)
            return failed();
        path_ = to;
        return true;
    }
    // Removes the file when it still stands at its name, and lets it go.
    void discard() {
        if (isAt(path_)) removeEntry(step_, path_);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    bool failed() {
        error_ = errno;
        return false;
    }

    const FileStep& step_;
    QString folder_;
    QString refusedAt_;
    int fd_ = -1;
    int error_ = 0;
    QString path_;
    platform::FileIdentity written_;
};

// Puts the pair into folder whole, from the line file written at its own
// hidden name and the company file's bytes: the company file is written at
// its own hidden name and flushed. Then, under the folder's lock (so that no
// other export's renames or clean-up come between the checks and the
// renames): what a killed export left is finished or removed first; the line
// file's rename to its own ready name, which carries the company file's
// fingerprint (flushed too), is the point from which a killed export's pair
// is carried through by the next clean-up; then the company file is renamed
// into place, and the line file last, so that a line file always comes with
// its company file. Before each rename the file renamed is checked to be this
// export's own, and before the line file's that its company file still
// stands at its name; after the last, that both names hold its own files.
// Something that changed them outside the lock fails one of these checks:
// fault names the file found, this export's files are taken out of the
// folder, and false.
bool savePair(const FileStep& step, const QString& folder, const QString& tag, NewFile& line,
              const QString& lineName, const QString& companyName, const QByteArray& companyBytes,
              PairFault* fault) {
    const QString companyTarget = folder + companyName;
    const QString lineTarget = folder + lineName;
    NewFile company(step, folder);
    const auto giveUp = [&] {
        company.discard();
        line.discard();
        return false;
    };
    const auto clash = [&](const QString& path) {
        faultAt(fault, path, 0);
        return giveUp();
    };
    const auto refused = [&](const NewFile& file, const QString& path) {
        faultAt(fault,
                !file.error()                ? file.path()
                : file.refusedAt().isEmpty() ? path
                                             : file.refusedAt(),
                file.error());
        return giveUp();
    };
    if (!company.open(platform::OwnHiddenName(folder, companyName, tag)) || !company.write(companyBytes) ||
        !company.finish())
        return refused(company, companyTarget);
    platform::FolderLock lock(folder, kJournalCsvFolderLock, step);
    if (!lock.acquire()) {
        faultAt(fault, lock.path(), errno);
        return giveUp();
    }
    if (!recoverLocked(step, folder)) {
        if (fault) fault->cleanUp = true;
        return giveUp();
    }
    fileStep(step, QStringLiteral("ready ") + lineName);
    if (!line.isAt(line.path())) return clash(line.path());
    const QString readyTag = tag + QLatin1Char('.') + companyFingerprint(companyBytes);
    if (!line.renameTo(platform::OwnHiddenName(folder, lineName, readyTag, kReadyEnding)))
        return refused(line, lineTarget);
    if (!syncFolder(folder)) {
        faultAt(fault, folder, errno);
        return giveUp();
    }
    // From here on a kill leaves the pair to the next clean-up.
    fileStep(step, QStringLiteral("rename ") + companyName);
    if (!company.isAt(company.path())) return clash(company.path());
    if (!company.renameTo(companyTarget)) return refused(company, companyTarget);
    fileStep(step, QStringLiteral("rename ") + lineName);
    if (!line.isAt(line.path())) return clash(line.path());
    if (!company.isAt(companyTarget)) return clash(companyTarget);
    if (!line.renameTo(lineTarget)) return refused(line, lineTarget);
    const bool synced = syncFolder(folder);
    const int syncError = errno;
    // Done only when both names hold this export's files once they are on disk.
    if (!company.isAt(companyTarget)) return clash(companyTarget);
    if (!line.isAt(lineTarget)) return clash(lineTarget);
    if (!synced) {
        faultAt(fault, folder, syncError);
        return giveUp();
    }
    return true;
}

// An optional minus, digits, and optionally a point followed by digits.
bool isPlainNumber(QStringView text) {
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
        return i > from;
    };
    if (!digits()) return false;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        if (!digits()) return false;
    }
    return i == text.size();
}

// The position (1-based) of the first number position of a line's 31 values
// that holds no plain decimal number; 0 when all do.
int badNumberPosition(const QStringView* v) {
    for (int pos : {12, 13, 14, 15, 23, 24, 25, 26}) {
        if (!v[pos - 1].isEmpty() && !isPlainNumber(v[pos - 1])) return pos;
    }
    return 0;
}

}  // namespace

QString JournalCsvMonthPart(const QString& monthLabel) {
    return monthLabel.isEmpty() ? QStringLiteral("00") : monthLabel;
}

QString JournalCsvLineFileName(const QString& cid, const QString& monthLabel) {
    return QStringLiteral("Data") + cid + QLatin1Char('_') + JournalCsvMonthPart(monthLabel) + QStringLiteral(".CSV");
}

QString JournalCsvCompanyFileName(const QString& cid, const QString& monthLabel) {
    return QStringLiteral("Kaisha") + cid + QLatin1Char('_') + JournalCsvMonthPart(monthLabel) +
           QStringLiteral(".CSV");
}

QString JournalCsvMonthOfLabel(const QString& monthLabel) {
    static const QRegularExpression label(QStringLiteral("^([0-9]{4})年 ?([0-9]{1,2})月$"));
    const QRegularExpressionMatch m = label.match(monthLabel);
    if (!m.hasMatch()) return QString();
    const int month = m.captured(2).toInt();
    if (month < 1 || month > 12) return QString();
    return m.captured(1) + QLatin1Char('/') + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
}

namespace {

// The next record of a file of the pair from text at pos, with the count
// check: a fault of the syntax or of the number of values is Fault, with
// "N行目: reason" in fault.
platform::csv::Reader::Step nextRecord(platform::csv::Reader& reader, QStringView text, qsizetype& pos, bool final,
                                       int count, std::vector<QStringView>& values, QString& fault) {
    using platform::csv::Fault;
    using Step = platform::csv::Reader::Step;
    const Step step = reader.next(text, pos, final, values);
    if (step == Step::Fault) {
        QString reason;
        switch (reader.fault()) {
            case Fault::UnclosedQuote:
                reason = QStringLiteral("最後のレコードが途中で終わっています（引用符が閉じていません）。");
                break;
            case Fault::AfterQuote:
                reason = QStringLiteral("引用符の後に区切りがありません。");
                break;
            case Fault::QuoteInBare:
                reason = QStringLiteral("引用符の位置が正しくありません。");
                break;
            default:
                reason = QStringLiteral("最後のレコードが途中で終わっています。");
                break;
        }
        fault = QStringLiteral("%1行目: %2").arg(reader.faultLine()).arg(reason);
    } else if (step == Step::Record && qsizetype(values.size()) != count) {
        fault = QStringLiteral("%1行目: %2")
                    .arg(reader.recordLine())
                    .arg(QStringLiteral("値の数が%1個です（%2個のはずです）。").arg(values.size()).arg(count));
        return Step::Fault;
    }
    return step;
}

// The records of a CSV file as views into its decoded text, count values a
// record, one after the other; a value that held doubled quotes points into
// its own unquoted copy. Views stay valid as long as the CsvText lives.
struct CsvText {
    QString text;
    std::vector<QString> unquoted;
    std::vector<QStringView> values;
    int count = 0;

    qsizetype records() const { return count ? qsizetype(values.size()) / count : 0; }
    const QStringView* record(qsizetype r) const { return values.data() + r * count; }
};

std::optional<CsvText> parseCsv(const QByteArray& bytes, int count, QString* error) {
    auto fail = [&](int line, const QString& what) {
        if (error) *error = QStringLiteral("%1行目: %2").arg(line).arg(what);
        return std::nullopt;
    };
    // Decoded whole; when that fails, line by line to name the line at fault
    // (a CP932 trail byte is never a line feed, so the split cannot cut a
    // character, and the whole decodes exactly when every line does).
    std::optional<QString> decoded = platform::cp932::decode(bytes);
    if (!decoded) {
        int lineNo = 1;
        for (qsizetype start = 0; start < bytes.size(); ++lineNo) {
            qsizetype end = bytes.indexOf('\n', start);
            end = end < 0 ? bytes.size() : end + 1;
            if (!platform::cp932::decode(bytes.mid(start, end - start)))
                return fail(lineNo, QStringLiteral("Shift-JIS(CP932)として読めない文字があります。"));
            start = end;
        }
        return fail(lineNo - 1, QStringLiteral("Shift-JIS(CP932)として読めない文字があります。"));
    }
    CsvText csv;
    csv.text = std::move(*decoded);
    csv.count = count;
    const QStringView text(csv.text);
    const auto inText = [&](QStringView v) {
        const auto at = reinterpret_cast<std::uintptr_t>(v.data());
        return at >= reinterpret_cast<std::uintptr_t>(text.data()) &&
               at <= reinterpret_cast<std::uintptr_t>(text.data() + text.size());
    };
    platform::csv::Reader reader(platform::csv::Rule::Records);
    std::vector<QStringView> record;
    QString fault;
    for (qsizetype pos = 0;;) {
        const platform::csv::Reader::Step step = nextRecord(reader, text, pos, true, count, record, fault);
        if (step == platform::csv::Reader::Step::End) break;
        if (step != platform::csv::Reader::Step::Record) {
            if (error) *error = fault;
            return std::nullopt;
        }
        // A value the reader unquoted lives in its copies until its next record.
        for (QStringView value : record) {
            if (!inText(value)) {
                csv.unquoted.push_back(value.toString());
                value = csv.unquoted.back();
            }
            csv.values.push_back(value);
        }
    }
    return csv;
}

}  // namespace

std::optional<QList<QStringList>> ReadCsvRecords(const QByteArray& bytes, int count, QString* error) {
    const std::optional<CsvText> csv = parseCsv(bytes, count, error);
    if (!csv) return std::nullopt;
    QList<QStringList> records;
    records.reserve(csv->records());
    for (qsizetype r = 0; r < csv->records(); ++r) {
        QStringList values;
        values.reserve(count);
        for (int k = 0; k < count; ++k) values << csv->record(r)[k].toString();
        records << values;
    }
    return records;
}

namespace {

// A hidden file of an export in a folder: a line file waiting at its ready
// name for its company file's rename (".Data….CSV.<tag>.<fingerprint>
// .ralvek-ready") or a file being written (".Data….CSV.<tag>.ralvek-part",
// ".Kaisha….CSV.<tag>.ralvek-part"); without the fingerprint, the ready name
// of an earlier version; without a tag, the fixed names of an earlier one.
struct HiddenEntry {
    QString name;         // the file's name in place ("Data51_00.CSV")
    QString tag;          // the export's tag; empty for an earlier version's name
    QString fingerprint;  // of the company file a ready line file was written with
    bool ready = false;
};

std::optional<HiddenEntry> hiddenEntry(const QString& entry) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\.((?:Data|Kaisha).*\\.CSV)(?:\\.([0-9]+-[0-9a-f]+)(?:\\.([0-9a-f]{32}))?)?\\."
                       "ralvek-(part|ready)$"));
    const QRegularExpressionMatch m = pattern.match(entry);
    if (!m.hasMatch()) return std::nullopt;
    HiddenEntry e{m.captured(1), m.captured(2), m.captured(3), m.captured(4) == QLatin1String("ready")};
    if (e.ready && !e.name.startsWith(QLatin1String("Data"))) return std::nullopt;
    if (!e.ready && !e.fingerprint.isEmpty()) return std::nullopt;
    return e;
}

// A hidden file of an export that no longer runs, held for the clean-up:
// a regular file is opened (never through a link) and its writer's lock
// taken, which succeeds only when the export that wrote it is gone (a
// running export holds the lock on every file of its own until it ends; an
// earlier version's files carry no lock). Anything else at such a name (a
// link, a FIFO) is no export's file and is abandoned as it stands.
class Abandoned {
public:
    explicit Abandoned(const QString& path) : path_(path) {
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0) return;
        if (S_ISDIR(st.st_mode)) return;
        if (!S_ISREG(st.st_mode)) {
            abandoned_ = true;
            return;
        }
        regular_ = true;
        fd_ = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return;
        held_ = platform::FileIdentity::of(fd_);
        abandoned_ = !held_.isEmpty() && ::flock(fd_, LOCK_EX | LOCK_NB) == 0 && held_.isAt(path);
    }
    ~Abandoned() {
        if (fd_ >= 0) ::close(fd_);
    }
    Abandoned(const Abandoned&) = delete;
    Abandoned& operator=(const Abandoned&) = delete;
    bool abandoned() const { return abandoned_; }
    bool regular() const { return regular_; }
    // Whether path still holds the file held (always for what is no regular file).
    bool stillAt(const QString& path) const { return !regular_ || held_.isAt(path); }

private:
    QString path_;
    int fd_ = -1;
    bool regular_ = false;
    bool abandoned_ = false;
    platform::FileIdentity held_;
};

QStringList hiddenEntries(const QString& folder) {
    return QDir(folder).entryList(
        {QStringLiteral(".Data*.CSV*.ralvek-*"), QStringLiteral(".Kaisha*.CSV*.ralvek-part")},
        QDir::Files | QDir::Hidden | QDir::System);
}

// Puts the pair of an export that no longer runs into place, from its line
// file at its ready name: the company file (when it still waits) first, the
// line file last, then the folder's entries to disk. A company file already
// renamed must still be at its name, told by the fingerprint the ready name
// carries; otherwise (another pair is there, or the file is gone, or the
// ready name is an earlier version's that carries none) the line file is
// removed. An earlier version's fixed names are put in place as they are.
bool finishPair(const FileStep& step, const QString& folder, const QString& readyPath,
                const HiddenEntry& line) {
    const QString companyName = QStringLiteral("Kaisha") + line.name.mid(4);
    const QString companyPart = line.tag.isEmpty() ? folder + QLatin1Char('.') + companyName + kPartEnding
                                                   : platform::OwnHiddenName(folder, companyName, line.tag);
    const Abandoned company(companyPart);
    if (company.abandoned() && company.regular()) {
        fileStep(step, QStringLiteral("rename ") + companyName);
        if (!company.stillAt(companyPart) ||
            ::rename(QFile::encodeName(companyPart).constData(),
                     QFile::encodeName(folder + companyName).constData()) != 0)
            return false;
    } else if (!line.tag.isEmpty() && (line.fingerprint.isEmpty() ||
                                       fingerprintOfFileAt(folder + companyName) != line.fingerprint)) {
        return removeEntry(step, readyPath) && syncFolder(folder);
    }
    fileStep(step, QStringLiteral("rename ") + line.name);
    return ::rename(QFile::encodeName(readyPath).constData(),
                    QFile::encodeName(folder + line.name).constData()) == 0 &&
           syncFolder(folder);
}

// The clean-up of a folder before an export or an import, at the start after
// a kill, and by an export before its renames: the pairs of exports that no
// longer run and had reached their ready name are carried through; the other
// files they left are removed. What a running export (this program's or
// another's) has there is left alone. The folder's lock is held.
bool recoverLocked(const FileStep& step, const QString& base) {
    bool ok = true;
    for (const QString& entry : hiddenEntries(base)) {
        const std::optional<HiddenEntry> e = hiddenEntry(entry);
        if (!e || !e->ready) continue;
        const Abandoned held(base + entry);
        if (!held.abandoned()) continue;
        if (held.regular() && held.stillAt(base + entry))
            ok = finishPair(step, base, base + entry, *e) && ok;
        else if (!held.regular())
            ok = removeEntry(step, base + entry) && ok;
    }
    // What an export left unfinished: never a complete pair.
    bool removed = false;
    for (const QString& entry : hiddenEntries(base)) {
        const std::optional<HiddenEntry> e = hiddenEntry(entry);
        if (!e || e->ready) continue;
        const Abandoned held(base + entry);
        if (!held.abandoned() || !held.stillAt(base + entry)) continue;
        ok = removeEntry(step, base + entry) && ok;
        removed = true;
    }
    if (removed) ok = syncFolder(base) && ok;
    return ok;
}

// The clean-up under the folder's lock, taken only when there is something
// to clean (an export's hidden file, or the lock file a killed program left):
// an import from a folder that may not be written makes no lock file there.
// *lockError (when given) is the system's reason when the lock could not be
// taken.
bool recoverFolder(const FileStep& step, const QString& folder, int* lockError = nullptr) {
    const QString base = withSlash(folder);
    struct stat st {};
    if (hiddenEntries(base).isEmpty() &&
        ::lstat(QFile::encodeName(base + kJournalCsvFolderLock).constData(), &st) != 0)
        return true;
    platform::FolderLock lock(base, kJournalCsvFolderLock, step);
    if (!lock.acquire()) {
        if (lockError) *lockError = errno;
        return false;
    }
    return recoverLocked(step, base);
}

}  // namespace

bool RecoverJournalCsvFolder(const QString& folder) {
    return recoverFolder(FileStep(), folder);
}

bool CleanJournalCsvPublish(const QString& kind, const QString& path) {
    if (kind != kJournalCsvPublishRecord) return false;
    return path.isEmpty() || !QFileInfo(path).isDir() || RecoverJournalCsvFolder(path);
}

// The month an export covers: "" for every month, otherwise the "yyyy/mm" of
// the chosen label; nothing for a label that names no month.
static std::optional<QString> exportMonth(const QString& monthLabel) {
    if (monthLabel.isEmpty()) return QString();
    const QString ym = JournalCsvMonthOfLabel(monthLabel);
    if (ym.isEmpty()) return std::nullopt;
    return ym;
}

Result<Done> CheckJournalCsvExport(const LedgerContext& ctx, const QString& monthLabel) {
    const std::optional<QString> ym = exportMonth(monthLabel);
    if (!ym) return failedWith(ctx, kExportFailure);
    platform::Params params;
    const QString where = selection(ctx.cid, *ym, params);
    const auto any = ctx.cn->scalar(
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM T_SI_MEISAI") + where + QStringLiteral(")"), params);
    if (!any) {
        return failedWith(ctx, kExportFailure + QStringLiteral("\r\n") + ctx.cn->lastError().text());
    }
    if (any->toInt() == 0) {
        return noLines(ctx);
    }
    return ctx.done();
}

Result<Done> ExportJournalCsv(const LedgerContext& ctx, const QString& folder, const QString& monthLabel,
                              const JournalCsvExportOptions& options) {
    const std::optional<QString> ym = exportMonth(monthLabel);
    if (!ym) return failedWith(ctx, kExportFailure);
    platform::Params params;
    const QString where = selection(ctx.cid, *ym, params);
    const QString select = QStringLiteral("SELECT * FROM T_SI_MEISAI") + where + QStringLiteral(" ORDER BY DENCODE, DENMENO");
    const auto readFailed = [&] {
        return failedWith(ctx, kExportFailure + QStringLiteral("\r\n") + ctx.cn->lastError().text());
    };
    const FileStep& step = options.onFileStep;
    // The lines straight from the statement into UTF-8, converted a block at
    // a time and written to the line file's hidden temporary name as they
    // come, so that neither the lines nor the file are ever held whole. A
    // block that does not come back the same from CP932 stops the writing:
    // the lines are then built again record by record below, to name the
    // record and the character at fault.
    const QString base = withSlash(folder);
    const QString lineName = JournalCsvLineFileName(ctx.cid, monthLabel);
    const QString companyName = JournalCsvCompanyFileName(ctx.cid, monthLabel);
    // The names this export keeps its files under until both are complete:
    // its own, so that another export of the same names into the same folder
    // at the same time (another program) never touches them.
    const QString tag = platform::OwnWriterTag();
    const QString linePart = platform::OwnHiddenName(base, lineName, tag);
    // A file the system refused, with its reason; a folder that is gone or
    // no folder is named itself.
    const auto fileRefused = [&](const QString& path, int error) {
        const bool noFolder = error == ENOENT || error == ENOTDIR;
        return failedWith(ctx, platform::FileFailureMessage(kExportFailure, noFolder ? base : path, error));
    };
    // What an earlier export into the folder left is finished or removed
    // first (never what an export that still runs has there).
    int lockError = 0;
    if (QFileInfo(base).isDir() && !recoverFolder(step, base, &lockError)) {
        if (lockError)
            return failedWith(
                ctx, platform::FileFailureMessage(kExportFailure, base + kJournalCsvFolderLock, lockError));
        return failedWith(ctx, kExportFailure + QStringLiteral("\r\n") + base);
    }
    // Should the export be killed, the next start carries the folder's pair
    // through or removes its parts (RecoverJournalCsvFolder).
    const platform::PublishRecord publishing(kJournalCsvPublishRecord, base);
    NewFile lineFile(step, base);
    bool fileFailed = false;
    bool converted = true;
    qsizetype lineCount = 0;
    {
        platform::Statement st(*ctx.cn, select);
        st.bindAll(params);
        QByteArray utf8;
        QByteArray cp932;
        QString back;
        platform::cp932::Decoder decoder;
        std::vector<bool> whole;
        constexpr qsizetype kBlock = 1 << 20;
        const auto flush = [&] {
            if (utf8.isEmpty() || !converted) return;
            cp932.clear();
            converted = platform::cp932::appendFromUtf8(utf8, cp932) && decoder.decode(cp932, back) &&
                        back.toUtf8() == utf8;
            utf8.clear();
            if (!converted || fileFailed) return;
            if (!lineFile.isOpen() && !lineFile.open(linePart)) fileFailed = true;
            if (!fileFailed && !lineFile.write(cp932)) fileFailed = true;
        };
        bool valid = st.isValid();
        while (valid && converted && st.next()) {
            if (whole.empty()) whole = BackupWholeNumberColumns(st);
            if (st.columnCount() < kLineValues) converted = false;
            else AppendBackupLineUtf8(st, whole, kLineValues, utf8);
            ++lineCount;
            if (utf8.size() >= kBlock) flush();
        }
        flush();
        if (!st.isValid() || !st.error().ok()) {
            lineFile.discard();
            return readFailed();
        }
        if (lineCount == 0) {
            return noLines(ctx);
        }
    }
    const std::optional<platform::Rows> company = ctx.cn->query(QStringLiteral("SELECT * FROM WK_COMPANY"));
    if (!company) {
        lineFile.discard();
        return readFailed();
    }

    QByteArray lineBytes;
    QByteArray companyBytes;
    QString bad;
    qsizetype record = 0;
    auto refuse = [&](const QString& table) {
        lineFile.discard();
        QString text = kWriteFailure;
        if (!bad.isEmpty())
            text += QStringLiteral("\r\n「%1」はShift-JIS(CP932)で表せない文字です（%2 %3件目）。")
                        .arg(bad, table)
                        .arg(record);
        return failedWith(ctx, text);
    };
    if (!converted) {
        lineFile.discard();
        const std::optional<platform::Rows> lines = ctx.cn->query(select, params);
        if (!lines) return readFailed();
        if (!encodeRecords(*lines, kLineValues, lineBytes, &bad, &record)) return refuse(QStringLiteral("T_SI_MEISAI"));
    }
    if (!encodeRecords(*company, kCompanyValues, companyBytes, &bad, &record))
        return refuse(QStringLiteral("WK_COMPANY"));
    // Every record came back the same from CP932 record by record although
    // not block by block (never seen): the lines are written from lineBytes.
    if (!converted && !fileFailed) {
        fileFailed = !lineFile.open(linePart) || !lineFile.write(lineBytes);
    }
    if (fileFailed || !lineFile.finish()) {
        const int error = lineFile.error();
        lineFile.discard();
        if (!error) return failedWith(ctx, overtaken(linePart));
        return fileRefused(lineFile.refusedAt().isEmpty() ? base + lineName : lineFile.refusedAt(), error);
    }
    PairFault fault;
    if (!savePair(step, base, tag, lineFile, lineName, companyName, companyBytes, &fault)) {
        if (fault.cleanUp) return failedWith(ctx, kExportFailure + QStringLiteral("\r\n") + base);
        return fault.error ? fileRefused(fault.path, fault.error) : failedWith(ctx, overtaken(fault.path));
    }
    // Both files are complete: mark what they hold as exported.
    if (!ctx.cn->exec(QStringLiteral("UPDATE T_SI_MEISAI SET KRBUKBN = '01'") + where, params)) {
        return failedWith(ctx, kExportFailure + QStringLiteral("\r\n") + ctx.cn->lastError().text());
    }
    ctx.tell({OutcomeKind::Done, QStringLiteral("抽出処理が正しく終了しました")});
    return ctx.done();
}

namespace {

// The records of one file of the pair; nullopt with what the screen shows in
// why.
std::optional<CsvText> readPairFile(const QString& path, int count, const QString& table, Outcome& why) {
    const auto refuse = [&](const QString& text) {
        why = {OutcomeKind::Failed, text};
        return std::nullopt;
    };
    QFile file(path);
    if (!file.exists()) return refuse(QStringLiteral("データが見つかりませんので、取込処理を中止します。"));
    // A line longer than any record is refused as soon as it is seen.
    QByteArray bytes;
    qint64 longLine = 0;
    const qint64 maxLine = valuecheck::MaxRecordBytes(count);
    switch (valuecheck::ReadFileBounded(path, maxLine, bytes, &longLine)) {
        case valuecheck::BoundedRead::Read:
            break;
        case valuecheck::BoundedRead::LineTooLong:
            return refuse(valuecheck::RefusalText(
                table + QStringLiteral("マスタのアクセス中にエラーが発生しました(RWdata)。"),
                QFileInfo(path).fileName(), longLine, QString(), valuecheck::LineTooLongReason(maxLine)));
        case valuecheck::BoundedRead::NotRegular:
            return refuse(valuecheck::RefusalText(
                table + QStringLiteral("マスタのアクセス中にエラーが発生しました(RWdata)。"), path, 0,
                QString(), platform::NotRegularFileReason()));
        default:
            return refuse(table + QStringLiteral("マスタのアクセス中にエラーが発生しました(RWdata)。\r\n") + path);
    }
    if (bytes.isEmpty()) {
        why = emptyFile();
        return std::nullopt;
    }
    QString error;
    std::optional<CsvText> records = parseCsv(bytes, count, &error);
    if (!records) {
        return refuse(table + QStringLiteral("マスタのアクセス中にエラーが発生しました(RWdata)。\r\n") +
                      QFileInfo(path).fileName() + QStringLiteral(" ") + error);
    }
    return records;
}

const QString kColumns = QStringLiteral(
    "DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE, KRHOKOCODE, KRBUKBN, KRTKBN, KRTKOCODE, KRTRITU, "
    "KRTKIN, KRTKINNO, KRKIN, KRAICODE, KRAIHOCODE, KSKOCODE, KSHOKOCODE, KSBUKBN, KSTKBN, KSTKOCODE, KSTRITU, "
    "KSTKIN, KSTKINNO, KSKIN, KSAICODE, KSAIHOCODE, TECODE, TEKIYO, ptcode");

const QString kPlaceholders = QStringLiteral("?") + QStringLiteral(", ?").repeated(30);

// A text without its leading and trailing half-width blanks, as Trim gives it.
QStringView trimmed(QStringView t) {
    while (!t.isEmpty() && t.front() == u' ') t = t.mid(1);
    while (!t.isEmpty() && t.back() == u' ') t.chop(1);
    return t;
}

// Binds the lines' values to the staging insert, each line's 31 values in
// the order of kColumns (which is the file's order), as the journal-line row
// writer stores them: texts trimmed of half-width blanks, the day as
// yyyy/mm/dd, rates through their decimal text, amounts exact. Texts are
// bound as UTF-8 from a buffer that stays as it is until the line has run.
class StagingBinder {
public:
    void bind(platform::Statement& st, const QStringView* v) {
        constexpr int kDay = 4;
        const QString& day = formattedDay(v[kDay - 1]);
        // Room for every text at once, so that no byte moves once bound.
        qsizetype room = day.size() * 3;
        for (int k = 0; k < kLineValues; ++k) room += v[k].size() * 3;
        if (buffer_.size() < room) buffer_.resize(room);
        char* out = buffer_.data();
        for (int pos = 1; pos <= kLineValues; ++pos) {
            const QStringView value = v[pos - 1];
            switch (pos) {
            case 12:  // KRTRITU
            case 23:  // KSTRITU
                st.bindReal(pos, rate(value));
                break;
            case 13:  // KRTKIN, KRTKINNO, KRKIN
            case 14:
            case 15:
            case 24:  // KSTKIN, KSTKINNO, KSKIN
            case 25:
            case 26:
                st.bindInteger(pos, Currency::parse(value).value_or(Currency()).raw());
                break;
            default: {
                char* end = toUtf8_.appendToBuffer(out, pos == kDay ? QStringView(day) : trimmed(value));
                st.bindUtf8(pos, QByteArrayView(out, end - out));
                out = end;
            }
            }
        }
    }

private:
    // Lines come by voucher, so a day and a rate mostly repeat the previous
    // line's: each conversion is kept for the next line.
    const QString& formattedDay(QStringView text) {
        if (text != lastDayText_) {
            lastDayText_ = text.toString();
            lastDay_ = FormatDateString(lastDayText_);
        }
        return lastDay_;
    }
    double rate(QStringView text) {
        if (text != lastRateText_) {
            lastRateText_ = text.toString();
            lastRate_ = rateDecimalText(text.toDouble()).toDouble();
        }
        return lastRate_;
    }

    QByteArray buffer_;
    QStringEncoder toUtf8_{QStringEncoder::Utf8};
    QString lastDayText_, lastDay_, lastRateText_;
    double lastRate_ = 0;
};

// A secondary index of the journal table, as the database defines it.
struct TableIndex {
    QString name;
    QString sql;
};

// The secondary indexes of T_SI_MEISAI to drop before the company's lines are
// replaced and to build again afterwards: worth it when the rows that change
// (deleted plus inserted) are at least as many as the rows the table holds
// afterwards, since building an index sorts the whole table once while
// keeping it up to date costs a search per changed row. Otherwise (other
// companies' or months' rows dominate) an empty list. The replaced rows are
// counted by company (and month), which the indexes answer alone. nullopt
// when the database cannot be read.
std::optional<std::vector<TableIndex>> indexesToRebuild(const LedgerContext& ctx, const QString& ym,
                                                        qsizetype incoming) {
    const std::optional<QVariant> total = ctx.cn->scalar(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI"));
    platform::Params params{ctx.cid};
    QString replacedSql = QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = ?");
    if (!ym.isEmpty()) {
        replacedSql += QStringLiteral(" AND DATEYM = ?");
        params << ym;
    }
    const std::optional<QVariant> replaced = ctx.cn->scalar(replacedSql, params);
    if (!total || !replaced) return std::nullopt;
    std::vector<TableIndex> indexes;
    const qint64 changed = replaced->toLongLong() + incoming;
    const qint64 staying = total->toLongLong() - replaced->toLongLong();
    if (changed < staying + incoming) return indexes;
    const std::optional<platform::Rows> rows = ctx.cn->query(
        QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'T_SI_MEISAI'"
                       " AND sql IS NOT NULL ORDER BY name"));
    if (!rows) return std::nullopt;
    for (const platform::Row& r : *rows) indexes.push_back({r.text(0), r.text(1)});
    return indexes;
}

QString quotedName(QString name) {
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The line file of a pair read in chunks, record by record, with the checks
// and messages of readPairFile and parseCsv on the whole file and in their
// order: a line longer than any record (found while reading), then the
// first line that is no CP932, then the first fault of the CSV syntax in
// text order, then (left to the caller) the first record refused. Only a
// chunk, the record being read and its line are held in memory.
class CsvLineStream {
public:
    enum class Step { Record, End, Refused };

    CsvLineStream(const QString& path, int count, const QString& table)
        : path_(path), count_(count), table_(table), maxLine_(valuecheck::MaxRecordBytes(count)) {}

    // The next record's count values into values (views valid until the
    // next call). Refused: the message is refusal(); the reading went on to
    // the end of the file to look for a refusal of an earlier kind.
    Step next(std::vector<QStringView>& values) {
        if (!opened_) {
            opened_ = true;
            const platform::RegularOpen opened = platform::OpenRegularFile(path_, file_);
            if (opened != platform::RegularOpen::Opened) {
                refusal_ = table_ + QStringLiteral("マスタのアクセス中にエラーが発生しました(RWdata)。\r\n") + path_;
                if (opened == platform::RegularOpen::NotRegular)
                    refusal_ += QStringLiteral(": ") + platform::NotRegularFileReason();
                done_ = true;
                return Step::Refused;
            }
        }
        if (done_) return refusal_.isEmpty() ? Step::End : Step::Refused;
        for (;;) {
            if (kind_ == kNone) {
                switch (parseRecord(values)) {
                    case Parse::Record:
                        return Step::Record;
                    case Parse::Fault:
                    case Parse::End:
                        break;
                    case Parse::NeedMore:
                        if (!more()) return finish();
                        continue;
                }
                if (kind_ == kNone) return finish();  // the end of the text
            }
            // A fault is known: the rest is read only for one of an earlier kind.
            while (more()) {
            }
            return finish();
        }
    }
    const QString& refusal() const { return refusal_; }
    bool wasEmpty() const { return empty_; }

private:
    enum Kind { kTooLong, kNotCp932, kSyntax, kNone };
    enum class Parse { Record, NeedMore, End, Fault };
    static constexpr qint64 kChunk = 1 << 20;

    Step finish() {
        done_ = true;
        return refusal_.isEmpty() ? Step::End : Step::Refused;
    }

    void refuse(Kind kind, const QString& text) {
        if (kind >= kind_) return;
        kind_ = kind;
        refusal_ = text;
    }
    void syntaxFault(const QString& fault) {
        refuse(kSyntax, table_ + QStringLiteral("マスタのアクセス中にエラーが発生しました(RWdata)。\r\n") +
                            QFileInfo(path_).fileName() + QStringLiteral(" ") + fault);
    }

    // Reads the next chunk: long lines looked for, the complete lines decoded
    // and added to the text (while no fault of the reading is known). False
    // at the end of the file or after a fault that ends the reading.
    bool more() {
        if (eof_ || kind_ == kTooLong) return false;
        const qsizetype start = bytes_.size();
        bytes_.resize(start + kChunk);
        const qint64 got = file_.read(bytes_.data() + start, kChunk);
        if (got < 0) {
            bytes_.resize(start);
            refuse(kTooLong, table_ + QStringLiteral("マスタのアクセス中にエラーが発生しました(RWdata)。\r\n") + path_);
            return false;
        }
        bytes_.resize(start + got);
        if (got == 0) eof_ = true;
        if (start == 0 && got == 0 && !anyBytes_) {
            empty_ = true;
            return false;
        }
        anyBytes_ = true;
        for (qsizetype i = start; i < bytes_.size(); ++i) {
            if (bytes_[i] == '\n') {
                ++scanLine_;
                lineLength_ = 0;
            } else if (++lineLength_ > maxLine_) {
                refuse(kTooLong, valuecheck::RefusalText(
                                     table_ + QStringLiteral("マスタのアクセス中にエラーが発生しました(RWdata)。"),
                                     QFileInfo(path_).fileName(), scanLine_, QString(),
                                     valuecheck::LineTooLongReason(maxLine_)));
                return false;
            }
        }
        // The complete lines (all at the end of the file) are decoded; a
        // CP932 trail byte is never a line feed, so no character is cut.
        qsizetype cut = eof_ ? bytes_.size() : bytes_.lastIndexOf('\n') + 1;
        if (cut <= 0) return true;
        if (kind_ > kNotCp932) {
            const QByteArrayView part(bytes_.constData(), cut);
            if (decoder_.decode(part, decoded_)) {
                if (kind_ == kNone) {
                    if (pos_ > 0) {
                        text_.remove(0, pos_);
                        pos_ = 0;
                    }
                    text_ += decoded_;
                }
            } else {
                // The line at fault, by decoding line by line.
                qint64 lineNo = decodedLines_ + 1;
                for (qsizetype from = 0; from < cut; ++lineNo) {
                    qsizetype end = part.indexOf('\n', from);
                    end = end < 0 ? cut : end + 1;
                    if (!decoder_.decode(part.sliced(from, end - from), decoded_)) break;
                    from = end;
                }
                refuse(kNotCp932, table_ + QStringLiteral("マスタのアクセス中にエラーが発生しました(RWdata)。\r\n") +
                                      QFileInfo(path_).fileName() + QStringLiteral(" ") +
                                      QStringLiteral("%1行目: %2")
                                          .arg(lineNo)
                                          .arg(QStringLiteral("Shift-JIS(CP932)として読めない文字があります。")));
            }
        }
        decodedLines_ += std::count(bytes_.constData(), bytes_.constData() + cut, '\n');
        bytes_.remove(0, cut);
        return true;
    }

    // One record from the text at pos_, as parseCsv reads it. NeedMore when
    // the text ends inside it before the end of the file (it is then read
    // again from its start once more text has come).
    Parse parseRecord(std::vector<QStringView>& values) {
        using Step = platform::csv::Reader::Step;
        QString fault;
        switch (nextRecord(reader_, text_, pos_, eof_, count_, values, fault)) {
            case Step::Record:
                return Parse::Record;
            case Step::NeedMore:
                return Parse::NeedMore;
            case Step::End:
                return Parse::End;
            case Step::Fault:
                break;
        }
        syntaxFault(fault);
        return Parse::Fault;
    }

    QFile file_;
    QString path_;
    int count_;
    QString table_;
    qint64 maxLine_;
    bool opened_ = false;
    bool done_ = false;
    bool eof_ = false;
    bool anyBytes_ = false;
    bool empty_ = false;
    Kind kind_ = kNone;
    QString refusal_;
    QByteArray bytes_;  // read and not yet decoded: the end of a line
    qint64 scanLine_ = 1;
    qint64 lineLength_ = 0;
    qint64 decodedLines_ = 0;
    platform::cp932::Decoder decoder_;
    QString decoded_;
    QString text_;  // decoded, from the record being read on
    qsizetype pos_ = 0;
    platform::csv::Reader reader_{platform::csv::Rule::Records};
};

}  // namespace

std::optional<qint64> CountJournalCsvReplaced(const LedgerContext& ctx, const QString& monthLabel) {
    QString ym;
    if (!monthLabel.isEmpty()) {
        ym = JournalCsvMonthOfLabel(monthLabel);
        if (ym.isEmpty()) return std::nullopt;
    }
    if (!ctx.cn) return std::nullopt;
    platform::Params params;
    const QString where = selection(ctx.cid, ym, params);
    const auto n = ctx.cn->scalar(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI") + where, params);
    if (!n) return std::nullopt;
    return n->toLongLong();
}

static Result<Done> importJournalCsv(const LedgerContext& ctx, const QString& folder, const QString& monthLabel) {
    QString ym;
    if (!monthLabel.isEmpty()) {
        ym = JournalCsvMonthOfLabel(monthLabel);
        if (ym.isEmpty()) {
            return failedWith(ctx, kImportFailure);
        }
    }
    const QString base = withSlash(folder);
    const QString linePath = base + JournalCsvLineFileName(ctx.cid, monthLabel);
    const QString companyPath = base + JournalCsvCompanyFileName(ctx.cid, monthLabel);
    // A pair an export left between its renames is put in place first, and
    // the folder's lock is kept until the pair is read, so that no export's
    // renames come between the reads of its two files. A folder the program
    // may not write into (a read-only medium) is read without the lock when
    // there is nothing to clean in it.
    platform::FolderLock folderLock(base, kJournalCsvFolderLock);
    if (QFileInfo(base).isDir()) {
        const bool held = folderLock.acquire();
        const int error = held ? 0 : errno;
        if (!held && error != EACCES && error != EROFS && error != EPERM)
            return failedWith(ctx, platform::FileFailureMessage(kImportFailure, folderLock.path(), error));
        if (held ? !recoverLocked(FileStep(), base) : !hiddenEntries(base).isEmpty())
            return failedWith(ctx, kImportFailure + QStringLiteral("\r\n") + base);
    }
    if (!QFile::exists(linePath) || !QFile::exists(companyPath)) {
        return failedWith(ctx, QStringLiteral("データが見つかりませんので、取込処理を中止します。"));
    }
    // The line file is read inside the transaction: a FIFO there would keep
    // it open, waiting for a writer.
    for (const auto& [path, table] : {std::pair{companyPath, QStringLiteral("WK_COMPANY")},
                                      std::pair{linePath, QStringLiteral("T_SIMEISAI_FUKYU")}}) {
        if (platform::RegularFileAt(path) == platform::RegularOpen::NotRegular) {
            return failedWith(
                ctx, valuecheck::RefusalText(
                         table + QStringLiteral("マスタのアクセス中にエラーが発生しました(RWdata)。"), path,
                         0, QString(), platform::NotRegularFileReason()));
        }
    }

    // The pair is read and checked whole before anything changes.
    Outcome unread;
    const std::optional<CsvText> company =
        readPairFile(companyPath, kCompanyValues, QStringLiteral("WK_COMPANY"), unread);
    if (!company) {
        ctx.tell(unread);
        return ctx.failed();
    }
    if (company->records() != 1) {
        return failedWith(ctx, QStringLiteral("WK_COMPANYマスタのアクセス中にエラーが発生しました(RWdata)"
                                              "。\r\n会社データのレコードが%1件です（1件のはずです）。")
                                   .arg(company->records()));
    }
    const QString otherCompany = QStringLiteral("他の会社（会社コード %1）のデータです。取込処理を中止します。");
    if (company->record(0)[0].trimmed() != ctx.cid) {
        return failedWith(ctx, otherCompany.arg(valuecheck::Quote(company->record(0)[0])));
    }
    // Every value as the row writers take it (text, amounts, dates), the
    // company row included although it is not stored.
    auto refusedValue = [&](RowWriter writer, const QStringView* v, int count, const QString& table,
                            const QString& path, qsizetype record) -> std::optional<QString> {
        const std::optional<RowRefusal> refused = FirstRefusedValue(writer, v, count, table);
        if (!refused) return std::nullopt;
        return valuecheck::RefusalText(table + QStringLiteral("マスタのアクセス中にエラーが発生しました(RWdata)。"),
                                       QFileInfo(path).fileName(), record + 1, refused->column, refused->reason);
    };
    if (const std::optional<QString> refusal = refusedValue(WriteCompanyTable, company->record(0), kCompanyValues,
                                                            QStringLiteral("WK_COMPANY"), companyPath, 0))
        return failedWith(ctx, *refusal);
    // The line file is read in chunks and each record checked and staged as
    // it comes, inside the transaction: a refused file is reported as before
    // anything changed (the transaction is rolled back), and a refusal
    // anywhere in it takes precedence over a failure of the staging (after
    // which the file is still read to its end and checked).
    // A larger page cache while the import runs (up to 48 MiB): more of the
    // changed pages of the staging and journal tables stay in memory until
    // the commit. It also bounds the sorts of the index builds; kept this
    // size so that the whole import stays well under 150 MB for any file.
    const platform::ScopedPragma cache(*ctx.cn, "cache_size", "-49152");
    platform::Transaction tx(*ctx.cn);
    // showGeneral: the general failure text with the statement's error;
    // otherwise the step that failed has shown its own message.
    auto failed = [&](bool showGeneral) {
        if (showGeneral) {
            const QString why =
                ctx.cn->lastError().ok() ? QString() : QStringLiteral("\r\n") + ctx.cn->lastError().text();
            ctx.fail(kImportFailure + why);
        }
        tx.rollback();
        return ctx.failed();
    };
    const auto refused = [&](const QString& text) {
        tx.rollback();
        return failedWith(ctx, text);
    };
    if (!tx.started() || !ctx.cn->exec(QStringLiteral("DELETE FROM T_SIMEISAI_FUKYU"))) return failed(true);
    const std::optional<EntryDays> entryDays = CurrentEntryDays(ctx);
    if (!entryDays) return failed(true);
    qsizetype lineCount = 0;
    {
        CsvLineStream stream(linePath, kLineValues, QStringLiteral("T_SIMEISAI_FUKYU"));
        // One compiled insert for all staging rows, inside the transaction.
        platform::Statement insert(*ctx.cn, QStringLiteral("INSERT INTO T_SIMEISAI_FUKYU (") + kColumns +
                                                QStringLiteral(") VALUES (") + kPlaceholders +
                                                QLatin1Char(')'));
        StagingBinder binder;
        std::vector<QStringView> values;
        values.reserve(kLineValues);
        QString recordRefusal;   // the message for the first record refused
        QString stagingFailure;  // the message for the first failure of the staging
        bool staging = true;
        const QString fileName = QFileInfo(linePath).fileName();
        for (;;) {
            const CsvLineStream::Step step = stream.next(values);
            if (step == CsvLineStream::Step::Refused) return refused(stream.refusal());
            if (step == CsvLineStream::Step::End) break;
            const qsizetype r = lineCount++;
            if (!recordRefusal.isEmpty()) continue;
            const QStringView* v = values.data();
            if (v[2] != ctx.cid) {
                recordRefusal = otherCompany.arg(valuecheck::Quote(v[2])) +
                                QStringLiteral("\r\n%1 %2行目").arg(fileName).arg(r + 1);
                continue;
            }
            if (const int bad = badNumberPosition(v)) {
                recordRefusal =
                    QStringLiteral("T_SIMEISAI_FUKYUマスタのアクセス中にエラーが発生しました(RWdata)。\r\n%1 %2行目: %3番目の値「%4」は数値ではありません。")
                        .arg(fileName)
                        .arg(r + 1)
                        .arg(bad)
                        .arg(valuecheck::Quote(v[bad - 1]));
                continue;
            }
            if (const std::optional<RowRefusal> value =
                    FirstRefusedValue(WriteSiMeisaiTable, v, kLineValues, QStringLiteral("T_SI_MEISAI"))) {
                recordRefusal = valuecheck::RefusalText(
                    QStringLiteral("T_SI_MEISAIマスタのアクセス中にエラーが発生しました(RWdata)。"), fileName, r + 1,
                    value->column, value->reason);
                continue;
            }
            // The line as the daily entry could have posted it: its month
            // that of its day, its day within the input range, and in the
            // chosen month when one month is imported.
            if (const std::optional<LineRefusal> misplaced =
                    DatedLineRefusal(v[3].toString(), v[4].toString(), *entryDays, ym, false)) {
                recordRefusal = valuecheck::RefusalText(
                    QStringLiteral("T_SI_MEISAIマスタのアクセス中にエラーが発生しました(RWdata)。"), fileName, r + 1,
                    misplaced->column, misplaced->reason);
                continue;
            }
            if (!staging) continue;
            insert.reset();
            binder.bind(insert, v);
            if (!insert.exec()) {
                // A line repeating an earlier line's voucher and line number
                // is the file's fault: named like every other refused line.
                if (insert.error().isPrimaryKeyConflict()) {
                    recordRefusal = valuecheck::RefusalText(
                        QStringLiteral("T_SI_MEISAIマスタのアクセス中にエラーが発生しました(RWdata)。"), fileName,
                        r + 1, QStringLiteral("DENCODE, DENMENO"),
                        QStringLiteral("伝票コード「%1」行番号「%2」の行が前の行と重複しています。")
                            .arg(valuecheck::Quote(v[0]), valuecheck::Quote(v[1])));
                    continue;
                }
                staging = false;
                stagingFailure = kImportFailure + (ctx.cn->lastError().ok()
                                                       ? QString()
                                                       : QStringLiteral("\r\n") + ctx.cn->lastError().text());
            }
        }
        if (stream.wasEmpty()) {
            tx.rollback();
            ctx.tell(emptyFile());
            return ctx.failed();
        }
        if (!recordRefusal.isEmpty()) return refused(recordRefusal);
        if (!staging) return refused(stagingFailure);
    }
    // Staging done; replacing most of the journal goes without its secondary
    // indexes, built again after the copy (all inside the transaction).
    const std::optional<std::vector<TableIndex>> rebuilt = indexesToRebuild(ctx, ym, lineCount);
    if (!rebuilt) return failed(true);
    for (const TableIndex& index : *rebuilt) {
        if (!ctx.cn->exec(QStringLiteral("DROP INDEX ") + quotedName(index.name))) return failed(true);
    }
    platform::Params params;
    const QString where = selection(ctx.cid, ym, params);
    if (!ctx.cn->exec(QStringLiteral("DELETE FROM T_SI_MEISAI") + where, params)) return failed(true);

    // Every staging row is the current company's (checked above), so the
    // staging table's key (CID, DENCODE, DENMENO) gives the order by voucher
    // and line without a sort.
    //
    // A line keeps the file's voucher code and line number unless a line
    // the import does not replace holds them already: the vouchers of the
    // months imported before were settled into the order of days, so their
    // codes need not be those the other months' files carry. Such a line is
    // written under its code marked (kUnplacedLineMark in front, which no
    // voucher carries) and the settling below places it by its day, as it
    // places every line that sits in no voucher of its day.
    const auto clash = ctx.cn->scalar(
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM T_SIMEISAI_FUKYU s JOIN T_SI_MEISAI m"
                       " ON m.CID = s.CID AND m.DENCODE = s.DENCODE AND m.DENMENO = s.DENMENO)"));
    if (!clash) return failed(true);
    QString selected = kColumns;
    if (clash->toLongLong() != 0) {
        selected = QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM T_SI_MEISAI m WHERE m.CID = f.CID"
                                  " AND m.DENCODE = f.DENCODE AND m.DENMENO = f.DENMENO) THEN '%1' || f.DENCODE"
                                  " ELSE f.DENCODE END")
                       .arg(kUnplacedLineMark) +
                   kColumns.mid(QStringLiteral("DENCODE").size());
    }
    if (!ctx.cn->exec(QStringLiteral("INSERT INTO T_SI_MEISAI (") + kColumns + QStringLiteral(") SELECT ") +
                      selected + QStringLiteral(" FROM T_SIMEISAI_FUKYU f ORDER BY CID, DENCODE, DENMENO")))
        return failed(true);
    for (const TableIndex& index : *rebuilt) {
        if (!ctx.cn->exec(index.sql)) return failed(true);
    }
    // Every imported day gets its own voucher (the file's code where it is
    // free) holding its lines, and the cash is carried from the first day
    // whose lines changed, as the bank and payroll imports leave their days.
    const std::optional<platform::Rows> days = ctx.cn->query(
        QStringLiteral(
            "SELECT DISTINCT SIDAY FROM T_SIMEISAI_FUKYU WHERE CID = ? AND SIDAY <> '' ORDER BY SIDAY"),
        {ctx.cid});
    const PeriodRead period = CurrentPeriod(ctx);
    if (!days || !period.ok || !period.period) return failed(true);
    QStringList importedDays;
    for (const platform::Row& d : *days) importedDays << d.text(0);
    const QString carryFrom = ym.isEmpty() ? QStringLiteral("0") : ym + QStringLiteral("/01");
    try {
        if (!SettleImportedDays(ctx, period.period->kisyu, importedDays, carryFrom)) return failed(true);
        if (clash->toLongLong() != 0) {
            // Every marked line has found its voucher: one left would be a line no voucher shows.
            const auto unplaced = ctx.cn->scalar(
                QStringLiteral("SELECT EXISTS (SELECT 1 FROM T_SI_MEISAI WHERE CID = ?1 AND DENCODE >= ?2"
                               " AND DENCODE < ?2 || '~')"),
                {ctx.cid, kUnplacedLineMark});
            if (!unplaced || unplaced->toLongLong() != 0) return failed(true);
        }
    } catch (const CurrencyOverflow&) {
        return refused(CurrencyOverflow::message());
    }
    if (!ResetCompanyData(ctx)) return failed(false);
    if (!tx.commit()) return failed(true);
    ctx.tell({OutcomeKind::Done, QStringLiteral("取込処理が正しく終了しました")});
    return ctx.done();
}

std::optional<QStringList> JournalCsvMonthLabels(const LedgerContext& ctx) {
    const std::optional<platform::Rows> rows =
        ctx.cn->query(QStringLiteral("SELECT OUTYM FROM T_DAY_INPUT WHERE CID = ? ORDER BY INYM"), {ctx.cid});
    if (!rows) return std::nullopt;
    QStringList labels;
    for (const platform::Row& r : *rows) labels << r.text(0);
    return labels;
}

Result<LoadedYear> ImportJournalCsv(const LedgerContext& ctx, const QString& folder, const QString& monthLabel) {
    return WithLoadedYear(ctx, importJournalCsv(ctx, folder, monthLabel));
}
