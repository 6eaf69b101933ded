/*
 * Runs the screen that registers, corrects and deletes batch journal patterns. Each pattern is
 * keyed by a debit and credit account pair and holds a name and a description. Form_Load loads a
 * copy of the patterns together with the account and description lists. Typing in the three lists
 * goes through typed and a TypeAhead for each list, and moving into a later field checks the
 * fields before it through EnterWatch. The register button checks the input and applies the change
 * by mode; closing the screen asks about an unregistered entry and then writes the patterns back.
 */
#include "gui/setup/InpIkkatuSiwake.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "gui/common/outcomeboxes.h"
#include "kernel/session.h"
#include "gui/common/reportprinter.h"
#include "gui/common/screenparts.h"
#include "kernel/globals.h"
#include "ledger/core/context.h"
#include "platform/imtext.h"
#include "platform/msgbox.h"

namespace {
// The window title; Form_Load adds the company name to it.
const QString kCaption = QStringLiteral("一括仕訳台帳入力");

// Buttons are made without a parent; the layout set on the form reparents them.
QPushButton* button(const QString& caption, const QString& tip) {
    auto* b = new QPushButton(caption);
    b->setToolTip(tip);
    return b;
}

// An account list box: its entries begin with the account number, so what
// is typed goes in as plain keys; kana composed by the input method could
// never begin an entry.
class AccountCombo : public QComboBox {
public:
    using QComboBox::inputMethodQuery;
    // Reporting the input method as off keeps it from composing in this box. The using line above
    // keeps the other inputMethodQuery overload visible beside this override.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
        if (query == Qt::ImEnabled) return false;
        return QComboBox::inputMethodQuery(query);
    }
};

// With inputMethod true this gives a plain list, used for descriptions. With false it gives an
// AccountCombo whose input method is switched off on both the box and its line edit, with
// Latin-only hints.
QComboBox* typingCombo(bool inputMethod) {
    QComboBox* c = inputMethod ? new QComboBox : new AccountCombo;
    c->setEditable(true);
    // NoInsert keeps Enter from adding typed text as a new item, so the lists hold only what
    // Form_Load loaded.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr);  // the screen completes by itself
    c->setMinimumWidth(260);
    if (!inputMethod) {
        for (QWidget* w : {static_cast<QWidget*>(c), static_cast<QWidget*>(c->lineEdit())}) {
            w->setAttribute(Qt::WA_InputMethodEnabled, false);
            w->setInputMethodHints(Qt::ImhLatinOnly);
        }
    }
    return c;
}

// Calls back when the user (or the screen) moves the focus into a field. The
// focus coming back with the window (after a message box, say) or from the
// field's own drop-down list is no entering. The call comes once the focus
// has settled, since a check may show a box and move the focus again.
class EnterWatch : public QObject {
public:
    // The watcher is parented to the field, so it is destroyed along with the field and needs no
    // other owner.
    EnterWatch(QWidget* field, std::function<void()> onEnter) : QObject(field), onEnter_(std::move(onEnter)) {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // With this as the context object, the queued call is dropped if the watcher is
            // destroyed before it runs.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                QTimer::singleShot(0, this, onEnter_);
        }
        // The event is passed on, so the field still takes the focus as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onEnter_;
};

// A bare message box with no title, used for the screen's input refusals.
void plain(const QString& text) {
    platform::MsgBox::show(QString(), text);
}
}  // namespace

