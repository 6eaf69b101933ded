#include "platform/reportengine.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPointer>
#include <QPrinterInfo>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/msgbox.h"

namespace platform::report {

namespace {

QList<Preview*>& previews() {
    static QList<Preview*> list;
    return list;
}

// The queue a report goes to: the named printer when the system has it, else
// the default one, else the first; empty when there is none.
QString queueFor(const QString& printerName) {
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (printers.isEmpty()) return QString();
    QPrinterInfo info;
    if (!printerName.isEmpty()) info = QPrinterInfo::printerInfo(printerName);
    if (info.isNull()) info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) info = printers.first();
    return info.printerName();
}

// A PDF of the pages in a folder of its own that goes when printed.
template <typename WritePdf>
PrintResult printThroughPdf(const QString& title, const QString& printerName, WritePdf writePdf) {
    if (queueFor(printerName).isEmpty()) return PrintResult::NoPrinter;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    if (!dir.isValid() || !writePdf(pdf)) return PrintResult::Failed;
    return printPdfFile(pdf, title, printerName);
}

}  // namespace

QStringList printerNames() {
    return QPrinterInfo::availablePrinterNames();
}

QString noPrinterMessage() {
    return QStringLiteral("プリンタドライバがインストールされていません。\rプリンタドライバをインストールして下さい。");
}

PrintResult printPdfFile(const QString& pdfPath, const QString& title, const QString& printerName) {
    const QString queue = queueFor(printerName);
    if (queue.isEmpty()) return PrintResult::NoPrinter;
    // The print system's own command: it sends the file to the queue (which
    // keeps its own copy) and returns once the job is queued.
    QProcess lp;
    lp.setProcessChannelMode(QProcess::MergedChannels);
    lp.start(QStringLiteral("lp"), {QStringLiteral("-d"), queue, QStringLiteral("-t"), title, QStringLiteral("--"),
                                    pdfPath});
    if (!lp.waitForFinished(300000) || lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0)
        return PrintResult::Failed;
    return PrintResult::Printed;
}

PrintResult print(const PagedReport& report, const QString& printerName) {
    const Document& head = report.head();
    return printThroughPdf(head.title.isEmpty() ? head.name : head.title, printerName,
                           [&report](const QString& pdf) { return report.writePdf(pdf); });
}

PrintResult print(const Document& doc, const QString& printerName) {
    return printThroughPdf(doc.title.isEmpty() ? doc.name : doc.title, printerName,
                           [&doc](const QString& pdf) { return writePdf(doc, pdf); });
}

// ---------------------------------------------------------------- page view

PageView::PageView(const PagedReport& report, QWidget* parent)
    : QAbstractScrollArea(parent),
      report_(report),
      pageMm_(a4Layout(report.head().orientation).fullRect(QPageLayout::Millimeter).size()) {
    setObjectName(QStringLiteral("pageView"));
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    updateScrollBars();
}

QSize PageView::pagePixels() const {
    return QSize(int(std::lround(pageMm_.width() * dpi_ / 25.4)), int(std::lround(pageMm_.height() * dpi_ / 25.4)));
}

void PageView::setDpi(int dpi) {
    dpi = std::clamp(dpi, 12, 600);
    if (dpi == dpi_) return;
    // The page at the top stays there, at the same place within it.
    const int stride = pageStride();
    const int value = verticalScrollBar()->value();
    const int page = value / stride;
    const double within = double(value % stride) / stride;
    dpi_ = dpi;
    images_.clear();
    updateScrollBars();
    verticalScrollBar()->setValue(page * pageStride() + int(within * pageStride()));
    viewport()->update();
}

void PageView::fitToView() {
    const QSize room = viewport()->size() - QSize(2 * kGap, 2 * kGap);
    if (room.width() <= 0 || room.height() <= 0) return;
    const double byWidth = room.width() * 25.4 / pageMm_.width();
    const double byHeight = room.height() * 25.4 / pageMm_.height();
    if (fit_ == Fit::Width) setDpi(int(std::floor(byWidth)));
    if (fit_ == Fit::Page) setDpi(int(std::floor(std::min(byWidth, byHeight))));
}

void PageView::setFit(Fit fit) {
    fit_ = fit;
    fitToView();
}

