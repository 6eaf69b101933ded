#include "platform/publishedfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstring>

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

// Removes a file or a link at path (never what a link points to).
bool removeEntry(const QString& path) {
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) return false;
    step(QStringLiteral("remove ") + path);
    return ::unlink(native(path).constData()) == 0;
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

// A part file of a PublishedFile, never anything else: a regular file (or a
// link) whose name is hidden and ends in ".ralvek-part".
bool isPartFile(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name.startsWith(u'.') && name.endsWith(QLatin1String(".ralvek-part"));
}

}  // namespace

void SetPublishRecordFolder(const QString& folder) { recordFolder() = folder; }

PublishRecord::PublishRecord(const QString& kind, const QString& path) {
    if (recordFolder().isEmpty()) return;
    const QString records = recordsOf(recordFolder());
    if (::mkdir(native(records).constData(), 0700) != 0 && errno != EEXIST) return;
    static std::atomic<unsigned> serial{0};
    const QString name = records + QStringLiteral("/%1-%2").arg(::getpid()).arg(serial++);
    const int fd = ::open(native(name).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const QByteArray text = kind.toUtf8() + '\n' + path.toUtf8() + '\n';
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || !syncFolder(records)) {
        ::unlink(native(name).constData());
        return;
    }
    record_ = name;
}

PublishRecord::~PublishRecord() {
    if (!record_.isEmpty()) ::unlink(native(record_).constData());
}

bool CleanInterruptedPublishes(const std::function<bool(const QString&, const QString&)>& clean) {
    if (recordFolder().isEmpty()) return true;
    const QString records = recordsOf(recordFolder());
    QDir dir(records);
    if (!dir.exists()) return true;
    bool ok = true;
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString name = dir.filePath(entry);
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            ok = false;
            continue;
        }
        const QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        const QString kind = QString::fromUtf8(lines.value(0));
        const QString path = QString::fromUtf8(lines.value(1));
        bool cleaned = true;
        if (kind == kPublishPartRecord) {
            cleaned = path.isEmpty() || !isPartFile(path) || removeEntry(path);
            if (cleaned && !path.isEmpty()) syncFolder(QFileInfo(path).absolutePath());
        } else if (clean && !kind.isEmpty()) {
            cleaned = clean(kind, path);
        }
        // A record cut short by a kill while it was written names nothing.
        if (cleaned) ::unlink(native(name).constData());
        ok = cleaned && ok;
    }
    return ok;
}

void SetPublishStepHook(std::function<void(const QString&)> hook) {
    stepHook() = std::move(hook);
}

PublishedFile::PublishedFile(const QString& path) : path_(path) {
    const QFileInfo target(path);
    folder_ = target.absolutePath();
    partial_ = folder_ + QStringLiteral("/.") + target.fileName() + QStringLiteral(".ralvek-part");
}

PublishedFile::~PublishedFile() {
    if (file_.isOpen()) cancel();
}

bool PublishedFile::fail(const QString& what) {
    error_ = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool PublishedFile::open() {
    error_.clear();
    // Recorded before the part file's name can exist (here or in commit()).
    if (!record_) record_ = std::make_unique<PublishRecord>(kPublishPartRecord, partial_);
    if (QFileInfo(path_).fileName().isEmpty()) {
        errno = EISDIR;
        return fail(path_);
    }
    // What an interrupted save of this name left goes first.
    if (!removeEntry(partial_)) return fail(partial_);
    step(QStringLiteral("write ") + path_);
    int fd = ::open(native(folder_).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    named_ = fd < 0;
    if (named_) {
        // A file system without nameless files (EOPNOTSUPP, EISDIR on older kernels).
        fd = ::open(native(partial_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) return fail(partial_);
    }
    if (!file_.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (named_) removeEntry(partial_);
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
            error_ = file_.errorString();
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
            fail(partial_);
            cancel();
            return false;
        }
        named_ = true;
    }
    file_.close();
    step(QStringLiteral("rename ") + path_);
    if (::rename(native(partial_).constData(), native(path_).constData()) != 0) {
        fail(path_);
        removeEntry(partial_);
        return false;
    }
    named_ = false;
    step(QStringLiteral("sync ") + folder_);
    if (!syncFolder(folder_)) return fail(folder_);
    record_.reset();
    return true;
}

void PublishedFile::cancel() {
    if (file_.isOpen()) file_.close();
    if (named_) removeEntry(partial_);
    named_ = false;
    record_.reset();
}

}  // namespace platform
