#pragma once
// Report printing by report name: PrintAccessReport previews or prints a report
// that a screen has just prepared in its work tables. The layouts come from the
// registry (reports/reportregistry.h); this part holds the printer and the
// preview, and so links the widgets.
//
// Messages (OK button, title gstrSoftName), besides those of the registry:
//   blank report name        "レポート名を指定して下さい。"
//   mode other than 0 and 1  "モードが誤っています。"
//   unknown report name      "ファイルが見つかりません。" CR
//                            "パス、ファイル名の確認、使用可能なファイルかを確認して下さい。"
//   no printer (mode 1)      "プリンタドライバがインストールされていません。" CR
//                            "プリンタドライバをインストールして下さい。"
//   print command failed     "印刷できませんでした。" LF the print system's reason
//                            (exclamation icon; shown when the command ends,
//                            after the call has returned true)
// Each of the others ends the call with false.

#include <QObject>
#include <QString>
#include <functional>

#include "ledger/books/journalbook.h"
#include "ledger/books/ledgerbooks.h"
#include "reports/reportregistry.h"

// The application's current printer: the name chosen on the printer choice
// screen for the rest of the session. Empty: the system's default printer.
QString CurrentPrinterName();
void SetCurrentPrinterName(const QString& printerName);

// For tests: a stand-in for the print system. While one is set, printing
// (mode 1 of PrintAccessReport, PrintReport) hands it the report's name and
// the PDF written for the printer, in place of a printer's queue (no printer
// is looked for); the file goes after the call. Empty: none.
void SetPrintStandIn(std::function<void(const QString& reportName, const QString& pdfPath)> standIn);

// Modes of PrintAccessReport.
constexpr int kReportPreview = 0;
constexpr int kReportPrint = 1;

// Mode 0: opens a non-modal, maximised print preview of the report (with a
// print button and "PDFで保存") and returns true. Mode 1: prints the report to
// the current printer without a dialog; true when it was handed to the print
// system, whose command then runs on while the screens go on.
// Neither holds the whole report: the preview cuts it into pages kept page by
// page (PageReport) and draws those in view, printing writes the PDF while
// the rows are read (WriteReportPdf) and hands the file to the printer.
bool PrintAccessReport(const QString& reportName, int mode);

// What mode 1 does, without the checks of the name and mode: the report's PDF
// written while its rows are read and handed to the printer's queue (the
// current printer when printerName is empty). False after a message.
bool PrintReport(const QString& reportName, const QString& printerName = QString());

// The three books' previews below open before the book is whole, through
// one preview job (PreviewJob, gui/common/previewjob.h), each book giving
// its side of it (a PreviewSource).
//
// 表示 of the general ledger (R_KANJYOMOTOTYO) for a range, whole: the
// monthly totals brought up to date, the header's months written
// (T_PRINTKOMOKU items 6 and 7: fromLabel, toLabel), and the preview opened
// as soon as its first page is cut from the book's first rows, read through
// the month-and-account indexes on a thread of their own while the window
// answers (GeneralLedgerBook::FirstRowsRead; a writer still at work is
// waited for a turn at a time before). opened is told once how the opening
// ended (also when nothing opens: no rows, a failure after its message); the
// work belongs to owner until the preview opens (null: the application), then
// to the preview. The rest
// follows through the event loop, the hourglass and the preview's status
// standing until it ends: the ledger is read a block of lines per turn
// (GeneralLedgerBook::Reader) and put in order, and goes on after the rows
// already laid out once it is seen to begin with them (when the lines
// changed in between, the preview closes and one laid out from the ledger
// as read opens in its place); T_SKANMT_OUT is refilled with the rows (in
// one transaction, on a thread of its own) while the remaining pages are
// cut a slice at a time and the preview can be used; until then its page
// footers and page counter leave the total out. Printing, "PDFで保存" and
// the last page pressed in that preview wait for the book with the window
// answering and run once it is whole; closing the preview stops the work at
// once (a refill running is rolled back on its thread, nobody waiting for
// it); a new build of the general ledger writes the pending work
// table first, so tables are never written out of order (and one built
// after 表示 but before the preview's ledger was read keeps its rows). When
// the rest fails (the ledger cannot be read, the table cannot be written, a
// total cannot be held, a page cannot be kept), the message is shown and
// the preview closes.
enum class LedgerPreviewResult { Shown, NoRows, Failed };
void PreviewGeneralLedger(const LedgerRange& range, const QString& fromLabel, const QString& toLabel,
                          QObject* owner, std::function<void(LedgerPreviewResult)> opened);

