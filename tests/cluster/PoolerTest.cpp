// PgBouncer in transaction pooling in front of a cluster with few connection slots: 200
// workstations at once, each opening a connection per registration as the programs do, all get
// through, every registration is stored once, and every psychological record is linked to its own
// inmate.
#include "data/Registration.h"
#include "data/uDM.h"
#include "tests/cluster/ClusterSupport.h"
#include "tests/common/PollingWait.h"
#include "tests/common/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace {

class Pooler : public ::testing::Test {
protected:
    QTemporaryDir dir{QDir::tempPath() + u"/ostravel-pl-XXXXXX"_qs};
    Server cluster;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        cluster = Server{dir.path(), false};
        Devdb(u"start"_qs, dir.path());
        // Fewer slots than workstations: 20, of which 3 are kept for superusers.
        ServerSql(cluster, u"alter system set max_connections = 20"_qs);
        Devdb(u"stop"_qs, dir.path());
        Devdb(u"start"_qs, dir.path());
        ASSERT_EQ(ServerSql(cluster, u"show max_connections"_qs), u"20"_qs);
        qputenv("POOLER_POOL_SIZE", "10");
        Devdb(u"pooler"_qs, dir.path());
        // 200 workstations log in at once on one machine: on a loaded one a login through the
        // pooler can take longer than the 10 s default limit, and the registration is then
        // (rightly) refused. The limit here is the pooler's own for a client's login.
        QFile settings(dir.filePath(u"connection.ini"_qs));
        ASSERT_TRUE(settings.open(QIODevice::Append));
        settings.write("login_timeout=60\n");
        settings.close();
        ServerSql(cluster, u"insert into ostravel.cela (numcela, capacidade, ehespecial, "
                           "rgresponsavel, numlocaliz) values (900, 100000, 'N', '4815162', 1)"_qs);
        setenv("ODBCSYSINI", dir.path().toUtf8().constData(), 1);
        setenv("OSTRAVEL_CONFIG", dir.filePath(u"connection.ini"_qs).toUtf8().constData(), 1);
    }
    void TearDown() override {
        QString out;
        RunProgram(QStringLiteral(OSTRAVEL_DEVDB), {u"stop"_qs, dir.path()}, &out);
    }

    // n workstations at once, through the data source in odbcIni, each registering `each`
    // locations and inmates in turn (keys from firstKey on).
    std::vector<std::unique_ptr<Worker>> RegisterAtOnce(const QString& odbcIni, int n, int each,
                                                        int firstKey) {
        setenv("ODBCINI", odbcIni.toUtf8().constData(), 1);
        std::vector<std::unique_ptr<Worker>> workers;
        for (int k = 0; k < n; ++k)
            workers.push_back(std::make_unique<Worker>(
                QStringList{QString::number(firstKey + k), u"900"_qs, QString::number(each)}));
        for (auto& w : workers)
            w->Go();
        for (auto& w : workers)
            EXPECT_TRUE(w->Finish()) << w->ending;
        return workers;
    }
};

QString ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST_F(Pooler, TwoHundredWorkstationsAtOnceAreAllStoredOnceAndLinkedToTheirOwnRecords) {
    // The pooler holds the login's SCRAM verifier, never its password.
    const QString password = QSettings(dir.filePath(u"connection.ini"_qs), QSettings::IniFormat)
                                 .value("database/password")
                                 .toString();
    ASSERT_EQ(password.size(), 7);
    const QString authFile = ReadAll(dir.filePath(u"pooler/userlist.txt"_qs));
    EXPECT_TRUE(authFile.contains(u"\"SCRAM-SHA-256$4096:"_qs)) << authFile.toStdString();
    for (const QString& file : QDir(dir.filePath(u"pooler"_qs)).entryList(QDir::Files))
        EXPECT_FALSE(ReadAll(dir.filePath(u"pooler/"_qs + file)).contains(password))
            << file.toStdString();

    const auto workers = RegisterAtOnce(dir.filePath(u"pooler/odbc.ini"_qs), 200, 8, 1000);
    QStringList failures;
    int stored = 0;
    for (const auto& w : workers) {
        failures += w->failures;
        stored += static_cast<int>(w->storedLocations.size() + w->storedInmates.size());
    }
    EXPECT_EQ(failures, QStringList()); // no "too many clients", nothing refused
    EXPECT_EQ(stored, 200 * 8);
    EXPECT_EQ(CheckStored(cluster, workers, true), QStringList());
}

