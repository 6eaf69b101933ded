#include "app/common/reportprinter.h"

#include <QTemporaryDir>
#include <memory>

#include "kernel/globals.h"
#include "kernel/values.h"
#include "platform/msgbox.h"
#include "platform/reportengine.h"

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
