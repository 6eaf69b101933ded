#include "platform/reportengine.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QAction>
#include <QDir>
#include <QEventLoop>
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
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "platform/filefailure.h"
#include "platform/hourglass.h"
#include "platform/msgbox.h"
#include "platform/threads.h"

namespace platform::report {

namespace {

QList<Preview*>& previews() {
    static QList<Preview*> list;
    return list;
}

QString& queueForTests() {
    static QString queue;
    return queue;
}

// The queue a report goes to: the named printer when the system has it, else
// the default one, else the first; empty when there is none.
QString queueFor(const QString& printerName) {
    if (!queueForTests().isEmpty()) return queueForTests();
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
PrintResult printThroughPdf(const QString& title, const QString& printerName, const QString& messageTitle,
                            QString* error, WritePdf writePdf) {
    if (queueFor(printerName).isEmpty()) return PrintResult::NoPrinter;
    auto dir = std::make_unique<QTemporaryDir>();
    const QString pdf = dir->filePath(QStringLiteral("report.pdf"));
    if (!dir->isValid()) {
        if (error) *error = TemporaryFolderFailureText(*dir);
        return PrintResult::Failed;
    }
    if (!writePdf(pdf, error)) return PrintResult::Failed;
    return printPdfFile(std::move(dir), pdf, title, printerName, messageTitle, error);
}

// A print command running: the job's file, the hourglass and a limit on
// its time go with it.
class PrintJob : public QObject {
public:
    PrintJob(std::unique_ptr<QTemporaryDir> folder, const QString& title, const QString& messageTitle)
        : QObject(qApp), folder_(std::move(folder)), title_(title), messageTitle_(messageTitle) {
        jobs().append(this);
        lp_.setProcessChannelMode(QProcess::MergedChannels);
        connect(&lp_, &QProcess::finished, this, [this] { ended(); });
        connect(&lp_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart) ended();
        });
        limit_.setSingleShot(true);
        limit_.setInterval(kPrintCommandLimit);
        connect(&limit_, &QTimer::timeout, this, [this] {
            timedOut_ = true;
            lp_.kill();
        });
    }
    // A job that goes while its command runs (the program ends without
    // giving it up first) stops the command in silence: the command's
    // signals must not reach this object while its members go, and no
    // message is shown once the program is ending.
    ~PrintJob() override {
        jobs().removeAll(this);
        QObject::disconnect(&lp_, nullptr, this, nullptr);
        stopCommand();
    }

    // Jobs whose command has not ended yet.
    static QList<PrintJob*>& jobs() {
        static QList<PrintJob*> list;
        return list;
    }

    // False (and why) when the command cannot start.
    bool start(const QStringList& arguments, QString* error) {
        lp_.start(QStringLiteral("lp"), arguments);
        if (!lp_.waitForStarted(10000)) {
            if (error) *error = QStringLiteral("lp: ") + lp_.errorString();
            startFailed_ = true;
            return false;
        }
        limit_.start();
        return true;
    }

    const QString& title() const { return title_; }

    // Stops the command without a word and removes the job's file, now.
    void giveUp() {
        done_ = true;
        jobs().removeAll(this);
        QObject::disconnect(&lp_, nullptr, this, nullptr);
        limit_.stop();
        stopCommand();
        folder_.reset();
        busy_.restore();
        deleteLater();
    }

private:
    void stopCommand() {
        if (lp_.state() == QProcess::NotRunning) return;
        lp_.kill();
        lp_.waitForFinished(5000);
    }

    void ended() {
        if (done_) return;
        done_ = true;
        jobs().removeAll(this);
        limit_.stop();
        busy_.restore();
        // The print system has its own copy of the file now, or none.
        folder_.reset();
        if (!startFailed_) {
            QString reason;
            if (timedOut_) {
                reason = QStringLiteral("印刷システムが%1秒以内に応答しませんでした。").arg(kPrintCommandLimit / 1000);
            } else if (lp_.exitStatus() != QProcess::NormalExit || lp_.exitCode() != 0) {
                reason = QString::fromLocal8Bit(lp_.readAll()).trimmed();
                if (reason.isEmpty())
                    reason = lp_.exitStatus() == QProcess::NormalExit
                                 ? QStringLiteral("lp: 終了コード %1").arg(lp_.exitCode())
                                 : QStringLiteral("lp: ") + lp_.errorString();
            }
            if (!reason.isEmpty()) MsgBox::show(messageTitle_, printFailedMessage(reason), MsgIcon::Warning);
        }
        deleteLater();
    }