// With the values written into the statements' text (UseServerSidePrepare = 0, which a data
// source for a pooler set before every call went as one unnamed statement), no registration is
// stored twice or linked to another workstation's record either.
TEST_F(Pooler, WithTheValuesInTheStatementsTextNothingIsLinkedWrongly) {
    QString ini;
    {
        QFile f(dir.filePath(u"pooler/odbc.ini"_qs));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ini = QString::fromUtf8(f.readAll());
    }
    ASSERT_TRUE(ini.contains(u"UseServerSidePrepare = 1"_qs));
    ini.replace(u"UseServerSidePrepare = 1"_qs, u"UseServerSidePrepare = 0"_qs);
    const QString inText = dir.filePath(u"in-text.ini"_qs);
    {
        QFile f(inText);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ini.toUtf8());
    }
    const auto workers = RegisterAtOnce(inText, 16, 20, 1000);
    EXPECT_EQ(CheckStored(cluster, workers, false), QStringList());
    EXPECT_EQ(ServerSql(cluster,
                        u"select count(*) from ostravel.ficha_psico f where not exists "
                        "(select 1 from ostravel.detento d where d.idficha = f.idficha)"_qs),
              u"0"_qs);
}

// psql as the programs' login through the pooler (its password in a file of this test's own),
// running `sql`; started, not waited for.
class LoginSessions {
public:
    explicit LoginSessions(const QString& dir) : dir_(dir) {
        const QSettings app(dir + u"/connection.ini"_qs, QSettings::IniFormat);
        user_ = app.value("database/user").toString();
        QFile f(tmp_.filePath(u"pgpass"_qs));
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the password file");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        f.write((u"*:*:*:"_qs + user_ + u':' + app.value("database/password").toString() + u'\n')
                    .toUtf8());
    }
    QProcess& Start(const QStringList& sql) {
        auto& p = sessions.emplace_back(std::make_unique<QProcess>());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"PGPASSFILE"_qs, tmp_.filePath(u"pgpass"_qs));
        p->setProcessEnvironment(env);
        QStringList args{u"-X"_qs, u"-q"_qs,
                         u"-A"_qs, u"-t"_qs,
                         u"-v"_qs, u"ON_ERROR_STOP=1"_qs,
                         u"-h"_qs, u"127.0.0.1"_qs,
                         u"-p"_qs, ReadAll(dir_ + u"/pooler/port"_qs).trimmed(),
                         u"-U"_qs, user_,
                         u"-d"_qs, u"ostravel"_qs};
        for (const QString& statement : sql)
            args << u"-c"_qs << statement;
        p->start(u"psql"_qs, args);
        return *p;
    }
    std::vector<std::unique_ptr<QProcess>> sessions;

private:
    QString dir_, user_;
    QTemporaryDir tmp_;
};

// A login's own SET outside a transaction stays on the server connection that ran it; the pooler
// resets that connection before another client gets it. 20 sessions of the login leave
// default_transaction_read_only on behind them, and the registrations that follow are all stored.
TEST_F(Pooler, WhatOneClientSetsOnAServerConnectionIsResetBeforeTheNextClient) {
    LoginSessions login(dir.path());
    std::vector<std::unique_ptr<QProcess>>& sessions = login.sessions;
    for (int k = 0; k < 20; ++k)
        login.Start({u"set default_transaction_read_only = on"_qs, u"select pg_sleep(0.2)"_qs});
    for (auto& p : sessions) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    const auto workers = RegisterAtOnce(dir.filePath(u"pooler/odbc.ini"_qs), 10, 4, 3000);
    QStringList failures;
    for (const auto& w : workers)
        failures += w->failures;
    EXPECT_EQ(failures, QStringList()); // no 25006 "read-only transaction"
    EXPECT_EQ(CheckStored(cluster, workers, false), QStringList());
}

