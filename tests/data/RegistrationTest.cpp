// A click's registration as the data module runs it, without widgets: on a server of this test's
// own (the server side's version, the login's settings and the synchronous standby the server
// waits for are changed here), waited for by a loop of the test's own in place of the wait note.
#include "data/Registration.h"
#include "data/Refusal.h"
#include "data/uDM.h"
#include "tests/common/AdminDb.h"
#include "tests/common/HeldInserts.h"
#include "tests/common/OwnCluster.h"
#include "tests/common/PollingWait.h"
#include "tests/common/QtPrinters.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

std::unique_ptr<OwnCluster> cluster;
class ClusterEnvironment : public ::testing::Environment {
public:
    void TearDown() override { cluster.reset(); }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ClusterEnvironment);

int StoredLocations(int number) {
    return AdminScalar(u"select count(*) from ostravel.localizacao where numlocaliz = ?::int"_qs,
                       {QString::number(number)})
        .toInt();
}

QString poolerDataSources; // the data source file through the pooler, once it runs

class Registration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (cluster)
            return;
        cluster = std::make_unique<OwnCluster>();
        UseSettings(60); // before the first connection, the test's own too
        CreateHoldFunction();
    }
    void SetUp() override { UseSettings(60); }
    static void UseSettings(int statementTimeout) {
        cluster->UseInThisProcess(
            u"login_timeout=2\nstatement_timeout=%1"_qs.arg(statementTimeout));
        if (!poolerDataSources.isEmpty())
            setenv("ODBCINI", qPrintable(poolerDataSources), 1);
    }
    // From now on this process goes through PgBouncer in transaction pooling (devdb pooler), as
    // a front's workstations do. unixODBC keeps the data source file it read first: a test that
    // calls this runs in a process of its own (data_registration_pooler).
    static void ThroughThePooler() {
        if (!poolerDataSources.isEmpty())
            return;
        QProcess devdb;
        devdb.setProcessChannelMode(QProcess::ForwardedChannels);
        devdb.start(qEnvironmentVariable("OSTRAVEL_DEVDB"), {u"pooler"_qs, cluster->Dir()});
        if (!devdb.waitForFinished(120000) || devdb.exitCode() != 0)
            throw std::runtime_error("devdb pooler failed");
        poolerDataSources = cluster->File(u"pooler/odbc.ini"_qs);
        UseSettings(60);
    }
    // The location `number` registered as its form does.
    void Register(int number, const registration::Wait& wait = PollingWait()) {
        module.spCadLocaliz->Param(0).SetAsInteger(number);
        module.spCadLocaliz->Param(1).SetAsString(u"Ala da unidade"_qs);
        registration::Run(*module.dm, {module.spCadLocaliz}, wait);
    }
    Tdmbd2 module;
};

// Stored once; the same click again is refused by the server's rule with its reason and the
// parameter it names, and stores nothing more.
TEST_F(Registration, IsStoredOnceAndTheSameClickAgainIsRefusedByTheServersRule) {
    const int number = UniqueNumber();
    ASSERT_NO_THROW(Register(number));
    EXPECT_EQ(StoredLocations(number), 1);
    try {
        Register(number);
        ADD_FAILURE() << "stored twice";
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(dynamic_cast<const registration::ERegistrationOutcome*>(&e), nullptr);
        const std::optional<registration::Refusal> refusal = registration::ReadRefusal(e);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->parameter.toLower(), u"numlocalizp"_qs);
        EXPECT_EQ(refusal->reason, u"Já existe uma localização com o número %1."_qs.arg(number));
    }
    EXPECT_EQ(StoredLocations(number), 1);
    EXPECT_FALSE(module.dm->Connected());
}

// A server side older than the programs refuses the registration with both versions named and
// nothing stored; after the upgrade it stores.
TEST_F(Registration, AServerSideOlderThanTheProgramsRefusesItUntilItIsUpgraded) {
    const QString current =
        AdminScalar(u"select pg_get_functiondef('ostravel.versao()'::regprocedure)"_qs);
    AdminExec(u"create or replace function ostravel.versao() returns text language sql as "
              u"$$ select '1.0'::text $$"_qs);
    const int number = UniqueNumber();
    try {
        Register(number);
        ADD_FAILURE() << "stored on an old server side";
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(registration::ClerkReason(e),
                  u"O banco de dados do servidor está na versão 1.0, anterior à "
                  u"1.1 que estes programas exigem: o administrador precisa "
                  u"atualizá-lo."_qs);
    }
    EXPECT_EQ(StoredLocations(number), 0);
    AdminExec(current);
    EXPECT_NO_THROW(Register(number));
    EXPECT_EQ(StoredLocations(number), 1);
}

