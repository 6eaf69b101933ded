#pragma once
// The report engine's printing and preview: hands a report, laid out into its
// pages (reportpaint.h, PagedReport), to a printer or a print preview.
//
//   print(report, printerName)     straight to a printer, no dialog, without
//                                  waiting for the print system
//   showPreview(report, options)   a non-modal, maximised preview window with a
//                                  print button and "PDFで保存"
//
// A report is a snapshot: its pages are cut from the work tables (a book's
// first page from its first rows) and kept, a book's also while its preview
// is open (PagedReport::start). The preview keeps them, so it shows the same
// pages however the tables change while it is open. Neither holds the whole report in memory:
// printing writes the pages into a PDF file page by page and hands that file
// to the printer's queue, and the preview draws only the pages in view.

#include <QAbstractScrollArea>
#include <QDialog>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

#include "platform/reportlayout.h"
#include "platform/reportpaint.h"

class QLabel;
class QSpinBox;

namespace platform::report {

// Names of the printers the system offers (empty when there is none).
QStringList printerNames();

enum class PrintResult {
    // Handed to the print system: its command runs on while the screens go
    // on, and should it refuse the job, a message says so with its reason.
    Printed,
    NoPrinter,  // the system has no printer at all
    Failed,     // the pages could not be written, or the print command could not start
};

// The message shown when a report cannot be handed to a printer.
QString noPrinterMessage();
// The message shown when the print system refuses a job, with its reason.
QString printFailedMessage(const QString& reason);

// Hands a PDF file to a printer's queue under the job title: the named printer
// when the system has it, otherwise the system's default printer. It does not
// wait: the print system's command (`lp`) runs while the screens go on, with
// the hourglass standing until the job is queued; folder (the file's own
// temporary folder) goes when the command ends. When the command fails, or
// has not ended after kPrintCommandLimit ms, printFailedMessage with the
// print system's own reason is shown (title messageTitle). Failed when the
// command cannot be started (*error says why). A job still running when the
// program ends is ended by endPrintJobs().
constexpr int kPrintCommandLimit = 300000;
PrintResult printPdfFile(std::unique_ptr<QTemporaryDir> folder, const QString& pdfPath, const QString& title,
                         const QString& printerName = QString(), const QString& messageTitle = QString(),
                         QString* error = nullptr);
// What printPdfFile does once the queue is known: the job goes to that queue
// as it is named.
PrintResult submitPrintJob(std::unique_ptr<QTemporaryDir> folder, const QString& pdfPath, const QString& title,
                           const QString& queue, const QString& messageTitle, QString* error = nullptr);
// Print commands still running.
int printJobsRunning();
// For tests: the queue every report is printed to, as if it were the
// system's only printer (empty: the printers the system offers); a
// stand-in `lp` first on PATH then receives the jobs.
void setPrintQueueForTests(const QString& queue);

// Before the program ends: the print commands still running get up to waitMs
// to hand their jobs to the print system, the events running meanwhile (a
// refusal is told as at any other time; the screens take no input); those
// still running then are stopped and their files removed. Returns the titles
// of the jobs given up. The caller says that it waits, and what was given up.
QStringList endPrintJobs(int waitMs);
// How long the program's exit waits for print commands, in ms.
constexpr int kPrintExitWait = 10000;
// How long the program's exit waits for the PDF files the previews still
// write ("PDFで保存", 印刷: platform::threads::endUsersFiles), in ms; a
// print's file is handed to the print system once whole, before the exit
// waits for print commands.
constexpr int kPdfExitWait = 60000;

// Prints the pages without a dialog, as printPdfFile does.
PrintResult print(const PagedReport& report, const QString& printerName = QString(),
                  const QString& messageTitle = QString(), QString* error = nullptr);
PrintResult print(const Document& doc, const QString& printerName = QString(),
                  const QString& messageTitle = QString(), QString* error = nullptr);

struct PreviewOptions {
    // The printer the preview's print button prints to (empty: system default).
    QString printerName;
    // Title of the preview's message boxes.
    QString messageTitle;
};

// The pages of a report one under the other, drawn as they come into view:
// only the pages in view are held as images, the others are read back from
// the report when scrolled to.
class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PageView(const PagedReport& report, QWidget* parent = nullptr);

    enum class Fit { Width, Page, None };
    void setFit(Fit fit);
    Fit fit() const { return fit_; }
    // Enlarges or reduces the pages by a step (leaves fitting).
    void zoom(int steps);
    // Scrolls so that the page (0-based) starts at the top of the view.
    void showPage(int page);
    // The page at the top of the view (0-based).
    int currentPage() const;
    // Pages held as images now.
    int heldPages() const { return int(images_.size()); }
    // The report has more pages, or has become complete (its footers then
    // show the total, so every page is drawn again).
    void reportGrew();

signals:
    void currentPageChanged(int page);
    // Pages were drawn into the view.
    void pagesPainted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Page size in pixels at the current resolution.
    QSize pagePixels() const;
    int pageStride() const { return pagePixels().height() + kGap; }
    void setDpi(int dpi);
    void fitToView();
    // The room a fitted page gets.
    QSize fitRoom() const;
    void updateScrollBars();
    const QImage& pageImage(int page);
    // Tells currentPageChanged when the page at the top changed.
    void reportCurrentPage();

