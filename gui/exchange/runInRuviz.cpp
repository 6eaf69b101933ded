/*
 * Builds and drives the payroll import screen. Form_Load reads the ledger's date range, pay months
 * and bank accounts. fillPayrollCompanies then asks the payroll product's database for the
 * companies with pay lines in the listed months, and preselects its current company and that
 * company's latest month. Choosing a month puts the first day of that month in the pay date.
 * cmdStart_Click checks the pay date, sums the chosen company's pay lines for the month and kind,
 * asks again when that month and kind were already imported, and posts the sums through the
 * ledger's payroll import. Each load failure marks the form as not loaded.
 */
#include "gui/exchange/runInRuviz.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/common/outcomeboxes.h"
#include "kernel/session.h"
#include "gui/common/screenparts.h"
#include "ledger/exchange/payrollsource.h"
#include "kernel/globals.h"
#include "ledger/core/context.h"
#include "ledger/exchange/payrollimport.h"
#include "platform/hourglass.h"
#include "platform/imdate.h"
#include "platform/msgbox.h"

using platform::MsgBox;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

// Serves both as the heading label and as the bare window title; Form_Load rebuilds the title
// around it with the session's company name and nendo.
const QString kRuvizCaption = QStringLiteral("【Ralvek給与】データ取込処理");

// The load's failure box: no title, no icon, the error's number and text.
void showLoadFailure(const QString& numberAndText) {
    MsgBox::show(QString(), numberAndText);
}

// Turns a month's item data into six zero-padded digits: 202304 gives "202304" and 20304 gives
// "020304". An empty variant converts to 0 and gives "000000". The fixed width lets the text be
// compared with a company's lastMonth and cut into year and month in cmbTaisyoNenTuki_Click.
QString yyyymm(const QVariant& data) {
    return QStringLiteral("%1").arg(data.toLongLong(), 6, 10, QLatin1Char('0'));
}

}  // namespace

