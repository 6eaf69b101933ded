#include "app/common/reportprinter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "kernel/globals.h"
#include "kernel/values.h"
#include "ledger/books/worktables.h"
#include "ledger/core/printwork.h"
#include "platform/currency.h"
#include "platform/hourglass.h"
#include "platform/msgbox.h"
#include "platform/reportengine.h"
#include "reports/r_ledgers.h"
#include "reports/r_siwake_nikki.h"

namespace {

QString& currentPrinter() {
    static QString name;
    return name;
}

void say(const QString& text, platform::MsgIcon icon = platform::MsgIcon::None) {
    platform::MsgBox::show(gstrSoftName, text, icon);
}

void sayNoPrinter() {
    say(platform::report::noPrinterMessage());
}

}  // namespace

QString CurrentPrinterName() {
    return currentPrinter();
}

void SetCurrentPrinterName(const QString& printerName) {
    currentPrinter() = printerName;
}

bool PrintReport(const QString& reportName, const QString& printerName) {
    const QString printer = printerName.isEmpty() ? CurrentPrinterName() : printerName;
    platform::Hourglass busy;
    auto dir = std::make_unique<QTemporaryDir>();
    const QString pdf = dir->filePath(QStringLiteral("report.pdf"));
    if (!dir->isValid()) {
        busy.restore();
        say(platform::report::printFailedMessage(dir->errorString()), platform::MsgIcon::Warning);
        return false;
    }
    QString title;
    if (!WriteReportPdf(reportName, pdf, &title)) return false;
    // The print system takes the file from here without the screens waiting
    // for it; its refusal comes as a message of its own later.
    QString error;
    switch (platform::report::printPdfFile(std::move(dir), pdf, title.isEmpty() ? Trim(reportName) : title,
                                           printer, gstrSoftName, &error)) {
    case platform::report::PrintResult::Printed:
        return true;
    case platform::report::PrintResult::NoPrinter:
        busy.restore();
        sayNoPrinter();
        return false;
    case platform::report::PrintResult::Failed:
        break;
    }
    busy.restore();
    say(platform::report::printFailedMessage(error), platform::MsgIcon::Warning);
    return false;
}

bool PrintAccessReport(const QString& reportName, int mode) {
    if (Trim(reportName).isEmpty()) {
        say(QStringLiteral("レポート名を指定して下さい。"));
        return false;
    }
    if (mode != kReportPreview && mode != kReportPrint) {
        say(QStringLiteral("モードが誤っています。"));
        return false;
    }
    if (mode == kReportPrint && platform::report::printerNames().isEmpty()) {
        if (!IsReportRegistered(Trim(reportName))) {
            SayReportNotFound();
        } else {
            sayNoPrinter();
        }
        return false;
    }
    if (mode == kReportPrint) return PrintReport(reportName);

    platform::Hourglass busy;
    std::shared_ptr<const platform::report::PagedReport> report = PageReport(reportName);
    if (!report) return false;
    platform::report::PreviewOptions options;
    options.printerName = CurrentPrinterName();
    options.messageTitle = gstrSoftName;
    platform::report::showPreview(std::move(report), options);
    return true;
}

namespace {

// The rest of a general ledger's preview after its first page: the book
// read whole (the first page was cut from its first rows, read through the
// indexes), the work table, then the pages a slice at a time, driven by a
// zero timer. Owned by the preview, so that closing it ends the work.
class LedgerPreviewJob : public QObject {
public:
    // Rows laid out at a time (a few milliseconds), and how long a turn of
    // the event loop goes on taking parts of the work.
    static constexpr qint64 kSlice = 4000;
    static constexpr int kTurn = 25;  // ms
    static constexpr int kStartLatest = 500;  // ms
    // How often a read that waits for a work table's writer looks again.
    static constexpr int kWaitForWriter = 10;  // ms

    // The book's first rows differ from the ones laid out (the data changed
    // between the two reads): the caller starts again from the book.
    struct Changed {};