    std::unique_ptr<QTemporaryDir> folder_;
    QString title_;
    QString messageTitle_;
    QProcess lp_;
    QTimer limit_;
    Hourglass busy_;
    bool done_ = false, timedOut_ = false, startFailed_ = false;
};

}  // namespace

void setPrintQueueForTests(const QString& queue) {
    queueForTests() = queue;
}

QStringList printerNames() {
    return QPrinterInfo::availablePrinterNames();
}

QString noPrinterMessage() {
    return QStringLiteral("プリンタドライバがインストールされていません。\rプリンタドライバをインストールして下さい。");
}

QString printFailedMessage(const QString& reason) {
    return QStringLiteral("印刷できませんでした。\n") + reason;
}

int printJobsRunning() {
    return int(PrintJob::jobs().size());
}

QStringList endPrintJobs(int waitMs) {
    if (!PrintJob::jobs().isEmpty()) {
        QEventLoop loop;
        QTimer deadline, poll;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
            if (PrintJob::jobs().isEmpty()) loop.quit();
        });
        deadline.start(std::max(0, waitMs));
        poll.start(20);
        // The screens take no input meanwhile: the program is ending.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    QStringList givenUp;
    while (!PrintJob::jobs().isEmpty()) {
        PrintJob* job = PrintJob::jobs().first();
        givenUp << job->title();
        job->giveUp();
    }
    return givenUp;
}

PrintResult submitPrintJob(std::unique_ptr<QTemporaryDir> folder, const QString& pdfPath, const QString& title,
                           const QString& queue, const QString& messageTitle, QString* error) {
    // The print system's own command: it sends the file to the queue (which
    // keeps its own copy) and ends once the job is queued.
    auto* job = new PrintJob(std::move(folder), title, messageTitle);
    if (!job->start({QStringLiteral("-d"), queue, QStringLiteral("-t"), title, QStringLiteral("--"), pdfPath},
                    error)) {
        delete job;
        return PrintResult::Failed;
    }
    return PrintResult::Printed;
}

PrintResult printPdfFile(std::unique_ptr<QTemporaryDir> folder, const QString& pdfPath, const QString& title,
                         const QString& printerName, const QString& messageTitle, QString* error) {
    const QString queue = queueFor(printerName);
    if (queue.isEmpty()) return PrintResult::NoPrinter;
    return submitPrintJob(std::move(folder), pdfPath, title, queue, messageTitle, error);
}

PrintResult print(const PagedReport& report, const QString& printerName, const QString& messageTitle,
                  QString* error) {
    const Document& head = report.head();
    return printThroughPdf(head.title.isEmpty() ? head.name : head.title, printerName, messageTitle, error,
                           [&report](const QString& pdf, QString* why) { return report.writePdf(pdf, why); });
}

