/*
 * Builds and drives a Qt form listing every account's opening balance in an editable grid, with
 * the debit and credit totals and their difference beside it. Form_Load reads the setting and the
 * accounts, fills the grid and mirrors each stored amount in mStored. Each edited cell is saved at
 * once and the totals are read again; a failed save puts back the value from mStored. Clear zeroes
 * all balances after its checks. Closing goes through unload_form, which wants a zero difference,
 * a rate where one is shown and balances are kept, and matching sub-accounts, before the final
 * save, which is told through mChanged whether anything changed.
 */
#include "gui/setup/InpKisyuZandaka.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/outcomeboxes.h"
#include "kernel/session.h"
#include "kernel/dberror.h"
#include "kernel/globals.h"
#include "ledger/core/context.h"
#include "ledger/core/vouchers.h"
#include "ledger/setup/openingbalances.h"
#include "platform/hourglass.h"
#include "platform/imnumber.h"
#include "platform/msgbox.h"
#include "platform/spreadgrid.h"

namespace {

// Also written to gstrCallForm in Form_Load.
const QString kFormName = QStringLiteral("InpKisyuZandaka");
const QString kKisyuCaption = QStringLiteral("期首残高入力");

void warnKisyu(const QString& text) {
    platform::MsgBox::show(gstrSoftName, text, platform::MsgIcon::Warning);
}

// A number box of the totals: grey, read-only, skipped by Tab.
platform::ImNumber* totalBox(QWidget* parent, const QString& name) {
    auto* box = new platform::ImNumber(parent);
    box->setObjectName(name);
    // Totals allow ±9,999,999,999,999 yen, one digit more than a grid cell, so a sum of cells
    // fits.
    box->setFormat({Currency::fromYen(-9'999'999'999'999), Currency::fromYen(9'999'999'999'999), 0, true});
    box->setDisplayOnly(true);
    box->setAlignment(Qt::AlignRight);
    box->setValue(Currency());
    return box;
}

}  // namespace

InpKisyuZandaka::InpKisyuZandaka(QWidget* parent) : platform::Form(parent) {
    setObjectName(kFormName);
    setWindowTitle(kKisyuCaption);

    Label1 = new QLabel(QStringLiteral("期首残高登録"), this);
    QFont titleFont = Label1->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    Label1->setFont(titleFont);

    spdSS = new platform::SpreadGrid(this);
    spdSS->setObjectName(QStringLiteral("spdSS"));
    spdSS->setAccessibleName(QStringLiteral("期首残高"));
    spdSS->setMaxCols(5);
    // Rows are set in Form_Load, one per account.
    spdSS->setMaxRows(0);
    spdSS->setText(0, colKmcode, QStringLiteral("ｺｰﾄﾞ"));
    spdSS->setText(0, colKanname, QStringLiteral("科　目　名"));
    spdSS->setText(0, colKisyuzan, QStringLiteral("期首残高"));
    spdSS->setText(0, colKocode, QStringLiteral("KOCODE"));
    spdSS->setText(0, colTaikbn, QStringLiteral("TAIKBN"));
    spdSS->setColumnType(colKisyuzan, platform::SpreadGrid::ColumnType::Number);
    spdSS->setNumberFormat(colKisyuzan,
                           {Currency::fromYen(-999'999'999'999), Currency::fromYen(999'999'999'999), 0, true});
    // Only the balance column is left editable.
    spdSS->setColumnLocked(colKmcode, true);
    spdSS->setColumnLocked(colKanname, true);
    spdSS->setColumnLocked(colKocode, true);
    spdSS->setColumnLocked(colTaikbn, true);
    // The internal code is the key each cell is saved under; the two hidden columns travel with
    // the row.
    spdSS->setColumnHidden(colKocode, true);
    spdSS->setColumnHidden(colTaikbn, true);
    spdSS->setColumnWidth(colKmcode, 56);
    spdSS->setColumnWidth(colKanname, 200);
    spdSS->setColumnWidth(colKisyuzan, 150);
    spdSS->setFixedWidth(456);

    lblKarikei = new QLabel(QStringLiteral("借方合計"), this);
    txtKarikei = totalBox(this, QStringLiteral("txtKarikei"));
    lblKasikei = new QLabel(QStringLiteral("貸方合計"), this);
    txtKasikei = totalBox(this, QStringLiteral("txtKasikei"));
    lblTaisyakuSai = new QLabel(QStringLiteral("貸借差異"), this);
    txtTaisyakuSai = totalBox(this, QStringLiteral("txtTaisyakuSai"));
    lblRate = new QLabel(QStringLiteral("為替レート"), this);
    txtRate = new platform::ImNumber(this);
    txtRate->setObjectName(QStringLiteral("txtRate"));
    // The rate runs from 0 to 9999.9999 with four decimals.
    txtRate->setFormat({Currency(), Currency::fromText(QStringLiteral("9999.9999")), 4, true});
    txtRate->setAlignment(Qt::AlignRight);
    txtRate->setValue(Currency());
    lblKarikei->setBuddy(txtKarikei);
    lblKasikei->setBuddy(txtKasikei);
    lblTaisyakuSai->setBuddy(txtTaisyakuSai);
    lblRate->setBuddy(txtRate);
    // Shown only for a company that keeps a rate.
    lblRate->hide();
    txtRate->hide();

    lblReadMe = new QLabel(this);
    lblReadMe->setWordWrap(true);
    lblReadMe->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    cmdClear = new QPushButton(QStringLiteral("  期首残高   クリア(L)"), this);
    cmdClear->setObjectName(QStringLiteral("cmdClear"));
    cmdClear->setToolTip(QStringLiteral("期首残高明細を全て０にします。"));
    cmdBack = new QPushButton(QStringLiteral("もどる(X)"), this);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdBack->setToolTip(QStringLiteral("前の画面に戻ります。"));

    auto* boxes = new QGridLayout;
    int r = 0;
    for (auto [label, box] : {std::pair<QLabel*, QWidget*>{lblKarikei, txtKarikei},
                              {lblKasikei, txtKasikei},
                              {lblTaisyakuSai, txtTaisyakuSai},
                              {lblRate, txtRate}}) {
        boxes->addWidget(label, r, 0);
        boxes->addWidget(box, r, 1);
        ++r;
    }
    boxes->setColumnMinimumWidth(1, 170);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdClear);
    buttons->addWidget(cmdBack);

    auto* side = new QVBoxLayout;
    side->addLayout(boxes);
    side->addSpacing(16);
    side->addWidget(lblReadMe);
    side->addStretch(1);
    side->addLayout(buttons);

    auto* body = new QHBoxLayout;
    body->addWidget(spdSS);
    body->addSpacing(12);
    body->addLayout(side, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(body, 1);
    resize(sizeWithinScreen({880, 600}));

    setTabOrder(spdSS, txtRate);
    setTabOrder(txtRate, cmdClear);
    setTabOrder(cmdClear, cmdBack);

    connect(cmdClear, &QPushButton::clicked, this, &InpKisyuZandaka::cmdClear_Click);
    connect(cmdBack, &QPushButton::clicked, this, &InpKisyuZandaka::cmdBack_Click);
    connect(spdSS, &platform::SpreadGrid::change, this, &InpKisyuZandaka::spdSS_Change);
}

