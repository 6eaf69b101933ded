/*
 * Builds and drives a Qt form that edits one chart account, named by the internal code given to
 * the constructor. Form_Load calls show_kamoku_data, which loads an AccountEdit, keeps it in
 * mLoaded and fills the boxes, the attribute labels and the sub-account grid. The grid and a panel
 * of slot boxes take turns in one place: a double-click copies a row into the boxes, applySlotEdit
 * copies them back, and change_hojo_mode swaps the two and sets the buttons to match. currentEdit
 * lays what the widgets hold over mLoaded. Registering only checks; Form_Unload checks, may clear
 * hidden sub-account balances, saves and emits saved.
 */
#include "gui/setup/InpKanjokamokuCh.h"

#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "gui/common/outcomeboxes.h"
#include "kernel/session.h"
#include "kernel/globals.h"
#include "ledger/core/context.h"
#include "platform/imnumber.h"
#include "platform/imtext.h"
#include "platform/msgbox.h"
#include "platform/spreadgrid.h"

namespace {

const QString kKanjoCaption = QStringLiteral("勘定科目台帳編集");
// Byte limit shared by the account name box and the slot name box.
constexpr int kNameBytes = 30;
// Asked in Form_Unload when HasHiddenSubAccountBalances finds balances; Yes zeroes every slot's
// balance before the save, No keeps the screen open.
const QString kAskClearHidden =
    QStringLiteral("補助科目設定がオフの科目に、期首残高のある補助科目があります。\r\n"
                   "補助科目の期首残高を０にして登録しますか？");
// Asked after SaveAccountEdit fails; only Yes lets the screen close, and then without the saved
// signal.
const QString kAskCloseUnsaved = QStringLiteral("登録できませんでした。登録せずに閉じますか？");

// The button is parented to the form, so Qt deletes it with the form; the object name is its only
// other setting.
QPushButton* button(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

void warnKanjo(const QString& text) {
    platform::MsgBox::show(gstrSoftName, text, platform::MsgIcon::Warning);
}

// The account's balance allows ±9,999,999,999,999 yen with no decimals; kSubFormat below, used by
// the grid's balance column and the slot balance box, allows one digit fewer (±999,999,999,999).
const platform::NumberFormat kAccountFormat{Currency::fromYen(-9'999'999'999'999),
                                            Currency::fromYen(9'999'999'999'999), 0, true};
const platform::NumberFormat kSubFormat{Currency::fromYen(-999'999'999'999), Currency::fromYen(999'999'999'999), 0,
                                        true};

// Maps the stored processing class "0", "1" or "2" to its label; any other value gives an empty
// label text.
QString syoriText(const QString& syorikbn) {
    if (syorikbn == QLatin1String("0")) return QStringLiteral("仕訳");
    if (syorikbn == QLatin1String("1")) return QStringLiteral("集計");
    if (syorikbn == QLatin1String("2")) return QStringLiteral("分類");
    return QString();
}

}  // namespace

// Builds every widget and layout but reads no data, which comes in Form_Load; mKocode is kept for
// that load and written back into each edit by currentEdit.
InpKanjokamokuCh::InpKanjokamokuCh(const QString& kocode, QWidget* parent)
    : platform::Form(parent), mKocode(kocode) {
    setObjectName(QStringLiteral("InpKanjokamokuCh"));
    setWindowTitle(kKanjoCaption);

    Label1 = new QLabel(QStringLiteral("勘定科目変更"), this);
    QFont titleFont = Label1->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    Label1->setFont(titleFont);

    txtKamokuCode = new platform::ImText(this);
    txtKamokuCode->setObjectName(QStringLiteral("txtKamokuCode"));
    // Shown only, yet currentEdit reads the code back from this box, and SubAccountsAllowed is
    // asked with its text.
    txtKamokuCode->setDisplayOnly(true);
    txtKamokuName = new platform::ImText(this);
    txtKamokuName->setObjectName(QStringLiteral("txtKamokuName"));
    txtKamokuName->setMaxBytes(kNameBytes);
    txtNarabijyun = new platform::ImText(this);
    txtNarabijyun->setObjectName(QStringLiteral("txtNarabijyun"));
    txtNarabijyun->setMaxBytes(4);
    // Digits only and at most four, so the toInt in currentEdit yields 0 to 9999.
    txtNarabijyun->setAllowedCharacters(QStringLiteral("[0-9]"));
    txtNarabijyun->setInputMethodOn(false);
    txtKisyuZandaka = new platform::ImNumber(this);
    txtKisyuZandaka->setObjectName(QStringLiteral("txtKisyuZandaka"));
    txtKisyuZandaka->setFormat(kAccountFormat);
    txtKisyuZandaka->setDisplayOnly(true);
    txtKisyuZandaka->setAlignment(Qt::AlignRight);
    chkHojokamoku = new QCheckBox(this);
    chkHojokamoku->setObjectName(QStringLiteral("chkHojokamoku"));
    chkHojokamoku->setAccessibleName(QStringLiteral("補助科目を使う"));

    lblSiyou = new QLabel(this);
    lblSyoriKbn = new QLabel(this);
    lblBunrui = new QLabel(this);
    lblSyukei = new QLabel(this);

    spdSS = new platform::SpreadGrid(this);
    spdSS->setObjectName(QStringLiteral("spdSS"));
    spdSS->setAccessibleName(QStringLiteral("補助科目"));
    spdSS->setMaxCols(4);
    spdSS->setMaxRows(kSubAccountSlots);
    // Row 0 holds the column headings; slot rows run from 1 to kSubAccountSlots.
    spdSS->setText(0, colHocode, QStringLiteral("補助コード"));
    spdSS->setText(0, colHoname, QStringLiteral("補助科目名"));
    spdSS->setText(0, colKisyuzan, QStringLiteral("期首残高"));
    spdSS->setColumnType(colKisyuzan, platform::SpreadGrid::ColumnType::Number);
    spdSS->setNumberFormat(colKisyuzan, kSubFormat);
    // Every column is locked, so slots change only through the slot boxes (double-click, then 修 正)
    // and the delete button.
    for (int c = 1; c <= 4; ++c) spdSS->setColumnLocked(c, true);
    // The internal sub-account code stays in the grid, hidden, so currentEdit returns it with each
    // slot.
    spdSS->setColumnHidden(colHokocode, true);
    spdSS->setRowHeadersVisible(false);
    spdSS->setColumnWidth(colHocode, 90);
    spdSS->setColumnWidth(colHoname, 200);
    spdSS->setColumnWidth(colKisyuzan, 140);
    spdSS->setFixedSize(450, 300);
    // The form sees the view's focus events in eventFilter, which brings the delete button back.
    spdSS->view()->installEventFilter(this);
    // Hidden until show_kamoku_data finds the switch on or the user turns it on.
    spdSS->hide();

    txtHK_Code = new platform::ImText(this);
    txtHK_Code->setObjectName(QStringLiteral("txtHK_Code"));
    // Shown only in the boxes; applySlotEdit still refuses to copy the slot back while this box is
    // blank.
    txtHK_Code->setDisplayOnly(true);
    txtHK_Name = new platform::ImText(this);
    txtHK_Name->setObjectName(QStringLiteral("txtHK_Name"));
    txtHK_Name->setMaxBytes(kNameBytes);
    txtHK_Zandaka = new platform::ImNumber(this);
    txtHK_Zandaka->setObjectName(QStringLiteral("txtHK_Zandaka"));
    txtHK_Zandaka->setFormat(kSubFormat);
    txtHK_Zandaka->setAlignment(Qt::AlignRight);

    lblReadMe = new QLabel(this);
    lblReadMe->setWordWrap(true);
    lblReadMe->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    cmdTouroku = button(this, QStringLiteral("cmdTouroku"), QStringLiteral("登 録"));
    cmdBack = button(this, QStringLiteral("cmdBack"), QStringLiteral("もどる"));
    cmdCancel = button(this, QStringLiteral("cmdCancel"), QStringLiteral("取 消"));
    cmdHojokamoku = button(this, QStringLiteral("cmdHojokamoku"), QStringLiteral("補助科目設定"));
    cmdDelete = button(this, QStringLiteral("cmdDelete"), QStringLiteral("削 除"));
    cmdSyusei = button(this, QStringLiteral("cmdSyusei"), QStringLiteral("修 正"));
    // Delete goes with the grid and correct with the slot boxes; showGrid and change_hojo_mode
    // make them visible.
    cmdDelete->hide();
    cmdSyusei->hide();

    // The account's boxes and attributes.
    auto* account = new QGridLayout;
    // Caption in column 0 and input in column 1, the caption set as the input's buddy.
    const auto labelled = [this, account](int row, const QString& caption, QWidget* input) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(input);
        account->addWidget(label, row, 0);
        account->addWidget(input, row, 1);
    };
    labelled(0, QStringLiteral("科目コード"), txtKamokuCode);
    labelled(1, QStringLiteral("科目名"), txtKamokuName);
    labelled(2, QStringLiteral("並び順"), txtNarabijyun);
    labelled(3, QStringLiteral("期首残高"), txtKisyuZandaka);
    account->setColumnMinimumWidth(1, 220);

