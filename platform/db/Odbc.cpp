#include "platform/db/Odbc.h"

#ifdef _WIN32
#include <windows.h> // the ODBC headers of Windows need its types
#endif
#include <sql.h>
#include <sqlext.h>

#include <QStringList>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the wide ODBC API must be UTF-16");

namespace odbc {

namespace {

std::u16string ToWide(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

SQLWCHAR* WideText(const std::u16string& text) {
    return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.c_str()));
}

QString FromWide(const SQLWCHAR* text, qsizetype length) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

// Reads every diagnostic record of the handle into one EDBEngineError: the engine's texts one per
// line, the SQLSTATE, native code and text of the first record. Any occurrence of `secret` (the
// password while connecting) is blotted out of the texts.
EDBEngineError DiagnosticsError(SQLSMALLINT handleType, SQLHANDLE handle,
                                const QString& secret = QString()) {
    QStringList texts;
    QString firstText;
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
            firstText = text;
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
    return EDBEngineError(engine::ScrubSecret(message, secret), firstState, firstNative,
                          engine::Origin::Statement, engine::ScrubSecret(firstText, secret));
}

// Throws DiagnosticsError unless rc is a success (SQL_NO_DATA counts as one).
void Check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle,
           const QString& secret = QString()) {
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return;
    if (rc == SQL_INVALID_HANDLE)
        throw EDBEngineError(QStringLiteral("Invalid ODBC handle"), QStringLiteral("HY000"));
    throw DiagnosticsError(handleType, handle, secret);
}

// One ODBC handle of type `Type`, freed when its owner goes: moved, never copied, so that no
// two owners free it.
template <SQLSMALLINT Type> class Handle {
public:
    Handle() = default;
    Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            Free();
            h_ = std::exchange(other.h_, nullptr);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Free(); }

    // The handle itself, where an ODBC call wants it.
    operator SQLHANDLE() const { return h_; }
    SQLHANDLE* out() { return &h_; } // for SQLAllocHandle, while it holds none

private:
    void Free() {
        if (h_)
            SQLFreeHandle(Type, h_);
    }
    SQLHANDLE h_ = nullptr;
};
using StatementHandle = Handle<SQL_HANDLE_STMT>;

} // namespace

// ---------------------------------------------------------------------------------------------
// Connection

struct Connection::Handles {
    Handle<SQL_HANDLE_ENV> env;
    Handle<SQL_HANDLE_DBC> dbc; // freed before the environment it was allocated in
    bool connected = false;

    ~Handles() {
        if (connected)
            SQLDisconnect(dbc); // a failure here leaves nothing to undo
    }

    // A new statement with the connection's row limit and statement time limit.
    StatementHandle NewStatement(const engine::ConnectionOptions& options) {
        StatementHandle h;
        Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, h.out()), SQL_HANDLE_DBC, dbc);
        Check(
            SQLSetStmtAttrW(h, SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(options.maxRows), 0),
            SQL_HANDLE_STMT, h);
        // psqlODBC sets the server's statement_timeout from this before the statement runs (once
        // per connection while the value stays the same): the server cancels the statement and
        // rolls back its transaction when the limit is reached (SQLSTATE 57014).
        if (options.statementTimeout > 0 && options.queryTimeoutAttribute)
            Check(SQLSetStmtAttrW(h, SQL_ATTR_QUERY_TIMEOUT,
                                  reinterpret_cast<SQLPOINTER>(SQLULEN(options.statementTimeout)),
                                  0),
                  SQL_HANDLE_STMT, h);
        return h;
    }
};

namespace {

// Once per process, before its first connection: the connect that fails at once and keeps
// psqlODBC's log files off (LogsOffConnectionString). Its outcome is of no interest: the real
// connect reports what is wrong.
void KeepDriverLogsOff(const QString& dataSource) {
    static std::once_flag once;
    std::call_once(once, [&] {
        std::u16string text;
        try {
            text = ToWide(engine::LogsOffConnectionString(dataSource));
        } catch (const EDBEngineError&) {
            return;
        }
        SQLHENV env = SQL_NULL_HENV;
        SQLHDBC dbc = SQL_NULL_HDBC;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
            return;
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
            if (SQL_SUCCEEDED(SQLDriverConnectW(dbc, nullptr, WideText(text), SQL_NTS, nullptr, 0,
                                                nullptr, SQL_DRIVER_NOPROMPT)))
                SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    });
}

} // namespace

