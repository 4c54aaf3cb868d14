#include "platform/db/DBTables.h"

#include "platform/db/EngineLog.h"
#include "platform/db/Odbc.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

// ---------------------------------------------------------------------------------------------
// Parameters

TParam::TParam(QString name, TFieldType declared, TParamType paramType)
    : name_(std::move(name)), declared_(declared), paramType_(paramType) {}

TFieldType TParam::DataType() const {
    // The case numbers are positions in TParam::Value, so reordering that variant changes their
    // meaning. Index 0 is NULL and falls to the declared type; a string assigned to an ftMemo
    // parameter reports ftString.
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

// A function-local static is built on first use, so a TDatabase that is itself a global can
// register. The list has no lock.
QList<TDatabase*>& Databases() {
    static QList<TDatabase*> all;
    return all;
}

// The pointer wins over the name; the owner's name serves the error message alone.
TDatabase& DatabaseOf(TDatabase* database, const QString& databaseName, const QString& owner) {
    if (database)
        return *database;
    if (TDatabase* found = TDatabase::Find(databaseName))
        return *found;
    throw EDBEngineError(u"%1: unknown database name '%2'"_qs.arg(owner, databaseName),
                         QStringLiteral("HY000"));
}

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
        // The password is read from Params at the time of the error, because BeforeConnect may
        // have filled it in during the work.
        LogEngineError(e, name,
                       db ? ReadConnectionOptions(db->AliasName, db->Params).password : QString());
        throw;
    }
}

// "name (detail)", or the detail alone for a component without a name.
QString LogName(const QString& name, const QString& detail) {
    return name.isEmpty() ? detail : u"%1 (%2)"_qs.arg(name, detail);
}

// Gives null for an unknown name instead of throwing: callers evaluate this before Logged starts,
// and DatabaseOf then reports the name from inside it.
const TDatabase* DatabaseFor(TDatabase* database, const QString& databaseName) {
    return database ? database : TDatabase::Find(databaseName);
}

} // namespace

// Holds the connection for one use and hands every engine error to the database first.
class TDatabase::Lease {
public:
    // If Acquire throws, no Lease exists and the destructor does not run, so Acquire has to undo
    // its own count.
    explicit Lease(TDatabase& db) : db_(db), connection_(db.Acquire()) {}
    ~Lease() { db_.Release(); }
    odbc::Connection& operator*() const { return connection_; }
    odbc::Connection* operator->() const { return &connection_; }

    template <typename F> auto Run(F&& work) {
        try {
            return work();
        } catch (const EDBEngineError& e) {
            // The lease still counts as a user here, so a rollback inside Failed cannot destroy
            // the connection that connection_ refers to.
            db_.Failed(e);
            throw;
        }
    }

private:
    TDatabase& db_;
    odbc::Connection& connection_;
};

TDatabase::TDatabase(QObject* owner, const QString& name) : TComponent(owner, name) {
    Databases().append(this);
}

// Each Close takes its query off openQueries_, which is what ends the loop. The rollback comes
// after the queries and before the connection goes.
TDatabase::~TDatabase() {
    if (listed_)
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
        // Without the test for an empty name, a query with no database name would match a database
        // that has none either. Of two equal names the one created first wins, connected or not.
        if (!databaseName.isEmpty() &&
            db->DatabaseName.compare(databaseName, Qt::CaseInsensitive) == 0)
            return db;
    }
    return nullptr;
}

std::unique_ptr<TDatabase> TDatabase::Twin() const {
    auto twin = std::make_unique<TDatabase>(nullptr, objectName());
    Databases().removeOne(twin.get());
    twin->listed_ = false;
    twin->AliasName = AliasName;
    twin->KeepConnection = false;
    twin->LoginPrompt = LoginPrompt;
    twin->SessionName = SessionName;
    twin->Params = Params;
    twin->LoginTimeout = LoginTimeout;
    twin->StatementTimeout = StatementTimeout;
    twin->StatementTimeoutInSql = StatementTimeoutInSql;
    twin->BeforeConnect = BeforeConnect;
    twin->AfterConnect = AfterConnect;
    return twin;
}

void TDatabase::RunBeforeConnect() {
    if (BeforeConnect) {
        const auto settingsProblem = [](EDBEngineError e) {
            e.MarkSettingsProblem();
            return e;
        };
        try {
            BeforeConnect(*this);
        } catch (EDBEngineError& e) {
            // Caught by non-const reference, so the mark lands on the very exception that is
            // rethrown, with its SQLSTATE kept. The two handlers below build a new EDBEngineError
            // from the message alone.
            e.MarkSettingsProblem();
            throw;
        } catch (const Exception& e) {
            throw settingsProblem(EDBEngineError(e.Message()));
        } catch (const std::exception& e) {
            throw settingsProblem(EDBEngineError(QString::fromLocal8Bit(e.what())));
        }
    }
}