runInRuviz::runInRuviz(QWidget* parent) : platform::Form(parent) {
    // Enter walks the controls as Tab does, on a button too.
    setEnterMovesOn(true);
    setObjectName(QStringLiteral("runInRuviz"));
    setWindowTitle(kRuvizCaption);

    Label1 = TitleLabel(kRuvizCaption, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    lblReadMe = new QLabel(QStringLiteral("【Ralvek給与】データの取込処理を行います。下記全ての項目を指定した後、"
                                          "開始ボタンを押下して下さい。"),
                           this);
    lblReadMe->setObjectName(QStringLiteral("lblReadMe"));
    lblReadMe->setWordWrap(true);

    // Every list on this screen is pick-only (not editable) and is wide enough for 16 characters.
    auto combo = [this](const char* name) {
        auto* box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->setEditable(false);
        box->setMinimumContentsLength(16);
        return box;
    };
    cmbKaikeiData = combo("cmbKaikeiData");
    cmbTaisyoNenTuki = combo("cmbTaisyoNenTuki");
    auto* lblCompany = new QLabel(QStringLiteral("支給対象会社"), this);
    lblCompany->setBuddy(cmbKaikeiData);
    auto* lblMonth = new QLabel(QStringLiteral("支給対象年月"), this);
    lblMonth->setBuddy(cmbTaisyoNenTuki);

    Frame5 = new QGroupBox(QStringLiteral("支給区分"), this);
    Frame5->setObjectName(QStringLiteral("Frame5"));
    optRuviz = new QRadioButton(QStringLiteral("給与"), Frame5);
    optRuviz->setObjectName(QStringLiteral("optRuviz"));
    optSyoyo = new QRadioButton(QStringLiteral("賞与"), Frame5);
    optSyoyo->setObjectName(QStringLiteral("optSyoyo"));
    // Salary starts checked; cmdStart_Click reads only this button, so any other state counts as
    // bonus.
    optRuviz->setChecked(true);
    auto* kindRow = new QHBoxLayout(Frame5);
    kindRow->addWidget(optRuviz);
    kindRow->addWidget(optSyoyo);
    kindRow->addStretch(1);

    Frame4 = new QGroupBox(QStringLiteral("支給方法"), this);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    optGinko = new QRadioButton(QStringLiteral("銀行振込"), Frame4);
    optGinko->setObjectName(QStringLiteral("optGinko"));
    cmbBank = new QComboBox(Frame4);
    cmbBank->setObjectName(QStringLiteral("cmbBank"));
    cmbBank->setMinimumContentsLength(12);
    cmbBank->setAccessibleName(QStringLiteral("銀行振込"));
    optGenkin = new QRadioButton(QStringLiteral("現金"), Frame4);
    optGenkin->setObjectName(QStringLiteral("optGenkin"));
    // Bank transfer starts checked, so the bank list starts enabled; the toggled connection below
    // keeps the two in step.
    optGinko->setChecked(true);
    auto* methodGrid = new QGridLayout(Frame4);
    methodGrid->addWidget(optGinko, 0, 0);
    methodGrid->addWidget(cmbBank, 0, 1);
    methodGrid->addWidget(optGenkin, 1, 0);
    methodGrid->setColumnStretch(1, 1);

    txtSiharaiDay = new platform::ImDate(this);
    txtSiharaiDay->setObjectName(QStringLiteral("txtSiharaiDay"));
    txtSiharaiDay->setHolidays(
        QStringLiteral("1/1,1/15,2/11,4/29,5/3,5/4,5/5,7/20,9/15,10/10,11/3,11/23,12/23"));
    auto* lblDay = new QLabel(QStringLiteral("支給日"), this);
    lblDay->setBuddy(txtSiharaiDay);

    cmdStart = NamedButton(this, "cmdStart", QStringLiteral("取込開始(S)"), QStringLiteral("データの取込処理を行います。"));
    cmdBack = NamedButton(this, "cmdBack", QStringLiteral("もどる(X)"), QStringLiteral("前の画面へ戻ります。"));

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(10);
    fields->addWidget(lblCompany, 0, 0);
    fields->addWidget(cmbKaikeiData, 0, 1);
    fields->addWidget(lblMonth, 1, 0);
    fields->addWidget(cmbTaisyoNenTuki, 1, 1);
    fields->addWidget(Frame5, 2, 0, 1, 2);
    fields->addWidget(Frame4, 3, 0, 1, 2);
    fields->addWidget(lblDay, 4, 0);
    fields->addWidget(txtSiharaiDay, 4, 1);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdStart);
    buttons->addWidget(cmdBack);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(14);
    layout->addWidget(Label1);
    layout->addWidget(lblReadMe);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    setTabOrder(cmbKaikeiData, cmbTaisyoNenTuki);
    setTabOrder(cmbTaisyoNenTuki, optRuviz);
    setTabOrder(optRuviz, optGinko);
    setTabOrder(optGinko, cmbBank);
    setTabOrder(cmbBank, txtSiharaiDay);
    setTabOrder(txtSiharaiDay, cmdStart);
    // The tab chain runs from the company down through the fields and ends on the two buttons.
    setTabOrder(cmdStart, cmdBack);

    connect(cmdStart, &QPushButton::clicked, this, &runInRuviz::cmdStart_Click);
    connect(cmdBack, &QPushButton::clicked, this, &runInRuviz::cmdBack_Click);
    // activated fires only on the user's own choice, not on setCurrentIndex, so
    // fillPayrollCompanies calls this slot itself after it preselects a month.
    connect(cmbTaisyoNenTuki, qOverload<int>(&QComboBox::activated), this, &runInRuviz::cmbTaisyoNenTuki_Click);
    // Choosing cash greys out the bank list; cmdStart_Click then leaves the choice's bank account
    // empty.
    connect(optGenkin, &QRadioButton::toggled, cmbBank, [this](bool cash) { cmbBank->setEnabled(!cash); });
    // The letter keys match the (S) and (X) in the button captions.
    setLetterKey(QLatin1Char('S'), [this] { cmdStart_Click(); });
    setLetterKey(QLatin1Char('X'), [this] { cmdBack_Click(); });
}

