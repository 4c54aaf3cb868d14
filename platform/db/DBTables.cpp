#include "platform/db/DBTables.h"

#include "platform/db/EngineLog.h"
#include "platform/db/Odbc.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

// ---------------------------------------------------------------------------------------------
// Errors and parameters

EDBEngineError::EDBEngineError(QString message, QString sqlState, int nativeError)
    : Exception(std::move(message)), sqlState_(std::move(sqlState)), nativeError_(nativeError) {}

TParam::TParam(QString name, TFieldType declared, TParamType paramType)
    : name_(std::move(name)), declared_(declared), paramType_(paramType) {}

TFieldType TParam::DataType() const {
    switch (value_.index()) {
    case 1:
        return ftString;
    case 2:
        return ftInteger;
    case 3:
        return ftFloat;
    case 4:
        return ftDateTime;
    default:
        return declared_;
    }
}

// ---------------------------------------------------------------------------------------------
// TDatabase

namespace {

QList<TDatabase*>& Databases() {
    static QList<TDatabase*> all;
    return all;
}

TDatabase& DatabaseOf(TDatabase* database, const QString& databaseName, const QString& owner) {
    if (database)
        return *database;
    if (TDatabase* found = TDatabase::Find(databaseName))
        return *found;
    throw EDBEngineError(u"%1: unknown database name '%2'"_qs.arg(owner, databaseName),
                         QStringLiteral("HY000"));
}

// Holds the connection for one use and hands every engine error to the database first.
class Lease {
public:
    explicit Lease(TDatabase& db) : db_(db), connection_(db.Acquire()) {}
    ~Lease() { db_.Release(); }
    Connection& operator*() const { return connection_; }
    Connection* operator->() const { return &connection_; }

    template <typename F> auto Run(F&& work) {
        try {
            return work();
        } catch (const EDBEngineError& e) {
            db_.Failed(e);
            throw;
        }
    }

private:
    TDatabase& db_;
    Connection& connection_;
};

// Runs one public operation of a component; an engine error leaving it gets its log line, with
// the connection's password blotted out.
template <typename Where, typename F>
auto Logged(const TDatabase* db, const Where& where, F&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const EDBEngineError& e) {
        QString name;
        if constexpr (std::is_invocable_v<const Where&>)
            name = where(); // built only when there is something to log
        else
            name = where;
        LogEngineError(e, name,
                       db ? ReadConnectionOptions(db->AliasName, db->Params).password : QString());
        throw;
    }
}

// "name (detail)", or the detail alone for a component without a name.
QString LogName(const QString& name, const QString& detail) {
    return name.isEmpty() ? detail : u"%1 (%2)"_qs.arg(name, detail);
}

const TDatabase* DatabaseFor(TDatabase* database, const QString& databaseName) {
    return database ? database : TDatabase::Find(databaseName);
}

} // namespace

TDatabase::TDatabase(QObject* owner, const QString& name) : TComponent(owner, name) {
    Databases().append(this);
}

TDatabase::~TDatabase() {
    Databases().removeOne(this);
    // A query still open (its owner destroys the connection first) gives its statement back
    // while the connection is there.
    while (!openQueries_.empty())
        openQueries_.back()->Close();
    try {
        Rollback();
    } catch (const EDBEngineError&) {
        // the server rolls back an abandoned transaction itself
    }
    connection_.reset();
}

TDatabase* TDatabase::Find(const QString& databaseName) {
    for (TDatabase* db : Databases()) {
        if (!databaseName.isEmpty() &&
            db->DatabaseName.compare(databaseName, Qt::CaseInsensitive) == 0)
            return db;
    }
    return nullptr;
}

