#pragma once

#include <QString>

namespace settings {

// The root certificate that a data source tells libpq to verify the server with: its
// "pqopt = ... sslrootcert=FILE" in unixODBC's odbc.ini (the user's file, ODBCINI or
// ~/.odbc.ini, over the system's, ODBCSYSINI/odbc.ini or /etc/odbc.ini), as ostravel-dsn
// writes it. Empty when the data source names none.
QString DataSourceRootCertificate(const QString& dataSource);

// Before connecting: the root certificate the data source names must exist, be readable by this
// user and hold a PEM certificate. libpq, when it cannot load the file, fails the connect with a
// message psqlODBC does not pass on ("SqlState=08001" and nothing else). Throws EDBEngineError
// (08001) naming the file, its mode and owner and the fix, with a Portuguese reason for the clerk.
void CheckRootCertificate(const QString& dataSource);

} // namespace settings
