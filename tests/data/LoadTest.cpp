// Load held: 20 client processes register through the data module at once, 100 of each kind
// each (locations, sectors, cells, users, inmates with their records), with duplicates of their
// own and groups of 4 racing on the same keys. Afterwards the server holds exactly the attempts
// that were confirmed, each once, none that was refused, every record linked to its own inmate,
// and no refusal other than the duplicate one (no deadlock). Once more on a durable cluster whose
// server is killed twice (SIGKILL of the postmaster) and started again: nothing confirmed is
// lost; an attempt cut off by the crash may be stored though refused (in doubt, counted apart).
#include "tests/common/AdminDb.h"
#include "tests/common/OwnCluster.h"
#include "tests/common/QtPrinters.h"

#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kGroups = 5, kPerGroup = 4;

struct Report {
    bool ok = false;
    QString kind, key, tag, state, message;
};

// Lost connection (08S01, or HY000 when psqlODBC notices it while preparing), refused connect,
// a server starting up (57P03).
bool ServerAway(const QString& state) {
    return state.startsWith(u"08"_qs) || state.startsWith(u"57P"_qs) || state == u"HY000"_qs;
}

// What the server holds of the clients' keys: "kind key" -> tag.
QMap<QString, QString> StoredTags() {
    QMap<QString, QString> stored;
    const auto add = [&](const char* kind, const QString& sql) {
        for (const QStringList& row : AdminQuery(sql))
            stored.insert(QLatin1String(kind) + u' ' + row.value(0), row.value(1));
    };
    add("location", u"select (numlocaliz - 100000)::text, nome from ostravel.localizacao "
                    u"where numlocaliz >= 100000"_qs);
    add("sector", u"select (numsetor - 100000)::text, nome from ostravel.setor "
                  u"where numsetor >= 100000"_qs);
    add("cell", u"select (numcela - 100000)::text, format('c%s' || 'a%s', capacidade / 100000, "
                u"capacidade % 100000) from ostravel.cela where numcela >= 100000"_qs);
    add("user", u"select login, nome from ostravel.usuario where login like 'u%\\_%'"_qs);
    add("inmate", u"select rg, nome from ostravel.detento where rg like 'I%'"_qs);
    return stored;
}

struct Outcome {
    int accepted = 0, refused = 0, inDoubt = 0;
    QStringList faults;
};

// Every client's reports against what the server holds.
Outcome Check(const std::vector<Report>& reports, bool crashes) {
    Outcome o;
    const QMap<QString, QString> stored = StoredTags();
    QMap<QString, int> reportedStored; // "kind key tag" of every attempt that may be stored
    for (const Report& r : reports) {
        const QString slot = r.kind + u' ' + r.key;
        const bool isStored = stored.value(slot) == r.tag;
        if (r.ok) {
            ++o.accepted;
            if (!isStored)
                o.faults << u"confirmed but not stored: "_qs + slot + u' ' + r.tag;
        } else {
            ++o.refused;
            const bool expected = r.state == u"23505"_qs || (crashes && ServerAway(r.state));
            if (!expected)
                o.faults << u"refused with "_qs + r.state + u": "_qs + slot + u' ' + r.tag +
                                u": "_qs + r.message;
            if (isStored) {
                if (crashes && ServerAway(r.state))
                    ++o.inDoubt;
                else
                    o.faults << u"refused but stored: "_qs + slot + u' ' + r.tag;
            }
        }
        if (r.ok || ServerAway(r.state))
            reportedStored[slot + u' ' + r.tag] = 1;
    }
    for (auto it = stored.begin(); it != stored.end(); ++it)
        if (!reportedStored.contains(it.key() + u' ' + it.value()))
            o.faults << u"stored but never confirmed: "_qs + it.key() + u' ' + it.value();
    // Every record belongs to the inmate registered with it, and none is left without one.
    const QString unlinked =
        AdminScalar(u"select count(*) from ostravel.detento d join ostravel.ficha_psico f "
                    u"using (idficha) where d.rg like 'I%' and f.obs_medicas <> d.nome"_qs);
    const QString orphans = AdminScalar(
        u"select count(*) from ostravel.ficha_psico f where f.obs_medicas like 'c%a%' and not "
        u"exists (select 1 from ostravel.detento d where d.idficha = f.idficha)"_qs);
    if (unlinked != u"0"_qs || orphans != u"0"_qs)
        o.faults << u"records of another inmate: "_qs + unlinked + u", without one: "_qs + orphans;
    return o;
}

