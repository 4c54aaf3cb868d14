// A Patroni cluster of this test's own (devdb patroni: three members, one etcd, strict
// synchronous mode, TTL 10 s, no watchdog): workstations register on the forms' road
// (registration::Run with a statement limit of 5 s and its resolution of a call in doubt) while
// the leader fails in each way of the table below; among them the leader's Patroni frozen 20 s
// and 30 s, while its PostgreSQL still takes writes after a replica is promoted. After each failure
// every registration reported stored is on the leader exactly once (counted by its registration
// id), every workstation stores again without a restart, and the three members are back: one leads,
// the two others (the former leader among them) stream from it. The window with no registration and
// the counts are printed, not asserted. Then one registration of each kind through the forms, and a
// commit waiting for its synchronous copy with both replicas gone: how long it waits, and what the
// form's box says.
#include "data/uDM.h"
#include "forms/uCadastrarCela.h"
#include "forms/uCadastrarDetento.h"
#include "forms/uCadastrarLogin.h"
#include "forms/uCadastroLocalizacao.h"
#include "forms/uCadastroSetores.h"
#include "platform/ui/Application.h"
#include "tests/cluster/ClusterSupport.h"
#include "tests/common/OwnCluster.h"
#include "tests/common/QtPrinters.h"
#include "tests/forms/support/FormTestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kTtl = 10;         // devdb's Patroni TTL, seconds
constexpr int kWorkstations = 4; // per failure
constexpr char kCell[] = "900";  // the cell the workstations' inmates go to

qint64 Now() {
    return QDateTime::currentMSecsSinceEpoch();
}

// Waits for a state, not for a time: polls for at most `seconds`.
template <class F> bool Eventually(F condition, int seconds = 120) {
    const qint64 end = Now() + seconds * 1000;
    while (Now() < end) {
        if (condition())
            return true;
        QTest::qWait(200);
    }
    return condition();
}

std::unique_ptr<OwnCluster> cluster;
bool clusterReady = false; // devdb patroni made it, and it was whole
class ClusterEnvironment : public ::testing::Environment {
public:
    void TearDown() override { cluster.reset(); } // devdb stop: members, etcd and servers
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ClusterEnvironment);

QString Dir() {
    return cluster->Dir();
}
QString MemberFile(int n, const QString& name) {
    return Dir() + u"/patroni/m%1"_qs.arg(n) + name;
}
Server MemberServer(int n) {
    return n == 1 ? Server{Dir()} : Server{Dir(), false, u"patroni/m%1"_qs.arg(n)};
}
QString ReadLine(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readLine()).trimmed() : QString();
}

// The HTTP status of member n's REST API at `path` ("000" when it does not answer).
QString Rest(int n, const QString& path) {
    QString out;
    RunProgram(u"curl"_qs,
               {u"-s"_qs, u"-o"_qs, u"/dev/null"_qs, u"-m"_qs, u"2"_qs, u"-w"_qs,
                u"%{http_code}"_qs,
                u"http://127.0.0.1:%1/%2"_qs.arg(ReadLine(MemberFile(n, u".rest.port"_qs)), path)},
               &out);
    return out.trimmed();
}

long PatroniPid(int n) {
    QString out;
    RunProgram(u"pgrep"_qs, {u"-f"_qs, u"patroni "_qs + MemberFile(n, u".yml"_qs)}, &out);
    return out.section(u'\n', 0, 0).trimmed().toLong();
}
long PostmasterPid(int n) {
    return ReadLine(MemberServer(n).Home() + u"/data/postmaster.pid"_qs).toLong();
}

// kill(2): a process, or a process group when pid is negative.
void Signal(long pid, int sig, const char* what) {
    ASSERT_NE(pid, 0) << what << ": no such process";
    ASSERT_EQ(kill(pid_t(pid), sig), 0) << what;
}

