/*
 * Builds the "月別収支内訳書" screen. Two month lists bound the range, and Form_Load fills them from
 * LoadTukisyusiSetup. 表示 and 印刷 both go through print_data, which runs input_check, builds the
 * data with BuildTukibetu and passes R_TUKISYUSI to PrintAccessReport in the chosen mode. All of
 * this runs within the press's own call, and the progress caption stands until print_data returns.
 */
#include "gui/books/prtTukibetu.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "gui/common/outcomeboxes.h"
#include "kernel/session.h"
#include "gui/common/reportprinter.h"
#include "gui/common/screenparts.h"
#include "kernel/globals.h"
#include "kernel/values.h"
#include "ledger/books/tukisyusi.h"
#include "ledger/core/context.h"
#include "platform/msgbox.h"

namespace {

const QString kTukibetuCaption = QStringLiteral("月別収支内訳書");

// Every warning on this screen uses gstrSoftName as its title and the warning icon.
void warnTukibetu(const QString& text) {
    platform::MsgBox::show(gstrSoftName, text, platform::MsgIcon::Warning);
}

}  // namespace

// The layout matches the journal screen but has no 修正 button; the lists stay empty until
// Form_Load.
prtTukibetu::prtTukibetu(QWidget* parent) : platform::Form(parent) {
    setObjectName(QStringLiteral("prtTukibetu"));
    setWindowTitle(kTukibetuCaption);

    Label1 = TitleLabel(kTukibetuCaption, this);

    Label4 = new QLabel(QStringLiteral("対象年月・対象科目名の範囲を指定して下さい。"), this);
    Label8 = new QLabel(QStringLiteral("対象年月"), this);
    cmbTaisyoNenTuki1 = RangeEndList(this, "cmbTaisyoNenTuki1", QStringLiteral("対象年月（開始）"));
    Label7 = new QLabel(QStringLiteral("～"), this);
    cmbTaisyoNenTuki2 = RangeEndList(this, "cmbTaisyoNenTuki2", QStringLiteral("対象年月（終了）"));
    Label8->setBuddy(cmbTaisyoNenTuki1);
    Label7->setBuddy(cmbTaisyoNenTuki2);

    cmdHyouji =
        NamedButton(this, "cmdHyouji", QStringLiteral("表示(R)"), QStringLiteral("月別収支内訳書を確認します。"));
    cmdInsatu =
        NamedButton(this, "cmdInsatu", QStringLiteral("印刷(P)"), QStringLiteral("月別収支内訳書を印刷します。"));
    cmdBack = NamedButton(this, "cmdBack", QStringLiteral("もどる(X)"), QStringLiteral("前の画面にもどります。"));
    cmdQuestion = NamedButton(this, "cmdQuestion", QString(), QStringLiteral("ヘルプを表示します。"));
    cmdQuestion->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    cmdQuestion->setAccessibleName(QStringLiteral("ヘルプ"));

    auto* range = new QHBoxLayout;
    range->addWidget(Label8);
    range->addWidget(cmbTaisyoNenTuki1, 1);
    range->addWidget(Label7);
    range->addWidget(cmbTaisyoNenTuki2, 1);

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
    layout->addWidget(Label1);
    layout->addWidget(Label4);
    layout->addLayout(range);
    layout->addWidget(lblMessage);
    layout->addLayout(buttons);

    setTabOrder(cmbTaisyoNenTuki1, cmbTaisyoNenTuki2);
    setTabOrder(cmbTaisyoNenTuki2, cmdHyouji);
    setTabOrder(cmdHyouji, cmdInsatu);
    setTabOrder(cmdInsatu, cmdBack);
    setTabOrder(cmdBack, cmdQuestion);

    connect(cmdHyouji, &QPushButton::clicked, this, &prtTukibetu::cmdHyouji_Click);
    connect(cmdInsatu, &QPushButton::clicked, this, &prtTukibetu::cmdInsatu_Click);
    connect(cmdBack, &QPushButton::clicked, this, &prtTukibetu::cmdBack_Click);
    connect(cmdQuestion, &QPushButton::clicked, this, &prtTukibetu::cmdQuestion_Click);
}

prtTukibetu::~prtTukibetu() = default;

QString prtTukibetu::helpText() {
    return QStringLiteral(
        "月別収支内訳書を印字します。\r\n"
        "サイズはＡ４版(横)で印刷されます。\r\n"
        "対象となる年月のボタンを押下すると一覧が表示されます。");
}

