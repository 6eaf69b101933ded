#pragma once
// The preview of a book that opens before the book is whole: one job for
// every book (the general ledger, the subsidiary ledger, the journal book),
// driven through the small interface each book gives (PreviewSource).
//
// The job shows the preview once the book's first page is cut, then lets
// the book do the rest in bounded steps of the GUI thread's work, a turn of
// the event loop at a time (a turn takes steps for about kTurn ms), while
// the book's work table is written on a thread of its own (the subsidiary
// ledger's before its first page is cut). The hourglass and the preview's
// status stand until the book is whole; printing, "PDFで保存" and the last
// page pressed meanwhile wait for it with the window answering
// (Preview::setCompletedLater) and run once it is whole; closing the
// preview ends the work at once (its threads are stopped or let end on
// their own, not waited for). While the book reads its work table over
// several turns, the job holds that table (HoldWorkTable): a later build of
// the same table first finishes this job, so no preview ever shows two
// builds' rows.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "platform/hourglass.h"
#include "platform/reportengine.h"

// One book's side of a preview job. Every call runs on the GUI thread and
// does a bounded part of the work (the first page, a block of the book's
// lines, a slice of rows, a look whether a thread has ended), except
// finish(), which does the rest at once.
class PreviewSource {
public:
    // What the book asks of the job after a call.
    enum class Pace {
        Going,      // more to do at once, in this turn if time is left
        Poll,       // waiting for a thread (a work table's writer, the build,
                    // the ordering of the lines): look again in kPoll ms
        FirstPage,  // report() has its first page cut: the job shows it, in
                    // place of the preview shown, if one is (the lines
                    // changed since its first page)
        Complete,   // the pages and the work table are whole
        Nothing,    // nothing to show (no message); a preview shown closes
        Stop,       // the work failed: its message shown, the preview closes
    };

    virtual ~PreviewSource() = default;

    // Starts the book: the first page when it can be cut at once, else Poll
    // (it comes from a later step) or why it cannot.
    virtual Pace start() = 0;
    // One bounded step of the work.
    virtual Pace step() = 0;
    // The rest of the work at once: Complete, FirstPage (a preview to show
    // in place of the one shown; that one's book is not whole), Nothing or
    // Stop.
    virtual Pace finish() = 0;

    // The report whose pages the preview shows (null before the first page).
    virtual std::shared_ptr<platform::report::PagedReport> report() const = 0;
    // What the work is doing, for the preview's toolbar (empty once whole).
    virtual QString status() const = 0;
    // The pages and the work table are whole.
    virtual bool whole() const = 0;
    // The work table the book reads over several turns now (empty: none),
    // which the job holds meanwhile.
    virtual QString readsTable() const { return QString(); }
    // Work of the book already runs on a thread when its first page is
    // shown: the turns look for its end at once. Otherwise they begin once
    // the first page is painted (or after kStartLatest, should the window
    // not be painted, e.g. minimised).
    virtual bool underWay() const { return false; }
    // After Stop: a failure's message the job shows once the hourglass is
    // gone, before the preview closes (empty: none, or shown already).
    virtual QString failure() const { return QString(); }
};

// The job. Owned by owner until the preview opens (null: the application),
// then by the preview, so that closing it ends the work.
class PreviewJob : public QObject {
public:
    // How long a turn of the event loop goes on taking steps, how often a
    // book that waits for a thread looks again, and how long the first turn
    // waits at most for the first page to be painted.
    static constexpr int kTurn = 25;         // ms
    static constexpr int kPoll = 10;         // ms
    static constexpr int kStartLatest = 500;  // ms

    // The outcome of the opening, told once.
    enum class Opened { Shown, Nothing, Failed };

    // Starts source's book and opens its preview (at once when its first
    // page can be cut at once, otherwise from the event loop); opened is
    // told how the opening ended.
    static void Open(std::unique_ptr<PreviewSource> source, QObject* owner, std::function<void(Opened)> opened);
    // Builds source's book without a preview (a source made to build the
    // book's work table only, for 印刷): the same turns of the event loop,
    // owned by owner (null: the application) until the book is whole, so
    // that closing it ends the work at once. built is told once: Shown when
    // the book is whole, else as for Open.
    static void Build(std::unique_ptr<PreviewSource> source, QObject* owner,
                      std::function<void(Opened)> built);

    ~PreviewJob() override;

private:
    PreviewJob(std::unique_ptr<PreviewSource> source, QObject* owner, std::function<void(Opened)> opened);

    void turn();
    bool finishNow();
    // Acts on what the book asked; false once the work has ended.
    bool follow(PreviewSource::Pace pace);
    void show();
    void complete();
    void end(PreviewSource::Pace pace);
    void tell(Opened opened);
    void holdTable();
    void showProgress();

    std::unique_ptr<PreviewSource> source_;
    std::function<void(Opened)> opened_;
    QPointer<platform::report::Preview> preview_;
    QTimer timer_;
    std::optional<platform::Hourglass> busy_;
    QString held_;        // the work table held (HoldWorkTable)
    int pagesShown_ = -1;  // the page count the preview was last told
    bool ended_ = false;
    bool previewless_ = false;  // Build: no preview, the job ends once the book is whole
};
