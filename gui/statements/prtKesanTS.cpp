/*
 * Supplies the tax-return balance sheet texts to TaxReturnScreen and implements its build through
 * BuildKesanTS, on the current ledger context.
 */
#include "gui/statements/prtKesanTS.h"

#include "gui/common/outcomeboxes.h"
#include "ledger/core/context.h"

namespace {

TaxReturnScreenText kesanTsTexts() {
    TaxReturnScreenText t;
    t.formName = QStringLiteral("prtKesanTS");
    t.caption = QStringLiteral("確定申告用貸借対照表");
    t.readMeLead = QStringLiteral("こちらは個人事業者の方のみを対象にした確定申告用貸借対照表です。");
    t.helpFirstLine = QStringLiteral("貸借対照表を印字します。");
    t.tipHyouji = QStringLiteral("確定申告用貸借対照表を表示します。");
    t.tipInsatu = QStringLiteral("確定申告用貸借対照表を印刷します。");
    t.tipBack = QStringLiteral("前の画面へ戻ります。");
    t.incomeLabel = QStringLiteral(" 青色申告特別控除前の所得金額(1ﾍﾟｰｼﾞの｢損益計算書｣の43欄の金額を記入)");
    t.reportName = QStringLiteral("R_TSKESAN");
    return t;
}

}  // namespace

prtKesanTS::prtKesanTS(QWidget* parent) : TaxReturnScreen(kesanTsTexts(), parent) {
    setObjectName(QStringLiteral("prtKesanTS"));
}

bool prtKesanTS::build(DeductionBoxes& boxes, DeductionCase which) {
    const Result<DeductionBoxes> built = BuildKesanTS(CurrentLedgerContext(), boxes, which);
    // The build's messages are shown whether it succeeded or not, so print_data only needs the
    // boolean result.
    ShowOutcome(built.outcomes);
    // A failed build returns before copying, so the screen's boxes keep their previous values.
    if (!built) return false;
    // The computed boxes replace the caller's struct, which print_data then writes back into all
    // eight amount boxes.
    boxes = *built;
    return true;
}
