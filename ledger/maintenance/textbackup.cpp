#include "ledger/maintenance/textbackup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <vector>

#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/core/companyfolder.h"
#include "ledger/core/vouchers.h"
#include "platform/connection.h"
#include "platform/cp932.h"
#include "platform/cp932rules.h"
#include "platform/csv.h"
#include "platform/currency.h"
#include "platform/filefailure.h"
#include "platform/regularfile.h"

namespace {

// The last catalogue row that the year-end working copy takes.
constexpr int kLastCurrentYearSeq = 11;
// Lines are gathered and written in blocks of about this size.
constexpr int kWriteBlock = 256 * 1024;

// A company folder (<data>/Data/<name>, <data>/Temp/<name>) is replaced as a
// whole: the new set is written into <data>/.ralvek-swap/<Data|Temp>/<name>/
// "part", renamed to "new" when complete and on disk, and swapped with the
// company folder by two renames (the previous folder goes to "old" and is
// removed afterwards).
const QString kSwapRoot = QStringLiteral(".ralvek-swap");
const QString kPart = QStringLiteral("part");
const QString kNew = QStringLiteral("new");
const QString kOld = QStringLiteral("old");
// A chosen folder is the user's and may hold other files: the new set is
// written into its subfolder ".ralvek-backup-part", renamed to
// ".ralvek-backup-ready" when complete and on disk, and its files are then
// renamed one by one over the folder's files. A ready set is always carried
// through to its end, also by the next backup into that folder or by
// RecoverBackupFolder.
const QString kChosenPart = QStringLiteral(".ralvek-backup-part");
const QString kChosenReady = QStringLiteral(".ralvek-backup-ready");
// The chosen folders with a backup in flight, remembered in the data folder
// (<data>/.ralvek-chosen/<hash of the folder's path>, holding the path), so
// that the next start carries a set that a kill interrupted through to its
// end and removes the work folders left behind.
const QString kChosenRecords = QStringLiteral(".ralvek-chosen");

// The step observer of the backup running on this thread
// (BackupStatus::beforeStep), set for the backup's duration by WatchedSteps:
// it reaches every file-system helper below without each of them passing it
// on. Null outside a backup and when the caller watches nothing.
thread_local const std::function<void(const QString&)>* tStepObserver = nullptr;

class WatchedSteps {
public:
    explicit WatchedSteps(const BackupStatus& status) : previous_(tStepObserver) {
        tStepObserver = status.beforeStep ? &status.beforeStep : nullptr;
    }
    ~WatchedSteps() { tStepObserver = previous_; }
    WatchedSteps(const WatchedSteps&) = delete;
    WatchedSteps& operator=(const WatchedSteps&) = delete;

private:
    const std::function<void(const QString&)>* previous_;
};

// Called before every change of the file system that a backup makes.
void beforeStep(const QString& what) {
    if (tStepObserver) (*tStepObserver)(what);
}

struct CatalogueRow {
    int seq = 0;
    QString fileName;  // TEXTNAME + ".txt"
    int count = 0;     // FLPNO
    QString table;     // KEISIKI
};

const QString kBackupFailure = QStringLiteral("T_BACKUPマスタのアクセス中にエラーが発生しました(DataBackUp)。");

// The failure message of the set being written (the edition conversion's
// export names its own operation).
QString& failureText() {
    static QString text = kBackupFailure;
    return text;
}

// The first step of the file system that failed while the set on this thread
// was written: its path and the system's reason. The first is the cause; what
// fails while its work is cleared away afterwards is not. Cleared when a set
// starts (FileFailureWatch).
struct FileFailure {
    QString path;
    int error = 0;  // errno; 0: none
};
thread_local FileFailure tFileFailure;

class FileFailureWatch {
public:
    FileFailureWatch() { tFileFailure = {}; }
    ~FileFailureWatch() { tFileFailure = {}; }
    FileFailureWatch(const FileFailureWatch&) = delete;
    FileFailureWatch& operator=(const FileFailureWatch&) = delete;
};

// Notes that the step at path failed with errno (when none failed before);
// false, for the caller to return.
bool noteFailure(const QString& path, int error = errno) {
    if (tFileFailure.error == 0 && error != 0) tFileFailure = {path, error};
    return false;
}

// The chosen folder the set on this thread is written into (ChosenFolderWatch);
// empty for a company folder.
thread_local QString tChosenFolder;

class ChosenFolderWatch {
public:
    explicit ChosenFolderWatch(const QString& folder) { tChosenFolder = folder; }
    ~ChosenFolderWatch() { tChosenFolder.clear(); }
    ChosenFolderWatch(const ChosenFolderWatch&) = delete;
    ChosenFolderWatch& operator=(const ChosenFolderWatch&) = delete;
};

// The path a message names for path: the user chose the folder and knows
// nothing of its hidden work folders, so a step in one of them is named as
// the folder (a file in it as the folder's file of that name).
QString shownPath(const QString& path) {
    if (tChosenFolder.isEmpty()) return path;
    for (const QString& work : {kChosenPart, kChosenReady}) {
        const QString hidden = tChosenFolder + QLatin1Char('/') + work;
        if (path == hidden) return tChosenFolder;
        if (path.startsWith(hidden + QLatin1Char('/'))) return tChosenFolder + path.mid(hidden.size());
    }
    return path;
}

// Gives the failure's text to the caller, who passes it back to the screen:
// the set's message, and on the next line the path and the system's reason
// of the step that failed, as a saved file names them.
bool failed(QString& why) {
    why = tFileFailure.error != 0
              ? platform::FileFailureMessage(failureText(), shownPath(tFileFailure.path), tFileFailure.error)
              : failureText();
    return false;
}

// Counters and orders: the integer columns that hold no amount.
bool isWholeNumberColumn(const QString& column) {
    return column.compare(QLatin1String("JUN"), Qt::CaseInsensitive) == 0 ||
           column.compare(QLatin1String("NENDOSU"), Qt::CaseInsensitive) == 0;
}

// The catalogue names tables, never anything else: a name that is not a plain
// identifier is refused rather than put into the statement.
bool isPlainTableName(const QString& table) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(table).hasMatch();
}

