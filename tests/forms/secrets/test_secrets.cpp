// Secrets stay secret: the database password (one holding ";", "}", "{" and "=") connects as the
// configured user and cannot change the connection string; neither it, a wrong one, nor the
// passwords typed for new users appear in what the programs show (dialogs) or print (standard
// output and error, the log lines included), in the server's log, or in any file a program
// leaves behind. On a cluster of this test's own, so its server log holds only this test's
// traffic.

#include "data/uDM.h"
#include "forms/uCadastrarCela.h"
#include "forms/uCadastrarLogin.h"
#include "platform/ui/Application.h"
#include "tests/common/AdminDb.h"
#include "tests/common/OwnCluster.h"
#include "tests/common/QtPrinters.h"
#include "tests/forms/support/FormTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

std::unique_ptr<OwnCluster> cluster;
QString user; // the application role, read before the test rewrites its settings file

class ClusterEnvironment : public ::testing::Environment {
public:
    void TearDown() override { cluster.reset(); }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ClusterEnvironment);

QString ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The settings file of this process: the application role with this password.
void UsePassword(const QString& password) {
    QFile f(qEnvironmentVariable("OSTRAVEL_CONFIG"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write((u"[database]\nuser="_qs + user + u"\npassword="_qs + password + u'\n').toUtf8());
}

void SetRolePassword(const QString& password) {
    // Bound as a parameter and turned into the statement on the server: the text never passes
    // through a statement that the server could log.
    AdminExec(u"select 1 from (select set_config('ostravel.test_pw', ?, false)) s"_qs, {password});
    AdminExec(u"do $$ begin execute format('alter role %I password %L', '"_qs + user +
              u"', current_setting('ostravel.test_pw')); end $$"_qs);
    AdminExec(u"reset ostravel.test_pw"_qs);
}

// Standard error of this process goes to a file while it lives.
class CapturedStderr {
public:
    explicit CapturedStderr(const QString& path) : path_(path) {
        std::fflush(stderr);
        saved_ = dup(2);
        FILE* f = std::fopen(qPrintable(path), "w");
        dup2(fileno(f), 2);
        std::fclose(f);
    }
    ~CapturedStderr() { Restore(); }
    QString Text() {
        Restore();
        return ReadAll(path_);
    }

private:
    void Restore() {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    QString path_;
    int saved_ = -1;
};

class Secrets : public ::testing::Test {
protected:
    void SetUp() override {
        if (!cluster) {
            cluster = std::make_unique<OwnCluster>();
            cluster->UseInThisProcess();
            user = AppUserName();
        }
        if (!dmbd2)
            Application->CreateForm(dmbd2);
        Dialogs().Clear();
    }
};

TEST_F(Secrets, APasswordWithSeparatorsConnectsAsTheConfiguredUserToItsDatabase) {
    const QString hostile[] = {
        u"a;UID=ostravel_admin;"_qs,        u"p}w;DATABASE=postgres"_qs,   u"={}}=;{"_qs,
        u"}};DSN=varzelia_admin;PWD={x"_qs, u"x=y;Servername=10.0.0.1"_qs,
    };
    for (const QString& password : hostile) {
        SCOPED_TRACE(password.toStdString());
        SetRolePassword(password);
        UsePassword(password);
        TQuery who(nullptr, u"qWho"_qs);
        who.Database = dmbd2->dm;
        who.SQL = {u"select session_user || '@' || current_database() || '@' || "
                   u"coalesce(host(inet_server_addr()), 'socket')"_qs};
        EXPECT_EQ(who.ReadFirstColumn(), QStringList{user + u"@ostravel@127.0.0.1"_qs});
    }
}

// Every text a run leaves: what it showed, printed and logged, and every file in its folders.
TEST_F(Secrets, NoPasswordAppearsInWhatTheProgramsShowPrintOrLeaveBehind) {
    const QString database = u"s;e}c{r=3t"_qs;                // the application role's
    const QString wrong = u"w;r}o{n=g"_qs;                    // a wrong one in the settings
    const QString typed[] = {u"k;}=q{7x"_qs, u"z}=;w{4y"_qs}; // new users', at most 8 letters
    SetRolePassword(database);
    QTemporaryDir scratch;
    QString seen;
    {
        CapturedStderr err(scratch.filePath(u"stderr.txt"_qs));
        // The user form: a new user, then the same login again (refused: the server logs the
        // refusal, never the password).
        UsePassword(database);
        const QString login = u"segredo"_qs + QString::number(UniqueNumber());
        TfrmCadastrarUsuario form;
        WhileShown(form, [&] {
            for (const QString& password : typed) {
                TypeInto(form.edtLogin, login);
                TypeInto(form.edtNome, u"Usuária Sigilosa"_qs);
                TypeInto(form.mskPassword, password);
                QTest::mouseClick(form.bntCadastrar, Qt::LeftButton);
            }
        });
        EXPECT_EQ(Dialogs().Texts(),
                  (std::vector<QString>{u"message: Usuário Cadastrado com sucesso!"_qs,
                                        u"error: Problemas com o Banco de Dados\n"
                                        u"Já existe um usuário com o login '%1'."_qs.arg(login)}));
        // A wrong database password: the cell form's lookup shows the engine's message in the
        // default error display, its registration the error dialog.
        UsePassword(wrong);
        TfrmCadastroCelas cells;
        WhileShown(cells, [&] {
            TypeInto(cells.edtnumCela, u"1"_qs);
            QTest::mouseClick(cells.btnCadastrar, Qt::LeftButton);
        });
        for (const QString& text : Dialogs().Texts())
            seen += text + u'\n';
        EXPECT_TRUE(seen.contains(u"password authentication failed"_qs)) << seen.toStdString();
        seen += err.Text();
    }
    // A workstation process with the right and with the wrong password: what it prints, and the
    // files it leaves in its home and temporary folders.
    for (const QString& password : {database, wrong}) {
        UsePassword(password);
        QProcess worker;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_qs, scratch.path());
        env.insert(u"TMPDIR"_qs, scratch.path());
        env.insert(u"XDG_CONFIG_HOME"_qs, scratch.filePath(u"config"_qs));
        worker.setProcessEnvironment(env);
        worker.setProcessChannelMode(QProcess::MergedChannels);
        worker.start(QStringLiteral(REGISTRATION_WORKER),
                     {QString::number(UniqueNumber() % 100000), u"1"_qs, u"4"_qs});
        worker.closeWriteChannel();
        ASSERT_TRUE(worker.waitForFinished(120000));
        const QString out = QString::fromUtf8(worker.readAll());
        EXPECT_TRUE(out.contains(password == database ? u"stored location"_qs : u"failed 08"_qs))
            << out.toStdString();
        seen += out;
        for (const QString& name : QDir(u"/tmp"_qs).entryList({u"psqlodbc_*"_qs}))
            if (name.contains(QString::number(worker.processId())))
                seen += ReadAll(u"/tmp/"_qs + name);
    }
    QDirIterator files(scratch.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        seen += ReadAll(files.next());
    seen += ReadAll(cluster->File(u"server.log"_qs));
    EXPECT_TRUE(seen.contains(u"already"_qs) || seen.contains(u"Já existe"_qs))
        << "the server logged the refused user";
    for (const QString& secret : {database, wrong, typed[0], typed[1]})
        EXPECT_FALSE(seen.contains(secret)) << secret.toStdString();
}

} // namespace