    static constexpr int kGap = 12;
    const PagedReport& report_;
    QSizeF pageMm_;
    Fit fit_ = Fit::Width;
    int dpi_ = 96;
    std::map<int, QImage> images_;
    int lastReported_ = -1;
};

// A print preview of one report: non-modal, maximised, deleted when closed.
// Its toolbar prints, saves as PDF ("PDFで保存"), moves between pages and
// zooms.
class Preview : public QDialog {
    Q_OBJECT
public:
    Preview(std::shared_ptr<const PagedReport> report, const PreviewOptions& options, QWidget* parent = nullptr);
    ~Preview() override;

    // The report without its rows (header, columns, forms).
    const Document& document() const { return report_->head(); }
    const PagedReport& report() const { return *report_; }
    PageView* pageView() const { return view_; }
    int previewPageCount() const { return report_->pageCount(); }
    // Writes the previewed pages to a PDF file, on this thread, before it
    // returns (the "PDFで保存" button asks for the name and writes the kept
    // pages on a thread of its own instead, the window answering).
    bool saveAsPdf(const QString& path, QString* error = nullptr);

    // Previews that are open now, oldest first.
    static QList<Preview*> openPreviews();
    // PDF files the previews' buttons ("PDFで保存", printing) are writing
    // on their threads, those of closed previews included (they stop at
    // the next page), until the thread has ended and its preview was told.
    static int pdfWritesRunning();

    // For a report still being cut (PagedReport::start): complete brings
    // it to its end; printing, "PDFで保存" and the last page call it first
    // and go on only when it returns true (false: the report could not be
    // completed, and whoever cut it has said why). pagesAdded tells the
    // preview that more pages, or the total, are there.
    void setCompleter(std::function<bool()> complete) { completer_ = std::move(complete); }
    // For a report that its job brings to its end through the event loop
    // (a book's preview job): while later is true, printing, "PDFで保存" and
    // the last page pressed before the report is complete do not complete
    // it in their handler; the press waits with the window answering (those
    // three buttons disabled, Escape still closing) and its action runs in a
    // later turn once the job sets later to false with the report complete.
    void setCompletedLater(bool later);
    // An action of those three pressed and waiting for the report.
    bool actionWaiting() const { return bool(waiting_); }
    void pagesAdded();
    // Brings the report to its end (true when it is complete).
    bool completeReport();
    // The line at the toolbar's end that says what the preview is doing
    // (empty: nothing); painted at once, so that it shows before work that
    // holds the event loop. From the press of printing or "PDFで保存" until
    // its file is written (waiting for the report meanwhile), the line says
    // that instead: kPrintStatus, kSaveStatus.
    void setStatus(const QString& text);
    QString status() const;
    inline static const QString kPrintStatus = QStringLiteral("印刷データを作成中...");
    inline static const QString kSaveStatus = QStringLiteral("PDFファイルを保存中...");

private slots:
    void askAndSaveAsPdf();
    void printPages();
    void pageShown(int page);

private:
    // Runs action once the report is complete: at once when it is, after
    // the completer when the report is not completed later, else in a turn
    // of its own once setCompletedLater(false) says it is (runWaiting). An
    // action asked for while another waits is dropped.
    // status: what the line says from the press (see setStatus).
    void whenComplete(std::function<void()> action, const QString& status = QString());
    void runWaiting();
    void actionDone();
    void showStatus();
    void printComplete();
    void saveCompleteAsPdf();
    // Writes the report's kept pages to path on a thread of its own, the
    // window answering: the status line says what runs, print and
    // "PDFで保存" are disabled, and closing the preview gives the file up. done
    // runs on this thread with the outcome once the file is written. The
    // program's exit waits for it, and names it as usersFile when it gives
    // it up (platform::threads::endUsersFiles).
    struct PdfWrite;
    void writePdfInBackground(const QString& path, const QString& status, const QString& usersFile,
                              std::function<void(PdfWrite&)> done,
                              std::unique_ptr<QTemporaryDir> folder = nullptr);
    void pdfWriteEnded(const std::shared_ptr<PdfWrite>& write);

private:
    std::shared_ptr<const PagedReport> report_;
    PreviewOptions options_;
    PageView* view_ = nullptr;
    QSpinBox* pageBox_ = nullptr;
    QLabel* pageCount_ = nullptr;
    QLabel* status_ = nullptr;
    QList<QAction*> waitingActions_;  // print, "PDFで保存", last page
    std::function<bool()> completer_;
    bool completedLater_ = false;
    std::function<void()> waiting_;  // the action pressed before the report was complete
    std::shared_ptr<PdfWrite> writing_;  // the PDF being written, if one is
    QString workStatus_;                 // what the report's work says (setStatus)
    QString actionStatus_;               // what a press waiting or writing its file says
};

// Opens a preview of the report and returns it (owned by Qt: deleted when
// the user closes it). The document form lays a whole document out first.
Preview* showPreview(std::shared_ptr<const PagedReport> report, const PreviewOptions& options = {},
                     QWidget* parent = nullptr);
Preview* showPreview(std::shared_ptr<const Document> doc, const PreviewOptions& options = {},
                     QWidget* parent = nullptr);

}  // namespace platform::report