QString withSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString withoutSlash(QString folder) {
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return folder;
}

std::optional<std::vector<CatalogueRow>> readCatalogue(const LedgerContext& ctx) {
    if (!ctx.cn) return std::nullopt;
    const auto rows =
        ctx.cn->query(QStringLiteral("SELECT SEQNO, TEXTNAME, FLPNO, KEISIKI FROM T_BACKUP ORDER BY SEQNO"));
    if (!rows) return std::nullopt;
    std::vector<CatalogueRow> catalogue;
    for (const platform::Row& r : *rows) {
        CatalogueRow c;
        c.seq = int(r.integer("SEQNO"));
        c.fileName = r.text("TEXTNAME") + QStringLiteral(".txt");
        c.count = int(r.integer("FLPNO"));
        c.table = r.text("KEISIKI");
        if (!isPlainTableName(c.table) || r.text("TEXTNAME").contains(QLatin1Char('/'))) return std::nullopt;
        catalogue.push_back(c);
    }
    return catalogue;
}

// ---- file system

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

bool exists(const QString& path) {
    struct stat st {};
    return ::lstat(nativePath(path).constData(), &st) == 0;
}

bool isDir(const QString& path) {
    struct stat st {};
    return ::lstat(nativePath(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Flushes a folder's entries (new names, renames) to disk.
bool syncFolder(const QString& folder) {
    const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return noteFailure(folder);
    const bool ok = ::fsync(fd) == 0;
    if (!ok) noteFailure(folder);
    ::close(fd);
    return ok;
}

bool renamePath(const QString& from, const QString& to) {
    beforeStep(QStringLiteral("rename %1 -> %2").arg(from, to));
    return ::rename(nativePath(from).constData(), nativePath(to).constData()) == 0 || noteFailure(to);
}

bool makeFolder(const QString& folder) {
    beforeStep(QStringLiteral("mkdir ") + folder);
    return ::mkdir(nativePath(folder).constData(), 0777) == 0 || noteFailure(folder);
}

// Removes a file or a folder with everything in it, one entry at a time.
bool removeTree(const QString& path) {
    if (!exists(path)) return true;
    bool ok = true;
    if (isDir(path)) {
        const QStringList entries =
            QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& entry : entries) ok = removeTree(path + QLatin1Char('/') + entry) && ok;
        beforeStep(QStringLiteral("rmdir ") + path);
        return (::rmdir(nativePath(path).constData()) == 0 || noteFailure(path)) && ok;
    }
    beforeStep(QStringLiteral("remove ") + path);
    return ::unlink(nativePath(path).constData()) == 0 || noteFailure(path);
}

// Removes folder and then its parents up to (not including) stop while they
// are empty.
void removeEmptyUpTo(QString folder, const QString& stop) {
    while (folder.size() > stop.size() && folder.startsWith(stop) && isDir(folder) &&
           QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        beforeStep(QStringLiteral("rmdir ") + folder);
        if (::rmdir(nativePath(folder).constData()) != 0) return;
        folder = QFileInfo(folder).path();
    }
}

// Gives folder `to` the entries of folder `from` (hard links where the file
// system has them, copies elsewhere), so files that are no part of the set
// stay in a replaced company folder.
bool carryOver(const QString& from, const QString& to, const std::function<bool(const QString&)>& skip) {
    const QStringList entries =
        QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (skip && skip(entry)) continue;
        const QString source = from + QLatin1Char('/') + entry;
        const QString target = to + QLatin1Char('/') + entry;
        if (isDir(source)) {
            if (!makeFolder(target) || !carryOver(source, target, {}) || !syncFolder(target)) return false;
            continue;
        }
        beforeStep(QStringLiteral("link ") + target);
        if (::link(nativePath(source).constData(), nativePath(target).constData()) != 0 &&
            !QFile::copy(source, target)) {
            return false;
        }
    }
    return true;
}

// ---- one line

// Appends the decimal text of an amount held in 1/10,000 yen, as
// Currency::toText writes it.
void appendAmount(QByteArray& line, qint64 raw) {
    const bool negative = raw < 0;
    const unsigned long long a =
        negative ? 0ULL - static_cast<unsigned long long>(raw) : static_cast<unsigned long long>(raw);
    char buffer[32];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, a / 10000).ptr;
    unsigned frac = unsigned(a % 10000);
    if (frac != 0) {
        *end++ = '.';
        char digits[4] = {char('0' + frac / 1000), char('0' + frac / 100 % 10), char('0' + frac / 10 % 10),
                          char('0' + frac % 10)};
        int n = 4;
        while (digits[n - 1] == '0') --n;
        for (int i = 0; i < n; ++i) *end++ = digits[i];
    }
    if (negative) line += '-';
    line.append(buffer, end - buffer);
}

