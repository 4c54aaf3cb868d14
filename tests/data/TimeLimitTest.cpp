// Every wait on the server has an end: a server that accepts connections and never answers, and
// a statement that stalls on the server, both end in an engine error within the configured limit
// (1-2 s here), store nothing, and the next use works once the server answers again. On servers
// of this test's own (a paused postmaster, a socket that never replies), never the shared one.
#include "data/uDM.h"
#include "tests/common/AdminDb.h"
#include "tests/common/OwnCluster.h"
#include "tests/common/QtPrinters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void Register(Tdmbd2& m, int number, const QString& name) {
    m.spCadLocaliz->Param(0).SetAsInteger(number);
    m.spCadLocaliz->Param(1).SetAsString(name);
    m.spCadLocaliz->ExecProc();
}

int StoredLocations(int number) {
    return AdminScalar(
               u"select count(*) from ostravel.localizacao where numlocaliz = ?::integer"_qs,
               {QString::number(number)})
        .toInt();
}

// Runs work, which must fail with an engine error of the given SQLSTATE; prints how long the
// wait was (a figure for the reader, not a check).
void ExpectEngineError(const char* what, const QString& sqlState,
                       const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    try {
        work();
        ADD_FAILURE() << what << ": no error";
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.SqlState(), sqlState) << what << ": " << e.Message().toStdString();
    }
    std::printf("%s: the error came after %lld ms\n", what,
                static_cast<long long>(clock.elapsed()));
}

class TimeLimits : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        cluster = new OwnCluster();
        cluster->UseInThisProcess(u"login_timeout=2\nstatement_timeout=1"_qs);
    }
    static void TearDownTestSuite() {
        delete cluster;
        cluster = nullptr;
    }
    static OwnCluster* cluster;
};
OwnCluster* TimeLimits::cluster = nullptr;

TEST_F(TimeLimits, AServerThatAcceptsButNeverAnswersEndsTheConnectAndTheNextUseWorks) {
    Tdmbd2 m;
    const int number = UniqueNumber();
    cluster->Pause();
    ExpectEngineError("paused server, registration (login_timeout=2)", u"08001"_qs,
                      [&] { Register(m, number, u"Ala em pausa"_qs); });
    ExpectEngineError("paused server, lookup (login_timeout=2)", u"08001"_qs,
                      [&] { m.qinsereLocaliz->ReadFirstColumn(); });
    EXPECT_FALSE(m.dm->Connected());
    cluster->Resume();
    EXPECT_EQ(StoredLocations(number), 0);
    Register(m, number, u"Ala em pausa"_qs);
    EXPECT_EQ(StoredLocations(number), 1);
    EXPECT_TRUE(m.qinsereLocaliz->ReadFirstColumn().contains(QString::number(number)));
}

TEST_F(TimeLimits, AStalledStatementIsCancelledByTheServerAndNothingIsStored) {
    const int number = UniqueNumber();
    const QString trigger = u"stall_%1"_qs.arg(number);
    // Test-only: the insert of this one location waits a minute.
    AdminExec(u"create function ostravel.%1() returns trigger language plpgsql as $$ begin "
              u"if new.numlocaliz = %2 then perform pg_sleep(60); end if; return new; end $$"_qs
                  .arg(trigger)
                  .arg(number));
    AdminExec(u"create trigger %1 before insert on ostravel.localizacao for each row "
              u"execute function ostravel.%1()"_qs.arg(trigger));
    Tdmbd2 m;
    ExpectEngineError("stalled statement (statement_timeout=1)", u"57014"_qs,
                      [&] { Register(m, number, u"Ala lenta"_qs); });
    EXPECT_FALSE(m.dm->Connected());
    EXPECT_EQ(StoredLocations(number), 0);
    // The server no longer runs it: cancelled, not left behind.
    EXPECT_EQ(AdminScalar(u"select count(*) from pg_stat_activity where usename = ? and "
                          u"state = 'active' and query ilike '%spcadlocalizacao%'"_qs,
                          {AppUserName()}),
              u"0"_qs);
    AdminExec(u"drop trigger %1 on ostravel.localizacao"_qs.arg(trigger));
    Register(m, number, u"Ala lenta"_qs);
    EXPECT_EQ(StoredLocations(number), 1);
}

// As the inmate's two calls: the first is stored inside the transaction, the second stalls; at
// the limit the whole transaction is rolled back, and the same two calls later store both.
TEST_F(TimeLimits, AStatementStalledInsideATransactionRollsBackTheWholeTransaction) {
    const int first = UniqueNumber(), second = UniqueNumber();
    const QString trigger = u"stall_%1"_qs.arg(second);
    AdminExec(u"create function ostravel.%1() returns trigger language plpgsql as $$ begin "
              u"if new.numlocaliz = %2 then perform pg_sleep(60); end if; return new; end $$"_qs
                  .arg(trigger)
                  .arg(second));
    AdminExec(u"create trigger %1 before insert on ostravel.localizacao for each row "
              u"execute function ostravel.%1()"_qs.arg(trigger));
    Tdmbd2 m;
    const auto both = [&] {
        engine::TransactionGuard t(*m.dm);
        Register(m, first, u"Primeira"_qs);
        Register(m, second, u"Segunda"_qs);
        t.Commit();
    };
    ExpectEngineError("stalled second call of a transaction (statement_timeout=1)", u"57014"_qs,
                      both);
    EXPECT_FALSE(m.dm->InTransaction());
    EXPECT_FALSE(m.dm->Connected());
    EXPECT_EQ(StoredLocations(first), 0);
    EXPECT_EQ(StoredLocations(second), 0);
    AdminExec(u"drop trigger %1 on ostravel.localizacao"_qs.arg(trigger));
    both();
    EXPECT_EQ(StoredLocations(first), 1);
    EXPECT_EQ(StoredLocations(second), 1);
}