// A user's password leaves the workstation only as its bcrypt hash. Through the pooler, after one
// registration and one refused
// as a duplicate, neither the server's activity nor its log holds the password, even with the
// login's own settings lifting the limits on what a failing statement logs (settings that a login
// may change for itself).
TEST_F(Pooler, AUsersPasswordReachesNeitherTheServersActivityNorItsLog) {
    const QString app = QSettings(dir.filePath(u"connection.ini"_qs), QSettings::IniFormat)
                            .value("database/user")
                            .toString();
    ServerSql(
        cluster,
        u"alter role \"%1\" in database ostravel set log_parameter_max_length_on_error = -1; "
        "alter role \"%1\" in database ostravel set log_min_error_statement = error"_qs.arg(app));
    setenv("ODBCINI", dir.filePath(u"pooler/odbc.ini"_qs).toUtf8().constData(), 1);
    const QString login = u"espia02"_qs, password = u"Pw#2024x"_qs;
    const QString hex = QString::fromLatin1(password.toUtf8().toHex());
    {
        Tdmbd2 m(nullptr, false);
        m.spCadLogin->Param(0).SetAsString(login);
        m.spCadLogin->Param(1).SetAsString(u"Espia Dois"_qs);
        m.spCadLogin->Param(2).SetAsString(password);
        m.spCadLogin->ExecProc();
        try {
            m.spCadLogin->ExecProc();
            ADD_FAILURE() << "a duplicate login was stored";
        } catch (const EDBEngineError& e) {
            EXPECT_EQ(e.SqlState(), u"23505"_qs) << e.Message().toStdString();
        }
        EXPECT_EQ(m.spCadLogin->Param(2).GetValue(), TParam::Value(password)); // as assigned
    }
    // The hash arrived as the workstation made it (bcrypt under $2a$, cost 12); the password itself
    // is nowhere, looked for by its bytes so that this query's own text does not hold it.
    EXPECT_EQ(
        ServerSql(cluster, u"select senha_hash ~ '^\\$2a\\$12\\$.{53}$' from ostravel.usuario "
                           "where login = '%1'"_qs.arg(login)),
        u"t"_qs);
    EXPECT_EQ(
        ServerSql(cluster,
                  u"select count(*) from pg_stat_activity where pid <> pg_backend_pid() "
                  "and strpos(query, convert_from(decode('%1', 'hex'), 'UTF8')) > 0"_qs.arg(hex)),
        u"0"_qs);
    const QString log = ReadAll(dir.filePath(u"server.log"_qs));
    EXPECT_TRUE(log.contains(u"Já existe um usuário com o login 'espia02'"_qs))
        << "the refusal was logged";
    EXPECT_FALSE(log.contains(password));
    for (const QString& file : QDir(dir.filePath(u"pooler"_qs)).entryList(QDir::Files))
        EXPECT_FALSE(ReadAll(dir.filePath(u"pooler/"_qs + file)).contains(password))
            << file.toStdString();
}

// What another session of the same login reads in pg_stat_activity while a user's registration
// goes through the pooler on the forms' road and is held in the server at its insert: the call
// as the driver sent it, its values as parameters ($1, ...), so neither the user's hash (an
// offline target for an eight-character password) nor the registration's id, nor the login
// being registered.
TEST_F(Pooler, ARegistrationsHashAndIdAreNotSeenByTheLoginsOtherSessions) {
    ServerSql(cluster,
              u"create table ostravel.teste_solta (x integer); "
              "create function ostravel.teste_segura() returns trigger language plpgsql security "
              "definer as $$ "
              "begin while not exists (select 1 from ostravel.teste_solta) loop "
              "perform pg_sleep(0.02); end loop; return new; end $$; "
              "create trigger teste_segura before insert on ostravel.usuario for each row "
              "execute function ostravel.teste_segura()"_qs);
    setenv("ODBCINI", dir.filePath(u"pooler/odbc.ini"_qs).toUtf8().constData(), 1);
    LoginSessions login(dir.path());
    const QString user = u"espia03"_qs;
    QString id, seen;
    const auto spy = [&] {
        if (!seen.isEmpty())
            return false;
        QProcess& p = login.Start({u"select coalesce(string_agg(query, ' | '), '') from "
                                   "pg_stat_activity where usename = current_user "
                                   "and pid <> pg_backend_pid()"_qs});
        EXPECT_TRUE(p.waitForFinished(60000));
        const QString queries = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        if (!queries.contains(u"splogin"_qs, Qt::CaseInsensitive))
            return false; // not yet at the insert
        seen = queries;
        ServerSql(cluster, u"insert into ostravel.teste_solta values (1)"_qs);
        return false;
    };
    {
        Tdmbd2 m(nullptr, false);
        m.spCadLogin->Param(0).SetAsString(user);
        m.spCadLogin->Param(1).SetAsString(u"Espia Três"_qs);
        m.spCadLogin->Param(2).SetAsString(u"Pw#2025y"_qs);
        EXPECT_NO_THROW(registration::Run(*m.dm, {m.spCadLogin}, PollingWait(spy), &id));
    }
    const QString hash = ServerSql(
        cluster, u"select senha_hash from ostravel.usuario where login = '%1'"_qs.arg(user));
    ASSERT_TRUE(hash.startsWith(u"$2a$12$"_qs)) << hash.toStdString();
    ASSERT_FALSE(seen.isEmpty()) << "the registration was never seen at its insert";
    EXPECT_FALSE(seen.contains(hash.mid(7))) << seen.toStdString(); // the salt and the hash
    for (const char* prefix : {"$2a$", "$2b$"})
        EXPECT_FALSE(seen.contains(QLatin1String(prefix))) << seen.toStdString();
    EXPECT_FALSE(seen.contains(id)) << seen.toStdString();
    EXPECT_FALSE(seen.contains(user)) << seen.toStdString();
}

} // namespace
