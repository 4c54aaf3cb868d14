// A registration whose call ends in doubt tells the clerk what the server has: the backend ended
// during the call or during the commit, stopped past the statement limit, a commit waiting for a
// synchronous standby that is not there, the pooler's query limit (after the login reset its own
// role limit), Cancelar on the note, and the server unreachable afterwards. Each path is read back
// after the stopped backend is let go, and the next click stores exactly once. The GUI thread's
// timers run while the box is awaited.
#include "data/uDM.h"
#include "forms/uCadastrarDetento.h"
#include "forms/uCadastroLocalizacao.h"
#include "platform/core/BackgroundWork.h"
#include "platform/ui/Application.h"
#include "platform/ui/Waiting.h"
#include "tests/common/AdminDb.h"
#include "tests/common/HeldInserts.h"
#include "tests/common/OwnCluster.h"
#include "tests/common/QtPrinters.h"
#include "tests/forms/support/FormTestSupport.h"

#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

const QString kLocationError = u"error: Problemas com o banco de dados\n"_qs;
const QString kInmateError = u"error: Problemas com o Banco de Dados\n"_qs;
const QString kNotStoredLost = u"A conexão com o servidor caiu: nada foi gravado."_qs;
const QString kNotStoredLate =
    u"O servidor não respondeu dentro do tempo limite: nada foi gravado."_qs;
const QString kNotStoredCancelled = u"O cadastro foi cancelado: nada foi gravado."_qs;
const QString kUnknown =
    u"Não foi possível saber se o cadastro foi gravado: o servidor não pôde ser alcançado. "
    u"Quando ele voltar, clique em Cadastrar de novo: se o cadastro já estiver gravado, a "
    u"mensagem dirá que ele já existe."_qs;
// A commit that this server holds without its synchronous copy (as a deposed leader would) is not
// reported stored: the resolution's own commit waits for the copy, past the login limit.
const QString kUnconfirmed =
    u"Não foi possível saber se o cadastro foi gravado: o servidor respondeu, mas não confirmou "
    u"a tempo que ele está gravado com a sua cópia. Em alguns minutos, clique em Cadastrar de "
    u"novo: se o cadastro já estiver gravado, a mensagem dirá que ele já existe."_qs;

std::unique_ptr<OwnCluster> cluster;
QString poolerDataSources; // the data source file through the pooler, once it runs
class ClusterEnvironment : public ::testing::Environment {
public:
    void TearDown() override { cluster.reset(); }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ClusterEnvironment);

void UseSettings(int statementTimeout) {
    cluster->UseInThisProcess(u"login_timeout=2\nstatement_timeout=%1"_qs.arg(statementTimeout));
    if (!poolerDataSources.isEmpty())
        setenv("ODBCINI", qPrintable(poolerDataSources), 1);
}

// What is done to the application's backend once it waits where the path wants it.
enum class Fault {
    EndInCall,      // pg_terminate_backend while its call waits
    EndInCommit,    // pg_terminate_backend while its commit waits for the standby
    StopInCall,     // SIGSTOP while its call waits
    WaitInCommit,   // nothing: its commit waits for the standby
    StopThenCancel, // SIGSTOP, then Cancelar on the note
    StopWithServer, // SIGSTOP, and the postmaster too: no new connection is answered
    CancelUnopened, // the postmaster stopped before the click, then Cancelar: nothing was sent
};

struct Path {
    const char* name;
    bool inmate; // the inmate form (two calls, its commit) or the location form
    Fault fault;
    int statementTimeout; // [database] statement_timeout of the settings
    const QString* said;  // the box's second line; null: the form's success message
    bool stored;          // what the server holds afterwards
};

const Path kPaths[] = {
    {"connection lost during the call", false, Fault::EndInCall, 60, &kNotStoredLost, false},
    {"connection lost during the commit", true, Fault::EndInCommit, 60, &kUnconfirmed, true},
    {"statement time limit", false, Fault::StopInCall, 2, &kNotStoredLate, false},
    {"the commit's wait for a synchronous standby", true, Fault::WaitInCommit, 2, &kUnconfirmed,
     true},
    {"Cancelar", false, Fault::StopThenCancel, 60, &kNotStoredCancelled, false},
    {"server unreachable afterwards", false, Fault::StopWithServer, 2, &kUnknown, false},
    {"Cancelar before the connection opened", false, Fault::CancelUnopened, 60,
     &kNotStoredCancelled, false},
};
// Through the pooler, whose query limit (1 s) ends the call before the settings' 30 s.
const Path kPooler = {
    "the pooler's query_timeout", false, Fault::StopInCall, 30, &kNotStoredLate, false};

QString Num(int n) {
    return QString::number(n);
}

