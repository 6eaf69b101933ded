// Grid behaviour of the daily entry screen: edits and the day totals, the
// keyboard flow from one grid into the next, patterns and accounts chosen
// in the free lines, free lines appended past the end and deleted by their
// row header.

#include "gui/common/gridhelpers.h"
#include "gui/entry/InpKantanSiwake.h"
#include "kernel/globals.h"
#include "kernel/values.h"
#include "ledger/entry/entrychoices.h"
#include "ledger/entry/dayregistration.h"
#include "platform/imnumber.h"
#include "platform/msgbox.h"
#include "platform/spreadgrid.h"

namespace {

const QColor kDeleteMark(255, 0, 0);

void warn(const QString& text) {
    platform::MsgBox::show(gstrSoftName, text, platform::MsgIcon::Warning);
}

}  // namespace

// ---- Edits and totals

// An edit of an income or expense row goes into its Day row: the amount
// (column 2) or the description (column 3). An edited row's line carries the
// number of the description of its text, if any.
void InpKantanSiwake::accountRowChanged(platform::SpreadGrid* grid, std::vector<DayRow>& rows, int row, int col) {
    if (row < 1 || row > int(rows.size())) return;
    DayRow& r = rows[size_t(row - 1)];
    if (col == 2) r.amount = grid->amount(row, 2);
    if (col == 3) r.tekiyo = grid->text(row, 3);
    r.tecode = mChoices.descriptionCode(r.tekiyo);
}

void InpKantanSiwake::spdSS1_Change(int row, int col) {
    mblnChange = true;
    accountRowChanged(spdSS1, mDay.income, row, col);
    gokei_keisan();
}

void InpKantanSiwake::spdSS2_Change(int row, int col) {
    mblnChange = true;
    accountRowChanged(spdSS2, mDay.expense, row, col);
    gokei_keisan();
}

// Recomputes the six totals from the day.
bool InpKantanSiwake::gokei_keisan() {
    const DayTotals t = TotalsOf(mDay, txtZenjituZandaka->valueOrZero(), mstrCompany[3], mProfitChart);
    txtSyunyuGokei->setValue(t.income);
    txtSiireGokei->setValue(t.purchases);
    txtNyukinGokei->setValue(t.receipts);
    txtSyukkinGokei->setValue(t.payments);
    txtHonjituRieki->setValue(t.profit);
    txtHonjituZandaka->setValue(t.balance);
    return true;
}

// ---- Keyboard flow between the grids

void InpKantanSiwake::spdSS1_Advance(bool forward) {
    if (!forward) return;
    if (spdSS2->maxRows() == 0) {
        spdSS2_Advance(true);
        return;
    }
    spdSS2->setActiveCell(1, 2);
    spdSS2->setFocus(Qt::TabFocusReason);
}

void InpKantanSiwake::spdSS2_Advance(bool forward) {
    if (!forward) return;
    spdSS3->setActiveCell(1, 1);
    spdSS3->setFocus(Qt::TabFocusReason);
}

// Moving on from the last cell of the free lines appends a line and enters it.
void InpKantanSiwake::spdSS3_Advance(bool forward) {
    if (!forward) return;
    if (add_spread3_row(spdSS3->activeRow())) spdSS3->moveToNextCell();
}

// ---- Free lines

// An edit of a free line goes into its Day line; an edited line carries the
// number of the description of its text, if any.
void InpKantanSiwake::spdSS3_Change(int row, int col) {
    mblnChange = true;
    if (row < 1 || row > int(mDay.freeLines.size())) return;
    freeLineChanged(row, col);
    FreeLine& line = mDay.freeLines[size_t(row - 1)];
    line.tecode = mChoices.descriptionCode(line.tekiyo);
}

void InpKantanSiwake::freeLineChanged(int row, int col) {
    FreeLine& line = mDay.freeLines[size_t(row - 1)];
    switch (col) {
        case 1:
            if (Trim(spdSS3->text(row, 1)).isEmpty()) {
                line.ptcode.clear();
                gokei_keisan();
                return;
            }
            choosePattern(row);
            return;
        case 2:
        case 3: {
            const int side = col - 2;
            setFreeLineAccount(row, side, mChoices.accountAt(spdSS3->comboCurrentIndex(row, col)));
            gokei_keisan();
            return;
        }
        case 4:
        case 5: {
            const int side = col - 4;
            const std::vector<SubAccountChoice>& subs = mSubChoices[size_t(row - 1)][size_t(side)];
            const int index = spdSS3->comboCurrentIndex(row, col);
            (side == 0 ? line.debitSub : line.creditSub) =
                index >= 0 && index < int(subs.size()) ? subs[size_t(index)].hokocode : QString();
            return;
        }
        case 6:
            line.amount = spdSS3->amount(row, 6);
            gokei_keisan();
            return;
        case 7:
            line.tekiyo = spdSS3->text(row, 7);
            return;
        default:
            return;
    }
}