InpKisyuZandaka::~InpKisyuZandaka() = default;

QString InpKisyuZandaka::ReadMeText() {
    return QStringLiteral(
        "貸借差異が\"0\"にならなければ残高の入力が間違っています。\r\n"
        "\"0\"になるようにﾁｪｯｸして訂正してください。\r\n"
        "補助科目が登録されている場合は、期首残高ｸﾘｱできません。\r\n"
        "補助科目設定で、補助科目を無効にして下さい。");
}

// Any early return leaves the form unloaded, so Form_Unload then skips every check and the final
// save.
void InpKisyuZandaka::Form_Load() {
    centre();
    // The cash carry takes the amount it is given as the new opening balance
    // only for this screen.
    gstrCallForm = kFormName;
    setLoaded(false);
    mChanged = false;
    setWindowTitle(platform::Form::caption(kKisyuCaption, TheSession().companyName(), TheSession().nendo()));

    const auto ctx = CurrentLedgerContext();
    const auto setting = ReadKisyuzanSetting(ctx);
    // Accounts are read only when the setting was read.
    const auto accounts = setting ? KisyuzanAccounts(ctx) : std::nullopt;
    if (!setting || !accounts) {
        ShowDbAccessError(QStringLiteral("Form_Load"));
        return;
    }
    // Kept for SaveKisyuzanOnLeaving.
    mKisyu = setting->kisyu;

    // Redraw is off while every row is filled.
    spdSS->setRedraw(false);
    spdSS->setMaxRows(int(accounts->size()));
    mStored.clear();
    int row = 0;
    for (const KisyuzanAccount& a : *accounts) {
        ++row;
        spdSS->setText(row, colKmcode, a.kmcode);
        spdSS->setText(row, colKanname, a.kanName);
        spdSS->setAmount(row, colKisyuzan, a.kisyuzan);
        spdSS->setText(row, colKocode, a.kocode);
        spdSS->setText(row, colTaikbn, a.taikbn);
        // mStored[row - 1] mirrors the amount stored for grid row row.
        mStored.push_back(a.kisyuzan);
    }
    spdSS->setRedraw(true);

    // A failed totals read also leaves the form unloaded, with the rate and readme not set.
    if (!showTotals()) return;

    // The rate shows only when kancng is set; unload_form checks it only when shown.
    lblRate->setVisible(setting->kancng);
    txtRate->setVisible(setting->kancng);
    txtRate->setValue(Currency::fromText(RateText(setting->rate)));
    lblReadMe->setText(ReadMeText());
    setLoaded(true);
}