Connection& TDatabase::Acquire() {
    if (broken_ && users_ == 0) {
        connection_.reset();
        broken_ = false;
    }
    if (!connection_) {
        if (BeforeConnect) {
            const auto settingsProblem = [](EDBEngineError e) {
                e.MarkSettingsProblem();
                return e;
            };
            try {
                BeforeConnect(*this);
            } catch (EDBEngineError& e) {
                e.MarkSettingsProblem();
                throw;
            } catch (const Exception& e) {
                throw settingsProblem(EDBEngineError(e.Message()));
            } catch (const std::exception& e) {
                throw settingsProblem(EDBEngineError(QString::fromLocal8Bit(e.what())));
            }
        }
        ConnectionOptions options = ReadConnectionOptions(AliasName, Params);
        options.loginTimeout = std::max(0, LoginTimeout);
        options.statementTimeout = std::max(0, StatementTimeout);
        try {
            connection_ = std::make_unique<Connection>(options);
        } catch (const EDBEngineError& e) {
            const bool login = e.SqlState().startsWith(u"08") || e.SqlState().startsWith(u"28");
            if (ConnectFailureNote.isEmpty() || !login)
                throw;
            throw EDBEngineError(e.Message() + u'\n' + ConnectFailureNote, e.SqlState(),
                                 e.NativeError());
        }
    }
    ++users_;
    return *connection_;
}

void TDatabase::Release() {
    if (users_ > 0)
        --users_;
    CloseIfIdle();
}

void TDatabase::CloseIfIdle() {
    if (users_ > 0 || inTransaction_)
        return;
    if (broken_ || (!KeepConnection && !explicitOpen_)) {
        connection_.reset();
        broken_ = false;
    }
}

void TDatabase::Failed(const EDBEngineError&) {
    if (connection_ && connection_->Dead())
        broken_ = true;
    if (inTransaction_) {
        // psqlODBC rolls back only the failed statement and would let the rest be committed:
        // an error ends the whole transaction here.
        try {
            EndTransaction(false);
        } catch (const EDBEngineError&) {
            broken_ = true; // the rollback failed too: start over with a new connection
        }
    }
}

QString TDatabase::LogName() const {
    return ::LogName(objectName(), AliasName);
}

void TDatabase::Open() {
    Logged(this, LogName(), [&] {
        Acquire();
        explicitOpen_ = true;
        Release();
    });
}

void TDatabase::Close() {
    explicitOpen_ = false;
    if (inTransaction_)
        Rollback();
    if (users_ == 0)
        connection_.reset();
    else
        broken_ = true; // a query still reads: close when it is done
}

bool TDatabase::Connected() const {
    return connection_ != nullptr;
}

void TDatabase::StartTransaction() {
    Logged(this, LogName(), [&] {
        if (inTransaction_)
            throw EDBEngineError(QStringLiteral("A transaction is already active"),
                                 QStringLiteral("25001"));
        Lease lease(*this);
        lease.Run([&] { lease->SetAutoCommit(false); });
        inTransaction_ = true; // before the lease ends, or the connection would close
    });
}

void TDatabase::EndTransaction(bool commit) {
    // Whatever happens below, the transaction is over.
    inTransaction_ = false;
    Connection* c = connection_.get();
    if (!c)
        return;
    std::optional<EDBEngineError> failure;
    const auto attempt = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (const EDBEngineError& e) {
            broken_ = true; // the connection's state is unknown: start over next time
            if (!failure)
                failure = e;
        }
    };
    attempt([&] { c->EndTransaction(commit); });
    if (commit && failure)
        attempt([&] { c->EndTransaction(false); });
    attempt([&] { c->SetAutoCommit(c->Options().autoCommit); });
    CloseIfIdle();
    if (failure)
        throw *failure;
}

void TDatabase::Commit() {
    Logged(this, LogName(), [&] {
        if (!inTransaction_)
            throw EDBEngineError(QStringLiteral("No transaction is active"),
                                 QStringLiteral("25000"));
        EndTransaction(true);
    });
}

void TDatabase::Rollback() {
    if (inTransaction_)
        Logged(this, LogName(), [&] { EndTransaction(false); });
}

bool TDatabase::InTransaction() const {
    return inTransaction_;
}

TransactionGuard::TransactionGuard(TDatabase& db) : db_(db) {
    db_.StartTransaction();
}

