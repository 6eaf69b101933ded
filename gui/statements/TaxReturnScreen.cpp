/*
 * Lays out the tax-return frame around the blue-return special deduction area and runs a
 * subclass's build for preview or print. The constructor creates eight ImNumber boxes and three
 * options. It arranges them in a grid: ⑥ and ⑦, then one ⑧/⑨ pair under each option, in the order
 * opt1, opt3, opt2. setCaseCaptions writes the limit amounts into the option texts and notes. It
 * runs first for today's year and again in Form_Load for the year in which the fiscal period ends.
 * print_data sends only box ⑥ to build, together with chosenCase, and writes all eight computed
 * values back before calling PrintAccessReport.
 */
#include "gui/statements/TaxReturnScreen.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "kernel/session.h"
#include "gui/common/reportprinter.h"
#include "gui/common/screenparts.h"
#include "kernel/globals.h"
#include "kernel/values.h"
#include "ledger/core/context.h"
#include "ledger/core/period.h"
#include "platform/clock.h"
#include "platform/connection.h"
#include "platform/imnumber.h"
#include "platform/msgbox.h"

TaxReturnScreen::TaxReturnScreen(TaxReturnScreenText text, QWidget* parent)
    : platform::Form(parent), text_(std::move(text)) {
    setWindowTitle(text_.caption);

    lblTitle = TitleLabel(text_.caption, this);

    lblReadMe = new QLabel(this);
    lblReadMe->setObjectName(QStringLiteral("lblReadMe"));
    lblReadMe->setWordWrap(true);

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

    // Each amount box is a right-aligned ImNumber at least 150 pixels wide, owned by the screen.
    const auto box = [this](const QString& name) {
        auto* b = new platform::ImNumber(this);
        b->setObjectName(name);
        b->setMinimumWidth(150);
        b->setAlignment(Qt::AlignRight);
        return b;
    };
    // Box numbers do not follow screen order. 1 and 2 are ⑥ and ⑦. 3 and 4 belong to opt1, 7 and 8
    // to opt3, and 5 and 6 to opt2.
    txtKingaku1 = box(QStringLiteral("txtKingaku1"));
    txtKingaku2 = box(QStringLiteral("txtKingaku2"));
    txtKingaku3 = box(QStringLiteral("txtKingaku3"));
    txtKingaku4 = box(QStringLiteral("txtKingaku4"));
    txtKingaku5 = box(QStringLiteral("txtKingaku5"));
    txtKingaku6 = box(QStringLiteral("txtKingaku6"));
    txtKingaku7 = box(QStringLiteral("txtKingaku7"));
    txtKingaku8 = box(QStringLiteral("txtKingaku8"));
    opt1 = new QRadioButton(this);
    opt1->setObjectName(QStringLiteral("opt1"));
    opt3 = new QRadioButton(this);
    opt3->setObjectName(QStringLiteral("opt3"));
    opt2 = new QRadioButton(QStringLiteral("上記以外の場合"), this);
    opt2->setObjectName(QStringLiteral("opt2"));
    // The electronic case is preselected, so chosenCase returns Electronic until the user picks
    // another option.
    opt1->setChecked(true);

    // The deduction area: mark, label, the label's note beside it, box. The
    // long labels of ⑥ and ⑦ also take the notes' column, and every note is
    // laid out on lines of its own, so that each caption is read whole on
    // one line per line break in an 800x600 screen.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    int row = 0;
    auto* head = new QLabel(QStringLiteral("金　　　　額"), this);
    head->setAlignment(Qt::AlignCenter);
    grid->addWidget(head, row++, 3);
    // Puts the mark in column 0, the label in column 1, the note in column 2 and the box in column
    // 3. A note label is created when a note is given or noteOut asks for one. This is how each ⑨
    // row gets an empty note label for setCaseCaptions to fill later; without one, the label spans
    // columns 1 and 2.
    const auto line = [&](const QString& mark, const QString& label, const QString& note, platform::ImNumber* b,
                          QLabel** labelOut = nullptr, QLabel** noteOut = nullptr) {
        auto* m = new QLabel(mark, this);
        auto* l = new QLabel(label, this);
        if (labelOut) *labelOut = l;
        l->setBuddy(b);
        // Each ⑧ row passes an empty label, so its box is named only "⑧" here until
        // setCaseCaptions renames it.
        b->setAccessibleName(mark + label);
        grid->addWidget(m, row, 0);
        if (noteOut || !note.isEmpty()) {
            auto* n = new QLabel(note, this);
            QFont small = n->font();
            // Notes are drawn at 85% of the default point size.
            small.setPointSizeF(small.pointSizeF() * 0.85);
            n->setFont(small);
            grid->addWidget(l, row, 1);
            grid->addWidget(n, row, 2);
            if (noteOut) *noteOut = n;
        } else {
            grid->addWidget(l, row, 1, 1, 2);
        }
        grid->addWidget(b, row, 3);
        ++row;
    };
    const QString realEstateNote = QStringLiteral("(不動産所得から差し引かれる\n青色申告特別控除額です)");
    line(QStringLiteral("⑥"), QStringLiteral(" 本年分の不動産所得の金額（青色申告特別控除を差し引く前の金額)"), QString(),
         txtKingaku1);
    line(QStringLiteral("⑦"), text_.incomeLabel, QString(), txtKingaku2);
    const QString deductionLabel = QStringLiteral("青　色　申　告　特　別　控　除　額");
    // Each option sits alone on a row spanning all four columns, above the ⑧/⑨ pair it governs.
    grid->addWidget(opt1, row++, 0, 1, 4);
    line(QStringLiteral("⑧"), QString(), realEstateNote, txtKingaku3, &lblLimit1_);
    line(QStringLiteral("⑨"), deductionLabel, QString(), txtKingaku4, nullptr, &lblNote1_);
    grid->addWidget(opt3, row++, 0, 1, 4);
    line(QStringLiteral("⑧"), QString(), realEstateNote, txtKingaku7, &lblLimit3_);
    line(QStringLiteral("⑨"), deductionLabel, QString(), txtKingaku8, nullptr, &lblNote3_);
    grid->addWidget(opt2, row++, 0, 1, 4);
    line(QStringLiteral("⑧"), QString(), realEstateNote, txtKingaku5, &lblLimit2_);
    line(QStringLiteral("⑨"), deductionLabel, QString(), txtKingaku6, nullptr, &lblNote2_);
    // This call must come after every lblLimit and lblNote label exists, because setCaseCaptions
    // writes to all six. Today's year serves only until Form_Load knows the return year.
    setCaseCaptions(platform::Clock::today().year());
    // Column 1, which holds the labels, takes any extra width, so the boxes stay at the right
    // edge.
    grid->setColumnStretch(1, 1);

    lblMessage = ProgressLabel(QString(), this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdHyouji);
    buttons->addWidget(cmdInsatu);
    buttons->addWidget(cmdBack);
    buttons->addStretch(1);
    buttons->addWidget(cmdQuestion);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(lblTitle);
    layout->addWidget(lblReadMe);
    layout->addLayout(grid);
    layout->addWidget(lblMessage);
    layout->addLayout(buttons);

    setTabOrder(cmdHyouji, cmdInsatu);
    setTabOrder(cmdInsatu, cmdBack);
    setTabOrder(cmdBack, txtKingaku1);
    setTabOrder(txtKingaku1, txtKingaku2);
    setTabOrder(txtKingaku2, txtKingaku3);
    setTabOrder(txtKingaku3, txtKingaku4);
    setTabOrder(txtKingaku4, txtKingaku7);
    setTabOrder(txtKingaku7, txtKingaku8);
    setTabOrder(txtKingaku8, txtKingaku5);
    setTabOrder(txtKingaku5, txtKingaku6);
    // Tab goes through the buttons first, then the boxes in screen order (3, 4, 7, 8, 5, 6), and
    // then the options.
    setTabOrder(txtKingaku6, opt1);
    setTabOrder(opt1, opt3);
    setTabOrder(opt3, opt2);
    setTabOrder(opt2, cmdQuestion);

    connect(cmdHyouji, &QPushButton::clicked, this, &TaxReturnScreen::cmdHyouji_Click);
    connect(cmdInsatu, &QPushButton::clicked, this, &TaxReturnScreen::cmdInsatu_Click);
    connect(cmdBack, &QPushButton::clicked, this, &TaxReturnScreen::cmdBack_Click);
    connect(cmdQuestion, &QPushButton::clicked, this, &TaxReturnScreen::cmdQuestion_Click);
}

