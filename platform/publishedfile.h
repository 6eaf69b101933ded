#pragma once
// A file that appears at its name only whole and on disk (a saved PDF): it is
// written as a nameless file in the target's folder where the file system
// allows it (a kill while writing leaves nothing behind), otherwise under the
// hidden name ".<name>.ralvek-part"; it is then flushed, given the hidden name
// and renamed over the target, and the folder's entries are flushed. A link
// standing at the target's name is replaced, never written through. A hidden
// file that an interrupted save of the same name left is removed by the next
// save.

#include <QFile>
#include <QString>
#include <functional>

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
};

// For tests that interrupt a save: hook is called with a description before
// every change of the file system a save makes (an empty hook removes it).
void SetPublishStepHook(std::function<void(const QString&)> hook);

}  // namespace platform