void PageView::zoom(int steps) {
    fit_ = Fit::None;
    setDpi(int(std::lround(dpi_ * std::pow(1.25, steps))));
}

void PageView::updateScrollBars() {
    const QSize page = pagePixels();
    const qint64 height = qint64(report_.pageCount()) * pageStride() + kGap;
    verticalScrollBar()->setRange(0, int(std::clamp<qint64>(height - viewport()->height(), 0, INT_MAX)));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(std::max(1, page.height() / 20));
    horizontalScrollBar()->setRange(0, std::max(0, page.width() + 2 * kGap - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(std::max(1, page.width() / 20));
}

void PageView::reportGrew() {
    if (report_.complete()) images_.clear();
    updateScrollBars();
    viewport()->update();
}

void PageView::showPage(int page) {
    page = std::clamp(page, 0, report_.pageCount() - 1);
    verticalScrollBar()->setValue(page * pageStride());
}

int PageView::currentPage() const {
    // The page that fills most of the top of the view.
    const int y = verticalScrollBar()->value() + std::min(viewport()->height() / 3, pagePixels().height() / 2);
    return std::clamp(y / pageStride(), 0, report_.pageCount() - 1);
}

const QImage& PageView::pageImage(int page) {
    auto it = images_.find(page);
    if (it != images_.end()) return it->second;
    QImage image(pagePixels(), QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(dpi_ / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi_ / 0.0254)));
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        report_.paintPage(page, painter, image);
    }
    return images_.emplace(page, std::move(image)).first->second;
}

void PageView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QSize page = pagePixels();
    const int stride = pageStride();
    const int top = verticalScrollBar()->value();
    const int first = std::max(0, (top - kGap) / stride);
    const int last = std::min(report_.pageCount() - 1, (top + viewport()->height()) / stride);
    const int x = page.width() + 2 * kGap <= viewport()->width() ? (viewport()->width() - page.width()) / 2
                                                                  : kGap - horizontalScrollBar()->value();
    for (int i = first; i <= last; ++i) {
        const int y = kGap + i * stride - top;
        painter.fillRect(QRect(QPoint(x + 3, y + 3), page), QColor(0, 0, 0, 60));
        painter.drawImage(QPoint(x, y), pageImage(i));
    }
    // Only the pages in view are kept.
    for (auto it = images_.begin(); it != images_.end();) {
        it = it->first < first || it->first > last ? images_.erase(it) : std::next(it);
    }
    reportCurrentPage();
    if (!images_.empty()) emit pagesPainted();
}

void PageView::reportCurrentPage() {
    const int current = currentPage();
    if (current != lastReported_) {
        lastReported_ = current;
        emit currentPageChanged(current);
    }
}

void PageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    fitToView();
}

void PageView::scrollContentsBy(int, int) {
    reportCurrentPage();
    viewport()->update();
}

// ------------------------------------------------------------------ preview