    // layout: from the range's first rows, or from book when it is given.
    LedgerPreviewJob(const LedgerRange& range, std::shared_ptr<GeneralLedgerBook> book,
                     std::unique_ptr<reports::KanjyoMotoTyoFromBook> layout,
                     std::shared_ptr<platform::report::PagedReport> report)
        : range_(range), book_(std::move(book)), layout_(std::move(layout)), report_(std::move(report)) {}

    // Lays rows out until the first page is cut or the rows end; false after
    // a message. Throws Changed.
    bool firstPage() {
        return run([&] {
            while (report_->pagesCut() < 1 && more(16)) {
            }
            return true;
        });
    }

    // The book once read (null before).
    const std::shared_ptr<GeneralLedgerBook>& book() const { return book_; }

    // The rest goes on once the first page is on the screen (or after
    // kStartLatest, should the window not be painted, e.g. minimised).
    // restart opens the preview again from the book when its first rows
    // turn out to differ from the page shown.
    void attach(platform::report::Preview* preview,
                std::function<void(std::shared_ptr<GeneralLedgerBook>)> restart) {
        preview_ = preview;
        restart_ = std::move(restart);
        setParent(preview);
        preview->setCompleter([this] { return finishNow(); });
        if (finished()) return;
        // The hourglass and the preview's status stand until the book is whole.
        busy_.emplace();
        showStatus();
        connect(&timer_, &QTimer::timeout, this, [this] { step(); });
        const auto go = [this] {
            if (!timer_.isActive() && !finished() && !failed_) timer_.start(0);
        };
        connect(preview->pageView(), &platform::report::PageView::pagesPainted, this, go,
                Qt::SingleShotConnection);
        QTimer::singleShot(kStartLatest, this, go);
    }

    bool finished() const { return report_->complete() && tableWritten_; }

private:
    // One turn: parts of the book's read, then the work table, then
    // slices of rows, for about kTurn ms.
    void step() {
        QElapsedTimer turn;
        turn.start();
        bool ok = true;
        timer_.setInterval(0);
        do {
            // The book is read through the program's connection, which
            // waits (and fails) while a work table is written on another
            // thread: the read waits for it a turn at a time.
            if (!book_ && WorkTablesBeingWritten()) {
                timer_.setInterval(kWaitForWriter);
                break;
            }
            ok = run([&] {
                if (!book_) return readPart().value_or(true);
                if (!tableWritten_) {
                    // The work table is written on a thread of its own while
                    // the pages are cut here; where none starts, in this turn.
                    if (!writing_ && !book_->startWritingWorkTable()) return writeTable();
                    writing_ = true;
                    if (book_->writingDone()) return writeTable();
                }
                more(kSlice);
                return true;
            });
            // Only the table left, or the book put in order on a thread:
            // its end is looked for now and then.
            if (ok && report_->complete() && !tableWritten_) {
                timer_.setInterval(10);
                break;
            }
            if (ok && reader_ && reader_->working()) {
                timer_.setInterval(kWaitForWriter);
                break;
            }
        } while (ok && !finished() && turn.elapsed() < kTurn);
        afterTurn(ok);
    }

    bool finishNow() {
        platform::Hourglass busy;
        const bool ok = run([&] {
            if (!book_) WaitForWorkTableWriters();
            if (!book_ && !readBook()) return false;
            if (!tableWritten_ && !writeTable()) return false;
            while (more(std::numeric_limits<qint64>::max())) {
            }
            return true;
        });
        afterTurn(ok);
        return ok;
    }

    // Reads the book whole and lays the rest out from it; false after the
    // read's message. Throws Changed when it does not begin with the rows
    // laid out.
    bool readBook() {
        for (;;) {
            if (const std::optional<bool> read = readPart()) return *read;
        }
    }

