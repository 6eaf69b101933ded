/*
 * Builds failure texts for file operations: a path or the temporary folder, a colon, then the
 * system's reason, optionally under the caller's own first line.
 */
#include "platform/filefailure.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstring>

namespace platform {

QString FileFailureText(const QString& path, int error) {
    // strerror gives its text in the locale's 8-bit encoding, hence fromLocal8Bit.
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

QString FileFailureMessage(const QString& firstLine, const QString& path, int error) {
    return firstLine + QStringLiteral("\r\n") + FileFailureText(path, error);
}

QString TemporaryFolderFailureText(const QTemporaryDir& dir) {
    return QDir::tempPath() + QStringLiteral(": ") + dir.errorString();
}

}  // namespace platform
