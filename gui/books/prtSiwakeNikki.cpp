/*
 * Builds the journal book screen. Two lists of voucher dates bound the range, and 表示, 印刷 and 修正
 * each go through InputCheck, which fills in an unchosen end and checks the range. Form_Load fills
 * both lists from ListJournalVouchers and keeps each voucher number as the item's data.
 * PrintShiwakeDen sends a preview to PreviewJournalBook and a print to PrintJournalBook. It holds
 * busy_ from the start of a build until that build's callback clears it, and while busy_ is set,
 * building() makes 表示, 印刷 and 修正 return at once. A press that meets a work table's writer still at
 * work is run again once the writer ends.
 */
#include "gui/books/prtSiwakeNikki.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "gui/common/outcomeboxes.h"
#include "gui/common/reportprinter.h"
#include "gui/common/screenparts.h"
#include "gui/entry/DailyEntryOpener.h"
#include "kernel/dberror.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "kernel/values.h"
#include "ledger/core/context.h"
#include "platform/hourglass.h"
#include "platform/msgbox.h"

namespace {

const QString kCaption = QStringLiteral("仕訳日記帳");

}  // namespace

// Only the widgets, layout and signal wiring are set up here; the lists stay empty until Form_Load
// fills them.
prtSiwakeNikki::prtSiwakeNikki(QWidget* parent) : platform::Form(parent) {
    setObjectName(QStringLiteral("prtSiwakeNikki"));
    setWindowTitle(kCaption);

    Label1 = TitleLabel(kCaption, this);

    Label4 = new QLabel(QStringLiteral("対象となる日付の範囲を指定して下さい。"), this);
    Label5 = new QLabel(QStringLiteral("処理日付"), this);
    cmbTaisyoHizuke1 = RangeEndList(this, "cmbTaisyoHizuke1", QStringLiteral("処理日付（開始）"));
    Label6 = new QLabel(QStringLiteral("～"), this);
    cmbTaisyoHizuke2 = RangeEndList(this, "cmbTaisyoHizuke2", QStringLiteral("処理日付（終了）"));
    Label5->setBuddy(cmbTaisyoHizuke1);
    Label6->setBuddy(cmbTaisyoHizuke2);

    cmdHyouji = NamedButton(this, "cmdHyouji", QStringLiteral("表示(R)"), QStringLiteral("仕訳日記帳を確認します。"));
    cmdInsatu = NamedButton(this, "cmdInsatu", QStringLiteral("印刷(P)"), QStringLiteral("仕訳日記帳を印刷します。"));
    cmdSyusei =
        NamedButton(this, "cmdSyusei", QStringLiteral("修正(E)"), QStringLiteral("入力データの修正を行います。"));
    cmdBack = NamedButton(this, "cmdBack", QStringLiteral("もどる(X)"), QStringLiteral("前の画面へ戻ります。"));
    cmdQuestion = NamedButton(this, "cmdQuestion", QString(), QStringLiteral("ヘルプを表示します。"));
    cmdQuestion->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    cmdQuestion->setAccessibleName(QStringLiteral("ヘルプ"));

    auto* range = new QHBoxLayout;
    range->addWidget(Label5);
    range->addWidget(cmbTaisyoHizuke1, 1);
    range->addWidget(Label6);
    range->addWidget(cmbTaisyoHizuke2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdHyouji);
    buttons->addWidget(cmdInsatu);
    buttons->addWidget(cmdSyusei);
    buttons->addWidget(cmdBack);
    buttons->addStretch(1);
    buttons->addWidget(cmdQuestion);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(14);
    layout->addWidget(Label1);
    layout->addWidget(Label4);
    layout->addLayout(range);
    lblMessage = ProgressLabel(QString(), this);
    layout->addWidget(lblMessage);
    layout->addLayout(buttons);

    // Focus runs from the start list to the end list and then across the buttons, as they are laid
    // out, with help last.
    setTabOrder(cmbTaisyoHizuke1, cmbTaisyoHizuke2);
    setTabOrder(cmbTaisyoHizuke2, cmdHyouji);
    setTabOrder(cmdHyouji, cmdInsatu);
    setTabOrder(cmdInsatu, cmdSyusei);
    setTabOrder(cmdSyusei, cmdBack);
    setTabOrder(cmdBack, cmdQuestion);

    connect(cmdHyouji, &QPushButton::clicked, this, &prtSiwakeNikki::cmdHyouji_Click);
    connect(cmdInsatu, &QPushButton::clicked, this, &prtSiwakeNikki::cmdInsatu_Click);
    connect(cmdSyusei, &QPushButton::clicked, this, &prtSiwakeNikki::cmdSyusei_Click);
    connect(cmdBack, &QPushButton::clicked, this, &prtSiwakeNikki::cmdBack_Click);
    connect(cmdQuestion, &QPushButton::clicked, this, &prtSiwakeNikki::cmdQuestion_Click);
}