TransactionGuard::~TransactionGuard() {
    if (done_)
        return;
    try {
        db_.Rollback();
    } catch (const EDBEngineError&) {
        // the transaction is over either way; a destructor must not throw
    }
}

void TransactionGuard::Commit() {
    done_ = true;
    db_.Commit();
}

// ---------------------------------------------------------------------------------------------
// TQuery

namespace {

// Columns wider than this are read one row at a time with SQLGetData, whatever their length.
constexpr SQLLEN kWidestBoundColumn = 4096;

} // namespace

struct TQuery::Cursor {
    TDatabase& db;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    bool blockFetch = true;
    SQLULEN rowsetSize = 1;
    SQLULEN fetched = 0;
    std::vector<SQLLEN> widths;              // per column, in characters (bound columns)
    std::vector<std::vector<SQLWCHAR>> data; // per column: rowsetSize * (width + 1)
    std::vector<std::vector<SQLLEN>> indicators;
    // The values are read from the bound block when asked for: no object per row. Without a
    // block (a column too wide to bind) the one row read is kept here.
    QStringList unboundRow;
    size_t row = 0;
    bool eof = false;

    explicit Cursor(TDatabase& d) : db(d) {}
    ~Cursor() {
        if (stmt != SQL_NULL_HSTMT) {
            SQLFreeStmt(stmt, SQL_CLOSE);
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        }
    }

    size_t Columns() const { return widths.size(); }
    size_t RowsInBlock() const {
        return blockFetch ? size_t(fetched) : unboundRow.isEmpty() ? 0 : 1;
    }

