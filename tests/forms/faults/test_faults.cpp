// Faults lose nothing, at the forms: the backend ended by another connection during the
// psychological record's insert, the inmate's insert or the commit, the server paused or stopped
// between two clicks. Each time the form shows its database error text, nothing is stored, the
// fields keep their text, and the next click with the same fields stores the registration, without
// restarting the program. On a cluster of this test's own: the shared one is never stopped.

#include "data/uDM.h"
#include "forms/uCadastrarCela.h"
#include "forms/uCadastrarDetento.h"
#include "forms/uCadastrarLogin.h"
#include "forms/uCadastroLocalizacao.h"
#include "forms/uCadastroSetores.h"
#include "platform/ui/Application.h"
#include "tests/common/AdminDb.h"
#include "tests/common/OwnCluster.h"
#include "tests/common/QtPrinters.h"
#include "tests/forms/support/FormTestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// The forms' database error text and, below it, what happened, in the clerk's words.
const QString kDbError = u"error: Problemas com o Banco de Dados"_qs;
// A call that lost its connection is resolved on a new one: the box says what the server has.
const QString kLost = u"A conexão com o servidor caiu: nada foi gravado."_qs;
const QString kNoAnswer = u"O servidor não respondeu dentro do tempo limite."_qs;
const QString kNotReached = u"O servidor não foi alcançado."_qs;

// The cluster of this process, started by the first test that needs it and stopped at the end.
std::unique_ptr<OwnCluster> cluster;

class ClusterEnvironment : public ::testing::Environment {
public:
    void TearDown() override { cluster.reset(); }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ClusterEnvironment);

OwnCluster& Cluster() {
    if (!cluster) {
        cluster = std::make_unique<OwnCluster>();
        // A paused server is given up after 2 s; a held statement is ended by the test long
        // before its own limit.
        cluster->UseInThisProcess(u"login_timeout=2\nstatement_timeout=60"_qs);
    }
    return *cluster;
}

int Count(const QString& sql, const QString& key) {
    return AdminScalar(sql, {key}).toInt();
}

// What every text field and combo box of the form shows, in creation order.
QStringList FieldTexts(QWidget& form) {
    QStringList texts;
    for (const QLineEdit* line : form.findChildren<QLineEdit*>())
        texts << line->text();
    return texts;
}

// Presses the button with the mouse or with its Alt letter, alternately: both must behave alike.
void Press(QAbstractButton* button) {
    static int presses = 0;
    PressButton(button, ++presses % 2 ? Press::Mouse : Press::AltKey);
}

// ---------------------------------------------------------------------------------------------
// The inmate form

QString NewCell() {
    const QString cell = Num(UniqueNumber());
    AdminExec(u"insert into ostravel.cela (numcela, capacidade, ehespecial, rgresponsavel, "
              u"numlocaliz) values (?::int, 4, 'N', '4815162', 1)"_qs,
              {cell});
    return cell;
}

struct Inmate {
    QString rg = u"F"_qs + QString::number(UniqueNumber(), 36).right(6);
    QString marker = u"falha "_qs + Num(UniqueNumber()); // the record's medical observations
    QString cell = NewCell();
};

// Fields and what is typed into each, in order.
using Typing = std::vector<std::pair<QWidget*, QString>>;
void TypeAll(const Typing& typing) {
    for (const auto& [field, text] : typing)
        TypeInto(field, text);
}

void TypeInmate(TfrmCadastrarDetento& f, const Inmate& i) {
    TypeAll({{f.edtRGDetento, i.rg},
             {f.edtnomeDetento, u"Cláudio Falha"_qs},
             {f.mskDatNasc, u"03041975"_qs},
             {f.mskDatEnt, u"10022023"_qs},
             {f.edtPeso, u"80,5"_qs},
             {f.edtAltura, u"1,70"_qs},
             {f.cbGrauperic, u"2"_qs},
             {f.cbCela, i.cell},
             {f.cbEscolaridade, u"Superior"_qs},
             {f.edtObs, i.marker}});
}

int StoredInmates(const Inmate& i) {
    return Count(u"select count(*) from ostravel.detento where rg = ?"_qs, i.rg);
}
int StoredRecords(const Inmate& i) {
    return Count(u"select count(*) from ostravel.ficha_psico where obs_medicas = ?"_qs, i.marker);
}
// The inmate's record is the one typed with it.
bool LinkedToItsRecord(const Inmate& i) {
    return Count(u"select count(*) from ostravel.detento d join ostravel.ficha_psico f using "
                 u"(idficha) where d.rg = ? and f.obs_medicas = '"_qs +
                     i.marker + u'\'',
                 i.rg) == 1;
}

// A test-only trigger that holds the application's statement in pg_sleep at one point, so that
// a second connection can end its backend there.
struct Hold {
    const char* point;
    const char* trigger; // with {name}, {rg} and {marker} in it
};
const Hold kHolds[] = {
    {"the record's insert",
     "create trigger {name} before insert on ostravel.ficha_psico for each row "
     "when (new.obs_medicas = '{marker}') execute function ostravel.test_hold()"},
    {"the inmate's insert", "create trigger {name} before insert on ostravel.detento for each row "
                            "when (new.rg = '{rg}') execute function ostravel.test_hold()"},
    {"the commit",
     "create constraint trigger {name} after insert on ostravel.detento deferrable initially "
     "deferred for each row when (new.rg = '{rg}') execute function ostravel.test_hold()"},
};