void prtTukibetu::Form_Load() {
    adjustSize();
    resize(std::max(width(), 460), height());
    centre();
    setLoaded(false);
    // gstrCallForm records this screen as the caller before anything is loaded.
    gstrCallForm = QStringLiteral("prtTukibetu");
    cmbTaisyoNenTuki1->clear();
    cmbTaisyoNenTuki2->clear();
    const auto setup = LoadTukisyusiSetup(CurrentLedgerContext());
    // When the setup cannot be read, the title goes without the era label and the lists stay empty
    // with setLoaded false. Every later press then stops at "該当データがありません。".
    if (!setup) {
        setWindowTitle(platform::Form::caption(kTukibetuCaption, TheSession().companyName()));
        warnTukibetu(QStringLiteral("日付入力用マスタのアクセス中にエラーが発生した(Form_Load)。"));
        return;
    }
    setWindowTitle(platform::Form::caption(kTukibetuCaption, TheSession().companyName(), setup->eraLabel));
    for (const TukisyusiMonth& m : setup->months) {
        // The label is shown, while the ym value kept as data is what input_check compares and
        // print_data passes on.
        cmbTaisyoNenTuki1->addItem(m.label, m.ym);
        cmbTaisyoNenTuki2->addItem(m.label, m.ym);
    }
    // Index -1 leaves nothing chosen; input_check later picks the first month for the start and
    // the last for the end.
    cmbTaisyoNenTuki1->setCurrentIndex(-1);
    cmbTaisyoNenTuki2->setCurrentIndex(-1);
    setLoaded(true);
}

// Checking only the start list's count is enough because both lists are filled together. With 12
// months, a start at index 3 and no end chosen, the end becomes index 11, and the two ym strings
// are compared next.
bool prtTukibetu::input_check() {
    // No month to choose from: nothing failed, there is just nothing to show.
    if (cmbTaisyoNenTuki1->count() == 0) {
        warnTukibetu(QStringLiteral("該当データがありません。"));
        return false;
    }
    if (cmbTaisyoNenTuki1->currentIndex() < 0 || Trim(cmbTaisyoNenTuki1->currentText()).isEmpty())
        cmbTaisyoNenTuki1->setCurrentIndex(0);
    if (cmbTaisyoNenTuki2->currentIndex() < 0 || Trim(cmbTaisyoNenTuki2->currentText()).isEmpty())
        cmbTaisyoNenTuki2->setCurrentIndex(cmbTaisyoNenTuki2->count() - 1);
    // The months are compared as ym strings in text order. Equal months pass, so a single month is
    // a valid range.
    if (cmbTaisyoNenTuki1->currentData().toString() > cmbTaisyoNenTuki2->currentData().toString()) {
        warnTukibetu(QStringLiteral("対象年月の指定が間違っています。\r\nもう一度選択しなおしてください。"));
        return false;
    }
    return true;
}

void prtTukibetu::print_data(int mode) {
    if (!input_check()) return;
    // The caption is shown only after the check passes, so a failed check leaves the message line
    // untouched.
    ShownWhileBusy busy(lblMessage, kTukibetuCaption + (mode == kReportPreview ? QStringLiteral("作成中！！")
                                                                       : QStringLiteral("印刷中！！")));
    TukisyusiRange range;
    // firstYM is always the list's first month, whatever start was chosen.
    range.firstYM = cmbTaisyoNenTuki1->itemData(0).toString();
    range.fromYM = cmbTaisyoNenTuki1->currentData().toString();
    range.toYM = cmbTaisyoNenTuki2->currentData().toString();
    const Result<Done> built = BuildTukibetu(CurrentLedgerContext(), range);
    // The build's outcomes are shown even when it succeeds; the report runs only when the build
    // result holds.
    ShowOutcome(built.outcomes);
    if (built) PrintAccessReport(QStringLiteral("R_TUKISYUSI"), mode);
}

void prtTukibetu::cmdHyouji_Click() {
    print_data(kReportPreview);
}

void prtTukibetu::cmdInsatu_Click() {
    print_data(kReportPrint);
}

void prtTukibetu::cmdBack_Click() {
    // unload() closes the screen; the menu that opened it is shown again.
    unload();
}

void prtTukibetu::cmdQuestion_Click() {
    // The help box uses its own fixed title rather than gstrSoftName.
    platform::MsgBox::show(QStringLiteral("会計ソフト"), helpText(), platform::MsgIcon::Information);
}