// One side of free line `row` takes account (nullptr: none), and its
// sub-account cell that account's sub-accounts.
void InpKantanSiwake::setFreeLineAccount(int row, int side, const AccountChoice* account) {
    FreeLine& line = mDay.freeLines[size_t(row - 1)];
    (side == 0 ? line.debitKocode : line.creditKocode) = account ? account->kocode : QString();
    (side == 0 ? line.debitKmcode : line.creditKmcode) = account ? account->kmcode : QString();
    set_spread_Hojokamoku(row, side, account ? account->subHolder : QString());
}

// A pattern chosen in column 1: its accounts, their sub-account lists and its
// description fill the line; the amount stays as typed. A pattern is the item
// chosen from the list or, typed, the pattern whose code the text begins with;
// text that names no pattern stores no pattern.
void InpKantanSiwake::choosePattern(int row) {
    const PatternChoice* pattern = mChoices.patternAt(spdSS3->comboCurrentIndex(row, 1));
    if (!pattern) {
        QString name;
        pattern = mChoices.patternOfCode(SplitAtBlank(spdSS3->text(row, 1), name));
    }
    FreeLine& line = mDay.freeLines[size_t(row - 1)];
    line.ptcode.clear();
    if (pattern) {
        const PatternChoice p = *pattern;
        if (!fillPatternSide(row, Trim(p.krcode), 0, QStringLiteral("借方科目コードが未登録です"))) return;
        if (!fillPatternSide(row, Trim(p.kscode), 1, QStringLiteral("貸方科目コードが未登録です"))) return;
        spdSS3->setText(row, 7, Trim(p.tename));
        line.tekiyo = Trim(p.tename);
        line.ptcode = p.code();
    }
    gokei_keisan();
}

// One side of a pattern: the account numbered kmcode into the side's account
// cell, its sub-account list beside it and the account into the Day. An
// account number not in the chart empties the pattern cell after its message.
// An empty account number names no account (never the chart's total accounts,
// which have no number): the side stays empty, as the scheduled patterns
// leave it.
bool InpKantanSiwake::fillPatternSide(int row, const QString& kmcode, int side, const QString& missingMessage) {
    const int accountCol = 2 + side;
    if (kmcode.isEmpty()) {
        spdSS3->setText(row, accountCol, QString());
        setFreeLineAccount(row, side, nullptr);
        return true;
    }
    const EntryChartAccount* found = mChoices.chartAccountOfNumber(kmcode);
    if (!found) {
        warn(missingMessage);
        spdSS3->setText(row, 1, QString());
        mDay.freeLines[size_t(row - 1)].ptcode.clear();
        return false;
    }
    spdSS3->setText(row, accountCol, kmcode + QLatin1Char(' ') + found->kanname);
    const AccountChoice account = mChoices.resolveAccount(kmcode, found->kanname);
    setFreeLineAccount(row, side, &account);
    return true;
}

// Appends an empty free line when `row` is the last one, with its lists and
// its snapshot; a day holds at most kFreeRows lines.
bool InpKantanSiwake::add_spread3_row(int row) {
    if (!load_choice_lists()) return false;
    if (row != spdSS3->maxRows()) return false;
    if (row >= kFreeRows) {
        warn(QStringLiteral("一日の仕訳の入力数は%1行までです。これ以上は追加できません。").arg(kFreeRows));
        return false;
    }
    const int added = row + 1;
    spdSS3->setMaxRows(added);
    set_blank_free_line(added, true);
    if (int(mFreeSnapshot.size()) < added) mFreeSnapshot.resize(size_t(added));
    mFreeSnapshot[size_t(added - 1)] = mDay.freeLines[size_t(added - 1)];
    return true;
}

// A click on the row header "D" deletes that free line after asking; the
// grid keeps at least two lines.
void InpKantanSiwake::spdSS3_Click(int row, int col) {
    if (col != 0 || row < 1 || row > int(mDay.freeLines.size())) return;
    if (DeleteSpreadRow(*spdSS3, row) != platform::vbYes) return;
    mDay.freeLines.erase(mDay.freeLines.begin() + (row - 1));
    mSubChoices.erase(mSubChoices.begin() + (row - 1));
    // The texts moved up; each moved line's sub-account cells get the lists
    // of the accounts they now belong to.
    resetSubAccountLists(row);
    mblnChange = true;
    mblnLineDeleted = true;
    spdSS3->setMaxRows(spdSS3->maxRows() - 1);
    if (spdSS3->maxRows() == 1) add_spread3_row(1);
    gokei_keisan();
}

void InpKantanSiwake::resetSubAccountLists(int fromRow) {
    for (int r = fromRow; r <= int(mDay.freeLines.size()); ++r) {
        for (int side = 0; side < 2; ++side) {
            spdSS3->setComboCell(r, 4 + side, SubAccountList(mSubChoices[size_t(r - 1)][size_t(side)]), false);
            showSubAccount(r, side);
        }
    }
}