// Runs the 20 clients to their end; calls `progress` with the number of reports so far while
// they run. Fails the test when a client does not end well.
std::vector<Report> RunClients(const QString& cell, const std::function<void(int)>& progress) {
    std::vector<std::unique_ptr<QProcess>> clients;
    for (int g = 0; g < kGroups; ++g) {
        for (int r = 0; r < kPerGroup; ++r) {
            auto p = std::make_unique<QProcess>();
            p->setStandardErrorFile(QProcess::nullDevice()); // the engine's log lines
            p->start(QStringLiteral(LOAD_CLIENT), {QString::number(g), QString::number(r), cell});
            EXPECT_TRUE(p->waitForStarted());
            clients.push_back(std::move(p));
        }
    }
    for (auto& p : clients) { // all start together
        p->write("go\n");
        p->closeWriteChannel();
        p->waitForBytesWritten();
    }
    std::vector<Report> reports;
    std::vector<QByteArray> pending(clients.size());
    // No event loop here: each process's pipe is read (and its end noticed) by its own wait.
    const auto read = [&] {
        for (size_t i = 0; i < clients.size(); ++i) {
            clients[i]->waitForReadyRead(1);
            pending[i] += clients[i]->readAllStandardOutput();
            qsizetype end;
            while ((end = pending[i].indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(pending[i].left(end));
                const QStringList f = line.split(u' ');
                pending[i].remove(0, end + 1);
                if (f.size() >= 5)
                    reports.push_back(
                        {f[0] == u"ok"_qs, f[1], f[2], f[3], f[4], line.section(u' ', 5)});
                else
                    ADD_FAILURE() << "unreadable line: " << f.join(u' ').toStdString();
            }
        }
    };
    for (;;) {
        bool running = false;
        for (auto& p : clients)
            running = running || p->state() != QProcess::NotRunning;
        read();
        progress(int(reports.size()));
        if (!running)
            break;
    }
    read();
    for (auto& p : clients) {
        p->waitForFinished();
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }
    return reports;
}

void RunLoad(bool crashes) {
    OwnCluster cluster(crashes);
    // While the server is being restarted a client should give up its connect soon; with the
    // server up, a connect that waits on a busy host is no refusal, so it gets a generous limit.
    cluster.UseInThisProcess(crashes ? u"login_timeout=5\nstatement_timeout=30"_qs
                                     : u"login_timeout=60\nstatement_timeout=60"_qs);
    const QString cell = u"99999"_qs;
    AdminExec(u"insert into ostravel.cela (numcela, capacidade, ehespecial, rgresponsavel, "
              u"numlocaliz) values (?::int, 4, 'N', '4815162', 1)"_qs,
              {cell});
    QElapsedTimer clock;
    clock.start();
    int crashesDone = 0;
    const std::vector<Report> reports = RunClients(cell, [&](int count) {
        // Killed while the clients are busy: after about a quarter and about a half.
        if (crashes && crashesDone < 2 && count >= 2500 * (crashesDone + 1)) {
            cluster.Crash();
            cluster.Start();
            ++crashesDone;
        }
    });
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(crashesDone, crashes ? 2 : 0);
    const Outcome o = Check(reports, crashes);
    std::printf("%s: %zu attempts in %lld ms, %d confirmed, %d refused, %d in doubt\n",
                crashes ? "two crashes" : "no crash", reports.size(),
                static_cast<long long>(elapsed), o.accepted, o.refused, o.inDoubt);
    EXPECT_GE(reports.size(), size_t(kGroups * kPerGroup * 500));
    EXPECT_GT(o.accepted, 0);
    EXPECT_EQ(o.faults, QStringList()) << o.faults.size() << " faults";
}

TEST(LoadHeld, TwentyClientsRacingOnTheSameKeysStoreEveryConfirmedRegistrationOnce) {
    RunLoad(false);
}

TEST(LoadHeld, TwoCrashesOfADurableServerLoseNothingConfirmed) {
    RunLoad(true);
}

} // namespace
