#pragma once
// The message of a file operation the system refused: the caller's own first
// line, then the path and the system's reason on the next line
// ("…/Data01_00.CSV: 読み込み専用ファイルシステムです").

#include <QString>

class QTemporaryDir;

namespace platform {

// "<path>: <the system's reason for error>" (error an errno value).
QString FileFailureText(const QString& path, int error);

// firstLine, a line break ("\r\n") and FileFailureText(path, error).
QString FileFailureMessage(const QString& firstLine, const QString& path, int error);

// "<the temporary folder>: <the system's reason>" for a temporary folder
// that could not be made (it has no path of its own then).
QString TemporaryFolderFailureText(const QTemporaryDir& dir);

}  // namespace platform
