#pragma once

#include "platform/core/Classes.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/core/TextColumn.h"
#include "platform/db/EngineError.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

enum TFieldType { ftUnknown, ftString, ftInteger, ftFloat, ftDateTime, ftMemo };
enum TParamType { ptInput };

// One stored-procedure parameter. Assigning a value sets the kind passed to the server, whatever
// the declared type; a parameter never assigned (or cleared) goes as NULL.
class TParam {
public:
    using Value = std::variant<std::monostate, QString, int, double, TDateTime>;

    TParam(QString name, TFieldType declared, TParamType paramType = ptInput);
    const QString& Name() const { return name_; }
    TFieldType DeclaredType() const { return declared_; }
    TParamType ParamType() const { return paramType_; }
    TFieldType DataType() const; // the kind of the value assigned; the declared type while NULL

    void SetAsString(const QString& v) { value_ = v; }
    void SetAsInteger(int v) { value_ = v; }
    void SetAsFloat(double v) { value_ = v; }
    void SetAsDateTime(TDateTime v) { value_ = v; }
    void Clear() { value_ = std::monostate{}; } // NULL
    void SetValue(Value v) { value_ = std::move(v); }
    bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
    const Value& GetValue() const { return value_; }

private:
    QString name_;
    TFieldType declared_;
    TParamType paramType_;
    Value value_;
};

class TQuery;
namespace odbc {
class Connection; // the ODBC connection (Odbc.h, inside this layer)
}
namespace engine {
class ConnectionHold;
}

// The database connection. Opened on first need by a query, a stored procedure or a transaction,
// with the settings of Params and no login dialog; with KeepConnection false it is closed again as
// soon as no query, procedure call or transaction uses it.
class TDatabase : public TComponent {
    Q_OBJECT
public:
    explicit TDatabase(QObject* owner = nullptr, const QString& name = QString());
    ~TDatabase() override;

    QString AliasName;    // the ODBC data source name
    QString DatabaseName; // the name queries and procedures refer to
    bool KeepConnection = true;
    bool LoginPrompt = false;
    QString SessionName = QStringLiteral("Default");
    QStringList Params; // "NAME=value" lines: "USER NAME=", "ODBC DSN=", "PASSWORD=", ...
    // Time limits in seconds: to connect, and for one statement (the server cancels it and
    // rolls back its transaction). Reaching one is an EDBEngineError; 0 waits without end.
    int LoginTimeout = 10;
    int StatementTimeout = 30;
    // True when a statement of the program's own, sent anyway, gives the server the statement
    // limit (the first statement below, or a transaction's first statement when there is none):
    // statements then carry no ODBC query timeout, which psqlODBC sends as a SET of its own (a
    // round trip more per connection). The TCP keepalives follow StatementTimeout either way.
    bool StatementTimeoutInSql = false;

    // Called right before each connect; may fill Params (user name, password) from the settings.
    // An exception thrown here fails the connect (EDBEngineError passes through unchanged).
    std::function<void(TDatabase&)> BeforeConnect;
    // The first statement of each new connection (a check of the server, its version), without
    // parameters; its text is asked for after BeforeConnect. It travels with the connection's
    // first query, in the same exchange (psqlODBC sends statements without parameters joined by
    // ";" as one message, and the server runs them in order, stopping at the first error); a
    // first use that is no query sends it on its own first. The first column of its first row
    // goes to CheckFirstValue: an exception thrown there fails that use and drops the connection.
    std::function<QString(const TDatabase&)> FirstStatement;
    std::function<void(const QString& firstValue)> CheckFirstValue;
    // Added on a line of its own to the message of a connect that fails with SQLSTATE 08xxx or
    // 28xxx (BeforeConnect may set it): what the settings lacked, e.g. a password.
    QString ConnectFailureNote;

    void Open();
    void Close();
    bool Connected() const;

    // One transaction at a time. While it is open the connection stays open whatever
    // KeepConnection says. Rollback is safe to call when no transaction is open (does nothing).
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // Called by a user of the connection after an engine error: inside a transaction the
    // transaction is rolled back and over; a connection the driver reports dead is dropped, so the
    // next use connects anew.
    void RecoverFromError();

    // The open TDatabase with this DatabaseName (case-insensitive), or null.
    static TDatabase* Find(const QString& databaseName);

    // A database with the same data source, settings, time limits, BeforeConnect and first
    // statement (the server's check runs on its connections too), closed and unknown to Find: a
    // connection of its own for work done on another thread (made on the GUI thread, then used and
    // destroyed by that one thread alone).
    std::unique_ptr<TDatabase> Twin() const;
    // Runs BeforeConnect now (its failure is the connect's, logged) and drops it, so that no
    // connect runs it again: the settings, time limits included, are then known before a twin
    // goes to its thread.
    void LoadSettingsOnce();

private:
    // Used by TQuery and TStoredProc: take the connection (opening it if needed) and give it back.
    odbc::Connection& Acquire();
    void Release();
    class Lease; // holds the connection for one use