Connection::Connection(const engine::ConnectionOptions& options) try
    : options_(options), handles_(std::make_unique<Handles>()) {
    // A failure below frees what was allocated (the handles' destructor).
    Handles& h = *handles_;
    KeepDriverLogsOff(options_.dataSource);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, h.env.out())))
        throw EDBEngineError(QStringLiteral("Cannot allocate an ODBC environment"),
                             QStringLiteral("HY001"));
    Check(
        SQLSetEnvAttr(h.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
        SQL_HANDLE_ENV, h.env);
    Check(SQLAllocHandle(SQL_HANDLE_DBC, h.env, h.dbc.out()), SQL_HANDLE_ENV, h.env);
    const std::u16string text = ToWide(engine::BuildConnectionString(options_));
    const auto connect = [&](SQLULEN loginTimeout) {
        // psqlODBC hands this to libpq as connect_timeout: it bounds each server's connect
        // and authentication, also against a server that accepts and never answers.
        Check(SQLSetConnectAttrW(h.dbc, SQL_ATTR_LOGIN_TIMEOUT,
                                 reinterpret_cast<SQLPOINTER>(loginTimeout), 0),
              SQL_HANDLE_DBC, h.dbc);
        Check(SQLDriverConnectW(h.dbc, nullptr, WideText(text), SQL_NTS, nullptr, 0, nullptr,
                                SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, h.dbc, options_.password);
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
    h.connected = true;
    SetAutoCommit(options_.autoCommit);
    Check(SQLSetConnectAttrW(h.dbc, SQL_ATTR_ACCESS_MODE,
                             reinterpret_cast<SQLPOINTER>(options_.readOnly ? SQL_MODE_READ_ONLY
                                                                            : SQL_MODE_READ_WRITE),
                             0),
          SQL_HANDLE_DBC, h.dbc);
} catch (EDBEngineError& e) {
    e.MarkWhileConnecting(); // and on it goes
}

Connection::~Connection() = default;

void Connection::SetAutoCommit(bool on) {
    Check(SQLSetConnectAttrW(
              handles_->dbc, SQL_ATTR_AUTOCOMMIT,
              reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0),
          SQL_HANDLE_DBC, handles_->dbc);
}

void Connection::EndTransaction(bool commit) {
    if (!commit) {
        Check(SQLEndTran(SQL_HANDLE_DBC, handles_->dbc, SQL_ROLLBACK), SQL_HANDLE_DBC,
              handles_->dbc);
        return;
    }
    // The commit is a statement of its own, not SQLEndTran: PostgreSQL answers a commit whose
    // wait for its synchronous copy was cancelled (pg_cancel_backend) as a success with the
    // WARNING "canceling wait for synchronous replication ... the transaction has already
    // committed locally, but might not have been replicated" (SQLSTATE 01000), which psqlODBC's
    // SQLEndTran drops (it returns SQL_SUCCESS) and a statement hands on as
    // SQL_SUCCESS_WITH_INFO. A commit answered with a warning did not do all it says: its
    // outcome is as much in doubt as a commit without an answer (engine::ErrorKind::InDoubt).
    StatementHandle h;
    Check(SQLAllocHandle(SQL_HANDLE_STMT, handles_->dbc, h.out()), SQL_HANDLE_DBC, handles_->dbc);
    std::u16string sql = u"COMMIT";
    const SQLRETURN rc = SQLExecDirectW(h, WideText(sql), SQL_NTS);
    if (rc == SQL_SUCCESS_WITH_INFO)
        throw DiagnosticsError(SQL_HANDLE_STMT, h);
    Check(rc, SQL_HANDLE_STMT, h);
}

bool Connection::Dead() const {
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN rc =
        SQLGetConnectAttrW(handles_->dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE;
}

// ---------------------------------------------------------------------------------------------
// Cursor

namespace {

// Columns wider than this are read one row at a time with SQLGetData, whatever their length.
constexpr SQLLEN kWidestBoundColumn = 4096;

} // namespace

struct Cursor::State {
    StatementHandle stmt;
    bool blockFetch = true;
    SQLULEN rowsetSize = 1;
    SQLULEN fetched = 0;
    std::vector<SQLLEN> widths;              // per column, in characters (bound columns)
    std::vector<std::vector<SQLWCHAR>> data; // per column: rowsetSize * (width + 1)
    std::vector<std::vector<SQLLEN>> indicators;
    // Without a block (a column too wide to bind) the one row read is kept here.
    QStringList unboundRow;
    size_t row = 0;
    bool eof = false;

    ~State() {
        if (stmt != SQL_NULL_HSTMT)
            SQLFreeStmt(stmt, SQL_CLOSE); // then freed with the handle
    }

    size_t RowsInBlock() const {
        return blockFetch ? size_t(fetched) : unboundRow.isEmpty() ? 0 : 1;
    }

    // Binds a block of rows per column, or one row unbound when a column is too wide to bind.
    void SetUpFetch(SQLSMALLINT columns, SQLULEN rowset) {
        widths.assign(size_t(columns), 0);
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
            SQLLEN display = 0;
            Check(SQLColAttributeW(stmt, SQLUSMALLINT(c), SQL_DESC_DISPLAY_SIZE, nullptr, 0,
                                   nullptr, &display),
                  SQL_HANDLE_STMT, stmt);
            if (display <= 0 || display > kWidestBoundColumn)
                blockFetch = false;
            widths[size_t(c - 1)] = display;
        }
        if (!blockFetch) {
            rowsetSize = 1;
            return;
        }
        rowsetSize = rowset;
        Check(
            SQLSetStmtAttrW(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rowset), 0),
            SQL_HANDLE_STMT, stmt);
        Check(SQLSetStmtAttrW(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), SQL_HANDLE_STMT, stmt);
        data.resize(size_t(columns));
        indicators.resize(size_t(columns));
        for (size_t c = 0; c < size_t(columns); ++c) {
            const SQLLEN stride = widths[c] + 1;
            data[c].assign(size_t(stride) * rowset, 0);
            indicators[c].assign(rowset, 0);
            Check(SQLBindCol(stmt, SQLUSMALLINT(c + 1), SQL_C_WCHAR, data[c].data(),
                             stride * SQLLEN(sizeof(SQLWCHAR)), indicators[c].data()),
                  SQL_HANDLE_STMT, stmt);
        }
    }

    void Fetch() {
        unboundRow.clear();
        row = 0;
        fetched = 0;
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA) {
            eof = true;
            return;
        }
        Check(rc, SQL_HANDLE_STMT, stmt);
        if (!blockFetch)
            unboundRow = ReadRowWithGetData();
        eof = RowsInBlock() == 0;
    }

    // Column c of row r of the block, handed to `take` as (characters, length); a NULL as a null
    // pointer. A value longer than its bound column is read again whole first.
    template <typename Take> void Visit(size_t r, size_t c, Take&& take) {
        if (!blockFetch) {
            const QString& v = unboundRow[qsizetype(c)];
            take(v.isNull() ? nullptr : reinterpret_cast<const char16_t*>(v.utf16()), v.size());
            return;
        }
        const SQLLEN stride = widths[c] + 1;
        const SQLLEN ind = indicators[c][r];
        if (ind == SQL_NULL_DATA) {
            take(nullptr, 0);
        } else if (ind == SQL_NO_TOTAL || ind / SQLLEN(sizeof(SQLWCHAR)) > widths[c]) {
            // psqlODBC gives a varchar without length the size 255 and cuts longer values: read
            // this one again whole, from the row of the block.
            Check(SQLSetPos(stmt, SQLSETPOSIROW(r + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE),
                  SQL_HANDLE_STMT, stmt);
            const QString whole = ReadWithGetData(SQLUSMALLINT(c + 1));
            take(whole.isNull() ? nullptr : reinterpret_cast<const char16_t*>(whole.utf16()),
                 whole.size());
        } else {
            take(reinterpret_cast<const char16_t*>(&data[c][size_t(stride * SQLLEN(r))]),
                 qsizetype(ind / SQLLEN(sizeof(SQLWCHAR))));
        }
    }

    // One column of the current row, in pieces as long as it is; NULL as a null QString.
    QString ReadWithGetData(SQLUSMALLINT column) {
        QString value(u""_qs);
        for (;;) {
            SQLWCHAR buffer[2048];
            SQLLEN ind = 0;
            const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_WCHAR, buffer, sizeof buffer, &ind);
            if (rc == SQL_NO_DATA)
                break;
            Check(rc, SQL_HANDLE_STMT, stmt);
            if (ind == SQL_NULL_DATA)
                return QString();
            const qsizetype capacity = qsizetype(std::size(buffer)) - 1;
            const qsizetype chars =
                (ind == SQL_NO_TOTAL || ind / 2 > capacity) ? capacity : qsizetype(ind / 2);
            value += FromWide(buffer, chars);
            if (rc == SQL_SUCCESS)
                break;
        }
        return value;
    }

    QStringList ReadRowWithGetData() {
        QStringList values;
        for (size_t c = 0; c < widths.size(); ++c)
            values << ReadWithGetData(SQLUSMALLINT(c + 1));
        return values;
    }
};

