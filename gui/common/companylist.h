#pragma once
// The main menu's company list.
//
// CompanyListBox shows the session's companies (kernel/session.h: entry text =
// company name, entry data = company id as a number) with the session's
// company selected: it follows every change of the list and every switch of
// the session. A change of the list selects nothing and tells no listener of
// the box (an entry added to an empty box stays unselected; the box of a
// removed current company selects none); choosing an entry is the box's
// user's. Screens read the current company from the session, never from the
// box, and change the list through the session.

#include <QComboBox>
#include <QString>

class CompanyListBox : public QComboBox {
    Q_OBJECT
public:
    explicit CompanyListBox(QWidget* parent = nullptr);

    // The company id of an entry: its number written with two digits.
    QString cidAt(int index) const;
    // The entry of a company id; -1 when the id has no entry.
    int indexOfCid(const QString& cid) const;
    // Selects the session company's entry (none when it has no entry).
    void showSession();

private:
    void showList();
    void showAdded(int row);
    void showRenamed(int row);
    void showRemoved(int row);
};
