#pragma once

#include <QString>
#include <QStringList>

namespace engine {

// What a connection is opened with, read from a TDatabase's alias and Params lines. The lines
// that carry behaviour map onto ODBC; the engine-tuning lines have no ODBC counterpart.
struct ConnectionOptions {
    QString dataSource;        // "ODBC DSN=", else the alias
    QString databaseName;      // "DATABASE NAME=": empty for the data source's own default
    QString userName;          // "USER NAME="
    QString password;          // "PASSWORD="
    bool readOnly = false;     // "OPEN MODE=READ ONLY" (SQL_ATTR_ACCESS_MODE)
    bool autoCommit = true;    // "SQLPASSTHRU MODE=... AUTOCOMMIT" (SQL_ATTR_AUTOCOMMIT)
    unsigned long maxRows = 0; // "MAX ROWS=": -1 is no limit, which ODBC writes as 0
    int rowsetSize = 20;       // "ROWSET SIZE=": rows fetched at a time
    // Time limits in seconds, 0 for none (TDatabase sets its own): to establish the connection
    // (SQL_ATTR_LOGIN_TIMEOUT) and for one statement (SQL_ATTR_QUERY_TIMEOUT, and the TCP
    // keepalives that notice a server that went away while a statement waits).
    int loginTimeout = 0;
    int statementTimeout = 0;
    // False when the connection's first statement sets statement_timeout on the server itself:
    // statements then carry no SQL_ATTR_QUERY_TIMEOUT (psqlODBC's own SET, a round trip).
    bool queryTimeoutAttribute = true;
};

// Keys are matched without regard to case; a line without "=" or an unknown key is ignored.
ConnectionOptions ReadConnectionOptions(const QString& aliasName, const QStringList& params);

// "DSN=...;UID=...;PWD={...};": no value can add a key. With a statement time limit, psqlODBC's
// keys for it follow (IgnoreTimeout=0, KeepaliveTime, KeepaliveInterval); "CommLog=0;Debug=0;"
// (the driver's log files off) and "Protocol=7.4-1;" (an error rolls back the whole transaction,
// with no savepoint per statement) always end it. psqlODBC (13.02) takes
// braces off the password only; a braced DSN, UID or DATABASE reaches it with the braces as part of
// the name. So those go unbraced, and one holding ";", "{" or "}" is refused (EDBEngineError,
// HY024) instead of being allowed to end its key early.
QString BuildConnectionString(const ConnectionOptions& options);

// The connection string of the one connect a process makes first, which fails at once and reaches
// no server: the data source's own driver, a socket folder that does not exist, no pqopt, and
// "CommLog=0;Debug=0;". psqlODBC (13.02) switches its log files back to the driver section's
// CommLog when its last connection closes, before it logs the connection's end ("PQfinish: ..."
// in a new world-readable file of the temporary folder under Debian's CommLog=1); a connect that
// fails keeps the switch of its own connection string for the rest of the process.
QString LogsOffConnectionString(const QString& dataSource);

// The position of the first character of the text that the driver would not pass on as given,
// or -1: a NUL (a wide text ends there) or an unpaired UTF-16 surrogate (it has no UTF-8 form).
qsizetype UnsendableAt(const QString& text);

// A value as ODBC wants it inside a connection string: {value} with every "}" doubled.
QString BraceValue(const QString& value);

// The text with every "PWD=..." value of a connection string and every occurrence of `secret`
// blotted out: a driver that echoed its connection string must not show the password.
QString ScrubSecret(QString text, const QString& secret);

} // namespace engine
