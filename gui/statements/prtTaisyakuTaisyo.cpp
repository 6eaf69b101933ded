/*
 * Supplies the monthly balance sheet texts to StatementScreen and implements its month build
 * through BuildTaisyakuTaisyo on the current ledger context.
 */
#include "gui/statements/prtTaisyakuTaisyo.h"

#include "gui/common/outcomeboxes.h"
#include "ledger/core/context.h"

namespace {

StatementScreenText taisyakuTexts() {
    StatementScreenText t;
    t.formName = QStringLiteral("prtTaisyakuTaisyo");
    t.caption = QStringLiteral("貸借対照表");
    t.helpFirstLine = QStringLiteral("貸借対照表を印字します。");
    t.paperLine = QStringLiteral("サイズはＡ４版(縦)で印刷されます。");
    t.tipHyouji = QStringLiteral("貸借対照表を表示します。");
    t.tipInsatu = QStringLiteral("貸借対照表を印刷します。");
    t.tipBack = QStringLiteral("前の画面へ戻ります。");
    t.reportName = QStringLiteral("R_TS");
    return t;
}

}  // namespace

prtTaisyakuTaisyo::prtTaisyakuTaisyo(QWidget* parent) : StatementScreen(taisyakuTexts(), parent) {
    setObjectName(QStringLiteral("prtTaisyakuTaisyo"));
}

bool prtTaisyakuTaisyo::build(const StatementMonth& month) {
    const Result<Done> built = BuildTaisyakuTaisyo(CurrentLedgerContext(), month);
    // Outcomes are shown whatever the result, so a failed build needs no extra message from the
    // frame.
    ShowOutcome(built.outcomes);
    // The frame passes R_TS to PrintAccessReport only when this returns true.
    return built.ok();
}
