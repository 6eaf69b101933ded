#include "kernel/session.h"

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
    take(s.cid_, change.cid);
    take(s.name_, change.name);
    take(s.nowYear_, change.nowYear);
    take(s.nendo_, change.nendo);
    if (change.year) {
        take(s.nendo_, std::optional<QString>(change.year->label));
        take(s.period_, std::optional<SessionPeriod>(change.year->period));
    }
    if (changed) emit s.changed();
}