bool SetSynchronousStandby(bool ghost) {
    AdminExec(ghost ? u"alter system set synchronous_standby_names = 'ghost'"_qs
                    : u"alter system reset synchronous_standby_names"_qs);
    AdminExec(u"select pg_reload_conf()"_qs);
    for (int i = 0; i < 200; ++i) {
        if (AdminScalarAlone(u"show synchronous_standby_names"_qs) ==
            (ghost ? u"ghost"_qs : QString(u""_qs)))
            return true;
        QTest::qWait(25);
    }
    return false;
}

// One registration on its form: the fields typed, the key that tells its rows.
struct Registration {
    bool inmate;
    int key = UniqueNumber();
    QString rg = u"D"_qs + QString::number(key, 36).right(6);
    QString cell;

    explicit Registration(bool isInmate) : inmate(isInmate) {
        if (inmate) {
            cell = Num(UniqueNumber());
            AdminExec(u"insert into ostravel.cela (numcela, capacidade, ehespecial, rgresponsavel, "
                      u"numlocaliz) values (?::int, 4, 'N', '4815162', 1)"_qs,
                      {cell});
        }
    }
    // The call waits for the test's advisory lock on `key`.
    void HoldCall() const {
        HoldInserts(Table(),
                    inmate ? u"new.rg = '%1'"_qs.arg(rg) : u"new.numlocaliz = %1"_qs.arg(key), key);
    }
    void ReleaseCall() const { ReleaseInserts(Table(), key); }
    QString Table() const { return inmate ? u"detento"_qs : u"localizacao"_qs; }
    int Stored() const {
        return inmate ? AdminScalar(u"select count(*) from ostravel.detento d join "
                                    u"ostravel.ficha_psico f using (idficha, id_cadastro) where "
                                    u"d.rg = ?"_qs,
                                    {rg})
                            .toInt()
                      : AdminScalar(u"select count(*) from ostravel.localizacao where "
                                    u"numlocaliz = ?::int"_qs,
                                    {Num(key)})
                            .toInt();
    }
    QString Success() const {
        return inmate ? u"message: Detento Cadastrado com sucesso!"_qs
                      : u"message: Localização Cadastrado com sucesso!"_qs;
    }
    QString Duplicate() const {
        return inmate ? kInmateError + u"Já existe um detento com o RG '%1'."_qs.arg(rg)
                      : kLocationError + u"Já existe uma localização com o número %1."_qs.arg(key);
    }
};

// The location form's click for `r`, its fields typed.
void ClickLocation(const Registration& r, const QString& name) {
    TfrmCadastrolocalizacao form;
    WhileShown(form, [&] {
        TypeInto(form.edtNumeroLocalizacao, Num(r.key));
        TypeInto(form.edtNomeLocalizacao, name);
        PressButton(form.btnCadastrarLocalizacao, Press::Mouse);
    });
}

