/*
 * Keeps the one installed CompanyList in a file-level pointer and keeps every CompanyListBox in
 * step with the session's company.
 */
#include "app/common/companylist.h"

#include "kernel/session.h"

namespace {
CompanyList* installed = nullptr;
}

CompanyListBox::CompanyListBox(QWidget* parent) : QComboBox(parent) {
    connect(&TheSession(), &Session::changed, this, &CompanyListBox::showSession);
}

QString CompanyListBox::cidAt(int index) const {
    // Width 2 is a minimum with zero padding: data 7 gives "07", while 123 stays "123".
    return QStringLiteral("%1").arg(itemData(index).toInt(), 2, 10, QLatin1Char('0'));
}

int CompanyListBox::indexOfCid(const QString& cid) const {
    for (int i = 0; i < count(); ++i) {
        if (cidAt(i) == cid) return i;
    }
    return -1;
}

void CompanyListBox::showSession() {
    const Session& session = TheSession();
    const int index = indexOfCid(session.cid());
    // With no matching entry the index is -1: there is no rename, and setCurrentIndex(-1) leaves
    // nothing selected.
    if (index >= 0 && !session.companyName().isEmpty() && itemText(index) != session.companyName())
        setItemText(index, session.companyName());
    if (currentIndex() != index) setCurrentIndex(index);
}

CompanyList* TheCompanyList() {
    return installed;
}

void SetTheCompanyList(CompanyList* list) {
    installed = list;
}
