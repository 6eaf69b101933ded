#pragma once
// A file that appears at its name only whole and on disk (a saved PDF): it is
// written as a nameless file in the target's folder where the file system
// allows it (a kill while writing leaves nothing behind), otherwise under a
// hidden name of this save's own, ".<name>.<process>-<random>.ralvek-part";
// it is then flushed, given the hidden name and renamed over the target, and
// the folder's entries are flushed. A link standing at the target's name is
// replaced, never written through. Two saves of one name at once (two
// programs, each with its own data folder) never touch each other's hidden
// file: the file renamed is checked to be the one written, and a save reports
// success only when its own file is at the name once it is on disk. A hidden
// file that a killed save left is removed by the next start
// (PublishRecord).

#include <sys/types.h>

#include <QFile>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

// The identity of a file a writer has open (its device and inode), to tell
// the file it wrote from whatever another writer has put at a name since.
class FileIdentity {
public:
    FileIdentity() = default;
    // The identity of the open file fd; an empty one when it cannot be read.
    static FileIdentity of(int fd);
    bool isEmpty() const { return !known_; }
    // Whether the entry at path (not followed) is this regular file.
    bool isAt(const QString& path) const;

private:
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool known_ = false;
};

// A tag of this writer's own, "<process>-<random>", for hidden names that
// no other writer (another program, another save in this one) takes.
QString OwnWriterTag();

// The hidden name "<folder>/.<fileName>.<tag><ending>" a writer tagged tag
// keeps fileName's file under until it is complete.
QString OwnHiddenName(const QString& folder, const QString& fileName, const QString& tag,
                      const QString& ending = QStringLiteral(".ralvek-part"));

// A lock that the writers renaming files into one folder share (two
// programs, or two threads of one): an flock on a hidden lock file in the
// folder. acquire() opens the file (made when missing, never through a link)
// and waits for its lock; the lock counts only on the file that still stands
// at the name once it is taken (a holder that ended has removed the file it
// locked: the lock is then taken on a new one). release() removes the file
// and lets the lock go, so that a folder keeps no lock file once its writers
// are done. A holder that is killed loses its lock with its process (the
// kernel's); the file it leaves stays until the next holder's release and
// stops no one.
class FolderLock {
public:
    // step (when given) is called with a description before every change of
    // the file system: "lock <file>" before the lock file is opened (made),
    // "remove <file>" before it is removed.
    FolderLock(const QString& folder, const QString& fileName, std::function<void(const QString&)> step = {});
    ~FolderLock() { release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // How long acquire() waits by default for a holder: the lock is held
    // for a few renames only, so a holder that keeps it longer is stopped or
    // hung, and the caller is not left waiting for it.
    static constexpr int kWaitMs = 10000;

    // Waits for the lock, at most waitMs; false with errno set when the lock
    // file cannot be opened or made (EEXIST: something that is no regular
    // file stands at its name) or another holder kept it all the while
    // (EWOULDBLOCK).
    bool acquire(int waitMs = kWaitMs);
    void release();
    bool isHeld() const { return fd_ >= 0; }
    const QString& path() const { return path_; }

private:
    QString path_;
    std::function<void(const QString&)> step_;
    int fd_ = -1;
    FileIdentity locked_;
};

class PublishedFile {
public:
    explicit PublishedFile(const QString& path);
    ~PublishedFile();  // a file not committed is removed
    PublishedFile(const PublishedFile&) = delete;
    PublishedFile& operator=(const PublishedFile&) = delete;

    // Opens the new file for writing; false with errorString() set.
    bool open();
    QFile& device() { return file_; }
    // Puts the written file in place at the target's name; false with
    // errorString() set, the target then as it was.
    bool commit();
    // Gives the file up: nothing of it stays.
    void cancel();
    // Every failure names the target, never the hidden name: "<path>: <the
    // system's reason>".
    QString errorString() const { return error_; }
    // The failure of a write to device() that was refused (a full disk), as
    // errorString() words a failure; call it before cancel().
    QString writeFailure() const;

private:
    bool fail(const QString& what);
    bool failWith(const QString& what, const QString& reason);
    // Whether the entry at path (not followed) is the file written.
    bool isOwnFileAt(const QString& path) const { return written_.isAt(path); }
    // Removes the hidden name when it still holds the file written.
    void removeOwnPartial();

    QString path_;     // the target
    QString folder_;   // its folder
    QString partial_;  // the hidden name, this save's own
    QFile file_;
    FileIdentity written_;  // the identity of the file written
    bool named_ = false;    // the file written is at partial_
    QString error_;
    std::unique_ptr<class PublishRecord> record_;
};

// Publishes in progress, recorded in the program's data folder so that the
// next start cleans what a kill or a power cut left of them in the user's
// folders (hidden part files that would otherwise stay). A record
// "<kind>\n<path>\n" named "<process>-<n>" is written and flushed to disk
// before the publish makes its first hidden entry, and removed when the
// object goes (the publish done or given up). Without a record folder
// (SetPublishRecordFolder), or when ".publishing" there is no folder of its
// own (a link, a file), nothing is recorded.
class PublishRecord {
public:
    PublishRecord(const QString& kind, const QString& path);
    ~PublishRecord();
    PublishRecord(const PublishRecord&) = delete;
    PublishRecord& operator=(const PublishRecord&) = delete;

private:
    QString records_;  // the record folder
    QString name_;     // the record's name in it; empty when none was written
};

// The record kind of a hidden part file of a PublishedFile.
inline const QString kPublishPartRecord = QStringLiteral("part");

// The folder whose ".publishing" subfolder holds the records (the data
// folder); empty stops recording.
void SetPublishRecordFolder(const QString& folder);

// Cleans what the publishes recorded in the record folder left. Only the
// regular files of the records' own names are read (each up to a small
// size); a FIFO, a device, a link or any other file there is left alone.
// The part files of PublishedFile (kind kPublishPartRecord) are removed here,
// and nothing but them (hidden, named ".….ralvek-part", a regular file);
// clean(kind, path) is called for every other kind and returns true once
// what the record names was handled. A record is removed only then; one that
// a kill cut short while it was written names nothing and goes. A record
// folder that is a link or no folder is refused: nothing in it or behind it
// is touched, and *refusal (when given) says so, naming it. Call it while
// holding the data folder's instance lock (no other program writes records
// there). True when every record was cleaned.
bool CleanInterruptedPublishes(const std::function<bool(const QString& kind, const QString& path)>& clean,
                               QString* refusal = nullptr);

// For tests that interrupt a save: hook is called with a description before
// every change of the file system a save makes (an empty hook removes it).
void SetPublishStepHook(std::function<void(const QString&)> hook);

}  // namespace platform
