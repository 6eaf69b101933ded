/*
 * Runs the description-entry form: three mode buttons, a text box for the description, an editable
 * list of registered descriptions, and buttons to apply, preview, print, cancel and leave.
 * Form_Load reads the list into mList, and fillList copies its texts into the combo again after
 * each apply that succeeds. msClearForm resets both inputs whenever the form is activated, a mode
 * button is clicked or cancel is pressed. The chosen mode decides which input is enabled and which
 * values cmdTouroku_Click checks and applies. Before the list is written back on unload, the user
 * is asked about a description that was typed but not registered.
 */
#include "gui/setup/InpTekiyouTouroku.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/common/outcomeboxes.h"
#include "kernel/session.h"
#include "gui/common/reportprinter.h"
#include "gui/common/screenparts.h"
#include "kernel/globals.h"
#include "ledger/core/context.h"
#include "platform/imtext.h"
#include "platform/msgbox.h"

namespace {
const QString kTekiyoCaption = QStringLiteral("摘要入力");

QPushButton* tekiyoButton(const QString& caption, const QString& tip) {
    auto* b = new QPushButton(caption);
    b->setToolTip(tip);
    return b;
}
}  // namespace

InpTekiyouTouroku::InpTekiyouTouroku(QWidget* parent) : platform::Form(parent) {
    // Enter walks the controls as Tab does, on a button too.
    setEnterMovesOn(true);
    setObjectName(QStringLiteral("InpTekiyouTouroku"));
    Label1 = new QLabel(QStringLiteral("摘要登録"));
    QFont f = Label1->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    Label1->setFont(f);
    optTouroku = new QRadioButton(QStringLiteral("登録"));
    optTeisei = new QRadioButton(QStringLiteral("訂正"));
    optDelete = new QRadioButton(QStringLiteral("削除"));
    optTouroku->setChecked(true);
    txtTekiyou = new platform::ImText;
    // The limit counts bytes, not characters, while the guidance in lblReadMe2 counts full-width
    // characters.
    txtTekiyou->setMaxBytes(40);
    txtTekiyou->setInputMethodOn(true);
    cmbTekiyou = new QComboBox;
    cmbTekiyou->setEditable(true);
    // Text typed into the combo never becomes an item, so the items change only through fillList.
    cmbTekiyou->setInsertPolicy(QComboBox::NoInsert);
    cmbTekiyou->setMinimumWidth(320);
    cmdHyouji = tekiyoButton(QStringLiteral("表 示"), QStringLiteral("登録済み摘要名称を表示します。"));
    cmdTouroku = tekiyoButton(QStringLiteral("登 録"), QStringLiteral("摘要名称を登録します。"));
    cmdCancel = tekiyoButton(QStringLiteral("取 消"), QStringLiteral("摘要入力を取り消します。"));
    cmdInsatu = tekiyoButton(QStringLiteral("印 刷"), QStringLiteral("摘要名称一覧を印刷します。"));
    cmdBack = tekiyoButton(QStringLiteral("もどる"), QStringLiteral("前の画面へ戻ります。"));
    lblReadMe1 = new QLabel;
    lblReadMe2 = new QLabel;
    lblReadMe1->setWordWrap(true);

    auto* modes = new QHBoxLayout;
    for (QRadioButton* o : {optTouroku, optTeisei, optDelete}) {
        modes->addWidget(o);
        // Each mode click clears the inputs, which also enables the inputs that fit the new mode.
        connect(o, &QRadioButton::clicked, this, &InpTekiyouTouroku::msClearForm);
    }
    modes->addStretch();
    auto* grid = new QGridLayout;
    // Each input named by its label, for keyboard and assistive technology.
    const auto labelled = [grid](int row, const QString& caption, const QString& name, QWidget* input) {
        auto* label = new QLabel(caption);
        label->setBuddy(input);
        input->setAccessibleName(name);
        grid->addWidget(label, row, 0);
        grid->addWidget(input, row, 1);
    };
    labelled(0, QStringLiteral("摘　　要"), QStringLiteral("摘要"), txtTekiyou);
    labelled(1, QStringLiteral("登録済み摘要"), QStringLiteral("登録済み摘要"), cmbTekiyou);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdHyouji, cmdTouroku, cmdCancel, cmdInsatu, cmdBack}) buttons->addWidget(b);
    auto* all = new QVBoxLayout(this);
    all->addWidget(Label1, 0, Qt::AlignHCenter);
    all->addLayout(modes);
    all->addLayout(grid);
    all->addWidget(lblReadMe1);
    all->addWidget(lblReadMe2);
    all->addLayout(buttons);

    setTabOrder(optTouroku, txtTekiyou);
    setTabOrder(txtTekiyou, cmbTekiyou);
    setTabOrder(cmbTekiyou, cmdHyouji);
    setTabOrder(cmdHyouji, cmdTouroku);
    setTabOrder(cmdTouroku, cmdCancel);
    setTabOrder(cmdCancel, cmdInsatu);
    setTabOrder(cmdInsatu, cmdBack);
    setTabOrder(cmdBack, optDelete);
    setTabOrder(optDelete, optTeisei);

    connect(cmdTouroku, &QPushButton::clicked, this, &InpTekiyouTouroku::cmdTouroku_Click);
    connect(cmdHyouji, &QPushButton::clicked, this, &InpTekiyouTouroku::cmdHyouji_Click);
    connect(cmdInsatu, &QPushButton::clicked, this, &InpTekiyouTouroku::cmdInsatu_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &InpTekiyouTouroku::msClearForm);
    connect(cmdBack, &QPushButton::clicked, this, [this] { unload(); });
    // textActivated marks a pick from the list, and textEdited marks typing. textEdited does not
    // fire for the setEditText calls in msClearForm, so clearing the form never reaches chosen.
    connect(cmbTekiyou, &QComboBox::textActivated, this, [this](const QString& t) { chosen(t, true); });
    connect(cmbTekiyou->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) { chosen(t, false); });
}