    auto* attributes = new QGridLayout;
    attributes->addWidget(lblSiyou, 0, 0, 1, 2);
    int r = 1;
    // Row 0 holds the in-use label across both columns; the three attribute labels take rows 1 to
    // 3, each after its caption and sunken-framed.
    for (auto [caption, label] : {std::pair<const char*, QLabel*>{"処理区分", lblSyoriKbn},
                                  {"分　　類", lblBunrui},
                                  {"集 計 先", lblSyukei}}) {
        attributes->addWidget(new QLabel(QString::fromUtf8(caption), this), r, 0);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setMinimumWidth(140);
        attributes->addWidget(label, r, 1);
        ++r;
    }

    auto* top = new QHBoxLayout;
    top->addLayout(account);
    top->addSpacing(20);
    top->addLayout(attributes);
    top->addStretch(1);

    auto* hojoRow = new QHBoxLayout;
    hojoRow->addWidget(chkHojokamoku);
    hojoRow->addWidget(cmdHojokamoku);
    hojoRow->addStretch(1);

    // The slot boxes stand in the grid's place while a slot is edited.
    auto* slotPanel = new QWidget(this);
    auto* slotBoxes = new QGridLayout(slotPanel);
    slotBoxes->setContentsMargins(0, 0, 0, 0);
    int s = 0;
    for (auto [caption, box] : {std::pair<const char*, QWidget*>{"補助科目コード", txtHK_Code},
                                {"補助科目名", txtHK_Name},
                                {"補助科目残高", txtHK_Zandaka}}) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        label->setBuddy(box);
        slotBoxes->addWidget(label, s, 0);
        slotBoxes->addWidget(box, s, 1);
        ++s;
    }
    slotBoxes->setColumnMinimumWidth(1, 240);
    // The empty fourth row takes the spare height, keeping the three boxes at the top.
    slotBoxes->setRowStretch(3, 1);
    // As wide as the grid, so swapping the two in change_hojo_mode leaves the row's width
    // unchanged.
    slotPanel->setFixedWidth(spdSS->width());
    slotPanel->hide();
    // Whether this panel is hidden tells cmdCancel_Click and Form_Unload if a slot is being
    // edited.
    mSlotPanel = slotPanel;

    auto* middle = new QHBoxLayout;
    middle->setAlignment(Qt::AlignTop);
    middle->addWidget(spdSS, 0, Qt::AlignTop);
    middle->addWidget(slotPanel, 0, Qt::AlignTop);
    middle->addSpacing(12);
    middle->addWidget(lblReadMe, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdDelete);
    buttons->addWidget(cmdSyusei);
    buttons->addStretch(1);
    for (QPushButton* b : {cmdTouroku, cmdCancel, cmdBack}) buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(top);
    layout->addLayout(hojoRow);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
    resize(sizeWithinScreen({900, 560}));

    setTabOrder(txtKamokuName, txtNarabijyun);
    setTabOrder(txtNarabijyun, chkHojokamoku);
    setTabOrder(chkHojokamoku, cmdHojokamoku);
    setTabOrder(cmdHojokamoku, spdSS);
    setTabOrder(spdSS, txtHK_Name);
    setTabOrder(txtHK_Name, txtHK_Zandaka);
    setTabOrder(txtHK_Zandaka, cmdSyusei);
    setTabOrder(cmdSyusei, cmdDelete);
    setTabOrder(cmdDelete, cmdTouroku);
    setTabOrder(cmdTouroku, cmdCancel);
    setTabOrder(cmdCancel, cmdBack);

    connect(cmdTouroku, &QPushButton::clicked, this, &InpKanjokamokuCh::cmdTouroku_Click);
    connect(cmdBack, &QPushButton::clicked, this, &InpKanjokamokuCh::cmdBack_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &InpKanjokamokuCh::cmdCancel_Click);
    connect(cmdHojokamoku, &QPushButton::clicked, this, &InpKanjokamokuCh::cmdHojokamoku_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &InpKanjokamokuCh::cmdDelete_Click);
    connect(cmdSyusei, &QPushButton::clicked, this, &InpKanjokamokuCh::cmdSyusei_Click);
    // clicked, unlike toggled, fires only on a user click, so the setChecked calls in
    // show_kamoku_data and cmdHojokamoku_Click do not come back here.
    connect(chkHojokamoku, &QCheckBox::clicked, this, &InpKanjokamokuCh::chkHojokamoku_Click);
    connect(spdSS, &platform::SpreadGrid::doubleClick, this, &InpKanjokamokuCh::spdSS_DblClick);
}

