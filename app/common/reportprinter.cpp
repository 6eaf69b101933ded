#include "app/common/reportprinter.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <limits>
#include <memory>

#include "kernel/globals.h"
#include "kernel/values.h"
#include "ledger/core/printwork.h"
#include "platform/currency.h"
#include "platform/hourglass.h"
#include "platform/msgbox.h"
#include "platform/reportengine.h"
#include "reports/r_ledgers.h"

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
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    if (!dir.isValid()) {
        sayNoPrinter();
        return false;
    }
    QString title;
    if (!WriteReportPdf(reportName, pdf, &title)) return false;
    if (platform::report::printPdfFile(pdf, title.isEmpty() ? Trim(reportName) : title, printer) ==
        platform::report::PrintResult::Printed)
        return true;
    sayNoPrinter();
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

    std::shared_ptr<const platform::report::PagedReport> report = PageReport(reportName);
    if (!report) return false;
    platform::report::PreviewOptions options;
    options.printerName = CurrentPrinterName();
    options.messageTitle = gstrSoftName;
    platform::report::showPreview(std::move(report), options);
    return true;
}

namespace {

// The rest of a general ledger's preview after its first page: the work
// table, then the pages a slice at a time, driven by a zero timer. Owned by
// the preview, so that closing it ends the work.
class LedgerPreviewJob : public QObject {
public:
    // Rows laid out per turn of the event loop: a few tens of milliseconds.
    static constexpr qint64 kSlice = 20000;
    static constexpr int kStartLatest = 500;  // ms

    LedgerPreviewJob(std::shared_ptr<GeneralLedgerBook> book,
                     std::unique_ptr<reports::KanjyoMotoTyoFromBook> layout,
                     std::shared_ptr<platform::report::PagedReport> report)
        : book_(std::move(book)), layout_(std::move(layout)), report_(std::move(report)) {}

    // Lays rows out until the first page is cut or the rows end; false after
    // a message.
    bool firstPage() {
        return run([&] {
            while (report_->pagesCut() < 1 && more(16)) {
            }
            return true;
        });
    }

    // The rest goes on once the first page is on the screen (or after
    // kStartLatest, should the window not be painted, e.g. minimised).
    void attach(platform::report::Preview* preview) {
        preview_ = preview;
        setParent(preview);
        preview->setCompleter([this] { return finishNow(); });
        if (finished()) return;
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
    // One turn: the work table first, then a slice of rows.
    void step() {
        const bool ok = run([&] {
            if (!tableWritten_) return writeTable();
            more(kSlice);
            return true;
        });
        afterTurn(ok);
    }

    bool finishNow() {
        platform::Hourglass busy;
        const bool ok = run([&] {
            if (!tableWritten_ && !writeTable()) return false;
            while (more(std::numeric_limits<qint64>::max())) {
            }
            return true;
        });
        afterTurn(ok);
        return ok;
    }

    bool writeTable() {
        tableWritten_ = true;
        return book_->writeWorkTable();
    }

    // Adds up to n rows; when they end, the last page. False once the book is
    // complete.
    bool more(qint64 n) {
        if (report_->complete()) return false;
        if (layout_->add(report_->document(), n)) return true;
        QString error;
        if (!report_->finish(&error)) throw PageFailure{error};
        return false;
    }

    struct PageFailure {
        QString error;
    };

    // Runs work; a failure has its message shown here (or by the work) and
    // ends the job.
    template <class Work>
    bool run(Work work) {
        try {
            if (work()) return true;
        } catch (const CurrencyOverflow&) {
            platform::MsgBox::show(gstrSoftName, CurrencyOverflow::message(), platform::MsgIcon::Warning);
        } catch (const PageFailure& f) {
            platform::MsgBox::show(gstrSoftName, f.error, platform::MsgIcon::Warning);
        }
        failed_ = true;
        return false;
    }

    void afterTurn(bool ok) {
        if (!ok) {
            // Never a part of the book as if it were the whole.
            timer_.stop();
            if (preview_) preview_->close();
            return;
        }
        if (finished()) timer_.stop();
        if (preview_) preview_->pagesAdded();
        if (finished()) book_.reset();  // the rows are in the pages and the table
    }

    std::shared_ptr<GeneralLedgerBook> book_;
    std::unique_ptr<reports::KanjyoMotoTyoFromBook> layout_;
    std::shared_ptr<platform::report::PagedReport> report_;
    QPointer<platform::report::Preview> preview_;
    QTimer timer_;
    bool tableWritten_ = false;
    bool failed_ = false;
};

}  // namespace

LedgerPreviewResult PreviewGeneralLedger(const LedgerRange& range, const QString& fromLabel,
                                         const QString& toLabel) {
    const std::shared_ptr<GeneralLedgerBook> book = GeneralLedgerBook::Read(range);
    if (!book) return LedgerPreviewResult::Failed;
    if (book->rowCount() == 0) {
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
    auto job = std::make_unique<LedgerPreviewJob>(book, std::make_unique<reports::KanjyoMotoTyoFromBook>(*book),
                                                  report);
    if (!job->firstPage()) return LedgerPreviewResult::Failed;
    book->holdWorkTable();
    platform::report::PreviewOptions options;
    options.printerName = CurrentPrinterName();
    options.messageTitle = gstrSoftName;
    platform::report::Preview* preview = platform::report::showPreview(report, options);
    job.release()->attach(preview);
    return LedgerPreviewResult::Shown;
}