// Appends the value of column i in the set's format (quoted), in UTF-8, to
// line; whole tells a counter column.
void appendValueUtf8(const platform::Statement::Cell& cell, bool whole, QByteArray& line) {
    using Kind = platform::Statement::Kind;
    if (cell.kind == Kind::Text || cell.kind == Kind::Blob) {
        platform::csv::appendQuoted(line, cell.bytes);
        return;
    }
    line += '"';
    switch (cell.kind) {
        case Kind::Null:
            break;
        case Kind::Integer:
            if (whole) {
                char buffer[24];
                line.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, cell.integer).ptr - buffer);
            } else {
                appendAmount(line, cell.integer);
            }
            break;
        case Kind::Real:
            line += RateText(cell.real).toUtf8();
            break;
        case Kind::Text:
        case Kind::Blob:
            break;
    }
    line += '"';
}

// Appends the row's line in the set's format, in UTF-8, to line. The
// statement has at least n columns; whole[i] tells a counter column.
void appendLineUtf8(const platform::Statement& st, const std::vector<bool>& whole, int n, QByteArray& line) {
    for (int i = 0; i < n; ++i) {
        if (i > 0) line += ',';
        appendValueUtf8(st.cell(i), whole[i], line);
    }
    line += "\r\n";
}

// How a changed set writes a column.
enum class ColumnWay : char { Stored, Coded, Emptied };

// The ways of the columns of table seq (at least n of them).
std::vector<ColumnWay> columnWays(const SetRowChange& change, int seq, int columns) {
    std::vector<ColumnWay> ways(size_t(std::max(columns, 0)), ColumnWay::Stored);
    if (change.coded && change.code)
        for (const int i : change.coded(seq))
            if (i >= 0 && i < columns) ways[size_t(i)] = ColumnWay::Coded;
    if (change.emptied)
        for (const int i : change.emptied(seq))
            if (i >= 0 && i < columns) ways[size_t(i)] = ColumnWay::Emptied;
    return ways;
}

// The text of a coded value as code gives it, for a row built for
// write_data_to_text.
QString codedText(const SetRowChange& change, const QVariant& value) {
    QByteArray codes;
    change.code(value.toString().toUtf8(), codes);
    return QString::fromLatin1(codes);
}

// Appends the changed row's line, in UTF-8, to line.
void appendChangedLineUtf8(const platform::Statement& st, const std::vector<bool>& whole,
                           const std::vector<ColumnWay>& ways, const SetRowChange& change, int n, QByteArray& line) {
    using Kind = platform::Statement::Kind;
    for (int i = 0; i < n; ++i) {
        if (i > 0) line += ',';
        switch (ways[size_t(i)]) {
            case ColumnWay::Stored:
                appendValueUtf8(st.cell(i), whole[i], line);
                break;
            case ColumnWay::Emptied:
                line += "\"\"";
                break;
            case ColumnWay::Coded: {
                // Codes are digits: nothing to double.
                line += '"';
                const platform::Statement::Cell cell = st.cell(i);
                if (cell.kind == Kind::Text || cell.kind == Kind::Blob)
                    change.code(cell.bytes, line);
                else if (cell.kind != Kind::Null)
                    change.code(cell.value().toString().toUtf8(), line);
                line += '"';
                break;
            }
        }
    }
    line += "\r\n";
}

// ---- the set

enum class StageResult { Ok, Failed, LineFailed };