// The cluster as it should be: one member leads (Patroni's REST API says so), both others stream
// from it and one of them is its synchronous standby, for the server and for Patroni. Returns the
// leader, or 0.
int Leader(int* syncStandby = nullptr) {
    int leader = 0;
    for (int n = 1; n <= 3; ++n)
        if (Rest(n, u"primary"_qs) == u"200"_qs) {
            if (leader)
                return 0;
            leader = n;
        }
    if (!leader)
        return 0;
    try {
        const QString rows =
            ServerSql(MemberServer(leader), u"select application_name, state, sync_state from "
                                            "pg_stat_replication order by 1"_qs);
        QStringList streaming;
        int sync = 0;
        for (const QString& row : rows.split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList c = row.split(u'|');
            if (c.value(1) == u"streaming"_qs)
                streaming << c.value(0);
            if (c.value(2) == u"sync"_qs)
                sync = c.value(0).mid(1).toInt();
        }
        QStringList others;
        for (int n = 1; n <= 3; ++n)
            if (n != leader)
                others << u"m%1"_qs.arg(n);
        // Patroni names the synchronous standby in etcd too: only that member may be promoted.
        if (streaming != others || !sync || Rest(sync, u"sync"_qs) != u"200"_qs)
            return 0;
        if (syncStandby)
            *syncStandby = sync;
    } catch (const std::exception&) {
        return 0;
    }
    return leader;
}

int WaitForLeader(int* syncStandby = nullptr) {
    int leader = 0;
    Eventually([&] { return (leader = Leader(syncStandby)) != 0; });
    return leader;
}

// A data source file like devdb's whose host list starts with member `first`.
QString DataSourcesListingFirst(int first) {
    QFile in(Dir() + u"/odbc.ini"_qs);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("no odbc.ini");
    QStringList ports;
    for (int n = 1; n <= 3; ++n)
        ports << MemberServer(n).Port();
    QStringList order{ports[first - 1]};
    for (int n = 1; n <= 3; ++n)
        if (n != first)
            order << ports[n - 1];
    QString text = QString::fromUtf8(in.readAll());
    const QString listed = u"port="_qs + ports.join(u','), wanted = u"port="_qs + order.join(u',');
    if (!text.contains(listed))
        throw std::runtime_error("odbc.ini does not list the members in order");
    text.replace(listed, wanted);
    const QString path = Dir() + u"/odbc-m%1-first.ini"_qs.arg(first);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write a data source file");
    out.write(text.toUtf8());
    return path;
}

enum class Failure {
    KillPostmaster, // kill -9 of the leader's postmaster
    StopPatroni,    // the leader's Patroni stopped (SIGTERM), started again afterwards
    Switchover,     // patronictl switchover to the synchronous standby
    FreezeNode,     // the leader's Patroni and its server SIGSTOPped past the TTL
    FreezePatroni,  // the leader's Patroni alone SIGSTOPped past the TTL
};

struct Case {
    const char* name;
    Failure failure;
    bool replicaFirst;      // one workstation's data source lists the synchronous standby first
    int frozenS = kTtl + 5; // how long a freeze lasts
};

const Case kCases[] = {
    {"kill -9 of the leader's postmaster", Failure::KillPostmaster, false},
    {"the leader's Patroni stopped", Failure::StopPatroni, false},
    {"patronictl switchover", Failure::Switchover, false},
    {"the leader node stopped past the TTL", Failure::FreezeNode, false},
    {"the leader's Patroni alone stopped past the TTL, a replica listed first",
     Failure::FreezePatroni, true},
    {"the leader's Patroni alone stopped 20 s", Failure::FreezePatroni, false, 20},
    {"the leader's Patroni alone stopped 30 s", Failure::FreezePatroni, false, 30},
};