void runInRuviz::Form_Load() {
    // The form sizes to its content and widens to at least 560 pixels before centring, so centring
    // uses the final size.
    adjustSize();
    resize(std::max(width(), 560), height());
    centre();
    // The form is marked loaded before the reads. Each failure below sets it back and returns,
    // which leaves the later lists unfilled.
    setLoaded(true);
    setWindowTitle(platform::Form::caption(kRuvizCaption, TheSession().companyName(), TheSession().nendo()));

    QString error;
    const std::optional<PayrollChoices> choices = LoadPayrollChoices(CurrentLedgerContext(), &error);
    if (!choices) {
        showLoadFailure(error);
        setLoaded(false);
        return;
    }
    // The ledger's range bounds the pay date in check_ruviz_input; kisyu_ is passed on to
    // PostPayrollImport.
    rangeStart_ = choices->kisyu;
    rangeEnd_ = choices->siinlday;
    kisyu_ = choices->kisyu;
    cmbTaisyoNenTuki->clear();
    for (const PayrollChoices::Month& m : choices->months) cmbTaisyoNenTuki->addItem(m.label, m.ym.toLongLong());
    // No month is selected here; fillPayrollCompanies may select the current company's latest
    // month.
    cmbTaisyoNenTuki->setCurrentIndex(-1);

    // This call must follow the month list, because that list's first and last items bound the
    // company search.
    if (!fillPayrollCompanies()) {
        setLoaded(false);
        return;
    }

    cmbBank->clear();
    // Each item's data is the account code as a number; cmdStart_Click pads it back to three
    // digits, so 12 gives "012".
    for (const PayrollChoices::Bank& b : choices->banks) cmbBank->addItem(b.name, b.kocode.toLongLong());
    // When no bank account is listed, the load fails even though cash could have been chosen.
    if (cmbBank->count() == 0) {
        showLoadFailure(QStringLiteral("0 銀行口座の勘定科目（012〜014）がありません。"));
        setLoaded(false);
        return;
    }
    cmbBank->setCurrentIndex(0);
}

// Lists the payroll companies with pay lines in the listed months and
// preselects the payroll product's current company and its latest month.
bool runInRuviz::fillPayrollCompanies() {
    // The list is cleared first so that a failed search leaves no stale companies behind.
    cmbKaikeiData->clear();
    cmbKaikeiData->setCurrentIndex(-1);
    PayrollSource source;
    std::optional<QString> current;
    std::optional<std::vector<PayrollSource::Company>> companies;
    // current stays empty when opening the source or reading its current company fails. companies
    // then stays empty too, so a single error path reports either failure through source.error().
    if (source.open()) current = source.currentCompany();
    if (current) {
        const int n = cmbTaisyoNenTuki->count();
        // When no months are listed, both bounds are empty strings.
        const QString first = n ? yyyymm(cmbTaisyoNenTuki->itemData(0)) : QString();
        const QString last = n ? yyyymm(cmbTaisyoNenTuki->itemData(n - 1)) : QString();
        companies = source.companies(first, last);
    }
    if (!companies) {
        showLoadFailure(source.error());
        return false;
    }
    for (const PayrollSource::Company& c : *companies) {
        cmbKaikeiData->addItem(c.name, c.cid.toLongLong());
        // Every company is listed, but only the product's current one is selected. current is
        // always set here, because companies is filled only after current was.
        if (c.cid != *current) continue;
        cmbKaikeiData->setCurrentIndex(cmbKaikeiData->count() - 1);
        // Selects the month equal to the company's lastMonth and fills the pay date from it; when
        // no month matches, none stays selected.
        for (int i = 0; i < cmbTaisyoNenTuki->count(); ++i) {
            if (yyyymm(cmbTaisyoNenTuki->itemData(i)) != c.lastMonth) continue;
            cmbTaisyoNenTuki->setCurrentIndex(i);
            cmbTaisyoNenTuki_Click();
        }
    }
    return true;
}

void runInRuviz::cmbTaisyoNenTuki_Click() {
    // Nothing happens while no month is selected.
    if (cmbTaisyoNenTuki->currentIndex() < 0) return;
    const QString ym = yyyymm(cmbTaisyoNenTuki->currentData());
    // Builds the month's first day: 202304 gives "2023/04/01". The user may change the day
    // afterwards.
    txtSiharaiDay->setText(ym.left(4) + QLatin1Char('/') + ym.mid(4, 2) + QStringLiteral("/01"));
}

// Returns true only when the pay date is filled, is a real date, lies within rangeStart_ to
// rangeEnd_ by plain string comparison, and the user answers Yes. Each refusal returns the focus
// to the date.
bool runInRuviz::check_ruviz_input() {
    const QString day = txtSiharaiDay->text();
    if (day.isEmpty()) {
        MsgBox::show(gstrSoftName, QStringLiteral("支給日を指定した後、開始ボタンを押して下さい。"), MsgIcon::Warning);
        txtSiharaiDay->setFocus();
        return false;
    }
    // A typed text that is no date cannot be a voucher's day either.
    if (!txtSiharaiDay->hasValidDate() || day > rangeEnd_ || day < rangeStart_) {
        MsgBox::show(gstrSoftName, QStringLiteral("支給日（伝票日付）が処理可能な範囲を超えています。"),
                     MsgIcon::Warning);
        txtSiharaiDay->setFocus();
        return false;
    }
    return MsgBox::show(gstrSoftName, QStringLiteral("指定条件の給与データを取り込みます。よろしいですか?"),
                        MsgIcon::Question, MsgButtons::YesNo, 2) == platform::vbYes;
}