InpKanjokamokuCh::~InpKanjokamokuCh() = default;

QString InpKanjokamokuCh::ReadMeText() {
    return QStringLiteral(
        "科目コード３桁、科目名全角１５桁以内で入力します"
        "科目コードは、他勘定科目コードと重複しない様に注意して下さい。\r\n"
        "上記の表示欄は、当科目の属性を示しています。\r\n\r\n"
        "補助科目を有効にする場合は、補助科目設定をチェックして下さい。\r\n"
        "個別の補助科目を登録する場合は、補助科目を選んでクリックします。\r\n");
}

// The form is marked loaded before the data is read and unmarked if reading fails; Form_Unload
// does nothing for an unloaded form, so after a failed load the screen closes without checks or
// save.
void InpKanjokamokuCh::Form_Load() {
    centre();
    lblReadMe->setText(ReadMeText());
    setWindowTitle(platform::Form::caption(kKanjoCaption, TheSession().companyName()));
    setLoaded(true);
    if (!show_kamoku_data()) setLoaded(false);
}

// Returns false only when LoadAccountEdit fails, after its outcomes are shown. 取 消 also calls it
// to throw away unsaved changes.
bool InpKanjokamokuCh::show_kamoku_data() {
    const auto ctx = CurrentLedgerContext();
    const Result<AccountEdit> e = LoadAccountEdit(ctx, mKocode);
    ShowOutcome(e.outcomes);
    if (!e) return false;
    // Fields the screen does not edit survive here for currentEdit.
    mLoaded = *e;
    // When the account is not found, the boxes and the in-use and class labels keep what they
    // held.
    if (e->found) {
        txtKamokuCode->setText(e->kmcode);
        txtKamokuName->setText(e->kanName);
        txtNarabijyun->setText(QString::number(e->jun));
        txtKisyuZandaka->setValue(e->kisyuzan);
        lblSiyou->setText(e->siyou == QLatin1String("Y") ? QStringLiteral("使用中") : QStringLiteral("未使用"));
        lblSyoriKbn->setText(syoriText(e->syorikbn));
    }
    // An empty category or total name leaves its label as it was.
    if (!e->bunName.isEmpty()) lblBunrui->setText(e->bunName);
    if (!e->toName.isEmpty()) lblSyukei->setText(e->toName);

    // Asked with the code now in the box, after it may have been set above.
    const bool allowed = SubAccountsAllowed(txtKamokuCode->text());
    // Empties every slot cell, the hidden column included, so no slot of an earlier load remains.
    spdSS->clearBlock(1, 1, kSubAccountSlots, 4);
    chkHojokamoku->setEnabled(allowed);
    cmdHojokamoku->setEnabled(allowed);
    // Sub-accounts not allowed: grid hidden, switch cleared, and the slots stay empty, so
    // currentEdit returns empty slots.
    if (!allowed) {
        showGrid(false);
        chkHojokamoku->setChecked(false);
        return true;
    }
    for (int i = 0; i < kSubAccountSlots; ++i) {
        const SubAccountSlot& s = e->hojo[size_t(i)];
        spdSS->setText(i + 1, colHocode, s.hocode);
        spdSS->setText(i + 1, colHoname, s.honame);
        spdSS->setAmount(i + 1, colKisyuzan, s.kisyuzan);
        spdSS->setText(i + 1, colHokocode, s.hokocode);
    }
    // A switch turned on by the user stays on through a reload.
    if (e->hojoOn) {
        chkHojokamoku->setChecked(true);
        showGrid(true);
    }
    return true;
}