TaxReturnScreen::~TaxReturnScreen() = default;

void TaxReturnScreen::setCaseCaptions(int returnYear) {
    // 650000 -> "65万円"
    const auto man = [&](DeductionCase which) {
        return QStringLiteral("%1万円").arg(DeductionLimit(which, returnYear).yen() / 10000);
    };
    // The three limits map to opt1, opt3 and the other case, in that order. opt2 keeps the fixed
    // text from the constructor and gets only its ⑧ and ⑨ notes.
    const QString e = man(DeductionCase::Electronic), p = man(DeductionCase::Paper), o = man(DeductionCase::Other);
    opt1->setText(QStringLiteral("%1の青色申告特別控除 を受ける場合(電子申告又は電子帳簿保存)").arg(e));
    opt3->setText(QStringLiteral("%1の青色申告特別控除 を受ける場合(書面で提出)").arg(p));
    const auto limitText = [](const QString& m) { return QStringLiteral("%1と⑥のいずれか少ない方の金額").arg(m); };
    const auto noteText = [](const QString& m) { return QStringLiteral("「%1-⑧」と⑦の\nいずれか少ない方の金額").arg(m); };
    lblLimit1_->setText(limitText(e));
    lblLimit3_->setText(limitText(p));
    lblLimit2_->setText(limitText(o));
    lblNote1_->setText(noteText(e));
    lblNote3_->setText(noteText(p));
    lblNote2_->setText(noteText(o));
    // Replaces the bare "⑧" names set by the line lambda, because each ⑧ label's text exists only
    // after the lines above. The ⑨ boxes keep their mark plus the fixed deduction label.
    txtKingaku3->setAccessibleName(QStringLiteral("⑧") + lblLimit1_->text());
    txtKingaku7->setAccessibleName(QStringLiteral("⑧") + lblLimit3_->text());
    txtKingaku5->setAccessibleName(QStringLiteral("⑧") + lblLimit2_->text());
}