// What one failure gave, for the printed table.
struct Row {
    QString name;
    int attempted = 0, confirmed = 0, missing = 0, duplicated = 0;
    int unconfirmed = 0; // outcomes not known: the server did not confirm the copy in time
    double windowS = 0;
    int leaderBefore = 0, leaderAfter = 0;
};
std::vector<Row> rows;
QMap<QString, bool> confirmedIds; // every id reported stored so far: inmate?

// The registrations reported stored, counted on the leader by their id: those missing and those
// found more than once (rows of a location, or an inmate's two rows).
void CountById(int leader, int* missing, int* duplicated, QStringList* problems) {
    QMap<QString, int> locations, inmates, records;
    const auto count = [&](const QString& table, QMap<QString, int>& into) {
        for (const QString& id :
             ServerSql(
                 MemberServer(leader),
                 u"select id_cadastro from ostravel.%1 where id_cadastro is not null"_qs.arg(table))
                 .split(u'\n', Qt::SkipEmptyParts))
            ++into[id];
    };
    count(u"localizacao"_qs, locations);
    count(u"detento"_qs, inmates);
    count(u"ficha_psico"_qs, records);
    *missing = *duplicated = 0;
    for (auto it = confirmedIds.cbegin(); it != confirmedIds.cend(); ++it) {
        const int n = it.value() ? inmates.value(it.key()) : locations.value(it.key());
        const int r = it.value() ? records.value(it.key()) : 1;
        if (n == 0 || r == 0) {
            ++*missing;
            *problems << u"registration %1 reported stored, not on the leader"_qs.arg(it.key());
        } else if (n > 1 || r > 1) {
            ++*duplicated;
            *problems << u"registration %1 stored %2 times"_qs.arg(it.key()).arg(std::max(n, r));
        }
    }
}

class Patroni : public ::testing::Test {
protected:
    // The cluster, made once for all the tests: a cluster that does not start fails each of them.
    void SetUp() override {
        static bool tried = false;
        if (!tried) {
            tried = true;
            try {
                StartCluster();
            } catch (const std::exception& e) {
                FAIL() << e.what();
            }
        }
        ASSERT_TRUE(clusterReady) << "the Patroni cluster did not start";
    }
    static void StartCluster() {
        cluster = std::make_unique<OwnCluster>(/*durable=*/true);
        Devdb(u"patroni"_qs, Dir());
        // The workstations' limits: a statement limit of 5 s, half the TTL.
        cluster->UseInThisProcess(u"login_timeout=2\nstatement_timeout=5"_qs);
        const int leader = WaitForLeader();
        ASSERT_NE(leader, 0) << "no leader with two streaming replicas after devdb patroni";
        ServerSql(MemberServer(leader),
                  u"insert into ostravel.cela (numcela, capacidade, ehespecial, rgresponsavel, "
                  "numlocaliz) values (%1, 100000, 'N', '4815162', 1)"_qs.arg(kCell));
        clusterReady = true;
    }

    // One failure while the workstations register; the checks afterwards.
    static void Run(const Case& c, int index) {
        SCOPED_TRACE(c.name);
        int sync = 0;
        const int leader = WaitForLeader(&sync);
        ASSERT_NE(leader, 0) << "the cluster is not whole before the failure";
        const QString stopFile = Dir() + u"/stop-%1"_qs.arg(index);
        std::vector<std::unique_ptr<Worker>> workers;
        for (int k = 0; k < kWorkstations; ++k) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            if (c.replicaFirst && k == 0)
                env.insert(u"ODBCINI"_qs, DataSourcesListingFirst(sync));
            // Keys 20 apart: a workstation's numbers are KEY*1000 + 0..19999.
            workers.push_back(std::make_unique<Worker>(
                QStringList{u"--ids"_qs, u"--road"_qs, QString::number(1000 + index * 100 + k * 20),
                            QString::fromLatin1(kCell), stopFile, u"5"_qs},
                env));
        }
        for (auto& w : workers)
            w->Go();
        ASSERT_TRUE(Eventually([&] {
            return std::all_of(workers.begin(), workers.end(),
                               [](auto& w) { return w->Stored() >= 5; });
        })) << "the workstations do not register before the failure";

