#include "reports/reportregistry.h"

#include <QMap>

#include "kernel/globals.h"
#include "kernel/values.h"
#include "platform/currency.h"
#include "platform/msgbox.h"
#include "platform/reportpaint.h"

namespace {

struct Entry {
    ReportBuilder builder;
    bool streams = false;
};

QMap<QString, Entry>& registry() {
    static QMap<QString, Entry> map;
    return map;
}

void say(const QString& text, platform::MsgIcon icon = platform::MsgIcon::None) {
    platform::MsgBox::show(gstrSoftName, text, icon);
}

void sayError(const platform::DbError& e) {
    SayReportDbError(e);
}

// The builder of a report name after the checks every entry point shares; null
// after a message.
const Entry* entryFor(const QString& reportName) {
    if (Trim(reportName).isEmpty()) {
        say(QStringLiteral("レポート名を指定して下さい。"));
        return nullptr;
    }
    const auto it = registry().constFind(Trim(reportName));
    if (it == registry().constEnd()) {
        SayReportNotFound();
        return nullptr;
    }
    if (!gcnKaikei) {
        say(QStringLiteral("Accessファイルオープン中にエラーが発生しました(PrintAccessReport)。"),
            platform::MsgIcon::Warning);
        return nullptr;
    }
    return &it.value();
}

void sayPdfError(const QString& error) {
    say(QStringLiteral("PDFファイルの保存中にエラーが発生しました。\n") + error, platform::MsgIcon::Warning);
}

// A sum beyond what an amount holds (a running balance while building, a
// column's total while laying out) ends the report with a message.
void sayOverflow() {
    say(CurrencyOverflow::message(), platform::MsgIcon::Warning);
}

std::optional<platform::report::Document> build(const ReportBuilder& builder, const QString& reportName) {
    platform::report::Document doc;
    doc.name = Trim(reportName);
    gcnKaikei->setLastError({});
    try {
        if (!builder(*gcnKaikei, doc)) {
            sayError(gcnKaikei->lastError());
            return std::nullopt;
        }
        // The layout sums the columns: a total that cannot be held is found
        // here, before a preview, a printer or a PDF file draws the pages.
        platform::report::pageCount(doc);
    } catch (const CurrencyOverflow&) {
        sayOverflow();
        return std::nullopt;
    }
    return doc;
}

}  // namespace

std::function<bool()> DataUnchangedSince() {
    // The connection, the database's version as other connections changed
    // it, and this connection's own changes: all the same, no row can differ.
    struct State {
        platform::Connection* cn = nullptr;
        qint64 version = -1, changes = -1;
        bool operator==(const State&) const = default;
    };
    const auto now = [] {
        State s;
        s.cn = gcnKaikei;
        if (!s.cn) return s;
        const auto version = s.cn->scalar(QStringLiteral("PRAGMA data_version"));
        const auto changes = s.cn->scalar(QStringLiteral("SELECT total_changes()"));
        if (version && changes) {
            s.version = version->toLongLong();
            s.changes = changes->toLongLong();
        }
        return s;
    };
    const State then = now();
    if (!then.cn || then.version < 0) return [] { return false; };
    return [then, now] { return now() == then; };
}

void SayReportDbError(const platform::DbError& e) {
    const int number = e.extendedCode ? e.extendedCode : e.code;
    say(QStringLiteral("エラーNo:%1\r%2").arg(number).arg(e.message));
}

void SayReportNotFound() {
    say(QStringLiteral(
        "ファイルが見つかりません。\rパス、ファイル名の確認、使用可能なファイルかを確認して下さい。"));
}

void RegisterReport(const QString& reportName, ReportBuilder builder, bool streams) {
    registry().insert(reportName, Entry{std::move(builder), streams});
}

bool IsReportRegistered(const QString& reportName) {
    return registry().contains(reportName);
}

QStringList RegisteredReports() {
    return registry().keys();
}

std::optional<platform::report::Document> BuildReport(const QString& reportName) {
    const Entry* entry = entryFor(reportName);
    if (!entry) return std::nullopt;
    return build(entry->builder, reportName);
}

std::unique_ptr<platform::report::PagedReport> PageReport(const QString& reportName) {
    const Entry* entry = entryFor(reportName);
    if (!entry) return nullptr;
    QString error;
    std::unique_ptr<platform::report::PagedReport> report;
    if (entry->streams) {
        platform::report::Document doc;
        doc.name = Trim(reportName);
        gcnKaikei->setLastError({});
        bool buildFailed = false;
        const ReportBuilder& builder = entry->builder;
        try {
            report = platform::report::PagedReport::build(
                std::move(doc), [&builder](platform::report::Document& d) { return builder(*gcnKaikei, d); },
                &error, &buildFailed);
        } catch (const CurrencyOverflow&) {
            // A running balance or a page's total that cannot be held: no
            // page is kept and the preview never opens.
            sayOverflow();
            return nullptr;
        }
        if (!report && buildFailed) {
            sayError(gcnKaikei->lastError());
            return nullptr;
        }
        // Its PDF (a print, "PDFで保存") laid out from the tables again
        // while they are as they were read.
        if (report) {
            report->setSource([builder](platform::report::Document& d) { return gcnKaikei && builder(*gcnKaikei, d); },
                              DataUnchangedSince());
        }
    } else {
        const std::optional<platform::report::Document> doc = build(entry->builder, reportName);
        if (!doc) return nullptr;
        report = platform::report::PagedReport::of(*doc, &error);
    }
    if (!report) say(error, platform::MsgIcon::Warning);
    return report;
}

bool WriteReportPdf(const QString& reportName, const QString& pdfPath, QString* title) {
    const Entry* entry = entryFor(reportName);
    if (!entry) return false;
    if (entry->streams) {
        platform::report::Document doc;
        doc.name = Trim(reportName);
        gcnKaikei->setLastError({});
        QString error;
        bool buildFailed = false;
        const ReportBuilder& builder = entry->builder;
        try {
            if (platform::report::writePdfWhileBuilding(
                    doc, [&builder](platform::report::Document& d) { return builder(*gcnKaikei, d); }, pdfPath,
                    &error, &buildFailed)) {
                if (title) *title = doc.title;
                return true;
            }
        } catch (const CurrencyOverflow&) {
            // The file is left unwritten: nothing is renamed into place.
            sayOverflow();
            return false;
        }
        if (buildFailed)
            sayError(gcnKaikei->lastError());
        else
            sayPdfError(error);
        return false;
    }
    const std::optional<platform::report::Document> doc = build(entry->builder, reportName);
    if (!doc) return false;
    QString error;
    if (!platform::report::writePdf(*doc, pdfPath, &error)) {
        sayPdfError(error);
        return false;
    }
    if (title) *title = doc->title;
    return true;
}
