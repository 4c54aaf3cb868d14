#include "platform/db/Odbc.h"

#include <QRegularExpression>

#include <algorithm>

std::u16string ToWide(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

QString FromWide(const SQLWCHAR* text, qsizetype length) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

QString ScrubSecret(QString text, const QString& secret) {
    static const QRegularExpression pwd(QStringLiteral(R"(PWD\s*=\s*(\{(?:[^}]|\}\})*\}|[^;]*))"),
                                        QRegularExpression::CaseInsensitiveOption);
    text.replace(pwd, QStringLiteral("PWD=********"));
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("********"));
    return text;
}

EDBEngineError DiagnosticsError(SQLSMALLINT handleType, SQLHANDLE handle, const QString& secret) {
    QStringList texts;
    QString firstState;
    int firstNative = 0;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR buffer[1024];
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, record, state, &native, buffer,
                                            SQLSMALLINT(std::size(buffer)), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        QString text;
        if (length >= SQLSMALLINT(std::size(buffer))) { // longer than the buffer: ask again
            std::u16string big(size_t(length) + 1, u'\0');
            SQLGetDiagRecW(handleType, handle, record, state, &native,
                           reinterpret_cast<SQLWCHAR*>(big.data()), SQLSMALLINT(big.size()),
                           &length);
            text = QString::fromUtf16(big.data(), qMin<qsizetype>(length, big.size() - 1));
        } else {
            text = FromWide(buffer, length);
        }
        if (record == 1) {
            firstState = FromWide(state, 5);
            firstNative = int(native);
        }
        text = text.trimmed();
        if (!text.isEmpty() && !texts.contains(text))
            texts << text;
    }
    QString message = texts.join(u'\n');
    if (message.isEmpty())
        message = QStringLiteral("The ODBC driver reported an error without a message");
    return EDBEngineError(ScrubSecret(message, secret), firstState, firstNative);
}

void Check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const QString& secret) {
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return;
    if (rc == SQL_INVALID_HANDLE)
        throw EDBEngineError(QStringLiteral("Invalid ODBC handle"), QStringLiteral("HY000"));
    throw DiagnosticsError(handleType, handle, secret);
}

Connection::Connection(const ConnectionOptions& options) : options_(options) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)))
        throw EDBEngineError(QStringLiteral("Cannot allocate an ODBC environment"),
                             QStringLiteral("HY001"));
    try {
        Check(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                            0),
              SQL_HANDLE_ENV, env_);
        Check(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_), SQL_HANDLE_ENV, env_);
        const std::u16string text = ToWide(BuildConnectionString(options_));
        const auto connect = [&](SQLULEN loginTimeout) {
            // psqlODBC hands this to libpq as connect_timeout: it bounds each server's connect
            // and authentication, also against a server that accepts and never answers.
            Check(SQLSetConnectAttrW(dbc_, SQL_ATTR_LOGIN_TIMEOUT,
                                     reinterpret_cast<SQLPOINTER>(loginTimeout), 0),
                  SQL_HANDLE_DBC, dbc_);
            Check(
                SQLDriverConnectW(dbc_, nullptr,
                                  reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.c_str())),
                                  SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
                SQL_HANDLE_DBC, dbc_, options_.password);
        };
        try {
            connect(SQLULEN(std::max(0, options_.loginTimeout)));
        } catch (const EDBEngineError& e) {
            // A data source whose pqopt gives its own connect_timeout (one per server of a list)
            // makes psqlODBC refuse the attribute as a conflict: that limit then applies.
            if (options_.loginTimeout <= 0 || !e.Message().contains(u"connect_timeout"_qs) ||
                !e.Message().contains(u"pqopt"_qs))
                throw;
            connect(0);
        }
        connected_ = true;
        SetAutoCommit(options_.autoCommit);
        Check(SQLSetConnectAttrW(dbc_, SQL_ATTR_ACCESS_MODE,
                                 reinterpret_cast<SQLPOINTER>(
                                     options_.readOnly ? SQL_MODE_READ_ONLY : SQL_MODE_READ_WRITE),
                                 0),
              SQL_HANDLE_DBC, dbc_);
    } catch (...) {
        Cleanup();
        throw;
    }
}

Connection::~Connection() {
    Cleanup();
}

void Connection::Cleanup() {
    for (auto& [sql, h] : prepared_)
        SQLFreeHandle(SQL_HANDLE_STMT, h);
    prepared_.clear();
    if (connected_) {
        SQLDisconnect(dbc_); // a failure here leaves nothing to undo
        connected_ = false;
    }
    if (dbc_ != SQL_NULL_HDBC) {
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        dbc_ = SQL_NULL_HDBC;
    }
    if (env_ != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
        env_ = SQL_NULL_HENV;
    }
}

SQLHSTMT Connection::NewStatement() {
    SQLHSTMT h = SQL_NULL_HSTMT;
    Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &h), SQL_HANDLE_DBC, dbc_);
    StatementHandle guard(h);
    Check(SQLSetStmtAttrW(h, SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(options_.maxRows), 0),
          SQL_HANDLE_STMT, h);
    // psqlODBC sets the server's statement_timeout from this before the statement runs (once
    // per connection while the value stays the same): the server cancels the statement and
    // rolls back its transaction when the limit is reached (SQLSTATE 57014).
    if (options_.statementTimeout > 0)
        Check(SQLSetStmtAttrW(h, SQL_ATTR_QUERY_TIMEOUT,
                              reinterpret_cast<SQLPOINTER>(SQLULEN(options_.statementTimeout)), 0),
              SQL_HANDLE_STMT, h);
    return guard.release();
}

SQLHSTMT Connection::Prepared(const QString& sql) {
    if (const auto it = prepared_.find(sql); it != prepared_.end())
        return it->second;
    StatementHandle st(NewStatement());
    const std::u16string text = ToWide(sql);
    Check(SQLPrepareW(st.h, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.c_str())),
                      SQL_NTS),
          SQL_HANDLE_STMT, st.h);
    return prepared_[sql] = st.release();
}

void Connection::SetAutoCommit(bool on) {
    Check(SQLSetConnectAttrW(
              dbc_, SQL_ATTR_AUTOCOMMIT,
              reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0),
          SQL_HANDLE_DBC, dbc_);
}

void Connection::EndTransaction(bool commit) {
    Check(SQLEndTran(SQL_HANDLE_DBC, dbc_, commit ? SQL_COMMIT : SQL_ROLLBACK), SQL_HANDLE_DBC,
          dbc_);
}

bool Connection::Dead() const {
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN rc = SQLGetConnectAttrW(dbc_, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE;
}