// A user's password is hashed (about a quarter of a second) while no transaction of the
// registration is open: the server's view of the registration's sessions, taken while the hash
// is computed, shows none idle in a transaction. The hash reaches the server, and a password too
// long is refused as before, with nothing stored.
TEST_F(Registration, AUsersPasswordIsHashedWhileNoTransactionIsOpen) {
    TStoredProc& sp = *module.spCadLogin;
    const auto hash = sp.ValueToSend;
    int hashed = 0;
    QStringList inTransaction;
    sp.ValueToSend = [&](const TParam& p) {
        if (p.Name() == u"PASS") {
            ++hashed;
            inTransaction << AdminScalarAlone(
                u"select count(*) from pg_stat_activity where usename = ? and "
                u"state = 'idle in transaction'"_qs,
                {AppUserName()});
        }
        return hash(p);
    };
    const struct Case {
        const char* name;
        const char16_t* password;
        bool stored;
    } cases[] = {{"eight characters", u"Ab#12345", true}, {"nine characters", u"Ab#123456", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString login = u"hash%1"_qs.arg(UniqueNumber());
        sp.Param(0).SetAsString(login);
        sp.Param(1).SetAsString(u"Usuária do teste"_qs);
        sp.Param(2).SetAsString(QString::fromUtf16(c.password));
        hashed = 0;
        inTransaction.clear();
        if (c.stored)
            EXPECT_NO_THROW(registration::Run(*module.dm, {&sp}, PollingWait()));
        else
            EXPECT_THROW(registration::Run(*module.dm, {&sp}, PollingWait()), EDBEngineError);
        EXPECT_EQ(hashed, 1);
        EXPECT_EQ(inTransaction, QStringList{u"0"_qs});
        EXPECT_EQ(AdminScalar(u"select count(*) from ostravel.usuario where login = ? and "
                              u"senha_hash like '$2a$12$%'"_qs,
                              {login}),
                  c.stored ? u"1"_qs : u"0"_qs);
    }
    sp.ValueToSend = hash;
}

// The call runs under the settings' statement limit on the server, whatever the login's own role
// setting says (any login may set its own).
TEST_F(Registration, TheCallRunsUnderTheStatementLimitOfTheSettingsWhateverTheLoginSet) {
    UseSettings(7);
    const QString role = AppUserName();
    AdminExec(u"alter role \"%1\" in database ostravel set statement_timeout = 0"_qs.arg(role));
    AdminExec(u"create table ostravel.test_limits (numlocaliz integer, seen text)"_qs);
    AdminExec(u"grant insert on ostravel.test_limits to public"_qs);
    AdminExec(u"create function ostravel.test_record_limit() returns trigger language plpgsql as "
              u"$$ begin insert into ostravel.test_limits values (new.numlocaliz, "
              u"current_setting('statement_timeout')); return new; end $$"_qs);
    AdminExec(u"create trigger test_record_limit before insert on ostravel.localizacao for each "
              u"row execute function ostravel.test_record_limit()"_qs);
    const int number = UniqueNumber();
    EXPECT_NO_THROW(Register(number));
    EXPECT_EQ(AdminScalar(u"select string_agg(seen, ',') from ostravel.test_limits where "
                          u"numlocaliz = ?::int"_qs,
                          {QString::number(number)}),
              u"7s"_qs);
    AdminExec(u"drop trigger test_record_limit on ostravel.localizacao"_qs);
    AdminExec(u"drop function ostravel.test_record_limit()"_qs);
    AdminExec(u"drop table ostravel.test_limits"_qs);
    AdminExec(u"alter role \"%1\" in database ostravel reset statement_timeout"_qs.arg(role));
}

// A call that ends in doubt is resolved on a new connection: the server has it not (the connection
// lost during the call, the statement limit, Cancelar), or it cannot be asked (the server does not
// answer). The outcome says which, why the call was given up and what the clerk reads; the call
// given up stores nothing after its backend goes on, and its work ends.
TEST_F(Registration, ACallInDoubtIsResolvedByAskingTheServerOnANewConnection) {
    using Found = registration::ERegistrationOutcome::Found;
    using Cause = registration::ERegistrationOutcome::Cause;
    enum class Fault { End, Stop, StopThenCancel, StopWithServer };
    const struct Path {
        const char* name;
        Fault fault;
        int statementTimeout;
        Found found;
        Cause cause;
        const char16_t* said;
    } paths[] = {
        {"connection lost during the call", Fault::End, 60, Found::NotStored, Cause::Error,
         u"A conexão com o servidor caiu: nada foi gravado."},
        {"statement time limit", Fault::Stop, 2, Found::NotStored, Cause::TimeLimit,
         u"O servidor não respondeu dentro do tempo limite: nada foi gravado."},
        {"Cancelar", Fault::StopThenCancel, 60, Found::NotStored, Cause::Cancelled,
         u"O cadastro foi cancelado: nada foi gravado."},
        {"server unreachable afterwards", Fault::StopWithServer, 2, Found::Unknown,
         Cause::TimeLimit,
         u"Não foi possível saber se o cadastro foi gravado: o servidor não pôde ser alcançado. "
         u"Quando ele voltar, clique em Cadastrar de novo: se o cadastro já estiver gravado, a "
         u"mensagem dirá que ele já existe."},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        UseSettings(path.statementTimeout);
        const int number = UniqueNumber();
        HoldInserts(u"localizacao"_qs, u"new.numlocaliz = %1"_qs.arg(number), number);
        int stopped = 0;
        bool paused = false;
        // While the call is waited for: the fault once its backend waits, then Cancelar.
        const auto during = [&] {
            if (stopped)
                return path.fault == Fault::StopThenCancel;
            stopped = WaitingBackend(false);
            if (stopped && path.fault == Fault::End)
                AdminExec(u"select pg_terminate_backend(%1)"_qs.arg(stopped));
            else if (stopped)
                kill(pid_t(stopped), SIGSTOP);
            if (stopped && path.fault == Fault::StopWithServer) {
                cluster->Pause();
                paused = true;
            }
            return false;
        };
        try {
            Register(number, PollingWait(during));
            ADD_FAILURE() << "stored";
        } catch (const registration::ERegistrationOutcome& outcome) {
            EXPECT_EQ(int(outcome.What()), int(path.found));
            EXPECT_EQ(int(outcome.Why()), int(path.cause));
            EXPECT_EQ(outcome.ClerkText(), QString::fromUtf16(path.said));
        }
        EXPECT_NE(stopped, 0) << "the fault never happened";
        if (paused)
            cluster->Resume();
        if (stopped && path.fault != Fault::End)
            kill(pid_t(stopped), SIGCONT);
        ReleaseInserts(u"localizacao"_qs, number);
        for (int i = 0; i < 1200 && core::BackgroundWork::Running() > 0; ++i)
            QThread::msleep(50);
        EXPECT_EQ(core::BackgroundWork::Running(), 0) << "a call given up never ended";
        EXPECT_EQ(StoredLocations(number), 0) << "read back after the backend went on";
    }
}

// The login's own statement, on a connection of the data module's.
void AsTheLogin(Tdmbd2& module, const QString& sql, bool close = true) {
    TStoredProc statement(nullptr, u"comoLogin"_qs);
    statement.Database = module.dm;
    statement.SqlText = sql;
    statement.ExecProc();
    if (close)
        module.dm->Close();
}

// The server waits at every commit for a synchronous standby that is not there (as when the
// cluster's only synchronous standby is gone, or this server is a leader that Patroni has deposed
// while its PostgreSQL still takes writes), until the test ends it.
struct StandbyGone {
    StandbyGone() { Set(u"'ausente'"_qs); }
    ~StandbyGone() { Set(u"''"_qs); }
    static void Set(const QString& names) {
        AdminExec(u"alter system set synchronous_standby_names = %1"_qs.arg(names));
        AdminScalar(u"select pg_reload_conf()"_qs);
    }
};

// With the synchronous standby gone, a registration is never reported stored, whatever the
// login set for its own commits (any login may ALTER ROLE itself ... SET synchronous_commit): its
// commit waits for the copy; at the statement limit the resolution on a new connection finds the
// row, now committed on this server alone, and its own commit waits as well, so the outcome is
// not known ("não confirmou a tempo"), not "stored". A call that never committed (held in the
// server) is not reported "nada foi gravado" either: the claim on a server without its copy says
// nothing of a new leader's rows. Once the standby is back both questions end, and the next click
// is told the truth.
TEST_F(Registration, WithoutItsSynchronousCopyNothingIsReportedStoredWhateverTheLoginSet) {
    UseSettings(2);
    const QString role = AppUserName();
    struct Case {
        const char* login; // the login's own synchronous_commit
        bool held;         // the call is held in the server until it is ended
    };
    // remote_write last: the login's own ALTER ROLE under it would wait for the standby too.
    const Case cases[] = {{"off", false}, {"local", false}, {"off", true}, {"remote_write", false}};
    std::vector<int> numbers;
    {
        const StandbyGone gone;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.login) + (c.held ? ", held" : ""));
            AsTheLogin(
                module,
                u"alter role current_user in database ostravel set synchronous_commit = %1"_qs.arg(
                    QString::fromLatin1(c.login)));
            const int number = UniqueNumber();
            numbers.push_back(number);
            if (c.held)
                HoldInserts(u"localizacao"_qs, u"new.numlocaliz = %1"_qs.arg(number), number);
            try {
                Register(number);
                ADD_FAILURE() << "reported stored without its copy";
            } catch (const registration::ERegistrationOutcome& e) {
                EXPECT_EQ(e.What(), registration::ERegistrationOutcome::Found::Unconfirmed)
                    << e.Message().toStdString();
                EXPECT_EQ(e.Why(), registration::ERegistrationOutcome::Cause::TimeLimit);
                EXPECT_EQ(e.ClerkText(),
                          u"Não foi possível saber se o cadastro foi gravado: o servidor "
                          u"respondeu, mas não confirmou a tempo que ele está gravado com a sua "
                          u"cópia. Em alguns minutos, clique em Cadastrar de novo: se o cadastro "
                          u"já estiver gravado, a mensagem dirá que ele já existe."_qs);
            }
            if (c.held)
                ReleaseInserts(u"localizacao"_qs, number);
            // What a resolution without the copy would have read: the row on this server alone.
            EXPECT_EQ(StoredLocations(number), c.held ? 0 : 1);
        }
    }
    AdminExec(u"alter role \"%1\" in database ostravel reset synchronous_commit"_qs.arg(role));
    // The standby back: the same keys again, each as its first click left it.
    UseSettings(60);
    for (size_t i = 0; i < numbers.size(); ++i) {
        SCOPED_TRACE(numbers[i]);
        if (cases[i].held) {
            EXPECT_NO_THROW(Register(numbers[i]));
        } else {
            try {
                Register(numbers[i]);
                ADD_FAILURE() << "stored twice";
            } catch (const EDBEngineError& e) {
                EXPECT_EQ(registration::ClerkReason(e),
                          u"Já existe uma localização com o número %1."_qs.arg(numbers[i]));
            }
        }
        EXPECT_EQ(StoredLocations(numbers[i]), 1);
    }
}