// From a second connection, ends the application role's backend once it waits in the hold
// (within 30 s).
class BackendKiller {
public:
    BackendKiller()
        : thread_([this] {
              for (int i = 0; i < 600; ++i) {
                  if (AdminScalarAlone(u"select count(pg_terminate_backend(pid)) from "
                                       u"pg_stat_activity where usename = ? and "
                                       u"wait_event = 'PgSleep'"_qs,
                                       {AppUserName()})
                          .toInt() > 0) {
                      ended_ = true;
                      return;
                  }
                  QThread::msleep(50);
              }
          }) {}
    ~BackendKiller() { Join(); }
    bool Ended() { // waits for the thread
        Join();
        return ended_;
    }

private:
    void Join() {
        if (thread_.joinable())
            thread_.join();
    }
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

class Faults : public ::testing::Test {
protected:
    void SetUp() override {
        Cluster();
        if (!dmbd2)
            Application->CreateForm(dmbd2);
        Dialogs().Clear();
    }
};

TEST_F(Faults, TheBackendEndedAtAnyPointOfTheInmatesRegistrationStoresNothing) {
    AdminExec(u"create or replace function ostravel.test_hold() returns trigger language plpgsql "
              u"as $$ begin perform pg_sleep(30); return new; end $$"_qs);
    for (const Hold& hold : kHolds) {
        SCOPED_TRACE(hold.point);
        const Inmate inmate;
        const QString trigger = u"hold_"_qs + Num(UniqueNumber());
        AdminExec(QString::fromLatin1(hold.trigger)
                      .replace(u"{name}"_qs, trigger)
                      .replace(u"{rg}"_qs, inmate.rg)
                      .replace(u"{marker}"_qs, inmate.marker));
        TfrmCadastrarDetento form;
        WhileShown(form, [&] {
            TypeInmate(form, inmate);
            const QStringList typed = FieldTexts(form);
            {
                BackendKiller killer;
                Press(form.btnCadastrar);
                EXPECT_TRUE(killer.Ended()) << "the statement never reached the hold";
            }
            EXPECT_EQ(Dialogs().Texts(), std::vector<QString>{kDbError + u'\n' + kLost});
            EXPECT_EQ(FieldTexts(form), typed);
            EXPECT_EQ(StoredRecords(inmate), 0);
            EXPECT_EQ(StoredInmates(inmate), 0);

            const QString table = QString::fromLatin1(hold.trigger).contains(u"ficha_psico"_qs)
                                      ? u"ficha_psico"_qs
                                      : u"detento"_qs;
            AdminExec(u"drop trigger %1 on ostravel.%2"_qs.arg(trigger, table));
            Dialogs().Clear();
            Press(form.btnCadastrar);
            EXPECT_EQ(Dialogs().Texts(),
                      std::vector<QString>{u"message: Detento Cadastrado com sucesso!"_qs});
            EXPECT_EQ(FieldTexts(form), typed);
            EXPECT_EQ(StoredRecords(inmate), 1);
            EXPECT_EQ(StoredInmates(inmate), 1);
            EXPECT_TRUE(LinkedToItsRecord(inmate));
        });
        Dialogs().Clear();
    }
}

// The server paused (it takes connections and never answers: the login limit ends the wait)
// or stopped after a registration; the next one fails, and once the server is back the same
// fields store it.
TEST_F(Faults, TheServerPausedOrStoppedBetweenTwoClicksLosesNothing) {
    struct Case {
        const char* what;
        void (OwnCluster::*away)();
        void (OwnCluster::*back)();
        QString reason;
    } cases[] = {{"paused", &OwnCluster::Pause, &OwnCluster::Resume, kNoAnswer},
                 {"stopped", &OwnCluster::Stop, &OwnCluster::Start, kNotReached}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Inmate first, second;
        TfrmCadastrarDetento form;
        WhileShown(form, [&] {
            TypeInmate(form, first);
            Press(form.btnCadastrar);
            (Cluster().*c.away)();
            TypeInmate(form, second);
            const QStringList typed = FieldTexts(form);
            Press(form.btnCadastrar);
            (Cluster().*c.back)();
            EXPECT_EQ(Dialogs().Texts(),
                      (std::vector<QString>{u"message: Detento Cadastrado com sucesso!"_qs,
                                            kDbError + u'\n' + c.reason}));
            EXPECT_EQ(FieldTexts(form), typed);
            EXPECT_EQ(StoredRecords(second), 0);
            EXPECT_EQ(StoredInmates(second), 0);
            Press(form.btnCadastrar);
            EXPECT_EQ(Dialogs().Texts().back(), u"message: Detento Cadastrado com sucesso!"_qs);
            EXPECT_EQ(FieldTexts(form), typed);
            for (const Inmate* i : {&first, &second}) {
                EXPECT_EQ(StoredRecords(*i), 1);
                EXPECT_EQ(StoredInmates(*i), 1);
                EXPECT_TRUE(LinkedToItsRecord(*i));
            }
        });
        Dialogs().Clear();
    }
}

// ---------------------------------------------------------------------------------------------
// Every form: the server stopped, then started again

// One form as a user meets it: shown, a new registration typed, then the body runs with the
// form and its register button; `stored` counts the rows of the registration typed.
using Body = std::function<void(QWidget& form, QAbstractButton* button)>;
struct FormCase {
    const char* name;
    std::vector<QString> success;
    QString error;
    std::function<void(const Body&)> typed;
    std::function<int()> stored;
};

// Shows a form of this class, lets `type` fill it and name its register button, runs the body.
template <class Form, class Type> void ShowTyped(const Body& body, Type type) {
    Form form;
    WhileShown(form, [&] {
        QAbstractButton* button = type(form);
        body(form, button);
    });
}

std::vector<FormCase> EveryForm() {
    const QString location = Num(UniqueNumber()), sector = Num(UniqueNumber()),
                  cell = Num(UniqueNumber()), login = u"falha"_qs + Num(UniqueNumber());
    const auto inmate = std::make_shared<Inmate>();
    const auto count = [](const char* table, const char* key, const QString& value) {
        return [=] {
            return Count(u"select count(*) from ostravel.%1 where %2 = ?"_qs.arg(
                             QLatin1String(table), QLatin1String(key)),
                         value);
        };
    };
    return {
        {"location",
         {u"message: Localização Cadastrado com sucesso!"_qs},
         u"error: Problemas com o banco de dados"_qs,
         [=](const Body& body) {
             ShowTyped<TfrmCadastrolocalizacao>(body, [&](TfrmCadastrolocalizacao& f) {
                 TypeAll({{f.edtNumeroLocalizacao, location},
                          {f.edtNomeLocalizacao, u"Ala da Falha"_qs}});
                 return f.btnCadastrarLocalizacao;
             });
         },
         count("localizacao", "numlocaliz::text", location)},
        {"sector",
         {u"message: Setor Cadastrado com sucesso!"_qs},
         kDbError,
         [=](const Body& body) {
             ShowTyped<TfrmCadastroSetores>(body, [&](TfrmCadastroSetores& f) {
                 TypeAll({{f.edtNumeroSetor, sector},
                          {f.edtNomeSetor, u"Setor da Falha"_qs},
                          {f.cbNumLocSetor, u"2"_qs}});
                 return f.btnCadastrar;
             });
         },
         count("setor", "numsetor::text", sector)},
        {"cell",
         {},
         kDbError, // a stored cell shows nothing
         [=](const Body& body) {
             ShowTyped<TfrmCadastroCelas>(body, [&](TfrmCadastroCelas& f) {
                 TypeAll({{f.edtnumCela, cell},
                          {f.edtCapacidadeCela, u"6"_qs},
                          {f.cbCelaEspecial, u"N"_qs},
                          {f.cbRGResp, u"9071133"_qs},
                          {f.cbLocalizacaoCela, u"3"_qs}});
                 return f.btnCadastrar;
             });
         },
         count("cela", "numcela::text", cell)},
        {"user",
         {u"message: Usuário Cadastrado com sucesso!"_qs},
         kDbError,
         [=](const Body& body) {
             ShowTyped<TfrmCadastrarUsuario>(body, [&](TfrmCadastrarUsuario& f) {
                 TypeAll({{f.edtLogin, login},
                          {f.edtNome, u"Usuária da Falha"_qs},
                          {f.mskPassword, u"segredo"_qs}});
                 return f.bntCadastrar;
             });
         },
         count("usuario", "login", login)},
        {"inmate",
         {u"message: Detento Cadastrado com sucesso!"_qs},
         kDbError,
         [=](const Body& body) {
             ShowTyped<TfrmCadastrarDetento>(body, [&](TfrmCadastrarDetento& f) {
                 TypeInmate(f, *inmate);
                 return f.btnCadastrar;
             });
         },
         [=] { // -1 for a record without its inmate or the other way round
             const int records = StoredRecords(*inmate), inmates = StoredInmates(*inmate);
             return records == inmates ? inmates : -1;
         }},
    };
}

TEST_F(Faults, EveryFormWorksAgainWhenTheServerIsBackWithoutARestart) {
    for (const FormCase& c : EveryForm()) {
        SCOPED_TRACE(c.name);
        Dialogs().Clear();
        c.typed([&](QWidget& form, QAbstractButton* button) {
            const QStringList typed = FieldTexts(form);
            Cluster().Stop();
            Press(button);
            EXPECT_EQ(Dialogs().Texts(), std::vector<QString>{c.error + u'\n' + kNotReached});
            EXPECT_EQ(FieldTexts(form), typed);
            Cluster().Start();
            EXPECT_EQ(c.stored(), 0);
            Dialogs().Clear();
            Press(button);
            EXPECT_EQ(Dialogs().Texts(), c.success);
            EXPECT_EQ(FieldTexts(form), typed);
            EXPECT_EQ(c.stored(), 1);
        });
    }
}

} // namespace
