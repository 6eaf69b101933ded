#include "gui/common/reportprinter.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "gui/common/outcomeboxes.h"
#include "gui/common/previewjob.h"
#include "kernel/globals.h"
#include "kernel/values.h"
#include "ledger/books/worktables.h"
#include "ledger/core/context.h"
#include "ledger/core/printwork.h"
#include "platform/currency.h"
#include "platform/filefailure.h"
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

std::function<void(const QString&, const QString&)>& printStandIn() {
    static std::function<void(const QString&, const QString&)> standIn;
    return standIn;
}

}  // namespace

QString CurrentPrinterName() {
    return currentPrinter();
}

void SetCurrentPrinterName(const QString& printerName) {
    currentPrinter() = printerName;
}

void SetPrintStandIn(std::function<void(const QString& reportName, const QString& pdfPath)> standIn) {
    printStandIn() = std::move(standIn);
}

namespace {

// Hands a report's PDF to the print system (or to the test's stand-in); the
// file's folder goes with the print job, or after the stand-in's call. False
// after a message (the hourglass, if any, gone before it).
bool handToPrinter(std::unique_ptr<QTemporaryDir> dir, const QString& pdf, const QString& title,
                   const QString& printer, const QString& reportName, platform::Hourglass* busy = nullptr) {
    if (printStandIn()) {
        printStandIn()(Trim(reportName), pdf);
        return true;
    }
    // The print system takes the file from here without the screens waiting
    // for it; its refusal comes as a message of its own later.
    QString error;
    switch (platform::report::printPdfFile(std::move(dir), pdf, title, printer, gstrSoftName, &error)) {
        case platform::report::PrintResult::Printed:
            return true;
        case platform::report::PrintResult::NoPrinter:
            if (busy) busy->restore();
            sayNoPrinter();
            return false;
        case platform::report::PrintResult::Failed:
            break;
    }
    if (busy) busy->restore();
    say(platform::report::printFailedMessage(error), platform::MsgIcon::Warning);
    return false;
}

}  // namespace

