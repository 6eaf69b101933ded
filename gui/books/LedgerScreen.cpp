/*
 * Lets the user pick a month range and an account range for the general or the subsidiary ledger;
 * text_ supplies the captions and decides which build runs. Form_Load fills the month lists and
 * the account lists and leaves nothing chosen. check_range fills any empty choice and rejects
 * reversed ranges, and range() turns the choices into a LedgerRange. print_data runs both preview
 * and print without blocking the screen; the optionals waiting_ and building_ block a second
 * press. A successful preview or print enables データ表示, which builds the book and opens
 * InpSoukanjoMotchoH with a rebuild closure for that same range.
 */
#include "gui/books/LedgerScreen.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <optional>

#include "gui/common/outcomeboxes.h"
#include "kernel/session.h"
#include "gui/common/reportprinter.h"
#include "gui/common/screenparts.h"
#include "gui/books/InpSoukanjoMotchoH.h"
#include "kernel/dberror.h"
#include "kernel/globals.h"
#include "kernel/values.h"
#include "ledger/core/context.h"
#include "ledger/core/printwork.h"
#include "platform/hourglass.h"
#include "platform/msgbox.h"

namespace {

// The list is non-editable, so the user can only pick one of the loaded entries.
QComboBox* newList(const QString& name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(false);
    box->setMinimumContentsLength(14);
    return box;
}

void warn(const QString& text) {
    platform::MsgBox::show(gstrSoftName, text, platform::MsgIcon::Warning);
}

void showNoData() {
    warn(QStringLiteral("該当データがありません。"));
}

// An empty choice takes the entry at index.
void chooseWhenEmpty(QComboBox* box, int index) {
    // An empty list is left alone. Otherwise, no choice or a blank text selects the given index.
    if (box->count() > 0 && (box->currentIndex() < 0 || Trim(box->currentText()).isEmpty()))
        box->setCurrentIndex(index);
}

}  // namespace

