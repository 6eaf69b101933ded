/*
 * Keeps the company list and the one session, tied both ways: a switch that changes the name
 * renames the current company's entry, and renaming that entry switches the session's name. The
 * loop ends because rename does nothing when the entry already carries the name, and the connected
 * handler switches only when the names differ.
 */
#include "kernel/session.h"

#include <utility>

int CompanyList::indexOf(const QString& cid) const {
    for (int row = 0; row < count(); ++row) {
        if (entries_[row].cid == cid) return row;
    }
    return -1;
}

void CompanyList::replace(QList<CompanyListEntry> entries) {
    entries_ = std::move(entries);
    emit replaced();
}

void CompanyList::add(const QString& cid, const QString& name) {
    entries_.append({cid, name});
    // After the append the new entry is the last row, count() minus one.
    emit added(count() - 1);
}

void CompanyList::rename(const QString& cid, const QString& name) {
    const int row = indexOf(cid);
    if (row < 0 || entries_[row].name == name) return;
    entries_[row].name = name;
    emit renamed(row);
}

void CompanyList::remove(const QString& cid) {
    const int row = indexOf(cid);
    if (row < 0) return;
    entries_.removeAt(row);
    emit removed(row, cid);
}

Session::Session() {
    // Renaming the current company's entry renames the current company.
    connect(&companies_, &CompanyList::renamed, this, [this](int row) {
        const CompanyListEntry& entry = companies_.at(row);
        if (entry.cid == cid_ && entry.name != name_) SwitchSession({.name = entry.name});
    });
}

Session& TheSession() {
    static Session session;
    return session;
}

void SwitchSession(const SessionSwitch& change) {
    Session& s = TheSession();
    bool changed = false;
    // A field changes only when the switch names it and the value differs; changed records whether
    // any did.
    auto take = [&changed](auto& field, const auto& value) {
        if (!value || field == *value) return;
        field = *value;
        changed = true;
    };
    take(s.cid_, change.cid);
    take(s.name_, change.name);
    take(s.nowYear_, change.nowYear);
    take(s.nendo_, change.nendo);
    // The year is applied after nendo, so when both are named the year's label wins.
    if (change.year) {
        take(s.nendo_, std::optional<QString>(change.year->label));
        take(s.period_, std::optional<SessionPeriod>(change.year->period));
    }
    if (!changed) return;
    // The list shows the current company under the session's name.
    if (!s.name_.isEmpty()) s.companies_.rename(s.cid_, s.name_);
    emit s.changed();
}
