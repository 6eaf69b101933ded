/*
 * Supplies the monthly profit and loss texts to StatementScreen and implements its month build
 * through BuildSonekiKeisan on the current ledger context.
 */
#include "gui/statements/prtSonekiKeisan.h"

#include "gui/common/outcomeboxes.h"
#include "ledger/core/context.h"

namespace {

StatementScreenText sonekiTexts() {
    StatementScreenText t;
    t.formName = QStringLiteral("prtSonekiKeisan");
    t.caption = QStringLiteral("損益計算書");
    t.helpFirstLine = QStringLiteral("損益計算書を印字します。");
    t.paperLine = QStringLiteral("サイズはＡ４版(縦)で印刷されます。");
    t.tipHyouji = QStringLiteral("損益計算書を確認します。");
    t.tipInsatu = QStringLiteral("損益計算書を印刷します。");
    t.tipBack = QStringLiteral("前の画面にもどります。");
    t.reportName = QStringLiteral("R_PS");
    return t;
}

}  // namespace

prtSonekiKeisan::prtSonekiKeisan(QWidget* parent) : StatementScreen(sonekiTexts(), parent) {
    setObjectName(QStringLiteral("prtSonekiKeisan"));
}

bool prtSonekiKeisan::build(const StatementMonth& month) {
    const Result<Done> built = BuildSonekiKeisan(CurrentLedgerContext(), month);
    // Outcomes are shown whatever the result, so a failed build needs no extra message from the
    // frame.
    ShowOutcome(built.outcomes);
    // The frame passes R_PS to PrintAccessReport only when this returns true.
    return built.ok();
}
