/*
 * Builds the frame shared by the monthly statement screens and runs a subclass's build for preview
 * or print. The constructor lays out the widgets and connects each button to its slot. Form_Load
 * sizes and titles the window, writes the screen's name to gstrCallForm and fills the month combo
 * through fillMonthList, and it marks the screen loaded only when that read succeeds. Both 表示(R)
 * and 印刷(P) go through print_data. print_data packs the chosen month into a StatementMonth for
 * build() and calls PrintAccessReport only when build() returns true. The state the load shares
 * with the later clicks is the combo's item data, which holds each month's INYM.
 */
#include "gui/statements/StatementScreen.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "kernel/session.h"
#include "gui/common/reportprinter.h"
#include "gui/common/screenparts.h"
#include "kernel/globals.h"
#include "kernel/values.h"
#include "ledger/core/context.h"
#include "ledger/core/period.h"
#include "platform/msgbox.h"

namespace {

// Shared by Form_Load for both failures of fillMonthList: no current period, or a failed
// T_DAY_INPUT query.
void showLoadError() {
    platform::MsgBox::show(gstrSoftName,
                           QStringLiteral("日付入力用マスタのアクセス中にエラーが発生した(Form_Load)。"),
                           platform::MsgIcon::Warning);
}

}  // namespace

StatementScreen::StatementScreen(StatementScreenText text, QWidget* parent)
    : platform::Form(parent), text_(std::move(text)) {
    setWindowTitle(text_.caption);

    lblTitle = TitleLabel(text_.caption, this);

    lblSetumei = new QLabel(QStringLiteral("対象となる年月を指定して下さい。"), this);

    lblTaisyoNenTuki = new QLabel(QStringLiteral("対象年月"), this);
    cmbTaisyoNenTuki = new QComboBox(this);
    cmbTaisyoNenTuki->setObjectName(QStringLiteral("cmbTaisyoNenTuki"));
    cmbTaisyoNenTuki->setEditable(false);
    // Reserves room for ten characters so the month labels are not squeezed when the combo is
    // empty before load.
    cmbTaisyoNenTuki->setMinimumContentsLength(10);
    lblTaisyoNenTuki->setBuddy(cmbTaisyoNenTuki);

    cmdHyouji = new QPushButton(QStringLiteral("表示(R)"), this);
    cmdHyouji->setObjectName(QStringLiteral("cmdHyouji"));
    cmdHyouji->setToolTip(text_.tipHyouji);
    cmdInsatu = new QPushButton(QStringLiteral("印刷(P)"), this);
    cmdInsatu->setObjectName(QStringLiteral("cmdInsatu"));
    cmdInsatu->setToolTip(text_.tipInsatu);
    cmdBack = new QPushButton(QStringLiteral("もどる(X)"), this);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdBack->setToolTip(text_.tipBack);
    cmdQuestion = new QPushButton(this);
    cmdQuestion->setObjectName(QStringLiteral("cmdQuestion"));
    cmdQuestion->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    cmdQuestion->setToolTip(QStringLiteral("ヘルプを表示します。"));
    cmdQuestion->setAccessibleName(QStringLiteral("ヘルプ"));

    auto* month = new QHBoxLayout;
    month->addWidget(lblTaisyoNenTuki);
    month->addWidget(cmbTaisyoNenTuki, 1);

    lblMessage = ProgressLabel(QString(), this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdHyouji);
    buttons->addWidget(cmdInsatu);
    buttons->addWidget(cmdBack);
    buttons->addStretch(1);
    buttons->addWidget(cmdQuestion);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(14);
    layout->addWidget(lblTitle);
    layout->addWidget(lblSetumei);
    layout->addLayout(month);
    layout->addWidget(lblMessage);
    layout->addLayout(buttons);

    // Tab runs from the month combo through the three action buttons to help, in the order they
    // appear on screen.
    setTabOrder(cmbTaisyoNenTuki, cmdHyouji);
    setTabOrder(cmdHyouji, cmdInsatu);
    setTabOrder(cmdInsatu, cmdBack);
    setTabOrder(cmdBack, cmdQuestion);

    connect(cmdHyouji, &QPushButton::clicked, this, &StatementScreen::cmdHyouji_Click);
    connect(cmdInsatu, &QPushButton::clicked, this, &StatementScreen::cmdInsatu_Click);
    connect(cmdBack, &QPushButton::clicked, this, &StatementScreen::cmdBack_Click);
    connect(cmdQuestion, &QPushButton::clicked, this, &StatementScreen::cmdQuestion_Click);
}

