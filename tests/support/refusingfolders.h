#pragma once
// Folders that refuse writes as a user's folders do, for the tests of the
// messages that name a refused file and the system's reason: a read-only
// folder and a full disk. The superuser, whom a folder's mode does not stop,
// gets them as mounts in a mount namespace of the test program's own
// (nothing outside it sees them), entered when the program starts, before
// any thread; a test that includes this header enters it. Where a folder
// cannot be made, made() is false and skipReason() tells why.

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <vector>

namespace refusingfolders {

inline QString reasonOf(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whether this program has mounts of its own: as the superuser, a mount
// namespace entered before main() runs (no thread exists yet).
inline bool enterOwnMounts() {
    return ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
inline const bool gOwnMounts = enterOwnMounts();

// A folder that this program may not write into, for as long as the object
// lives: as the superuser a read-only bind mount of it, otherwise its mode.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder) : native_(QFile::encodeName(folder)) {
        if (::geteuid() != 0) {
            made_ = ::chmod(native_.constData(), 0555) == 0;
            error_ = EACCES;
            return;
        }
        if (!gOwnMounts) {
            why_ = QStringLiteral("no mount namespace of the test's own");
            return;
        }
        if (::mount(native_.constData(), native_.constData(), nullptr, MS_BIND, nullptr) != 0) {
            why_ = QStringLiteral("no bind mount: ") + reasonOf(errno);
            return;
        }
        mounted_ = true;
        made_ =
            ::mount(nullptr, native_.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        if (!made_) why_ = QStringLiteral("no read-only remount: ") + reasonOf(errno);
        error_ = EROFS;
    }
    ~ReadOnlyFolder() {
        if (mounted_) ::umount2(native_.constData(), MNT_DETACH);
        if (::geteuid() != 0) ::chmod(native_.constData(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool made() const { return made_; }
    QString skipReason() const { return QStringLiteral("no read-only folder can be made here: ") + why_; }
    // The system's error for a write there.
    int error() const { return error_; }

private:
    QByteArray native_;
    bool made_ = false;
    bool mounted_ = false;
    int error_ = 0;
    QString why_;
};

// A full disk at folder (an existing, empty folder), for as long as the
// object lives: a tiny file system mounted there (superuser only) whose
// room one file, fillerName(), takes but for one page, as a disk that fills
// while it is written: a longer write is cut short, the next fails with
// ENOSPC. With Names::None no new name can be made in it either (ENOSPC).
class FullFolder {
public:
    enum class Names { Left, None };
    explicit FullFolder(const QString& folder, Names names = Names::Left)
        : native_(QFile::encodeName(folder)) {
        if (::geteuid() != 0 || !gOwnMounts) {
            why_ = QStringLiteral(
                "mounting a small file system needs the superuser in a mount namespace of "
                "the test's own");
            return;
        }
        // Two names (the root and the filler) when none is to be left.
        const char* options = names == Names::None ? "size=64k,mode=0777,nr_inodes=2" : "size=64k,mode=0777";
        if (::mount("tmpfs", native_.constData(), "tmpfs", 0, options) != 0) {
            why_ = QStringLiteral("no tmpfs: ") + reasonOf(errno);
            return;
        }
        mounted_ = true;
        const QByteArray filler = native_ + '/' + QFile::encodeName(fillerName());
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            why_ = QStringLiteral("no filler: ") + reasonOf(errno);
            return;
        }
        const std::vector<char> block(4096, 'x');
        ssize_t n = 0;
        while ((n = ::write(fd, block.data(), block.size())) > 0) {
        }
        // A last part smaller than a block.
        while (n < 0 && errno == ENOSPC && (n = ::write(fd, block.data(), 1)) > 0) {
        }
        made_ = n < 0 && errno == ENOSPC;
        if (!made_) why_ = QStringLiteral("the file system did not fill: ") + reasonOf(errno);
        struct stat st {};
        if (made_ && (::fstat(fd, &st) != 0 || ::ftruncate(fd, st.st_size - 4096) != 0)) {
            made_ = false;
            why_ = QStringLiteral("no room left over: ") + reasonOf(errno);
        }
        ::close(fd);
    }
    ~FullFolder() {
        if (mounted_) ::umount2(native_.constData(), MNT_DETACH);
    }
    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;

    bool made() const { return made_; }
    QString skipReason() const { return QStringLiteral("no full disk can be made here: ") + why_; }
    static QString fillerName() { return QStringLiteral("filler"); }

private:
    QByteArray native_;
    bool made_ = false;
    bool mounted_ = false;
    QString why_;
};

}  // namespace refusingfolders
