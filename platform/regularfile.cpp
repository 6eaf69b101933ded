#include "platform/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

RegularOpen OpenRegularFile(const QString& path, QFile& file) {
    const QByteArray native = QFile::encodeName(path);
    // Without O_NONBLOCK the open of a FIFO would wait for a writer.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? RegularOpen::Missing : RegularOpen::Failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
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

RegularOpen RegularFileAt(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? RegularOpen::Missing : RegularOpen::Failed;
    return S_ISREG(st.st_mode) ? RegularOpen::Opened : RegularOpen::NotRegular;
}

QString NotRegularFileReason() {
    return QStringLiteral("通常のファイルではありません(名前付きパイプ・フォルダ・装置などは読めません)。");
}

}  // namespace platform
