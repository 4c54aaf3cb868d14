#pragma once

#include "platform/db/EngineError.h"

#include <QString>

// A refusal by the server's own rules carries the DETAIL "recusa(PARAMETER)" (the parameter may
// be empty). psqlODBC writes the first diagnostic as "SEVERITY: message\nDETAIL: detail;"
// followed by its own words; this marks the error as a refusal with the message as its reason.
// Any other text leaves the error as it is.
void ReadRefusal(EDBEngineError& error, const QString& diagnosticText);

// What the clerk reads about an engine error below the form's fixed text, in Portuguese: the
// server's reason for a refusal by its rules, else a short reason of ours by the kind of failure
// (server not reached, connection lost, no answer within the limit, login refused, ...). Never
// the driver's own text, which goes to the log line.
QString ClerkReason(const EDBEngineError& error);