        const qint64 failedAt = Now();
        const QString patronictl = u"patronictl"_qs;
        switch (c.failure) {
        case Failure::KillPostmaster:
            Signal(PostmasterPid(leader), SIGKILL, "the leader's postmaster");
            break;
        case Failure::StopPatroni: {
            const long pid = PatroniPid(leader);
            Signal(pid, SIGTERM, "the leader's Patroni");
            ASSERT_TRUE(Eventually([&] { return PatroniPid(leader) == 0; }));
            // Started again once another member leads (else it may well lead again itself).
            ASSERT_TRUE(Eventually([&] {
                for (auto& w : workers)
                    w->Stored();
                return Rest(sync, u"primary"_qs) == u"200"_qs ||
                       Rest(6 - leader - sync, u"primary"_qs) == u"200"_qs;
            })) << "no other member leads: "
                << ClusterList().toStdString();
            Devdb(u"patroni"_qs, Dir());
            break;
        }
        case Failure::Switchover: {
            QString out;
            ASSERT_EQ(RunProgram(patronictl,
                                 {u"-c"_qs, MemberFile(1, u".yml"_qs), u"switchover"_qs,
                                  u"--leader"_qs, u"m%1"_qs.arg(leader), u"--candidate"_qs,
                                  u"m%1"_qs.arg(sync), u"--force"_qs},
                                 &out),
                      0)
                << out.toStdString();
            break;
        }
        case Failure::FreezeNode:
        case Failure::FreezePatroni: {
            const long patroni = PatroniPid(leader);
            const long server =
                c.failure == Failure::FreezeNode ? getpgid(pid_t(PostmasterPid(leader))) : 0;
            Signal(patroni, SIGSTOP, "the leader's Patroni");
            if (server > 0)
                Signal(-server, SIGSTOP, "the leader's server"); // its process group: all of it
            // Past the TTL, reading the workstations meanwhile.
            Eventually(
                [&] {
                    for (auto& w : workers)
                        w->Stored();
                    return false;
                },
                c.frozenS);
            if (server > 0)
                Signal(-server, SIGCONT, "the leader's server");
            Signal(patroni, SIGCONT, "the leader's Patroni");
            break;
        }
        }
        // Whole again: one leader, the two others (the former leader among them) streaming.
        int leaderAfter = 0;
        ASSERT_TRUE(Eventually(
            [&] {
                for (auto& w : workers)
                    w->Stored();
                return (leaderAfter = Leader()) != 0;
            },
            180))
            << "the members are not whole again: " << ClusterList().toStdString();
        const qint64 wholeAt = Now();

        // Every workstation stores again, without a restart.
        QFile(stopFile).open(QIODevice::WriteOnly);
        for (auto& w : workers)
            ASSERT_TRUE(w->Finish()) << w->ending;

        Row row{QString::fromLatin1(c.name)};
        row.leaderBefore = leader;
        row.leaderAfter = leaderAfter;
        std::vector<qint64> storedAt;
        for (auto& w : workers) {
            row.unconfirmed += static_cast<int>(
                std::count_if(w->failures.begin(), w->failures.end(), [](const QString& f) {
                    return f.contains(u"not confirmed in time"_qs);
                }));
            const bool storedAfter =
                std::any_of(w->attempts.begin(), w->attempts.end(),
                            [&](const Attempt& a) { return a.stored && a.endedMs > wholeAt; });
            EXPECT_TRUE(storedAfter) << "a workstation did not store again after the failure";
            for (const Attempt& a : w->attempts) {
                ++row.attempted;
                if (a.stored) {
                    ++row.confirmed;
                    confirmedIds.insert(a.id, a.inmate);
                    storedAt.push_back(a.endedMs);
                }
            }
        }
        // The window: the longest time from the failure on with no registration stored.
        std::sort(storedAt.begin(), storedAt.end());
        qint64 last = failedAt, window = 0;
        for (qint64 t : storedAt)
            if (t > failedAt) {
                window = std::max(window, t - last);
                last = t;
            }
        row.windowS = window / 1000.0;