void TDatabase::LoadSettings() {
    Logged(this, LogName(), [&] {
        RunBeforeConnect();
        // Reached only when the settings were read without an error; after a failure BeforeConnect
        // stays set and runs again at the next attempt.
        BeforeConnect = nullptr;
    });
}

odbc::Connection& TDatabase::Acquire() {
    if (broken_ && users_ == 0) {
        connection_.reset();
        broken_ = false;
    }
    if (!connection_) {
        RunBeforeConnect();
        ConnectionOptions options = ReadConnectionOptions(AliasName, Params);
        options.loginTimeout = std::max(0, LoginTimeout);
        options.statementTimeout = std::max(0, StatementTimeout);
        options.queryTimeoutAttribute = !StatementTimeoutInSql;
        try {
            connection_ = std::make_unique<odbc::Connection>(options);
        } catch (const EDBEngineError& e) {
            const bool login = e.SqlState().startsWith(u"08") || e.SqlState().startsWith(u"28");
            if (ConnectFailureNote.isEmpty() || !login)
                throw;
            throw EDBEngineError(e.Message() + u'\n' + ConnectFailureNote, e.SqlState(),
                                 e.NativeError());
        }
        ++users_;
        if (AfterConnect) {
            try {
                AfterConnect(*this);
            } catch (...) {
                --users_;
                connection_.reset();
                throw;
            }
        }
        return *connection_;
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
    // Losing the connection would lose an open transaction's work, so even a broken one waits
    // until EndTransaction has cleared inTransaction_.
    if (users_ > 0 || inTransaction_)
        return;
    if (broken_ || (!KeepConnection && !explicitOpen_)) {
        connection_.reset();
        broken_ = false;
    }
}

void TDatabase::Failed(const EDBEngineError&) {
    // Only a mark, because the caller may still be using the connection. It is dropped when the
    // last user releases it or at the next Acquire.
    if (connection_ && connection_->Dead())
        broken_ = true;
    if (inTransaction_) {
        // psqlODBC rolls back only the failed statement and would let the rest be committed:
        // an error ends the whole transaction here.
        try {
            // Called directly because Rollback would write a log line of its own. A failure is
            // swallowed so that the caller sees the error that started this.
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
        // Set before Release, or with KeepConnection false the connection just opened would be
        // closed again at once.
        explicitOpen_ = true;
        Release();
    });
}

void TDatabase::Close() {
    explicitOpen_ = false;
    // If the rollback throws, the lines below are skipped, but EndTransaction has by then marked
    // the connection broken, so it still goes as soon as it is idle.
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
        // If this fails, inTransaction_ is still false, so Failed has nothing to roll back and
        // only looks for a dead connection.
        lease.Run([&] { lease->SetAutoCommit(false); });
        inTransaction_ = true; // before the lease ends, or the connection would close
    });
}

void TDatabase::EndTransaction(bool commit) {
    // Whatever happens below, the transaction is over.
    inTransaction_ = false;
    odbc::Connection* c = connection_.get();
    if (!c)
        return;
    std::optional<EDBEngineError> failure;
    // Runs one step and lets the next go on after an engine error, keeping only the first error.
    // If a commit fails and the rollback after it fails too, the caller gets the commit's error.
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
    // A failed commit may leave work pending, and in ODBC switching autocommit back on commits an
    // open transaction. The rollback therefore has to come before the next step.
    if (commit && failure)
        attempt([&] { c->EndTransaction(false); });
    // Goes back to the mode Params asked for, which need not be autocommit.
    attempt([&] { c->SetAutoCommit(c->Options().autoCommit); });
    // Comes before the throw, so an idle broken connection is dropped on the failure path too. The
    // pointer c may dangle from here on.
    CloseIfIdle();
    if (failure)
        throw *failure;
}

