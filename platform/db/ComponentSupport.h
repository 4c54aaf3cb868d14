#pragma once

// What the components' files of this layer share (Database.cpp, Query.cpp, StoredProc.cpp):
// finding a component's database, the log line of an engine error, and the lease that holds a
// connection for one use. Included inside platform/db only, as Odbc.h.
#include "platform/db/DBTables.h"
#include "platform/db/EngineLog.h"
#include "platform/db/Odbc.h"

#include <type_traits>

namespace engine {

// The component's own database, else the open TDatabase with its DatabaseName; an
// EDBEngineError (HY000) naming `owner` when there is none.
TDatabase& DatabaseOf(TDatabase* database, const QString& databaseName, const QString& owner);
// The same without the error: the database whose password a log line blots out, or null.
const TDatabase* DatabaseFor(TDatabase* database, const QString& databaseName);

// "name (detail)", or the detail alone for a component without a name.
QString LogName(const QString& name, const QString& detail);

// Runs one public operation of a component; an engine error leaving it gets its log line, with
// the connection's password blotted out. `where` names the component, or builds its name (only
// when there is something to log).
template <typename Where, typename F>
auto Logged(const TDatabase* database, const Where& where, F&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const EDBEngineError& e) {
        QString name;
        if constexpr (std::is_invocable_v<const Where&>)
            name = where();
        else
            name = where;
        engine::LogEngineError(
            e, name,
            database ? engine::ReadConnectionOptions(database->AliasName, database->Params).password
                     : QString());
        throw;
    }
}

} // namespace engine

// Holds the connection for one use and hands every engine error to the database first.
class TDatabase::Lease {
public:
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    explicit Lease(TDatabase& db) : db_(db), connection_(db.Acquire()) {}
    ~Lease() { db_.Release(); }
    odbc::Connection& operator*() const { return connection_; }
    odbc::Connection* operator->() const { return &connection_; }

    template <typename F> auto Run(F&& work) {
        try {
            return work();
        } catch (const EDBEngineError& e) {
            db_.RecoverFromError();
            throw;
        }
    }

private:
    TDatabase& db_;
    odbc::Connection& connection_;
};