// Writes one table's lines to a new file at path, flushed to disk.
StageResult stageTable(const LedgerContext& ctx, const CatalogueRow& entry, const QString& path,
                       const std::function<void()>& tick, const SetRowChange* change, QString& lineFailure) {
    QString sql = QStringLiteral("SELECT * FROM ") + entry.table;
    if (entry.seq > 1) sql += QStringLiteral(" WHERE CID = ?");
    const QString order = change && change->orderBy ? change->orderBy(entry.seq) : QString();
    if (!order.isEmpty()) sql += QStringLiteral(" ORDER BY ") + order;
    platform::Statement select(*ctx.cn, sql);
    if (!select.isValid()) return StageResult::Failed;
    if (entry.seq > 1) select.bind(1, ctx.cid);

    beforeStep(QStringLiteral("write ") + path);
    const int fd = ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        noteFailure(path);
        return StageResult::Failed;
    }
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } file{fd};
    // The whole of bytes written, or the failure noted.
    auto writeAll = [&](const QByteArray& bytes) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return noteFailure(path, n < 0 ? errno : ENOSPC);
            done += n;
        }
        return true;
    };

    const int n = entry.count > 1 ? entry.count : 1;
    std::vector<bool> whole;
    QByteArray block;
    block.reserve(kWriteBlock + 4096);
    QByteArray line;
    qint64 lines = 0;
    std::shared_ptr<const QStringList> names;
    std::vector<ColumnWay> ways;
    while (select.next()) {
        ++lines;
        if (tick && (lines & 4095) == 0) tick();
        if (whole.empty()) {
            whole = BackupWholeNumberColumns(select);
            if (change) ways = columnWays(*change, entry.seq, select.columnCount());
        }
        bool written = false;
        if (n <= select.columnCount()) {
            line.clear();
            if (change)
                appendChangedLineUtf8(select, whole, ways, *change, n, line);
            else
                appendLineUtf8(select, whole, n, line);
            // ¥ converts, but comes back as "\\": such a line is refused too.
            written = !platform::containsCharTurningAscii(line) && platform::cp932::appendFromUtf8(line, block);
        }
        if (written) {
            // the usual way
        } else if (change) {
            // A changed line that cannot be converted: its values changed
            // first, then the slow way names the character.
            if (!names) {
                auto list = std::make_shared<QStringList>();
                for (int i = 0; i < select.columnCount(); ++i) list->append(select.columnName(i));
                names = list;
            }
            QVariantList values;
            for (int i = 0; i < select.columnCount(); ++i) {
                const ColumnWay way = ways[size_t(i)];
                values << (way == ColumnWay::Stored    ? select.value(i)
                           : way == ColumnWay::Emptied ? QVariant(QString())
                                                       : QVariant(codedText(*change, select.value(i))));
            }
            if (!write_data_to_text(platform::Row(names, values), block, entry.count, entry.table, lines,
                                    &lineFailure))
                return StageResult::LineFailed;
        } else if (!write_data_to_text(select.row(), block, entry.count, entry.table, lines, &lineFailure)) {
            // A line that cannot be converted goes the slow way, which names
            // the offending character and where it is stored in its message.
            return StageResult::LineFailed;
        }
        if (block.size() >= kWriteBlock) {
            if (!writeAll(block)) return StageResult::Failed;
            block.clear();
        }
    }
    if (!select.error().ok()) return StageResult::Failed;
    if (!writeAll(block)) return StageResult::Failed;
    if (::fsync(fd) != 0) {
        noteFailure(path);
        return StageResult::Failed;
    }
    file.fd = -1;
    if (::close(fd) != 0) {
        noteFailure(path);
        return StageResult::Failed;
    }
    return StageResult::Ok;
}

// Writes the files of the catalogue rows into the empty folder, each flushed
// to disk, then the folder itself. False with the failure's text in why.
bool writeSetInto(const LedgerContext& ctx, const QString& folder, const std::vector<CatalogueRow>& rows,
                  const BackupStatus& status, const SetRowChange* change, QString& why) {
    int done = 0;
    const int total = int(rows.size());
    std::function<void()> tick;
    if (status.progress) tick = [&] { status.progress(done, total); };
    for (const CatalogueRow& entry : rows) {
        QString lineFailure;
        const StageResult staged =
            stageTable(ctx, entry, folder + QLatin1Char('/') + entry.fileName, tick, change, lineFailure);
        if (staged == StageResult::LineFailed) {
            why = lineFailure;
            return false;
        }
        if (staged == StageResult::Failed) return failed(why);
        ++done;
        if (tick) tick();
    }
    if (!syncFolder(folder)) return failed(why);
    return true;
}

struct SwapPaths {
    QString target;  // the company folder, no trailing "/"
    QString root;    // <data>/.ralvek-swap
    QString home;    // root/<Data|Temp>/<name>
    QString part, ready, old;
};

SwapPaths swapPathsOf(const QString& target) {
    SwapPaths p;
    p.target = withoutSlash(target);
    const QFileInfo company(p.target);
    const QFileInfo base(company.path());  // <data>/Data
    p.root = base.path() + QLatin1Char('/') + kSwapRoot;
    p.home = p.root + QLatin1Char('/') + base.fileName() + QLatin1Char('/') + company.fileName();
    p.part = p.home + QLatin1Char('/') + kPart;
    p.ready = p.home + QLatin1Char('/') + kNew;
    p.old = p.home + QLatin1Char('/') + kOld;
    return p;
}

// Brings a company folder to one complete set after an interrupted swap: a
// set still being written is dropped, a complete new set is put in place,
// the previous folder removed. True when nothing is left over.
bool recoverCompanyFolder(const SwapPaths& p) {
    if (!isDir(p.home)) return true;
    bool ok = removeTree(p.part);
    if (isDir(p.ready)) {
        // The new set is complete: finish the swap.
        if (exists(p.target)) {
            ok = removeTree(p.old) && renamePath(p.target, p.old) && ok;
        }
        ok = ok && renamePath(p.ready, p.target) && syncFolder(QFileInfo(p.target).path());
    } else if (isDir(p.old) && !exists(p.target)) {
        // Only the previous folder exists: put it back.
        ok = renamePath(p.old, p.target) && syncFolder(QFileInfo(p.target).path()) && ok;
    }
    ok = removeTree(p.old) && ok;
    removeEmptyUpTo(p.home, QFileInfo(p.root).path());
    return ok && !exists(p.home);
}

