/*
 * This screen imports a net bank statement into a chosen ordinary-deposit account and, where that
 * account has them, one of its sub-accounts. Form_Load reads the import date range and the account
 * list. cmbBank_Click stores the chosen account's code and refills the sub-account list through
 * listSubAccounts. cmdStr_Click checks both choices, asks for a statement file and hands the file
 * path, the account, the sub-account and the range mFirstDay..mLastDay to ImportBankStatement. The
 * flag mImporting keeps a second start from running while one is under way.
 */
#include "gui/exchange/runBankDatain.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/outcomeboxes.h"
#include "kernel/session.h"
#include "gui/common/folderchooser.h"
#include "gui/common/screenparts.h"
#include "kernel/dberror.h"
#include "kernel/globals.h"
#include "ledger/core/context.h"
#include "ledger/exchange/bankimport.h"
#include "platform/hourglass.h"
#include "platform/msgbox.h"

namespace {

// The bare caption is shown until Form_Load adds the company and the year.
const QString kCaption = QStringLiteral("銀行データ取込処理");

// The statement files: the comma layouts' CSV and the tab layout's UTF-16 text.
FileListPattern bankFilePattern() { return {QStringLiteral("*.csv;*.txt"), QStringLiteral("*.csv;*.txt")}; }

}  // namespace

runBankDatain::runBankDatain(QWidget* parent) : platform::Form(parent) {
    // Enter walks the controls as Tab does, on a button too.
    setEnterMovesOn(true);
    setObjectName(QStringLiteral("runBankDatain"));
    setWindowTitle(kCaption);

    lbl1 = TitleLabel(QStringLiteral("ネットバンクデータ取込処理"), this);
    lblReadMe = new QLabel(QStringLiteral("ネットバンクデータの取込処理を行います。取込対象銀行を指定（省略可）し、"
                                          "開始ボタンを押下して下さい。"),
                           this);
    lblReadMe->setWordWrap(true);
    lbl4 = new QLabel(QStringLiteral("普通預金選択"), this);
    cmbBank = new QComboBox(this);
    cmbBank->setObjectName(QStringLiteral("cmbBank"));
    cmbBank->setEditable(false);
    cmbBank->setMinimumContentsLength(12);
    lbl4->setBuddy(cmbBank);
    lbl5 = new QLabel(QStringLiteral("補助科目選択"), this);
    cmbHojo = new QComboBox(this);
    cmbHojo->setObjectName(QStringLiteral("cmbHojo"));
    cmbHojo->setEditable(false);
    cmbHojo->setMinimumContentsLength(12);
    // The sub-account list stays disabled until listSubAccounts finds at least one entry for the
    // chosen account.
    cmbHojo->setEnabled(false);
    lbl5->setBuddy(cmbHojo);
    lblMessage = ProgressLabel(QStringLiteral("ネットバンクデータ取込処理中！！"), this);
    cmdStr = NamedButton(this, "cmdStr", QStringLiteral("取込開始(S)"),
                         QStringLiteral("ネットバンクデータの取り込みを開始します。"));
    cmdBack = NamedButton(this, "cmdBack", QStringLiteral("もどる(X)"), QStringLiteral("前の画面へ戻ります。"));

    auto* bank = new QHBoxLayout;
    bank->addWidget(lbl4);
    bank->addWidget(cmbBank, 1);
    bank->addWidget(lbl5);
    bank->addWidget(cmbHojo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdStr);
    buttons->addWidget(cmdBack);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(14);
    layout->addWidget(lbl1);
    layout->addWidget(lblReadMe);
    layout->addLayout(bank);
    layout->addWidget(lblMessage);
    layout->addLayout(buttons);
    setTabOrder(cmbBank, cmbHojo);
    setTabOrder(cmbHojo, cmdStr);
    setTabOrder(cmdStr, cmdBack);

    // The activated signal fires even when the same entry is chosen again; cmbBank_Click then sees
    // the same code and keeps the sub-account list as it is.
    connect(cmbBank, &QComboBox::activated, this, &runBankDatain::cmbBank_Click);
    // A choice made by the keys alone (no list shown) counts as well.
    connect(cmbBank, &QComboBox::currentIndexChanged, this, &runBankDatain::cmbBank_Click);
    connect(cmdStr, &QPushButton::clicked, this, &runBankDatain::cmdStr_Click);
    connect(cmdBack, &QPushButton::clicked, this, &runBankDatain::cmdBack_Click);
    setLetterKey(QLatin1Char('S'), [this] { cmdStr_Click(); });
    setLetterKey(QLatin1Char('X'), [this] { cmdBack_Click(); });
}

