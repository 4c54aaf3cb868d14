/*
 * Runs SQL on the test cluster through ODBC, as its administrator, and hands rows back as lists of
 * text. AdminQuery, AdminExec and AdminScalar share one connection, opened on first use and
 * replaced when a statement fails because the server went away; AdminScalarAlone opens its own.
 * They all end in Run, which prepares, binds, executes and fetches, while Check turns ODBC errors
 * into exceptions. The rest gives tests unique numbers, the application role's settings and a
 * scratch schema built from both.
 */
#include "tests/common/AdminDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#ifdef _WIN32
#include <windows.h> // the ODBC headers of Windows need its types
#endif
#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

// Returns an owned copy, so a pointer into it stays valid as long as the caller keeps the string.
// The size counts UTF-16 units: a character outside the basic plane counts as two.
std::u16string Wide(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}

// Diagnostic records are numbered from 1; the loop ends at the first call that does not return
// plain SQL_SUCCESS, normally SQL_NO_DATA after the last record.
QString Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    QString out;
    SQLWCHAR state[6];
    SQLINTEGER native = 0;
    SQLWCHAR text[1024];
    SQLSMALLINT len = 0;
    for (SQLSMALLINT i = 1;
         SQLGetDiagRecW(type, handle, i, state, &native, text, 1024, &len) == SQL_SUCCESS; ++i)
        out += QString::fromUtf16(reinterpret_cast<const char16_t*>(state), 5) + u' ' +
               QString::fromUtf16(reinterpret_cast<const char16_t*>(text), len) + u'\n';
    return out;
}

// SQL_NO_DATA passes because SQLExecute returns it for an update or delete that touched no row.
// The handle must be the one the failed call worked on, since the messages are read from it.
void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return;
    throw std::runtime_error(std::string(what) + ": " + Diagnostics(type, handle).toStdString());
}

struct Admin {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;