bool PrintReport(const QString& reportName, const QString& printerName) {
    const QString printer = printerName.isEmpty() ? CurrentPrinterName() : printerName;
    platform::Hourglass busy;
    auto dir = std::make_unique<QTemporaryDir>();
    const QString pdf = dir->filePath(QStringLiteral("report.pdf"));
    if (!dir->isValid()) {
        busy.restore();
        say(platform::report::printFailedMessage(platform::TemporaryFolderFailureText(*dir)),
            platform::MsgIcon::Warning);
        return false;
    }
    QString title;
    if (!WriteReportPdf(reportName, pdf, &title)) return false;
    return handToPrinter(std::move(dir), pdf, title.isEmpty() ? Trim(reportName) : title, printer, reportName,
                         &busy);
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
    if (mode == kReportPrint && !printStandIn() && platform::report::printerNames().isEmpty()) {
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

using Pace = PreviewSource::Pace;

// A book's pages laid out from its work table a slice at a time, for the
// sources that read their table whole (the journal book, the subsidiary
// ledger): addRows() lays out the next rows (false once they ended or on a
// failure, reader.ok() then telling which), and once they end the last page
// is cut and a PDF of the pages is laid out from the table again (build)
// while the database is as it was read (unchanged). Going while rows are
// left, Complete once the pages are whole, Stop when the work failed (its
// message shown, or in *failure); the reader goes once the pages are whole.
template <typename Reader, typename AddRows>
Pace layOutRows(const std::shared_ptr<platform::report::PagedReport>& report, std::unique_ptr<Reader>& reader,
                AddRows addRows, bool (*build)(platform::Connection&, platform::report::Document&),
                const std::function<bool()>& unchanged, platform::Connection* cn, QString* failure) {
    if (report && report->complete()) return Pace::Complete;
    if (!report || !reader) return Pace::Stop;
    try {
        if (addRows()) return Pace::Going;
    } catch (const CurrencyOverflow&) {
        *failure = CurrencyOverflow::message();
        return Pace::Stop;
    }
    if (!reader->ok()) {
        SayReportDbError(cn->lastError());
        return Pace::Stop;
    }
    QString error;
    if (!report->finish(&error)) {
        *failure = error;
        return Pace::Stop;
    }
    reader.reset();
    report->setSource(
        [build](platform::report::Document& d) {
            const LedgerContext now = CurrentLedgerContext();
            return now.cn && build(*now.cn, d);
        },
        unchanged);
    return Pace::Complete;
}

// The general ledger's side of its preview (PreviewJob): the first page cut
// from the book's first rows, read through the indexes; then the book read
// whole a block of lines per step (GeneralLedgerBook::Reader) and put in
// order on a thread, the work table written on a thread of its own, and
// the pages cut a slice at a time. Without pages (for 印刷), only the book
// read in steps and its work table written on its thread.
class LedgerPreviewSource : public PreviewSource {
public:
    // Rows laid out per step (a few milliseconds).
    static constexpr qint64 kSlice = 4000;

    // The book is read and written through ctx (its messages shown here).
    LedgerPreviewSource(const LedgerContext& ctx, const LedgerRange& range, const QString& fromLabel,
                        const QString& toLabel, bool pages = true)
        : ctx_(ctx), range_(range), fromLabel_(fromLabel), toLabel_(toLabel), pages_(pages) {}

    // The monthly totals first, on a thread of their own (LedgerTotalsRun):
    // the first rows' brought-forward balances come from them; where no
    // thread starts, they are summed here. Then the first rows are read on
    // a thread of their own (FirstRowsRead), the window answering; a work
    // table's writer still at work is waited for a turn at a time before
    // they begin. Without pages (for 印刷) the book is read in the steps
    // alone.
    Pace start() override {
        totals_.emplace(ctx_, range_, false);
        return totals_->done() ? totalsDone() : Pace::Poll;
    }

    Pace step() override {
        if (totals_) return totals_->done() ? totalsDone() : Pace::Poll;
        if (starting_) return WorkTablesBeingWritten() ? Pace::Poll : beginFirstRows();
        // The first page goes through the context's connection: it waits a
        // turn at a time for a writer that began while the rows were read.
        if (firstRows_) return firstRows_->done() && !WorkTablesBeingWritten() ? open(nullptr) : Pace::Poll;
        // The book is read through the context's connection, which waits
        // (and fails) while a work table is written on another thread: the
        // read waits for it a turn at a time.
        if (!book_ && WorkTablesBeingWritten()) return Pace::Poll;
        return run([&] {
            if (!book_) {
                if (!readPart().value_or(true)) return Pace::Stop;
                // The book put in order on a thread: its end is looked for
                // now and then.
                return reader_ && reader_->working() ? Pace::Poll : Pace::Going;
            }
            if (!pages_ && book_->rowCount() == 0 && !tableWritten_) {
                // Nothing to print; the work table still holds what this build gives.
                return writeTable() ? Pace::Nothing : Pace::Stop;
            }
            if (!tableWritten_) {
                // The work table is written on a thread of its own while the
                // pages are cut here; where none starts, in this step.
                if (!writing_ && !book_->startWritingWorkTable()) return writeTable() ? settled() : Pace::Stop;
                writing_ = true;
                if (book_->writingDone()) return writeTable() ? settled() : Pace::Stop;
            }
            more(kSlice);
            return settled();
        });
    }

    Pace finish() override {
        // Before the preview opens there is nothing to finish.
        if (totals_ || starting_ || firstRows_) return Pace::Going;
        return run([&] {
            if (!book_) WaitForWorkTableWriters();
            if (!book_ && !readBook()) return Pace::Stop;
            if (!tableWritten_ && !writeTable()) return Pace::Stop;
            while (pages_ && more(std::numeric_limits<qint64>::max())) {
            }
            return settled();
        });
    }

    std::shared_ptr<platform::report::PagedReport> report() const override { return report_; }
    bool whole() const override { return (!pages_ || (report_ && report_->complete())) && tableWritten_; }

    QString status() const override {
        if (whole() || !report_) return QString();
        if (!book_) return QStringLiteral("元帳を読み込み中...");
        if (!report_->complete()) return QStringLiteral("ページ作成中... %1").arg(report_->pageCount());
        return QStringLiteral("元帳を書き込み中...");
    }

private:
    // The book's first rows differ from the ones laid out (the data changed
    // between the two reads): the pages are laid out anew from the book.
    struct Changed {};
    struct PageFailure {
        QString error;
    };
    struct Failed {};  // the message is shown

    // The totals are up to date (their failure's message shown): the book
    // begins.
    Pace totalsDone() {
        const Result<Done> totals = totals_->finish();
        totals_.reset();
        ShowOutcome(totals.outcomes);
        if (!totals) return Pace::Stop;
        if (!pages_) return Pace::Poll;
        starting_ = true;
        return WorkTablesBeingWritten() ? Pace::Poll : beginFirstRows();
    }

    Pace beginFirstRows() {
        starting_ = false;
        firstRows_ = std::make_unique<GeneralLedgerBook::FirstRowsRead>(ctx_, range_);
        return firstRows_->done() && !WorkTablesBeingWritten() ? open(nullptr) : Pace::Poll;
    }

    // Lays out the first page, from book, or from the range's first rows
    // when book is null.
    Pace open(std::shared_ptr<GeneralLedgerBook> book) {
        // The header row and the first rows go through the context's connection.
        WaitForWorkTableWriters();
        if (book && book->rowCount() == 0) {
            // Nothing to show; the work table still holds what this build gives.
            const Result<Done> written = book->writeWorkTable();
            ShowOutcome(written.outcomes);
            return written ? Pace::Nothing : Pace::Stop;
        }
        if (!WritePrintHeader(ctx_, fromLabel_, toLabel_)) {
            ShowOutcome(ctx_.takeTold());
            return Pace::Stop;
        }
        platform::report::Document doc;
        doc.name = QStringLiteral("R_KANJYOMOTOTYO");
        ctx_.cn->setLastError({});
        if (!reports::KanjyoMotoTyoFromBook::start(*ctx_.cn, doc)) {
            SayReportDbError(ctx_.cn->lastError());
            return Pace::Stop;
        }
        QString error;
        std::shared_ptr<platform::report::PagedReport> report =
            platform::report::PagedReport::start(std::move(doc), &error);
        if (!report) {
            say(error, platform::MsgIcon::Warning);
            return Pace::Stop;
        }
        report_ = report;
        if (book)
            layout_ = std::make_unique<reports::KanjyoMotoTyoFromBook>(*book);
        else if (firstRows_)
            layout_ = std::make_unique<reports::KanjyoMotoTyoFromBook>(ctx_, range_, *firstRows_);
        else
            layout_ = std::make_unique<reports::KanjyoMotoTyoFromBook>(ctx_, range_);
        firstRows_.reset();
        reader_.reset();
        book_ = book;
        tableWritten_ = false;
        writing_ = false;
        const Pace first = run([&] {
            while (report_->pagesCut() < 1 && more(16)) {
            }
            return Pace::FirstPage;
        });
        // Failed, or laid out anew from the book read meanwhile.
        if (first != Pace::FirstPage || report_ != report) return first;
        if (book) book->holdWorkTable();
        // The first rows ended before a page was cut: the book was read
        // whole to go on, and may have nothing to show after all.
        if (!book && book_ && book_->rowCount() == 0) return open(book_);
        return Pace::FirstPage;
    }

    // What a step gives once its part is done.
    Pace settled() {
        if (whole()) {
            book_.reset();  // the rows are in the pages and the table
            return Pace::Complete;
        }
        // Only the table left: its end is looked for now and then.
        if ((!pages_ || report_->complete()) && !tableWritten_) return Pace::Poll;
        return Pace::Going;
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
        if (!reader_) reader_ = std::make_unique<GeneralLedgerBook::Reader>(ctx_, range_);
        const GeneralLedgerBook::Reader::Step step = reader_->step();
        ShowOutcome(ctx_.takeTold());
        if (step == GeneralLedgerBook::Reader::Step::More) return std::nullopt;
        std::shared_ptr<GeneralLedgerBook> book = reader_->take();
        reader_.reset();
        if (step == GeneralLedgerBook::Reader::Step::Failed || !book) return false;
        if (!layout_) {
            // No pages: the book is the one read here, and writes its table.
            book_ = std::move(book);
            book_->holdWorkTable();
            return true;
        }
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
        const Result<Done> written = book_->writeWorkTable();
        ShowOutcome(written.outcomes);
        return written.ok();
    }

    // Adds up to n rows; when they end, the book whole is read if it was not
    // yet, else the last page is cut. False once the pages are complete.
    bool more(qint64 n) {
        if (!pages_ || report_->complete()) return false;
        if (layout_->add(report_->document(), n)) return true;
        if (!book_) {
            if (!readBook()) throw Failed{};
            return true;
        }
        QString error;
        if (!report_->finish(&error)) throw PageFailure{error};
        return false;
    }

    // Runs work; a failure has its message shown here (or by the work) and
    // stops the job. When the book read turns out not to begin with the
    // rows laid out, the pages are laid out anew from it (a preview in place
    // of the one shown).
    template <class Work>
    Pace run(Work work) {
        try {
            return work();
        } catch (const CurrencyOverflow&) {
            platform::MsgBox::show(gstrSoftName, CurrencyOverflow::message(), platform::MsgIcon::Warning);
        } catch (const PageFailure& f) {
            platform::MsgBox::show(gstrSoftName, f.error, platform::MsgIcon::Warning);
        } catch (const Failed&) {
        } catch (const Changed&) {
            return open(book_);
        }
        return Pace::Stop;
    }

    LedgerContext ctx_;
    LedgerRange range_;
    QString fromLabel_, toLabel_;
    // Until the monthly totals are up to date.
    std::optional<LedgerTotalsRun> totals_;
    bool starting_ = false;  // waiting for a writer before the first rows
    std::unique_ptr<GeneralLedgerBook::FirstRowsRead> firstRows_;  // until the first page is cut
    std::unique_ptr<GeneralLedgerBook::Reader> reader_;
    std::shared_ptr<GeneralLedgerBook> book_;
    std::unique_ptr<reports::KanjyoMotoTyoFromBook> layout_;
    std::shared_ptr<platform::report::PagedReport> report_;
    bool tableWritten_ = false;
    bool writing_ = false;  // on the book's writing thread
    bool pages_ = true;     // false: the work table only
};

// The journal book's side of its preview (PreviewJob): the first page cut
// from the book's first rows (WriteJournalFirstRows) while the work table
// and its header row are written on a thread of their own
// (JournalBookBuild); then the pages go on from the table, a slice of rows
// per step, each slice read in a statement of its own. Without pages (for
// 印刷), only the work table's build.
class JournalPreviewSource : public PreviewSource {
public:
    // Rows laid out per step (a few milliseconds).
    static constexpr qint64 kSlice = 4000;
    // The first rows read for the first page before the work table is whole.
    static constexpr qint64 kFirstRows = 2000;

    JournalPreviewSource(const LedgerContext& ctx, const JournalRange& range, bool pages = true)
        : ctx_(ctx), range_(range), pages_(pages) {}

    ~JournalPreviewSource() override {
        // The program's connection as it is now: the preview may outlive
        // the one it was opened on.
        if (early_) DropJournalFirstRows(CurrentLedgerContext());
    }

    Pace start() override {
        // A writer still at work (one stopped when its preview closed rolls
        // back), and a preview still reading the table, are waited for a
        // turn at a time, not in the press: that preview reads its rest at
        // its own pace.
        if (waitsForOthers()) {
            starting_ = true;
            return Pace::Poll;
        }
        return begin();
    }

    Pace step() override {
        if (starting_) {
            if (waitsForOthers()) return Pace::Poll;
            starting_ = false;
            return begin();
        }
        if (build_) {
            if (!build_->done()) return Pace::Poll;
            const Result<Done> built = build_->finish();
            build_.reset();
            ShowOutcome(built.outcomes);
            if (!built) return Pace::Stop;
            if (!pages_) {
                built_ = true;
                return Pace::Complete;
            }
            return early_ ? continueInTable() : open();
        }
        // The slices are read through the program's connection: they wait
        // while a work table is written on another thread.
        if (WorkTablesBeingWritten()) return Pace::Poll;
        return more(kSlice);
    }

    Pace finish() override {
        // Before the preview opens there is nothing to finish.
        if (starting_ || (build_ && !early_)) return Pace::Going;
        if (build_) {
            const Result<Done> built = build_->finish();
            build_.reset();
            ShowOutcome(built.outcomes);
            if (!built) return Pace::Stop;
            const Pace going = continueInTable();
            if (going != Pace::Going) return going;
        }
        WaitForWorkTableWriters();
        Pace pace = Pace::Going;
        while ((pace = more(std::numeric_limits<qint64>::max())) == Pace::Going) {
        }
        return pace;
    }

    std::shared_ptr<platform::report::PagedReport> report() const override { return report_; }
    bool whole() const override { return !build_ && (pages_ ? report_ && report_->complete() : built_); }
    bool underWay() const override { return build_.has_value(); }
    QString failure() const override { return failure_; }

    // The table is held while the rest of the book is to be read from it,
    // and while the first page stands for a table still being written.
    QString readsTable() const override {
        const bool reading = early_ ? build_.has_value() : reader_ && report_ && !report_->complete();
        return reading ? QStringLiteral("T_SIALL_OUT") : QString();
    }

    QString status() const override {
        if (early_) return QStringLiteral("仕訳日記帳を書き込み中...");
        if (report_ && !report_->complete()) return QStringLiteral("ページ作成中... %1").arg(report_->pageCount());
        return QString();
    }

private:
    static bool waitsForOthers() {
        return WorkTablesBeingWritten() || WorkTableHeld(QStringLiteral("T_SIALL_OUT"));
    }

    // The first page from the book's first rows when they give one, and the
    // work table's build started.
    Pace begin() {
        const bool early = pages_ && openEarly();
        build_.emplace(ctx_, range_);
        return early ? Pace::FirstPage : Pace::Poll;
    }

    // The first page cut before the work table is written: the header row
    // written and the book's first rows read through the lines' key
    // (WriteJournalFirstRows). False when they give no page (a short book,
    // or a failure): the first page then comes from the table once whole.
    bool openEarly() {
        if (!ctx_.cn) return false;
        WaitForWorkTableWriters();
        // A preview still reading the table (or its first rows) reads its
        // rest first: the first rows' table is one for all.
        FinishJournalWorkTableReaders();
        if (!WriteJournalFirstRows(ctx_, range_, kFirstRows)) {
            DropJournalFirstRows(ctx_);
            return false;
        }
        platform::report::Document doc;
        doc.name = QStringLiteral("R_SIWAKE_NIKKI");
        QString error;
        std::shared_ptr<platform::report::PagedReport> report =
            platform::report::PagedReport::start(std::move(doc), &error);
        // The header row is written for the document's header only and
        // rolled back once read: the build writes it with the work table in
        // its one transaction, so that a build stopped on the way (its
        // preview closed) leaves both as the build before left them.
        bool headed = false;
        if (report) {
            platform::Transaction header(*ctx_.cn);
            headed = header.started() &&
                     WritePrintHeader(ctx_, range_.fromDate, range_.toDate,
                                      PrintVoucherNo(range_.fromVoucher), PrintVoucherNo(range_.toVoucher)) &&
                     reports::SiwakeNikkiReader::start(*ctx_.cn, report->document());
            ShowOutcome(ctx_.takeTold());  // the header writer's message
        }
        if (!headed) {
            DropJournalFirstRows(ctx_);
            return false;
        }
        auto reader = std::make_unique<reports::SiwakeNikkiReader>(report->document());
        reader->readFrom(QStringLiteral("temp.JOURNAL_FIRST"));
        bool going = true;
        while (going && report->pagesCut() < 1) going = reader->add(*ctx_.cn, 64);
        if (!reader->ok() || report->pagesCut() < 1) {
            DropJournalFirstRows(ctx_);
            return false;
        }
        report_ = report;
        reader_ = std::move(reader);
        early_ = true;
        return true;
    }

    // Once the work table is whole after an early first page: the rest from
    // the table when it begins with the rows laid out; otherwise (the lines
    // changed in between) the pages are laid out anew from the table, for a
    // preview in place of the one shown.
    Pace continueInTable() {
        early_ = false;
        WaitForWorkTableWriters();
        const bool same = JournalFirstRowsMatch(ctx_, reader_->lastRowid());
        DropJournalFirstRows(ctx_);
        if (same) {
            unchanged_ = DataUnchangedSince();
            reader_->readFrom(QStringLiteral("T_SIALL_OUT"));
            return Pace::Going;
        }
        report_.reset();
        reader_.reset();
        return open();
    }

    // The first page cut from the work table; Stop after a message.
    Pace open() {
        if (!ctx_.cn) return Pace::Stop;
        WaitForWorkTableWriters();
        unchanged_ = DataUnchangedSince();
        platform::report::Document doc;
        doc.name = QStringLiteral("R_SIWAKE_NIKKI");
        QString error;
        std::shared_ptr<platform::report::PagedReport> report =
            platform::report::PagedReport::start(std::move(doc), &error);
        if (!report) {
            say(error, platform::MsgIcon::Warning);
            return Pace::Stop;
        }
        ctx_.cn->setLastError({});
        if (!reports::SiwakeNikkiReader::start(*ctx_.cn, report->document())) {
            SayReportDbError(ctx_.cn->lastError());
            return Pace::Stop;
        }
        report_ = report;
        reader_ = std::make_unique<reports::SiwakeNikkiReader>(report_->document());
        Pace pace = Pace::Going;
        while (pace == Pace::Going && report_->pagesCut() < 1) pace = more(64);
        return pace == Pace::Stop ? pace : Pace::FirstPage;
    }

    // Lays out up to n more rows, and once they end cuts the last page:
    // Going while rows are left, Complete once the pages are whole, Stop
    // when the work failed (its message shown, or in failure()).
    Pace more(qint64 n) {
        return layOutRows(
            report_, reader_, [&] { return reader_->add(*ctx_.cn, n); }, &reports::BuildSiwakeNikkiReport,
            unchanged_, ctx_.cn, &failure_);
    }

    LedgerContext ctx_;
    JournalRange range_;
    bool starting_ = false;  // waiting for another writer before the start
    bool early_ = false;     // the first page cut from the first rows, the table still to come
    std::optional<JournalBookBuild> build_;
    std::shared_ptr<platform::report::PagedReport> report_;
    std::unique_ptr<reports::SiwakeNikkiReader> reader_;
    std::function<bool()> unchanged_;
    QString failure_;
    bool pages_ = true;   // false: the work table only
    bool built_ = false;  // without pages: the table is whole
};

// The subsidiary ledger's side of its preview (PreviewJob): the monthly
// totals brought up to date on a thread of their own (LedgerTotalsRun), then
// the work table refilled on a thread of its own (SubsidiaryLedgerBuild);
// once it is whole, the first page is cut from it and the rest a slice of
// rows per step, each slice read in a statement of its own
// (reports::HojoMotoTyoReader). Without pages (for 印刷), only the work
// table's build.
class SubsidiaryPreviewSource : public PreviewSource {
public:
    // Rows laid out per step (a few milliseconds).
    static constexpr qint64 kSlice = 4000;

    SubsidiaryPreviewSource(const LedgerContext& ctx, const LedgerRange& range, const QString& fromLabel,
                            const QString& toLabel, bool pages)
        : ctx_(ctx), range_(range), fromLabel_(fromLabel), toLabel_(toLabel), pages_(pages) {}

    Pace start() override {
        // A writer still at work, and a preview still reading the table,
        // are waited for a turn at a time, not in the press.
        if (waitsForOthers()) {
            starting_ = true;
            return Pace::Poll;
        }
        return begin();
    }

    Pace step() override {
        if (starting_) {
            if (waitsForOthers()) return Pace::Poll;
            starting_ = false;
            return begin();
        }
        if (totals_) return totals_->done() ? totalsDone() : Pace::Poll;
        if (build_) {
            if (!build_->done()) return Pace::Poll;
            const Result<Done> built = build_->finish();
            build_.reset();
            ShowOutcome(built.outcomes);
            if (!built) return Pace::Stop;
            if (!pages_) {
                built_ = true;
                return Pace::Complete;
            }
            return open();
        }
        // The slices are read through the program's connection: they wait
        // while a work table is written on another thread.
        if (WorkTablesBeingWritten()) return Pace::Poll;
        return more(kSlice);
    }

    Pace finish() override {
        // Before the preview opens there is nothing to finish.
        if (starting_ || totals_ || build_ || !report_) return Pace::Going;
        WaitForWorkTableWriters();
        Pace pace = Pace::Going;
        while ((pace = more(std::numeric_limits<qint64>::max())) == Pace::Going) {
        }
        return pace;
    }

    std::shared_ptr<platform::report::PagedReport> report() const override { return report_; }
    bool whole() const override {
        return !totals_ && !build_ && (pages_ ? report_ && report_->complete() : built_);
    }
    QString failure() const override { return failure_; }
    QString readsTable() const override {
        return reader_ && report_ && !report_->complete() ? kTable : QString();
    }
    QString status() const override {
        if (report_ && !report_->complete())
            return QStringLiteral("ページ作成中... %1").arg(report_->pageCount());
        return QString();
    }

private:
    inline static const QString kTable = QStringLiteral("T_SKANSUBMT_OUT");

    static bool waitsForOthers() { return WorkTablesBeingWritten() || WorkTableHeld(kTable); }

    // The summation on its thread (here where none starts), then the
    // table's refill on its thread.
    Pace begin() {
        totals_.emplace(ctx_, range_, true);
        return totals_->done() ? totalsDone() : Pace::Poll;
    }

    Pace totalsDone() {
        const Result<Done> totals = totals_->finish();
        totals_.reset();
        ShowOutcome(totals.outcomes);
        if (!totals) return Pace::Stop;
        build_.emplace(ctx_, range_);
        return Pace::Poll;
    }

    // The first page cut from the work table: Nothing when it has no row,
    // Stop after a message.
    Pace open() {
        if (!ctx_.cn) return Pace::Stop;
        WaitForWorkTableWriters();
        const auto any =
            ctx_.cn->scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + kTable + QStringLiteral(")"));
        if (!any) {
            say(QStringLiteral("総勘定元帳出力用テーブルのアクセス中にエラーが発生した(print_data)。"),
                platform::MsgIcon::Warning);
            return Pace::Stop;
        }
        if (any->toLongLong() == 0) return Pace::Nothing;
        if (!WritePrintHeader(ctx_, fromLabel_, toLabel_)) {
            ShowOutcome(ctx_.takeTold());
            return Pace::Stop;
        }
        unchanged_ = DataUnchangedSince();
        platform::report::Document doc;
        doc.name = QStringLiteral("R_HOJOMOTOTYO");
        ctx_.cn->setLastError({});
        if (!reports::HojoMotoTyoReader::start(*ctx_.cn, doc)) {
            SayReportDbError(ctx_.cn->lastError());
            return Pace::Stop;
        }
        QString error;
        std::shared_ptr<platform::report::PagedReport> report =
            platform::report::PagedReport::start(std::move(doc), &error);
        if (!report) {
            say(error, platform::MsgIcon::Warning);
            return Pace::Stop;
        }
        report_ = report;
        reader_ = std::make_unique<reports::HojoMotoTyoReader>();
        Pace pace = Pace::Going;
        while (pace == Pace::Going && report_->pagesCut() < 1) pace = more(64);
        return pace == Pace::Stop ? pace : Pace::FirstPage;
    }

    // Lays out up to n more rows, and once they end cuts the last page:
    // Going while rows are left, Complete once the pages are whole, Stop
    // when the work failed (its message shown, or in failure()).
    Pace more(qint64 n) {
        return layOutRows(
            report_, reader_, [&] { return reader_->add(*ctx_.cn, report_->document(), n); },
            &reports::BuildRHojoMotoTyo, unchanged_, ctx_.cn, &failure_);
    }

    LedgerContext ctx_;
    LedgerRange range_;
    QString fromLabel_, toLabel_;
    bool pages_ = true;
    bool starting_ = false;  // waiting for another writer or reader before the start
    bool built_ = false;     // without pages: the table is whole
    // Until the monthly totals are up to date.
    std::optional<LedgerTotalsRun> totals_;
    std::optional<SubsidiaryLedgerBuild> build_;
    std::shared_ptr<platform::report::PagedReport> report_;
    std::unique_ptr<reports::HojoMotoTyoReader> reader_;
    std::function<bool()> unchanged_;
    QString failure_;
};

// The kept pages of a complete book printed: the PDF written on a thread
// of its own (writeKeptPagesPdfInBackground, as the preview's 印刷 writes
// it), then handed to the print system on this thread. printed is told
// once the file is handed over or the print has failed (after its message;
// a file the program's exit gave up is named there).
void printKeptBookPages(std::shared_ptr<platform::report::PagedReport> report, const QString& reportName,
                        std::function<void(BookPrinted)> printed) {
    const auto tell = [printed](BookPrinted how) {
        if (printed) printed(how);
    };
    if (!report || !report->complete()) {
        tell(BookPrinted::Failed);
        return;
    }
    if (!printStandIn() && platform::report::printerNames().isEmpty()) {
        sayNoPrinter();
        tell(BookPrinted::Failed);
        return;
    }
    auto dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid()) {
        say(platform::report::printFailedMessage(platform::TemporaryFolderFailureText(*dir)),
            platform::MsgIcon::Warning);
        tell(BookPrinted::Failed);
        return;
    }
    const QString pdf = dir->filePath(QStringLiteral("report.pdf"));
    const QString title = report->head().title.isEmpty() ? Trim(reportName) : report->head().title;
    const QString printer = CurrentPrinterName();
    platform::report::writeKeptPagesPdfInBackground(
        std::move(report), pdf, title + QStringLiteral("（印刷）"),
        [tell, title, printer, reportName](platform::report::PdfWrite& write) {
            // Given up by the program's exit, which named it.
            if (write.cancel.load(std::memory_order_relaxed)) {
                tell(BookPrinted::Failed);
                return;
            }
            if (!write.written) {
                say(platform::report::printFailedMessage(write.error), platform::MsgIcon::Warning);
                tell(BookPrinted::Failed);
                return;
            }
            tell(handToPrinter(std::move(write.folder), write.path, title, printer, reportName)
                     ? BookPrinted::Printed
                     : BookPrinted::Failed);
        },
        std::move(dir));
}