LedgerScreen::LedgerScreen(LedgerScreenText text, QWidget* parent)
    : platform::Form(parent), text_(std::move(text)) {
    // formName also becomes gstrCallForm at load and the viewer's callForm.
    setObjectName(text_.formName);
    setWindowTitle(text_.caption);

    Label1 = TitleLabel(text_.caption, this);
    Label4 = new QLabel(QStringLiteral("対象年月・対象科目名の範囲を指定して下さい。"), this);

    Label8 = new QLabel(QStringLiteral("対象年月"), this);
    cmbTaisyoNenTuki1 = newList(QStringLiteral("cmbTaisyoNenTuki1"), this);
    Label7 = new QLabel(QStringLiteral("～"), this);
    cmbTaisyoNenTuki2 = newList(QStringLiteral("cmbTaisyoNenTuki2"), this);
    Label8->setBuddy(cmbTaisyoNenTuki1);
    cmbTaisyoNenTuki2->setAccessibleName(QStringLiteral("対象年月（終わり）"));

    Label5 = new QLabel(QStringLiteral("対象科目名"), this);
    cmbTaisyoKamoku1 = newList(QStringLiteral("cmbTaisyoKamoku1"), this);
    Label6 = new QLabel(QStringLiteral("～"), this);
    cmbTaisyoKamoku2 = newList(QStringLiteral("cmbTaisyoKamoku2"), this);
    Label5->setBuddy(cmbTaisyoKamoku1);
    cmbTaisyoKamoku2->setAccessibleName(QStringLiteral("対象科目名（終わり）"));

    const QString what = QStringLiteral("総勘定元帳");
    cmdHyouji = new QPushButton(QStringLiteral("表示(R)"), this);
    cmdHyouji->setObjectName(QStringLiteral("cmdHyouji"));
    cmdHyouji->setToolTip(what + QStringLiteral("を確認します。"));
    cmdInsatu = new QPushButton(QStringLiteral("印刷(P)"), this);
    cmdInsatu->setObjectName(QStringLiteral("cmdInsatu"));
    cmdInsatu->setToolTip(what + QStringLiteral("を印刷します。"));
    cmdDataHyoji = new QPushButton(QStringLiteral("データ表示(D)"), this);
    cmdDataHyoji->setObjectName(QStringLiteral("cmdDataHyoji"));
    cmdDataHyoji->setToolTip(QStringLiteral("データを表示します。"));
    // The button stays disabled until a preview opens or a print completes.
    cmdDataHyoji->setEnabled(false);
    cmdBack = new QPushButton(QStringLiteral("もどる(X)"), this);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdBack->setToolTip(QStringLiteral("前の画面へ戻ります。"));
    cmdQuestion = new QPushButton(this);
    cmdQuestion->setObjectName(QStringLiteral("cmdQuestion"));
    cmdQuestion->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    cmdQuestion->setToolTip(QStringLiteral("ヘルプを表示します。"));
    cmdQuestion->setAccessibleName(QStringLiteral("ヘルプ"));
    Command1 = new QPushButton(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    Command1->setToolTip(QStringLiteral("注意事項です。"));
    Command1->setAccessibleName(QStringLiteral("注意事項"));

    auto* ranges = new QGridLayout;
    ranges->addWidget(Label8, 0, 0);
    ranges->addWidget(cmbTaisyoNenTuki1, 0, 1);
    ranges->addWidget(Label7, 0, 2);
    ranges->addWidget(cmbTaisyoNenTuki2, 0, 3);
    ranges->addWidget(Label5, 1, 0);
    ranges->addWidget(cmbTaisyoKamoku1, 1, 1);
    ranges->addWidget(Label6, 1, 2);
    ranges->addWidget(cmbTaisyoKamoku2, 1, 3);
    ranges->setColumnStretch(1, 1);
    ranges->setColumnStretch(3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdHyouji);
    buttons->addWidget(cmdInsatu);
    buttons->addWidget(cmdDataHyoji);
    buttons->addWidget(cmdBack);
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(cmdQuestion);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(14);
    layout->addWidget(Label1);
    layout->addWidget(Label4);
    layout->addLayout(ranges);
    lblMessage = ProgressLabel(QString(), this);
    layout->addWidget(lblMessage);
    layout->addLayout(buttons);

    setTabOrder(cmbTaisyoNenTuki1, cmbTaisyoNenTuki2);
    setTabOrder(cmbTaisyoNenTuki2, cmbTaisyoKamoku1);
    setTabOrder(cmbTaisyoKamoku1, cmbTaisyoKamoku2);
    setTabOrder(cmbTaisyoKamoku2, cmdHyouji);
    setTabOrder(cmdHyouji, cmdInsatu);
    setTabOrder(cmdInsatu, cmdDataHyoji);
    setTabOrder(cmdDataHyoji, cmdBack);
    setTabOrder(cmdBack, Command1);
    setTabOrder(Command1, cmdQuestion);

    connect(cmdHyouji, &QPushButton::clicked, this, &LedgerScreen::cmdHyouji_Click);
    connect(cmdInsatu, &QPushButton::clicked, this, &LedgerScreen::cmdInsatu_Click);
    connect(cmdDataHyoji, &QPushButton::clicked, this, &LedgerScreen::cmdDataHyoji_Click);
    connect(cmdBack, &QPushButton::clicked, this, &LedgerScreen::cmdBack_Click);
    connect(cmdQuestion, &QPushButton::clicked, this, &LedgerScreen::cmdQuestion_Click);
    connect(Command1, &QPushButton::clicked, this, &LedgerScreen::Command1_Click);
    // D works while the button is still disabled.
    setLetterKey(QLatin1Char('D'), [this] { cmdDataHyoji_Click(); });
}

LedgerScreen::~LedgerScreen() = default;

void LedgerScreen::Form_Load() {
    adjustSize();
    // The width is at least 560 pixels, whatever adjustSize gives.
    resize(std::max(width(), 560), height());
    centre();
    setLoaded(false);
    setWindowTitle(platform::Form::caption(text_.caption, TheSession().companyName(), TheSession().nendo()));
    gstrCallForm = text_.formName;
    const auto ctx = CurrentLedgerContext();
    const auto months = LedgerMonths(ctx);
    const auto accounts = LedgerAccounts(ctx);
    // If either list fails, the last database error is shown and the form stays unloaded.
    if (!months || !accounts) {
        ShowDbErrorNumber(gcnKaikei ? gcnKaikei->lastError() : platform::DbError{1, 1, QString()},
                          QStringLiteral("Form_Load"), QStringLiteral(" "));
        return;
    }
    for (QComboBox* box : {cmbTaisyoNenTuki1, cmbTaisyoNenTuki2}) {
        box->clear();
        // Each item keeps its year-month as data, and range() reads that value.
        for (const LedgerMonth& m : *months) box->addItem(m.label, m.ym);
        // Index -1 leaves nothing chosen, so check_range later picks the ends of the list.
        box->setCurrentIndex(-1);
    }
    for (QComboBox* box : {cmbTaisyoKamoku1, cmbTaisyoKamoku2}) {
        box->clear();
        // The account code is stored as data, and check_range compares these codes as integers.
        for (const LedgerAccount& a : *accounts) box->addItem(a.kmcode + QLatin1Char(' ') + a.name, a.kmcode);
        box->setCurrentIndex(-1);
    }
    setLoaded(true);
}

bool LedgerScreen::check_range() {
    // A company without months or accounts has nothing to show.
    if (cmbTaisyoNenTuki1->count() == 0 || cmbTaisyoKamoku1->count() == 0) {
        showNoData();
        return false;
    }
    chooseWhenEmpty(cmbTaisyoNenTuki1, 0);
    // For example, with 12 months and nothing chosen, the range becomes index 0 to index 11.
    chooseWhenEmpty(cmbTaisyoNenTuki2, cmbTaisyoNenTuki2->count() - 1);
    chooseWhenEmpty(cmbTaisyoKamoku1, 0);
    chooseWhenEmpty(cmbTaisyoKamoku2, cmbTaisyoKamoku2->count() - 1);
    // For データ表示 the end account is set to the start account, so the range covers one account.
    if (mblnDataHyoji) cmbTaisyoKamoku2->setCurrentIndex(cmbTaisyoKamoku1->currentIndex());
    const QString again = QStringLiteral("\r\nもう一度選択しなおしてください。");
    // Months are compared by their position in the list, not by their value.
    if (cmbTaisyoNenTuki1->currentIndex() > cmbTaisyoNenTuki2->currentIndex()) {
        warn(QStringLiteral("対象年月の指定が間違っています。") + again);
        return false;
    }
    // Codes are compared as numbers, so "210" to "1100" passes even though a text comparison would
    // reject it. A non-numeric code counts as 0.
    if (cmbTaisyoKamoku1->currentData().toString().toInt() > cmbTaisyoKamoku2->currentData().toString().toInt()) {
        warn(QStringLiteral("勘定科目の指定が間違っています。") + again);
        return false;
    }
    return true;
}

LedgerRange LedgerScreen::range() const {
    LedgerRange r;
    // firstYM is always the first listed month, whatever the user chose.
    r.firstYM = cmbTaisyoNenTuki1->itemData(0).toString();
    r.fromYM = cmbTaisyoNenTuki1->currentData().toString();
    r.toYM = cmbTaisyoNenTuki2->currentData().toString();
    r.fromKm = cmbTaisyoKamoku1->currentData().toString();
    r.toKm = cmbTaisyoKamoku2->currentData().toString();
    return r;
}

bool LedgerScreen::build(const LedgerContext& ctx, const LedgerRange& r) {
    // Outcomes are shown even when the build fails, and only ok() decides the result.
    const Result<Done> built = text_.subsidiary ? PrintMotokanjo(ctx, r) : PrintSokanjo(ctx, r);
    ShowOutcome(built.outcomes);
    return built.ok();
}

void LedgerScreen::print_data(int mode) {
    // While a 表示 or 印刷 builds its book, the screen's actions wait for it.
    if (waiting_ || building_) return;
    const QString caption = mode == kReportPreview ? text_.caption + QStringLiteral("作成中！！")
                                                   : QStringLiteral("印刷データを作成中...");
    // A work table's writer still at work holds the database: the press goes
    // on once it has ended, the screen answering meanwhile.
    if (RetryWhenWorkTablesWritten(this, [this, mode] {
            waiting_.reset();
            print_data(mode);
        })) {
        waiting_.emplace(lblMessage, caption);
        return;
    }
    // Cleared here so check_range keeps the account range the user chose.
    mblnDataHyoji = false;
    if (!check_range()) return;
    // The labels are read now, before any callback runs, while the screen still exists.
    const QString fromLabel = cmbTaisyoNenTuki1->currentText(), toLabel = cmbTaisyoNenTuki2->currentText();
    // The callbacks check this pointer, so they do nothing to a screen that has closed.
    QPointer<LedgerScreen> self(this);
    if (mode == kReportPreview) {
        // The general ledger's preview opens at its first page, read while
        // the screen goes on answering; the subsidiary ledger's once its table
        // is built meanwhile. The caption stands until the preview opens; the
        // rest of the book follows in the preview, with the hourglass.
        building_.emplace(lblMessage, caption);
        const auto opened = [self](LedgerPreviewResult shown) {
            if (!self) return;
            // The caption ends whatever the outcome, but only Shown enables データ表示.
            self->building_.reset();
            if (shown == LedgerPreviewResult::NoRows) showNoData();
            if (shown == LedgerPreviewResult::Shown) self->cmdDataHyoji->setEnabled(true);
        };
        if (text_.subsidiary)
            PreviewSubsidiaryLedger(range(), fromLabel, toLabel, this, opened);
        else
            PreviewGeneralLedger(range(), fromLabel, toLabel, this, opened);
        return;
    }
    // 印刷: the book is built and its pages cut while the screen goes on
    // answering, then its PDF written on a thread and printed; the caption
    // stands until the file is handed to the print system. The print goes
    // on should the screen close meanwhile.
    building_.emplace(lblMessage, caption);
    // The no-data warning appears even if the screen has closed; printEnded runs only while the
    // screen exists.
    PrintLedgerBook(range(), text_.subsidiary, fromLabel, toLabel, [self](BookPrinted printed) {
        if (printed == BookPrinted::NoRows) showNoData();
        if (self) self->printEnded(printed);
    });
}

void LedgerScreen::printEnded(BookPrinted printed) {
    building_.reset();
    if (printed == BookPrinted::Printed) cmdDataHyoji->setEnabled(true);
}

void LedgerScreen::cmdHyouji_Click() {
    print_data(kReportPreview);
}

void LedgerScreen::cmdInsatu_Click() {
    print_data(kReportPrint);
}

void LedgerScreen::cmdDataHyoji_Click() {
    // Only building_ blocks this button, not waiting_.
    if (building_) return;
    // Set so that check_range narrows the range to the first chosen account.
    mblnDataHyoji = true;
    if (!check_range()) return;
    // The hourglass covers the build and lasts until just before the viewer appears.
    platform::Hourglass busy;
    // The viewer lists what this build leaves, for the one account shown.
    if (!build(CurrentLedgerContext(), range())) return;
    LedgerViewerContext context;
    context.subsidiary = text_.subsidiary;
    context.callForm = text_.formName;
    context.account = cmbTaisyoKamoku1->currentText();
    context.fromMonth = cmbTaisyoNenTuki1->currentText();
    context.toMonth = cmbTaisyoNenTuki2->currentText();
    // The viewer builds the same range again when a correction came back.
    context.rebuild = [screen = QPointer<LedgerScreen>(this), r = range()] {
        return screen && screen->build(CurrentLedgerContext(), r);
    };
    // The viewer is created without a parent, and showFrom shows it from this screen.
    auto* viewer = new InpSoukanjoMotchoH(context);
    busy.restore();
    viewer->showFrom(this);
}

void LedgerScreen::cmdBack_Click() {
    unload();
}

void LedgerScreen::cmdQuestion_Click() {
    const QString crlf = QStringLiteral("\r\n");
    platform::MsgBox::show(QStringLiteral("会計ソフト"),
                           QStringLiteral("入力された全ての取引を") + text_.caption +
                               QStringLiteral("として印字します。") + crlf +
                               QStringLiteral("サイズはＡ４版(縦)で印刷されます。") + crlf +
                               QStringLiteral("対象となる年月・科目名のボタンを押下すると各々の一覧が表示されます。"),
                           platform::MsgIcon::Information);
}

void LedgerScreen::Command1_Click() {
    const QString crlf = QStringLiteral("\r\n");
    platform::MsgBox::show(QStringLiteral("会計ソフト"),
                           QStringLiteral("プレビューで見たデータを修正する場合には、") + crlf +
                               QStringLiteral("修正したい科目名を１つ選択し再度プレビューした後で、") + crlf +
                               QStringLiteral("データ表示ボタンを入力します。"),
                           platform::MsgIcon::Warning);
}