DeductionCase TaxReturnScreen::chosenCase() const {
    // Options with the same parent are auto-exclusive in Qt, so at most one is checked; when
    // neither opt3 nor opt2 is checked, the case is Electronic.
    if (opt3->isChecked()) return DeductionCase::Paper;
    if (opt2->isChecked()) return DeductionCase::Other;
    return DeductionCase::Electronic;
}

QString TaxReturnScreen::helpText() const {
    const QString crlf = QStringLiteral("\r\n");
    return text_.helpFirstLine + crlf + QStringLiteral("サイズはＡ４版(横)で印刷されます。") + crlf +
           QStringLiteral("対象となる年月のボタンを押下すると一覧が表示されます。");
}

void TaxReturnScreen::Form_Load() {
    // Unlike the monthly screens, this load has no failure path, and the screen is always marked
    // loaded at the end.
    setWindowTitle(platform::Form::caption(text_.caption, TheSession().companyName(), TheSession().nendo()));
    const QString crlf = QStringLiteral("\r\n");
    lblReadMe->setText(text_.readMeLead + crlf + crlf +
                       QStringLiteral("一部の業種の方には対応していない場合があります。"));
    // Sized and centred once the guidance is in place.
    adjustSize();
    centre();
    gstrCallForm = text_.formName;
    // The limits of the year of the return: the year the fiscal period ends in.
    const PeriodRead period = CurrentPeriod(CurrentLedgerContext());
    // Without a period, the captions keep the limits of today's year set in the constructor.
    if (period.period) {
        // For a KIMATU of "2024/12/31", left(4) gives "2024" and the year is 2024. A non-numeric
        // prefix converts to 0, which the guard skips.
        const int year = period.period->kimatu.left(4).toInt();
        if (year > 0) setCaseCaptions(year);
    }
    setLoaded(true);
}

void TaxReturnScreen::print_data(int mode) {
    // The busy label is shown for the whole function, through the build and the report hand-over.
    ShownWhileBusy busy(lblMessage, text_.caption + (mode == kReportPreview ? QStringLiteral("作成中！！")
                                                                          : QStringLiteral("印刷中！！")));
    DeductionBoxes boxes;
    // Only ⑥ is user input. An empty box is sent as 0, and the other fields are left for the build
    // to compute.
    boxes.k1 = txtKingaku1->valueOrZero();
    const bool built = build(boxes, chosenCase());
    // After a failed build the boxes keep what they showed before the click, because build returns
    // false without filling them.
    if (built) {
        txtKingaku1->setValue(boxes.k1);
        txtKingaku2->setValue(boxes.k2);
        txtKingaku3->setValue(boxes.k3);
        txtKingaku4->setValue(boxes.k4);
        txtKingaku5->setValue(boxes.k5);
        txtKingaku6->setValue(boxes.k6);
        txtKingaku7->setValue(boxes.k7);
        txtKingaku8->setValue(boxes.k8);
    }
    // The boxes are refreshed before the report is handed over, so the screen shows the same
    // values the build computed.
    if (built) PrintAccessReport(text_.reportName, mode);
}

void TaxReturnScreen::cmdHyouji_Click() {
    print_data(kReportPreview);
}

void TaxReturnScreen::cmdInsatu_Click() {
    print_data(kReportPrint);
}

void TaxReturnScreen::cmdBack_Click() {
    unload();
}

void TaxReturnScreen::cmdQuestion_Click() {
    platform::MsgBox::show(QStringLiteral("会計ソフト"), helpText(), platform::MsgIcon::Information);
}