    // Reads a part of the book (GeneralLedgerBook::Reader): nullopt while
    // more is to be read, else what readBook gives.
    std::optional<bool> readPart() {
        if (!reader_) reader_ = std::make_unique<GeneralLedgerBook::Reader>(range_);
        const GeneralLedgerBook::Reader::Step step = reader_->step();
        if (step == GeneralLedgerBook::Reader::Step::More) return std::nullopt;
        std::shared_ptr<GeneralLedgerBook> book = reader_->take();
        reader_.reset();
        if (step == GeneralLedgerBook::Reader::Step::Failed || !book) return false;
        if (!layout_->continueIn(*book)) {
            book_ = std::move(book);
            throw Changed{};
        }
        book_ = std::move(book);
        // A general ledger built after 表示 and before this read has written
        // the work table: that later build's rows stay, as they would had
        // this book been read and written first.
        if (layout_->otherReadBefore(*book_))
            tableWritten_ = true;
        else
            book_->holdWorkTable();
        return true;
    }

    // Writes the work table, or waits for its writing thread (its message
    // shown here when it failed).
    bool writeTable() {
        tableWritten_ = true;
        writing_ = false;
        return book_->writeWorkTable();
    }

    // Adds up to n rows; when they end, the book whole is read if it was not
    // yet, else the last page is cut. False once the book is complete.
    bool more(qint64 n) {
        if (report_->complete()) return false;
        if (layout_->add(report_->document(), n)) return true;
        if (!book_) {
            if (!readBook()) throw Failed{};
            return true;
        }
        QString error;
        if (!report_->finish(&error)) throw PageFailure{error};
        return false;
    }

    struct PageFailure {
        QString error;
    };
    struct Failed {};  // the message is shown

    // Runs work; a failure has its message shown here (or by the work) and
    // ends the job. Changed goes to the caller before the preview is shown,
    // and restarts the preview after.
    template <class Work>
    bool run(Work work) {
        try {
            if (work()) return true;
        } catch (const CurrencyOverflow&) {
            platform::MsgBox::show(gstrSoftName, CurrencyOverflow::message(), platform::MsgIcon::Warning);
        } catch (const PageFailure& f) {
            platform::MsgBox::show(gstrSoftName, f.error, platform::MsgIcon::Warning);
        } catch (const Failed&) {
        } catch (const Changed&) {
            if (!preview_) throw;
            failed_ = true;
            timer_.stop();
            QTimer::singleShot(0, qApp, [restart = restart_, book = book_] { restart(book); });
            return false;
        }
        failed_ = true;
        return false;
    }

    void afterTurn(bool ok) {
        if (!ok) {
            // Never a part of the book as if it were the whole.
            timer_.stop();
            busy_.reset();
            if (preview_) preview_->close();
            return;
        }
        if (finished()) timer_.stop();
        if (preview_) preview_->pagesAdded();
        if (finished()) {
            book_.reset();  // the rows are in the pages and the table
            busy_.reset();
        }
        showStatus();
    }

    // What the preview is doing, in its toolbar.
    void showStatus() {
        if (!preview_) return;
        if (finished())
            preview_->setStatus(QString());
        else if (!book_)
            preview_->setStatus(QStringLiteral("元帳を読み込み中..."));
        else if (!report_->complete())
            preview_->setStatus(QStringLiteral("ページ作成中... %1").arg(report_->pageCount()));
        else
            preview_->setStatus(QStringLiteral("元帳を書き込み中..."));
    }

    LedgerRange range_;
    std::unique_ptr<GeneralLedgerBook::Reader> reader_;
    std::shared_ptr<GeneralLedgerBook> book_;
    std::unique_ptr<reports::KanjyoMotoTyoFromBook> layout_;
    std::shared_ptr<platform::report::PagedReport> report_;
    QPointer<platform::report::Preview> preview_;
    std::function<void(std::shared_ptr<GeneralLedgerBook>)> restart_;
    QTimer timer_;
    std::optional<platform::Hourglass> busy_;
    bool tableWritten_ = false;
    bool writing_ = false;  // on the book's writing thread
    bool failed_ = false;
};

}  // namespace

