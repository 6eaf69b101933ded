/*
 * Works on files that must be regular and on a record folder. RecordFolder opens its folder once,
 * in the constructor, and keeps that descriptor. names, read, remove, removeRegular, create,
 * rename and sync all find their entries relative to that descriptor. When the folder was Missing
 * or Refused they do nothing and return empty or false. read keeps the device and inode it saw, so
 * that a later remove unlinks only that same file. create puts its bytes on disk with fsync, and
 * sync does the same for the folder's entries, for example after a rename.
 */
#include "platform/regularfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <cstring>

namespace platform {

RegularOpen OpenRegularFile(const QString& path, QFile& file) {
    const QByteArray native = QFile::encodeName(path);
    // Without O_NONBLOCK the open of a FIFO would wait for a writer.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? RegularOpen::Missing : RegularOpen::Failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // st is zero-filled, so a failed fstat leaves st_mode 0 and gives Failed rather than
        // NotRegular.
        const bool notRegular = st.st_mode != 0 && !S_ISREG(st.st_mode);
        ::close(fd);
        return notRegular ? RegularOpen::NotRegular : RegularOpen::Failed;
    }
    // A regular file reads the same either way; back to blocking reads.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return RegularOpen::Failed;
    }
    return RegularOpen::Opened;
}

// stat follows a link, so a link to a regular file counts as Opened here, unlike the RecordFolder
// members.
RegularOpen RegularFileAt(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? RegularOpen::Missing : RegularOpen::Failed;
    return S_ISREG(st.st_mode) ? RegularOpen::Opened : RegularOpen::NotRegular;
}

QString NotRegularFileReason() {
    return QStringLiteral("通常のファイルではありません(名前付きパイプ・フォルダ・装置などは読めません)。");
}

RecordFolder::RecordFolder(const QString& path) : path_(path) {
    const QByteArray native = QFile::encodeName(path);
    // With O_NOFOLLOW a link at path makes the open fail; the lstat below then tells a link from a
    // file, a device or a missing name.
    fd_ = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ >= 0) {
        state_ = State::Opened;
        return;
    }
    // Saved because lstat overwrites errno; it is the reason shown when a real folder still could
    // not be opened.
    const int openError = errno;
    struct stat st {};
    const bool seen = ::lstat(native.constData(), &st) == 0;
    // Only an lstat that reports ENOENT means Missing; any other lstat failure is Refused, naming
    // lstat's errno.
    if (!seen && errno == ENOENT) {
        state_ = State::Missing;
        return;
    }
    state_ = State::Refused;
    const QString shown = QDir::toNativeSeparators(path);
    if (!seen)
        refusal_ = QStringLiteral("フォルダ「%1」を開けません(%2)。")
                       .arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
    else if (S_ISLNK(st.st_mode))
        refusal_ = QStringLiteral("「%1」はフォルダではなく、シンボリックリンクです。").arg(shown);
    else if (!S_ISDIR(st.st_mode))
        refusal_ = QStringLiteral("「%1」はフォルダではありません。").arg(shown);
    else
        refusal_ = QStringLiteral("フォルダ「%1」を開けません(%2)。")
                       .arg(shown, QString::fromLocal8Bit(std::strerror(openError)));
}

RecordFolder::~RecordFolder() {
    if (fd_ >= 0) ::close(fd_);
}

QStringList RecordFolder::names() const {
    QStringList names;
    if (fd_ < 0) return names;
    // fdopendir hands its descriptor to closedir, which closes it. A second descriptor for "." is
    // used so that fd_ stays open for later calls.
    const int listing = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return names;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names << QFile::decodeName(entry->d_name);
    }
    ::closedir(dir);
    // Sorting compares text, not numbers, so "100-10" comes before "100-9".
    names.sort();
    return names;
}

std::optional<RecordFolder::Record> RecordFolder::read(const QString& name, qint64 maxSize) const {
    if (fd_ < 0) return std::nullopt;
    // Not through a link; without O_NONBLOCK the open of a FIFO would wait
    // for a writer.
    const int fd = ::openat(fd_, QFile::encodeName(name).constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<Record> record;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxSize) {
        Record r;
        r.device = st.st_dev;
        r.inode = st.st_ino;
        // The buffer is one byte past maxSize so that growth can be seen. For example, with
        // maxSize 16384 a file that grew to 20000 bytes fills 16385 bytes, got exceeds maxSize,
        // and no record is returned.
        r.bytes.resize(maxSize + 1);
        qint64 got = 0;
        bool failed = false;
        while (got <= maxSize) {
            const ssize_t n = ::read(fd, r.bytes.data() + got, size_t(maxSize + 1 - got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed = true;
            if (n <= 0) break;
            got += n;
        }
        // A file that grew past the limit while it was read is no record either.
        if (!failed && got <= maxSize) {
            r.bytes.truncate(got);
            record = std::move(r);
        }
    }
    ::close(fd);
    return record;
}

bool RecordFolder::remove(const QString& name, const Record& read) const {
    if (fd_ < 0) return false;
    const QByteArray native = QFile::encodeName(name);
    struct stat st {};
    // A name that is already gone counts as removed.
    if (::fstatat(fd_, native.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    // A different file put at the name since it was read, or anything that is not a regular file,
    // is left in place.
    if (!S_ISREG(st.st_mode) || st.st_dev != read.device || st.st_ino != read.inode) return false;
    return ::unlinkat(fd_, native.constData(), 0) == 0;
}

bool RecordFolder::removeRegular(const QString& name) const {
    if (fd_ < 0) return false;
    const QByteArray native = QFile::encodeName(name);
    struct stat st {};
    if (::fstatat(fd_, native.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode) && ::unlinkat(fd_, native.constData(), 0) == 0;
}

bool RecordFolder::create(const QString& name, const QByteArray& bytes) const {
    if (fd_ < 0) return false;
    const QByteArray native = QFile::encodeName(name);
    const int fd = ::openat(fd_, native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += n;
    }
    // errno is kept before close can change it. On failure the unfinished file is unlinked and
    // errno restored for the caller. O_EXCL means that file was created by this call.
    const bool ok = written == bytes.size() && ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!ok) {
        ::unlinkat(fd_, native.constData(), 0);
        errno = error;
    }
    return ok;
}

bool RecordFolder::rename(const QString& from, const QString& to) const {
    return fd_ >= 0 && ::renameat(fd_, QFile::encodeName(from).constData(), fd_, QFile::encodeName(to).constData()) == 0;
}

// Calling fsync on the folder descriptor flushes its entries, such as a rename or a removal, to
// disk.
bool RecordFolder::sync() const { return fd_ >= 0 && ::fsync(fd_) == 0; }

}  // namespace platform
