#pragma once

// The server side's version: the one these programs need, and the check made on each new
// connection of the data module, so that a server side too old for them refuses a registration
// with both versions named instead of failing on a function it lacks.

#include "platform/db/DBTables.h"

#include <QString>

namespace serverside {

inline const QString kRequiredServerVersion = QStringLiteral("1.1");

// The version the connected database holds: ostravel.versao(), or "1.0" for the first release,
// which has no such function (the query asks the catalog first, so it fails on neither); empty
// when the login may not use the schema ostravel (or there is none). With a limit, the same
// statement sets the session's statement_timeout to it (seconds) for the statements after it.
QString ServerSideVersion(TDatabase& db, int statementLimitSeconds = 0);

// Whether version `a` ("1.0", "1.10") comes before `b`, number by number.
bool VersionBefore(const QString& a, const QString& b);

// Throws an EDBEngineError (a refusal the clerk reads) when the version is older than the one
// these programs need. Sets the database's StatementTimeout on the server in the same statement
// when StatementTimeoutInSql says so.
void CheckServerVersion(TDatabase& db);
// The same refusal for a version read otherwise (VersionExpression, data/uDM.h); nothing when it
// will do.
void RefuseOlderServerSide(const QString& version);

} // namespace serverside
