#include "app/frmOpenscr.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "kernel/edition.h"
#include "kernel/globals.h"

frmOpenscr::frmOpenscr(QWidget* parent) : platform::Form(parent) {
    setObjectName(QStringLiteral("frmOpenscr"));
    setWindowTitle(gstrSoftName);

    QFont titleFont = font();
    titleFont.setPointSize(titleFont.pointSize() * 2);
    titleFont.setBold(true);
    // The title in two labels: the back one, offset a little, is its shadow.
    lblTitalBack = new QLabel(this);
    lblTitalBack->setFont(titleFont);
    lblTitalBack->setStyleSheet(QStringLiteral("color: gray;"));
    // The margins shift the shadow's text 3 pixels right and down from the front label in the
    // shared grid cell.
    lblTitalBack->setContentsMargins(3, 3, 0, 0);
    lblTitalBack->setAccessibleName(QString());
    lblTital = new QLabel(this);
    lblTital->setFont(titleFont);

    Label2 = new QLabel(QStringLiteral("ただいま起動中です。しばらくお待ちください"), this);
    Progress = new QProgressBar(this);
    Progress->setRange(0, 100);
    Progress->setValue(0);
    Progress->setAccessibleName(QStringLiteral("起動の進み具合"));
    Status = new QLabel(this);
    Status->setAccessibleName(QStringLiteral("起動中の作業"));
    lblCopyright = new QLabel(QStringLiteral("このソフトウェアは著作権法により保護されています。"
                                             "無断で複製・配布することを禁じます。"),
                              this);
    lblCopyright->setWordWrap(true);

    auto* title = new QGridLayout;
    title->addWidget(lblTitalBack, 0, 0);
    // Same cell as the shadow; the front label was created later, so it is painted on top.
    title->addWidget(lblTital, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(title);
    layout->addWidget(Label2);
    layout->addWidget(Progress);
    layout->addWidget(Status);
    layout->addWidget(lblCopyright);
    // The width is fixed at 440; the height follows the layout's size hint.
    resize(440, sizeHint().height());
}

void frmOpenscr::setProgress(int value, const QString& status) {
    // QProgressBar ignores values outside the 0–100 range set above.
    Progress->setValue(value);
    Status->setText(status);
}

void frmOpenscr::Form_Load() {
    const QString title =
        IsAutoAccountingEdition() ? QStringLiteral("自動会計ソフト「Pennox」") : QStringLiteral("Ralvek");
    lblTital->setText(title);
    // Both labels take the same text, or the shadow would not match the title.
    lblTitalBack->setText(title);
    setLoaded(true);
}

// Only the program closes the opening screen; the user's close is refused.
void frmOpenscr::closeEvent(QCloseEvent* event) {
    // Spontaneous closes come from the window system; a close() call made by the program is not
    // spontaneous.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    platform::Form::closeEvent(event);
}