// A book's 印刷 whose pages are still being cut: its job, and the name the
// program's exit gives it should it give the print up.
struct PreparedPrint {
    QPointer<PreviewJob> job;
    QString name;
};

std::vector<std::shared_ptr<PreparedPrint>>& printsBeingPrepared() {
    static std::vector<std::shared_ptr<PreparedPrint>> prints;
    return prints;
}

// 印刷 of a book: source's pages cut through the preview's job without a
// preview (a slice per turn of the event loop), then printed
// (printKeptBookPages). The work belongs to the application, not to the
// screen that asked for it: closing the screen does not stop the print.
void printBookPages(std::unique_ptr<PreviewSource> source, const QString& reportName, const QString& title,
                    std::function<void(BookPrinted)> printed) {
    auto prepared = std::make_shared<PreparedPrint>();
    prepared->name = title + QStringLiteral("（印刷）");
    printsBeingPrepared().push_back(prepared);
    const auto done = [prepared] { std::erase(printsBeingPrepared(), prepared); };
    // The job tells its end while it still holds the source.
    PreviewSource* pages = source.get();
    prepared->job = PreviewJob::Build(
        std::move(source), nullptr,
        [pages, reportName, done, printed = std::move(printed)](PreviewJob::Opened how) {
            done();
            if (how == PreviewJob::Opened::Shown) {
                printKeptBookPages(pages->report(), reportName, printed);
            } else if (printed) {
                printed(how == PreviewJob::Opened::Nothing ? BookPrinted::NoRows : BookPrinted::Failed);
            }
        });
}