        QStringList problems;
        CountById(leaderAfter, &row.missing, &row.duplicated, &problems);
        problems += CheckStored(MemberServer(leaderAfter), workers, false);
        EXPECT_EQ(problems, QStringList());
        rows.push_back(row);
        std::printf("%s: leader m%d -> m%d, %d attempted, %d confirmed, %d missing, %d "
                    "duplicated, %d not known (copy not confirmed) (all rows so far: %lld "
                    "confirmed), window %.1f s\n",
                    c.name, leader, leaderAfter, row.attempted, row.confirmed, row.missing,
                    row.duplicated, row.unconfirmed, static_cast<long long>(confirmedIds.size()),
                    row.windowS);
        std::fflush(stdout);
    }

    static QString ClusterList() {
        QString out;
        RunProgram(u"patronictl"_qs, {u"-c"_qs, MemberFile(1, u".yml"_qs), u"list"_qs}, &out);
        return out;
    }
};

TEST_F(Patroni, NoFailureLosesOrDoublesARegistrationReportedStored) {
    int index = 0;
    for (const Case& c : kCases) {
        Run(c, ++index);
        if (HasFatalFailure())
            return;
    }
    // A former leader rejoins only after Patroni's rewind check, which connects to the leader's
    // database postgres as the rewind role.
    int rewinds = 0;
    for (int n = 1; n <= 3; ++n) {
        QFile log(MemberFile(n, u".log"_qs));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        EXPECT_FALSE(text.contains("permission denied for database")) << "member m" << n;
        rewinds += static_cast<int>(text.count("running pg_rewind from"));
    }
    std::printf("\n%d pg_rewind runs", rewinds);
    std::printf("\n| Failure | Window with no registration | Attempted | Confirmed | Confirmed "
                "then missing | Stored twice |\n|---|---|---|---|---|---|\n");
    for (const Row& r : rows)
        std::printf("| %s | %.1f s | %d | %d | %d | %d |\n", qPrintable(r.name), r.windowS,
                    r.attempted, r.confirmed, r.missing, r.duplicated);
    std::fflush(stdout);
}

// The forms' success messages (the cell form shows none).
const QString kLocationStored = u"message: Localização Cadastrado com sucesso!"_qs;
const QString kSectorStored = u"message: Setor Cadastrado com sucesso!"_qs;
const QString kUserStored = u"message: Usuário Cadastrado com sucesso!"_qs;
const QString kInmateStored = u"message: Detento Cadastrado com sucesso!"_qs;

void RegisterLocation(const QString& number) {
    TfrmCadastrolocalizacao f;
    WhileShown(f, [&] {
        TypeInto(f.edtNumeroLocalizacao, number);
        TypeInto(f.edtNomeLocalizacao, u"Bloco "_qs + number);
        PressButton(f.btnCadastrarLocalizacao, Press::Mouse);
    });
}

void CreateModule() {
    if (!dmbd2)
        Application->CreateForm(dmbd2);
}

// On the leader: how many rows each form's registration left, each with its registration id
// recorded as stored.
QString StoredByForms(int leader, const QString& key, const QString& login) {
    return ServerSql(
        MemberServer(leader),
        u"select concat_ws(' ', "
        "(select count(*) from ostravel.localizacao t join ostravel.cadastro c using (id_cadastro) "
        "  where c.gravado and t.numlocaliz = %1), "
        "(select count(*) from ostravel.setor t join ostravel.cadastro c using (id_cadastro) "
        "  where c.gravado and t.numsetor = %1), "
        "(select count(*) from ostravel.cela t join ostravel.cadastro c using (id_cadastro) "
        "  where c.gravado and t.numcela = %1 and t.numlocaliz = %1), "
        "(select count(*) from ostravel.usuario t join ostravel.cadastro c using (id_cadastro) "
        "  where c.gravado and t.login = '%2'), "
        "(select count(*) from ostravel.detento d join ostravel.ficha_psico f "
        "  using (idficha, id_cadastro) join ostravel.cadastro c using (id_cadastro) "
        "  where c.gravado and d.rg = 'P%1' and d.numcela = %1))"_qs.arg(key, login));
}