// Shows the step's text inside the ledger's wording for a failed import.
void runInRuviz::failImport(const QString& step) {
    MsgBox::show(gstrSoftName, PayrollImportFailureText(step), MsgIcon::Warning);
}

void runInRuviz::cmdStart_Click() {
    // Every check that asks the user runs before the hourglass appears.
    if (!check_ruviz_input()) return;
    platform::Hourglass wait;

    PayrollChoice choice;
    choice.payDate = txtSiharaiDay->text();
    // When no month is selected, both the label here and the month below are empty.
    choice.monthLabel = cmbTaisyoNenTuki->currentIndex() < 0 ? QString() : cmbTaisyoNenTuki->currentText();
    choice.kind = optRuviz->isChecked() ? PayrollKind::Salary : PayrollKind::Bonus;
    choice.method = optGinko->isChecked() ? PayrollMethod::Bank : PayrollMethod::Cash;
    // Only a bank transfer carries an account code, padded to three digits.
    if (choice.method == PayrollMethod::Bank)
        choice.bankAccount = QStringLiteral("%1").arg(cmbBank->currentData().toLongLong(), 3, 10, QLatin1Char('0'));
    const QString month =
        cmbTaisyoNenTuki->currentIndex() < 0 ? QString() : yyyymm(cmbTaisyoNenTuki->currentData());

    // These checks run after the choice is built but before the payroll database is opened.
    if (cmbKaikeiData->currentIndex() < 0) {
        failImport(QStringLiteral("支給対象会社が選ばれていません"));
        return;
    }
    if (choice.method == PayrollMethod::Bank && cmbBank->currentIndex() < 0) {
        failImport(QStringLiteral("銀行口座が選ばれていません"));
        return;
    }
    // The company id goes to the source as two digits, so 5 gives "05".
    const QString cid = QStringLiteral("%1").arg(cmbKaikeiData->currentData().toLongLong(), 2, 10, QLatin1Char('0'));

    std::optional<PayrollSums> sums;
    {
        PayrollSource source;  // closed at the end of this block, on every path
        if (!source.open()) {
            failImport(QStringLiteral("給与データベースへの接続: ") + source.error());
            return;
        }
        // The kind goes to the source as "1" for salary and "2" for bonus.
        sums = source.sums(cid, month, choice.kind == PayrollKind::Salary ? QStringLiteral("1") : QStringLiteral("2"));
        if (!sums) {
            failImport(QStringLiteral("給与データの読み込み: ") + source.error());
            return;
        }
    }
    // When every sum is zero, nothing is posted.
    if (sums->allZero()) {
        MsgBox::show(gstrSoftName, QStringLiteral("該当データがありません。"), MsgIcon::Warning);
        return;
    }

    // The same month and kind posted twice would double the pay.
    const LedgerContext ctx = CurrentLedgerContext();
    // A failed check shows its outcomes and stops. A true result asks before posting again, and
    // any answer other than Yes stops.
    const Result<bool> repeat = PayrollAlreadyImported(ctx, choice);
    ShowOutcome(repeat.outcomes);
    if (!repeat) return;
    if (*repeat &&
        MsgBox::show(gstrSoftName,
                     choice.monthLabel + PayrollKindText(choice.kind) +
                         QStringLiteral("のデータは、この支給日に既に取り込まれています。もう一度取り込みますか?"),
                     MsgIcon::Question, MsgButtons::YesNo, 2) != platform::vbYes)
        return;

    // The sums are turned into ledger lines and posted; the outcome boxes report the result, and
    // the screen stays open either way.
    std::vector<ImportLine> lines = PayrollImportLines(*sums, choice);
    ShowOutcome(PostPayrollImport(ctx, lines, choice, kisyu_).outcomes);
}

// Closes the screen without any check.
void runInRuviz::cmdBack_Click() {
    unload();
}