EditMode InpTekiyouTouroku::mode() const {
    if (optTeisei->isChecked()) return EditMode::Correct;
    if (optDelete->isChecked()) return EditMode::Delete;
    return EditMode::Register;
}

void InpTekiyouTouroku::Form_Load() {
    centre();
    lblReadMe1->setText(QStringLiteral("摘要は、∇ボタンを押すと入力位置が枠外に移動しますので、"
                                       "摘要文字入力する場合は、枠内にカーソルを移動してから、入力して下さい。"));
    lblReadMe2->setText(QStringLiteral("摘要名称は、全角２０文字までです。"));
    setWindowTitle(platform::Form::caption(kTekiyoCaption, TheSession().companyName()));
    // The flag is set before the read and cleared if the read fails, so Form_Activate and
    // Form_Unload do nothing on a form whose list never loaded.
    setLoaded(true);
    const Result<Done> loaded = mList.load(CurrentLedgerContext());
    ShowOutcome(loaded.outcomes);
    if (!loaded) {
        setLoaded(false);
        return;
    }
    fillList();
}

void InpTekiyouTouroku::fillList() {
    // The signals stay blocked while the items are replaced, so the rebuild sends no index or text
    // changes.
    cmbTekiyou->blockSignals(true);
    cmbTekiyou->clear();
    cmbTekiyou->addItems(mList.texts());
    cmbTekiyou->blockSignals(false);
}

void InpTekiyouTouroku::Form_Activate() {
    if (isLoaded()) msClearForm();
}

void InpTekiyouTouroku::msClearForm() {
    txtTekiyou->setText(QString());
    cmbTekiyou->setEditText(QString());
    // In correct and delete modes the description comes from the list, so the text box starts
    // disabled. In delete mode with an empty list, both inputs end up disabled and msSetFocus
    // falls back to optDelete.
    const bool choosing = mode() != EditMode::Register;
    txtTekiyou->setEnabled(!choosing);
    // Locked in register mode: nothing can be chosen or typed.
    cmbTekiyou->setEnabled(choosing && cmbTekiyou->count() > 0);
    cmbTekiyou->setEditText(QString());
    msSetFocus();
}

