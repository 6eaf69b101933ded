#pragma once
// The report layouts by name, without widgets: each report name
// ("R_KANJO_LISTH", "R_PS", ...) has a layout builder, registered here by
// reports::RegisterAllReports() (called at start-up through PrepareEngine()).
// A builder reads the report's work tables through the connection and fills a
// Document (platform/reportlayout.h): the rows are copied at that moment, so a
// preview that stays open shows the same report however the tables are
// refilled afterwards. Printing and the preview by name are
// gui/common/reportprinter.h.
//
// Messages (OK button, title gstrSoftName):
//   blank report name        "レポート名を指定して下さい。"
//   unknown report name      "ファイルが見つかりません。" CR
//                            "パス、ファイル名の確認、使用可能なファイルかを確認して下さい。"
//   database failure         "エラーNo:" number CR description
//   no open database         "Accessファイルオープン中にエラーが発生しました(PrintAccessReport)。"
//                            (exclamation icon)
//   PDF not written          "PDFファイルの保存中にエラーが発生しました。" LF reason (exclamation icon)
//   a sum beyond what an     CurrencyOverflow::message() (exclamation icon); the PDF
//   amount holds             file is not written
// Each of them ends the call with false (nullopt).

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/connection.h"
#include "platform/reportlayout.h"
#include "platform/reportpaint.h"

// Fills doc from the report's work tables. Returns false on a database failure,
// leaving the reason in cn.lastError().
using ReportBuilder = std::function<bool(platform::Connection& cn, platform::report::Document& doc)>;

// Registers (or replaces) the layout of a report name. A builder that
// streams (sets the header and the columns first, then only adds groups and
// rows, never reading them back) has its PDF laid out and written, and its
// pages cut for a preview or a printer, while it reads the rows, so a long
// book is never held whole.
void RegisterReport(const QString& reportName, ReportBuilder builder, bool streams = false);
bool IsReportRegistered(const QString& reportName);
QStringList RegisteredReports();

// Builds the named report and writes it to a PDF file. Shows the messages above
// for a blank or unknown name, for a database failure and for a file that could
// not be written.
// *title gets the report's title (the name of a print job).
bool WriteReportPdf(const QString& reportName, const QString& pdfPath, QString* title = nullptr);

// The report's pages as they would print now, cut from the work tables and
// kept page by page (platform::report::PagedReport), so that a long book is
// never held whole; null after a message (the messages above, and the
// reason when the pages cannot be kept).
std::unique_ptr<platform::report::PagedReport> PageReport(const QString& reportName);

// The report's document as it would print now (nullopt after a message).
std::optional<platform::report::Document> BuildReport(const QString& reportName);

// Whether the program's database is as it is now: a function that gives
// true while neither the program's connection nor any other has changed a
// row since this call (false at once when the state cannot be read).
std::function<bool()> DataUnchangedSince();

// Shows the message of an unknown report name.
void SayReportNotFound();
// Shows the message of a database failure while a report is built
// ("エラーNo:" number CR description).
void SayReportDbError(const platform::DbError& e);