    Admin() {
        const QString dir = qEnvironmentVariable("OSTRAVEL_TEST_DBDIR");
        if (dir.isEmpty())
            throw std::runtime_error("OSTRAVEL_TEST_DBDIR is not set: the test cluster is missing");
        QSettings ini(QDir(dir).filePath("admin.ini"), QSettings::IniFormat);
        const QString user = ini.value("database/user").toString();
        const QString password = ini.value("database/password").toString();
        if (user.isEmpty())
            throw std::runtime_error("no admin.ini in the test cluster folder");
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        // The version must be set before a connection handle is allocated; the driver manager
        // refuses the allocation otherwise.
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        // psqlODBC takes braces off PWD only: a braced UID would reach the server with them.
        auto brace = [](QString v) { return u'{' + v.replace(u"}"_qs, u"}}"_qs) + u'}'; };
        // Inside braces a semicolon does not end the value, and a closing brace is doubled: the
        // password a}b;c is sent as {a}}b;c}.
        const std::u16string conn =
            Wide(u"DSN=varzelia_admin;UID="_qs + user + u";PWD="_qs + brace(password) + u';');
        Check(SQLDriverConnectW(dbc, nullptr, (SQLWCHAR*)conn.c_str(), SQL_NTS, nullptr, 0, nullptr,
                                SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, dbc, "admin connect");
    }
    ~Admin() {
        // ODBC wants this order: disconnect, free the connection, then free the environment it
        // belongs to.
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    // If the attribute cannot be read the connection counts as alive, so RunShared passes the
    // first error on instead of retrying.
    bool Dead() const {
        SQLUINTEGER dead = SQL_CD_FALSE;
        return SQL_SUCCEEDED(SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
               dead == SQL_CD_TRUE;
    }
};

// Returns the pointer itself by reference, so that RunShared can empty it and Connection can fill
// it again.
std::unique_ptr<Admin>& Shared() {
    static std::unique_ptr<Admin> admin;
    return admin;
}

// When opening throws, the pointer stays empty and the next call tries again.
Admin& Connection() {
    if (!Shared())
        Shared() = std::make_unique<Admin>();
    return *Shared();
}

std::vector<QStringList> Run(Admin& a, const QString& sql, const QStringList& params, bool fetch) {
    SQLHSTMT st = SQL_NULL_HSTMT;
    Check(SQLAllocHandle(SQL_HANDLE_STMT, a.dbc, &st), SQL_HANDLE_DBC, a.dbc, "alloc");
    // Frees the statement on every way out, including the exceptions thrown by Check.
    struct Free {
        SQLHSTMT h;
        ~Free() { SQLFreeHandle(SQL_HANDLE_STMT, h); }
    } freeLater{st};
    const std::u16string text = Wide(sql);
    Check(SQLPrepareW(st, (SQLWCHAR*)text.c_str(), SQL_NTS), SQL_HANDLE_STMT, st, "prepare");
    std::vector<std::u16string> values;
    // ODBC keeps the addresses given to SQLBindParameter and reads them only in SQLExecute.
    // Neither vector may reallocate in between, hence the full size here and the reserve below.
    std::vector<SQLLEN> lengths(params.size());
    values.reserve(params.size());
    for (int i = 0; i < params.size(); ++i) {
        values.push_back(Wide(params[i]));
        // Lengths are in bytes, the column size below in characters: "abc" gives 6 here and 3
        // there. A null QString is sent as NULL; an empty one has length 0 and still declares a
        // column size of 1.
        lengths[i] = params[i].isNull() ? SQL_NULL_DATA : SQLLEN(values.back().size() * 2);
        Check(SQLBindParameter(st, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                               std::max<SQLULEN>(1, values.back().size()), 0,
                               (SQLPOINTER)values.back().c_str(), 0, &lengths[i]),
              SQL_HANDLE_STMT, st, "bind");
    }
    Check(SQLExecute(st), SQL_HANDLE_STMT, st, qPrintable(u"execute "_qs + sql));
    std::vector<QStringList> rows;
    if (!fetch)
        return rows;
    SQLSMALLINT cols = 0;
    SQLNumResultCols(st, &cols);
    // A statement without a result set has no columns, and fetching from it would be an error.
    while (cols > 0) {
        const SQLRETURN rc = SQLFetch(st);
        if (rc == SQL_NO_DATA)
            break;
        Check(rc, SQL_HANDLE_STMT, st, "fetch");
        QStringList row;
        for (SQLUSMALLINT c = 1; c <= cols; ++c) {
            QString value;
            SQLWCHAR buf[4096];
            SQLLEN ind = 0;
            bool isNull = false;
            // A value longer than the buffer comes in pieces, each SQLGetData call going on where
            // the last one stopped.
            for (;;) {
                const SQLRETURN g = SQLGetData(st, c, SQL_C_WCHAR, buf, sizeof buf, &ind);
                if (g == SQL_NO_DATA)
                    break;
                Check(g, SQL_HANDLE_STMT, st, "get data");
                if (ind == SQL_NULL_DATA) {
                    isNull = true;
                    break;
                }
                // On truncation the indicator holds the bytes that were left before this call, not
                // those delivered. The buffer takes 8192 bytes, the last two for the terminator,
                // so 10,000 characters arrive as 4095, 4095 and 1810.
                const SQLLEN bytes = (ind == SQL_NO_TOTAL || ind >= SQLLEN(sizeof buf))
                                         ? SQLLEN(sizeof buf) - 2
                                         : ind;
                value += QString::fromUtf16(reinterpret_cast<const char16_t*>(buf), bytes / 2);
                if (g == SQL_SUCCESS)
                    break;
            }
            // Keeps NULL and the empty string apart: only NULL becomes a null QString.
            row << (isNull ? QString() : (value.isNull() ? QString(u""_qs) : value));
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

namespace {

// On the shared connection; a test that restarted its own server gets a new one.
std::vector<QStringList> RunShared(const QString& sql, const QStringList& params, bool fetch) {
    try {
        return Run(Connection(), sql, params, fetch);
    } catch (const std::runtime_error&) {
        // An SQL error on a live connection is rethrown, so a statement that is merely wrong does
        // not run twice. Only a dead connection is replaced and the statement run again from the
        // start; a second failure goes to the caller.
        if (!Connection().Dead())
            throw;
        Shared().reset();
        return Run(Connection(), sql, params, fetch);
    }
}

} // namespace

std::vector<QStringList> AdminQuery(const QString& sql, const QStringList& params) {
    return RunShared(sql, params, true);
}

void AdminExec(const QString& sql, const QStringList& params) {
    RunShared(sql, params, false);
}

QString AdminScalar(const QString& sql, const QStringList& params) {
    const auto rows = RunShared(sql, params, true);
    // No row and a NULL in the first column look the same to the caller: both give a null QString.
    return rows.empty() || rows.front().isEmpty() ? QString() : rows.front().front();
}

QString AdminScalarAlone(const QString& sql, const QStringList& params) {
    Admin own;
    const auto rows = Run(own, sql, params, true);
    return rows.empty() || rows.front().isEmpty() ? QString() : rows.front().front();
}

int UniqueNumber() {
    static std::atomic<int> counter{0};
    // Worked out once per process; later calls differ only by the counter.
    static const int base = [] {
        std::random_device rd;
        return int((unsigned(getpid()) * 7919u + rd()) % 1000000u);
    }();
    // 1000 .. about 2.1e9: the base spreads processes apart, the counter keeps calls apart.
    return 1000 + int((unsigned(base) * 2000u + unsigned(counter++)) % 2000000000u);
}

namespace {

// Reads the variable and the file anew on each call, so it follows a later change of
// OSTRAVEL_CONFIG. A missing key gives an empty string, not an exception.
QString AppSetting(const char* key) {
    const QString path = qEnvironmentVariable("OSTRAVEL_CONFIG");
    if (path.isEmpty())
        throw std::runtime_error("OSTRAVEL_CONFIG is not set: the test cluster is missing");
    QSettings ini(path, QSettings::IniFormat);
    return ini.value(QLatin1String("database/") + QLatin1String(key)).toString();
}

} // namespace

QString AppUserName() {
    return AppSetting("user");
}

QString AppPassword() {
    return AppSetting("password");
}

QString ScratchSchema() {
    // If a statement throws, the static stays uninitialised and the next call starts over with a
    // new number.
    static const QString name = [] {
        const QString schema = u"scratch_"_qs + QString::number(UniqueNumber());
        const QString user = AppUserName();
        AdminExec(u"create schema "_qs + schema);
        // USAGE lets the role reach objects in the schema but not create any there. The quotes
        // keep a role name with capitals or punctuation intact.
        AdminExec(u"grant usage on schema "_qs + schema + u" to \""_qs + user + u'"');
        return schema;
    }();
    return name;
}
