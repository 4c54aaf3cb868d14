#pragma once

// The floors' ODBC by hand: the same data source and settings as the data module, nothing of
// the data layer in between.
#include "data/ConnectionSettings.h"
#include "platform/db/ConnectionString.h"

#ifdef _WIN32
#include <windows.h> // the ODBC headers of Windows need its types
#endif
#include <sql.h>
#include <sqlext.h>

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <string>
#include <vector>

// Throws a runtime_error made of `what` and the first diagnostic record of h; `type` must name the
// kind of handle h is. SQL_NO_DATA passes as success, so a caller that has to notice the end of
// the rows tests for it before calling this.
inline void Ok(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h, const char* what) {
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return;
    SQLWCHAR state[6] = {}, text[512];
    SQLINTEGER native = 0;
    // Stays 0 if no record is found, and the message is then only `what` and the colon.
    SQLSMALLINT len = 0;
    SQLGetDiagRecW(type, h, 1, state, &native, text, 512, &len);
    throw std::runtime_error(
        std::string(what) + ": " +
        QString::fromUtf16(reinterpret_cast<const char16_t*>(text), len).toStdString());
}

// Makes a writable, zero-terminated copy, because the wide ODBC functions take non-const pointers
// and SQL_NTS relies on the terminator. The size counts UTF-16 units.
inline std::u16string Wide(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

struct RawConnection {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;

    RawConnection() {
        const settings::ConnectionSettings s = settings::LoadConnectionSettings();
        engine::ConnectionOptions o;
        o.dataSource = QStringLiteral("varzelia_odbc_dbgrad");
        o.userName = s.userName;
        o.password = s.password;
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        std::u16string text = Wide(engine::BuildConnectionString(o));
        Ok(SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS,
                             nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
           SQL_HANDLE_DBC, dbc, "raw connect");
    }
    ~RawConnection() {
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
};

// The rows of one column, fetched in blocks of `rowset` into a bound column and turned into
// QStrings, which is what every caller of a lookup needs.
inline QStringList RawLookup(RawConnection& c, const QString& sql, SQLULEN rowset) {
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &st);
    // Each SQLFetch writes the size of its block here. The last block may be short: 45 rows in
    // blocks of 20 arrive as 20, 20 and 5.
    SQLULEN fetched = 0;
    SQLSetStmtAttr(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rowset), 0);
    SQLSetStmtAttr(st, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    std::u16string text = Wide(sql);
    Ok(SQLExecDirectW(st, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS), SQL_HANDLE_STMT, st,
       "raw lookup");
    constexpr SQLLEN width = 24;
    // One flat buffer holds the whole block, with row r starting at unit r * 24; a block of 20
    // takes 480 units.
    std::vector<SQLWCHAR> data(size_t(width) * rowset);
    std::vector<SQLLEN> ind(rowset);
    SQLBindCol(st, 1, SQL_C_WCHAR, data.data(), width * SQLLEN(sizeof(SQLWCHAR)), ind.data());
    QStringList out;
    for (;;) {
        const SQLRETURN rc = SQLFetch(st);
        // Tested before Ok, which would let SQL_NO_DATA through and keep the loop running.
        if (rc == SQL_NO_DATA)
            break;
        Ok(rc, SQL_HANDLE_STMT, st, "raw fetch");
        // A NULL becomes a null QString, so the list still has one entry per row. The indicator
        // counts bytes, hence the halving: "123" reports 6 and gives 3 units.
        for (SQLULEN r = 0; r < fetched; ++r)
            out << (ind[r] == SQL_NULL_DATA
                        ? QString()
                        : QString::fromUtf16(reinterpret_cast<const char16_t*>(&data[r * width]),
                                             ind[r] / 2));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return out;
}

// One call of spcadlocalizacao(number, name) on an open connection.
inline void RawRegisterLocation(RawConnection& c, int number, const QString& name) {
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &st);
    // The parameters are bound by address and read at execution, so n, text and len must live
    // until the call has run.
    SQLINTEGER n = number;
    std::u16string text = Wide(name);
    SQLLEN len = SQLLEN(text.size() * 2);
    SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &n, 0, nullptr);
    // An empty name still declares a column size of 1, while len stays 0 and sends an empty
    // string.
    SQLBindParameter(st, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                     std::max<size_t>(1, text.size()), 0, text.data(), len, &len);
    std::u16string call = u"{CALL SPCADLOCALIZACAO(?, ?)}";
    try {
        Ok(SQLExecDirectW(st, reinterpret_cast<SQLWCHAR*>(call.data()), SQL_NTS), SQL_HANDLE_STMT,
           st, "raw call");
    } catch (...) {
        // Ok has already copied the diagnostic into the exception, so the statement can be freed
        // before rethrowing.
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        throw;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
}

// A location registered with the statements the programs send for it, by hand on one thread:
// in one transaction, a first statement that asks the server side's version and sets the
// statement limit and the registration id (a bound parameter), the call, the commit.
inline void RawRegisterAsTheProgram(RawConnection& c, int number, const QString& name,
                                    const QString& id) {
    // With autocommit off, the first statement opens the transaction that the commit at the end
    // closes. The connection stays in this mode afterwards.
    Ok(SQLSetConnectAttrW(c.dbc, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
       SQL_HANDLE_DBC, c.dbc, "raw transaction");
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &st);
    std::u16string setting = u"ostravel.id_cadastro", value = Wide(id);
    SQLLEN lengths[2] = {SQLLEN(setting.size() * 2), SQLLEN(value.size() * 2)};
    // In the order of the placeholders in set_config(?, ?, true): the setting's name, then its
    // value.
    std::u16string* texts[2] = {&setting, &value};
    for (SQLUSMALLINT i = 0; i < 2; ++i)
        SQLBindParameter(st, i + 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, texts[i]->size(), 0,
                         texts[i]->data(), lengths[i], &lengths[i]);
    // The final true limits both settings to the current transaction. The version is null without
    // a usable schema and '1.0' when versao() does not exist. The call to versao() sits inside a
    // string given to query_to_xml, because a direct call would fail the whole statement at
    // parsing when the function is absent.
    std::u16string first =
        u"select case when to_regnamespace('ostravel') is null "
        u"or not has_schema_privilege('ostravel', 'USAGE') then null "
        u"when to_regprocedure('ostravel.versao()') is null then '1.0' "
        u"else (xpath('/row/v/text()', query_to_xml('select ostravel.versao() as v', false, true, "
        u"'')))[1]::text end, set_config('statement_timeout', '30s', true), "
        u"set_config(?, ?, true)";
    const SQLRETURN rc = SQLExecDirectW(st, reinterpret_cast<SQLWCHAR*>(first.data()), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    Ok(rc, SQL_HANDLE_STMT, st, "raw version check and registration id");
    RawRegisterLocation(c, number, name);
    Ok(SQLEndTran(SQL_HANDLE_DBC, c.dbc, SQL_COMMIT), SQL_HANDLE_DBC, c.dbc, "raw commit");
}