// The screen stays unloaded while the lists fill, and for good if either ledger read fails. The
// width is at least 560.
void runBankDatain::Form_Load() {
    adjustSize();
    resize(std::max(width(), 560), height());
    centre();
    setWindowTitle(platform::Form::caption(kCaption, TheSession().companyName(), TheSession().nendo()));
    setLoaded(false);
    const LedgerContext ctx = CurrentLedgerContext();
    const std::optional<std::vector<BankAccount>> accounts = BankAccounts(ctx);
    // ReadBankImportRange fills mFirstDay and mLastDay. A failure there, or in the account read,
    // shows a single access error and leaves both lists empty.
    if (!ReadBankImportRange(ctx, mFirstDay, mLastDay) || !accounts) {
        ShowDbAccessError(QStringLiteral("Form_Load"));
        return;
    }
    cmbBank->clear();
    // The item data is the account code as an int, so its leading zeros are dropped. cmbBank_Click
    // pads them back.
    for (const BankAccount& a : *accounts) cmbBank->addItem(a.name, a.kocode.toInt());
    // The import never picks an account the user did not see chosen: a
    // single account is shown chosen, among several the user chooses.
    mBankAccount.clear();
    // Adding the first item to the empty list makes it current, and that index change reaches
    // cmbBank_Click and stores its code. The clear just above must come after the loop to undo
    // that. The -1 index set here is ignored by cmbBank_Click.
    cmbBank->setCurrentIndex(-1);
    if (accounts->size() == 1) {
        // This index change already reaches cmbBank_Click through currentIndexChanged. The direct
        // call below then finds the same code stored and changes nothing.
        cmbBank->setCurrentIndex(0);
        cmbBank_Click(0);
    }
    // With several accounts and none chosen, mBankAccount is empty, so the sub-account list is
    // cleared and disabled.
    listSubAccounts();
    setLoaded(true);
}

// Item data 5 is stored as "005". The isEmpty test matters because an empty string converts to 0,
// so an account coded 0 would otherwise look as if it were already chosen.
void runBankDatain::cmbBank_Click(int index) {
    if (index < 0) return;
    const int code = cmbBank->itemData(index).toInt();
    if (code != mBankAccount.toInt() || mBankAccount.isEmpty()) {
        mBankAccount = QString::number(code).rightJustified(3, u'0');
        listSubAccounts();
    }
}

// No account or a failed read leaves the list empty and disabled. A single sub-account is chosen
// at once; among several, none is chosen. Each entry shows its code and name and carries hokocode
// as data.
void runBankDatain::listSubAccounts() {
    cmbHojo->clear();
    std::optional<std::vector<BankSubAccount>> subs;
    if (!mBankAccount.isEmpty()) subs = BankSubAccounts(CurrentLedgerContext(), mBankAccount);
    if (subs)
        for (const BankSubAccount& s : *subs) cmbHojo->addItem(s.hocode + u' ' + s.name, s.hokocode);
    cmbHojo->setCurrentIndex(cmbHojo->count() == 1 ? 0 : -1);
    cmbHojo->setEnabled(cmbHojo->count() > 0);
}

// Returns an empty string while no sub-account is chosen.
QString runBankDatain::bankSubAccount() const {
    return cmbHojo->currentIndex() >= 0 ? cmbHojo->currentData().toString() : QString();
}

void runBankDatain::cmdStr_Click() {
    // The chooser and the messages run event loops of their own, in which the
    // button (or its key, or an assistive tool) can start this again: the
    // import that is running is the only one.
    if (mImporting) return;
    mImporting = true;
    // The destructor clears mImporting on every return path below, including the early ones.
    const struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{mImporting};

    // ask returns nothing, which lets each check below end the click with return ask(...).
    const auto ask = [this](const QString& text, QComboBox* box) {
        platform::MsgBox::show(gstrSoftName, text, platform::MsgIcon::Warning);
        box->setFocus();
    };
    if (cmbBank->count() == 0) {
        // No ordinary-deposit account in use: nothing to post against.
        platform::MsgBox::show(gstrSoftName, QStringLiteral("取込先の普通預金が見つかりませんので、取込処理を中止します。"),
                               platform::MsgIcon::Warning);
        return;
    }
    if (mBankAccount.isEmpty()) return ask(QStringLiteral("取込先の普通預金を選択して下さい。"), cmbBank);
    // A sub-account is required only when the chosen account has any.
    if (cmbHojo->count() > 0 && bankSubAccount().isEmpty())
        return ask(QStringLiteral("取込先の補助科目を選択して下さい。"), cmbHojo);
    platform::MsgBox::show(gstrSoftName,
                           QStringLiteral("取込しようとするデータが入っているドライブとフォルダを選択して下さい。"),
                           platform::MsgIcon::Warning);
    // Cancelling the chooser ends the click before anything is imported.
    const FolderChoice choice = ChooseFolder(this, bankFilePattern());
    if (!choice.ok) return;
    bool imported = false;
    {
        platform::Hourglass wait;
        lblMessage->show();
        repaint();
        // The file imported is the one picked in the chooser, joined to its folder.
        const Result<BankImport> result = ImportBankStatement(CurrentLedgerContext(), choice.folder + choice.selectedFile,
                                                              mBankAccount, bankSubAccount(), mFirstDay, mLastDay);
        ShowOutcome(result.outcomes);
        imported = result.ok();
        lblMessage->hide();
        repaint();
    }
    // Focus moves to the back button only after a successful import; after a failure it stays
    // where the messages left it.
    if (imported) cmdBack->setFocus();
}

// Closes the screen; mImporting guards only cmdStr_Click.
void runBankDatain::cmdBack_Click() { unload(); }