// Opens the preview of a general ledger at its first page, laid out from
// book, or from the range's first rows when book is null.
static LedgerPreviewResult showLedgerPreview(const LedgerRange& range, std::shared_ptr<GeneralLedgerBook> book,
                                             const QString& fromLabel, const QString& toLabel) {
    // The header row and the first rows go through the program's connection.
    WaitForWorkTableWriters();
    if (book && book->rowCount() == 0) {
        // Nothing to show; the work table still holds what this build gives.
        return book->writeWorkTable() ? LedgerPreviewResult::NoRows : LedgerPreviewResult::Failed;
    }
    if (!WritePrintHeader(fromLabel, toLabel)) return LedgerPreviewResult::Failed;
    platform::report::Document doc;
    doc.name = QStringLiteral("R_KANJYOMOTOTYO");
    gcnKaikei->setLastError({});
    if (!reports::KanjyoMotoTyoFromBook::start(*gcnKaikei, doc)) {
        SayReportDbError(gcnKaikei->lastError());
        return LedgerPreviewResult::Failed;
    }
    QString error;
    std::shared_ptr<platform::report::PagedReport> report = platform::report::PagedReport::start(std::move(doc), &error);
    if (!report) {
        say(error, platform::MsgIcon::Warning);
        return LedgerPreviewResult::Failed;
    }
    auto layout = book ? std::make_unique<reports::KanjyoMotoTyoFromBook>(*book)
                       : std::make_unique<reports::KanjyoMotoTyoFromBook>(range);
    auto job = std::make_unique<LedgerPreviewJob>(range, book, std::move(layout), report);
    try {
        if (!job->firstPage()) return LedgerPreviewResult::Failed;
    } catch (const LedgerPreviewJob::Changed&) {
        return showLedgerPreview(range, job->book(), fromLabel, toLabel);
    }
    if (book) book->holdWorkTable();
    // The first rows ended before a page was cut: the book was read whole
    // to go on, and may have nothing to show after all.
    if (job->book() && job->book()->rowCount() == 0 && !book)
        return showLedgerPreview(range, job->book(), fromLabel, toLabel);
    platform::report::PreviewOptions options;
    options.printerName = CurrentPrinterName();
    options.messageTitle = gstrSoftName;
    platform::report::Preview* preview = platform::report::showPreview(report, options);
    job.release()->attach(preview, [range, fromLabel, toLabel](std::shared_ptr<GeneralLedgerBook> book) {
        showLedgerPreview(range, std::move(book), fromLabel, toLabel);
    });
    return LedgerPreviewResult::Shown;
}

LedgerPreviewResult PreviewGeneralLedger(const LedgerRange& range, const QString& fromLabel,
                                         const QString& toLabel) {
    // The monthly totals first: the first rows' brought-forward balances
    // come from them.
    if (!GeneralLedgerBook::PrepareTotals(range)) return LedgerPreviewResult::Failed;
    return showLedgerPreview(range, nullptr, fromLabel, toLabel);
}

namespace {

// The journal book's 表示: the build on its thread, then the pages a slice
// of rows at a time, driven by a timer. Owned by the caller's owner while
// the table is built, then by the preview, so that closing it ends the work.
class JournalPreviewJob : public QObject {
public:
    // Rows laid out at a time (a few milliseconds), and how long a turn of
    // the event loop goes on laying them out.
    static constexpr qint64 kSlice = 4000;
    static constexpr int kTurn = 25;  // ms
    // How often the build's end is looked for.
    static constexpr int kPoll = 10;  // ms

    // The first rows read for the first page before the work table is whole.
    static constexpr qint64 kFirstRows = 2000;

    JournalPreviewJob(const JournalRange& range, QObject* owner, std::function<void(bool)> opened)
        : QObject(owner ? owner : qApp), opened_(std::move(opened)), range_(range) {
        busy_.emplace();
        const bool early = openEarly();
        build_.emplace(range);
        // A later build of the journal book waits for this one and reads the rest first.
        if (early) HoldJournalWorkTable(this, [this] { finishNow(); });
        connect(&timer_, &QTimer::timeout, this, [this] { step(); });
        timer_.start(kPoll);
    }