// The checkbox is not touched here; callers set it first.
void InpKanjokamokuCh::showGrid(bool on) {
    spdSS->setVisible(on);
    cmdDelete->setVisible(on);
}

// In slot-edit mode the switch, the sub-account button, back and register are disabled, so the
// ways out are 修 正 and 取 消, or closing the window, which Form_Unload handles.
void InpKanjokamokuCh::change_hojo_mode(bool gridMode) {
    // The leaving one is hidden first: for a moment both side by side would
    // widen the screen for good.
    QWidget* leaving = gridMode ? mSlotPanel : static_cast<QWidget*>(spdSS);
    QWidget* coming = gridMode ? static_cast<QWidget*>(spdSS) : mSlotPanel;
    leaving->setVisible(false);
    coming->setVisible(true);
    const bool allowed = SubAccountsAllowed(txtKamokuCode->text());
    // Back in grid mode the switch and sub-account button are enabled only if SubAccountsAllowed
    // still agrees for the shown code.
    chkHojokamoku->setEnabled(gridMode && allowed);
    cmdHojokamoku->setEnabled(gridMode && allowed);
    cmdBack->setEnabled(gridMode);
    cmdTouroku->setEnabled(gridMode);
    cmdSyusei->setVisible(!gridMode);
    cmdDelete->setVisible(gridMode);
}