TEST_F(Patroni, EveryFormRegistersOnTheLeaderThroughTheThreeMemberDataSource) {
    int sync = 0;
    const int leader = WaitForLeader(&sync);
    ASSERT_NE(leader, 0);
    CreateModule();
    const QString key = u"7001"_qs, login = u"patroni7001"_qs;
    Dialogs().Clear();
    RegisterLocation(key);
    {
        TfrmCadastroSetores f;
        WhileShown(f, [&] {
            TypeInto(f.edtNumeroSetor, key);
            TypeInto(f.edtNomeSetor, u"Setor "_qs + key);
            TypeInto(f.cbNumLocSetor, key);
            PressButton(f.btnCadastrar, Press::Mouse);
        });
    }
    {
        TfrmCadastroCelas f;
        WhileShown(f, [&] {
            TypeInto(f.edtnumCela, key);
            TypeInto(f.edtCapacidadeCela, u"8"_qs);
            Choose(f.cbCelaEspecial, u"N"_qs);
            Choose(f.cbRGResp, u"4815162"_qs);
            Choose(f.cbLocalizacaoCela, key);
            PressButton(f.btnCadastrar, Press::Mouse);
        });
    }
    {
        TfrmCadastrarUsuario f;
        WhileShown(f, [&] {
            TypeInto(f.edtLogin, login);
            TypeInto(f.edtNome, u"Paula Roni"_qs);
            TypeInto(f.mskPassword, u"Pw#2024"_qs);
            PressButton(f.bntCadastrar, Press::Mouse);
        });
    }
    {
        TfrmCadastrarDetento f;
        WhileShown(f, [&] {
            TypeInto(f.edtRGDetento, u"P"_qs + key);
            TypeInto(f.edtnomeDetento, u"Réu Replicado"_qs);
            TypeInto(f.mskDatNasc, u"03041975"_qs);
            TypeInto(f.mskDatEnt, u"10022023"_qs);
            TypeInto(f.edtPeso, u"70"_qs);
            TypeInto(f.edtAltura, u"1"_qs);
            TypeInto(f.cbGrauperic, u"1"_qs);
            TypeInto(f.cbCela, key);
            PressButton(f.btnCadastrar, Press::Mouse);
        });
    }
    EXPECT_EQ(Dialogs().Texts(),
              (std::vector<QString>{kLocationStored, kSectorStored, kUserStored, kInmateStored}));
    EXPECT_EQ(StoredByForms(leader, key, login), u"1 1 1 1 1"_qs);
    // The synchronous standby has them too (it has received them; it shows them once replayed).
    EXPECT_TRUE(Eventually([&] { return StoredByForms(sync, key, login) == u"1 1 1 1 1"_qs; }, 30))
        << StoredByForms(sync, key, login).toStdString();
}