Cursor::Cursor(Connection& connection, const QString& sql, const QString& before,
               QString* beforeValue)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.stmt = connection.handles_->NewStatement(connection.Options());
    // psqlODBC sends a text without parameters whole, as one simple query: the server runs its
    // statements in order in one exchange and stops at the first that fails.
    const std::u16string text = ToWide(before.isEmpty() ? sql : before + u";\n"_qs + sql);
    Check(SQLExecDirectW(s.stmt, WideText(text), SQL_NTS), SQL_HANDLE_STMT, s.stmt);
    if (!before.isEmpty()) {
        const SQLRETURN fetched = SQLFetch(s.stmt);
        Check(fetched, SQL_HANDLE_STMT, s.stmt);
        const QString value = fetched == SQL_NO_DATA ? QString() : s.ReadWithGetData(1);
        if (beforeValue)
            *beforeValue = value;
        const SQLRETURN more = SQLMoreResults(s.stmt);
        Check(more, SQL_HANDLE_STMT, s.stmt);
        if (more == SQL_NO_DATA)
            throw EDBEngineError(QStringLiteral("The query returned no result set"),
                                 QStringLiteral("24000"));
    }
    SQLSMALLINT columns = 0;
    Check(SQLNumResultCols(s.stmt, &columns), SQL_HANDLE_STMT, s.stmt);
    if (columns <= 0)
        throw EDBEngineError(QStringLiteral("The query returned no result set"),
                             QStringLiteral("24000"));
    s.SetUpFetch(columns, SQLULEN(connection.Options().rowsetSize));
    s.Fetch();
}