PrintResult print(const Document& doc, const QString& printerName, const QString& messageTitle, QString* error) {
    return printThroughPdf(doc.title.isEmpty() ? doc.name : doc.title, printerName, messageTitle, error,
                           [&doc](const QString& pdf, QString* why) { return writePdf(doc, pdf, why); });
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

QSize PageView::fitRoom() const {
    // The viewport as it is without scroll bars, less the vertical bar's
    // width: a fit that counted on the bar's presence would change the
    // page's height, and with it whether the bar is needed, and so fit
    // again without end (A4 landscape at 1024x768 shows and hides the bar
    // forever). With its space always kept, the fit depends on the window's
    // size alone; no horizontal bar is needed, the page being no wider
    // than the room.
    const int bar = verticalScrollBar()->sizeHint().width();
    return maximumViewportSize() - QSize(bar + 2 * kGap, 2 * kGap);
}

void PageView::fitToView() {
    const QSize room = fitRoom();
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

// ------------------------------------------------------------------ PDF writes

namespace {

// Writes not let go of yet (on the GUI thread only).
int& pdfWritesAlive() {
    static int writes = 0;
    return writes;
}

// Hands the memory glibc keeps for later allocations back to the system in
// a later turn, once what a preview or a write held has been let go: a book
// of a busy year leaves a hundred megabytes or more of freed blocks behind.
void trimFreedMemoryLater() {
#ifdef __GLIBC__
    QTimer::singleShot(0, qApp, [] { malloc_trim(0); });
#endif
}

}  // namespace

PdfWrite::PdfWrite() {
    ++pdfWritesAlive();
}

PdfWrite::~PdfWrite() {
    --pdfWritesAlive();
}

int PdfWrite::running() {
    return pdfWritesAlive();
}

// The write is kept by the threads' registry until the thread has ended and
// by the turn that tells ended: whoever lets go of it last does so on the
// GUI thread.
std::shared_ptr<PdfWrite> writeKeptPagesPdfInBackground(std::shared_ptr<const PagedReport> report,
                                                        const QString& path, const QString& usersFile,
                                                        std::function<void(PdfWrite&)> ended,
                                                        std::unique_ptr<QTemporaryDir> folder) {
    ensureFonts();
    auto write = std::make_shared<PdfWrite>();
    write->report = std::move(report);
    write->path = path;
    write->folder = std::move(folder);
    PdfWrite* w = write.get();
    const auto work = [w] { w->written = w->report->writeKeptPagesPdf(w->path, &w->error, &w->cancel); };
    auto thread = std::make_unique<platform::threads::Thread>(work);
    // No thread to be had: written here, the outcome told in a later turn all the same.
    if (!thread->started()) work();
    // Nobody joins it: the threads' registry does once it has ended, and
    // then tells ended; the program's exit waits for the file.
    platform::threads::letEnd(std::move(thread),
                              {.kept = write,
                               .then =
                                   [write, ended = std::move(ended)] {
                                       if (ended) ended(*write);
                                       // The report and its pages may go with the write
                                       // (a preview closed meanwhile, a book's print).
                                       trimFreedMemoryLater();
                                   },
                               .stop = std::shared_ptr<std::atomic<bool>>(write, &write->cancel),
                               .usersFile = usersFile});
    return write;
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
    waitingActions_ << action("actionPrint", QStringLiteral("印刷"),
                              QStringLiteral("表示中のレポートを印刷します。"), &Preview::printPages);
    waitingActions_ << action("actionSaveAsPdf", QStringLiteral("PDFで保存"),
                              QStringLiteral("表示中のレポートをPDFファイルに保存します。"),
                              &Preview::askAndSaveAsPdf);
    bar->addSeparator();
    action("actionFirstPage", QStringLiteral("|<"), QStringLiteral("最初のページ"), [this] { view_->showPage(0); })
        ->setShortcuts({QKeySequence(Qt::Key_Home), QKeySequence(Qt::CTRL | Qt::Key_Home)});
    action("actionPreviousPage", QStringLiteral("<"), QStringLiteral("前のページ"),
           [this] { view_->showPage(view_->currentPage() - 1); });
    pageBox_ = new QSpinBox(bar);
    pageBox_->setObjectName(QStringLiteral("pageNumber"));
    pageBox_->setAccessibleName(QStringLiteral("ページ"));
    pageBox_->setKeyboardTracking(false);
    // The box and the counter keep their widths for the largest page count,
    // so that the buttons after them stay where they are while a book's
    // pages are counted (" / … " to " / 38282 ").
    constexpr int kMostPages = 999999;
    pageBox_->setRange(1, kMostPages);
    pageBox_->setFixedWidth(pageBox_->sizeHint().width());
    bar->addWidget(pageBox_);
    pageCount_ = new QLabel(bar);
    pageCount_->setObjectName(QStringLiteral("pageCount"));
    pageCount_->setFixedWidth(
        pageCount_->fontMetrics().horizontalAdvance(QStringLiteral(" / %1 ").arg(kMostPages)) +
        2 * pageCount_->margin());
    bar->addWidget(pageCount_);
    pagesAdded();
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int page) { view_->showPage(page - 1); });
    action("actionNextPage", QStringLiteral(">"), QStringLiteral("次のページ"),
           [this] { view_->showPage(view_->currentPage() + 1); });
    QAction* last = action("actionLastPage", QStringLiteral(">|"), QStringLiteral("最後のページ"),
                           [this] { whenComplete([this] { view_->showPage(report_->pageCount() - 1); }); });
    last->setShortcuts({QKeySequence(Qt::Key_End), QKeySequence(Qt::CTRL | Qt::Key_End)});
    waitingActions_ << last;
    bar->addSeparator();
    action("fitWidthAction", QStringLiteral("幅に合わせる"), QStringLiteral("ページの幅を画面に合わせます。"),
           [this] { view_->setFit(PageView::Fit::Width); });
    action("fitPageAction", QStringLiteral("ページ全体"), QStringLiteral("ページ全体を画面に表示します。"),
           [this] { view_->setFit(PageView::Fit::Page); });
    // Ctrl with + (with or without Shift, and on the keypad) and with -.
    action("zoomInAction", QStringLiteral("拡大"), QStringLiteral("拡大します。"), [this] { view_->zoom(1); })
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
                        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus),
                        QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus)});
    action("zoomOutAction", QStringLiteral("縮小"), QStringLiteral("縮小します。"), [this] { view_->zoom(-1); })
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Minus),
                        QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus)});
    bar->addSeparator();
    status_ = new QLabel(bar);
    status_->setObjectName(QStringLiteral("previewStatus"));
    status_->setMinimumWidth(status_->fontMetrics().horizontalAdvance(QStringLiteral("ページ作成中... 00000")));
    bar->addWidget(status_);
    connect(view_, &PageView::currentPageChanged, this, &Preview::pageShown);
    view_->setFocus();
}