InpIkkatuSiwake::InpIkkatuSiwake(QWidget* parent) : platform::Form(parent) {
    // Enter walks the controls as Tab does, on a button too.
    setEnterMovesOn(true);
    setObjectName(QStringLiteral("InpIkkatuSiwake"));
    // Widgets are made without a parent; the layout set on the form below reparents them all.
    Label1 = new QLabel(QStringLiteral("一括仕訳登録"));
    QFont f = Label1->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    Label1->setFont(f);
    optTouroku = new QRadioButton(QStringLiteral("登録"));
    optTeisei = new QRadioButton(QStringLiteral("訂正"));
    optDelete = new QRadioButton(QStringLiteral("削除"));
    optTouroku->setChecked(true);
    txtIkkatuSiwake = new platform::ImText;
    txtTekiyou = new platform::ImText;
    for (platform::ImText* t : {txtIkkatuSiwake, txtTekiyou}) {
        // Both texts are capped at 40 bytes with the input method on, which matches the guidance's
        // limit of twenty full-width characters.
        t->setMaxBytes(40);
        t->setInputMethodOn(true);
    }
    // The two account lists take plain keys only; the description list lets the input method
    // compose.
    cmbKarikata = typingCombo(false);
    cmbKasikata = typingCombo(false);
    cmbTekiyou = typingCombo(true);
    cmdHyouji = button(QStringLiteral("表 示"), QStringLiteral("登録済みの一括仕訳を表示します。"));
    cmdTouroku = button(QStringLiteral("登 録"), QStringLiteral("一括仕訳を登録します。"));
    cmdCancel = button(QStringLiteral("取 消"), QStringLiteral("一括仕訳を取り消します。"));
    cmdInsatu = button(QStringLiteral("印 刷"), QStringLiteral("登録済みの一括仕訳項目を印刷します。"));
    cmdBack = button(QStringLiteral("もどる"), QStringLiteral("前の画面へもどります。"));
    lblReadMe1 = new QLabel;
    lblReadMe2 = new QLabel;
    // The guidance wraps within the screen's width.
    lblReadMe1->setWordWrap(true);
    // Both guidance labels wrap in the same way.
    lblReadMe2->setWordWrap(true);

    auto* modes = new QHBoxLayout;
    for (QRadioButton* o : {optTouroku, optTeisei, optDelete}) {
        modes->addWidget(o);
        // Changing mode clears the form, and msClearForm also enables or disables the name and
        // description for the new mode.
        connect(o, &QRadioButton::clicked, this, &InpIkkatuSiwake::msClearForm);
    }
    modes->addStretch();
    auto* grid = new QGridLayout;
    // Each input named by its label, for keyboard and assistive technology;
    // the description list stands under the description box without a label.
    const auto labelled = [grid](int row, const QString& caption, const QString& name, QWidget* input) {
        if (!caption.isEmpty()) {
            auto* label = new QLabel(caption);
            label->setBuddy(input);
            grid->addWidget(label, row, 0);
        }
        input->setAccessibleName(name);
        grid->addWidget(input, row, 1);
    };
    labelled(0, QStringLiteral("一括仕訳名称"), QStringLiteral("一括仕訳名称"), txtIkkatuSiwake);
    labelled(1, QStringLiteral("借方科目名"), QStringLiteral("借方科目名"), cmbKarikata);
    labelled(2, QStringLiteral("貸方科目名"), QStringLiteral("貸方科目名"), cmbKasikata);
    labelled(3, QStringLiteral("摘　　　　　　要"), QStringLiteral("摘要"), txtTekiyou);
    labelled(4, QString(), QStringLiteral("登録済み摘要"), cmbTekiyou);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdHyouji, cmdTouroku, cmdCancel, cmdInsatu, cmdBack}) buttons->addWidget(b);
    auto* all = new QVBoxLayout(this);
    all->addWidget(Label1, 0, Qt::AlignHCenter);
    all->addLayout(modes);
    all->addLayout(grid);
    all->addWidget(lblReadMe1);
    all->addWidget(lblReadMe2);
    all->addLayout(buttons);

    // Tab visits the modes, then the fields from top to bottom, then the buttons in row order.
    QWidget* order[] = {optTouroku, optTeisei, optDelete, txtIkkatuSiwake, cmbKarikata, cmbKasikata, txtTekiyou,
                        cmbTekiyou, cmdHyouji, cmdTouroku, cmdCancel, cmdInsatu, cmdBack};
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    connect(cmdTouroku, &QPushButton::clicked, this, &InpIkkatuSiwake::cmdTouroku_Click);
    connect(cmdHyouji, &QPushButton::clicked, this, &InpIkkatuSiwake::cmdHyouji_Click);
    connect(cmdInsatu, &QPushButton::clicked, this, &InpIkkatuSiwake::cmdInsatu_Click);
    // Cancel only clears the form; nothing is written.
    connect(cmdCancel, &QPushButton::clicked, this, &InpIkkatuSiwake::msClearForm);
    connect(cmdBack, &QPushButton::clicked, this, [this] { unload(); });
    // textEdited comes only from the user's typing, not from setText, so typed can rewrite the
    // text without calling itself again.
    connect(cmbKarikata->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) { typed(cmbKarikata, mDebit, t); });
    connect(cmbKasikata->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) { typed(cmbKasikata, mCredit, t); });
    connect(cmbTekiyou->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& t) { typed(cmbTekiyou, mDescription, t); });
    // Picking an account from a list looks up the pair's stored pattern, which happens only in
    // correct and delete modes.
    connect(cmbKarikata, &QComboBox::textActivated, this, &InpIkkatuSiwake::msShowSub);
    connect(cmbKasikata, &QComboBox::textActivated, this, &InpIkkatuSiwake::msShowSub);
    // Picking a stored description copies it into the description text, except in delete mode,
    // where that text is disabled.
    connect(cmbTekiyou, &QComboBox::textActivated, this, [this](const QString& t) {
        if (!t.isEmpty() && mode() != EditMode::Delete) txtTekiyou->setText(t);
    });
    // The debit list has no watcher: it comes first, and it is checked whenever one of these
    // fields is entered.
    for (QWidget* field : {static_cast<QWidget*>(cmbKasikata), static_cast<QWidget*>(txtTekiyou),
                           static_cast<QWidget*>(cmbTekiyou)})
        new EnterWatch(field, [this, field] { entered(field); });
}