    ~JournalPreviewJob() override {
        ReleaseJournalWorkTable(this);
        if (early_) DropJournalFirstRows();
    }

private:
    void step() {
        if (build_) {
            if (!build_->done()) return;
            const bool built = build_->finish();
            build_.reset();
            if (early_) {
                if (!built)
                    fail(QString());
                else
                    continueInTable();
                return;
            }
            if (!built || !open()) end(false);
            return;
        }
        // The slices are read through the program's connection: they wait
        // while a work table is written on another thread.
        if (WorkTablesBeingWritten()) {
            timer_.setInterval(kPoll);
            return;
        }
        timer_.setInterval(0);
        QElapsedTimer turn;
        turn.start();
        bool going = true;
        while ((going = more(kSlice)) && turn.elapsed() < kTurn) {
        }
        if (!going) return;
        if (preview_) preview_->pagesAdded();
        showStatus();
    }

    // The preview opened at its first page before the work table is
    // written: the header row written and the book's first rows read
    // through the lines' key (WriteJournalFirstRows). False when they give
    // no page (a short book, or a failure): the preview then opens once the
    // table is whole.
    bool openEarly() {
        if (!gcnKaikei) return false;
        WaitForWorkTableWriters();
        // A preview still reading the table (or its first rows) reads its
        // rest first: the first rows' table is one for all.
        FinishJournalWorkTableReaders();
        if (!WritePrintHeader(range_.fromDate, range_.toDate, PrintVoucherNo(range_.fromVoucher),
                              PrintVoucherNo(range_.toVoucher)) ||
            !WriteJournalFirstRows(range_, kFirstRows)) {
            DropJournalFirstRows();
            return false;
        }
        platform::report::Document doc;
        doc.name = QStringLiteral("R_SIWAKE_NIKKI");
        QString error;
        std::shared_ptr<platform::report::PagedReport> report =
            platform::report::PagedReport::start(std::move(doc), &error);
        if (!report || !reports::SiwakeNikkiReader::start(*gcnKaikei, report->document())) {
            DropJournalFirstRows();
            return false;
        }
        auto reader = std::make_unique<reports::SiwakeNikkiReader>(report->document());
        reader->readFrom(QStringLiteral("temp.JOURNAL_FIRST"));
        bool going = true;
        while (going && report->pagesCut() < 1) going = reader->add(*gcnKaikei, 64);
        if (!reader->ok() || report->pagesCut() < 1) {
            DropJournalFirstRows();
            return false;
        }
        report_ = report;
        reader_ = std::move(reader);
        early_ = true;
        return show();
    }

    // Once the work table is whole after an early first page: the rest from
    // the table when it begins with the rows laid out; otherwise (the lines
    // changed in between) a preview laid out from the table opens in place
    // of this one. False when this preview does not go on.
    bool continueInTable() {
        early_ = false;
        WaitForWorkTableWriters();
        const bool same = JournalFirstRowsMatch(reader_->lastRowid());
        DropJournalFirstRows();
        if (same) {
            unchanged_ = DataUnchangedSince();
            reader_->readFrom(QStringLiteral("T_SIALL_OUT"));
            timer_.setInterval(0);
            showStatus();
            return true;
        }
        QPointer<platform::report::Preview> shown = preview_;
        preview_ = nullptr;
        setParent(qApp);
        report_.reset();
        reader_.reset();
        const bool opened = open();
        if (shown) shown->close();
        if (!opened) end(false);
        return false;
    }

    // The preview opened at the first page; false after a message.
    bool open() {
        if (!gcnKaikei) return false;
        WaitForWorkTableWriters();
        unchanged_ = DataUnchangedSince();
        platform::report::Document doc;
        doc.name = QStringLiteral("R_SIWAKE_NIKKI");
        QString error;
        std::shared_ptr<platform::report::PagedReport> report =
            platform::report::PagedReport::start(std::move(doc), &error);
        if (!report) {
            say(error, platform::MsgIcon::Warning);
            return false;
        }
        gcnKaikei->setLastError({});
        if (!reports::SiwakeNikkiReader::start(*gcnKaikei, report->document())) {
            SayReportDbError(gcnKaikei->lastError());
            return false;
        }
        report_ = report;
        reader_ = std::make_unique<reports::SiwakeNikkiReader>(report_->document());
        // A later build of the journal book reads the rest first.
        HoldJournalWorkTable(this, [this] { finishNow(); });
        bool going = true;
        while (going && report_->pagesCut() < 1) going = more(64);
        if (failed_) return false;
        return show();
    }

