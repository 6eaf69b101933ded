#pragma once
// Opening a file that is to be read whole: only a regular file (a link to one
// is followed). A FIFO, a device or a folder at the name is refused at once,
// never waited on: opening a FIFO for reading would wait for a writer, and
// reading a device may never end.

#include <QFile>
#include <QString>

namespace platform {

enum class RegularOpen {
    Opened,
    Missing,     // nothing at the name (or a link to nothing)
    NotRegular,  // a FIFO, a socket, a device or a folder
    Failed,      // present but not readable
};

// Opens path read-only into file (which owns the descriptor from then on).
RegularOpen OpenRegularFile(const QString& path, QFile& file);

// What stands at path, without opening it: Opened for a regular file.
RegularOpen RegularFileAt(const QString& path);

// The reason shown for a name that is not a regular file.
QString NotRegularFileReason();

}  // namespace platform