class Outcome : public ::testing::Test {
protected:
    static void StartCluster(bool pooler) {
        if (cluster)
            return;
        cluster = std::make_unique<OwnCluster>(/*durable=*/true);
        UseSettings(60);
        if (pooler) {
            QProcess devdb;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"POOLER_QUERY_TIMEOUT"_qs, u"1"_qs);
            devdb.setProcessEnvironment(env);
            devdb.setProcessChannelMode(QProcess::ForwardedChannels);
            devdb.start(qEnvironmentVariable("OSTRAVEL_DEVDB"), {u"pooler"_qs, cluster->Dir()});
            if (!devdb.waitForFinished(120000) || devdb.exitCode() != 0)
                throw std::runtime_error("devdb pooler failed");
            poolerDataSources = cluster->File(u"pooler/odbc.ini"_qs);
            UseSettings(60);
        }
        CreateHoldFunction();
        if (!dmbd2)
            Application->CreateForm(dmbd2);
    }

    // Registers once with the path's fault, checks the box, lets the backend go, reads back,
    // then registers again.
    static void Run(const Path& path) {
        SCOPED_TRACE(path.name);
        UseSettings(path.statementTimeout);
        const Registration r(path.inmate);
        const bool inCommit = path.fault == Fault::EndInCommit || path.fault == Fault::WaitInCommit;
        if (inCommit)
            ASSERT_TRUE(SetSynchronousStandby(true));
        else
            r.HoldCall();
        Dialogs().Clear();

        int ticks = 0, stopped = 0;
        bool serverPaused = false, cancelled = false;
        if (path.fault == Fault::CancelUnopened) {
            cluster->Pause();
            serverPaused = true;
        }
        QTimer driver; // on the GUI thread, during the click: the wait runs an event loop
        QObject::connect(&driver, &QTimer::timeout, [&] {
            ++ticks;
            const bool cancelNow = path.fault == Fault::CancelUnopened ||
                                   (path.fault == Fault::StopThenCancel && stopped);
            if (cancelNow && !cancelled) {
                if (QDialog* note = ui::WaitNote::Shown()) {
                    const QLabel* label = note->findChild<QLabel*>();
                    EXPECT_EQ(label ? label->text() : QString(), u"Aguardando o servidor…"_qs);
                    EXPECT_TRUE(note->isModal());
                    note->findChild<QPushButton*>(u"btnCancelar"_qs)->click();
                    cancelled = true;
                }
            }
            if (stopped || path.fault == Fault::WaitInCommit || path.fault == Fault::CancelUnopened)
                return;
            const int pid = WaitingBackend(inCommit);
            if (pid == 0)
                return;
            stopped = pid;
            if (path.fault == Fault::EndInCall || path.fault == Fault::EndInCommit) {
                AdminExec(u"select pg_terminate_backend(%1)"_qs.arg(pid));
                return;
            }
            kill(pid_t(pid), SIGSTOP);
            if (path.fault == Fault::StopWithServer) {
                cluster->Pause();
                serverPaused = true;
            }
        });
        driver.start(50);
        const auto click = [&] {
            if (r.inmate) {
                TfrmCadastrarDetento form;
                WhileShown(form, [&] {
                    TypeInto(form.edtRGDetento, r.rg);
                    TypeInto(form.edtnomeDetento, u"Dúvida Resolvida"_qs);
                    TypeInto(form.mskDatNasc, u"03041975"_qs);
                    TypeInto(form.mskDatEnt, u"10022023"_qs);
                    TypeInto(form.edtPeso, u"70"_qs);
                    TypeInto(form.edtAltura, u"1"_qs);
                    TypeInto(form.cbGrauperic, u"1"_qs);
                    TypeInto(form.cbCela, r.cell);
                    PressButton(form.btnCadastrar, Press::Mouse);
                });
            } else {
                ClickLocation(r, u"Ala em dúvida"_qs);
            }
        };
        click();
        driver.stop();
        const QString said =
            path.said ? (r.inmate ? kInmateError : kLocationError) + *path.said : r.Success();
        EXPECT_EQ(Dialogs().Texts(), std::vector<QString>{said});
        // The fault is done by a timer of the GUI thread, which runs only while the click waits.
        EXPECT_GT(ticks, 0) << "the GUI thread's timer did not run during the wait";
        EXPECT_TRUE(stopped || path.fault == Fault::WaitInCommit || cancelled)
            << "the fault never happened";

        // The backend and the server go on; the call given up must not store afterwards.
        if (serverPaused)
            cluster->Resume();
        if (stopped && path.fault != Fault::EndInCall && path.fault != Fault::EndInCommit)
            kill(pid_t(stopped), SIGCONT);
        if (inCommit)
            EXPECT_TRUE(SetSynchronousStandby(false));
        else
            r.ReleaseCall();
        for (int i = 0; i < 1200 && core::BackgroundWork::Running() > 0; ++i)
            QTest::qWait(50);
        EXPECT_EQ(core::BackgroundWork::Running(), 0) << "a call given up never ended";
        EXPECT_EQ(r.Stored(), path.stored ? 1 : 0) << "read back after the backend went on";

        // The next click stores exactly once.
        UseSettings(60);
        Dialogs().Clear();
        click();
        EXPECT_EQ(Dialogs().Texts(),
                  std::vector<QString>{path.stored ? r.Duplicate() : r.Success()});
        EXPECT_EQ(r.Stored(), 1);
    }
};

TEST_F(Outcome, EveryPathInDoubtShowsWhatTheServerHas) {
    StartCluster(false);
    for (const Path& path : kPaths)
        Run(path);
}

// The login's own reset of its role limit leaves the pooler's limit in place.
TEST_F(Outcome, PoolerQueryLimitHoldsAfterTheLoginResetsItsOwnLimit) {
    StartCluster(true);
    const QString role = AppUserName();
    AdminExec(u"alter role \"%1\" in database ostravel set statement_timeout = '1s'"_qs.arg(role));
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PGSERVICEFILE"_qs, cluster->File(u"pg_service.conf"_qs));
    env.insert(u"PGPASSFILE"_qs, cluster->File(u"pgpass"_qs));
    psql.setProcessEnvironment(env);
    psql.start(u"psql"_qs,
               {u"-X"_qs, u"-v"_qs, u"ON_ERROR_STOP=1"_qs, u"-d"_qs, u"service=app"_qs, u"-c"_qs,
                u"alter role current_user in database ostravel reset statement_timeout"_qs});
    ASSERT_TRUE(psql.waitForFinished(60000));
    ASSERT_EQ(psql.exitCode(), 0) << psql.readAllStandardError().toStdString();
    ASSERT_EQ(AdminScalar(u"select count(*) from pg_db_role_setting s join pg_roles r on r.oid = "
                          u"s.setrole where r.rolname = ? and array_to_string(s.setconfig, ',') "
                          u"like '%statement_timeout%'"_qs,
                          {role}),
              u"0"_qs);
    Run(kPooler);
}

} // namespace