// Runs once the focus has settled in a later field, and does nothing while the form is not loaded
// or is hidden. The debit account is always checked. Entering the credit list stops there, while
// entering a description field also checks the credit account and then the pair. Each refusal
// moves the focus to the field it refuses.
void InpIkkatuSiwake::entered(QWidget* field) {
    if (!isLoaded() || !isVisible()) return;
    if (!mfKarikataChk()) return;
    if (field == cmbKasikata) return;
    if (mfKasikataChk()) mfCreSubChk();
}

// Register is the fallback when neither correct nor delete is checked.
EditMode InpIkkatuSiwake::mode() const {
    if (optTeisei->isChecked()) return EditMode::Correct;
    if (optDelete->isChecked()) return EditMode::Delete;
    return EditMode::Register;
}

void InpIkkatuSiwake::Form_Load() {
    lblReadMe1->setText(QStringLiteral("借方／貸方科目の組合せは、重複登録出来ません。\r\n"
                                       "摘要は、∇ボタンを押すと入力位置が枠外に移動しますので、"
                                       "摘要文字入力する場合は、枠内にカーソルを移動してから、入力して下さい。"));
    lblReadMe2->setText(QStringLiteral("科目名ボタンを押下すると一覧が表示されます。\r\n"
                                       "一括仕訳名称・摘要、全角２０文字までです。"));
    // Centred at the size the guidance gives it.
    centre();
    // Loaded is set before the reads so that a failure can set it back; Form_Activate, Form_Unload
    // and entered then do nothing.
    setWindowTitle(platform::Form::caption(kCaption, TheSession().companyName()));
    setLoaded(true);
    const auto ctx = CurrentLedgerContext();
    const Result<Done> copied = LoadPatternCopy(ctx);
    ShowOutcome(copied.outcomes);
    if (!copied) {
        setLoaded(false);
        return;
    }
    const auto accounts = PatternAccountEntries(ctx);
    // Descriptions are read only when the accounts were read, so either failure reaches the single
    // message below.
    const auto descriptions = accounts ? PatternDescriptionEntries(ctx) : std::nullopt;
    if (!descriptions) {
        platform::MsgBox::show(gstrSoftName,
                               QStringLiteral("WK_SI_PATTERNマスタのアクセス中にエラーが発生しました(msFormInit)。"),
                               platform::MsgIcon::Warning);
        setLoaded(false);
        return;
    }
    mAccounts = *accounts;
    mDescriptions = *descriptions;
    cmbKarikata->addItems(mAccounts);
    cmbKasikata->addItems(mAccounts);
    cmbTekiyou->addItems(mDescriptions);
    // When there are no stored descriptions, the description list is disabled.
    cmbTekiyou->setEnabled(!mDescriptions.isEmpty());
    // The boxes start empty (filling a list shows its first item).
    for (QComboBox* c : {cmbKarikata, cmbKasikata, cmbTekiyou}) c->setEditText(QString());
}