    void Prepare(SQLSMALLINT columns, SQLULEN rowset) {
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

    // Reads the next block of rows (or the next row); sets eof when there is none.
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

    // Column c of the current row; NULL as a null QString.
    QString Value(size_t c) {
        QString out;
        Visit(row, c, [&](const char16_t* text, qsizetype length) {
            if (text)
                out = QString(reinterpret_cast<const QChar*>(text), length);
        });
        return out;
    }

    // Column c of every row from the current one to the end of the block, appended to `out`.
    void AppendRestOfBlock(size_t c, TextColumn& out) {
        for (size_t r = row; r < RowsInBlock(); ++r)
            Visit(r, c, [&](const char16_t* text, qsizetype length) {
                out.append(text ? text : u"", text ? length : 0);
            });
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

TQuery::TQuery(QObject* owner, const QString& name) : TComponent(owner, name) {}

TQuery::~TQuery() {
    Close();
}

QString TQuery::LogName() const {
    return ::LogName(objectName(), SQL.join(u' '));
}

void TQuery::Open() {
    Logged(DatabaseFor(Database, DatabaseName), LogName(), [&] { OpenCursor(); });
}

void TQuery::OpenCursor() {
    Close();
    TDatabase& db = DatabaseOf(Database, DatabaseName, objectName());
    Lease lease(db);
    auto cursor = std::make_unique<Cursor>(db);
    lease.Run([&] {
        cursor->stmt = lease->NewStatement();
        const std::u16string text = ToWide(SQL.join(u'\n'));
        Check(SQLExecDirectW(cursor->stmt,
                             reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.c_str())),
                             SQL_NTS),
              SQL_HANDLE_STMT, cursor->stmt);
        SQLSMALLINT columns = 0;
        Check(SQLNumResultCols(cursor->stmt, &columns), SQL_HANDLE_STMT, cursor->stmt);
        if (columns <= 0)
            throw EDBEngineError(QStringLiteral("The query returned no result set"),
                                 QStringLiteral("24000"));
        cursor->Prepare(columns, SQLULEN(lease->Options().rowsetSize));
        cursor->Fetch();
    });
    // The cursor keeps the connection in use until Close.
    db.Acquire();
    cursor_ = std::move(cursor);
    db.openQueries_.push_back(this);
}

void TQuery::Close() {
    if (!cursor_)
        return;
    TDatabase& db = cursor_->db;
    cursor_.reset();
    std::erase(db.openQueries_, this);
    db.Release();
}

bool TQuery::Active() const {
    return cursor_ != nullptr;
}

bool TQuery::Eof() const {
    return !cursor_ || cursor_->eof;
}

void TQuery::Next() {
    if (!cursor_ || cursor_->eof)
        return;
    if (++cursor_->row < cursor_->RowsInBlock())
        return;
    Logged(&cursor_->db, LogName(), [&] {
        try {
            cursor_->Fetch();
        } catch (const EDBEngineError& e) {
            cursor_->db.Failed(e);
            throw;
        }
    });
}

QString TQuery::FieldAsString(int index) const {
    // The log line's name is built only for an error: this runs once per row and column.
    const TDatabase* db = cursor_ ? &cursor_->db : DatabaseFor(Database, DatabaseName);
    return Logged(
        db, [this] { return LogName(); },
        [&] {
            if (!cursor_ || cursor_->eof)
                throw EDBEngineError(QStringLiteral("%1: no current row").arg(objectName()),
                                     QStringLiteral("24000"));
            if (index < 0 || size_t(index) >= cursor_->Columns())
                throw EDBEngineError(
                    QStringLiteral("%1: no column %2").arg(objectName()).arg(index),
                    QStringLiteral("07009"));
            const QString v = cursor_->Value(size_t(index));
            return v.isNull() ? QString(u""_qs) : v;
        });
}

TextColumn TQuery::ReadFirstColumnText() {
    TextColumn out;
    Open();
    try {
        Logged(
            &cursor_->db, [this] { return LogName(); },
            [&] {
                SQLLEN rows = 0;
                if (SQL_SUCCEEDED(SQLRowCount(cursor_->stmt, &rows)) && rows > 0)
                    out.reserve(qsizetype(rows)); // psqlODBC has read the whole result already
                while (!cursor_->eof) {
                    cursor_->AppendRestOfBlock(0, out);
                    try {
                        cursor_->Fetch();
                    } catch (const EDBEngineError& e) {
                        cursor_->db.Failed(e);
                        throw;
                    }
                }
            });
    } catch (...) {
        Close();
        throw;
    }
    Close();
    out.squeeze();
    return out;
}

QStringList TQuery::ReadFirstColumn() {
    return ReadFirstColumnText().toStringList();
}

// ---------------------------------------------------------------------------------------------
// TStoredProc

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

// The ODBC types a NULL of each declared type travels as.
void NullTypes(TFieldType declared, SQLSMALLINT& cType, SQLSMALLINT& sqlType) {
    switch (declared) {
    case ftInteger:
        cType = SQL_C_SLONG, sqlType = SQL_INTEGER;
        break;
    case ftFloat:
        cType = SQL_C_DOUBLE, sqlType = SQL_DOUBLE;
        break;
    case ftDateTime:
        cType = SQL_C_TYPE_TIMESTAMP, sqlType = SQL_TYPE_TIMESTAMP;
        break;
    case ftMemo:
        cType = SQL_C_WCHAR, sqlType = SQL_WLONGVARCHAR;
        break;
    default:
        cType = SQL_C_WCHAR, sqlType = SQL_WVARCHAR;
        break;
    }
}

void Bind(SQLHSTMT st, SQLUSMALLINT position, const TParam& p, BoundValue& b) {
    SQLSMALLINT cType = SQL_C_WCHAR, sqlType = SQL_WVARCHAR;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLPOINTER buffer = nullptr;
    SQLLEN bufferLength = 0;
    const TParam::Value& v = p.GetValue();
    if (const QString* s = std::get_if<QString>(&v)) {
        b.text = ToWide(*s);
        size = std::max<SQLULEN>(1, b.text.size());
        buffer = b.text.data();
        bufferLength = SQLLEN(b.text.size() * sizeof(char16_t));
        b.indicator = bufferLength;
    } else if (const int* i = std::get_if<int>(&v)) {
        cType = SQL_C_SLONG, sqlType = SQL_INTEGER;
        b.integer = *i;
        buffer = &b.integer;
    } else if (const double* d = std::get_if<double>(&v)) {
        cType = SQL_C_DOUBLE, sqlType = SQL_DOUBLE, size = 15;
        b.real = *d;
        buffer = &b.real;
    } else if (const TDateTime* t = std::get_if<TDateTime>(&v)) {
        cType = SQL_C_TYPE_TIMESTAMP, sqlType = SQL_TYPE_TIMESTAMP, size = 23, digits = 3;
        b.timestamp = ToTimestamp(*t);
        buffer = &b.timestamp;
    } else {
        NullTypes(p.DeclaredType(), cType, sqlType);
        size = sqlType == SQL_TYPE_TIMESTAMP ? 23 : 1;
        buffer = &b.integer; // never read: the indicator says NULL
        b.indicator = SQL_NULL_DATA;
    }
    Check(SQLBindParameter(st, position, SQL_PARAM_INPUT, cType, sqlType, size, digits, buffer,
                           bufferLength, &b.indicator),
          SQL_HANDLE_STMT, st);
}

} // namespace

