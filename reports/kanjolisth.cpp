/*
 * Builds the account list from the WK_KANJO_PRINT work table, read in class and account code
 * order. Each large class starts a group, with a page break between groups. Within a group, a bold
 * heading row shows the class path whenever the middle or small class code changes, and one detail
 * row follows for each account. The report fails when the company header or the query cannot be
 * read.
 */
#include "reports/kanjolisth.h"

#include "kernel/values.h"
#include "reports/reportcommon.h"

namespace reports {

using namespace platform::report;

namespace {

// Only "0" reads as debit; any other value, empty text included, shows as credit.
QString sideText(const QString& taikbn) {
    return taikbn == QStringLiteral("0") ? QStringLiteral("借方") : QStringLiteral("貸方");
}

// Only "Y" shows that sub-accounts exist; any other value shows none.
QString subAccountText(const QString& hojoset) {
    return hojoset == QStringLiteral("Y") ? QStringLiteral("有") : QStringLiteral("無");
}

// "流動資産 ／ 現金・預金": the middle class and, when there is one, the small class.
QString classPath(const platform::Row& r) {
    const QString middle = Trim(r.text("TYUNAME"));
    const QString small = Trim(r.text("SYONAME"));
    return small.isEmpty() ? middle : middle + QStringLiteral(" ／ ") + small;
}

// Widths are relative to one another, and an opening balance of zero shows as a blank cell.
std::vector<Column> columns() {
    Column code{QStringLiteral("コード"), 1.1, Align::Center};
    Column name{QStringLiteral("勘定科目"), 3.4};
    Column side{QStringLiteral("貸借"), 0.9, Align::Center};
    Column sub{QStringLiteral("補助"), 0.9, Align::Center};
    Column opening{QStringLiteral("期首残高"), 2.2, Align::Right};
    opening.blankZero = true;
    Column counter{QStringLiteral("相手科目"), 2.6};
    Column order{QStringLiteral("表示順"), 1.0, Align::Right};
    return {code, name, side, sub, opening, counter, order};
}

}  // namespace

bool BuildKanjoListH(platform::Connection& cn, Document& doc) {
    const auto company = ReadCompanyHeader(cn);
    if (!company) return false;
    const auto rows = cn.query(QStringLiteral(
        "SELECT DAICODE, DAINAME, TYUCODE, TYUNAME, SYOCODE, SYONAME, KMCODE, KMNAME, TAIKBN, HOJOSET,"
        " KISYUZAN, AICODE, AINAME, JUN"
        " FROM WK_KANJO_PRINT ORDER BY DAICODE, TYUCODE, SYOCODE, KMCODE"));
    if (!rows) return false;

    doc.title = QStringLiteral("勘定科目一覧表");
    doc.orientation = Orientation::Portrait;
    doc.companyName = company->name;
    doc.period = FiscalPeriodText(*company);
    doc.table.columns = columns();
    doc.table.pageBreakBetweenGroups = true;
    doc.table.captionColumn = 1;

    QString large, middle, small;
    bool first = true;
    for (const platform::Row& r : *rows) {
        // first forces a group for the first row even when its DAICODE equals the empty starting
        // value. Clearing middle and small makes the first classed row of a new group always get
        // its heading.
        if (first || r.text("DAICODE") != large) {
            doc.table.addGroup(Trim(r.text("DAINAME")));
            large = r.text("DAICODE");
            middle.clear();
            small.clear();
            first = false;
        }
        // Rows with no middle class get no heading. A change in either code adds one: 10/01
        // followed by 10/02 gives a second heading.
        if (!r.isNull("TYUCODE") && (r.text("TYUCODE") != middle || r.text("SYOCODE") != small)) {
            Row heading = Row::detail({Cell(), classPath(r)});
            heading.bold = true;
            doc.table.addRow(heading);
        }
        middle = r.text("TYUCODE");
        small = r.text("SYOCODE");
        // Accounts under a class heading are indented one step; accounts with no class stay at the
        // margin.
        const int indent = r.isNull("TYUCODE") ? 0 : 1;
        doc.table.addRow(
            Row::detail({Trim(r.text("KMCODE")), Cell(Trim(r.text("KMNAME"))), sideText(r.text("TAIKBN")),
                         subAccountText(r.text("HOJOSET")), r.currency("KISYUZAN"), Trim(r.text("AINAME")),
                         QString::number(r.integer("JUN"))},
                        indent));
    }
    return true;
}

}  // namespace reports