Cursor::~Cursor() = default;

size_t Cursor::Columns() const {
    return state_->widths.size();
}

bool Cursor::Eof() const {
    return state_->eof;
}

qsizetype Cursor::RowCountHint() const {
    SQLLEN rows = 0;
    if (SQL_SUCCEEDED(SQLRowCount(state_->stmt, &rows)) && rows > 0)
        return qsizetype(rows); // psqlODBC has read the whole result already
    return 0;
}

bool Cursor::NextInBlock() {
    return ++state_->row < state_->RowsInBlock();
}

void Cursor::Fetch() {
    state_->Fetch();
}

QString Cursor::Value(size_t c) {
    QString out;
    state_->Visit(state_->row, c, [&](const char16_t* text, qsizetype length) {
        if (text)
            out = QString(reinterpret_cast<const QChar*>(text), length);
    });
    return out;
}

void Cursor::AppendRestOfBlock(size_t c, core::TextColumn& out) {
    State& s = *state_;
    for (size_t r = s.row; r < s.RowsInBlock(); ++r)
        s.Visit(r, c, [&](const char16_t* text, qsizetype length) {
            out.append(text ? text : u"", text ? length : 0);
        });
}

// ---------------------------------------------------------------------------------------------
// Call

namespace {

// One parameter's value as ODBC reads it during SQLExecute.
struct BoundValue {
    std::u16string text;
    SQLINTEGER integer = 0;
    double real = 0;
    SQL_TIMESTAMP_STRUCT timestamp{};
    SQLLEN indicator = 0;
};

SQL_TIMESTAMP_STRUCT ToTimestamp(TDateTime value) {
    // Not through QDateTime: midnight of a day that starts with a DST gap (as Brazil's did)
    // would become 01:00.
    const QDate date = value.Date();
    const QTime time = value.Time();
    SQL_TIMESTAMP_STRUCT ts{};
    ts.year = SQLSMALLINT(date.year());
    ts.month = SQLUSMALLINT(date.month());
    ts.day = SQLUSMALLINT(date.day());
    ts.hour = SQLUSMALLINT(time.hour());
    ts.minute = SQLUSMALLINT(time.minute());
    ts.second = SQLUSMALLINT(time.second());
    ts.fraction = SQLUINTEGER(time.msec()) * 1000000u; // nanoseconds
    return ts;
}

// The ODBC types a NULL of each declared kind travels as.
void NullTypes(Kind declared, SQLSMALLINT& cType, SQLSMALLINT& sqlType) {
    switch (declared) {
    case Kind::Integer:
        cType = SQL_C_SLONG, sqlType = SQL_INTEGER;
        break;
    case Kind::Float:
        cType = SQL_C_DOUBLE, sqlType = SQL_DOUBLE;
        break;
    case Kind::DateTime:
        cType = SQL_C_TYPE_TIMESTAMP, sqlType = SQL_TYPE_TIMESTAMP;
        break;
    case Kind::Memo:
        cType = SQL_C_WCHAR, sqlType = SQL_WLONGVARCHAR;
        break;
    default:
        cType = SQL_C_WCHAR, sqlType = SQL_WVARCHAR;
        break;
    }
}

} // namespace