// Puts the new set of a company folder in place as a whole. False with the
// failure's text in why.
bool swapCompanyFolder(const LedgerContext& ctx, const QString& target, const std::vector<CatalogueRow>& rows,
                       const BackupStatus& status, QString& why) {
    const SwapPaths p = swapPathsOf(target);
    if (!recoverCompanyFolder(p) || !QDir().mkpath(p.home)) return failed(why);
    auto giveUp = [&] {
        removeTree(p.part);
        removeEmptyUpTo(p.home, QFileInfo(p.root).path());
        return false;
    };
    if (!makeFolder(p.part)) {
        failed(why);
        return giveUp();
    }
    if (!writeSetInto(ctx, p.part, rows, status, nullptr, why)) return giveUp();
    // Files of the folder that are no part of this set stay.
    auto inSet = [&](const QString& name) {
        for (const CatalogueRow& r : rows)
            if (name.compare(r.fileName, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    if ((isDir(p.target) && (!carryOver(p.target, p.part, inSet) || !syncFolder(p.part))) ||
        !renamePath(p.part, p.ready) || !syncFolder(p.home)) {
        failed(why);
        return giveUp();
    }
    const QString base = QFileInfo(p.target).path();
    if (exists(p.target) && !renamePath(p.target, p.old)) {
        removeTree(p.ready);
        failed(why);
        return giveUp();
    }
    if (!renamePath(p.ready, p.target)) {
        if (isDir(p.old)) renamePath(p.old, p.target);
        removeTree(p.ready);
        failed(why);
        return giveUp();
    }
    syncFolder(base);
    // The backup is complete; what cannot be removed now the next start removes.
    removeTree(p.old);
    removeEmptyUpTo(p.home, QFileInfo(p.root).path());
    return true;
}

// The folder's entries whose names equal name apart from letter case, but
// not name itself.
QStringList otherCaseNamed(const QString& folder, const QString& name) {
    QStringList found;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (entry != name && entry.compare(name, Qt::CaseInsensitive) == 0)
            found << folder + QLatin1Char('/') + entry;
    }
    return found;
}

// The first of names that a file of the set cannot be renamed over in
// folder (a folder stands at that name; a file, a link or a FIFO gives way),
// as a path; the empty text when every name can take its file.
QString blockedName(const QString& folder, const QStringList& names) {
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        struct stat st {};
        if (::lstat(nativePath(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)) return path;
    }
    return QString();
}

// Why a set cannot go into its folder: the folder standing at path.
QString blockedText(const QString& path) {
    return QStringLiteral("「%1」にはフォルダがあるため、バックアップファイルを置き換えられません。")
        .arg(QDir::toNativeSeparators(path));
}

// Chosen folders whose interrupted set could not be carried through at the
// last recovery, with the reason.
QStringList& unfinishedRecoveries() {
    static QStringList list;
    return list;
}

// Carries a ready set in a chosen folder through to its end: each file
// renamed over the folder's file of its name (files of the same name in
// another letter case removed), then the empty ready folder removed. When a
// name of the set cannot take its file, nothing is renamed: the folder keeps
// its previous set whole and the ready set waits (*blocked names the path).
bool finishChosen(const QString& folder, QString* blocked = nullptr) {
    const QString ready = folder + QLatin1Char('/') + kChosenReady;
    bool ok = true;
    const QStringList names = QDir(ready).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    const QString in = blockedName(folder, names);
    if (!in.isEmpty()) {
        if (blocked) *blocked = in;
        return false;
    }
    for (const QString& name : names) {
        ok = renamePath(ready + QLatin1Char('/') + name, folder + QLatin1Char('/') + name) && ok;
        for (const QString& other : otherCaseNamed(folder, name)) ok = removeTree(other) && ok;
    }
    ok = syncFolder(folder) && ok;
    ok = ok && removeTree(ready) && syncFolder(folder);
    return ok;
}

bool recoverChosenFolder(const QString& folder, QString* blocked = nullptr) {
    bool ok = removeTree(folder + QLatin1Char('/') + kChosenPart);
    if (isDir(folder + QLatin1Char('/') + kChosenReady)) ok = finishChosen(folder, blocked) && ok;
    return ok;
}

QString chosenRecordsRoot() { return gstrDataPath.isEmpty() ? QString() : withSlash(gstrDataPath) + kChosenRecords; }

// The name a chosen folder is remembered under: the hash of its path.
QString chosenRecordName(const QString& folder) {
    return QString::fromLatin1(QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString chosenRecordOf(const QString& folder) {
    const QString root = chosenRecordsRoot();
    if (root.isEmpty()) return QString();
    return root + QLatin1Char('/') + chosenRecordName(folder);
}

// The names the records are written under (a hash, and the same with
// ".part" while one is written).
bool isChosenRecordName(const QString& name, bool* part = nullptr) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{40}(\\.part)?$"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (part) *part = m.hasMatch() && m.capturedLength(1) > 0;
    return m.hasMatch();
}

// Why the record folder is not used (a link, a file at its name).
QString chosenRecordsRefused(const platform::RecordFolder& records) {
    return records.refusal() +
           QStringLiteral("中断されたバックアップの記録としては使わず、その中のファイルには手を付けていません。");
}

// Remembers folder as in flight (written whole and on disk before the
// backup's first change there). Without a data folder there is no start to
// carry it through, and nothing is remembered. *refusal: why the record
// folder cannot be used, when that is the reason.
bool rememberChosen(const QString& folder, QString* refusal) {
    const QString record = chosenRecordOf(folder);
    if (record.isEmpty()) return true;
    const QString root = chosenRecordsRoot();
    if (!exists(root) && (!makeFolder(root) || !syncFolder(withoutSlash(gstrDataPath)))) return false;
    const platform::RecordFolder records(root);
    if (records.state() != platform::RecordFolder::State::Opened) {
        *refusal = chosenRecordsRefused(records);
        return false;
    }
    const QString name = chosenRecordName(folder);
    const QString partName = name + QStringLiteral(".part");
    const QString part = record + QStringLiteral(".part");
    records.removeRegular(partName);
    beforeStep(QStringLiteral("write ") + part);
    if (!records.create(partName, folder.toUtf8())) return false;
    beforeStep(QStringLiteral("rename %1 -> %2").arg(part, record));
    if (!records.rename(partName, name) || !records.sync()) {
        records.removeRegular(partName);
        return false;
    }
    return true;
}

// Forgets folder once no work of a backup is left in it.
void forgetChosen(const QString& folder) {
    const QString record = chosenRecordOf(folder);
    if (record.isEmpty() || !exists(record)) return;
    const platform::RecordFolder records(chosenRecordsRoot());
    if (records.state() != platform::RecordFolder::State::Opened) return;
    beforeStep(QStringLiteral("remove ") + record);
    if (records.removeRegular(chosenRecordName(folder))) records.sync();
    removeEmptyUpTo(chosenRecordsRoot(), withoutSlash(gstrDataPath));
}

// At start: every remembered folder carried through (or its unfinished
// work folder removed) and forgotten. A folder that is absent (a stick not
// put in, a share not mounted) stays remembered, so that its set is carried
// through at a start when it is back. Only regular files of the records' own
// names are read, each up to a small size, and only one that names the
// folder its name is the hash of; anything else there stays untouched.
bool recoverRememberedChosen() {
    const QString root = chosenRecordsRoot();
    if (root.isEmpty()) return true;
    const platform::RecordFolder records(root);
    switch (records.state()) {
        case platform::RecordFolder::State::Missing:
            return true;
        case platform::RecordFolder::State::Refused:
            unfinishedRecoveries() << chosenRecordsRefused(records);
            return false;
        case platform::RecordFolder::State::Opened:
            break;
    }
    bool ok = true;
    for (const QString& name : records.names()) {
        bool part = false;
        if (!isChosenRecordName(name, &part)) {
            ok = false;
            continue;
        }
        const QString record = root + QLatin1Char('/') + name;
        if (part) {
            // A record that a kill interrupted before the backup began.
            beforeStep(QStringLiteral("remove ") + record);
            ok = records.removeRegular(name) && ok;
            continue;
        }
        const std::optional<platform::RecordFolder::Record> read = records.read(name);
        const QString folder = read ? QString::fromUtf8(read->bytes) : QString();
        if (!read || chosenRecordName(folder) != name) {
            ok = false;
            continue;
        }
        if (!isDir(folder)) {
            ok = false;
            continue;
        }
        QString blocked;
        if (!recoverChosenFolder(folder, &blocked)) {
            unfinishedRecoveries() << (blocked.isEmpty() ? QDir::toNativeSeparators(folder) : blockedText(blocked));
            ok = false;
            continue;
        }
        beforeStep(QStringLiteral("remove ") + record);
        ok = records.remove(name, *read) && ok;
    }
    records.sync();
    removeEmptyUpTo(root, withoutSlash(gstrDataPath));
    return ok && !exists(root);
}

// Puts the new set into a chosen folder. False with the failure's text in
// why.
bool replaceInChosenFolder(const LedgerContext& ctx, const QString& folder,
                           const std::vector<CatalogueRow>& rows, const BackupStatus& status, QString& why,
                           const SetRowChange* change = nullptr) {
    const QString part = folder + QLatin1Char('/') + kChosenPart;
    const QString ready = folder + QLatin1Char('/') + kChosenReady;
    const ChosenFolderWatch chosen(folder);
    QString blocked;
    if (!recoverChosenFolder(folder, &blocked)) {
        if (blocked.isEmpty()) return failed(why);
        why = failureText() + QStringLiteral("\r\n") + blockedText(blocked);
        return false;
    }
    // Every name of the set is checked before anything is written: a name
    // that cannot take its file refuses the whole set, and the folder keeps
    // its previous one.
    QStringList names;
    for (const CatalogueRow& row : rows) names << row.fileName;
    blocked = blockedName(folder, names);
    if (!blocked.isEmpty()) {
        why = failureText() + QStringLiteral("\r\n") + blockedText(blocked);
        return false;
    }
    QString refusal;
    if (!rememberChosen(folder, &refusal)) {
        failed(why);
        if (!refusal.isEmpty()) why += QStringLiteral("\r\n") + refusal;
        return false;
    }
    if (!makeFolder(part)) {
        forgetChosen(folder);
        return failed(why);
    }
    if (!writeSetInto(ctx, part, rows, status, change, why)) {
        if (removeTree(part)) forgetChosen(folder);
        return false;
    }
    if (!renamePath(part, ready) || !syncFolder(folder)) {
        if (removeTree(part)) forgetChosen(folder);
        return failed(why);
    }
    // From here the new set is on disk as a whole and is carried through,
    // now or at the next start.
    if (!finishChosen(folder)) return failed(why);
    forgetChosen(folder);
    return true;
}

// Chooses and prepares the target folder; the empty text after a failure.
QString prepareFolder(const LedgerContext& ctx, BackupKind kind, const QString& chosen,
                      const QString& companyName) {
    QString folder;
    switch (kind) {
        case BackupKind::Chosen:
            if (chosen.isEmpty()) return QString();
            folder = withSlash(chosen);
            break;
        case BackupKind::Automatic:
            folder = AutomaticBackupFolder(ctx, companyName);
            break;
        case BackupKind::YearEndWork:
            folder = YearEndWorkFolder(ctx, companyName);
            break;
    }
    if (folder.isEmpty()) return QString();
    // A company folder's parent (Data/, Temp/) is made; the folder itself
    // comes into being by the swap.
    if (kind != BackupKind::Chosen) {
        const QString parent = QFileInfo(withoutSlash(folder)).path();
        errno = 0;
        if (QDir().mkpath(parent)) return folder;
        // A file standing at the folder's name: told as such, not as the
        // name that exists.
        struct stat st {};
        noteFailure(parent, ::stat(nativePath(parent).constData(), &st) == 0 && !S_ISDIR(st.st_mode) ? ENOTDIR : errno);
        return QString();
    }
    struct stat st {};
    if (::stat(nativePath(folder).constData(), &st) != 0) {
        noteFailure(withoutSlash(folder));
        return QString();
    }
    if (!S_ISDIR(st.st_mode)) {
        noteFailure(withoutSlash(folder), ENOTDIR);
        return QString();
    }
    return folder;
}

// Writes the whole set into folder. False with the failure's text in why.
bool writeSet(const LedgerContext& ctx, const QString& folder, BackupKind kind, const BackupStatus& status,
              QString& why) {
    const auto catalogue = readCatalogue(ctx);
    if (!catalogue) return failed(why);
    std::vector<CatalogueRow> rows;
    for (const CatalogueRow& entry : *catalogue) {
        if (kind == BackupKind::YearEndWork && entry.seq > kLastCurrentYearSeq) break;
        rows.push_back(entry);
    }
    if (kind == BackupKind::Chosen)
        return replaceInChosenFolder(ctx, withoutSlash(folder), rows, status, why);
    return swapCompanyFolder(ctx, folder, rows, status, why);
}

}  // namespace

std::vector<bool> BackupWholeNumberColumns(const platform::Statement& st) {
    std::vector<bool> whole;
    for (int i = 0; i < st.columnCount(); ++i) whole.push_back(isWholeNumberColumn(st.columnName(i)));
    return whole;
}

void AppendBackupLineUtf8(const platform::Statement& st, const std::vector<bool>& whole, int n, QByteArray& line) {
    appendLineUtf8(st, whole, n, line);
}

QString BackupValueText(const QString& column, const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QString();
    switch (value.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            if (isWholeNumberColumn(column)) return QString::number(value.toLongLong());
            return Currency::fromRaw(value.toLongLong()).toText();
        case QMetaType::Double:
            return RateText(value.toDouble());
        default:
            return value.toString();
    }
}

namespace {

// The first character of the line that would not come back the same from
// CP932: one it cannot hold (as the encoder named it), or one it writes as an
// ASCII byte of another meaning (¥ as "\\").
QString firstUnfit(const QString& line, const platform::cp932::EncodeResult& encoded) {
    if (!encoded.ok) return encoded.badCharacter;
    for (const QChar c : line) {
        if (c.unicode() >= 0xA5 && platform::turnsAsciiInCp932(c)) return QString(c);
    }
    return QString();
}

}  // namespace

bool write_data_to_text(const platform::Row& row, QByteArray& out, int count, const QString& table,
                        qint64 lineNumber, QString* failure) {
    const int n = count > 1 ? count : 1;
    QStringList texts;
    QString line;
    bool ok = n <= row.size();
    for (int i = 0; ok && i < n; ++i) {
        if (i > 0) line += QLatin1Char(',');
        texts << BackupValueText(row.columnName(i), row.value(i));
        platform::csv::appendQuoted(line, texts.last());
    }
    line += QStringLiteral("\r\n");

    QString message = QStringLiteral("ファイルアクセス中にエラーが発生しました(write_data_to_text)。");
    if (ok) {
        const platform::cp932::EncodeResult encoded = platform::cp932::encode(line);
        const QString bad = firstUnfit(line, encoded);
        if (encoded.ok && bad.isEmpty()) {
            out += encoded.bytes;
            return true;
        }
        if (!bad.isEmpty()) {
            message += QStringLiteral("\r\n「%1」はShift-JIS(CP932)で表せない文字です。").arg(bad);
            // Where it is stored, so that the user can correct it.
            for (int i = 0; i < texts.size(); ++i) {
                if (!texts[i].contains(bad)) continue;
                QString where = table.isEmpty() ? QString() : table + QStringLiteral(" ");
                if (lineNumber > 0) where += QStringLiteral("%1行目 ").arg(lineNumber);
                message += QStringLiteral("\r\n%1列 %2:「%3」").arg(where, row.columnName(i), texts[i]);
                break;
            }
        }
    }
    if (failure) *failure = message;
    return false;
}

QString AutomaticBackupFolder(const LedgerContext& ctx, const QString& companyName) {
    // Without a data folder the path would start at the root of the file system.
    if (gstrDataPath.isEmpty()) return QString();
    const std::optional<QString> name = CurrentCompanyFolderName(ctx, companyName);
    if (!name) return QString();
    return withSlash(gstrDataPath) + QStringLiteral("Data/") + *name + QLatin1Char('/');
}

QString YearEndWorkFolder(const LedgerContext& ctx, const QString& companyName) {
    if (gstrDataPath.isEmpty()) return QString();
    const std::optional<QString> name = CurrentCompanyFolderName(ctx, companyName);
    if (!name) return QString();
    return withSlash(gstrDataPath) + QStringLiteral("Temp/") + *name + QLatin1Char('/');
}

bool RecoverBackupFolder(const QString& folder) { return recoverChosenFolder(withoutSlash(folder)); }

QStringList UnfinishedBackupRecoveries() { return unfinishedRecoveries(); }

bool RecoverInterruptedBackups() {
    unfinishedRecoveries().clear();
    if (gstrDataPath.isEmpty()) return true;
    bool ok = recoverRememberedChosen();
    const QString root = withSlash(gstrDataPath) + kSwapRoot;
    if (!isDir(root)) return ok;
    // Links among them (to a folder of the user's) are no work of a backup.
    const QDir::Filters folders = QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks;
    for (const QString& kind : QDir(root).entryList(folders, QDir::Name)) {
        for (const QString& name : QDir(root + QLatin1Char('/') + kind).entryList(folders, QDir::Name)) {
            const QString target = withSlash(gstrDataPath) + kind + QLatin1Char('/') + name;
            ok = recoverCompanyFolder(swapPathsOf(target)) && ok;
        }
        removeEmptyUpTo(root + QLatin1Char('/') + kind, withoutSlash(gstrDataPath));
    }
    removeEmptyUpTo(root, withoutSlash(gstrDataPath));
    return ok && !exists(root);
}

Result<BackupRun> DataBackUp(const LedgerContext& ctx, BackupKind kind, const QString& companyName,
                             const BackupStatus& status, const BackupFolderChooser& chooseFolder) {
    QString chosen;
    if (kind == BackupKind::Chosen) {
        const std::optional<QString> folder = chooseFolder ? chooseFolder() : std::nullopt;
        if (!folder) return ctx.failed<BackupRun>();
        chosen = *folder;
    }
    const WatchedSteps watched(status);
    const FileFailureWatch fileFailures;
    if (status.started) status.started();

    const QString folder = prepareFolder(ctx, kind, chosen, companyName);
    QString failure;
    const bool written = folder.isEmpty() ? failed(failure) : writeSet(ctx, folder, kind, status, failure);

    if (status.finished) status.finished();
    if (!written) {
        ctx.fail(failure);
        return ctx.failed<BackupRun>();
    }
    // Only the backup the user asked for says so; the automatic ones are silent.
    if (kind == BackupKind::Chosen)
        ctx.tell({OutcomeKind::Done, QStringLiteral("バックアップ処理が正しく終了しました。")});
    return ctx.result(BackupRun{kind, folder});
}

bool WriteChangedSet(const LedgerContext& ctx, const QString& folder, const SetRowChange& change,
                     const QString& failure, QString& why, const BackupStatus& status) {
    failureText() = failure;
    struct Restore {
        ~Restore() { failureText() = kBackupFailure; }
    } restore;
    const WatchedSteps watched(status);
    const FileFailureWatch fileFailures;
    if (status.started) status.started();
    bool written = false;
    const auto catalogue = readCatalogue(ctx);
    struct stat st {};
    if (catalogue && !folder.isEmpty() && !QFileInfo(folder).isDir())
        noteFailure(withoutSlash(folder), ::stat(nativePath(folder).constData(), &st) == 0 ? ENOTDIR : errno);
    if (!catalogue || folder.isEmpty() || !QFileInfo(folder).isDir()) {
        failed(why);
    } else {
        written = replaceInChosenFolder(ctx, withoutSlash(folder), *catalogue, status, why, &change);
    }
    if (status.finished) status.finished();
    if (written) why.clear();
    return written;
}
