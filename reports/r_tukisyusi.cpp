/*
 * Builds the one-page monthly income and expense form. BuildTukisyusiReport reads the company
 * header, the current period, the single header row of P_TUKISYUSI_HEAD (KOMOKU1 to KOMOKU65) and
 * the lines of P_TUKISYUSI, and turns them into FormRow values. formOf then lays those rows out in
 * millimetres on one FormPage as boxes, lines and texts. In the header row, KOMOKU1 holds the
 * year, KOMOKU2 to KOMOKU13 hold the month captions, and four blocks of 13 amounts start at
 * KOMOKU14, 27, 40 and 53. Every x position comes from the width constants through monthX and
 * formWidth, so changing one width moves every later column.
 */
#include "reports/r_tukisyusi.h"

#include "kernel/dates.h"
#include "kernel/values.h"
#include "ledger/core/period.h"
#include "reports/reportcommon.h"

namespace reports {

using namespace platform::report;

namespace {

// The form's geometry in millimetres (A4 landscape, below the page header).
constexpr double kLeft = 15.0;
constexpr double kTop = 41.0;
constexpr double kCaptionHeight = 7.0;
// Every row, and every text inside a row, is this high, so the form's bottom is kTop +
// kCaptionHeight + rows × kRowHeight; with 29 rows that is 41 + 7 + 139.2 = 187.2 mm.
constexpr double kRowHeight = 4.8;
constexpr double kSideWidth = 6.0;
constexpr double kNoWidth = 7.0;
constexpr double kNameWidth = 33.0;
constexpr double kMonthWidth = 16.5;
constexpr double kTotalWidth = 27.0;
constexpr double kPad = 1.0;
constexpr double kPt = 8.0;

// One printed row: amounts[0..11] are the months and amounts[12] is the total, and a row with
// fewer amounts prints only those it has. ruleAbove is the width of the horizontal rule drawn at
// the row's top, and doubleRule adds a second rule 0.6 mm below it.
struct FormRow {
    QString side;
    QString number;
    QString name;
    std::vector<Currency> amounts;  // 12 months and the total
    bool bold = false;
    double ruleAbove = 0.25;  // line width in points
    bool doubleRule = false;
};

// Left edge of month column `column`, where column 12 is the total column: monthX(0) = 15 + 6 + 7
// + 33 = 61 mm and monthX(12) = 61 + 12 × 16.5 = 259 mm.
double monthX(int column) {
    return kLeft + kSideWidth + kNoWidth + kNameWidth + column * kMonthWidth;
}

// 6 + 7 + 33 + 198 + 27 = 271 mm, so the right edge, kLeft + 271 = 286 mm, equals monthX(12) +
// kTotalWidth.
double formWidth() {
    return kSideWidth + kNoWidth + kNameWidth + 12 * kMonthWidth + kTotalWidth;
}

// Empty text adds nothing. The text is inset by kPad on each side, so a 16.5 mm month cell leaves
// 14.5 mm for the amount.
void addText(FormPage& page, double x, double y, double w, const QString& text, Align align, bool bold) {
    if (text.isEmpty()) return;
    FormText t;
    t.rectMm = QRectF(x + kPad, y, w - 2 * kPad, kRowHeight);
    t.text = text;
    t.pointSize = kPt;
    t.align = align;
    t.bold = bold;
    page.texts.push_back(t);
}

// The page is drawn in this order: the shaded caption band, then each row with its rule on top,
// then the vertical column rules and last the heavy outer frame. labels.value(m) gives an empty
// caption for any missing month label.
FormPage formOf(const QStringList& labels, const std::vector<FormRow>& rows) {
    FormPage page;
    const double right = kLeft + formWidth();
    const double bottom = kTop + kCaptionHeight + rows.size() * kRowHeight;

    // Caption band.
    FormBox band;
    band.rectMm = QRectF(kLeft, kTop, formWidth(), kCaptionHeight);
    band.shaded = true;
    band.widthPt = 0.3;
    page.boxes.push_back(band);
    const auto caption = [&](double x, double w, const QString& text) {
        FormText t;
        t.rectMm = QRectF(x, kTop, w, kCaptionHeight);
        t.text = text;
        t.pointSize = kPt;
        t.align = Align::Center;
        t.bold = true;
        page.texts.push_back(t);
    };
    // The side column left of "No." gets no caption.
    caption(kLeft + kSideWidth, kNoWidth, QStringLiteral("No."));
    caption(kLeft + kSideWidth + kNoWidth, kNameWidth, QStringLiteral("科　　目"));
    for (int m = 0; m < 12; ++m) caption(monthX(m), kMonthWidth, labels.value(m));
    caption(monthX(12), kTotalWidth, QStringLiteral("合　計"));

    double y = kTop + kCaptionHeight;
    for (const FormRow& r : rows) {
        // The first row's rule lies on the bottom edge of the caption band.
        page.lines.push_back({kLeft, y, right, y, r.ruleAbove});
        if (r.doubleRule) page.lines.push_back({kLeft, y + 0.6, right, y + 0.6, r.ruleAbove});
        addText(page, kLeft, y, kSideWidth, r.side, Align::Center, true);
        addText(page, kLeft + kSideWidth, y, kNoWidth, r.number, Align::Center, r.bold);
        addText(page, kLeft + kSideWidth + kNoWidth, y, kNameWidth, r.name, Align::Left, r.bold);
        // The loop is bounded by both 13 and the row's own amount count, so a short amounts vector
        // never reads out of range.
        for (int m = 0; m < 13 && m < int(r.amounts.size()); ++m) {
            addText(page, monthX(m), y, m == 12 ? kTotalWidth : kMonthWidth, r.amounts[m].toDisplay(),
                    Align::Right, r.bold);
        }
        y += kRowHeight;
    }
    // Column rules and the frame.
    for (double x : {kLeft + kSideWidth, kLeft + kSideWidth + kNoWidth})
        page.lines.push_back({x, kTop, x, bottom, 0.3});
    // Drawn at m = 0, this is the rule between the name column and the first month. At m = 12 it
    // is the heavier 0.6 pt rule that separates the twelfth month from the total column.
    for (int m = 0; m <= 12; ++m) page.lines.push_back({monthX(m), kTop, monthX(m), bottom, m == 12 ? 0.6 : 0.3});
    FormBox frame;
    frame.rectMm = QRectF(kLeft, kTop, formWidth(), bottom - kTop);
    frame.widthPt = 0.9;
    page.boxes.push_back(frame);
    return page;
}

// Takes 13 amounts starting at the 1-based column `first`. For example, first = 14 reads indexes
// 13 to 25, which are KOMOKU14 to KOMOKU26.
std::vector<Currency> headAmounts(const platform::Row& head, int first) {
    std::vector<Currency> out;
    for (int i = 0; i < 13; ++i) out.push_back(head.currency(first - 1 + i));
    return out;
}

}  // namespace

// Each read is checked in turn and any failure returns false, with the reason left on the
// connection. Nothing is added to doc until all reads have succeeded.
bool BuildTukisyusiReport(platform::Connection& cn, Document& doc) {
    const auto company = ReadCompanyHeader(cn);
    if (!company) return false;
    const PeriodRead period = CurrentPeriod(LedgerContext(&cn, QString()));
    if (!period.ok) return false;
    QStringList columns;
    for (int i = 1; i <= 65; ++i) columns << QStringLiteral("KOMOKU%1").arg(i);
    const auto head =
        cn.queryOne(QStringLiteral("SELECT %1 FROM P_TUKISYUSI_HEAD").arg(columns.join(QStringLiteral(", "))));
    if (!head) return false;
    const auto lines = cn.query(QStringLiteral(
        "SELECT PRTIDNO, PRTNAME, PRTJUN, KIN1, KIN2, KIN3, KIN4, KIN5, KIN6, KIN7, KIN8, KIN9, KIN10, KIN11,"
        " KIN12, KIN13 FROM P_TUKISYUSI ORDER BY PRTIDNO"));
    if (!lines) return false;

    doc.title = QStringLiteral("月別収支内訳書");
    doc.orientation = Orientation::Landscape;
    doc.companyName = company->name;
    // The period line is set only when the header row exists and its first column is not blank. If
    // there is no current period, era stays empty and the line is just the year followed by 年度.
    if (head->size() > 0 && !Trim(head->text(0)).isEmpty()) {
        QString era;
        if (period.period) SeirekiToWareki(period.period->kisyu, era, 0);
        doc.period = era + Trim(head->text(0)) + QStringLiteral("年度");
    }

    QStringList labels;
    std::vector<FormRow> rows;
    // Without a header row there are no month captions, no A/B/C rows and no difference row; only
    // the expense lines print.
    if (head->size() > 0) {
        for (int i = 1; i <= 12; ++i) labels << Trim(head->text(i));
        rows.push_back({QString(), QString(), QStringLiteral("売上(収入)金額"), headAmounts(*head, 14)});
        rows.push_back({QString(), QString(), QStringLiteral("仕入金額"), headAmounts(*head, 27)});
        rows.push_back({QString(), QString(), QStringLiteral("製造原価"), headAmounts(*head, 40)});
    }
    for (const platform::Row& l : *lines) {
        FormRow r;
        // PRTJUN fills the side caption and PRTIDNO the number. Columns 3 to 15 are KIN1 to KIN13.
        r.side = Trim(l.text(2));
        r.number = Trim(l.text(0));
        r.name = Trim(l.text(1));
        for (int i = 3; i < 16; ++i) r.amounts.push_back(l.currency(i));
        // Right after the three header rows, rows.size() is 3, so the first expense line gets the
        // heavier rule that closes the A/B/C block.
        if (rows.size() == 3) r.ruleAbove = 0.7;
        // Line "25" is the sum row: its number is hidden, it prints bold, and a heavy rule is
        // drawn above it.
        if (r.number == QStringLiteral("25")) {
            r.number.clear();
            r.bold = true;
            r.ruleAbove = 0.7;
        }
        rows.push_back(r);
    }
    if (head->size() > 0) {
        // The difference row is bold and sits under a doubled 0.5 pt rule.
        FormRow d{QString(), QString(), QStringLiteral("差引金額"), headAmounts(*head, 53), true, 0.5, true};
        rows.push_back(d);
    }
    // All rows go on one page, with no page break however many lines there are.
    doc.formPages.push_back(formOf(labels, rows));
    return true;
}

}  // namespace reports