// A commit that waits for its synchronous copy and whose wait is cancelled (pg_cancel_backend:
// an operator, a tool) returns to the client with only a warning ("canceling wait for
// synchronous replication ... the transaction has already committed locally, but might not have
// been replicated"): the registration is in doubt, never reported stored, and its resolution
// finds the row without its copy, so the outcome is not known. Once the standby is back the same
// click is refused as existing, and the row is there.
TEST_F(Registration, ACommitWhoseWaitForItsCopyWasCancelledIsNotReportedStored) {
    UseSettings(2);
    const int number = UniqueNumber();
    {
        const StandbyGone gone;
        int cancelled = 0;
        const auto cancel = [&] {
            if (!cancelled && (cancelled = WaitingBackend(true)))
                AdminScalar(u"select pg_cancel_backend(?::int)"_qs, {QString::number(cancelled)});
            return false;
        };
        try {
            Register(number, PollingWait(cancel));
            ADD_FAILURE() << "reported stored without its copy";
        } catch (const registration::ERegistrationOutcome& e) {
            EXPECT_EQ(e.What(), registration::ERegistrationOutcome::Found::Unconfirmed)
                << e.Message().toStdString();
        }
        EXPECT_NE(cancelled, 0) << "the commit never waited for its copy";
        EXPECT_EQ(StoredLocations(number), 1); // on this server alone
    }
    UseSettings(60);
    try {
        Register(number);
        ADD_FAILURE() << "stored twice";
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(registration::ClerkReason(e),
                  u"Já existe uma localização com o número %1."_qs.arg(number));
    }
}

