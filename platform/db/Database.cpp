#include "platform/db/ComponentSupport.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// The databases that Find searches. Twins are made on the GUI thread and freed on their work's
// thread: the list is locked for each look and change.
struct DatabaseList {
    QMutex mutex;
    QList<TDatabase*> all;
};

DatabaseList& Databases() {
    static DatabaseList list;
    return list;
}

} // namespace

namespace engine {

TDatabase& DatabaseOf(TDatabase* database, const QString& databaseName, const QString& owner) {
    if (database)
        return *database;
    if (TDatabase* found = TDatabase::Find(databaseName))
        return *found;
    throw EDBEngineError(u"%1: unknown database name '%2'"_qs.arg(owner, databaseName),
                         QStringLiteral("HY000"));
}

const TDatabase* DatabaseFor(TDatabase* database, const QString& databaseName) {
    return database ? database : TDatabase::Find(databaseName);
}

QString LogName(const QString& name, const QString& detail) {
    return name.isEmpty() ? detail : u"%1 (%2)"_qs.arg(name, detail);
}

} // namespace engine

TDatabase::TDatabase(QObject* owner, const QString& name) : TComponent(owner, name) {
    DatabaseList& list = Databases();
    const QMutexLocker lock(&list.mutex);
    list.all.append(this);
}

void TDatabase::Unlist() {
    if (!listed_)
        return;
    listed_ = false;
    DatabaseList& list = Databases();
    const QMutexLocker lock(&list.mutex);
    list.all.removeOne(this);
}

TDatabase::~TDatabase() {
    Unlist();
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
    if (databaseName.isEmpty())
        return nullptr;
    DatabaseList& list = Databases();
    const QMutexLocker lock(&list.mutex);
    for (TDatabase* db : list.all) {
        if (db->DatabaseName.compare(databaseName, Qt::CaseInsensitive) == 0)
            return db;
    }
    return nullptr;
}

std::unique_ptr<TDatabase> TDatabase::Twin() const {
    auto twin = std::make_unique<TDatabase>(nullptr, objectName());
    twin->Unlist();
    twin->AliasName = AliasName;
    twin->KeepConnection = false;
    twin->LoginPrompt = LoginPrompt;
    twin->SessionName = SessionName;
    twin->Params = Params;
    twin->LoginTimeout = LoginTimeout;
    twin->StatementTimeout = StatementTimeout;
    twin->StatementTimeoutInSql = StatementTimeoutInSql;
    twin->BeforeConnect = BeforeConnect;
    twin->FirstStatement = FirstStatement;
    twin->CheckFirstValue = CheckFirstValue;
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
            e.MarkSettingsProblem();
            throw;
        } catch (const Exception& e) {
            throw settingsProblem(EDBEngineError(e.Message()));
        } catch (const std::exception& e) {
            throw settingsProblem(EDBEngineError(QString::fromLocal8Bit(e.what())));
        }
    }
}

void TDatabase::LoadSettingsOnce() {
    engine::Logged(this, LogName(), [&] {
        RunBeforeConnect();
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
        engine::ConnectionOptions options = engine::ReadConnectionOptions(AliasName, Params);
        options.loginTimeout = std::max(0, LoginTimeout);
        options.statementTimeout = std::max(0, StatementTimeout);
        options.queryTimeoutAttribute = !StatementTimeoutInSql;
        try {
            connection_ = std::make_unique<odbc::Connection>(options);
        } catch (const EDBEngineError& e) {
            const bool login = e.SqlState().startsWith(u"08") || e.SqlState().startsWith(u"28");
            if (ConnectFailureNote.isEmpty() || !login)
                throw;
            throw e.WithNote(ConnectFailureNote);
        }
        firstStatement_ = FirstStatement ? FirstStatement(*this) : QString();
        firstPending_ = !firstStatement_.isEmpty();
        ++users_;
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

QString TDatabase::PendingFirstStatement() const {
    return connection_ && firstPending_ ? firstStatement_ : QString();
}

void TDatabase::FirstStatementAnswered(const QString& firstValue) {
    firstPending_ = false;
    if (!CheckFirstValue)
        return;
    try {
        CheckFirstValue(firstValue);
    } catch (...) {
        broken_ = true; // refused: no further use of this connection
        throw;
    }
}

void TDatabase::SendFirstStatementAlone() {
    const QString sql = PendingFirstStatement();
    if (sql.isEmpty())
        return;
    QString value;
    {
        odbc::Cursor first(*connection_, sql);
        if (!first.Eof())
            value = first.Value(0);
    }
    FirstStatementAnswered(value);
}

void TDatabase::CloseIfIdle() {
    if (users_ > 0 || inTransaction_)
        return;
    if (holds_ > 0 && !broken_)
        return;
    if (broken_ || (!KeepConnection && !explicitOpen_)) {
        connection_.reset();
        broken_ = false;
    }
}

void TDatabase::RecoverFromError() {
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
    return engine::LogName(objectName(), AliasName);
}

void TDatabase::Open() {
    engine::Logged(this, LogName(), [&] {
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
    engine::Logged(this, LogName(), [&] {
        if (inTransaction_)
            throw EDBEngineError(QStringLiteral("A transaction is already active"),
                                 QStringLiteral("25001"));
        Lease lease(*this);
        lease.Run([&] {
            SendFirstStatementAlone(); // on its own, outside the transaction
            lease->SetAutoCommit(false);
        });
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
    engine::Logged(this, LogName(), [&] {
        if (!inTransaction_)
            throw EDBEngineError(QStringLiteral("No transaction is active"),
                                 QStringLiteral("25000"));
        EndTransaction(true);
    });
}

void TDatabase::Rollback() {
    if (inTransaction_)
        engine::Logged(this, LogName(), [&] { EndTransaction(false); });
}

bool TDatabase::InTransaction() const {
    return inTransaction_;
}

engine::TransactionGuard::TransactionGuard(TDatabase& db) : db_(db) {
    db_.StartTransaction();
}

engine::TransactionGuard::~TransactionGuard() {
    if (done_)
        return;
    try {
        db_.Rollback();
    } catch (const EDBEngineError&) {
        // the transaction is over either way; a destructor must not throw
    }
}

void engine::TransactionGuard::Commit() {
    done_ = true;
    db_.Commit();
}

engine::ConnectionHold::ConnectionHold(TDatabase& db) : db_(db) {
    ++db_.holds_;
}

engine::ConnectionHold::~ConnectionHold() {
    --db_.holds_;
    db_.CloseIfIdle();
}
