#include "kernel/session.h"
#include "ledger/core/yearstate.h"

#include "kernel/globals.h"

bool PreviousYearAsideTableExists(platform::Connection& cn) {
    const auto n = cn.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name = ?"),
                             {kPreviousYearAsideTable});
    return n && n->toInt() > 0;
}

std::optional<PreviousYearState> ReadPreviousYearState(platform::Connection& cn) {
    const auto exists = cn.scalar(
        QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name = 'T_PREVYEAR'"));
    if (!exists) return std::nullopt;
    if (exists->toInt() == 0) return PreviousYearState{};
    const auto row = cn.queryOne(QStringLiteral("SELECT CID, TEMPNAME FROM T_PREVYEAR ORDER BY CID LIMIT 1"));
    if (!row) return std::nullopt;
    if (row->size() == 0) return PreviousYearState{};
    return PreviousYearState{row->text(0), row->text(1)};
}

std::optional<QString> PreviousYearOpenCompany() {
    if (!gcnKaikei) return std::nullopt;
    const auto state = ReadPreviousYearState(*gcnKaikei);
    if (!state) return std::nullopt;
    return state->cid;
}

bool NoPreviousYearOpen() { return PreviousYearOpenCompany().value_or(QString()).isEmpty(); }

bool ClearPreviousYearOpen() {
    if (!gcnKaikei) return false;
    const auto state = ReadPreviousYearState(*gcnKaikei);
    if (!state) return false;
    if (state->cid != TheSession().cid()) return true;
    platform::Connection& cn = *gcnKaikei;
    const QString aside = kPreviousYearAsideTable;
    // The current year's year-end figures come back with the current year.
    if (PreviousYearAsideTableExists(cn)) {
        const auto kept = cn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CID = ?").arg(aside), {TheSession().cid()});
        if (!kept) return false;
        if (kept->toInt() > 0 &&
            (!cn.exec(QStringLiteral("DELETE FROM T_KESANSYO WHERE CID = ?"), {TheSession().cid()}) ||
             !cn.exec(QStringLiteral("INSERT INTO T_KESANSYO SELECT * FROM %1 WHERE CID = ?").arg(aside), {TheSession().cid()}) ||
             !cn.exec(QStringLiteral("DELETE FROM %1 WHERE CID = ?").arg(aside), {TheSession().cid()})))
            return false;
    }
    return cn.exec(QStringLiteral("DELETE FROM T_PREVYEAR WHERE CID = ?"), {TheSession().cid()});
}