void TDatabase::Commit() {
    Logged(this, LogName(), [&] {
        // An error inside the transaction has already ended it through Failed, so a commit after a
        // swallowed error ends up here instead of seeming to succeed.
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
    // If a transaction is already active this throws and the guard never exists, so its destructor
    // cannot roll back the outer transaction.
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
    // Set first, because a commit that throws has left no transaction open and the destructor has
    // nothing to undo.
    done_ = true;
    db_.Commit();
}

// ---------------------------------------------------------------------------------------------
// TQuery

// The open result and the database whose connection it keeps in use.
struct TQuery::Cursor {
    // Kept with the result because the query's Database and DatabaseName can be changed while it
    // is open, and Close must release the database that was acquired.
    TDatabase& db;
    odbc::Cursor rows;
    Cursor(TDatabase& database, odbc::Connection& connection, const QString& sql)
        : db(database), rows(connection, sql) {}
};

TQuery::TQuery(QObject* owner, const QString& name) : TComponent(owner, name) {}

TQuery::~TQuery() {
    // Otherwise openQueries_ would keep a pointer to a destroyed query and the connection's count
    // would never fall.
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
    // The lease covers running the statement. On a first use users_ goes to 1 here, to 2 with the
    // cursor's own Acquire, and back to 1 when the lease ends; if the statement fails, the lease
    // alone gives its count back.
    TDatabase::Lease lease(db);
    // Joined with line breaks, so an SQL "--" comment ends with its own line; the log name joins
    // the same lines with blanks.
    auto cursor = lease.Run([&] { return std::make_unique<Cursor>(db, *lease, SQL.join(u'\n')); });
    // The cursor keeps the connection in use until Close.
    db.Acquire();
    cursor_ = std::move(cursor);
    db.openQueries_.push_back(this);
}

void TQuery::Close() {
    if (!cursor_)
        return;
    // Taken out before the cursor that holds it is destroyed. The cursor goes before Release,
    // which may destroy the connection its statement belongs to.
    TDatabase& db = cursor_->db;
    cursor_.reset();
    std::erase(db.openQueries_, this);
    db.Release();
}

bool TQuery::Active() const {
    return cursor_ != nullptr;
}

bool TQuery::Eof() const {
    // A closed query counts as at its end, so a loop on Eof stops.
    return !cursor_ || cursor_->rows.Eof();
}

void TQuery::Next() {
    if (!cursor_ || cursor_->rows.Eof())
        return;
    // A step inside the rows already fetched returns here, before the log name is joined from the
    // SQL text.
    if (cursor_->rows.NextInBlock())
        return;
    Logged(&cursor_->db, LogName(), [&] {
        try {
            cursor_->rows.Fetch();
        } catch (const EDBEngineError& e) {
            // No Lease is active here, so the database is told directly. The query stays open
            // after the error, and its count lasts until Close.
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
            if (!cursor_ || cursor_->rows.Eof())
                throw EDBEngineError(QStringLiteral("%1: no current row").arg(objectName()),
                                     QStringLiteral("24000"));
            if (index < 0 || size_t(index) >= cursor_->rows.Columns())
                throw EDBEngineError(
                    QStringLiteral("%1: no column %2").arg(objectName()).arg(index),
                    QStringLiteral("07009"));
            const QString v = cursor_->rows.Value(size_t(index));
            // Turns a null QString into an empty one that is not null; ExecFunction, in contrast,
            // hands a null on.
            return v.isNull() ? QString(u""_qs) : v;
        });
}

TextColumn TQuery::ReadFirstColumnText() {
    TextColumn out;
    // Outside the Logged below because Open logs its own errors; inside it a failed open would be
    // logged twice.
    Open();
    try {
        Logged(
            &cursor_->db, [this] { return LogName(); },
            [&] {
                odbc::Cursor& rows = cursor_->rows;
                // The hint only sizes the buffer: without a positive one the column grows as rows
                // arrive.
                if (const qsizetype known = rows.RowCountHint(); known > 0)
                    out.reserve(known);
                while (!rows.Eof()) {
                    // The current block has to be copied out before Fetch moves on to the next.
                    rows.AppendRestOfBlock(0, out);
                    try {
                        rows.Fetch();
                    } catch (const EDBEngineError& e) {
                        cursor_->db.Failed(e);
                        throw;
                    }
                }
            });
    } catch (...) {
        // Catches everything, so that an error other than EDBEngineError also gives the connection
        // back.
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

odbc::Kind KindOf(TFieldType declared) {
    switch (declared) {
    case ftInteger:
        return odbc::Kind::Integer;
    case ftFloat:
        return odbc::Kind::Float;
    case ftDateTime:
        return odbc::Kind::DateTime;
    case ftMemo:
        return odbc::Kind::Memo;
    // Takes ftString and ftUnknown, so a NULL of undeclared type goes as text.
    default:
        return odbc::Kind::Text;
    }
}

// A parameter goes as the kind of value assigned; a NULL as its declared type.
void BindParam(odbc::Call& call, size_t index, const TParam& p) {
    const TParam::Value& v = p.GetValue();
    // The declared type plays no part while a value is set: an int assigned to an ftFloat
    // parameter is bound as an integer.
    if (const QString* s = std::get_if<QString>(&v))
        call.BindText(index, *s);
    else if (const int* i = std::get_if<int>(&v))
        call.BindInteger(index, *i);
    else if (const double* d = std::get_if<double>(&v))
        call.BindFloat(index, *d);
    else if (const TDateTime* t = std::get_if<TDateTime>(&v))
        call.BindDateTime(index, *t);
    else
        call.BindNull(index, KindOf(p.DeclaredType()));
}

} // namespace

TStoredProc::TStoredProc(QObject* owner, const QString& name) : TComponent(owner, name) {}

TParam& TStoredProc::AddParam(const QString& name, TFieldType declared, TParamType type) {
    return params_.emplace_back(name, declared, type);
}

TParam& TStoredProc::Param(int position) {
    // Positions start at 0: with three parameters, -1 and 3 are refused.
    if (position < 0 || position >= ParamCount())
        throw Exception(u"List index out of bounds (%1)"_qs.arg(position));
    return params_[size_t(position)];
}

// Parameter names are not checked for duplicates when added; the first match is returned.
TParam& TStoredProc::ParamByName(const QString& name) {
    for (TParam& p : params_) {
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0)
            return p;
    }
    throw Exception(u"Parameter '%1' not found"_qs.arg(name));
}

QString TStoredProc::CallText() const {
    if (!SqlText.isEmpty())
        return SqlText;
    QStringList marks;
    // Two parameters give {CALL NAME(?, ?)} and none gives {CALL NAME()}. SqlText is sent as it
    // stands, so its marks must match the parameters in number and order.
    for (size_t i = 0; i < params_.size(); ++i)
        marks << QStringLiteral("?");
    return u"{CALL "_qs + StoredProcName + u'(' + marks.join(u", "_qs) + u")}"_qs;
}

QString TStoredProc::LogName() const {
    return ::LogName(objectName(), StoredProcName);
}

void TStoredProc::ExecProc() {
    Logged(DatabaseFor(Database, DatabaseName), LogName(), [&] { Execute(false); });
}

QString TStoredProc::ExecFunction() {
    return Logged(DatabaseFor(Database, DatabaseName), LogName(), [&] { return Execute(true); });
}

std::unique_ptr<TStoredProc> TStoredProc::Twin(TDatabase& database) const {
    auto twin = std::make_unique<TStoredProc>(nullptr, objectName());
    // The database must outlive the twin. With the pointer set, neither the lookup nor the log
    // searches the shared list by name.
    twin->Database = &database;
    twin->StoredProcName = StoredProcName;
    twin->SqlText = SqlText;
    twin->ValueToSend = ValueToSend;
    twin->params_ = params_;
    return twin;
}

QString TStoredProc::Execute(bool readValue) {
    if (StoredProcName.trimmed().isEmpty() && SqlText.isEmpty())
        throw EDBEngineError(u"%1: no stored procedure name"_qs.arg(objectName()),
                             QStringLiteral("HY000"));
    TDatabase& db = DatabaseOf(Database, DatabaseName, objectName());
    // psqlODBC reads a wide text up to its first NUL and drops a lone surrogate together with the
    // character after it: such a value would reach the server other than it was given. Refused
    // before anything is sent, and like any error it ends an open transaction.
    for (size_t i = 0; i < params_.size(); ++i) {
        const QString* text = std::get_if<QString>(&params_[i].GetValue());
        // The position counts from 0 and the message adds 1: a NUL right after "ab" is found at 2
        // and reported as 3. Numbers, dates and NULL are passed over.
        const qsizetype at = text ? UnsendableAt(*text) : -1;
        if (at < 0)
            continue;
        EDBEngineError refusal(
            u"%1: the text of parameter %2 (%3) holds a character that cannot be sent as given "
            u"(NUL or a lone UTF-16 surrogate) at position %4"_qs.arg(objectName())
                .arg(i)
                .arg(params_[i].Name())
                .arg(at + 1),
            QStringLiteral("22021"));
        refusal.SetRefusal(u"O texto tem um caractere que não pode ser enviado ao servidor."_qs,
                           params_[i].Name());
        // No lease is held yet, so the database is told directly; a refused call opens no
        // connection.
        db.Failed(refusal);
        throw refusal;
    }
    // A refusal by ValueToSend ends an open transaction like any other error.
    std::deque<TParam> sent = params_;
    if (ValueToSend) {
        try {
            // Works on the copy, because a second execution would otherwise transform a value that
            // was already transformed.
            for (TParam& p : sent)
                p.SetValue(ValueToSend(p));
        } catch (const EDBEngineError& e) {
            db.Failed(e);
            throw;
        }
    }
    TDatabase::Lease lease(db);
    // Preparing, binding, executing and reading the value all run inside Run, so a failure in any
    // of them ends an open transaction. The call object is destroyed before the lease gives the
    // connection back.
    return lease.Run([&] {
        odbc::Call call(*lease, CallText(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i)
            BindParam(call, i, sent[i]);
        call.Execute();
        return readValue ? call.FirstValue() : QString();
    });
}
