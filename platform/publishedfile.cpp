#include "platform/publishedfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/filefailure.h"
#include "platform/regularfile.h"

namespace platform {

namespace {

std::function<void(const QString&)>& stepHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

void step(const QString& what) {
    if (stepHook()) stepHook()(what);
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

bool syncFolder(const QString& folder) {
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

QString& recordFolder() {
    static QString folder;
    return folder;
}

QString recordsOf(const QString& folder) {
    return folder + QStringLiteral("/.publishing");
}

// A part file of a PublishedFile, never anything else: a name that is hidden
// and ends in ".ralvek-part" (an earlier version's ".<name>.ralvek-part" too).
bool isPartFile(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name.startsWith(u'.') && name.endsWith(QLatin1String(".ralvek-part"));
}

// Removes the part file a killed save left at path: only a regular file
// there is one; a link, a FIFO or a folder at its name is no file of ours
// and stays.
bool removeLeftPart(const QString& path) {
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode)) return true;
    step(QStringLiteral("remove ") + path);
    return ::unlink(native(path).constData()) == 0 || errno == ENOENT;
}

// The names the records are written under: "<process>-<n>".
bool isPublishRecordName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+-[0-9]+$"));
    return pattern.match(name).hasMatch();
}

// Why the record folder is not used, for the start-up's message.
QString publishRecordsRefused(const RecordFolder& folder) {
    return folder.refusal() +
           QStringLiteral(
               "中断された保存の後片付けはしませんでした(その中のファイルには手を付けていません)。");
}

}  // namespace

void SetPublishRecordFolder(const QString& folder) {
    recordFolder() = folder;
}

PublishRecord::PublishRecord(const QString& kind, const QString& path) {
    if (recordFolder().isEmpty()) return;
    const QString records = recordsOf(recordFolder());
    if (::mkdir(native(records).constData(), 0700) != 0 && errno != EEXIST) return;
    const RecordFolder folder(records);
    if (folder.state() != RecordFolder::State::Opened) return;
    static std::atomic<unsigned> serial{0};
    const QByteArray text = kind.toUtf8() + '\n' + path.toUtf8() + '\n';
    // A record that an earlier process of the same id left (one that could
    // not be cleaned yet) is kept: the next number is taken.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral("%1-%2").arg(::getpid()).arg(serial++);
        if (folder.create(name, text)) {
            if (!folder.sync()) {
                folder.removeRegular(name);
                return;
            }
            records_ = records;
            name_ = name;
            return;
        }
        if (errno != EEXIST) return;
    }
}

PublishRecord::~PublishRecord() {
    if (name_.isEmpty()) return;
    // Through the folder opened again, never a link put at its name since.
    const RecordFolder folder(records_);
    folder.removeRegular(name_);
}

bool CleanInterruptedPublishes(const std::function<bool(const QString&, const QString&)>& clean,
                               QString* refusal) {
    if (recordFolder().isEmpty()) return true;
    const RecordFolder folder(recordsOf(recordFolder()));
    switch (folder.state()) {
        case RecordFolder::State::Missing:
            return true;
        case RecordFolder::State::Refused:
            if (refusal) *refusal = publishRecordsRefused(folder);
            return false;
        case RecordFolder::State::Opened:
            break;
    }
    bool ok = true;
    for (const QString& name : folder.names()) {
        if (!isPublishRecordName(name)) continue;
        const std::optional<RecordFolder::Record> record = folder.read(name);
        if (!record) {
            // A FIFO, a device, a link or an oversized file: not a record.
            ok = false;
            continue;
        }
        // "<kind>\n<path>\n"; a record a kill cut short lacks its last line
        // feed and names nothing.
        const QByteArray& bytes = record->bytes;
        const qsizetype split = bytes.indexOf('\n');
        bool cleaned = true;
        if (split > 0 && bytes.endsWith('\n') && split < bytes.size() - 1) {
            const QString kind = QString::fromUtf8(bytes.left(split));
            const QString path = QString::fromUtf8(bytes.mid(split + 1, bytes.size() - split - 2));
            if (kind == kPublishPartRecord) {
                cleaned = !isPartFile(path) || removeLeftPart(path);
                if (cleaned && isPartFile(path)) syncFolder(QFileInfo(path).absolutePath());
            } else {
                // A kind that nothing here handles (a later version's) stays.
                cleaned = clean && !path.isEmpty() && clean(kind, path);
            }
        }
        if (cleaned) cleaned = folder.remove(name, *record);
        ok = cleaned && ok;
    }
    folder.sync();
    return ok;
}

void SetPublishStepHook(std::function<void(const QString&)> hook) {
    stepHook() = std::move(hook);
}

FileIdentity FileIdentity::of(int fd) {
    FileIdentity id;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return id;
    id.device_ = st.st_dev;
    id.inode_ = st.st_ino;
    id.known_ = true;
    return id;
}

bool FileIdentity::isAt(const QString& path) const {
    struct stat st {};
    return known_ && ::lstat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_dev == device_ && st.st_ino == inode_;
}

QString OwnWriterTag() {
    return QStringLiteral("%1-%2")
        .arg(::getpid())
        .arg(QRandomGenerator::system()->generate64() & 0xffffffffffULL, 10, 16, QLatin1Char('0'));
}

QString OwnHiddenName(const QString& folder, const QString& fileName, const QString& tag,
                      const QString& ending) {
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    return base + u'.' + fileName + u'.' + tag + ending;
}

FolderLock::FolderLock(const QString& folder, const QString& fileName,
                       std::function<void(const QString&)> step)
    : path_((folder.endsWith(u'/') ? folder : folder + u'/') + fileName), step_(std::move(step)) {}