Preview::Preview(std::shared_ptr<const PagedReport> report, const PreviewOptions& options, QWidget* parent)
    : QDialog(parent), report_(std::move(report)), options_(options) {
    previews().append(this);
    const Document& head = report_->head();
    setObjectName(QStringLiteral("Preview_") + head.name);
    setWindowTitle(head.title + QStringLiteral(" - 印刷プレビュー"));
    setWindowModality(Qt::NonModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    auto* bar = new QToolBar(this);
    view_ = new PageView(*report_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(view_, 1);

    const auto action = [&](const char* name, const QString& text, const QString& tip, auto slot) {
        QAction* a = bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(tip);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action("actionPrint", QStringLiteral("印刷"), QStringLiteral("表示中のレポートを印刷します。"),
           &Preview::printPages);
    action("actionSaveAsPdf", QStringLiteral("PDFで保存"), QStringLiteral("表示中のレポートをPDFファイルに保存します。"),
           &Preview::askAndSaveAsPdf);
    bar->addSeparator();
    action("actionFirstPage", QStringLiteral("|<"), QStringLiteral("最初のページ"), [this] { view_->showPage(0); });
    action("actionPreviousPage", QStringLiteral("<"), QStringLiteral("前のページ"),
           [this] { view_->showPage(view_->currentPage() - 1); });
    pageBox_ = new QSpinBox(bar);
    pageBox_->setObjectName(QStringLiteral("pageNumber"));
    pageBox_->setAccessibleName(QStringLiteral("ページ"));
    pageBox_->setKeyboardTracking(false);
    bar->addWidget(pageBox_);
    pageCount_ = new QLabel(bar);
    pageCount_->setObjectName(QStringLiteral("pageCount"));
    bar->addWidget(pageCount_);
    pagesAdded();
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int page) { view_->showPage(page - 1); });
    action("actionNextPage", QStringLiteral(">"), QStringLiteral("次のページ"),
           [this] { view_->showPage(view_->currentPage() + 1); });
    action("actionLastPage", QStringLiteral(">|"), QStringLiteral("最後のページ"), [this] {
        if (completeReport()) view_->showPage(report_->pageCount() - 1);
    });
    bar->addSeparator();
    action("fitWidthAction", QStringLiteral("幅に合わせる"), QStringLiteral("ページの幅を画面に合わせます。"),
           [this] { view_->setFit(PageView::Fit::Width); });
    action("fitPageAction", QStringLiteral("ページ全体"), QStringLiteral("ページ全体を画面に表示します。"),
           [this] { view_->setFit(PageView::Fit::Page); });
    action("zoomInAction", QStringLiteral("拡大"), QStringLiteral("拡大します。"), [this] { view_->zoom(1); });
    action("zoomOutAction", QStringLiteral("縮小"), QStringLiteral("縮小します。"), [this] { view_->zoom(-1); });
    connect(view_, &PageView::currentPageChanged, this, &Preview::pageShown);
    view_->setFocus();
}

Preview::~Preview() {
    previews().removeAll(this);
}

QList<Preview*> Preview::openPreviews() {
    return previews();
}

void Preview::pagesAdded() {
    {
        const QSignalBlocker quiet(pageBox_);
        pageBox_->setRange(1, report_->pageCount());
    }
    // The total only once it is known.
    pageCount_->setText(report_->complete() ? QStringLiteral(" / %1 ").arg(report_->pageCount())
                                            : QStringLiteral(" / … "));
    view_->reportGrew();
}

bool Preview::completeReport() {
    if (report_->complete()) return true;
    QPointer<Preview> alive(this);
    const bool done = completer_ && completer_();
    return done && alive && report_->complete();
}

void Preview::pageShown(int page) {
    const QSignalBlocker quiet(pageBox_);
    pageBox_->setValue(page + 1);
}

bool Preview::saveAsPdf(const QString& path, QString* error) {
    if (!completeReport()) {
        if (error) *error = QStringLiteral("レポートのページがまだ揃っていません。");
        return false;
    }
    return report_->writePdf(path, error);
}

void Preview::printPages() {
    if (!completeReport()) return;
    if (print(*report_, options_.printerName) != PrintResult::Printed)
        MsgBox::show(options_.messageTitle, noPrinterMessage());
}

void Preview::askAndSaveAsPdf() {
    // The whole book before the file's name is asked for.
    if (!completeReport()) return;
    const Document& head = report_->head();
    const QString suggested = (head.title.isEmpty() ? head.name : head.title) + QStringLiteral(".pdf");
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("PDFで保存"), suggested,
                                                QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) != 0) {
        path += QStringLiteral(".pdf");
    }
    QString error;
    if (!saveAsPdf(path, &error)) {
        MsgBox::show(options_.messageTitle,
                     QStringLiteral("PDFファイルの保存中にエラーが発生しました。\n") + error,
                     MsgIcon::Warning);
    }
}

Preview* showPreview(std::shared_ptr<const PagedReport> report, const PreviewOptions& options, QWidget* parent) {
    ensureFonts();
    auto* preview = new Preview(std::move(report), options, parent);
    // Most of the work area before it is maximised: where no window manager
    // maximises it, the dialog would otherwise open at its small default size
    // with the page shrunk to fit it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const int dx = area.width() / 20, dy = area.height() / 20;
        preview->setGeometry(area.adjusted(dx, dy, -dx, -dy));
    }
    preview->showMaximized();
    return preview;
}

Preview* showPreview(std::shared_ptr<const Document> doc, const PreviewOptions& options, QWidget* parent) {
    std::shared_ptr<const PagedReport> report = PagedReport::of(*doc);
    if (!report) return nullptr;
    return showPreview(std::move(report), options, parent);
}

}  // namespace platform::report
