// The fronts (devdb front: two pairs of PgBouncer in front of HAProxy on Patroni's REST check)
// of a Patroni cluster of this test's own, with the data source listing both: workstations
// registering through the data module go on through a switchover, a kill -9 of the leader's
// postmaster and the loss of the first front, and every registration reported stored is on the
// leader exactly once afterwards. The window of each event (from the event until every
// workstation has stored again) is printed, not asserted.
#include "tests/cluster/ClusterSupport.h"
#include "tests/common/QtPrinters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

QString ReadFirstLine(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readLine()).trimmed() : QString();
}

class Front : public ::testing::Test {
protected:
    // Short: the sockets' paths must fit 107 bytes.
    QTemporaryDir dir{QDir::tempPath() + u"/ostravel-fr-XXXXXX"_qs};
    std::vector<std::unique_ptr<Worker>> workers;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Devdb(u"start"_qs, dir.path());
        Devdb(u"patroni"_qs, dir.path());
        Devdb(u"front"_qs, dir.path());
        setenv("ODBCINI", dir.filePath(u"front/odbc.ini"_qs).toUtf8().constData(), 1);
        setenv("ODBCSYSINI", dir.path().toUtf8().constData(), 1);
        setenv("OSTRAVEL_CONFIG", dir.filePath(u"connection.ini"_qs).toUtf8().constData(), 1);
    }
    void TearDown() override {
        workers.clear(); // ends any still running
        QString out;
        RunProgram(QStringLiteral(OSTRAVEL_DEVDB), {u"stop"_qs, dir.path()}, &out);
    }

    // patronictl on member 1's configuration; throws when it fails.
    QString Patronictl(const QStringList& args) {
        QString out;
        if (RunProgram(u"patronictl"_qs,
                       QStringList{u"-c"_qs, dir.filePath(u"patroni/m1.yml"_qs)} + args, &out) != 0)
            throw std::runtime_error(("patronictl " + args.join(u' ') + ": " + out).toStdString());
        return out;
    }

    struct Roles {
        QString leader;   // "" while there is none
        QString sync;     // the synchronous standby, "" while there is none
        int replicas = 0; // the others that run
    };
    Roles Members() {
        QString out;
        RunProgram(u"patronictl"_qs,
                   {u"-c"_qs, dir.filePath(u"patroni/m1.yml"_qs), u"list"_qs, u"-f"_qs, u"json"_qs},
                   &out);
        Roles r;
        for (const auto& m : QJsonDocument::fromJson(out.toUtf8()).array()) {
            const QJsonObject o = m.toObject();
            if (o[u"State"_qs] != u"running"_qs && o[u"State"_qs] != u"streaming"_qs)
                continue;
            if (o[u"Role"_qs] == u"Leader"_qs) {
                r.leader = o[u"Member"_qs].toString();
                continue;
            }
            if (o[u"Role"_qs] == u"Sync Standby"_qs)
                r.sync = o[u"Member"_qs].toString();
            ++r.replicas;
        }
        return r;
    }

    // Waits (at most 2 minutes) until a leader runs with both other members replicating, one of
    // them synchronous.
    Roles Settled() {
        Roles r;
        for (int i = 0; i < 1200; ++i) {
            r = Members();
            if (!r.leader.isEmpty() && !r.sync.isEmpty() && r.replicas == 2)
                return r;
            QThread::msleep(100);
        }
        return {};
    }

    // A member's server: m1 is the devdb cluster itself.
    Server Member(const QString& name) {
        return name == u"m1"_qs ? Server{dir.path(), false}
                                : Server{dir.path(), false, u"patroni/"_qs + name};
    }

    int Stored() {
        int n = 0;
        for (auto& w : workers)
            n += w->Stored();
        return n;
    }

    // Runs `event` while every workstation registers; returns the seconds from the event until
    // every workstation has stored again (-1 when one has not within 2 minutes).
    double Window(const char* what, const std::function<void()>& event) {
        std::vector<int> before;
        std::vector<qsizetype> failedBefore;
        for (auto& w : workers) {
            before.push_back(w->Stored());
            failedBefore.push_back(w->failures.size());
        }
        QElapsedTimer clock;
        clock.start();
        event();
        double seconds = -1;
        while (clock.elapsed() < 120000) {
            bool all = true;
            for (size_t i = 0; i < workers.size(); ++i)
                all = workers[i]->Stored() > before[i] && all;
            if (all) {
                seconds = clock.elapsed() / 1000.0;
                break;
            }
        }
        // The failures meanwhile, by kind: the SQLSTATE and the message's start.
        qsizetype failed = 0;
        QSet<QString> kinds;
        for (size_t i = 0; i < workers.size(); ++i) {
            const QStringList since = workers[i]->failures.mid(failedBefore[i]);
            failed += since.size();
            for (const QString& f : since)
                kinds.insert(f.left(70));
        }
        std::printf("window after %s: %.1f s, %lld registrations failed meanwhile (%s)\n", what,
                    seconds, static_cast<long long>(failed),
                    QStringList(kinds.begin(), kinds.end()).join(u" / "_qs).toUtf8().constData());
        std::fflush(stdout);
        return seconds;
    }
};