// Starts from mLoaded so fields the screen does not show keep their loaded values, then overwrites
// each field it holds. Example: an order box reading " 12 " gives jun 12.
AccountEdit InpKanjokamokuCh::currentEdit() const {
    AccountEdit e = mLoaded;
    e.kocode = mKocode;
    e.kmcode = txtKamokuCode->text();
    e.kanName = txtKamokuName->text();
    e.jun = txtNarabijyun->text().trimmed().toInt();  // blank is 0
    e.kisyuzan = txtKisyuZandaka->valueOrZero();
    e.hojoOn = chkHojokamoku->isChecked();
    for (int i = 0; i < kSubAccountSlots; ++i) {
        SubAccountSlot& s = e.hojo[size_t(i)];
        s.hocode = spdSS->text(i + 1, colHocode);
        s.honame = spdSS->text(i + 1, colHoname);
        // An empty or unreadable balance cell becomes a default Currency.
        s.kisyuzan = spdSS->amount(i + 1, colKisyuzan).value_or(Currency());
        s.hokocode = spdSS->text(i + 1, colHokocode);
    }
    return e;
}

void InpKanjokamokuCh::chkHojokamoku_Click() {
    showGrid(chkHojokamoku->isChecked());
}

// Toggles on the grid's visibility, not the checkbox, then brings the checkbox into line with it.
void InpKanjokamokuCh::cmdHojokamoku_Click() {
    const bool on = !spdSS->isVisible();
    chkHojokamoku->setChecked(on);
    showGrid(on);
}

// Focus reaching the grid's view while the grid is shown makes the delete button visible; the
// event is always passed on to the base filter.
bool InpKanjokamokuCh::eventFilter(QObject* watched, QEvent* event) {
    if (spdSS && watched == spdSS->view() && event->type() == QEvent::FocusIn && spdSS->isVisible())
        cmdDelete->setVisible(true);
    return platform::Form::eventFilter(watched, event);
}

// A row below 1 falls back to the grid's active row; a row still outside 1..kSubAccountSlots is
// ignored. Example: a double-click on heading row 0 with row 3 active edits slot 3.
void InpKanjokamokuCh::spdSS_DblClick(int row, int col) {
    Q_UNUSED(col);
    if (row < 1) row = spdSS->activeRow();
    if (row < 1 || row > kSubAccountSlots) return;
    // Remembered for applySlotEdit, which copies the boxes back into this row.
    mEditRow = row;
    change_hojo_mode(false);
    txtHK_Code->setText(spdSS->text(row, colHocode));
    txtHK_Name->setText(spdSS->text(row, colHoname));
    txtHK_Zandaka->setValue(spdSS->amount(row, colKisyuzan));
    txtHK_Name->setFocus();
}

void InpKanjokamokuCh::cmdSyusei_Click() {
    applySlotEdit();
}

