#include "gui/common/previewjob.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "gui/common/reportprinter.h"
#include "kernel/globals.h"
#include "ledger/books/worktables.h"
#include "platform/msgbox.h"

using Pace = PreviewSource::Pace;

void PreviewJob::Open(std::unique_ptr<PreviewSource> source, QObject* owner, std::function<void(Opened)> opened) {
    auto* job = new PreviewJob(std::move(source), owner, std::move(opened));
    const Pace pace = job->source_->start();
    // The hourglass stands from here until the book is whole.
    if (pace != Pace::Nothing && pace != Pace::Stop) job->busy_.emplace();
    if (job->follow(pace)) job->holdTable();
}

PreviewJob* PreviewJob::Build(std::unique_ptr<PreviewSource> source, QObject* owner,
                              std::function<void(Opened)> built) {
    auto* job = new PreviewJob(std::move(source), owner, std::move(built));
    job->previewless_ = true;
    const Pace pace = job->source_->start();
    if (pace != Pace::Nothing && pace != Pace::Stop) job->busy_.emplace();
    if (job->follow(pace)) job->holdTable();
    return job;
}

PreviewJob::PreviewJob(std::unique_ptr<PreviewSource> source, QObject* owner, std::function<void(Opened)> opened)
    : QObject(owner ? owner : qApp), source_(std::move(source)), opened_(std::move(opened)) {
    connect(&timer_, &QTimer::timeout, this, [this] { turn(); });
}

PreviewJob::~PreviewJob() {
    ReleaseWorkTable(this);
}

// One turn of the event loop: steps of the book for about kTurn ms.
void PreviewJob::turn() {
    QElapsedTimer elapsed;
    elapsed.start();
    timer_.setInterval(0);
    Pace pace = Pace::Going;
    do {
        pace = source_->step();
    } while (pace == Pace::Going && elapsed.elapsed() < kTurn);
    if (!follow(pace)) return;
    holdTable();
    showProgress();
}

// The rest at once: printing, "PDFで保存", the last page, or a later build
// of the work table this job holds.
bool PreviewJob::finishNow() {
    if (ended_ || source_->whole()) return !ended_;
    platform::Hourglass busy;
    // A later build that runs this has let the table go already.
    held_.clear();
    const Pace pace = source_->finish();
    if (!follow(pace)) return false;
    holdTable();
    showProgress();
    // A preview laid out anew in place of this one is not the book asked for.
    return pace == Pace::Complete;
}

bool PreviewJob::follow(Pace pace) {
    switch (pace) {
    case Pace::Going:
        return true;
    case Pace::Poll:
        timer_.setInterval(kPoll);
        if (!timer_.isActive()) timer_.start();
        return true;
    case Pace::FirstPage:
        if (previewless_) {
            // Nothing to show: the turns go on to the whole book.
            if (!timer_.isActive()) timer_.start(0);
            return true;
        }
        show();
        return !ended_;
    case Pace::Complete:
        if (previewless_) {
            // The book is whole: the caller goes on with it, and the job goes.
            ended_ = true;
            timer_.stop();
            busy_.reset();
            ReleaseWorkTable(this);
            held_.clear();
            deleteLater();
            tell(Opened::Shown);
            return false;
        }
        complete();
        return true;
    case Pace::Nothing:
    case Pace::Stop:
        end(pace);
        return false;
    }
    return true;
}

// Shows the preview of the report's pages cut so far (in place of the one
// shown, if any) and tells the caller.
void PreviewJob::show() {
    QPointer<platform::report::Preview> shown = preview_;
    if (shown) {
        // The job goes on with the new preview; the old one goes.
        preview_ = nullptr;
        setParent(qApp);
    }
    platform::report::PreviewOptions options;
    options.printerName = CurrentPrinterName();
    options.messageTitle = gstrSoftName;
    preview_ = platform::report::showPreview(source_->report(), options);
    if (shown) shown->close();
    if (!preview_) {
        end(Pace::Stop);
        return;
    }
    setParent(preview_);
    // The toolbar's print, "PDFで保存" and last page wait for the turns
    // below to complete the book, with the window answering; a caller that
    // asks the preview to complete it at once (saveAsPdf) gets finishNow.
    preview_->setCompleter([this] { return finishNow(); });
    preview_->setCompletedLater(true);
    pagesShown_ = -1;
    if (source_->whole()) {
        complete();
    } else if (timer_.isActive() || source_->underWay()) {
        showProgress();
        timer_.start(0);
    } else {
        showProgress();
        const auto go = [this] {
            if (!timer_.isActive() && !ended_ && !source_->whole()) timer_.start(0);
        };
        connect(preview_->pageView(), &platform::report::PageView::pagesPainted, this, go,
                Qt::SingleShotConnection);
        QTimer::singleShot(kStartLatest, this, go);
    }
    tell(Opened::Shown);
}

void PreviewJob::complete() {
    timer_.stop();
    busy_.reset();
    if (preview_) {
        preview_->pagesAdded();
        pagesShown_ = source_->report()->pageCount();
    }
    showProgress();
    // An action pressed meanwhile runs now, in a turn of its own.
    if (preview_) preview_->setCompletedLater(false);
}

// The work ends short: never a part of the book as if it were the whole.
// Before the preview opened, the caller is told and the job goes.
void PreviewJob::end(Pace pace) {
    ended_ = true;
    timer_.stop();
    busy_.reset();
    ReleaseWorkTable(this);
    held_.clear();
    if (pace == Pace::Stop) {
        const QString message = source_->failure();
        if (!message.isEmpty()) platform::MsgBox::show(gstrSoftName, message, platform::MsgIcon::Warning);
    }
    if (preview_) {
        preview_->close();
        return;
    }
    tell(pace == Pace::Nothing ? Opened::Nothing : Opened::Failed);
    deleteLater();
}

void PreviewJob::tell(Opened opened) {
    std::function<void(Opened)> told = std::move(opened_);
    opened_ = nullptr;
    if (told) told(opened);
}

// Holds the work table the book reads now, or lets it go.
void PreviewJob::holdTable() {
    const QString table = ended_ ? QString() : source_->readsTable();
    if (table.isEmpty()) {
        ReleaseWorkTable(this);
        held_.clear();
        return;
    }
    if (table == held_) return;
    HoldWorkTable(table, this, [this] { finishNow(); });
    held_ = table;
}

// The pages cut so far and what the work is doing, in the preview.
void PreviewJob::showProgress() {
    if (!preview_) return;
    const std::shared_ptr<platform::report::PagedReport> report = source_->report();
    if (report && report->pageCount() != pagesShown_) {
        preview_->pagesAdded();
        pagesShown_ = report->pageCount();
    }
    preview_->setStatus(source_->status());
}
