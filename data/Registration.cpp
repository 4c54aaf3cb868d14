#include "data/Registration.h"

#include "data/ServerVersion.h"
#include "data/uDM.h"
#include "platform/core/BackgroundWork.h"
#include "platform/db/DBTables.h"
#include "platform/db/EngineLog.h"

#include <QUuid>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

// The texts of a registration resolved after a doubt, below the form's database error text.
const char16_t* const kNotStored = u"%1: nada foi gravado.";
const char16_t* const kCauseError = u"A conexão com o servidor caiu";
const char16_t* const kCauseTimeLimit = u"O servidor não respondeu dentro do tempo limite";
const char16_t* const kCauseCancelled = u"O cadastro foi cancelado";
const char16_t* const kUnknown =
    u"Não foi possível saber se o cadastro foi gravado: %1. %2, clique em Cadastrar de novo: se "
    u"o cadastro já estiver gravado, a mensagem dirá que ele já existe.";
const char16_t* const kUnreachable = u"o servidor não pôde ser alcançado";
const char16_t* const kWhenBack = u"Quando ele voltar";
const char16_t* const kUnconfirmed =
    u"o servidor respondeu, mas não confirmou a tempo que ele está gravado com a sua cópia";
const char16_t* const kLater = u"Em alguns minutos";

enum class Stage { Connecting, Calling, Committing };

// Closes a work's connection on the work's thread, whatever happens.
struct CloseAtEnd {
    TDatabase& db;
    ~CloseAtEnd() { db.Close(); }
};

// What the call's thread owns, uses and frees: its connection and its copies of the calls.
struct Job {
    std::unique_ptr<TDatabase> db;
    std::unique_ptr<TStoredProc> opening;
    std::vector<std::unique_ptr<TStoredProc>> calls;
};

// Asks the server, on a new connection, whether the registration `id` is stored. The answer
// counts only once the question's own transaction has committed: cadastro_gravado writes in it
// (the claim, or a lock on the id's record) and its commit waits for the synchronous standby,
// which then holds the registration's commit too, an earlier one in WAL. A row that only this
// server has (a leader deposed while its PostgreSQL still takes writes, a commit whose wait for
// its copy was ended) never gets that answer in time: Unconfirmed.
enum class Resolved { Stored, NotStored, Unreachable, Unconfirmed };
Resolved Resolve(TDatabase& database, const QString& id, const registration::Registered& what,
                 const registration::Wait& wait) {
    auto db = database.Twin();
    try {
        db->LoadSettingsOnce();
    } catch (...) {
        return Resolved::Unreachable;
    }
    const int limitMs = std::max(1, db->LoginTimeout) * 1000;
    db->StatementTimeout = std::max(1, db->LoginTimeout);
    auto ask = registration::NewResolution(*db, id, what);
    auto answer = std::make_shared<QString>();
    auto reached = std::make_shared<std::atomic<bool>>(false);
    std::vector<QObject*> handedOver{db.get(), ask.get()};
    auto asking = [db = std::shared_ptr<TDatabase>(std::move(db)),
                   ask = std::shared_ptr<TStoredProc>(std::move(ask)), answer,
                   reached](core::WorkControl& w) {
        const CloseAtEnd closeAtEnd{*db};
        db->Open();
        *reached = true;
        engine::TransactionGuard transaction(*db);
        const QString value = ask->ExecFunction();
        transaction.Commit();
        if (!w.Abandoned())
            *answer = value.isNull() ? u"?"_qs : value;
    };
    auto work = core::BackgroundWork::Start(std::move(asking), std::move(handedOver));
    // The connect has the login limit; the server's function answers within about 2 s more, and
    // its commit once the synchronous standby has it.
    const bool finished = wait(work, limitMs + 3000, false) == core::WaitEnd::Finished;
    const Resolved notTold = *reached ? Resolved::Unconfirmed : Resolved::Unreachable;
    if (!finished)
        return notTold;
    try {
        work.RethrowError();
    } catch (...) {
        return notTold;
    }
    const QString v = answer->toLower();
    if (v == u"1" || v == u"t" || v == u"true")
        return Resolved::Stored;
    if (v == u"0" || v == u"f" || v == u"false")
        return Resolved::NotStored;
    return Resolved::Unconfirmed;
}

} // namespace