prtSiwakeNikki::~prtSiwakeNikki() = default;

QString prtSiwakeNikki::helpText() {
    return QStringLiteral(
        "入力された全ての取引を仕訳日記帳として印字します。\r\n"
        "サイズはＡ４版(縦)で印刷されます。\r\n"
        "伝票番号・処理日付ボタンを押下すると各々の一覧が表示されます。");
}

// setLoaded stays false while the lists are rebuilt and is set only after the voucher query
// succeeds. If the query fails, the error is shown and both lists stay empty, so every later
// action stops at InputCheck's "仕訳伝票が存在しません" warning.
void prtSiwakeNikki::Form_Load() {
    adjustSize();
    resize(std::max(width(), 460), height());
    centre();
    setLoaded(false);
    // The title carries the session's company name and fiscal year.
    setWindowTitle(platform::Form::caption(kCaption, TheSession().companyName(), TheSession().nendo()));
    cmbTaisyoHizuke1->clear();
    cmbTaisyoHizuke2->clear();
    const LedgerContext ctx = CurrentLedgerContext();
    const auto vouchers = ListJournalVouchers(ctx);
    if (!vouchers) {
        // When the context has no connection, a default DbError is passed so the error box still
        // shows.
        ShowDbErrorNumber(ctx.cn ? ctx.cn->lastError() : platform::DbError{}, QStringLiteral("Form_Load"),
                          QStringLiteral(" "));
        return;
    }
    for (const JournalVoucher& v : *vouchers) {
        // Both lists get the same entries in the same order, so an index names the same voucher in
        // either list. The text is the voucher date and the data is its number.
        cmbTaisyoHizuke1->addItem(v.denday, v.denno);
        cmbTaisyoHizuke2->addItem(v.denday, v.denno);
    }
    // Index -1 leaves nothing chosen; InputCheck later picks the first voucher for the start and
    // the last one for the end.
    cmbTaisyoHizuke1->setCurrentIndex(-1);
    cmbTaisyoHizuke2->setCurrentIndex(-1);
    setLoaded(true);
}

// Checking only the start list's count is enough because Form_Load fills both lists together. For
// example, with 5 vouchers and nothing chosen, the start becomes index 0 and the end index 4, and
// the lists keep showing those entries as chosen afterwards. A current entry whose text is blank
// also counts as unchosen.
bool prtSiwakeNikki::InputCheck(JournalRange& range) {
    const int count = cmbTaisyoHizuke1->count();
    if (count == 0) {
        platform::MsgBox::show(gstrSoftName, QStringLiteral("仕訳伝票が存在しません"), platform::MsgIcon::Warning);
        return false;
    }
    if (cmbTaisyoHizuke1->currentIndex() < 0 || Trim(cmbTaisyoHizuke1->currentText()).isEmpty())
        cmbTaisyoHizuke1->setCurrentIndex(0);
    if (cmbTaisyoHizuke2->currentIndex() < 0 || Trim(cmbTaisyoHizuke2->currentText()).isEmpty())
        cmbTaisyoHizuke2->setCurrentIndex(cmbTaisyoHizuke2->count() - 1);
    const JournalVoucher from{cmbTaisyoHizuke1->currentText(), cmbTaisyoHizuke1->currentData().toInt()};
    const JournalVoucher to{cmbTaisyoHizuke2->currentText(), cmbTaisyoHizuke2->currentData().toInt()};
    // The from/to pair is turned into the range before checking, so the caller gets the range even
    // when the check fails.
    range = JournalRangeOf(from, to);
    // The check's outcomes are shown whether or not it passes, and ok() alone decides the result.
    const Result<Done> checked = CheckJournalRange(CurrentLedgerContext(), range);
    ShowOutcome(checked.outcomes);
    return checked.ok();
}

