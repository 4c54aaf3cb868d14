#pragma once

// What the clerk reads about an engine error, and the server's own way of telling a refusal by
// its rules: the policy of these programs above the engine, which gives the error's kind and
// diagnostics.

#include "platform/db/EngineError.h"

#include <QString>

#include <optional>

namespace registration {

// A refusal by the server's rules: the rule's reason, in the server's words, and the parameter
// it names (empty when it names none).
struct Refusal {
    QString reason;
    QString parameter;
};

// The server's functions refuse by their rules with the DETAIL "recusa(PARAMETER)" (the
// parameter may be empty); psqlODBC writes the first diagnostic as "SEVERITY: message\nDETAIL:
// detail;" followed by its own words, and the message is the reason. The engine's refusal of a
// text it cannot send as given names its parameter too. Nothing for any other error.
std::optional<Refusal> ReadRefusal(const EDBEngineError& error);

// An engine error for a refusal these programs make themselves by a rule of the server's (as
// the server would: SQLSTATE, the engine's message, the reason and parameter ReadRefusal gives).
EDBEngineError MakeRefusal(const QString& message, const QString& sqlState, const QString& reason,
                           const QString& parameter);

// What the clerk reads about an engine error below the form's fixed text, in Portuguese: the
// server's reason for a refusal by its rules, else a short reason of ours by the error's kind
// (server not reached, connection lost, no answer within the limit, login refused, ...). Never
// the driver's own text, which goes to the log line.
QString ClerkReason(const EDBEngineError& error);

} // namespace registration