void InpTekiyouTouroku::msSetFocus() {
    // Focus goes to the first control that can take it, so it never lands on a disabled input.
    if (mode() == EditMode::Register || txtTekiyou->isEnabled())
        txtTekiyou->setFocus();
    else if (cmbTekiyou->isEnabled())
        cmbTekiyou->setFocus();
    else
        (mode() == EditMode::Correct ? optTeisei : optDelete)->setFocus();
}

void InpTekiyouTouroku::chosen(const QString& text, bool picked) {
    // A pick copies the item into the box. In correct mode a pick that is not blank also unlocks
    // the box for editing.
    if (picked) {
        txtTekiyou->setText(text);
        if (mode() == EditMode::Correct && !text.trimmed().isEmpty()) txtTekiyou->setEnabled(true);
        return;
    }
    // Typing anything that is not blank first empties the box. If the typed text matches a
    // registered entry, the box is filled from that entry. A blank edit leaves the box as it was.
    if (!text.trimmed().isEmpty()) txtTekiyou->setText(QString());
    const int i = mList.find(text);
    if (i >= 0) {
        txtTekiyou->setText(mList.entries()[size_t(i)].text);
        if (mode() == EditMode::Correct) txtTekiyou->setEnabled(true);
    }
}

void InpTekiyouTouroku::cmdTouroku_Click() {
    const EditMode m = mode();
    // inputError checks the mode, the typed text and the combo text before anything is stored. On
    // an error nothing is applied and the focus goes back to the right input.
    if (const auto error = mList.inputError(m, txtTekiyou->text(), cmbTekiyou->currentText())) {
        platform::MsgBox::show(QString(), *error);
        msSetFocus();
        return;
    }
    const Result<Done> applied =
        mList.apply(CurrentLedgerContext(), m, txtTekiyou->text(), cmbTekiyou->currentText());
    ShowOutcome(applied.outcomes);
    // After a failed apply the inputs are kept so the user can retry. Only a success refills the
    // list and clears the form.
    if (!applied) return;
    fillList();
    msClearForm();
}

void InpTekiyouTouroku::cmdHyouji_Click() {
    const Result<bool> rows = TekiyoCopyHasRows(CurrentLedgerContext());
    ShowOutcome(rows.outcomes);
    if (!rows) return;
    // When the editing copy has no rows the user gets a warning instead of an empty report.
    // cmdInsatu_Click makes no such check.
    if (!*rows) {
        platform::MsgBox::show(gstrSoftName, QStringLiteral("該当データがありません。"), platform::MsgIcon::Warning);
        return;
    }
    PrintAccessReport(QStringLiteral("R_TEKIYO"), 0);
}

void InpTekiyouTouroku::cmdInsatu_Click() {
    PrintAccessReport(QStringLiteral("R_TEKIYO"), 1);
}

// True when the box holds a description the user typed and has not
// registered: in register mode any text, in correct mode a text other than
// the description chosen. A deletion not carried out drops nothing.
bool InpTekiyouTouroku::hasUnregisteredEntry() const {
    const QString typed = txtTekiyou->text().trimmed();
    switch (mode()) {
        case EditMode::Register:
            return !typed.isEmpty();
        case EditMode::Correct:
            // Both sides are trimmed. For example, picking "A" and editing the box to "B" counts
            // as unregistered, while leaving "A" does not.
            return !typed.isEmpty() && typed != cmbTekiyou->currentText().trimmed();
        case EditMode::Delete:
            return false;
    }
    return false;
}

void InpTekiyouTouroku::Form_Unload(bool& cancel) {
    // A form whose list never loaded skips both the question and the write-back.
    if (!isLoaded()) return;
    // A description typed but not registered is dropped only when the user
    // says so (いいえ, the default, keeps the screen open).
    if (hasUnregisteredEntry() && !UserDropsUnregisteredEntry()) {
        cancel = true;
        return;
    }
    // A failed write-back says so and keeps the stored descriptions.
    ShowOutcome(TekiyoList::writeBack(CurrentLedgerContext()).outcomes);
}
