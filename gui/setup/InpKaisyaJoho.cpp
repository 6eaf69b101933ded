/*
 * Builds and runs the company-information screen. buildControls lays out a grid of text boxes for
 * the company's master data and a side frame for the period, capital and exchange rate, and
 * connectHandlers wires them. Form_Load fixes the mode once: new mode starts blank as an
 * individual and locks the boxes when no further company fits, while edit mode fills the boxes
 * from the stored row and disables the period controls when the store reports them locked. Any
 * edit enables 登録 and 取消; 登録 runs check_input_data, then inserts a row under a fresh id and clears
 * the screen, or updates the current row and renames it in the session list and the settings-menu
 * caption. A file-scope QPointer keeps only one screen registered, and closing a loaded edit-mode
 * screen refreshes the current company and switches the session to its year.
 */
#include "gui/common/outcomeboxes.h"
#include "kernel/session.h"
#include "gui/setup/InpKaisyaJoho.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/common/gridhelpers.h"
#include "gui/common/settingsmenu.h"
#include "kernel/dates.h"
#include "kernel/dberror.h"
#include "kernel/globals.h"
#include "kernel/values.h"
#include "ledger/core/company.h"
#include "ledger/core/context.h"
#include "ledger/core/period.h"
#include "ledger/setup/companyrules.h"
#include "ledger/setup/companystore.h"
#include "platform/clock.h"
#include "platform/hourglass.h"
#include "platform/imdate.h"
#include "platform/imnumber.h"
#include "platform/imtext.h"
#include "platform/msgbox.h"

namespace {

// Month/day holidays, written without a year, that buildControls hands to each of the three date
// boxes through setHolidays.
const QString kHolidays = QStringLiteral("1/1,1/15,2/11,4/29,5/3,5/4,5/5,7/20,9/15,10/10,11/3,11/23,12/23");
// Company id that 削除 refuses: cmdDelete_Click compares the current id with it before asking for
// confirmation.
const QString kHouseholdBook = QStringLiteral("01");

// The one company screen that is open; the company switch may ask for a
// second one while this one deletes a company.
QPointer<InpKaisyaJoho> openScreen;

// Every check message on this screen goes through here, titled with gstrSoftName and shown with a
// warning icon.
void warn(const QString& text) {
    platform::MsgBox::show(gstrSoftName, text, platform::MsgIcon::Warning);
}

// The limit is set in bytes, not characters; the postal, telephone, fax and fiscal-year boxes pass
// false to turn the input method off.
platform::ImText* textBox(QWidget* parent, int maxBytes, bool inputMethod = true) {
    auto* box = new platform::ImText(parent);
    box->setMaxBytes(maxBytes);
    box->setInputMethodOn(inputMethod);
    return box;
}

// Half-width digits and symbols (postal code, telephone, fax). The box keeps
// its own guard, so its byte limit stays and a refused character is named.
void halfWidthDigitsAndSymbols(platform::ImText* box) {
    // The class admits 0-9, the ASCII punctuation runs ! to /, : to @, [ to ` and { to ~, and a
    // space, so letters are refused: "03-1234-5678" passes character by character, while "A" is
    // refused.
    box->setAllowedCharacters(QStringLiteral("[0-9!-/:-@\\[-`{-~ ]"));
}

}  // namespace

// Only the mode is stored here; mNewMode keeps its default of true until Form_Load derives it from
// mMode, so isNewMode reports true before loading.
InpKaisyaJoho::InpKaisyaJoho(CompanyScreenMode mode, QWidget* parent) : platform::Form(parent), mMode(mode) {
    setObjectName(QStringLiteral("InpKaisyaJoho"));
    setWindowTitle(QStringLiteral("会社情報設定"));
    buildControls();
    connectHandlers();
}

InpKaisyaJoho::~InpKaisyaJoho() = default;

// Records the label in mCaptions so that setCaption, captionOf and the show and hide loops in the
// option handlers can find it from the box alone; each box is meant to get one caption.
QLabel* InpKaisyaJoho::captionFor(QWidget* box, const QString& caption) {
    auto* label = new QLabel(caption, this);
    label->setBuddy(box);
    box->setAccessibleName(caption);
    mCaptions.insert(box, label);
    return label;
}

// A box with no recorded caption still has its accessible name changed, so screen readers follow
// the individual/corporation switch.
void InpKaisyaJoho::setCaption(QWidget* box, const QString& caption) {
    if (QLabel* label = mCaptions.value(box)) label->setText(caption);
    box->setAccessibleName(caption);
}

// Returns an empty string for a box that was never given a caption, such as Label4.
QString InpKaisyaJoho::captionOf(const QWidget* box) const {
    const QLabel* label = mCaptions.value(box);
    return label ? label->text() : QString();
}