void InpIkkatuSiwake::Form_Activate() {
    // Each activation after a successful load starts from an empty form.
    if (isLoaded()) msClearForm();
}

void InpIkkatuSiwake::msClearForm() {
    txtIkkatuSiwake->setText(QString());
    for (QComboBox* c : {cmbKarikata, cmbKasikata}) c->setEditText(QString());
    txtTekiyou->setText(QString());
    cmbTekiyou->setEditText(QString());
    // The type-ahead states restart along with the emptied boxes. mShown is emptied, so correct
    // mode compares against nothing until a pattern is shown.
    mDebit.clear(), mCredit.clear(), mDescription.clear();
    mShown = {};
    // Delete mode disables the name and description, since only the pair is needed to delete.
    const bool editing = mode() != EditMode::Delete;
    txtIkkatuSiwake->setEnabled(editing);
    txtTekiyou->setEnabled(editing);
    // The focus goes to the debit list, which has no EnterWatch, so no check fires here.
    cmbKarikata->setFocus();
}

void InpIkkatuSiwake::typed(QComboBox* box, TypeAhead& ahead, const QString& text) {
    const bool description = box == cmbTekiyou;
    // The step comes from matching the text against the description list or the account list,
    // depending on which box was typed in.
    const TypeAheadStep step = ahead.change(text, description ? mDescriptions : mAccounts);
    // The refusal is shown once the edit is over: a box opened while the
    // input method is still delivering its commit takes the focus from under
    // it, and the input method commits the same text again, into the box
    // again, without end.
    if (step.refused) QTimer::singleShot(0, this, [] { plain(QStringLiteral("科目マスタ未登録。")); });
    // The step's text replaces what was typed, and the range the step gives is selected.
    if (step.setText) {
        box->lineEdit()->setText(step.text);
        box->lineEdit()->setSelection(step.selStart, step.selLength);
    }
    // A description the step settles on is copied into the description text outside delete mode.
    // An account step reported as scanned looks up the pair's pattern.
    if (description && step.chosen && mode() != EditMode::Delete) txtTekiyou->setText(*step.chosen);
    if (!description && step.scanned) msShowSub();
}

void InpIkkatuSiwake::msShowSub() {
    const QString debit = cmbKarikata->currentText().trimmed(), credit = cmbKasikata->currentText().trimmed();
    // Register mode never shows a stored pattern, and the lookup needs both accounts to be filled.
    if (mode() == EditMode::Register || debit.isEmpty() || credit.isEmpty()) return;
    // The fields are cleared before the lookup, so a pair with no pattern, or a failed lookup,
    // leaves them and mShown empty.
    txtIkkatuSiwake->setText(QString());
    txtTekiyou->setText(QString());
    mShown = {};
    const Result<std::optional<PatternText>> found =
        FindPattern(CurrentLedgerContext(), AccountNumberOf(debit), AccountNumberOf(credit));
    ShowOutcome(found.outcomes);
    if (found && *found) {
        txtIkkatuSiwake->setText((*found)->siname);
        txtTekiyou->setText((*found)->tename);
        // mShown keeps the stored name and description, which hasUnregisteredEntry compares
        // against in correct mode.
        mShown = {(*found)->siname, (*found)->tename};
    }
}

// Accepts only text that equals a whole list entry once both are trimmed, so a partly typed
// account is refused. Empty text gets the caller's message and unknown text gets the unregistered
// one; the focus goes back to the box in both cases.
bool InpIkkatuSiwake::accountChk(QComboBox* box, const QString& emptyMessage) {
    const QString text = box->currentText().trimmed();
    bool known = false;
    for (const QString& entry : mAccounts) known = known || entry.trimmed() == text;
    if (text.isEmpty() || !known) {
        plain(text.isEmpty() ? emptyMessage : QStringLiteral("科目マスタ未登録。"));
        box->setFocus();
        return false;
    }
    return true;
}

bool InpIkkatuSiwake::mfKarikataChk() {
    return accountChk(cmbKarikata, QStringLiteral("借方科目コードを入力して下さい。"));
}