// With both replicas gone, a commit waits for its synchronous copy for as long as they are away:
// the data module's own call until one is back; a form's click until its statement limit, and
// then the box says what the registration's id says on the leader.
TEST_F(Patroni, ACommitWaitsForItsCopyWhileBothReplicasAreGoneAndTheBoxSaysWhatTheIdSays) {
    int sync = 0;
    const int leader = WaitForLeader(&sync);
    ASSERT_NE(leader, 0);
    CreateModule();
    for (int n = 1; n <= 3; ++n)
        if (n != leader)
            Signal(PatroniPid(n), SIGTERM, "a replica's Patroni");
    ASSERT_TRUE(Eventually([&] {
        return PatroniPid(6 - leader - sync) == 0 && PatroniPid(sync) == 0;
    })) << "the replicas' Patroni do not stop";
    const qint64 goneAt = Now();

    Worker module(
        {u"--ids"_qs, u"3000"_qs, QString::fromLatin1(kCell), u"1"_qs}); // one location, 3000000
    module.Go();
    ASSERT_TRUE(Eventually([&] {
        return ServerSql(
                   MemberServer(leader),
                   u"select count(*) from pg_stat_activity where wait_event = 'SyncRep'"_qs) ==
               u"1"_qs;
    })) << "the data module's commit does not wait for its copy";

    cluster->UseInThisProcess(u"login_timeout=2\nstatement_timeout=3"_qs);
    const QString key = u"7002"_qs;
    Dialogs().Clear();
    const qint64 clickAt = Now();
    RegisterLocation(key);
    const qint64 boxAt = Now();
    const std::vector<QString> said = Dialogs().Texts();
    ASSERT_EQ(said.size(), 1u);
    const QString stored =
        ServerSql(MemberServer(leader), u"select count(*) from ostravel.localizacao l join "
                                        "ostravel.cadastro c using (id_cadastro) where c.gravado "
                                        "and l.numlocaliz = %1"_qs.arg(key));
    // The box's truth: stored only when the leader has it by its id, "nada foi gravado" only
    // when it has not.
    if (said[0] == kLocationStored)
        EXPECT_EQ(stored, u"1"_qs);
    else if (said[0].contains(u"nada foi gravado"_qs))
        EXPECT_EQ(stored, u"0"_qs);
    else
        EXPECT_TRUE(said[0].contains(u"Não foi possível saber"_qs)) << said[0].toStdString();

    // The module's commit still waits, however long the replicas stay away.
    Eventually([&] { return module.Stored() > 0; }, 20);
    const qint64 stillAt = Now();
    EXPECT_EQ(module.Stored(), 0) << "a commit was confirmed with no copy";
    Devdb(u"patroni"_qs, Dir()); // the replicas start again
    const qint64 backAt = Now();
    ASSERT_TRUE(module.Finish()) << module.ending;
    ASSERT_EQ(module.attempts.size(), 1u);
    EXPECT_TRUE(module.attempts[0].stored);
    std::printf("both replicas gone: the data module's commit waited %.1f s, until %.1f s after "
                "devdb patroni started them again (which took %.1f s); the form's click with "
                "statement_timeout=3 showed its box after %.1f s: [%s]; the leader holds %s "
                "row(s) for its id\n",
                (module.attempts[0].endedMs - goneAt) / 1000.0,
                (module.attempts[0].endedMs - stillAt) / 1000.0, (backAt - stillAt) / 1000.0,
                (boxAt - clickAt) / 1000.0, qPrintable(said[0]), qPrintable(stored));
    std::fflush(stdout);

    // The stored row is on both replicas once they are back, and the next click is told the
    // truth: stored once.
    const int leaderNow = WaitForLeader();
    ASSERT_NE(leaderNow, 0);
    cluster->UseInThisProcess();
    Dialogs().Clear();
    RegisterLocation(key);
    EXPECT_EQ(Dialogs().Texts(),
              std::vector<QString>{stored == u"1"_qs
                                       ? u"error: Problemas com o banco de dados\nJá existe uma "
                                         "localização com o número 7002."_qs
                                       : kLocationStored});
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(Eventually(
            [&] {
                return ServerSql(MemberServer(n),
                                 u"select count(*) from ostravel.localizacao where numlocaliz in "
                                 "(7002, 3000000)"_qs) == u"2"_qs;
            },
            30))
            << "member m" << n;
}

} // namespace
