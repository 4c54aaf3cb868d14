#pragma once

// The server side's version: the one these programs need, and the check made with the first
// statement of each new connection of the data module, so that a server side too old for them
// refuses a registration with both versions named instead of failing on a function it lacks.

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

// The statement that asks the version (VersionExpression, data/uDM.h) and, with a limit, sets
// the session's statement_timeout to it (seconds) for the statements after it.
QString VersionStatement(int statementLimitSeconds);

// Makes the version statement the first statement of each new connection of `db` (it travels
// with the connection's first query), with the database's StatementTimeout when
// StatementTimeoutInSql says so: a version older than the one these programs need is refused
// (RefuseOlderServerSide) before that query's rows are used, and the connection dropped.
void CheckServerVersionOnEachConnection(TDatabase& db);
// The same refusal for a version read otherwise (VersionExpression, data/uDM.h); nothing when it
// will do.
void RefuseOlderServerSide(const QString& version);

} // namespace serverside