namespace registration {

ERegistrationOutcome::ERegistrationOutcome(Found found, Cause cause, const QString& engineMessage)
    : EDBEngineError(engineMessage), found_(found), cause_(cause) {}

QString ERegistrationOutcome::ClerkText() const {
    if (found_ == Found::Unknown)
        return QString::fromUtf16(kUnknown).arg(QString::fromUtf16(kUnreachable),
                                                QString::fromUtf16(kWhenBack));
    if (found_ == Found::Unconfirmed)
        return QString::fromUtf16(kUnknown).arg(QString::fromUtf16(kUnconfirmed),
                                                QString::fromUtf16(kLater));
    const char16_t* cause = cause_ == Cause::TimeLimit   ? kCauseTimeLimit
                            : cause_ == Cause::Cancelled ? kCauseCancelled
                                                         : kCauseError;
    return QString::fromUtf16(kNotStored).arg(QString::fromUtf16(cause));
}

void Run(TDatabase& database, std::initializer_list<TStoredProc*> calls, const Wait& wait,
         QString* idOut) {
    // The server records with the id what it registers, and answers for the id only when asked
    // about that same registration: an id that another session copied and used for something
    // else is no answer for this click.
    const Registered what = WhatIsRegistered(calls);
    if (what.kind.isEmpty())
        throw Exception(u"registration: none of its calls is a registration of the data module"_qs);
    auto job = std::make_shared<Job>();
    auto stage = std::make_shared<std::atomic<Stage>>(Stage::Connecting);
    job->db = database.Twin();
    job->db->LoadSettingsOnce(); // a settings problem fails the click as a connect did
    const int loginMs = std::max(1, job->db->LoginTimeout) * 1000;
    const int statementMs = std::max(1, job->db->StatementTimeout) * 1000;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (idOut)
        *idOut = id;
    // The transaction's first statement asks, in one exchange, what the connection's check would
    // have asked in one of its own (the server side's version, refused when older than these
    // programs need), sets the statement limit for the transaction (psqlODBC would send a SET of
    // its own) and the registration id the calls store: two round trips fewer per click.
    job->db->FirstStatement = nullptr;
    job->db->CheckFirstValue = nullptr;
    job->db->StatementTimeoutInSql = true;
    job->opening = NewOpening(*job->db, statementMs / 1000, id);
    std::vector<QObject*> handedOver{job->db.get(), job->opening.get()};
    for (TStoredProc* call : calls) {
        job->calls.push_back(call->Twin(*job->db));
        handedOver.push_back(job->calls.back().get());
    }

    // The work holds the one reference to the job: it is freed on the work's thread.
    auto calling = [job = std::move(job), stage, statementMs](core::WorkControl& w) {
        const CloseAtEnd closeAtEnd{*job->db};
        // The values that take time to compute (a password's bcrypt hash, about a quarter of a
        // second) before the connection opens, so that no transaction is open while they are:
        // a value refused sends nothing.
        for (const auto& call : job->calls)
            call->ComputeValuesToSend();
        job->db->Open();
        w.SetTimeLimit(statementMs);
        *stage = Stage::Calling;
        engine::TransactionGuard transaction(*job->db);
        serverside::RefuseOlderServerSide(job->opening->ExecFunction());
        for (const auto& call : job->calls) {
            if (w.Abandoned())
                return; // rolled back: the waiter asks the server what became of the id
            call->ExecProc();
        }
        if (w.Abandoned())
            return;
        *stage = Stage::Committing;
        transaction.Commit();
    };
    auto work = core::BackgroundWork::Start(std::move(calling), std::move(handedOver));
    // The connect ends at the login limit (the driver's, which waits at least 2 s); then the
    // statement limit runs from the moment the connection is open.
    const core::WaitEnd end = wait(work, std::max(loginMs, 2000) + 2000, true);
    ERegistrationOutcome::Cause cause = ERegistrationOutcome::Cause::Error;
    QString engineMessage;
    if (end == core::WaitEnd::Finished) {
        try {
            work.RethrowError();
            return;
        } catch (const EDBEngineError& e) {
            if (*stage == Stage::Connecting || !engine::LeavesInDoubt(e.Kind()))
                throw; // refused by the server, or nothing was sent
            engineMessage = e.Message();
            // The server's statement limit, the driver's, or the pooler's query limit.
            if (e.Kind() == engine::ErrorKind::TimedOut)
                cause = ERegistrationOutcome::Cause::TimeLimit;
        }
    } else {
        cause = end == core::WaitEnd::TimeLimit ? ERegistrationOutcome::Cause::TimeLimit
                                                : ERegistrationOutcome::Cause::Cancelled;
        engineMessage = end == core::WaitEnd::TimeLimit ? u"no answer within the time limit"_qs
                                                        : u"cancelled by the user"_qs;
        // Given up while still connecting (the server stopped, say): no statement has reached
        // it, and the work, abandoned now, sends none. Nothing to ask.
        if (*stage == Stage::Connecting) {
            const ERegistrationOutcome outcome(
                ERegistrationOutcome::Found::NotStored, cause,
                u"%1 before the connection was open; registration %2 sent nothing"_qs.arg(
                    engineMessage, id));
            engine::LogEngineError(outcome, database.objectName(), QString());
            throw outcome;
        }
    }
    const Resolved found = Resolve(database, id, what, wait);
    const char16_t* said = found == Resolved::Stored        ? u"stored"
                           : found == Resolved::NotStored   ? u"not stored"
                           : found == Resolved::Unreachable ? u"unknown, not reached"
                                                            : u"unknown, not confirmed in time";
    const ERegistrationOutcome outcome(
        found == Resolved::Unreachable   ? ERegistrationOutcome::Found::Unknown
        : found == Resolved::Unconfirmed ? ERegistrationOutcome::Found::Unconfirmed
                                         : ERegistrationOutcome::Found::NotStored,
        cause,
        u"%1; registration %2 asked on a new connection: %3"_qs.arg(engineMessage, id,
                                                                    QString::fromUtf16(said)));
    engine::LogEngineError(outcome, database.objectName(), QString());
    if (found != Resolved::Stored)
        throw outcome;
}

} // namespace registration
