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

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// TCP connections to 127.0.0.1:port that send nothing, closed when it goes.
class IdleConnections {
public:
    ~IdleConnections() {
        for (int fd : fds)
            ::close(fd);
    }
    // Opens one more; its error text when it cannot.
    QString Open(int port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        fds.push_back(fd);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    // How many the other end has closed (end of file or reset, after what it sent), waiting up to
    // waitMs for each read; what the first one received before its end goes to *said.
    int ClosedByPeer(int waitMs, QByteArray* said) const {
        int closed = 0;
        for (int fd : fds) {
            QByteArray received;
            char buffer[512];
            pollfd p{fd, POLLIN, 0};
            ssize_t n = 1;
            while (n > 0 && ::poll(&p, 1, waitMs) == 1)
                if ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
                    received.append(buffer, n);
            if (n <= 0)
                ++closed;
            if (said->isEmpty())
                *said = received;
        }
        return closed;
    }
    std::vector<int> fds;
};

int OpenFiles(const QString& pid) {
    return static_cast<int>(QDir(u"/proc/"_qs + pid + u"/fd"_qs)
                                .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                                .size());
}

// The pooler in front of the cluster, closing a client that has not logged in after 5 minutes
// instead of 15 s: the connections opened below stay open while the machine is slow to open them.
class PoolerSlowToClose : public Pooler {
protected:
    void SetUp() override {
        qputenv("POOLER_LOGIN_TIMEOUT", "300");
        Pooler::SetUp();
        qunsetenv("POOLER_LOGIN_TIMEOUT");
    }
};

// 1,100 TCP connections to the pooler that send nothing (opening one needs no password): the
// pooler takes them all and a workstation registers through it all the same. With the soft limit
// of 1024 open files that a service starts with, it refused every new client ("accept() failed:
// Too many open files") and the registration failed.
TEST_F(PoolerSlowToClose, ElevenHundredConnectionsThatSendNothingLeaveRoomForARegistration) {
    constexpr int kIdle = 1100;
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    ASSERT_GE(files.rlim_max, rlim_t{kIdle + 200}) << "this test opens " << kIdle << " sockets";
    files.rlim_cur = std::max<rlim_t>(files.rlim_cur, kIdle + 200);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);

    const int port = ReadAll(dir.filePath(u"pooler/port"_qs)).trimmed().toInt();
    const QString pid = ReadAll(dir.filePath(u"pooler/pgbouncer.pid"_qs)).trimmed();
    const int before = OpenFiles(pid);
    IdleConnections idle;
    // A hundred at a time, fewer than its listen queue holds (128), each hundred accepted (an
    // open file of the pooler each, a minute at most waited for) before the next: a connection
    // dropped from a full queue would wait in the kernel, not in the pooler.
    while (static_cast<int>(idle.fds.size()) < kIdle) {
        for (int k = 0; k < 100; ++k)
            ASSERT_EQ(idle.Open(port), QString()) << "connection " << idle.fds.size();
        const int expected = before + static_cast<int>(idle.fds.size());
        for (int tries = 0; tries < 600 && OpenFiles(pid) < expected; ++tries)
            usleep(100000);
        ASSERT_GE(OpenFiles(pid), expected) << "accepted of " << idle.fds.size();
    }

    const auto workers = RegisterAtOnce(dir.filePath(u"pooler/odbc.ini"_qs), 1, 2, 4000);
    EXPECT_EQ(workers[0]->failures, QStringList());
    EXPECT_EQ(workers[0]->storedLocations, QSet<QString>{u"4000000"_qs});
    EXPECT_EQ(ServerSql(cluster,
                        u"select count(*) from ostravel.localizacao where numlocaliz = 4000000"_qs),
              u"1"_qs);
    EXPECT_EQ(CheckStored(cluster, workers, true), QStringList());
    EXPECT_FALSE(
        ReadAll(dir.filePath(u"pooler/pgbouncer.log"_qs)).contains(u"Too many open files"_qs));
    EXPECT_GE(OpenFiles(pid), before + kIdle); // still held while it registered
}

// A connection that sends nothing is closed by the pooler after its client_login_timeout (15 s),
// which says so; a minute at most is waited for each read.
TEST_F(Pooler, ConnectionsThatSendNothingAreClosedAfterTheLoginTimeout) {
    const int port = ReadAll(dir.filePath(u"pooler/port"_qs)).trimmed().toInt();
    IdleConnections idle;
    for (int k = 0; k < 5; ++k)
        ASSERT_EQ(idle.Open(port), QString());
    QByteArray said;
    EXPECT_EQ(idle.ClosedByPeer(60000, &said), 5);
    EXPECT_TRUE(said.contains("client_login_timeout")) << said.toStdString();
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
