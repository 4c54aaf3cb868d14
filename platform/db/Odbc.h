#pragma once

// The ODBC side of the data engine: the one place that calls the driver manager. Its handles,
// wide texts and diagnostics stay in Odbc.cpp; the components (DBTables.cpp) see this small API.
// Every failure is an EDBEngineError with the driver's texts, SQLSTATE and native code.

#include "platform/core/DateTime.h"
#include "platform/core/TextColumn.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/EngineError.h"

#include <QString>

#include <memory>

namespace odbc {

// One open ODBC connection with its own environment.
class Connection {
public:
    explicit Connection(
        const engine::ConnectionOptions& options); // connects or throws EDBEngineError
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const engine::ConnectionOptions& Options() const { return options_; }

    void SetAutoCommit(bool on);
    void EndTransaction(bool commit);
    // True when the driver knows the connection is gone (the server stopped or restarted).
    bool Dead() const;

private:
    friend class Cursor;
    friend class Call;
    struct Handles;
    engine::ConnectionOptions options_;
    std::unique_ptr<Handles> handles_;
};

// The result of one query, read a block of rows at a time (the connection's rowset size) into
// bound buffers; a column too wide to bind makes it read one row at a time, piece by piece.
// The values are read from the block when asked for: no object per row.
class Cursor {
public:
    // Runs the SQL text on a new statement and reads the first block. A statement without a
    // result set is an EDBEngineError (24000). With `before` (a statement without parameters),
    // runs it first in the same exchange and gives the first column of its first row in
    // `beforeValue` (NULL, or no row, as a null QString); the rows are then the SQL text's.
    Cursor(Connection& connection, const QString& sql, const QString& before = QString(),
           QString* beforeValue = nullptr);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    size_t Columns() const;
    bool Eof() const;
    // The rows of the whole result when the driver already knows them, else 0.
    qsizetype RowCountHint() const;

    // Moves to the next row of the block; false at the end of the block (then Fetch).
    bool NextInBlock();
    // Reads the next block of rows (or the next row); Eof when there is none.
    void Fetch();

    // Column c of the current row; NULL as a null QString.
    QString Value(size_t c);
    // Column c of every row from the current one to the end of the block, appended to `out`
    // (NULL as an empty text).
    void AppendRestOfBlock(size_t c, core::TextColumn& out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The kind a parameter travels as.
enum class Kind { Text, Integer, Float, DateTime, Memo };

// One execution of a call: a statement of its own for its SQL text, its parameters bound by
// index (the first is 0), executed directly: psqlODBC then sends the statement, its parameters
// and the request for its result in one exchange (an unnamed statement, the values bound apart
// from the text), where preparing costs two exchanges more and a DEALLOCATE when it is freed.
// The statement, its result and its parameters go with it, whatever happened.
class Call {
public:
    Call(Connection& connection, const QString& sql, size_t parameters);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    void BindText(size_t index, const QString& value);
    void BindInteger(size_t index, int value);
    void BindFloat(size_t index, double value);
    void BindDateTime(size_t index, TDateTime value);
    // A NULL sent as the ODBC type of its declared kind.
    void BindNull(size_t index, Kind declared);

    void Execute();
    // After Execute: the first column of the result's first row as text (a function's value,
    // short); NULL, or no row, as a null QString.
    QString FirstValue();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace odbc
