/*
 * LedgerContext carries a connection, a company id and the list of outcomes told so far. Copies
 * made by forCompany share that list through told_, so messages told through a derived context are
 * taken from the original; on starts a fresh list. CurrentLedgerContext builds one from the global
 * connection and the session's company.
 */
#include "ledger/core/context.h"

#include "kernel/dberror.h"
#include "kernel/globals.h"
#include "kernel/session.h"

LedgerContext::LedgerContext(platform::Connection* connection, QString companyId)
    : cn(connection), cid(std::move(companyId)), told_(std::make_shared<Outcomes>()) {}

LedgerContext LedgerContext::on(platform::Connection* other) const { return LedgerContext(other, cid); }

LedgerContext LedgerContext::forCompany(const QString& companyId) const {
    LedgerContext c = *this;
    c.cid = companyId;
    return c;
}

void LedgerContext::tell(Outcome outcome) const {
    // Outcomes with an empty message are dropped, so they never make hasTold true.
    if (!outcome.message.isEmpty()) told_->push_back(std::move(outcome));
}

void LedgerContext::fail(const QString& message, const QString& title) const { tell(Failure(message, title)); }

void LedgerContext::failDb(const platform::DbError& error, const QString& proc, const QString& separator) const {
    Outcome o = Failure(DbErrorNumberText(error, proc, separator));
    o.icon = platform::MsgIcon::None;
    tell(std::move(o));
}

void LedgerContext::failDbAccess(const QString& proc) const { fail(DbAccessErrorText(proc)); }

Outcomes LedgerContext::takeTold() const {
    Outcomes taken;
    // The swap hands back the messages and leaves the shared list empty for every copy.
    taken.swap(*told_);
    return taken;
}

bool LedgerContext::hasTold() const { return !told_->empty(); }

LedgerContext CurrentLedgerContext() { return LedgerContext(gcnKaikei, TheSession().cid()); }
