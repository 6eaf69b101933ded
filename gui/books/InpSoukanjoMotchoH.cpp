/*
 * Shows the lines of the ledger's last build in a locked, read-only grid and lets the user open
 * one line's day in the daily entry. The constructor lays out the title, period and account
 * labels, a seven-column grid and three buttons. Form_Load sets the captions from the context and
 * calls fillLines, which reads LedgerViewRows and fills the grid. cmdSyusei_Click sets
 * mReloadOnReturn before it opens the daily entry. The next Form_Activate clears that flag, runs
 * context_.rebuild, refills the grid and puts the cursor back on the same row.
 */
#include "gui/books/InpSoukanjoMotchoH.h"

#include <algorithm>
#include <utility>

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "gui/common/outcomeboxes.h"
#include "kernel/session.h"
#include "gui/common/gridhelpers.h"
#include "gui/entry/DailyEntryOpener.h"
#include "kernel/dberror.h"
#include "kernel/globals.h"
#include "kernel/values.h"
#include "ledger/books/ledgerbooks.h"
#include "ledger/core/context.h"
#include "platform/hourglass.h"
#include "platform/msgbox.h"
#include "platform/spreadgrid.h"

namespace {

// Serves as the object name and as the caller name handed to ShowDailyEntryOnRange.
const QString kFormName = QStringLiteral("InpSoukanjoMotchoH");

}  // namespace

InpSoukanjoMotchoH::InpSoukanjoMotchoH(LedgerViewerContext context, QWidget* parent)
    : platform::Form(parent), context_(std::move(context)) {
    setObjectName(kFormName);
    // The title also becomes the grid's accessible name.
    const QString title =
        context_.subsidiary ? QStringLiteral("総勘定補助元帳表示") : QStringLiteral("総勘定元帳表示");
    setWindowTitle(title);

    lbltitle = new QLabel(title, this);
    QFont titleFont = lbltitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    lbltitle->setFont(titleFont);
    Label2 = new QLabel(QStringLiteral("期間："), this);
    lblKikan = new QLabel(this);
    lblKoumoku = new QLabel(this);
    Label2->setBuddy(lblKikan);

    spdSS = new platform::SpreadGrid(this);
    spdSS->setAccessibleName(title);
    // The columns are date, voucher number, account, description, debit, credit and a hidden
    // column 7 holding the line's sub-account.
    spdSS->setMaxCols(7);
    spdSS->setMaxRows(kDesignRows);
    const QStringList headers = {QStringLiteral("日　　付"), QStringLiteral("伝票No."),
                                 context_.subsidiary ? QStringLiteral("勘定科目／相手科目")
                                                     : QStringLiteral("相手科目　／　補助"),
                                 QStringLiteral("摘　　　　　要"), QStringLiteral("借　　方"),
                                 QStringLiteral("貸　　方"), QString()};
    // Row 0 is the header row, and columns count from 1, so column c takes headers[c - 1].
    for (int c = 1; c <= 7; ++c) spdSS->setText(0, c, headers[c - 1]);
    platform::NumberFormat amounts;
    // Columns 5 and 6 accept amounts from -999,999,999,999 to 999,999,999,999 yen.
    amounts.min = Currency::fromYen(-999999999999LL);
    amounts.max = Currency::fromYen(999999999999LL);
    for (int c : {5, 6}) {
        spdSS->setColumnType(c, platform::SpreadGrid::ColumnType::Number);
        spdSS->setNumberFormat(c, amounts);
    }
    spdSS->setColumnHidden(7, true);
    const int widths[] = {90, 64, 200, 220, 110, 110};
    for (int c = 1; c <= 6; ++c) spdSS->setColumnWidth(c, widths[c - 1]);
    // The description (column 4; the view counts from 0) takes what room the
    // grid has beside the other columns: wider on a large screen, narrower on
    // a small one, where the amounts would otherwise be pushed out of sight.
    spdSS->view()->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);

    cmdSyusei = new QPushButton(QStringLiteral("修 正"), this);
    cmdSyusei->setObjectName(QStringLiteral("cmdSyusei"));
    cmdSyusei->setToolTip(QStringLiteral("データを修正します。"));
    cmdBack = new QPushButton(QStringLiteral("もどる"), this);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdBack->setToolTip(QStringLiteral("前の画面へ戻ります。"));
    cmdQuestion = new QPushButton(this);
    cmdQuestion->setObjectName(QStringLiteral("cmdQuestion"));
    cmdQuestion->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    cmdQuestion->setToolTip(QStringLiteral("ヘルプを表示します。"));
    cmdQuestion->setAccessibleName(QStringLiteral("ヘルプ"));

    auto* head = new QHBoxLayout;
    head->addWidget(Label2);
    head->addWidget(lblKikan);
    head->addSpacing(24);
    head->addWidget(lblKoumoku, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSyusei);
    buttons->addWidget(cmdBack);
    buttons->addStretch(1);
    buttons->addWidget(cmdQuestion);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbltitle);
    layout->addLayout(head);
    layout->addWidget(spdSS, 1);
    layout->addLayout(buttons);
    resize(sizeWithinScreen({900, 560}));

    connect(cmdSyusei, &QPushButton::clicked, this, &InpSoukanjoMotchoH::cmdSyusei_Click);
    connect(cmdBack, &QPushButton::clicked, this, &InpSoukanjoMotchoH::cmdBack_Click);
    connect(cmdQuestion, &QPushButton::clicked, this, &InpSoukanjoMotchoH::cmdQuestion_Click);
    connect(spdSS, &platform::SpreadGrid::leaveCell, this, &InpSoukanjoMotchoH::spdSS_LeaveCell);
    // The buttons' captions carry no letter; E and X press them all the same.
    setLetterKey(QLatin1Char('E'), [this] { cmdSyusei_Click(); });
    setLetterKey(QLatin1Char('X'), [this] { cmdBack_Click(); });
}

