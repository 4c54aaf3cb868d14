#include "platform/db/ComponentSupport.h"

#include <algorithm>

using db::DatabaseFor;
using db::DatabaseOf;
using db::Logged;

// The open result and the database whose connection it keeps in use.
struct TQuery::Cursor {
    TDatabase& db;
    odbc::Cursor rows;
    Cursor(TDatabase& database, odbc::Connection& connection, const QString& sql)
        : db(database), rows(connection, sql) {}
};

TQuery::TQuery(QObject* owner, const QString& name) : TComponent(owner, name) {}

TQuery::~TQuery() {
    Close();
}

QString TQuery::LogName() const {
    return db::LogName(objectName(), SQL.join(u' '));
}

void TQuery::Open() {
    Logged(DatabaseFor(Database, DatabaseName), LogName(), [&] { OpenCursor(); });
}

void TQuery::OpenCursor() {
    Close();
    TDatabase& db = DatabaseOf(Database, DatabaseName, objectName());
    TDatabase::Lease lease(db);
    auto cursor = lease.Run([&] { return std::make_unique<Cursor>(db, *lease, SQL.join(u'\n')); });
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
    return !cursor_ || cursor_->rows.Eof();
}

void TQuery::Next() {
    if (!cursor_ || cursor_->rows.Eof())
        return;
    if (cursor_->rows.NextInBlock())
        return;
    Logged(&cursor_->db, LogName(), [&] {
        try {
            cursor_->rows.Fetch();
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
            if (!cursor_ || cursor_->rows.Eof())
                throw EDBEngineError(QStringLiteral("%1: no current row").arg(objectName()),
                                     QStringLiteral("24000"));
            if (index < 0 || size_t(index) >= cursor_->rows.Columns())
                throw EDBEngineError(
                    QStringLiteral("%1: no column %2").arg(objectName()).arg(index),
                    QStringLiteral("07009"));
            const QString v = cursor_->rows.Value(size_t(index));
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
                odbc::Cursor& rows = cursor_->rows;
                if (const qsizetype known = rows.RowCountHint(); known > 0)
                    out.reserve(known);
                while (!rows.Eof()) {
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