TEST_F(Front, RegistrationsThroughTheFrontsSurviveFailoversAndTheLossOfAFront) {
    const Roles start = Settled();
    ASSERT_EQ(start.leader, u"m1"_qs);
    ServerSql(Member(u"m1"_qs),
              u"insert into ostravel.cela (numcela, capacidade, ehespecial, "
              "rgresponsavel, numlocaliz) values (900, 100000, 'N', '4815162', 1)"_qs);

    const QString stopFile = dir.filePath(u"stop"_qs);
    for (int k = 1; k <= 4; ++k)
        workers.push_back(std::make_unique<Worker>(
            QStringList{QString::number(k * 100), u"900"_qs, stopFile, u"10"_qs}));
    for (auto& w : workers)
        w->Go();
    for (int i = 0; i < 600 && Stored() < 40; ++i)
        QThread::msleep(100);
    ASSERT_GE(Stored(), 40);

    // In synchronous mode Patroni switches over to the synchronous standby alone.
    EXPECT_GE(Window("a switchover",
                     [&] {
                         Patronictl({u"switchover"_qs, u"--leader"_qs, start.leader,
                                     u"--candidate"_qs, start.sync, u"--force"_qs});
                     }),
              0);
    const Roles switched = Settled();
    ASSERT_EQ(switched.leader, start.sync);

    EXPECT_GE(Window("a kill -9 of the leader's postmaster",
                     [&] {
                         const pid_t pid = ReadFirstLine(Member(switched.leader).Home() +
                                                         u"/data/postmaster.pid"_qs)
                                               .toInt();
                         ASSERT_GT(pid, 0);
                         ::kill(pid, SIGKILL);
                     }),
              0);
    const QString after = Settled().leader;
    ASSERT_FALSE(after.isEmpty());

    // The first front's machine is gone: both of its programs end at once.
    EXPECT_GE(Window("the loss of the first front",
                     [&] {
                         for (const char* pid : {"front/1/pgbouncer.pid", "front/1/haproxy.pid"})
                             ::kill(ReadFirstLine(dir.filePath(QString::fromLatin1(pid))).toInt(),
                                    SIGKILL);
                     }),
              0);

    ASSERT_EQ(Settled().leader, after);
    QFile(stopFile).open(QIODevice::WriteOnly);
    for (auto& w : workers)
        EXPECT_TRUE(w->Finish()) << w->ending;
    const Server leader = Member(after);
    EXPECT_EQ(ServerSql(leader, u"select pg_is_in_recovery()"_qs), u"f"_qs);
    EXPECT_EQ(CheckStored(leader, workers, false), QStringList());
    std::printf("%d registrations reported stored, all stored once\n", Stored());

    // devdb stop ends the fronts with the rest.
    const qint64 pgbouncer = ReadFirstLine(dir.filePath(u"front/2/pgbouncer.pid"_qs)).toLongLong();
    const qint64 haproxy = ReadFirstLine(dir.filePath(u"front/2/haproxy.pid"_qs)).toLongLong();
    ASSERT_GT(pgbouncer, 0);
    ASSERT_GT(haproxy, 0);
    Devdb(u"stop"_qs, dir.path());
    EXPECT_NE(::kill(static_cast<pid_t>(pgbouncer), 0), 0) << "PgBouncer still runs";
    EXPECT_NE(::kill(static_cast<pid_t>(haproxy), 0), 0) << "HAProxy still runs";
}

} // namespace