struct Call::State {
    std::u16string text;
    std::vector<BoundValue> values; // sized once: the driver keeps pointers into it
    StatementHandle stmt;           // freed first, with what the driver keeps of the values

    void Bind(size_t index, SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN size,
              SQLSMALLINT digits, SQLPOINTER buffer, SQLLEN bufferLength) {
        Check(SQLBindParameter(stmt, SQLUSMALLINT(index + 1), SQL_PARAM_INPUT, cType, sqlType, size,
                               digits, buffer, bufferLength, &values[index].indicator),
              SQL_HANDLE_STMT, stmt);
    }
};

Call::Call(Connection& connection, const QString& sql, size_t parameters)
    : state_(std::make_unique<State>()) {
    state_->stmt = connection.handles_->NewStatement(connection.Options());
    state_->text = ToWide(sql);
    state_->values.resize(parameters);
}

Call::~Call() = default;

void Call::BindText(size_t index, const QString& value) {
    BoundValue& b = state_->values.at(index);
    b.text = ToWide(value);
    const SQLLEN bytes = SQLLEN(b.text.size() * sizeof(char16_t));
    b.indicator = bytes;
    state_->Bind(index, SQL_C_WCHAR, SQL_WVARCHAR, std::max<SQLULEN>(1, b.text.size()), 0,
                 b.text.data(), bytes);
}

void Call::BindInteger(size_t index, int value) {
    BoundValue& b = state_->values.at(index);
    b.integer = value;
    // As SQL_INTEGER psqlODBC would write "$n::int4" into a statement it executes directly, and
    // the server would then find no function whose parameter is text. As a text the value goes
    // untyped, and the server converts it to the parameter's type.
    state_->Bind(index, SQL_C_SLONG, SQL_WVARCHAR, 11, 0, &b.integer, 0);
}

void Call::BindFloat(size_t index, double value) {
    BoundValue& b = state_->values.at(index);
    b.real = value;
    state_->Bind(index, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &b.real, 0);
}

void Call::BindDateTime(size_t index, TDateTime value) {
    BoundValue& b = state_->values.at(index);
    b.timestamp = ToTimestamp(value);
    state_->Bind(index, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, &b.timestamp, 0);
}

void Call::BindNull(size_t index, Kind declared) {
    BoundValue& b = state_->values.at(index);
    SQLSMALLINT cType = SQL_C_WCHAR, sqlType = SQL_WVARCHAR;
    NullTypes(declared, cType, sqlType);
    b.indicator = SQL_NULL_DATA;
    // The buffer is never read: the indicator says NULL.
    state_->Bind(index, cType, sqlType, sqlType == SQL_TYPE_TIMESTAMP ? 23 : 1, 0, &b.integer, 0);
}

void Call::Execute() {
    Check(SQLExecDirectW(state_->stmt, WideText(state_->text), SQL_NTS), SQL_HANDLE_STMT,
          state_->stmt);
}

QString Call::FirstValue() {
    const SQLHSTMT stmt = state_->stmt;
    const SQLRETURN rc = SQLFetch(stmt);
    if (rc == SQL_NO_DATA)
        return QString();
    Check(rc, SQL_HANDLE_STMT, stmt);
    SQLWCHAR buffer[64];
    SQLLEN ind = 0;
    Check(SQLGetData(stmt, 1, SQL_C_WCHAR, buffer, sizeof buffer, &ind), SQL_HANDLE_STMT, stmt);
    if (ind == SQL_NULL_DATA)
        return QString();
    const qsizetype capacity = qsizetype(std::size(buffer)) - 1;
    return FromWide(buffer, (ind == SQL_NO_TOTAL || ind / 2 > capacity) ? capacity : ind / 2);
}

} // namespace odbc