// A code or name blank after trimming gives a warning, focus on that box and false, leaving
// slot-edit mode on; Form_Unload uses that false to keep the screen open.
bool InpKanjokamokuCh::applySlotEdit() {
    if (txtHK_Code->text().trimmed().isEmpty()) {
        warnKanjo(QStringLiteral("補助科目コードを入力した後、修正ボタンを押してください。"));
        txtHK_Code->setFocus();
        return false;
    }
    if (txtHK_Name->text().trimmed().isEmpty()) {
        warnKanjo(QStringLiteral("補助科目名を入力した後、修正ボタンを押してください。"));
        txtHK_Name->setFocus();
        return false;
    }
    // With no row chosen nothing is copied, yet the screen still returns to grid mode.
    if (mEditRow >= 1) {
        spdSS->setText(mEditRow, colHocode, txtHK_Code->text());
        spdSS->setText(mEditRow, colHoname, txtHK_Name->text());
        // An emptied balance box is a balance of 0.
        spdSS->setAmount(mEditRow, colKisyuzan, txtHK_Zandaka->valueOrZero());
    }
    change_hojo_mode(true);
    return true;
}

// Empties the name and zeroes the balance of the active slot; its code and hidden internal code
// stay. Nothing is stored until the screen closes.
void InpKanjokamokuCh::cmdDelete_Click() {
    const int row = spdSS->activeRow();
    if (row < 1 || row > kSubAccountSlots) return;
    spdSS->setText(row, colHoname, QString());
    spdSS->setAmount(row, colKisyuzan, Currency());
}

// In slot-edit mode the boxes are left uncopied and the grid returns; otherwise the account is
// reloaded, dropping every unsaved change.
void InpKanjokamokuCh::cmdCancel_Click() {
    if (!mSlotPanel->isHidden()) {
        change_hojo_mode(true);
        return;
    }
    show_kamoku_data();
}

// Only checks the current edit and shows the outcome; nothing is written until Form_Unload.
void InpKanjokamokuCh::cmdTouroku_Click() {
    ShowOutcome(CheckAccountEdit(CurrentLedgerContext(), currentEdit()).outcomes);
}

void InpKanjokamokuCh::cmdBack_Click() {
    unload();
}

void InpKanjokamokuCh::Form_Unload(bool& cancel) {
    // A form that never loaded closes without checks.
    if (!isLoaded()) return;
    // A sub-account being edited in its boxes counts as entered, as "修 正"
    // takes it, whichever way the screen is closed; its refusals keep the
    // screen open.
    if (!mSlotPanel->isHidden() && !applySlotEdit()) {
        cancel = true;
        return;
    }
    const AccountEdit e = currentEdit();
    const auto ctx = CurrentLedgerContext();
    const Result<EditRefusal> refusal = CheckAccountEdit(ctx, e);
    ShowOutcome(refusal.outcomes);
    // A failed check or any refusal keeps the screen open; only a duplicate moves focus, to the
    // code box.
    if (!refusal || *refusal != EditRefusal::None) {
        if (refusal && *refusal == EditRefusal::Duplicate) txtKamokuCode->setFocus();
        cancel = true;
        return;
    }
    // Sub-account balances under a switch that is off would be kept unseen
    // and stop the opening-balance screen from closing: they are cleared in
    // this save, once the user agrees.
    AccountEdit toSave = e;
    if (HasHiddenSubAccountBalances(e)) {
        if (platform::MsgBox::show(gstrSoftName, kAskClearHidden, platform::MsgIcon::Question,
                                   platform::MsgButtons::YesNo, 2) != platform::vbYes) {
            cancel = true;
            return;
        }
        // Every slot's balance is zeroed, whether or not it held one.
        for (int i = 0; i < kSubAccountSlots; ++i) {
            toSave.hojo[size_t(i)].kisyuzan = Currency();
            spdSS->setAmount(i + 1, colKisyuzan, Currency());
        }
    }
    // A failed save has shown why; the user may close without saving (a full
    // or read-only disk would otherwise keep the screen open for good) or stay
    // with what was typed.
    const Result<Done> stored = SaveAccountEdit(ctx, toSave);
    ShowOutcome(stored.outcomes);
    // After a failed save, Yes closes without the signal and No stays with what was typed.
    if (!stored) {
        if (platform::MsgBox::show(gstrSoftName, kAskCloseUnsaved, platform::MsgIcon::Question,
                                   platform::MsgButtons::YesNo, 2) != platform::vbYes)
            cancel = true;
        return;
    }
    // The switch goes out as "Y" or "N".
    emit saved({e.kocode, e.kmcode, e.kanName, e.jun, e.hojoOn ? QStringLiteral("Y") : QStringLiteral("N")});
}
