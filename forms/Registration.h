#pragma once

#include "platform/db/EngineError.h"

#include <QString>

#include <initializer_list>

class TDatabase;
class TStoredProc;

// A registration whose call ended in doubt (a connection lost, a time limit, a pooler's timeout,
// Cancelar), as the server's answer on a new connection has it: not stored, or not known
// because the server could not be reached. Shown as the form's database error text with
// ClerkText() below it.
class ERegistrationOutcome : public EDBEngineError {
public:
    enum class Found { NotStored, Unknown };
    enum class Cause { Error, TimeLimit, Cancelled };
    ERegistrationOutcome(Found found, Cause cause, const QString& engineMessage);
    Found What() const noexcept { return found_; }
    QString ClerkText() const;

private:
    Found found_;
    Cause cause_;
};

// One click's stored-procedure calls, with their parameters as assigned now: run in one transaction
// whose first statement checks the server side's version (in place of the database's AfterConnect),
// sets the statement limit and a new registration id, on a connection of their own and on a thread
// of their own, while the GUI thread waits (WaitNote: repaints, after 1 s the note with
// "Cancelar"). At `[database] statement_timeout` or on Cancelar the call is abandoned. A call that
// ends in doubt is resolved on a new connection within the login time limit by asking the server
// whether its id is stored (which also makes a late commit of the abandoned call fail).
// Returns when the registration is stored. Throws the engine's error when the server refused it or
// nothing was sent (as a call on the GUI thread did), ERegistrationOutcome after a doubt resolved
// as not stored or unknown.
void RunRegistration(TDatabase& database, std::initializer_list<TStoredProc*> calls);
