#include "kernel/session.h"

#include "kernel/globals.h"

const QString& Session::cid() const {
    return gstrCID;
}

bool Session::nowYear() const {
    return gblnNowYear;
}

const QString& Session::nendo() const {
    return gstrNendo;
}

Session& TheSession() {
    static Session session;
    return session;
}

void SwitchSession(const SessionSwitch& change) {
    Session& s = TheSession();
    bool changed = false;
    auto take = [&changed](auto& field, const auto& value) {
        if (!value || field == *value) return;
        field = *value;
        changed = true;
    };
    take(gstrCID, change.cid);
    take(s.name_, change.name);
    take(gblnNowYear, change.nowYear);
    take(gstrNendo, change.nendo);
    if (change.year) {
        take(gstrNendo, std::optional<QString>(change.year->label));
        take(s.period_, std::optional<SessionPeriod>(change.year->period));
    }
    if (changed) emit s.changed();
}

QString CurrentCompanyName() {
    return TheSession().companyName();
}
