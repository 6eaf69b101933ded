#pragma once
// What every engine procedure works on: the connection to the books, the
// company whose books they are, and the list of messages the action has for
// the user. The screens and the start-up make one per action
// (CurrentLedgerContext(), from the session); tests make one on the
// connection they set up, and a thread makes its own on its own connection
// (on()). No engine procedure reads the program's connection or the session.
//
// The engine shows no box: where a procedure has to tell the user something
// (a refusal, a database failure), it tells the context; the action returns
// what was told in its Result (kernel/outcome.h), and the screen shows it.

#include <QString>
#include <memory>

#include "kernel/outcome.h"
#include "platform/connection.h"

class LedgerContext {
public:
    LedgerContext(platform::Connection* connection, QString companyId);

    // The connection the procedure reads and writes through; null when no
    // database is open (procedures then fail as on a broken connection).
    platform::Connection* cn;
    // The company id "01".."99" ("無し" or empty before one was read).
    QString cid;

    // The same company on another connection (a thread's own), with its own
    // list of messages.
    LedgerContext on(platform::Connection* other) const;
    // The same connection for another company (the company switch, the
    // restore, a company being created), sharing this context's messages.
    LedgerContext forCompany(const QString& companyId) const;

    // Adds a message for the user to what the action returns.
    void tell(Outcome outcome) const;
    // A failure's text in a warning box titled title (empty: the program's name).
    void fail(const QString& message, const QString& title = QString()) const;
    // A database error's number and text in a plain box, as DbErrorNumberText() writes it.
    void failDb(const platform::DbError& error, const QString& proc,
                const QString& separator = QStringLiteral("\r\n")) const;
    // "データベースのアクセス中にエラーが発生しました(<proc>)。" in a warning box.
    void failDbAccess(const QString& proc) const;

    // The messages told so far, which are then forgotten.
    Outcomes takeTold() const;
    // True while a message waits to be taken.
    bool hasTold() const;

    // The result of an action: value and everything told so far.
    template <class T>
    Result<T> result(T value) const {
        return {std::move(value), takeTold()};
    }
    Result<Done> done() const { return {Done{}, takeTold()}; }
    // Takes back the messages of an action this one called on the same
    // context: the inner result took everything told so far (this action's
    // earlier messages with its own), so they are told again, in order, and
    // come back in this action's result.
    template <class T>
    void keep(const Result<T>& inner) const {
        for (const Outcome& o : inner.outcomes) tell(o);
    }
    // The result of an action that did not produce its value.
    template <class T = Done>
    Result<T> failed() const {
        return {std::nullopt, takeTold()};
    }

private:
    std::shared_ptr<Outcomes> told_;
};

// The context of the program's connection and the session's current company:
// what a screen or the start-up hands the engine.
LedgerContext CurrentLedgerContext();