// How a job's opening reads as a ledger preview's outcome.
LedgerPreviewResult ledgerResult(PreviewJob::Opened opened) {
    return opened == PreviewJob::Opened::Shown     ? LedgerPreviewResult::Shown
           : opened == PreviewJob::Opened::Nothing ? LedgerPreviewResult::NoRows
                                                   : LedgerPreviewResult::Failed;
}

}  // namespace

void PreviewSubsidiaryLedger(const LedgerRange& range, const QString& fromLabel, const QString& toLabel,
                             QObject* owner, std::function<void(LedgerPreviewResult)> opened) {
    PreviewJob::Open(
        std::make_unique<SubsidiaryPreviewSource>(CurrentLedgerContext(), range, fromLabel, toLabel, true),
        owner, [opened = std::move(opened)](PreviewJob::Opened how) {
            if (opened) opened(ledgerResult(how));
        });
}

void PrintLedgerBook(const LedgerRange& range, bool subsidiary, const QString& fromLabel,
                     const QString& toLabel, std::function<void(BookPrinted)> printed) {
    const LedgerContext ctx = CurrentLedgerContext();
    std::unique_ptr<PreviewSource> source;
    // Each source brings the monthly totals up to date first, as for 表示.
    if (subsidiary)
        source = std::make_unique<SubsidiaryPreviewSource>(ctx, range, fromLabel, toLabel, true);
    else
        source = std::make_unique<LedgerPreviewSource>(ctx, range, fromLabel, toLabel, true);
    printBookPages(
        std::move(source), subsidiary ? QStringLiteral("R_HOJOMOTOTYO") : QStringLiteral("R_KANJYOMOTOTYO"),
        subsidiary ? QStringLiteral("総勘定補助元帳") : QStringLiteral("総勘定元帳"), std::move(printed));
}