bool FolderLock::acquire(int waitMs) {
    if (fd_ >= 0) return true;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (step_) step_(QStringLiteral("lock ") + path_);
        // Read-only: a lock file that another user made, or one in a folder
        // that may not be written, is locked all the same. Not blocking on
        // a FIFO at the name.
        const int fd =
            ::open(native(path_).constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        struct stat st {};
        const bool statted = ::fstat(fd, &st) == 0;
        if (!statted || !S_ISREG(st.st_mode)) {
            const int error = statted ? EEXIST : errno;
            ::close(fd);
            errno = error;
            return false;
        }
        int locked;
        for (;;) {
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
            if (locked == 0 || (errno != EINTR && errno != EWOULDBLOCK)) break;
            if (errno == EWOULDBLOCK) {
                if (waited.elapsed() >= waitMs) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        if (locked != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        const FileIdentity id = FileIdentity::of(fd);
        if (!id.isEmpty() && id.isAt(path_)) {
            fd_ = fd;
            locked_ = id;
            return true;
        }
        // The holder before removed the file once done: the lock taken is on
        // a file no other writer finds any more.
        ::close(fd);
    }
}

void FolderLock::release() {
    if (fd_ < 0) return;
    // Removed while still locked, so that no writer takes a lock on it meanwhile.
    if (locked_.isAt(path_)) {
        if (step_) step_(QStringLiteral("remove ") + path_);
        ::unlink(native(path_).constData());
    }
    ::close(fd_);
    fd_ = -1;
}

PublishedFile::PublishedFile(const QString& path) : path_(path) {
    const QFileInfo target(path);
    folder_ = target.absolutePath();
    // This save's own hidden name: another save of the same name at the same
    // time (another program, another folder's records) has another.
    partial_ = OwnHiddenName(folder_, target.fileName(), OwnWriterTag());
}

PublishedFile::~PublishedFile() {
    if (file_.isOpen() || named_) cancel();
}

bool PublishedFile::fail(const QString& what) {
    error_ = FileFailureText(what, errno);
    return false;
}

bool PublishedFile::failWith(const QString& what, const QString& reason) {
    error_ = what + QStringLiteral(": ") + reason;
    return false;
}

void PublishedFile::removeOwnPartial() {
    // Only the file this save wrote: whatever else stands at the name now
    // is not ours to remove.
    if (named_ && isOwnFileAt(partial_)) {
        step(QStringLiteral("remove ") + partial_);
        ::unlink(native(partial_).constData());
    }
    named_ = false;
}

bool PublishedFile::open() {
    error_.clear();
    // Recorded before the part file's name can exist (here or in commit()).
    if (!record_) record_ = std::make_unique<PublishRecord>(kPublishPartRecord, partial_);
    if (QFileInfo(path_).fileName().isEmpty()) {
        errno = EISDIR;
        return fail(path_);
    }
    step(QStringLiteral("write ") + path_);
    int fd = ::open(native(folder_).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    const bool nameless = fd >= 0;
    if (!nameless) {
        // A file system without nameless files (EOPNOTSUPP, EISDIR on older kernels).
        fd = ::open(native(partial_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) return fail(path_);
    }
    written_ = FileIdentity::of(fd);
    if (written_.isEmpty()) {
        const int error = errno;
        ::close(fd);
        if (!nameless) ::unlink(native(partial_).constData());
        errno = error;
        return fail(path_);
    }
    named_ = !nameless;
    if (!file_.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        removeOwnPartial();
        errno = EIO;
        return fail(path_);
    }
    return true;
}

bool PublishedFile::commit() {
    if (!file_.isOpen()) {
        errno = EBADF;
        return fail(path_);
    }
    const bool written = file_.flush() && file_.error() == QFileDevice::NoError;
    if (!written || ::fsync(file_.handle()) != 0) {
        if (written)
            fail(path_);
        else
            error_ = writeFailure();
        cancel();
        return false;
    }
    if (!named_) {
        // The nameless file gets the hidden name (a link through /proc needs
        // no privilege, unlike AT_EMPTY_PATH).
        step(QStringLiteral("link ") + partial_);
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(file_.handle());
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, native(partial_).constData(), AT_SYMLINK_FOLLOW) !=
            0) {
            fail(path_);
            cancel();
            return false;
        }
        named_ = true;
    }
    // The file stays open until the end, so that its identity cannot pass to
    // another file meanwhile. What is renamed must be the file written.
    if (!isOwnFileAt(partial_)) {
        named_ = false;
        failWith(path_, QStringLiteral("保存中のファイルが別のファイルに置き換えられました。"));
        cancel();
        return false;
    }
    step(QStringLiteral("rename ") + path_);
    if (::rename(native(partial_).constData(), native(path_).constData()) != 0) {
        fail(path_);
        cancel();
        return false;
    }
    named_ = false;
    step(QStringLiteral("sync ") + folder_);
    const bool synced = syncFolder(folder_);
    const int syncError = errno;
    // Saved only when the file at the name, on disk, is the one written:
    // another save of the name may have renamed its own over it.
    const bool ours = isOwnFileAt(path_);
    file_.close();
    record_.reset();
    if (!ours)
        return failWith(path_, QStringLiteral("保存の直後に別のファイルがこの名前に置かれたため、"
                                              "保存したファイルはここにありません。"));
    if (!synced) {
        errno = syncError;
        return fail(folder_);
    }
    return true;
}

QString PublishedFile::writeFailure() const {
    // A device that tells no error of its own failed a write all the same.
    return file_.error() != QFileDevice::NoError ? path_ + QStringLiteral(": ") + file_.errorString()
                                                 : FileFailureText(path_, EIO);
}

void PublishedFile::cancel() {
    if (file_.isOpen()) file_.close();
    removeOwnPartial();
    record_.reset();
}

}  // namespace platform