// busy_ is set both while a book builds and while a press waits for a writer, so both states block
// the actions.
bool prtSiwakeNikki::building() const {
    return busy_.has_value();
}

void prtSiwakeNikki::PrintShiwakeDen(int mode) {
    // While a 表示 builds its book, the screen's actions wait for it.
    if (building()) return;
    // A work table's writer still at work (one stopped when its preview
    // closed rolls back) holds the database: the range is read once it has
    // ended, the screen answering meanwhile and its caption standing.
    if (RetryWhenWorkTablesWritten(this, [this, mode] {
            // busy_ is cleared before the retry; otherwise the retried call's building() check
            // would see the waiting caption and return without doing anything.
            busy_.reset();
            PrintShiwakeDen(mode);
        })) {
        // The waiting caption matches the mode, so it reads the same as the message the retried
        // build will show.
        busy_.emplace(lblMessage, mode == kReportPreview ? kCaption + QStringLiteral("作成中！！")
                                                         : QStringLiteral("印刷データを作成中..."));
        return;
    }
    JournalRange range;
    if (!InputCheck(range)) return;
    if (mode == kReportPreview) {
        // The book is built while the screen goes on answering; the caption
        // stands until the preview opens, whose status then says how far
        // its pages are.
        busy_.emplace(lblMessage, kCaption + QStringLiteral("作成中！！"));
        // The callback can run after the screen is gone. The QPointer is then null, so busy_ is
        // touched only on a live screen.
        QPointer<prtSiwakeNikki> self(this);
        PreviewJournalBook(range, this, [self](bool) {
            // The bool passed in is ignored: busy_ is cleared however the preview ended, which
            // lets the actions work again.
            if (self) self->busy_.reset();
        });
        return;
    }
    // 印刷: the book is built and its pages cut while the screen goes on
    // answering, then its PDF written on a thread and printed; the message
    // stands until the file is handed to the print system. The print goes
    // on should the screen close meanwhile.
    busy_.emplace(lblMessage, QStringLiteral("印刷データを作成中..."));
    QPointer<prtSiwakeNikki> self(this);
    // The BookPrinted result is not looked at here; its end only clears the message so the screen
    // answers again.
    PrintJournalBook(range, [self](BookPrinted) {
        if (self) self->busy_.reset();
    });
}

void prtSiwakeNikki::cmdHyouji_Click() {
    PrintShiwakeDen(kReportPreview);
}

void prtSiwakeNikki::cmdInsatu_Click() {
    PrintShiwakeDen(kReportPrint);
}

// 修正 waits for a build like the other actions and uses the same checked range, handing over its
// first and last voucher numbers.
void prtSiwakeNikki::cmdSyusei_Click() {
    if (building()) return;
    JournalRange range;
    if (!InputCheck(range)) return;
    // The hourglass lasts only while the daily entry screen is being opened.
    platform::Hourglass busy;
    ShowDailyEntryOnRange(this, QStringLiteral("prtSiwakeNikki"), range.fromVoucher, range.toVoucher);
}

void prtSiwakeNikki::cmdBack_Click() {
    // unload() closes the screen; the menu that opened it is shown again.
    unload();
}

void prtSiwakeNikki::cmdQuestion_Click() {
    // The help box uses its own fixed title rather than gstrSoftName.
    platform::MsgBox::show(QStringLiteral("会計ソフト"), helpText(), platform::MsgIcon::Information);
}
