#pragma once
// The main menu's company list and the way the company screen edits it.
//
// CompanyListBox shows the companies (entry text = company name, entry data =
// company id as a number) with the session's company selected: it follows
// every switch of the session (kernel/session.h). Screens read the current
// company from the session, never from the list.
//
// The company-information screen adds, renames and removes companies; it sits
// in a layer below the shell, so it reaches the main menu's list through the
// CompanyList interface, which the main menu installs while it exists.

#include <QComboBox>
#include <QString>

#include "kernel/session.h"

class CompanyListBox : public QComboBox {
    Q_OBJECT
public:
    explicit CompanyListBox(QWidget* parent = nullptr);

    // The company id of an entry: its number written with two digits.
    QString cidAt(int index) const;
    // The entry of a company id; -1 when the id has no entry.
    int indexOfCid(const QString& cid) const;
    // Selects the session company's entry (none when it has no entry) and
    // gives it the session's name when the session names it.
    void showSession();
};

class CompanyList {
public:
    virtual ~CompanyList() = default;

    // The name of the selected entry: the session's company name.
    QString currentCompanyName() const { return TheSession().companyName(); }
    // Adds an entry at the end without selecting it.
    virtual void addCompany(const QString& cid, const QString& name) = 0;
    // Renames the current company (the session's name and its entry).
    virtual void renameCurrentCompany(const QString& name) = 0;
    // Removes the selected entry and selects the first one, which switches the
    // current company to it.
    virtual void removeCurrentCompany() = 0;
    // Number of entries.
    virtual int companyCount() const = 0;
};

// The installed list (the main menu's), or null when no main menu exists.
CompanyList* TheCompanyList();
void SetTheCompanyList(CompanyList* list);
