/*
 * Gives the screens grid helpers and a control reset. The block wrappers take the row range first
 * and reorder it for the grid's calls. The row delete asks first, then shifts cell texts up in
 * place. The reset walks every descendant of a screen.
 */
#include "gui/common/gridhelpers.h"

#include <QComboBox>
#include <QWidget>

#include "kernel/values.h"
#include "platform/imdate.h"
#include "platform/imnumber.h"
#include "platform/imtext.h"
#include "platform/msgbox.h"

void ClearSpreadBlock(platform::SpreadGrid& grid, int row, int row2, int col, int col2) {
    // The grid takes its corners as (row, col, row2, col2), so the arguments are reordered.
    grid.clearBlock(row, col, row2, col2);
}

void LockSpreadBlock(platform::SpreadGrid& grid, int row, int row2, int col, int col2, bool lock) {
    grid.setBlockLocked(row, col, row2, col2, lock);
}

int DeleteSpreadRow(platform::SpreadGrid& grid, int row) {
    const int rows = grid.maxRows();
    // The range is checked before asking, so a row outside it brings up no box.
    if (row < 1 || row > rows) return platform::vbNo;
    const int answer = platform::MsgBox::show(QStringLiteral("確認"),
                                              QStringLiteral("選択された行を削除してもよろしいですか？"),
                                              platform::MsgIcon::Question, platform::MsgButtons::YesNo, 2);
    if (answer != platform::vbYes) return platform::vbNo;

    const int cols = grid.maxCols();
    const bool redraw = grid.redraw();
    // Turning redraw off keeps the grid from repainting after each cell copy; the caller's redraw
    // setting is restored afterwards.
    grid.setRedraw(false);
    // With 5 rows and row 2, rows 3..5 are copied to rows 2..4 and then row 5 is emptied.
    for (int r = row + 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) grid.setValue(r - 1, c, grid.value(r, c));
    }
    grid.clearBlock(rows, 1, rows, cols);
    grid.setRedraw(redraw);
    return platform::vbYes;
}

namespace {

// Controls that belong to another control (cell editors of a grid, the parts of
// a date box) are not the screen's own controls.
bool insideCompositeControl(QWidget* w, QWidget* form) {
    for (QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget()) {
        // The walk stops at form, so the widgets above the screen are never tested.
        if (qobject_cast<platform::SpreadGrid*>(p) || qobject_cast<platform::ImDate*>(p)) return true;
    }
    return false;
}

void resetCombo(QComboBox* combo) {
    if (combo->count() == 0) return;
    const QString first = combo->itemText(0);
    // A first entry that is blank after trimming leaves the box as it stands.
    if (Trim(first).isEmpty()) return;
    combo->setCurrentIndex(0);
    if (combo->isEditable()) combo->setEditText(first);
}

}  // namespace

void ClearFormControls(QWidget* form) {
    if (!form) return;
    const QList<QWidget*> controls = form->findChildren<QWidget*>();
    for (QWidget* w : controls) {
        // This skips controls shown in another window and the inner parts of grids and date boxes.
        if (w->window() != form->window() || insideCompositeControl(w, form)) continue;
        if (auto* text = qobject_cast<platform::ImText*>(w)) {
            text->setText(QString());
        } else if (auto* number = qobject_cast<platform::ImNumber*>(w)) {
            number->setValue(Currency());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            resetCombo(combo);
        }
    }
}
