#include "platform/db/ComponentSupport.h"

#include <algorithm>

using engine::DatabaseFor;
using engine::DatabaseOf;
using engine::Logged;

// The open result and the database whose connection it keeps in use.
struct TQuery::Result {
    TDatabase& db;
    odbc::Cursor rows;
    Result(TDatabase& database, odbc::Connection& connection, const QString& sql,
           const QString& before, QString* beforeValue)
        : db(database), rows(connection, sql, before, beforeValue) {}
};

TQuery::TQuery(QObject* owner, const QString& name) : TComponent(owner, name) {}

TQuery::~TQuery() {
    Close();
}

QString TQuery::LogName() const {
    return engine::LogName(objectName(), SQL.join(u' '));
}

void TQuery::Open() {
    Logged(DatabaseFor(Database, DatabaseName), LogName(), [&] { OpenResult(); });
}

void TQuery::OpenResult() {
    Close();
    TDatabase& db = DatabaseOf(Database, DatabaseName, objectName());
    TDatabase::Lease lease(db);
    // A new connection's first statement goes in the same exchange.
    const QString first = db.PendingFirstStatement();
    QString firstValue;
    auto cursor = lease.Run(
        [&] { return std::make_unique<Result>(db, *lease, SQL.join(u'\n'), first, &firstValue); });
    if (!first.isEmpty())
        db.FirstStatementAnswered(firstValue);
    // The cursor keeps the connection in use until Close.
    db.Acquire();
    result_ = std::move(cursor);
    db.openQueries_.push_back(this);
}

void TQuery::Close() {
    if (!result_)
        return;
    TDatabase& db = result_->db;
    result_.reset();
    std::erase(db.openQueries_, this);
    db.Release();
}

bool TQuery::Active() const {
    return result_ != nullptr;
}

bool TQuery::Eof() const {
    return !result_ || result_->rows.Eof();
}

void TQuery::Next() {
    if (!result_ || result_->rows.Eof())
        return;
    if (result_->rows.NextInBlock())
        return;
    Logged(&result_->db, LogName(), [&] {
        try {
            result_->rows.Fetch();
        } catch (const EDBEngineError& e) {
            result_->db.RecoverFromError();
            throw;
        }
    });
}

QString TQuery::FieldAsString(int index) const {
    // The log line's name is built only for an error: this runs once per row and column.
    const TDatabase* db = result_ ? &result_->db : DatabaseFor(Database, DatabaseName);
    return Logged(
        db, [this] { return LogName(); },
        [&] {
            if (!result_ || result_->rows.Eof())
                throw EDBEngineError(QStringLiteral("%1: no current row").arg(objectName()),
                                     QStringLiteral("24000"));
            if (index < 0 || size_t(index) >= result_->rows.Columns())
                throw EDBEngineError(
                    QStringLiteral("%1: no column %2").arg(objectName()).arg(index),
                    QStringLiteral("07009"));
            const QString v = result_->rows.Value(size_t(index));
            return v.isNull() ? QString(u""_qs) : v;
        });
}

core::TextColumn TQuery::ReadFirstColumnCompact() {
    core::TextColumn out;
    Open();
    try {
        Logged(
            &result_->db, [this] { return LogName(); },
            [&] {
                odbc::Cursor& rows = result_->rows;
                if (const qsizetype known = rows.RowCountHint(); known > 0)
                    out.reserve(known);
                while (!rows.Eof()) {
                    rows.AppendRestOfBlock(0, out);
                    try {
                        rows.Fetch();
                    } catch (const EDBEngineError& e) {
                        result_->db.RecoverFromError();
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
    return ReadFirstColumnCompact().toStringList();
}
