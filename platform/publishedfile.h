#pragma once
// A file that appears at its name only whole and on disk (a saved PDF): it is
// written as a nameless file in the target's folder where the file system
// allows it (a kill while writing leaves nothing behind), otherwise under the
// hidden name ".<name>.ralvek-part"; it is then flushed, given the hidden name
// and renamed over the target, and the folder's entries are flushed. A link
// standing at the target's name is replaced, never written through. A hidden
// file that an interrupted save of the same name left is removed by the next
// save, and the next start removes it too (PublishRecord).

#include <QFile>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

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
    QString errorString() const { return error_; }

private:
    bool fail(const QString& what);

    QString path_;     // the target
    QString folder_;   // its folder
    QString partial_;  // the hidden name
    QFile file_;
    bool named_ = false;  // written under partial_ (no nameless file here)
    QString error_;
    std::unique_ptr<class PublishRecord> record_;
};

// Publishes in progress, recorded in the program's data folder so that the
// next start cleans what a kill or a power cut left of them in the user's
// folders (hidden part files that would otherwise stay until the next save
// of the same name). A record "<kind>\n<path>\n" is written and flushed to
// disk before the publish makes its first hidden entry, and removed when the
// object goes (the publish done or given up). Without a record folder
// (SetPublishRecordFolder) nothing is recorded.
class PublishRecord {
public:
    PublishRecord(const QString& kind, const QString& path);
    ~PublishRecord();
    PublishRecord(const PublishRecord&) = delete;
    PublishRecord& operator=(const PublishRecord&) = delete;

private:
    QString record_;
};

// The record kind of a hidden part file of a PublishedFile.
inline const QString kPublishPartRecord = QStringLiteral("part");

// The folder whose ".publishing" subfolder holds the records (the data
// folder); empty stops recording.
void SetPublishRecordFolder(const QString& folder);

// Cleans what the publishes recorded in the record folder left: clean(kind,
// path) is called for each record; a record is removed when it returns true.
// The part files of PublishedFile (kind kPublishPartRecord) are removed here
// whatever clean says about them. Call it while holding the data folder's
// instance lock (no other program writes records there). True when every
// record was cleaned.
bool CleanInterruptedPublishes(const std::function<bool(const QString& kind, const QString& path)>& clean);

// For tests that interrupt a save: hook is called with a description before
// every change of the file system a save makes (an empty hook removes it).
void SetPublishStepHook(std::function<void(const QString&)> hook);

}  // namespace platform