    // Shows the preview of the pages cut so far and tells the caller.
    bool show() {
        platform::report::PreviewOptions options;
        options.printerName = CurrentPrinterName();
        options.messageTitle = gstrSoftName;
        preview_ = platform::report::showPreview(report_, options);
        if (!preview_) return false;
        setParent(preview_);
        preview_->setCompleter([this] { return finishNow(); });
        showStatus();
        if (report_->complete()) {
            busy_.reset();
            timer_.stop();
        } else {
            timer_.start(0);
        }
        std::function<void(bool)> opened = std::move(opened_);
        if (opened) opened(true);
        return true;
    }

    // Lays out up to n more rows, and once they end cuts the last page;
    // false once the report is complete or the work failed (its message
    // shown, the preview closed).
    bool more(qint64 n) {
        if (!report_ || report_->complete() || failed_) return false;
        try {
            if (reader_->add(*gcnKaikei, n)) return true;
        } catch (const CurrencyOverflow&) {
            fail(CurrencyOverflow::message());
            return false;
        }
        if (!reader_->ok()) {
            failed_ = true;
            SayReportDbError(gcnKaikei->lastError());
            fail(QString());
            return false;
        }
        QString error;
        if (!report_->finish(&error)) {
            fail(error);
            return false;
        }
        // The pages are whole: a PDF of them is laid out from the table
        // again while the database is as it was read.
        ReleaseJournalWorkTable(this);
        reader_.reset();
        report_->setSource([](platform::report::Document& d) {
            return gcnKaikei && reports::BuildSiwakeNikkiReport(*gcnKaikei, d);
        }, unchanged_);
        timer_.stop();
        busy_.reset();
        if (preview_) {
            preview_->pagesAdded();
            preview_->setStatus(QString());
        }
        return false;
    }

    bool finishNow() {
        if (build_ && !early_) return false;
        platform::Hourglass busy;
        if (build_) {
            const bool built = build_->finish();
            build_.reset();
            if (!built) {
                fail(QString());
                return false;
            }
            if (!continueInTable()) return false;
        }
        WaitForWorkTableWriters();
        while (more(std::numeric_limits<qint64>::max())) {
        }
        return report_ && report_->complete() && !failed_;
    }

    // Ends the work after a failure: its message (when not shown yet), the
    // preview closed, never a part of the book as if it were the whole.
    // Before the preview opened, open() then fails.
    void fail(const QString& message) {
        failed_ = true;
        ReleaseJournalWorkTable(this);
        timer_.stop();
        busy_.reset();
        if (!message.isEmpty()) say(message, platform::MsgIcon::Warning);
        if (preview_) preview_->close();
    }

    // Before the preview opened: tells the caller and goes.
    void end(bool shown) {
        timer_.stop();
        busy_.reset();
        ReleaseJournalWorkTable(this);
        std::function<void(bool)> opened = std::move(opened_);
        if (opened) opened(shown);
        deleteLater();
    }

    void showStatus() {
        if (!preview_) return;
        if (early_)
            preview_->setStatus(QStringLiteral("仕訳日記帳を書き込み中..."));
        else if (report_ && !report_->complete())
            preview_->setStatus(QStringLiteral("ページ作成中... %1").arg(report_->pageCount()));
        else
            preview_->setStatus(QString());
    }

    std::function<void(bool)> opened_;
    JournalRange range_;
    bool early_ = false;  // the first page shown from the first rows, the table still to come
    std::optional<JournalBookBuild> build_;
    std::shared_ptr<platform::report::PagedReport> report_;
    std::unique_ptr<reports::SiwakeNikkiReader> reader_;
    std::function<bool()> unchanged_;
    QPointer<platform::report::Preview> preview_;
    QTimer timer_;
    std::optional<platform::Hourglass> busy_;
    bool failed_ = false;
};

}  // namespace

void PreviewJournalBook(const JournalRange& range, QObject* owner, std::function<void(bool)> opened) {
    new JournalPreviewJob(range, owner, std::move(opened));
}
