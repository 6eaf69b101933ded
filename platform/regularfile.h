#pragma once
// Opening a file that is to be read whole: only a regular file (a link to one
// is followed). A FIFO, a device or a folder at the name is refused at once,
// never waited on: opening a FIFO for reading would wait for a writer, and
// reading a device may never end.

#include <sys/types.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>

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

// A folder of the program's own records in the data folder (the publishes
// and the backups in flight), used only when it really is a folder: a link
// at its name (a restored home, a sync tool, a mistake pointing it at a
// folder of the user's files), a file or a device there is refused, and then
// nothing in it or behind it is read, written or removed. Its entries are
// reached relative to the open folder and never through a link; only regular
// files are read, each up to a small size, so a FIFO or a device among them
// never holds a start.
class RecordFolder {
public:
    enum class State { Opened, Missing, Refused };
    // The identity of a record file, as it was read.
    struct Record {
        QByteArray bytes;
        dev_t device = 0;
        ino_t inode = 0;
    };
    // Larger than any record the program writes ("<kind>\n<path>\n").
    static constexpr qint64 kMaxRecordSize = 16 * 1024;

    explicit RecordFolder(const QString& path);
    ~RecordFolder();
    RecordFolder(const RecordFolder&) = delete;
    RecordFolder& operator=(const RecordFolder&) = delete;

    State state() const { return state_; }
    const QString& path() const { return path_; }
    // With Refused: what stands at the name, naming it ("「…」はシンボリックリンクです。").
    QString refusal() const { return refusal_; }

    // The names of the folder's entries (of any kind), sorted.
    QStringList names() const;
    // The regular file name, up to maxSize bytes; nothing for a link, a
    // FIFO, a device, a folder or a larger file.
    std::optional<Record> read(const QString& name, qint64 maxSize = kMaxRecordSize) const;
    // Removes name when it is still the file read.
    bool remove(const QString& name, const Record& read) const;
    // Removes name when it is a regular file (never a link, a folder or a FIFO).
    bool removeRegular(const QString& name) const;
    // Writes a new file name (false when one is there) with bytes, on disk.
    bool create(const QString& name, const QByteArray& bytes) const;
    bool rename(const QString& from, const QString& to) const;
    // Flushes the folder's entries to disk.
    bool sync() const;

private:
    QString path_;
    int fd_ = -1;
    State state_ = State::Missing;
    QString refusal_;
};

}  // namespace platform