TStoredProc::TStoredProc(QObject* owner, const QString& name) : TComponent(owner, name) {}

TParam& TStoredProc::AddParam(const QString& name, TFieldType declared, TParamType type) {
    return params_.emplace_back(name, declared, type);
}

TParam& TStoredProc::Param(int position) {
    if (position < 0 || position >= ParamCount())
        throw Exception(u"List index out of bounds (%1)"_qs.arg(position));
    return params_[size_t(position)];
}

TParam& TStoredProc::ParamByName(const QString& name) {
    for (TParam& p : params_) {
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0)
            return p;
    }
    throw Exception(u"Parameter '%1' not found"_qs.arg(name));
}

QString TStoredProc::CallText() const {
    QStringList marks;
    for (size_t i = 0; i < params_.size(); ++i)
        marks << QStringLiteral("?");
    return u"{CALL "_qs + StoredProcName + u'(' + marks.join(u", "_qs) + u")}"_qs;
}

QString TStoredProc::LogName() const {
    return ::LogName(objectName(), StoredProcName);
}

void TStoredProc::ExecProc() {
    Logged(DatabaseFor(Database, DatabaseName), LogName(), [&] { Execute(); });
}

void TStoredProc::Execute() {
    if (StoredProcName.trimmed().isEmpty())
        throw EDBEngineError(u"%1: no stored procedure name"_qs.arg(objectName()),
                             QStringLiteral("HY000"));
    TDatabase& db = DatabaseOf(Database, DatabaseName, objectName());
    // psqlODBC reads a wide text up to its first NUL and drops a lone surrogate together with the
    // character after it: such a value would reach the server other than it was given. Refused
    // before anything is sent, and like any error it ends an open transaction.
    for (size_t i = 0; i < params_.size(); ++i) {
        const QString* text = std::get_if<QString>(&params_[i].GetValue());
        const qsizetype at = text ? UnsendableAt(*text) : -1;
        if (at < 0)
            continue;
        const EDBEngineError refusal(
            u"%1: the text of parameter %2 (%3) holds a character that cannot be sent as given "
            u"(NUL or a lone UTF-16 surrogate) at position %4"_qs.arg(objectName())
                .arg(i)
                .arg(params_[i].Name())
                .arg(at + 1),
            QStringLiteral("22021"));
        db.Failed(refusal);
        throw refusal;
    }
    Lease lease(db);
    lease.Run([&] {
        const SQLHSTMT st = lease->Prepared(CallText());
        // psqlODBC runs the call as a SELECT whose one-row result stays open; close it whatever
        // happens, or the next execution on this statement fails with HY010.
        struct CloseCursor {
            SQLHSTMT h;
            ~CloseCursor() {
                SQLFreeStmt(h, SQL_CLOSE);
                SQLFreeStmt(h, SQL_RESET_PARAMS);
            }
        } closeLater{st};
        std::vector<BoundValue> values(params_.size());
        for (size_t i = 0; i < params_.size(); ++i)
            Bind(st, SQLUSMALLINT(i + 1), params_[i], values[i]);
        Check(SQLExecute(st), SQL_HANDLE_STMT, st);
    });
}
