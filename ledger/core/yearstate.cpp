/*
 * Reads and clears the stored previous-year state held in T_PREVYEAR. ReadPreviousYearState
 * separates a state that cannot be read (nullopt) from one that is simply absent (an empty state).
 * PreviousYearOpenCompany and NoPreviousYearOpen build on it through the context's connection.
 * ClearPreviousYearOpen acts only when the state names the context's company: it first restores
 * that company's kept T_KESANSYO row, then deletes the state row.
 */
#include "ledger/core/yearstate.h"

bool PreviousYearAsideTableExists(platform::Connection& cn) {
    const auto n = cn.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name = ?"),
                             {kPreviousYearAsideTable});
    return n && n->toInt() > 0;
}

std::optional<PreviousYearState> ReadPreviousYearState(platform::Connection& cn) {
    const auto exists = cn.scalar(
        QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name = 'T_PREVYEAR'"));
    if (!exists) return std::nullopt;
    // A missing table means no previous year was ever opened, so this gives an empty state rather
    // than a failure.
    if (exists->toInt() == 0) return PreviousYearState{};
    const auto row = cn.queryOne(QStringLiteral("SELECT CID, TEMPNAME FROM T_PREVYEAR ORDER BY CID LIMIT 1"));
    if (!row) return std::nullopt;
    // The table exists but has no row: the current year is loaded.
    if (row->size() == 0) return PreviousYearState{};
    return PreviousYearState{row->text(0), row->text(1)};
}

std::optional<QString> PreviousYearOpenCompany(const LedgerContext& ctx) {
    if (!ctx.cn) return std::nullopt;
    const auto state = ReadPreviousYearState(*ctx.cn);
    if (!state) return std::nullopt;
    return state->cid;
}

bool NoPreviousYearOpen(const LedgerContext& ctx) {
    // nullopt becomes the empty text here, so a state that cannot be read counts as not open.
    return PreviousYearOpenCompany(ctx).value_or(QString()).isEmpty();
}

bool ClearPreviousYearOpen(const LedgerContext& ctx) {
    if (!ctx.cn) return false;
    const auto state = ReadPreviousYearState(*ctx.cn);
    if (!state) return false;
    const QString& cid = ctx.cid;
    // Another company's open previous year, or none at all, is left as it stands and counts as
    // success.
    if (state->cid != cid) return true;
    platform::Connection& cn = *ctx.cn;
    const QString aside = kPreviousYearAsideTable;
    // The current year's year-end figures come back with the current year.
    if (PreviousYearAsideTableExists(cn)) {
        const auto kept =
            cn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CID = ?").arg(aside), {cid});
        if (!kept) return false;
        // The order matters: the company's current row is deleted before the kept row is copied
        // in, and the kept row is then removed so a later clear cannot copy it again. A failure
        // part way returns false, and undoing the earlier steps is left to the caller's
        // transaction.
        if (kept->toInt() > 0 &&
            (!cn.exec(QStringLiteral("DELETE FROM T_KESANSYO WHERE CID = ?"), {cid}) ||
             !cn.exec(QStringLiteral("INSERT INTO T_KESANSYO SELECT * FROM %1 WHERE CID = ?").arg(aside),
                      {cid}) ||
             !cn.exec(QStringLiteral("DELETE FROM %1 WHERE CID = ?").arg(aside), {cid})))
            return false;
    }
    return cn.exec(QStringLiteral("DELETE FROM T_PREVYEAR WHERE CID = ?"), {cid});
}