bool InpIkkatuSiwake::mfKasikataChk() {
    return accountChk(cmbKasikata, QStringLiteral("貸方科目コードを入力して下さい。"));
}

bool InpIkkatuSiwake::mfCreSubChk() {
    // Checks the account pair against the patterns for the current mode. The outcomes are shown in
    // either case, and a refusal moves the focus to the credit list.
    const Result<Done> pair = PatternPairCheck(CurrentLedgerContext(), mode(),
                                               AccountNumberOf(cmbKarikata->currentText()),
                                               AccountNumberOf(cmbKasikata->currentText()));
    ShowOutcome(pair.outcomes);
    if (pair) return true;
    cmbKasikata->setFocus();
    return false;
}

bool InpIkkatuSiwake::mfInputChk() {
    // The checks run in field order and stop at the first refusal, which has already moved the
    // focus.
    if (!mfKarikataChk() || !mfKasikataChk() || !mfCreSubChk()) return false;
    // A deletion needs only the pair.
    if (mode() == EditMode::Delete) return true;
    if (txtIkkatuSiwake->text().trimmed().isEmpty()) {
        plain(QStringLiteral("仕訳名称を入力して下さい。"));
        txtIkkatuSiwake->setFocus();
        return false;
    }
    if (txtTekiyou->text().trimmed().isEmpty()) {
        plain(QStringLiteral("摘要名称を入力して下さい。"));
        txtTekiyou->setFocus();
        return false;
    }
    return true;
}

void InpIkkatuSiwake::cmdTouroku_Click() {
    if (!mfInputChk()) return;
    // Register, correct and delete all go through ApplyPattern, which is given the mode. Success
    // clears the form for the next entry.
    const Result<Done> applied =
        ApplyPattern(CurrentLedgerContext(), mode(), AccountNumberOf(cmbKarikata->currentText()),
                     AccountNumberOf(cmbKasikata->currentText()), txtIkkatuSiwake->text(), txtTekiyou->text());
    ShowOutcome(applied.outcomes);
    if (applied) msClearForm();
}

void InpIkkatuSiwake::cmdHyouji_Click() {
    // The display report runs only when the copy holds rows; a failed check shows its outcomes and
    // stops.
    const Result<bool> rows = PatternCopyHasRows(CurrentLedgerContext());
    ShowOutcome(rows.outcomes);
    if (!rows) return;
    if (!*rows) {
        platform::MsgBox::show(gstrSoftName, QStringLiteral("該当データがありません。"), platform::MsgIcon::Warning);
        return;
    }
    PrintAccessReport(QStringLiteral("R_SIWAKE"), 0);
}

void InpIkkatuSiwake::cmdInsatu_Click() {
    PrintAccessReport(QStringLiteral("R_SIWAKE"), 1);
}

// True when the form holds an entry the user typed and has not registered:
// in register mode any filled field, in correct mode a name or description
// other than the pattern's stored one. A deletion not carried out drops nothing.
bool InpIkkatuSiwake::hasUnregisteredEntry() const {
    const QString name = txtIkkatuSiwake->text().trimmed();
    const QString tekiyo = txtTekiyou->text().trimmed();
    switch (mode()) {
        case EditMode::Register:
            return !name.isEmpty() || !tekiyo.isEmpty() || !cmbKarikata->currentText().trimmed().isEmpty() ||
                   !cmbKasikata->currentText().trimmed().isEmpty();
        case EditMode::Correct:
            // When no pattern has been shown, mShown is empty, so any name or description typed in
            // correct mode counts as unregistered.
            return name != mShown[0].trimmed() || tekiyo != mShown[1].trimmed();
        case EditMode::Delete:
            return false;
    }
    return false;
}

void InpIkkatuSiwake::Form_Unload(bool& cancel) {
    // A screen that failed to load has nothing to write back and closes without asking.
    if (!isLoaded()) return;
    // An entry typed but not registered is dropped only when the user says so
    // (いいえ, the default, keeps the screen open).
    if (hasUnregisteredEntry() && !UserDropsUnregisteredEntry()) {
        cancel = true;
        return;
    }
    // A failed write-back says so and keeps the stored patterns.
    ShowOutcome(WriteBackPatterns(CurrentLedgerContext()).outcomes);
}
