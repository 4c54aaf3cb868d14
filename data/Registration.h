#pragma once

// A click's registration as one unit, without widgets: its id, its transaction's opening
// statement, its calls, the resolution of a call that ends in doubt, and the outcome. The caller
// fills the calls' parameters, hands them over with the way it waits (the forms: the wait note
// with Cancelar, forms/Registration.h) and shows the outcome.

#include "platform/core/BackgroundWork.h"
#include "platform/db/EngineError.h"

#include <QString>

#include <functional>
#include <initializer_list>

class TDatabase;
class TStoredProc;

namespace registration {

// The outcome of a registration whose call ended in doubt (a connection lost, a time limit, a
// pooler's timeout, Cancelar), as the server's answer on a new connection has it: not stored; not
// known because the server could not be reached (Unknown); or not known because the server was
// reached but did not confirm its answer, with its synchronous copy, within the login time limit
// (Unconfirmed). Also not stored, without asking, when the wait ended before the connection was
// open: nothing was sent. Shown as the form's database error text with ClerkText() below it.
class ERegistrationOutcome : public EDBEngineError {
public:
    enum class Found { NotStored, Unknown, Unconfirmed };
    enum class Cause { Error, TimeLimit, Cancelled };
    ERegistrationOutcome(Found found, Cause cause, const QString& engineMessage);
    Found What() const noexcept { return found_; }
    Cause Why() const noexcept { return cause_; }
    QString ClerkText() const;

private:
    Found found_;
    Cause cause_;
};

// How the caller waits for work on another thread, on its own thread: at most `timeLimitMs`
// (or what the work sets later with SetTimeLimit), Cancelled only when `cancellable`. The work is
// abandoned when the wait ends otherwise than Finished.
using Wait =
    std::function<core::WaitEnd(core::BackgroundWork& work, int timeLimitMs, bool cancellable)>;

// One click's stored-procedure calls, with their parameters as assigned now: run in one
// transaction whose first statement (registration::NewOpening, data/uDM.h) checks the server
// side's version (in place of the database's first statement), sets the statement limit and a
// new registration id, on a connection of their own and on a thread of their own while the caller
// waits (`wait`). Values that take time to compute (a password's hash, ValueToSend) are computed
// before the connection opens, never while the transaction is open. At `[database]
// statement_timeout` or on Cancelar the call is abandoned. A call that ends in doubt is resolved
// on a new connection within the login time limit by asking the server whether its id is stored
// for this registration (its kind and key, WhatIsRegistered in data/uDM.h: an id that another
// session copied and used for something else answers "not stored"), which also makes a late
// commit of the abandoned call fail; the answer counts once the synchronous standby has it (the
// question's own commit waits for it). An id that another session uses at that moment is refused
// by the server at once, as nothing stored (SQLSTATE 55P03 with the server's reason), never
// waited for. The calls must include one of the module's registrations (Exception otherwise).
//
// The outcome: returns when the registration is stored. Throws the engine's error when the
// server refused it or nothing was sent (as a call on the caller's thread did), an
// ERegistrationOutcome after a doubt resolved as not stored or unknown.
// `id`, when given, receives the registration's id as soon as it is made (a caller that records
// which registrations it was told were stored).
void Run(TDatabase& database, std::initializer_list<TStoredProc*> calls, const Wait& wait,
         QString* id = nullptr);

} // namespace registration