// Reads the totals from the ledger instead of summing the grid; the difference comes from sai().
// False after showing the outcomes of a failed read.
bool InpKisyuZandaka::showTotals() {
    const Result<KisyuzanTotals> totals = ReadKisyuzanTotals(CurrentLedgerContext());
    ShowOutcome(totals.outcomes);
    if (!totals) return false;
    txtKarikei->setValue(totals->karikei);
    txtKasikei->setValue(totals->kasikei);
    txtTaisyakuSai->setValue(totals->sai());
    return true;
}

// Rows outside 1..mStored.size() are ignored. Example: row 2 typed as 5000 and stored sets
// mStored[1] to 5000 and rereads the totals; a failed store puts mStored[1] back in the cell.
void InpKisyuZandaka::spdSS_Change(int row, int col) {
    Q_UNUSED(col);
    if (row < 1 || row > int(mStored.size())) return;
    // Set even when the store then fails.
    mChanged = true;
    const std::optional<Currency> amount = spdSS->amount(row, colKisyuzan);
    bool saved = false;
    if (!amount) {
        // An emptied cell is no amount: nothing is stored.
        warnKisyu(QStringLiteral("勘定科目テーブルのアクセス中にエラーが発生しました(spdSS_Change)。"));
    } else {
        const Result<Done> stored = SaveKisyuzan(CurrentLedgerContext(), spdSS->text(row, colKocode), *amount);
        ShowOutcome(stored.outcomes);
        saved = stored.ok();
    }
    if (!saved) {
        // The cell shows what is stored, never what failed to be.
        spdSS->setAmount(row, colKisyuzan, mStored[size_t(row - 1)]);
        return;
    }
    mStored[size_t(row - 1)] = *amount;
    showTotals();
}

// Refused when ClearBlockingAccount names an account, with a warning built from it; otherwise
// asks, and only OK goes on to ClearKisyuzan.
void InpKisyuZandaka::cmdClear_Click() {
    const auto ctx = CurrentLedgerContext();
    const Result<std::optional<QString>> blocking = ClearBlockingAccount(ctx);
    ShowOutcome(blocking.outcomes);
    if (!blocking) return;
    if (*blocking) {
        warnKisyu(ClearRefusalText(**blocking));
        return;
    }
    if (platform::MsgBox::show(gstrSoftName, QStringLiteral("期首残高を０クリアします"), platform::MsgIcon::Warning,
                               platform::MsgButtons::OkCancel, 2) != platform::vbOK)
        return;
    const Result<Done> cleared = ClearKisyuzan(ctx);
    ShowOutcome(cleared.outcomes);
    if (!cleared) return;

    spdSS->setRedraw(false);
    // Grid and mStored are zeroed only after ClearKisyuzan succeeded.
    for (int row = 1; row <= spdSS->maxRows(); ++row) spdSS->setAmount(row, colKisyuzan, Currency());
    spdSS->setRedraw(true);
    std::fill(mStored.begin(), mStored.end(), Currency());
    mChanged = true;
    // Totals and rate are zeroed here rather than read again.
    txtKarikei->setValue(Currency());
    txtKasikei->setValue(Currency());
    txtTaisyakuSai->setValue(Currency());
    txtRate->setValue(Currency());
}

void InpKisyuZandaka::cmdBack_Click() {
    unload();
}

// The close is refused whenever unload_form returns false.
void InpKisyuZandaka::Form_Unload(bool& cancel) {
    if (!isLoaded()) return;
    if (!unload_form()) cancel = true;
}

bool InpKisyuZandaka::unload_form() {
    // A non-zero difference refuses the close first.
    if (!txtTaisyakuSai->valueOrZero().isZero()) {
        warnKisyu(QStringLiteral(
            "貸借差異が\"0\"にならなければ終了できません。\"0\"になるように訂正してください。"));
        return false;
    }
    // A shown rate of zero refuses the close only if some stored balance is non-zero; with every
    // balance zero a zero rate passes.
    if (!txtRate->isHidden() && txtRate->valueOrZero().isZero()) {
        for (const Currency& amount : mStored) {
            if (!amount.isZero()) {
                warnKisyu(QStringLiteral("為替レートが入力されていません。"));
                txtRate->setFocus();
                return false;
            }
        }
    }
    const auto ctx = CurrentLedgerContext();
    // A failed read or any mismatch refuses the close, with the outcomes or a warning built from
    // the mismatch.
    const Result<std::optional<SubAccountMismatch>> mismatch = FindSubAccountMismatch(ctx);
    ShowOutcome(mismatch.outcomes);
    if (!mismatch) return false;
    if (mismatch->has_value()) {
        warnKisyu(SubAccountMismatchText(**mismatch));
        return false;
    }
    // The hourglass shows for the rest of the function, through the final save.
    platform::Hourglass busy;
    const Result<Done> stored =
        SaveKisyuzanOnLeaving(ctx, mKisyu, mChanged, txtRate->valueOrZero().toText().toDouble());
    ShowOutcome(stored.outcomes);
    return stored.ok();
}