StatementScreen::~StatementScreen() = default;

QString StatementScreen::helpText() const {
    const QString crlf = QStringLiteral("\r\n");
    return text_.helpFirstLine + crlf + text_.paperLine + crlf +
           QStringLiteral("対象となる年月のボタンを押下すると一覧が表示されます。");
}

void StatementScreen::Form_Load() {
    adjustSize();
    // The window keeps its natural height but is at least 420 pixels wide.
    resize(std::max(width(), 420), height());
    centre();
    // Starts out not loaded, so a failed month read below leaves the screen in that state.
    setLoaded(false);
    setWindowTitle(platform::Form::caption(text_.caption, TheSession().companyName(), TheSession().nendo()));
    // The screen is named here before the month list is read, so it stays named even when the load
    // fails.
    gstrCallForm = text_.formName;
    if (!fillMonthList()) {
        showLoadError();
        return;
    }
    setLoaded(true);
}

// The months of T_DAY_INPUT up to the closing month: a month "yyyy/mm" after
// KIMATU "yyyy/mm/dd" (compared as text) ends the list, the closing month
// itself is in it. Each entry shows the month's label and keeps its month.
bool StatementScreen::fillMonthList() {
    cmbTaisyoNenTuki->clear();
    const PeriodRead period = CurrentPeriod(CurrentLedgerContext());
    // With no current period there is no closing month to stop at, so the load fails before any
    // query runs.
    if (!period.period) return false;
    const QString kimatu = period.period->kimatu;
    const auto months = gcnKaikei->query(
        QStringLiteral("SELECT INYM, OUTYM FROM T_DAY_INPUT WHERE CID = ? ORDER BY INYM"), {TheSession().cid()});
    if (!months) return false;
    for (const platform::Row& r : *months) {
        // The early break is correct only because the query orders rows by INYM. For example, with
        // KIMATU "2024/03/31", the month "2024/03" is a prefix of it and sorts lower, so it is
        // kept; "2024/04" sorts higher and ends the loop.
        if (r.text("INYM") > kimatu) break;
        // The entry shows OUTYM as its text and carries INYM as its item data, which print_data
        // later reads back.
        cmbTaisyoNenTuki->addItem(r.text("OUTYM"), r.text("INYM"));
    }
    // Leaves nothing chosen after a load, so a click with no choice falls through to the closing
    // month in print_data.
    cmbTaisyoNenTuki->setCurrentIndex(-1);
    return true;
}

void StatementScreen::print_data(int mode) {
    const int count = cmbTaisyoNenTuki->count();
    // An empty list means the load found no months or never filled the combo, so no build is
    // attempted.
    if (count == 0) {
        platform::MsgBox::show(gstrSoftName,
                               QStringLiteral("データアクセス中にエラーが発生しました(print_data)。"),
                               platform::MsgIcon::Warning);
        return;
    }
    // No month chosen: the closing month, shown as chosen from now on.
    if (cmbTaisyoNenTuki->currentIndex() < 0 || Trim(cmbTaisyoNenTuki->currentText()).isEmpty())
        cmbTaisyoNenTuki->setCurrentIndex(count - 1);
    StatementMonth month;
    // firstYM is always the first and earliest INYM in the list, so the build covers the months
    // from the list's start up to chosenYM.
    month.firstYM = cmbTaisyoNenTuki->itemData(0).toString();
    month.chosenYM = cmbTaisyoNenTuki->currentData().toString();
    month.label = cmbTaisyoNenTuki->currentText();
    // The busy label lives until print_data returns, so it stays visible through both the build
    // and the report hand-over.
    ShownWhileBusy busy(lblMessage, text_.caption + (mode == kReportPreview ? QStringLiteral("作成中！！")
                                                                          : QStringLiteral("印刷中！！")));
    // A failed build has already shown its own message, so nothing more is shown here.
    if (build(month)) PrintAccessReport(text_.reportName, mode);
}

void StatementScreen::cmdHyouji_Click() {
    print_data(kReportPreview);
}

void StatementScreen::cmdInsatu_Click() {
    print_data(kReportPrint);
}

void StatementScreen::cmdBack_Click() {
    unload();
}

void StatementScreen::cmdQuestion_Click() {
    platform::MsgBox::show(QStringLiteral("会計ソフト"), helpText(), platform::MsgIcon::Information);
}