void PrintJournalBook(const JournalRange& range, std::function<void(BookPrinted)> printed) {
    printBookPages(std::make_unique<JournalPreviewSource>(CurrentLedgerContext(), range, true),
                   QStringLiteral("R_SIWAKE_NIKKI"), QStringLiteral("仕訳日記帳"), std::move(printed));
}

void PreviewGeneralLedger(const LedgerRange& range, const QString& fromLabel, const QString& toLabel,
                          QObject* owner, std::function<void(LedgerPreviewResult)> opened) {
    // The source brings the monthly totals up to date first.
    const LedgerContext ctx = CurrentLedgerContext();
    PreviewJob::Open(std::make_unique<LedgerPreviewSource>(ctx, range, fromLabel, toLabel), owner,
                     [opened = std::move(opened)](PreviewJob::Opened how) {
                         if (opened) opened(ledgerResult(how));
                     });
}

void PreviewJournalBook(const JournalRange& range, QObject* owner, std::function<void(bool)> opened) {
    PreviewJob::Open(std::make_unique<JournalPreviewSource>(CurrentLedgerContext(), range), owner,
                     [opened = std::move(opened)](PreviewJob::Opened how) {
                         if (opened) opened(how == PreviewJob::Opened::Shown);
                     });
}

int BookPrintsBeingPrepared() {
    return int(printsBeingPrepared().size());
}

QStringList EndBookPrints(int waitMs) {
    if (printsBeingPrepared().empty()) return {};
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (printsBeingPrepared().empty() || waited.elapsed() >= waitMs) loop.quit();
    });
    look.start();
    if (waitMs > 0) loop.exec(QEventLoop::ExcludeUserInputEvents);
    QStringList givenUp;
    for (const std::shared_ptr<PreparedPrint>& print : std::exchange(printsBeingPrepared(), {})) {
        givenUp << print->name;
        // Its threads are stopped and roll back on their own; nothing is told.
        delete print->job.data();
    }
    return givenUp;
}

bool RetryWhenWorkTablesWritten(QObject* owner, std::function<void()> retry) {
    if (!WorkTablesBeingWritten()) return false;
    auto* poll = new QTimer(owner);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, owner, [poll, retry = std::move(retry)] {
        if (WorkTablesBeingWritten()) return;
        poll->stop();
        poll->deleteLater();
        retry();
    });
    poll->start();
    return true;
}
