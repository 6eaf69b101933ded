#pragma once
// The widget-free half of the report engine: lays a report Document
// (reportlayout.h) out on A4 and draws it with QPainter onto any paged device,
// or writes it straight into a PDF file. Needs Qt Gui only; printing and the
// print preview (reportengine.h) build on it.
//
//   writePdf(doc, path)          the whole report into a PDF file (tests, "save as PDF")
//   paint(doc, painter, device)  every page onto a paged device the caller has begun
//   pageCount(doc)               the number of pages on A4
//
// Every page carries the title, the period, the company name and the header items
// at its top and "page / pages" at its foot. Texts use the Japanese faces
// IPAexGothic (body) and IPAexMincho (titles), embedded into PDFs.

#include <QPageLayout>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/reportlayout.h"

class QIODevice;
class QPainter;
class QPagedPaintDevice;
class QPaintDevice;

namespace platform::report {

// Makes the Japanese faces available to Qt (loads the font files when the
// system's font list lacks them). Called by every drawing entry point.
void ensureFonts();

// Lays the document out on the painter's device (begun by the caller) and draws
// every page, starting a new device page between pages. Returns the page count.
int paint(const Document& doc, QPainter& painter, QPagedPaintDevice& device);

// Number of pages the document takes on A4 in its orientation.
int pageCount(const Document& doc);

// Writes the document to a PDF file (A4, fonts embedded). The file is written
// under a temporary name and renamed into place when complete. On failure
// returns false with the reason in *error.
bool writePdf(const Document& doc, const QString& path, QString* error = nullptr);

// Writes the document that build fills to a PDF file, laying out and writing
// the table's pages while build adds the rows (Table::sink), so that a long
// report is never held whole: build sets the header, the orientation and the
// table's columns and captions before its first row, and adds rows and groups
// only through Table::addGroup/addRow. doc comes with what build does not set
// (the name). The pages are the ones writePdf gives for the built document.
// When build fails, returns false with *buildFailed true (the file is not
// written); when the file cannot be written, false with the reason in *error.
// A text the own writer cannot draw makes build run once more, whole, for
// QPdfWriter.
bool writePdfWhileBuilding(Document& doc, const std::function<bool(Document&)>& build, const QString& path,
                           QString* error = nullptr, bool* buildFailed = nullptr);

// A4 without margins in the orientation: the page every device gets.
QPageLayout a4Layout(Orientation o);

// A report laid out into its pages once and kept in a temporary file of its
// own, page by page, with an index of where each page starts: any page can
// be drawn at once while only the page index and the page being drawn are
// held in memory, however long the book. The pages are the ones writePdf
// and paint give for the same document; the file goes with the object.
// The file ("ralvek-pages-" and six letters or digits, in the temporary
// folder) is locked (flock) as it is made (before its name appears where
// the file system allows) until it goes, so that the file of a program that
// was killed is told apart from one in use: RemoveLeftPageFiles().
class PagedReport {
public:
    // Runs build as writePdfWhileBuilding does (the rows streamed through
    // Table::sink) and cuts the table into pages as the rows come. Null when
    // build fails (*buildFailed true) or the pages cannot be kept (the reason
    // in *error).
    static std::unique_ptr<PagedReport> build(Document doc, const std::function<bool(Document&)>& build,
                                              QString* error = nullptr, bool* buildFailed = nullptr);
    // The pages of a document built whole.
    static std::unique_ptr<PagedReport> of(const Document& doc, QString* error = nullptr);
    // A report whose pages are cut while its rows come, in as many turns as
    // the caller likes: doc is the document without rows (the name, or the
    // header and the columns too); the rows go to document().table
    // (addGroup, addRow; the header and the columns set before the first)
    // and each page is kept as soon as it is full; finish() cuts the last.
    // Until then the report is incomplete: pageCount() is the pages cut so
    // far, the total is unknown (page footers leave it out), and it cannot
    // be written to a PDF. Null when the pages cannot be kept (the reason in
    // *error).
    static std::unique_ptr<PagedReport> start(Document doc, QString* error = nullptr);
    Document& document() { return head_; }
    // The last page; false when a page could not be kept (the reason in
    // *error). The report is complete afterwards either way.
    bool finish(QString* error = nullptr);
    bool complete() const { return !growing_; }
    // Table pages cut so far (all of them once complete).
    int pagesCut() const { return tablePages(); }
    ~PagedReport();
    PagedReport(const PagedReport&) = delete;
    PagedReport& operator=(const PagedReport&) = delete;