Preview::~Preview() {
    previews().removeAll(this);
    // The PDF being written is given up: its thread stops at the next page
    // and removes the file, with nothing waiting for it here.
    if (writing_) {
        writing_->cancel.store(true, std::memory_order_relaxed);
    }
    // What the preview held (its pages' file and caches, the book its work
    // read) goes with its children and the last holder of the report; then
    // the freed memory goes back to the system.
    trimFreedMemoryLater();
}

QList<Preview*> Preview::openPreviews() {
    return previews();
}

int Preview::pdfWritesRunning() {
    return PdfWrite::running();
}

void Preview::writePdfInBackground(const QString& path, const QString& status, const QString& usersFile,
                                   std::function<void(PdfWrite&)> done,
                                   std::unique_ptr<QTemporaryDir> folder) {
    actionStatus_ = status;
    showStatus();
    for (QAction* a : waitingActions_.mid(0, 2)) a->setEnabled(false);
    writing_ = writeKeptPagesPdfInBackground(
        report_, path, usersFile,
        [preview = QPointer<Preview>(this), done = std::move(done)](PdfWrite& write) {
            if (preview) preview->pdfWriteEnded(write, done);
        },
        std::move(folder));
}

void Preview::pdfWriteEnded(PdfWrite& write, const std::function<void(PdfWrite&)>& done) {
    if (writing_.get() != &write) return;
    writing_.reset();
    actionStatus_.clear();
    showStatus();
    for (QAction* a : waitingActions_.mid(0, 2)) a->setEnabled(true);
    // A file the program's exit gave up has been named there already.
    if (write.cancel.load(std::memory_order_relaxed)) return;
    if (done) done(write);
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

void Preview::setCompletedLater(bool later) {
    completedLater_ = later;
    if (!later) runWaiting();
}

void Preview::whenComplete(std::function<void()> action, const QString& status) {
    if (waiting_) return;
    if (report_->complete() || !completedLater_) {
        // The press says what it does from the start, also while the
        // report is completed here.
        if (!report_->complete()) {
            actionStatus_ = status;
            showStatus();
        }
        QPointer<Preview> alive(this);
        if (completeReport()) action();
        if (alive) actionDone();
        return;
    }
    waiting_ = std::move(action);
    actionStatus_ = status;
    showStatus();
    for (QAction* a : std::as_const(waitingActions_)) a->setEnabled(false);
}

void Preview::runWaiting() {
    if (!waiting_) return;
    for (QAction* a : std::as_const(waitingActions_)) a->setEnabled(true);
    // In a turn of its own, not inside the work that completed the report.
    QTimer::singleShot(0, this, [this, action = std::move(waiting_)] {
        QPointer<Preview> alive(this);
        if (completeReport()) action();
        if (alive) actionDone();
    });
    waiting_ = nullptr;
}

// A press's action has run: its status stays only while its file is written.
void Preview::actionDone() {
    if (writing_ || waiting_) return;
    actionStatus_.clear();
    showStatus();
}

bool Preview::completeReport() {
    if (report_->complete()) return true;
    QPointer<Preview> alive(this);
    const bool done = completer_ && completer_();
    return done && alive && report_->complete();
}

void Preview::setStatus(const QString& text) {
    workStatus_ = text;
    showStatus();
}

// What a press does (waiting for the report, writing its file) stands over
// what the report's work says.
void Preview::showStatus() {
    const QString& text = actionStatus_.isEmpty() ? workStatus_ : actionStatus_;
    if (status_->text() == text) return;
    status_->setText(text);
    if (status_->isVisible()) status_->repaint();
}

QString Preview::status() const {
    return status_->text();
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
    if (writing_) return;
    whenComplete([this] { printComplete(); }, kPrintStatus);
}

void Preview::printComplete() {
    if (writing_) return;
    const QString queue = queueFor(options_.printerName);
    if (queue.isEmpty()) {
        MsgBox::show(options_.messageTitle, noPrinterMessage());
        return;
    }
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid()) {
        MsgBox::show(options_.messageTitle, printFailedMessage(TemporaryFolderFailureText(*folder)),
                     MsgIcon::Warning);
        return;
    }
    const QString pdf = folder->filePath(QStringLiteral("report.pdf"));
    const Document& head = report_->head();
    const QString title = head.title.isEmpty() ? head.name : head.title;
    writePdfInBackground(
        pdf, kPrintStatus, title + QStringLiteral("（印刷）"),
        [this, title, queue](PdfWrite& write) {
            QString why = write.error;
            // The file's folder goes with the print job once it is handed over.
            if (!write.written || submitPrintJob(std::move(write.folder), write.path, title, queue,
                                                 options_.messageTitle, &why) != PrintResult::Printed) {
                MsgBox::show(options_.messageTitle, printFailedMessage(why), MsgIcon::Warning);
            }
        },
        std::move(folder));
}

void Preview::askAndSaveAsPdf() {
    if (writing_) return;
    // The whole book before the file's name is asked for.
    whenComplete([this] { saveCompleteAsPdf(); }, kSaveStatus);
}

void Preview::saveCompleteAsPdf() {
    if (writing_) return;
    const Document& head = report_->head();
    const QString suggested = (head.title.isEmpty() ? head.name : head.title) + QStringLiteral(".pdf");
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("PDFで保存"), suggested,
                                                QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty() || writing_) return;
    if (QFileInfo(path).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) != 0) {
        path += QStringLiteral(".pdf");
    }
    writePdfInBackground(
        path, kSaveStatus, QDir::toNativeSeparators(path),
        [this](PdfWrite& write) {
            if (!write.written) {
                MsgBox::show(options_.messageTitle,
                             QStringLiteral("PDFファイルの保存中にエラーが発生しました。\n") + write.error,
                             MsgIcon::Warning);
            }
        });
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
