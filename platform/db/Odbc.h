#pragma once

// The ODBC side of the data engine: handles, wide texts, diagnostics. Used by DBTables.cpp only.

#include "platform/db/ConnectionString.h"
#include "platform/db/DBTables.h"

#include <QString>

#ifdef _WIN32
#include <windows.h> // the ODBC headers of Windows need its types
#endif
#include <sql.h>
#include <sqlext.h>

#include <map>
#include <string>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the wide ODBC API must be UTF-16");

std::u16string ToWide(const QString& s);
QString FromWide(const SQLWCHAR* text, qsizetype length);

// The text with every "PWD=..." value of a connection string and every occurrence of `secret`
// blotted out: a driver that echoed its connection string must not show the password.
QString ScrubSecret(QString text, const QString& secret);

// Reads every diagnostic record of the handle into one EDBEngineError: the engine's texts one per
// line, the SQLSTATE and native code of the first record. Any occurrence of `secret` (the password
// while connecting) is blotted out of the text.
EDBEngineError DiagnosticsError(SQLSMALLINT handleType, SQLHANDLE handle,
                                const QString& secret = QString());

// Throws DiagnosticsError unless rc is a success (SQL_NO_DATA counts as one).
void Check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle,
           const QString& secret = QString());

// One open ODBC connection with its own environment.
class Connection {
public:
    explicit Connection(const ConnectionOptions& options); // connects or throws EDBEngineError
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const ConnectionOptions& Options() const { return options_; }

    // A new statement with the connection's row limit.
    SQLHSTMT NewStatement();
    // A statement prepared once per connection for this SQL text, its cursor closed.
    SQLHSTMT Prepared(const QString& sql);

    void SetAutoCommit(bool on);
    void EndTransaction(bool commit);
    // True when the driver knows the connection is gone (the server stopped or restarted).
    bool Dead() const;

private:
    void Cleanup();

    ConnectionOptions options_;
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
    std::map<QString, SQLHSTMT> prepared_;
};

// Frees a statement handle on scope exit.
struct StatementHandle {
    SQLHSTMT h = SQL_NULL_HSTMT;
    explicit StatementHandle(SQLHSTMT handle) : h(handle) {}
    ~StatementHandle() {
        if (h != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
    SQLHSTMT release() {
        SQLHSTMT out = h;
        h = SQL_NULL_HSTMT;
        return out;
    }
    StatementHandle(const StatementHandle&) = delete;
    StatementHandle& operator=(const StatementHandle&) = delete;
};
