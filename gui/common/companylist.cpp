/*
 * Keeps a combo box in step with the session's company list. The constructor fills it and connects
 * the list's replace, add, rename and remove signals to handlers that edit one entry each. It also
 * connects the session's change signal to re-selection. Entries store the company id as a number,
 * so every lookup by id goes through cidAt, which writes that number back with two digits.
 */
#include "gui/common/companylist.h"

#include <QSignalBlocker>

#include "kernel/session.h"

CompanyListBox::CompanyListBox(QWidget* parent) : QComboBox(parent) {
    const CompanyList& companies = TheSession().companies();
    showList();
    connect(&companies, &CompanyList::replaced, this, &CompanyListBox::showList);
    connect(&companies, &CompanyList::added, this, &CompanyListBox::showAdded);
    connect(&companies, &CompanyList::renamed, this, &CompanyListBox::showRenamed);
    connect(&companies, &CompanyList::removed, this, &CompanyListBox::showRemoved);
    connect(&TheSession(), &Session::changed, this, &CompanyListBox::showSession);
}

QString CompanyListBox::cidAt(int index) const {
    // Data 7 gives "07" and 12 gives "12"; data that is not a number reads as 0 and gives "00".
    return QStringLiteral("%1").arg(itemData(index).toInt(), 2, 10, QLatin1Char('0'));
}

int CompanyListBox::indexOfCid(const QString& cid) const {
    for (int i = 0; i < count(); ++i) {
        // The search is linear and the first match wins, so with a duplicate id the lower row is
        // found.
        if (cidAt(i) == cid) return i;
    }
    return -1;
}

void CompanyListBox::showSession() {
    const int index = indexOfCid(TheSession().cid());
    // An id with no entry gives -1, which leaves the box with no selection.
    if (currentIndex() != index) setCurrentIndex(index);
}

void CompanyListBox::showList() {
    // While the box is rebuilt, its listeners hear no selection change.
    const QSignalBlocker quiet(this);
    clear();
    const CompanyList& companies = TheSession().companies();
    for (int row = 0; row < companies.count(); ++row)
        addItem(companies.at(row).name, companies.at(row).cid.toInt());
}

void CompanyListBox::showAdded(int row) {
    const QSignalBlocker quiet(this);
    // An empty box would select its first entry.
    const bool none = currentIndex() < 0;
    const CompanyListEntry& entry = TheSession().companies().at(row);
    // The list's row is used as the box row, since the box keeps the list's order.
    insertItem(row, entry.name, entry.cid.toInt());
    if (none) setCurrentIndex(-1);
}

void CompanyListBox::showRenamed(int row) {
    // Only the text changes here; the entry's data and the selection stay as they are.
    setItemText(row, TheSession().companies().at(row).name);
}

void CompanyListBox::showRemoved(int row) {
    const QSignalBlocker quiet(this);
    // The box would select the entry that takes the removed one's place.
    const bool current = currentIndex() == row;
    removeItem(row);
    if (current) setCurrentIndex(-1);
}
