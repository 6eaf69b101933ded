/*
 * Shared helpers for report builders. They read the company header and the print items row, and
 * they turn statement cells into trimmed or untrimmed text and into amounts. Text cells are
 * decoded straight from their UTF-8 bytes; any other kind goes through platform::Row's text or
 * Currency::fromVariant.
 */
#include "reports/reportcommon.h"

#include "kernel/values.h"
#include "ledger/core/period.h"

namespace reports {

// Both reads run before either result is checked, and a failure of either gives nullopt. A missing
// company row leaves the name empty, and no current period leaves both period fields empty.
std::optional<CompanyHeader> ReadCompanyHeader(platform::Connection& cn) {
    const auto row = cn.queryOne(QStringLiteral("SELECT COMPANY FROM WK_COMPANY"));
    const PeriodRead period = CurrentPeriod(LedgerContext(&cn, QString()));
    if (!row || !period.ok) return std::nullopt;
    CompanyHeader h;
    if (row->size() > 0) h.name = Trim(row->text("COMPANY"));
    if (period.period) {
        h.periodFrom = Trim(period.period->pkisyu);
        h.periodTo = Trim(period.period->pkimatu);
    }
    return h;
}

QString FiscalPeriodText(const CompanyHeader& company) {
    if (company.periodFrom.isEmpty() || company.periodTo.isEmpty()) return QString();
    return QStringLiteral("自 %1　至 %2").arg(company.periodFrom, company.periodTo);
}

std::optional<PrintKomoku> ReadPrintKomoku(platform::Connection& cn) {
    const auto row =
        cn.queryOne(QStringLiteral("SELECT KOMOKU1, KOMOKU2, KOMOKU3, KOMOKU4, KOMOKU5, KOMOKU6, KOMOKU7, "
                                   "KOMOKU8, KOMOKU9 FROM T_PRINTKOMOKU"));
    if (!row) return std::nullopt;
    PrintKomoku items;
    // An empty result gives a default PrintKomoku rather than nullopt; nullopt means only that the
    // query failed. The texts below are not trimmed.
    if (row->size() == 0) return items;
    items.komoku1 = row->text("KOMOKU1");
    items.komoku2 = row->text("KOMOKU2");
    items.komoku3 = row->text("KOMOKU3");
    items.komoku4 = row->text("KOMOKU4");
    items.komoku5 = row->text("KOMOKU5");
    items.komoku6 = row->text("KOMOKU6");
    items.komoku7 = row->text("KOMOKU7");
    items.komoku8 = row->text("KOMOKU8");
    items.komoku9 = row->text("KOMOKU9");
    return items;
}

// Null gives an engaged, empty view. Text gives the bytes with only leading and trailing spaces
// removed (tabs are kept). Any other kind gives nullopt, so the caller falls back. The view points
// into cell.bytes.
std::optional<QByteArrayView> TrimmedCellBytes(const platform::Statement::Cell& cell) {
    if (cell.kind == platform::Statement::Kind::Null) return QByteArrayView();
    if (cell.kind != platform::Statement::Kind::Text) return std::nullopt;
    QByteArrayView b = cell.bytes;
    while (!b.isEmpty() && b.front() == ' ') b = b.sliced(1);
    while (!b.isEmpty() && b.back() == ' ') b.chop(1);
    return b;
}

QString TrimmedCellText(const platform::Statement::Cell& cell) {
    if (cell.kind == platform::Statement::Kind::Null) return QString();
    if (const auto bytes = TrimmedCellBytes(cell)) return QString::fromUtf8(*bytes);
    // Numbers and other kinds are formatted through a one-cell Row and then trimmed.
    return Trim(platform::Row(nullptr, {cell.value()}).text(0));
}

QString TrimmedCellText(const platform::Statement& st, int col) {
    return TrimmedCellText(st.cell(col));
}

QString CellText(const platform::Statement::Cell& cell) {
    switch (cell.kind) {
        case platform::Statement::Kind::Text:
            return QString::fromUtf8(cell.bytes);
        case platform::Statement::Kind::Null:
            return QString();
        default:
            return platform::Row(nullptr, {cell.value()}).text(0);
    }
}

QString CellText(const platform::Statement& st, int col) {
    return CellText(st.cell(col));
}

// An integer cell is taken as the amount's raw stored value, without going through a QVariant.
Currency CellAmount(const platform::Statement::Cell& cell) {
    if (cell.kind == platform::Statement::Kind::Integer) return Currency::fromRaw(cell.integer);
    return Currency::fromVariant(cell.value());
}

Currency CellAmount(const platform::Statement& st, int col) {
    return CellAmount(st.cell(col));
}

}  // namespace reports