void InpKaisyaJoho::buildControls() {
    Label1 = new QLabel(QStringLiteral("会社情報設定"), this);
    QFont titleFont = Label1->font();
    // Integer arithmetic: a 9-point font becomes 13 points and a 10-point font becomes 15.
    titleFont.setPointSize(titleFont.pointSize() * 3 / 2);
    titleFont.setBold(true);
    Label1->setFont(titleFont);
    Label2 = new QLabel(QStringLiteral("　ミルト入力に進む前に設定してください。"), this);

    txtKaisyaName = textBox(this, 60);
    txtKaisyaFurigana = textBox(this, 60);
    txtYubin = textBox(this, 8, false);
    halfWidthDigitsAndSymbols(txtYubin);
    txtTodohuken = textBox(this, 10);
    txtJyusho1 = textBox(this, 60);
    txtJyusho2 = textBox(this, 60);
    txtTel = textBox(this, 15, false);
    halfWidthDigitsAndSymbols(txtTel);
    txtFax = textBox(this, 15, false);
    halfWidthDigitsAndSymbols(txtFax);
    txtDaihyoYakusyoku = textBox(this, 40);
    txtDaihyoName = textBox(this, 40);
    txtDaihyoFurigana = textBox(this, 30);
    txtKaisyaName->setReadingBox(txtKaisyaFurigana);
    txtDaihyoName->setReadingBox(txtDaihyoFurigana);

    // The individual/corporation choice sits in a frame of its own, outside Frame4.
    FrameKbn = new QGroupBox(this);
    optKojin = new QRadioButton(QStringLiteral("個人"), FrameKbn);
    optHojin = new QRadioButton(QStringLiteral("法人"), FrameKbn);
    // Checked before connectHandlers, so optKojin_Click does not run here; Form_Load and
    // set_data_to_form call it themselves to set the captions and hide the corporate boxes.
    optKojin->setChecked(true);
    mKbnGroup = new QButtonGroup(this);
    mKbnGroup->addButton(optKojin);
    mKbnGroup->addButton(optHojin);
    auto* kbnLayout = new QHBoxLayout(FrameKbn);
    kbnLayout->addWidget(optKojin);
    kbnLayout->addWidget(optHojin);
    kbnLayout->addStretch();

    Frame4 = new QGroupBox(this);
    txtKaikeiNendo = textBox(Frame4, 2, false);
    txtKaikeiNendo->setAllowedCharacters(QStringLiteral("[0-9]"));
    // The default fiscal term; clear_new_form puts the same value back after a registration or a
    // cancel.
    txtKaikeiNendo->setText(QStringLiteral("1"));
    Label5 = new QLabel(QStringLiteral("期"), Frame4);
    txtSeturituNen = new platform::ImDate(Frame4);
    txtShihonkin = new platform::ImNumber(Frame4);
    // Capital runs from zero to 999,999,999 with no decimals, counted in thousands of yen as the
    // Label4 caption beside it says.
    txtShihonkin->setFormat({Currency(), Currency::fromYen(999'999'999), 0, true});  // "###,###,##0"
    txtShihonkin->setValue(Currency());
    Label4 = new QLabel(QStringLiteral("千円"), Frame4);
    txtKisyubi = new platform::ImDate(Frame4);
    txtKimatubi = new platform::ImDate(Frame4);
    for (platform::ImDate* date : {txtSeturituNen, txtKisyubi, txtKimatubi}) date->setHolidays(kHolidays);
    optTujo = new QRadioButton(QStringLiteral("通常"), Frame4);
    optKichu = new QRadioButton(QStringLiteral("期中"), Frame4);
    optTujo->setChecked(true);
    // Set by hand because the toggled handlers are connected only later, so checking optTujo above
    // does not run optTujo_Click.
    txtKimatubi->setReadOnly(true);  // under 通常 the closing date follows the start
    mPeriodGroup = new QButtonGroup(this);
    mPeriodGroup->addButton(optTujo);
    mPeriodGroup->addButton(optKichu);
    Frame8 = new QGroupBox(QStringLiteral("為替レート入力"), Frame4);
    optRateOff = new QRadioButton(QStringLiteral("しない"), Frame8);
    optRateOn = new QRadioButton(QStringLiteral("する"), Frame8);
    optRateOff->setChecked(true);
    mRateGroup = new QButtonGroup(this);
    mRateGroup->addButton(optRateOff);
    mRateGroup->addButton(optRateOn);
    txtRate = new platform::ImNumber(Frame8);
    txtRate->setFormat(
        {Currency(), Currency::fromText(QStringLiteral("9999.9999")), 4, true});  // "#,###.0000"
    txtRate->setValue(Currency());
    // Matches optRateOff being checked; for the same reason as the closing date, no handler has
    // run yet.
    txtRate->setEnabled(false);
    // Wide enough for the largest rate, also when the window opens narrow.
    txtRate->setMinimumWidth(txtRate->fontMetrics().horizontalAdvance(QStringLiteral("9,999.9999")) + 16);
    cmdQuestion1 = new QPushButton(QStringLiteral("？"), Frame4);
    cmdQuestion1->setToolTip(QStringLiteral("ヘルプを表示します。"));
    cmdQuestion1->setAccessibleName(QStringLiteral("ヘルプ"));

    cmdTouroku = new QPushButton(QStringLiteral("登 録"), this);
    cmdTouroku->setToolTip(QStringLiteral("会社情報を登録します。"));
    cmdCancel = new QPushButton(QStringLiteral("取 消"), this);
    cmdCancel->setToolTip(QStringLiteral("会社情報設定を取り消します。"));
    cmdDelete = new QPushButton(QStringLiteral("削 除"), this);
    cmdDelete->setToolTip(QStringLiteral("会社情報を削除します。"));
    cmdBack = new QPushButton(QStringLiteral("もどる"), this);
    cmdBack->setToolTip(QStringLiteral("前の画面に戻ります。"));

    // The company's own boxes.
    auto* company = new QGridLayout;
    int row = 0;
    // row is captured by reference and advances on each call. A caption goes in column 0 and its
    // box starts in column 1 spanning span columns, so the default span of 3 reaches column 3, the
    // only stretching column, while span-1 boxes keep the width of column 1.
    auto addRow = [&](QWidget* box, const QString& caption, int span = 3) {
        company->addWidget(captionFor(box, caption), row, 0);
        company->addWidget(box, row, 1, 1, span);
        ++row;
    };
    addRow(txtKaisyaName, QStringLiteral("会社名"));
    addRow(txtKaisyaFurigana, QStringLiteral("会社フリガナ"));
    addRow(txtYubin, QStringLiteral("郵便番号"), 1);
    addRow(txtTodohuken, QStringLiteral("都道府県"), 1);
    addRow(txtJyusho1, QStringLiteral("住所１"));
    addRow(txtJyusho2, QStringLiteral("住所２"));
    addRow(txtTel, QStringLiteral("電話番号"), 1);
    addRow(txtFax, QStringLiteral("ＦＡＸ番号"), 1);
    addRow(txtDaihyoYakusyoku, QStringLiteral("代表者役職"));
    addRow(txtDaihyoName, QStringLiteral("代表者名"));
    addRow(txtDaihyoFurigana, QStringLiteral("代表者フリガナ"));
    company->setColumnStretch(3, 1);

    // Frame4: the period, the corporate figures and the rate.
    auto* frame8Layout = new QHBoxLayout(Frame8);
    frame8Layout->addWidget(optRateOff);
    frame8Layout->addWidget(optRateOn);
    frame8Layout->addWidget(captionFor(txtRate, QStringLiteral("レート")));
    frame8Layout->addWidget(txtRate);

    auto* period = new QGridLayout(Frame4);
    period->addWidget(captionFor(txtKaikeiNendo, QStringLiteral("会計年度")), 0, 0);
    auto* nendo = new QHBoxLayout;
    nendo->addWidget(txtKaikeiNendo);
    nendo->addWidget(Label5);
    nendo->addStretch();
    period->addLayout(nendo, 0, 1);
    period->addWidget(captionFor(txtSeturituNen, QStringLiteral("設立年月日")), 1, 0);
    period->addWidget(txtSeturituNen, 1, 1);
    period->addWidget(captionFor(txtShihonkin, QStringLiteral("資本金")), 2, 0);
    auto* capital = new QHBoxLayout;
    capital->addWidget(txtShihonkin);
    capital->addWidget(Label4);
    period->addLayout(capital, 2, 1);
    auto* kind = new QHBoxLayout;
    kind->addWidget(optTujo);
    kind->addWidget(optKichu);
    kind->addStretch();
    kind->addWidget(cmdQuestion1);
    // The kind-of-period row spans both columns of Frame4, with the help button pushed to its
    // right end by the stretch.
    period->addLayout(kind, 3, 0, 1, 2);
    period->addWidget(captionFor(txtKisyubi, QStringLiteral("期首日")), 4, 0);
    period->addWidget(txtKisyubi, 4, 1);
    period->addWidget(captionFor(txtKimatubi, QStringLiteral("期末日")), 5, 0);
    period->addWidget(txtKimatubi, 5, 1);
    period->addWidget(Frame8, 6, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {cmdTouroku, cmdCancel, cmdDelete, cmdBack}) {
        b->setMinimumHeight(32);
        buttons->addWidget(b);
    }

    auto* right = new QVBoxLayout;
    right->addWidget(FrameKbn);
    right->addWidget(Frame4);
    right->addStretch();

    auto* body = new QHBoxLayout;
    // The company grid and the right column share extra width in the ratio 3 to 2.
    body->addLayout(company, 3);
    body->addLayout(right, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // The kind of period comes before the dates, as it stands on the screen:
    // it decides whether the closing date can be typed. The help button stays
    // after the rate, so that Enter through the boxes does not press it.
    setTabOrder(txtShihonkin, optTujo);
    setTabOrder(optTujo, optKichu);
    setTabOrder(optKichu, txtKisyubi);
    setTabOrder(txtKisyubi, txtKimatubi);
    setTabOrder(txtKimatubi, optRateOff);
}

void InpKaisyaJoho::connectHandlers() {
    connect(cmdTouroku, &QPushButton::clicked, this, &InpKaisyaJoho::cmdTouroku_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &InpKaisyaJoho::cmdCancel_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &InpKaisyaJoho::cmdDelete_Click);
    connect(cmdBack, &QPushButton::clicked, this, &InpKaisyaJoho::cmdBack_Click);
    connect(cmdQuestion1, &QPushButton::clicked, this, &InpKaisyaJoho::cmdQuestion1_Click);

    // An option's handler runs when it becomes the chosen one, by the user or by code.
    auto onChosen = [this](QRadioButton* option, void (InpKaisyaJoho::*handler)()) {
        connect(option, &QRadioButton::toggled, this, [this, handler](bool chosen) {
            if (chosen) (this->*handler)();
        });
    };
    onChosen(optHojin, &InpKaisyaJoho::optHojin_Click);
    onChosen(optKojin, &InpKaisyaJoho::optKojin_Click);
    onChosen(optTujo, &InpKaisyaJoho::optTujo_Click);
    onChosen(optKichu, &InpKaisyaJoho::optKichu_Click);
    onChosen(optRateOn, &InpKaisyaJoho::optRateOn_Click);
    onChosen(optRateOff, &InpKaisyaJoho::optRateOff_Click);

    // Any change of the company's boxes makes save and cancel usable; the rate
    // alone does not.
    for (platform::ImText* box :
         {txtKaisyaName, txtKaisyaFurigana, txtDaihyoFurigana, txtDaihyoName, txtDaihyoYakusyoku, txtFax,
          txtJyusho1, txtJyusho2, txtKaikeiNendo, txtTel, txtTodohuken, txtYubin}) {
        // The options enable the buttons through their own handlers, so they are not listed here.
        connect(box, &platform::ImText::change, this, &InpKaisyaJoho::enableSaveButtons);
    }
    for (platform::ImDate* box : {txtKimatubi, txtKisyubi, txtSeturituNen}) {
        connect(box, &platform::ImDate::change, this, &InpKaisyaJoho::enableSaveButtons);
    }
    connect(txtShihonkin, &platform::ImNumber::change, this, &InpKaisyaJoho::enableSaveButtons);

    // Only these two boxes react to losing focus: the start date links the closing date, and the
    // founding date is reformatted.
    connect(txtKisyubi, &platform::ImDate::lostFocus, this, &InpKaisyaJoho::txtKisyubi_LostFocus);
    connect(txtSeturituNen, &platform::ImDate::lostFocus, this, &InpKaisyaJoho::txtSeturituNen_LostFocus);
}

// ---- loading

void InpKaisyaJoho::Form_Load() {
    // Cleared first so that any early return below leaves isLoaded false, and Form_Unload then
    // skips the refresh in unload_form.
    setLoaded(false);
    if (openScreen && openScreen != this) {
        // The company screen is open already (the company switch after a
        // deletion asks for it again): that one goes on, this one closes
        // unseen at its first activation and shows nothing when it does.
        mDuplicate = true;
        // A duplicate is hidden and has its opener cleared; Form_Unload returns at once for it, so
        // openScreen keeps pointing at the first screen.
        setAttribute(Qt::WA_DontShowOnScreen, true);
        setOpener(nullptr);
        openScreen->raise();
        return;
    }
    // Cleared again in Form_Unload; being a QPointer, it also becomes null if this screen is
    // destroyed without unloading.
    openScreen = this;
    centre();
    mNewMode = mMode == CompanyScreenMode::NewCompanies;

    if (mNewMode) {
        Label1->setText(QStringLiteral("会社情報新規登録"));
        // Called directly because optKojin has been checked since construction, so no toggle would
        // run it; it sets the individual captions and hides the corporate boxes.
        optKojin_Click();
        lock_when_full();
        cmdDelete->setEnabled(false);
    } else {
        // On a read failure or a period-lock error the screen stays unloaded, so closing it later
        // does not refresh the session.
        if (!set_data_to_form()) return;
        if (!lock_period()) return;
    }
    // The loading steps above run option handlers that enable the buttons; turning them off last
    // leaves a freshly loaded screen with nothing to save.
    setSaveButtonsEnabled(false);
    setLoaded(true);
}

void InpKaisyaJoho::Form_Activate() {
    // lock_when_full sets the flag when the window is not yet visible; the first activation moves
    // focus to もどる and clears it, so later activations leave focus alone.
    if (mFocusBackWhenShown) {
        mFocusBackWhenShown = false;
        cmdBack->setFocus();
    }
}

// The period can no longer change once a day voucher carries a cash balance.
bool InpKaisyaJoho::lock_period() {
    // A negative value is an access error, zero means the period may change, and any positive
    // value locks it.
    const int locked = PeriodLocked(CurrentLedgerContext());
    if (locked < 0) {
        warn(QStringLiteral("T_SIWAKEデータのアクセス中にエラーが発生しました(Form_Load)。"));
        return false;
    }
    const bool enabled = locked == 0;
    // Both states are written, so a second call after a deletion re-enables these controls when
    // the new current company is not locked.
    for (QWidget* w : std::initializer_list<QWidget*>{txtKisyubi, txtKimatubi, optTujo, optKichu}) {
        w->setEnabled(enabled);
    }
    return true;
}

void InpKaisyaJoho::lock_when_full() {
    // Outcomes are shown whether or not there is room. On failure the company boxes and Frame4
    // with everything inside it are disabled; FrameKbn and the buttons are left as they are.
    const Result<Done> room = kaisha_num_check(CurrentLedgerContext());
    ShowOutcome(room.outcomes);
    if (room) return;
    for (QWidget* w : std::initializer_list<QWidget*>{txtKaisyaName, txtKaisyaFurigana, txtYubin, txtJyusho1,
                                                      txtJyusho2, txtTodohuken, txtFax, txtTel, txtDaihyoName,
                                                      txtDaihyoFurigana, txtDaihyoYakusyoku, Frame4}) {
        w->setEnabled(false);
    }
    if (isVisible()) {
        cmdBack->setFocus();
    } else {
        mFocusBackWhenShown = true;
    }
}

bool InpKaisyaJoho::set_data_to_form() {
    CompanyRecord r;
    const ReadResult read = ReadCompany(CurrentLedgerContext(), r);
    // Missing counts as success and leaves every box as it is, which in edit mode means the
    // construction defaults, or the typed values when reached from 取消.
    if (read == ReadResult::Failed) {
        warn(QStringLiteral("会社情報マスタのアクセス中にエラーが発生した(set_data_to_form)。"));
        return false;
    }
    if (read == ReadResult::Missing) return true;

    txtKaisyaName->setText(r.company);
    txtKaisyaFurigana->setText(r.cfkn);
    txtYubin->setText(r.zip);
    txtTodohuken->setText(r.adrstdhk);
    txtKaikeiNendo->setText(r.nendosu);
    txtJyusho1->setText(r.adrs1);
    txtJyusho2->setText(r.adrs2);
    txtTel->setText(r.tel);
    txtDaihyoFurigana->setText(r.tfkn);
    txtFax->setText(r.fax);
    txtDaihyoName->setText(r.tname);
    txtDaihyoYakusyoku->setText(r.tyaku);

    txtShihonkin->setValue(r.sihon);
    txtSeturituNen->setText(FormatDateString(r.seturitu));
    txtRate->setValue(r.rate);

    // For a year Y taken from the clock, the boxes are offered Y/1/1 and Y/12/31.
    if (TheSession().cid() < FIRST_USER_CID && r.kisyu == PERIOD_NOT_SET) {
        // A preset company whose period was never set: offer this calendar year.
        const int year = platform::Clock::today().year();
        txtKisyubi->setDate(QDate(year, 1, 1));
        txtKimatubi->setDate(QDate(year, 12, 31));
    } else {
        txtKisyubi->setText(FormatDateString(r.kisyu));
        txtKimatubi->setText(FormatDateString(r.kimatu));
    }

    (r.fullYear ? optTujo : optKichu)->setChecked(true);
    // The individual branch calls optKojin_Click directly because optKojin may already be checked,
    // in which case no toggle would fire; optKojin_Click checks it itself as well.
    if (r.corporation) {
        optHojin->setChecked(true);
    } else {
        optKojin_Click();
    }
    if (r.rateOn) {
        // Enabled by hand because optRateOn_Click does not run when optRateOn was already chosen;
        // in the off branch the box stays disabled, as it already was.
        optRateOn->setChecked(true);
        txtRate->setEnabled(true);
    } else {
        optRateOff->setChecked(true);
    }
    return true;
}

// ---- options, captions and change tracking

void InpKaisyaJoho::setSaveButtonsEnabled(bool enabled) {
    cmdTouroku->setEnabled(enabled);
    cmdCancel->setEnabled(enabled);
}

// A one-way switch: only setSaveButtonsEnabled(false) turns the buttons off again, at load, cancel
// and clear.
void InpKaisyaJoho::enableSaveButtons() {
    setSaveButtonsEnabled(true);
}

// Label4 and Label5 have no recorded caption, so mCaptions.value returns nullptr for them and only
// the widget itself is shown.
void InpKaisyaJoho::optHojin_Click() {
    setCaption(txtKaisyaName, QStringLiteral("会社名"));
    setCaption(txtKaisyaFurigana, QStringLiteral("会社フリガナ"));
    setCaption(txtDaihyoName, QStringLiteral("代表者名"));
    setCaption(txtDaihyoFurigana, QStringLiteral("代表者フリガナ"));
    setCaption(txtDaihyoYakusyoku, QStringLiteral("代表者役職"));
    // Hidden boxes keep their values, which are saved all the same.
    for (QWidget* w :
         std::initializer_list<QWidget*>{txtSeturituNen, txtShihonkin, txtKaikeiNendo, Label4, Label5}) {
        w->setVisible(true);
        if (QLabel* caption = mCaptions.value(w)) caption->setVisible(true);
    }
    enableSaveButtons();
}

void InpKaisyaJoho::optKojin_Click() {
    setCaption(txtKaisyaName, QStringLiteral("屋号又は氏名"));
    setCaption(txtKaisyaFurigana, QStringLiteral("フリガナ"));
    setCaption(txtDaihyoName, QStringLiteral("氏名"));
    setCaption(txtDaihyoFurigana, QStringLiteral("氏名フリガナ"));
    setCaption(txtDaihyoYakusyoku, QStringLiteral("業種名"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{txtSeturituNen, txtShihonkin, txtKaikeiNendo, Label4, Label5}) {
        w->setVisible(false);
        if (QLabel* caption = mCaptions.value(w)) caption->setVisible(false);
    }
    // Needed when the handler is called directly from Form_Load or set_data_to_form; when it runs
    // from toggled the option is already checked and this does nothing.
    optKojin->setChecked(true);
    enableSaveButtons();
}

void InpKaisyaJoho::optTujo_Click() {
    txtKimatubi->setReadOnly(true);
    enableSaveButtons();
}

void InpKaisyaJoho::optKichu_Click() {
    txtKimatubi->setReadOnly(false);
    enableSaveButtons();
}

void InpKaisyaJoho::optRateOn_Click() {
    txtRate->setEnabled(true);
    enableSaveButtons();
}

void InpKaisyaJoho::optRateOff_Click() {
    txtRate->setEnabled(false);
    enableSaveButtons();
}

void InpKaisyaJoho::txtKisyubi_LostFocus() {
    // Leaving the window (another program, a message box) is no leaving of the box.
    if (!isActiveWindow()) return;
    const ClosingDateLink link =
        LinkClosingDate(optTujo->isChecked(), txtKisyubi->text(), txtKimatubi->text());
    if (!link.message.isEmpty()) warn(link.message);
    // Compared first, so an unchanged closing date is not written back into its box.
    if (link.closing != txtKimatubi->text()) txtKimatubi->setText(link.closing);
    if (link.enableSave) enableSaveButtons();
}

void InpKaisyaJoho::txtSeturituNen_LostFocus() {
    // Rewrites whatever was typed in the form FormatDateString returns, the same form
    // set_data_to_form uses for stored dates.
    txtSeturituNen->setText(FormatDateString(txtSeturituNen->text()));
}

// ---- buttons

void InpKaisyaJoho::focusBox(QWidget* box) {
    // Hidden or disabled boxes are skipped: the fiscal term is hidden for an individual, and the
    // period boxes are disabled when locked or when no company fits.
    if (box && box->isVisible() && box->isEnabled()) box->setFocus();
}

void InpKaisyaJoho::cmdTouroku_Click() {
    CompanyCheckInput in;
    in.name = txtKaisyaName->text();
    in.nendo = txtKaikeiNendo->text();
    in.start = txtKisyubi->text();
    in.closing = txtKimatubi->text();
    in.corporation = optHojin->isChecked();
    in.fullYear = optTujo->isChecked();
    in.rateOn = optRateOn->isChecked();
    in.rate = txtRate->valueOrZero();
    // The check can return a corrected closing date even when it fails, so the box is updated
    // before the focus is chosen.
    const CompanyCheckResult check = check_input_data(in);
    for (const QString& message : check.messages) warn(message);
    if (check.closing != txtKimatubi->text()) txtKimatubi->setText(check.closing);
    if (!check.passed) {
        switch (check.focus) {
            case CompanyField::Name:
                focusBox(txtKaisyaName);
                break;
            case CompanyField::Nendo:
                focusBox(txtKaikeiNendo);
                break;
            case CompanyField::Start:
                focusBox(txtKisyubi);
                break;
            case CompanyField::Closing:
                focusBox(txtKimatubi);
                break;
            case CompanyField::Rate:
                focusBox(txtRate);
                break;
            case CompanyField::None:
                break;
        }
        return;
    }

    // Edit mode writes the current row; update_data shows its own failure, so the return value is
    // not needed here.
    if (!mNewMode) {
        update_data();
        return;
    }

    const auto ctx = CurrentLedgerContext();
    const QString cid = get_new_cid(ctx);
    if (cid.isEmpty()) {
        ShowDbAccessError(QStringLiteral("get_new_cid"));
        return;
    }
    // The id is read as a number: "99" passes and "100" is refused with the 99-company limit.
    if (cid.toInt() >= 100) {
        warn(QStringLiteral("会社情報の登録数は99個までです。これ以上は登録できません。"));
        return;
    }
    const CompanyRecord r = record_from_form(cid);

    // The hourglass stays for the insert and for the outcome messages until the function returns.
    platform::Hourglass busy;
    const Result<Done> inserted = InsertCompany(ctx, r);
    ShowOutcome(inserted.outcomes);
    if (!inserted) return;  // the writer has shown its message; the screen stays as typed
    // The list shows the name as stored.
    TheSession().companies().add(cid, Trim(r.company));
    clear_new_form();
}

// The company row as the boxes hold it, for company `cid`.
CompanyRecord InpKaisyaJoho::record_from_form(const QString& cid) const {
    // Every box is read, including the corporate boxes hidden for an individual and the rate while
    // 為替レート入力 is off, so their values are saved too.
    CompanyRecord r;
    r.cid = cid;
    r.company = txtKaisyaName->text();
    r.cfkn = txtKaisyaFurigana->text();
    r.zip = txtYubin->text();
    r.adrstdhk = txtTodohuken->text();
    r.adrs1 = txtJyusho1->text();
    r.adrs2 = txtJyusho2->text();
    r.tel = txtTel->text();
    r.fax = txtFax->text();
    r.tyaku = txtDaihyoYakusyoku->text();
    r.tname = txtDaihyoName->text();
    r.tfkn = txtDaihyoFurigana->text();
    r.fullYear = optTujo->isChecked();
    r.kisyu = txtKisyubi->text();
    r.kimatu = txtKimatubi->text();
    r.corporation = optHojin->isChecked();
    r.rateOn = optRateOn->isChecked();
    r.nendosu = txtKaikeiNendo->text();
    r.seturitu = txtSeturituNen->text();
    r.sihon = txtShihonkin->valueOrZero();
    r.rate = txtRate->valueOrZero();
    return r;
}

bool InpKaisyaJoho::update_data() {
    const auto ctx = CurrentLedgerContext();
    // The current company's own id is kept, so the update overwrites the row that set_data_to_form
    // read.
    const CompanyRecord r = record_from_form(ctx.cid);
    const Result<Done> updated = UpdateCompany(ctx, r);
    ShowOutcome(updated.outcomes);
    // A failed update is reported twice: once by its outcomes and once by the database access text
    // for update_data.
    if (!updated) {
        warn(DbAccessErrorText(QStringLiteral("update_data")));
        return false;
    }
    const QString name = Trim(r.company);
    // The session list and the menu caption both take the trimmed name, so they match what the
    // list shows elsewhere.
    TheSession().companies().rename(TheSession().cid(), name);
    returnToSettingsMenuCaption(name);
    return true;
}

void InpKaisyaJoho::returnToSettingsMenuCaption(const QString& companyName) {
    if (QWidget* menu = TheSettingsMenu()) {
        // Keeps the first four characters of the title and replaces the rest: "XXXX - 旧社名" becomes
        // "XXXX - 新社名"; a shorter title is kept whole.
        menu->setWindowTitle(menu->windowTitle().left(4) + QStringLiteral(" - ") + companyName);
    }
}

void InpKaisyaJoho::cmdCancel_Click() {
    // New mode clears the boxes and checks again whether another company fits; edit mode rereads
    // the stored row. Either way handlers enable the buttons, so they are turned off afterwards.
    if (mNewMode) {
        clear_new_form();
        lock_when_full();
    } else {
        set_data_to_form();
    }
    setSaveButtonsEnabled(false);
}

void InpKaisyaJoho::clear_new_form() {
    ClearFormControls(this);
    // Restored before the buttons are turned off, so the change it makes does not leave them
    // enabled.
    txtKaikeiNendo->setText(QStringLiteral("1"));
    setSaveButtonsEnabled(false);
    // Their handlers run only when the choice changes, and then enable the
    // buttons again.
    optTujo->setChecked(true);
    optKojin->setChecked(true);
    // Skipped when lock_when_full has disabled the name box.
    focusBox(txtKaisyaName);
}

void InpKaisyaJoho::cmdDelete_Click() {
    // Checked before the confirmation, so the refused company never reaches DeleteCompany.
    if (TheSession().cid() == kHouseholdBook) {
        warn(QStringLiteral("家計簿は削除できません"));
        return;
    }
    const int answer = platform::MsgBox::show(
        gstrSoftName, QStringLiteral("会社情報を削除し、編集を終了します。よろしいですか？"),
        platform::MsgIcon::Question, platform::MsgButtons::OkCancel, 2);
    if (answer != platform::vbOK) return;

    platform::Hourglass busy;
    const Result<Done> deleted = DeleteCompany(CurrentLedgerContext());
    ShowOutcome(deleted.outcomes);
    if (!deleted) {
        // The hourglass is restored before any message box, so the pointer is normal while the
        // user reads it.
        busy.restore();
        ShowDbAccessError(QStringLiteral("cmdDelete_Click"));
        return;
    }
    // Removing the entry selects the first company, which becomes current.
    TheSession().companies().remove(TheSession().cid());
    returnToSettingsMenuCaption(TheSession().companyName());
    busy.restore();

    // A preset company whose period is not set up stays on this screen so that
    // its period can be set; any other company closes it.
    QString kisyu;
    // Only preset companies read their stored start date; for any other company kisyu stays empty
    // and the test below fails on its first clause.
    if (TheSession().cid() < FIRST_USER_CID) {
        if (!ReadCurrentKisyu(CurrentLedgerContext(), kisyu)) {
            ShowDbAccessError(QStringLiteral("cmdDelete_Click"));
            return;
        }
    }
    // The screen goes on editing the company that has just become current, rereading its row and
    // its period lock; mNewMode is still false.
    if (TheSession().cid() < FIRST_USER_CID && Trim(kisyu) == PERIOD_NOT_SET) {
        set_data_to_form();
        lock_period();
        return;
    }
    // Form_Unload then refreshes the new current company and returns to the settings menu.
    unload();
}

void InpKaisyaJoho::cmdBack_Click() {
    unload();
}

void InpKaisyaJoho::cmdQuestion1_Click() {
    // Shown with a fixed title, not gstrSoftName.
    platform::MsgBox::show(
        QStringLiteral("会計ソフト"),
        QStringLiteral("通常：\r\n期中：\r\n新規に法人設立又は事業を開始した時は期中を選択"),
        platform::MsgIcon::Warning);
}

// ---- closing

void InpKaisyaJoho::unload_form() {
    platform::Hourglass busy;
    // On success the session is switched to the year the refresh returned; on failure only the
    // outcomes are shown and the session is left as it was.
    const Result<LoadedYear> refreshed = RefreshCurrentCompany(CurrentLedgerContext());
    ShowOutcome(refreshed.outcomes);
    if (refreshed) SwitchSession({.year = refreshed->year});
}

void InpKaisyaJoho::Form_Unload(bool& cancel) {
    // cancel is never set, so closing is never refused here.
    Q_UNUSED(cancel);
    // A duplicate leaves openScreen alone, so the first screen stays the registered one.
    if (mDuplicate) return;
    // New mode neither refreshes the session nor changes the opener.
    if (!mNewMode) {
        // Skipped when the load failed, since isLoaded was never set to true.
        if (isLoaded()) unload_form();
        // Back to the settings menu, also when the company switch opened the screen.
        if (QWidget* menu = TheSettingsMenu()) setOpener(menu);
    }
    // Cleared only if it still points at this screen, so a duplicate closing cannot clear another
    // screen's registration.
    if (openScreen == this) openScreen = nullptr;
}