    QString LogName() const; // how the log names the connection
    void Unlist();           // out of the list that Find searches
    // The first statement still to be sent on the open connection, or empty.
    QString PendingFirstStatement() const;
    // Its first value arrived: checked, and the connection dropped once idle when refused.
    void FirstStatementAnswered(const QString& firstValue);
    void SendFirstStatementAlone(); // for a use that cannot carry it
    void RunBeforeConnect();
    void CloseIfIdle();
    void EndTransaction(bool commit);

    friend class TQuery;
    friend class TStoredProc;
    friend class engine::ConnectionHold;
    std::vector<TQuery*> openQueries_; // closed before the connection goes away
    std::unique_ptr<odbc::Connection> connection_;
    int users_ = 0;
    bool inTransaction_ = false;
    bool explicitOpen_ = false; // Open() holds the connection until Close()
    bool broken_ = false;       // to be dropped as soon as no one uses it
    bool listed_ = true;        // in the list that Find searches (never a twin)
    bool firstPending_ = false; // the connection's first statement is still to be sent
    QString firstStatement_;    // its text, asked for when the connection was made
    int holds_ = 0;             // ConnectionHolds keeping the connection open
};

namespace engine {

// Rolls back on destruction unless committed.
class TransactionGuard {
public:
    explicit TransactionGuard(TDatabase& db);
    ~TransactionGuard();
    void Commit();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

private:
    TDatabase& db_;
    bool done_ = false;
};

// Keeps the database's connection, once a use has opened it, open until the end of the scope,
// whatever KeepConnection says: several queries in a row over one connection (its first
// statement travelling with the first of them) instead of a connection each.
class ConnectionHold {
public:
    explicit ConnectionHold(TDatabase& db);
    ~ConnectionHold();
    ConnectionHold(const ConnectionHold&) = delete;
    ConnectionHold& operator=(const ConnectionHold&) = delete;

private:
    TDatabase& db_;
};

} // namespace engine

// A query without parameters: open runs its SQL anew, rows are read one at a time.
class TQuery : public TComponent {
    Q_OBJECT
public:
    explicit TQuery(QObject* owner = nullptr, const QString& name = QString());
    ~TQuery() override;

    TDatabase* Database = nullptr;
    QString DatabaseName;
    QStringList SQL;

    void Open();
    void Close();
    bool Active() const;
    bool Eof() const;
    void Next();
    QString FieldAsString(int index) const; // NULL as empty text, integers as decimal digits

    // Opens, reads the first column of every row as text, closes (also on error).
    QStringList ReadFirstColumn();
    // The same, kept compactly (no object per row): what a lookup list holds.
    core::TextColumn ReadFirstColumnCompact();

private:
    QString LogName() const; // how the log names the query
    void OpenResult();
    struct Result; // the open rows (an odbc::Cursor) and their database
    std::unique_ptr<Result> result_;
};

// A stored procedure with declared positional input parameters, called as
// {CALL NAME(?, ...)} with every parameter bound by the kind of value assigned.
class TStoredProc : public TComponent {
    Q_OBJECT
public:
    explicit TStoredProc(QObject* owner = nullptr, const QString& name = QString());

    TDatabase* Database = nullptr;
    QString DatabaseName;
    QString StoredProcName;
    // A statement to send instead of the call, with one "?" per parameter in order: several
    // functions' values in one exchange. Empty: {CALL StoredProcName(?, ...)}.
    QString SqlText;

    TParam& AddParam(const QString& name, TFieldType declared, TParamType type = ptInput);
    int ParamCount() const { return static_cast<int>(params_.size()); }
    TParam& Param(int position);              // throws Exception when out of range
    TParam& ParamByName(const QString& name); // throws Exception when unknown

    // Called for each parameter right before the call, on a copy: the value it returns is the one
    // sent, while the parameter keeps what was assigned. The data module hashes a password here.
    std::function<TParam::Value(const TParam&)> ValueToSend;
    // Computes now the values the call will send (ValueToSend, and the check that each text can
    // be sent as given), keeps them as the parameters' values and drops ValueToSend: the call
    // then sends them as they are. Throws what the call would have thrown for them. For a twin
    // whose values cost time (a password's hash) to compute before its transaction opens.
    void ComputeValuesToSend();

    void ExecProc();
    // Executes a function that returns one value, and gives that value as text (NULL as a null
    // QString).
    QString ExecFunction();
    QString CallText() const; // {CALL NAME(?, ...)}, or SqlText

    // The same call (name and parameter values, as assigned now) over another database.
    std::unique_ptr<TStoredProc> Twin(TDatabase& database) const;

private:
    QString LogName() const; // how the log names the call
    QString Execute(bool readValue);
    std::deque<TParam> ValuesToSend() const; // throws an EDBEngineError for a value refused
    std::deque<TParam> params_;              // references to earlier parameters stay valid
};