// Another session of the shared login that knows a live registration id (copied from
// pg_stat_activity where psqlODBC writes the values into the statement's text, or leaked any
// other way) and uses it while the victim's call is held in the server: nothing it does makes
// the victim's box say stored for a registration that is not, nor refuses one that is. Each
// case: what the intruder does, whether the victim is then stored, and what the intruder's
// own registration under the id gets.
void NoCopiedIdMakesTheOutcomeLie() {
    enum class Act { Register, Claim, EndThenRegister, EndThenClaim };
    const struct Case {
        const char* name;
        Act act;
        bool victimStored;    // the victim's call goes on and is stored
        const char* intruder; // SQLSTATE of the intruder's registration, "" when stored
    } cases[] = {
        {"another registration under the live id", Act::Register, true, "55P03"},
        {"a claim of the live id for another registration", Act::Claim, true, nullptr},
        {"the victim's backend ended, then another registration under its id", Act::EndThenRegister,
         false, ""},
        {"the victim's backend ended, then a claim of its id", Act::EndThenClaim, false, nullptr},
    };
    Tdmbd2 victim, intruder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int number = UniqueNumber(), other = UniqueNumber();
        HoldInserts(u"localizacao"_qs, u"new.numlocaliz = %1"_qs.arg(number), number);
        QString id, intruderState = u"-"_qs;
        int backend = 0;
        const auto intrude = [&] {
            if (backend || !(backend = WaitingBackend(false)))
                return false;
            if (c.act == Act::EndThenRegister || c.act == Act::EndThenClaim) {
                AsTheLogin(intruder, u"select pg_terminate_backend(%1)"_qs.arg(backend));
                for (int i = 0; i < 3000 && AdminScalar(u"select count(*) from pg_stat_activity "
                                                        u"where pid = ?::int"_qs,
                                                        {QString::number(backend)}) != u"0"_qs;
                     ++i)
                    QThread::msleep(10);
            }
            if (c.act == Act::Register || c.act == Act::EndThenRegister) {
                try {
                    engine::TransactionGuard transaction(*intruder.dm);
                    AsTheLogin(intruder,
                               u"select set_config('ostravel.id_cadastro', '%1', true)"_qs.arg(id),
                               false);
                    intruder.spCadLocaliz->Param(0).SetAsInteger(other);
                    intruder.spCadLocaliz->Param(1).SetAsString(u"Intrusa"_qs);
                    intruder.spCadLocaliz->ExecProc();
                    transaction.Commit();
                    intruderState = QString();
                } catch (const EDBEngineError& e) {
                    intruderState = e.SqlState();
                    EXPECT_FALSE(engine::LeavesInDoubt(e.Kind())) << e.Message().toStdString();
                    EXPECT_EQ(
                        registration::ClerkReason(e),
                        u"O cadastro %1 está em uso por outra conexão: nada foi gravado."_qs.arg(
                            id));
                }
                intruder.dm->Close();
            } else {
                AsTheLogin(intruder, u"select ostravel.cadastro_reivindicar('%1', 'localizacao', "
                                     u"'%2')"_qs.arg(id)
                                         .arg(other));
            }
            if (c.victimStored)
                ReleaseInserts(u"localizacao"_qs, number);
            return false;
        };
        bool stored = false;
        try {
            victim.spCadLocaliz->Param(0).SetAsInteger(number);
            victim.spCadLocaliz->Param(1).SetAsString(u"Vítima"_qs);
            registration::Run(*victim.dm, {victim.spCadLocaliz}, PollingWait(intrude), &id);
            stored = true;
        } catch (const registration::ERegistrationOutcome& outcome) {
            EXPECT_EQ(outcome.What(), registration::ERegistrationOutcome::Found::NotStored)
                << outcome.Message().toStdString();
            EXPECT_EQ(outcome.ClerkText(), u"A conexão com o servidor caiu: nada foi gravado."_qs);
        }
        if (!c.victimStored)
            ReleaseInserts(u"localizacao"_qs, number);
        EXPECT_NE(backend, 0) << "the victim's call was never held";
        EXPECT_EQ(stored, c.victimStored);
        EXPECT_EQ(StoredLocations(number), stored ? 1 : 0) << "the box and the rows disagree";
        if (c.intruder) {
            EXPECT_EQ(intruderState, QString::fromLatin1(c.intruder));
            EXPECT_EQ(StoredLocations(other), *c.intruder ? 0 : 1);
        }
        // The victim's next click stores what the intruder's use of its old id kept out.
        if (!stored) {
            victim.spCadLocaliz->Param(0).SetAsInteger(number);
            EXPECT_NO_THROW(registration::Run(*victim.dm, {victim.spCadLocaliz}, PollingWait()));
            EXPECT_EQ(StoredLocations(number), 1);
        }
    }
}

TEST_F(Registration, NoSessionThatCopiesALiveIdMakesTheOutcomeLie) {
    NoCopiedIdMakesTheOutcomeLie();
}

TEST_F(Registration, NoSessionThatCopiesALiveIdMakesTheOutcomeLieThroughThePooler) {
    ThroughThePooler();
    NoCopiedIdMakesTheOutcomeLie();
}

} // namespace
