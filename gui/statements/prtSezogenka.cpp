/*
 * Supplies the manufacturing cost report texts to StatementScreen and implements its month build
 * through BuildSeizoGenka.
 */
#include "gui/statements/prtSezogenka.h"

#include "gui/common/outcomeboxes.h"
#include "ledger/core/context.h"
#include "ledger/statements/seizogenka.h"

namespace {

StatementScreenText sezogenkaTexts() {
    StatementScreenText t;
    t.formName = QStringLiteral("prtSezogenka");
    t.caption = QStringLiteral("製造原価報告書");
    t.helpFirstLine = QStringLiteral("製造原価報告書を印字します。");
    t.paperLine = QStringLiteral("サイズはＡ４版(縦)で印刷されます。");
    t.tipHyouji = QStringLiteral("製造原価報告書を確認します。");
    t.tipInsatu = QStringLiteral("製造原価報告書を印刷します。");
    t.tipBack = QStringLiteral("前の画面にもどります。");
    t.reportName = QStringLiteral("R_SEIZOGENKA");
    return t;
}

}  // namespace

prtSezogenka::prtSezogenka(QWidget* parent) : StatementScreen(sezogenkaTexts(), parent) {
    setObjectName(QStringLiteral("prtSezogenka"));
}

bool prtSezogenka::build(const StatementMonth& month) {
    // The month carries the list's first INYM, the chosen INYM and the chosen label from
    // print_data.
    const Result<Done> built = BuildSeizoGenka(CurrentLedgerContext(), month);
    // Outcomes are shown before the result is checked, so both success and failure messages reach
    // the user.
    ShowOutcome(built.outcomes);
    // Only ok() decides whether print_data hands the report to PrintAccessReport.
    return built.ok();
}
