/*
 * Supplies the tax-return profit and loss texts to TaxReturnScreen and implements its build
 * through BuildKesanPS, on the current ledger context.
 */
#include "gui/statements/prtKesanPS.h"

#include "gui/common/outcomeboxes.h"
#include "ledger/core/context.h"

namespace {

TaxReturnScreenText kesanPsTexts() {
    TaxReturnScreenText t;
    t.formName = QStringLiteral("prtKesanPS");
    t.caption = QStringLiteral("確定申告用損益計算書");
    t.readMeLead = QStringLiteral("こちらは個人事業者の方のみを対象にした確定申告用損益計算書です。");
    t.helpFirstLine = QStringLiteral("損益計算書を印字します。");
    t.tipHyouji = QStringLiteral("確定申告用損益計算書を確認します。");
    t.tipInsatu = QStringLiteral("確定申告用損益計算書を印刷します。");
    t.tipBack = QStringLiteral("前の画面にもどります。");
    t.incomeLabel = QStringLiteral(" 青色申告特別控除前の所得金額");
    t.reportName = QStringLiteral("R_PSKESAN1");
    return t;
}

}  // namespace

prtKesanPS::prtKesanPS(QWidget* parent) : TaxReturnScreen(kesanPsTexts(), parent) {
    setObjectName(QStringLiteral("prtKesanPS"));
}

bool prtKesanPS::build(DeductionBoxes& boxes, DeductionCase which) {
    const Result<DeductionBoxes> built = BuildKesanPS(CurrentLedgerContext(), boxes, which);
    // The build's messages are shown whether it succeeded or not, so a failure needs no further
    // message from the screen.
    ShowOutcome(built.outcomes);
    // On failure the caller's boxes stay untouched.
    if (!built) return false;
    // On success the computed boxes overwrite the caller's struct, including the ⑥ that was passed
    // in.
    boxes = *built;
    return true;
}