InpSoukanjoMotchoH::~InpSoukanjoMotchoH() = default;

void InpSoukanjoMotchoH::Form_Load() {
    centre();
    // The form counts as loaded only after fillLines succeeds; on failure it stays unloaded.
    setLoaded(false);
    if (context_.subsidiary)
        setWindowTitle(QStringLiteral("総勘定補助元帳表示"));
    else
        setWindowTitle(platform::Form::caption(QStringLiteral("総勘定元帳表示"), TheSession().companyName(), TheSession().nendo()));
    lblKoumoku->setText(context_.account);
    lblKikan->setText(context_.fromMonth + QStringLiteral("度 ～ ") + context_.toMonth + QStringLiteral("度"));

    if (!fillLines()) return;
    setLoaded(true);
}

// Fills the grid from the ledger's work table.
bool InpSoukanjoMotchoH::fillLines() {
    // The outcomes are shown before success is checked, so their messages appear even when the
    // read fails.
    const Result<std::vector<LedgerViewRow>> rows =
        LedgerViewRows(CurrentLedgerContext(), context_.subsidiary);
    ShowOutcome(rows.outcomes);
    if (!rows) {
        // Without a connection, a generic error {1, 1, empty} is reported instead of the last
        // database error.
        ShowDbErrorNumber(gcnKaikei ? gcnKaikei->lastError() : platform::DbError{1, 1, QString()},
                          QStringLiteral("Form_Load"));
        return false;
    }
    spdSS->setRedraw(false);
    // The whole old grid is cleared, so a rebuild with fewer lines leaves no stale rows behind.
    ClearSpreadBlock(*spdSS, 1, spdSS->maxRows(), 1, spdSS->maxCols());
    // The grid keeps at least kDesignRows rows. For example, 5 lines give 18 rows, 13 of them
    // blank, and 40 lines give 40 rows.
    spdSS->setMaxRows(std::max<int>(kDesignRows, int(rows->size())));
    int r = 0;
    for (const LedgerViewRow& line : *rows) {
        ++r;
        spdSS->setText(r, 1, line.date);
        spdSS->setText(r, 2, line.denno);
        spdSS->setText(r, 3, line.account);
        spdSS->setText(r, 4, line.tekiyo);
        spdSS->setAmount(r, 5, line.debit);
        spdSS->setAmount(r, 6, line.credit);
        spdSS->setText(r, 7, line.subAccount);
        // In the subsidiary ledger, the first line's sub-account is the label's starting text.
        if (r == 1 && context_.subsidiary) lblKoumoku->setText(line.subAccount);
    }
    // Every cell is locked, the blank padding rows included.
    LockSpreadBlock(*spdSS, 1, spdSS->maxRows(), 1, spdSS->maxCols(), true);
    spdSS->setRedraw(true);
    return true;
}