// 表示 of the subsidiary ledger (R_HOJOMOTOTYO) for a range, without holding
// the screens: the monthly totals with the sub-accounts' brought up to date
// (PrintMotokanjo's summation), then T_SKANSUBMT_OUT refilled on a thread of
// its own (SubsidiaryLedgerBuild) while the screen goes on answering; once
// the table is whole the header's months are written (fromLabel, toLabel),
// the preview opens at its first page and the rest is cut from the table a
// slice of rows at a time through the event loop (the table is held
// meanwhile: a new build of it first reads the rest at once). The work
// belongs to owner until the preview opens, then to the preview: closing
// either returns at once (a refill still running is stopped and rolled back
// on its thread, the table left as it was). opened is called once: Shown,
// NoRows (no message shown) or Failed (after its message).
void PreviewSubsidiaryLedger(const LedgerRange& range, const QString& fromLabel, const QString& toLabel,
                             QObject* owner, std::function<void(LedgerPreviewResult)> opened);

// The builds 印刷 runs before it prints the book from its work table, the
// same work as 表示's without the pages, through the event loop (the
// preview's job without a preview, PreviewJob::Build), so that the screen
// answers meanwhile: the general ledger read a block of lines at a time and
// its table written on a thread of its own (the monthly totals brought up to
// date first, in the call), the subsidiary ledger's and the journal book's
// tables refilled on threads of their own. The work belongs to owner:
// closing it returns at once, a writer still running stopped and rolled
// back on its thread. built is called once (never after owner went): for
// the ledgers Shown once the table is whole, NoRows when the general
// ledger has no row (the subsidiary ledger's table is whole then too, and
// its rows are counted by the caller), Failed after the message; for the
// journal book true once the table and its header row are written.
void BuildLedgerForPrint(const LedgerRange& range, bool subsidiary, QObject* owner,
                         std::function<void(LedgerPreviewResult)> built);
void BuildJournalBookForPrint(const JournalRange& range, QObject* owner,
                              std::function<void(bool built)> built);

// 表示 of the journal book (R_SIWAKE_NIKKI) for a range, without holding
// the screens: the preview opens at its first page, cut from the book's
// first rows (WriteJournalFirstRows), while the work table and its header
// row are written on a thread of their own (JournalBookBuild); once the
// table is whole the rest is cut from it a slice of rows at a time through
// the event loop, each slice read in a statement of its own (the table is
// held: a new build of the journal book first reads the rest at once). A
// writer still at work when 表示 is pressed is waited for a turn at a time.
// The hourglass stands from the call until the book is whole, and the
// preview's status says how far the work is; printing, "PDFで保存" and the
// last page pressed meanwhile wait for the book with the window answering
// and run once it is whole. The work belongs to owner until the preview
// opens, then to the preview: closing either returns at once, the table's
// build stopped and rolled back on its thread (the table stays as the
// previous build left it). opened is called once: true when the preview
// opened, false after the message of a failure. Null owner: the
// application.
void PreviewJournalBook(const JournalRange& range, QObject* owner, std::function<void(bool opened)> opened);

// Whether a work table's writer is still at work (one stopped when its
// preview closed still rolls back, holding the database). When one is, retry
// is called once every writer has ended, looked for every 10 ms with the
// window answering meanwhile, and the caller returns at once; when none is,
// false and retry is not called. The wait ends with owner.
bool RetryWhenWorkTablesWritten(QObject* owner, std::function<void()> retry);