    // The document without its rows: the header, the columns, the forms.
    const Document& head() const { return head_; }
    int pageCount() const;
    // Detail rows of the table.
    qint64 rowCount() const { return rows_; }
    // The lines of a table page (0-based, headings and sums included); empty
    // for a page of a form or one that cannot be read back.
    std::vector<Row> tableRows(int page) const;

    // Draws one page (0-based) on a device the painter has begun, the whole
    // A4 page at the device's resolution. False when the page is out of range
    // or cannot be read back.
    bool paintPage(int page, QPainter& painter, QPaintDevice& device) const;
    // Every page onto a paged device the caller has begun; the page count.
    int paint(QPainter& painter, QPagedPaintDevice& device) const;
    // Writes every page to a PDF file, as writePdf does (false for a report
    // that is not complete). With a source that still gives the same rows,
    // the pages are laid out again from one read of it while the file is
    // written, as writePdfWhileBuilding does, rather than read back from the
    // kept pages; otherwise (and when that build fails) from the kept pages.
    bool writePdf(const QString& path, QString* error = nullptr) const;
    // Writes the kept pages of a complete report to a PDF file (the pages
    // writePdf gives), reading them through a handle of its own on the
    // pages' file: it may run on another thread while this one draws pages
    // of the report, and never reads the source. Gives the file up (nothing
    // at path, false) once *cancel is true.
    bool writeKeptPagesPdf(const QString& path, QString* error = nullptr,
                           const std::atomic<bool>* cancel = nullptr) const;

    // Where the rows came from: build fills a document (given its name
    // only) as the rows were added, through Table::sink; unchanged says
    // whether it would still give the same rows. Both are called on the
    // thread that writes the PDF.
    void setSource(std::function<bool(Document&)> build, std::function<bool()> unchanged) {
        source_ = std::move(build);
        sourceUnchanged_ = std::move(unchanged);
    }

private:
    PagedReport();
    struct Spool;
    struct Growing;
    int tablePages() const { return index_.empty() ? 0 : int(index_.size()) - 1; }
    // With keep, the rows' texts refer to what *keep holds (one block per
    // page) and last only as long as it; without, they own their characters.
    bool readPage(int page, std::vector<Row>& rows, std::shared_ptr<const void>* keep = nullptr) const {
        return readPageFrom(spoolDevice(), page, rows, keep);
    }
    // The same, from a handle on the pages' file.
    bool readPageFrom(QIODevice& file, int page, std::vector<Row>& rows,
                      std::shared_ptr<const void>* keep = nullptr) const;
    QIODevice& spoolDevice() const;
    bool paintPageFrom(QIODevice& file, int page, QPainter& painter, QPaintDevice& device) const;
    // The kept pages into a PDF file, read from file.
    bool writePagesFrom(QIODevice& file, const QString& path, QString* error,
                        const std::atomic<bool>* cancel) const;

    Document head_;
    std::unique_ptr<Spool> spool_;
    std::unique_ptr<Growing> growing_;  // while the rows come
    // Where each table page starts in the file, and where the last one cut ends.
    std::vector<qint64> index_;
    qint64 rows_ = 0;
    std::function<bool(Document&)> source_;
    std::function<bool()> sourceUnchanged_;
};

// Removes from the temporary folder the page files of PagedReports whose
// program no longer runs (a kill or a crash leaves them): only regular files
// of this user with the page files' exact name whose lock nobody holds, never
// a link or what it points to; an empty one made within the last minute is
// kept (its program may be about to lock it). The number removed.
int RemoveLeftPageFiles();

}  // namespace platform::report