TEST_F(TimeLimits, TheServerRunsEveryStatementUnderTheLimitOfTheSettings) {
    const QString settings = qEnvironmentVariable("OSTRAVEL_CONFIG");
    QFile f(settings);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString base =
        QString::fromUtf8(f.readAll())
            .remove(QRegularExpression(u"(?m)^(login|statement)_timeout=.*\\n?"_qs));
    f.close();
    struct Case {
        const char* lines;
        const char* shown; // as the server shows its statement_timeout
    } cases[] = {{"", "30s"}, {"statement_timeout=7\n", "7s"}, {"statement_timeout=3600\n", "1h"}};
    // A role setting of the login's (any login may set its own) does not lift the limit.
    const QString role = AppUserName();
    AdminExec(u"alter role \"%1\" in database ostravel set statement_timeout = 0"_qs.arg(role));
    for (const Case& c : cases) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((base + QString::fromLatin1(c.lines)).toUtf8());
        f.close();
        Tdmbd2 m;
        TQuery show(nullptr, u"qShow"_qs);
        show.Database = m.dm;
        show.SQL = QStringList{u"show statement_timeout"_qs};
        EXPECT_EQ(show.ReadFirstColumn(), QStringList{QString::fromLatin1(c.shown)}) << c.lines;
    }
    AdminExec(u"alter role \"%1\" in database ostravel reset statement_timeout"_qs.arg(role));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write((base + u"login_timeout=2\nstatement_timeout=1\n"_qs).toUtf8());
}

// A listening socket on loopback that nobody reads: the kernel completes the handshake and the
// client waits for an answer that never comes.
struct MuteSocket {
    int fd = -1;
    int port = 0;
    MuteSocket() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            listen(fd, 16) == 0 && getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
            port = ntohs(a.sin_port);
    }
    ~MuteSocket() {
        if (fd >= 0)
            close(fd);
    }
    bool Reached() const { // a connection waits to be accepted
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 0) == 1;
    }
};

// No cluster needed: the data source is the shared one's with the mute socket's port.
TEST(MuteServer, TheConnectEndsWithinTheLoginLimit) {
    MuteSocket mute;
    ASSERT_NE(mute.port, 0);
    QTemporaryDir dir;
    QFile source(qEnvironmentVariable("ODBCINI"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << "no data source file of the test cluster";
    QString ini = QString::fromUtf8(source.readAll());
    ini.replace(QRegularExpression(u"(?m)^Port = .*$"_qs), u"Port = %1"_qs.arg(mute.port));
    // A data source that names its servers in pqopt with a connect_timeout of its own.
    const QString driver = QRegularExpression(u"(?m)^Driver = .*$"_qs).match(ini).captured(0);
    ini += u"\n[mute_pqopt]\n%1\nDatabase = ostravel\n"
           u"pqopt = host=127.0.0.1 port=%2 connect_timeout=3\n"_qs.arg(driver)
               .arg(mute.port);
    QFile odbc(dir.filePath(u"odbc.ini"_qs));
    ASSERT_TRUE(odbc.open(QIODevice::WriteOnly));
    odbc.write(ini.toUtf8());
    odbc.close();
    QFile settings(dir.filePath(u"connection.ini"_qs));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    settings.write("[database]\nuser=ulmar42\npassword=abcdefg\nlogin_timeout=1\n");
    settings.close();
    setenv("ODBCINI", qPrintable(odbc.fileName()), 1);
    setenv("OSTRAVEL_CONFIG", qPrintable(settings.fileName()), 1);

    Tdmbd2 m;
    ExpectEngineError("mute socket, registration (login_timeout=1)", u"08001"_qs,
                      [&] { Register(m, UniqueNumber(), u"Ala muda"_qs); });
    ExpectEngineError("mute socket, lookup (login_timeout=1)", u"08001"_qs,
                      [&] { m.qinsereCela->ReadFirstColumn(); });
    EXPECT_FALSE(m.dm->Connected());
    EXPECT_TRUE(mute.Reached()) << "the driver never reached the socket";

    // There the data source's own limit applies, and ours does not make the driver refuse it.
    TDatabase own(nullptr, u"own"_qs);
    own.AliasName = u"mute_pqopt"_qs;
    own.Params = {u"USER NAME=ulmar42"_qs, u"PASSWORD=abcdefg"_qs};
    own.LoginTimeout = 1;
    ExpectEngineError("mute socket, pqopt connect_timeout=3", u"08001"_qs, [&] { own.Open(); });
    try {
        own.Open();
    } catch (const EDBEngineError& e) {
        EXPECT_TRUE(e.Message().contains(u"timeout expired"_qs)) << e.Message().toStdString();
    }
}

} // namespace