void InpSoukanjoMotchoH::Form_Activate() {
    // Each activation puts the opening ledger screen's name back into gstrCallForm.
    gstrCallForm = context_.callForm;
    // Back from the daily entry: what it stored shows, on the row the user was on.
    if (!std::exchange(mReloadOnReturn, false) || !context_.rebuild) return;
    // The position is saved now because fillLines clears the grid.
    const int row = spdSS->activeRow();
    const int col = spdSS->activeCol();
    bool built = false;
    {
        platform::Hourglass busy;
        built = context_.rebuild();
    }
    if (!built || !fillLines()) return;
    // Since the grid keeps at least 18 rows, any row up to 18 can always be restored. The column
    // is raised to at least 1.
    if (row >= 1 && row <= spdSS->maxRows()) spdSS->setActiveCell(row, std::max(col, 1));
}

void InpSoukanjoMotchoH::spdSS_LeaveCell(int row, int, int newRow, int, bool&) {
    // The label follows the hidden sub-account only when the cursor moves to a different data row.
    if (context_.subsidiary && newRow != row && newRow >= 1) lblKoumoku->setText(spdSS->text(newRow, 7));
}

void InpSoukanjoMotchoH::cmdSyusei_Click() {
    const int row = spdSS->activeRow();
    // With no active row, the date is empty and the warning below is shown.
    const QString date = row >= 1 ? Trim(spdSS->text(row, 1)) : QString();
    if (date.isEmpty()) {
        platform::MsgBox::show(gstrSoftName, QStringLiteral("選択された行にはデータがありません。"),
                               platform::MsgIcon::Warning);
        return;
    }
    platform::Hourglass busy;
    // An empty optional means the query failed. An empty code means no voucher exists for that
    // date and number.
    const auto code = LedgerVoucherCode(CurrentLedgerContext(), date, spdSS->text(row, 2));
    if (!code || code->isEmpty()) {
        // The hourglass is dropped before the message box appears.
        busy.restore();
        const platform::DbError error =
            code ? platform::DbError{1, 1, QStringLiteral("該当日付の伝票は存在しません。")}
                 : (gcnKaikei ? gcnKaikei->lastError() : platform::DbError{1, 1, QString()});
        ShowDbErrorNumber(error, QStringLiteral("cmdsyusei_Click"), QStringLiteral(" "));
        return;
    }
    busy.restore();
    // The flag must be set before the daily entry opens, so that returning here reloads the grid.
    mReloadOnReturn = true;
    // The same voucher code is passed as both ends of the range, so exactly one voucher opens.
    ShowDailyEntryOnRange(this, kFormName, *code, *code);
}

void InpSoukanjoMotchoH::cmdBack_Click() {
    unload();
}

void InpSoukanjoMotchoH::cmdQuestion_Click() {
    const QString crlf = QStringLiteral("\r\n");
    platform::MsgBox::show(QStringLiteral("会計ソフト"),
                           QStringLiteral("元帳データを変更する場合には、") + crlf +
                               QStringLiteral("変更したい日付を１つ選択し、") + crlf +
                               QStringLiteral("修正ボタンを入力します。"),
                           platform::MsgIcon::Warning);
}
