// A primary and its streaming standby, of this test's own, behind one data source that names
// both: the forms and four workstations register, the primary stops at once (as a power cut
// would), the standby is promoted, and the same program with the same settings registers on.
// Replication is synchronous, so nothing that was reported as stored is missing afterwards.
#include "data/uDM.h"
#include "forms/uCadastroLocalizacao.h"
#include "forms/uCadastroSetores.h"
#include "platform/ui/Application.h"
#include "tests/cluster/ClusterSupport.h"
#include "tests/common/QtPrinters.h"
#include "tests/forms/support/FormTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void UseDataSourcesOf(const QString& dir) {
    setenv("ODBCINI", (dir + u"/odbc.ini"_qs).toUtf8().constData(), 1);
    setenv("ODBCSYSINI", dir.toUtf8().constData(), 1);
    setenv("OSTRAVEL_CONFIG", (dir + u"/connection.ini"_qs).toUtf8().constData(), 1);
}

// Waits for a state, not for a time: at most about a minute of polls.
template <class F> bool Eventually(F condition) {
    for (int i = 0; i < 600; ++i) {
        if (condition())
            return true;
        QTest::qWait(100);
    }
    return false;
}

// The texts the forms showed for one registration on each form.
std::vector<QString> RegisterOnForms(const QString& location, const QString& sector) {
    Dialogs().Clear();
    TfrmCadastrolocalizacao& loc = *frmCadastrolocalizacao;
    WhileShown(loc, [&] {
        TypeLetters(loc.edtNumeroLocalizacao, location);
        TypeLetters(loc.edtNomeLocalizacao, u"Bloco "_qs + location);
        QTest::mouseClick(loc.btnCadastrarLocalizacao, Qt::LeftButton);
    });
    TfrmCadastroSetores& sec = *frmCadastroSetores;
    WhileShown(sec, [&] { // showing it fills its location list from the server
        TypeInto(sec.edtNumeroSetor, sector);
        TypeInto(sec.edtNomeSetor, u"Setor "_qs + sector);
        TypeInto(sec.cbNumLocSetor, location.left(location.size() - 1)); // a prefix of the item
        QTest::keyClicks(sec.cbNumLocSetor, location.right(1));
        QTest::mouseClick(sec.btnCadastrar, Qt::LeftButton);
    });
    return Dialogs().Texts();
}

const std::vector<QString> kStored{u"message: Localização Cadastrado com sucesso!"_qs,
                                   u"message: Setor Cadastrado com sucesso!"_qs};

class Failover : public ::testing::Test {
protected:
    // Short: the sockets' paths must fit 107 bytes.
    QTemporaryDir dir{QDir::tempPath() + u"/ostravel-fo-XXXXXX"_qs};
    Server primary, standby;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        primary = Server{dir.path(), false};
        standby = Server{dir.path(), true};
        Devdb(u"start"_qs, dir.path());
        Devdb(u"standby"_qs, dir.path());
        UseDataSourcesOf(dir.path());
        if (!dmbd2) {
            Application->CreateForm(dmbd2);
            Application->CreateForm(frmCadastrolocalizacao);
            Application->CreateForm(frmCadastroSetores);
        }
    }
    void TearDown() override {
        QString out;
        RunProgram(QStringLiteral(OSTRAVEL_DEVDB), {u"stop"_qs, dir.path()}, &out);
    }
};

TEST_F(Failover, TheSameDataSourceWritesToThePromotedStandbyAndLosesNothingReportedStored) {
    // A commit is reported only once the standby has it.
    ServerSql(primary, u"alter system set synchronous_standby_names = '*'"_qs);
    ServerSql(primary, u"alter system set synchronous_commit = 'on'"_qs);
    ServerSql(primary, u"select pg_reload_conf()"_qs);
    ASSERT_TRUE(Eventually([&] {
        return ServerSql(primary, u"select sync_state from pg_stat_replication"_qs) == u"sync"_qs;
    }));
    ServerSql(primary, u"insert into ostravel.cela (numcela, capacidade, ehespecial, "
                       "rgresponsavel, numlocaliz) values (900, 5000, 'N', '4815162', 1)"_qs);

    EXPECT_EQ(RegisterOnForms(u"5001"_qs, u"6001"_qs), kStored);

    const QString stopFile = dir.filePath(u"stop"_qs);
    std::vector<std::unique_ptr<Worker>> workers;
    for (int k = 1; k <= 4; ++k)
        workers.push_back(std::make_unique<Worker>(
            QStringList{QString::number(100 + k), u"900"_qs, stopFile, u"10"_qs}));
    for (auto& w : workers)
        w->Go();
    ASSERT_TRUE(Eventually([&] {
        for (auto& w : workers)
            if (w->Stored() < 20)
                return false;
        return true;
    }));

    StopImmediately(primary); // while the workstations register
    // Neither server takes writes now: the standby is still read-only. The sector form's list
    // fill fails too, on the default error display with the engine's message.
    const std::vector<QString> refused = RegisterOnForms(u"5002"_qs, u"6002"_qs);
    ASSERT_EQ(refused.size(), 3u) << ::testing::PrintToString(refused);
    EXPECT_EQ(refused[0],
              u"error: Problemas com o banco de dados\nO servidor não foi alcançado."_qs);
    EXPECT_TRUE(refused[1].startsWith(u"application error: connection to server at"_qs));
    EXPECT_TRUE(refused[1].contains(u"session is read-only"_qs));
    EXPECT_EQ(refused[2],
              u"error: Problemas com o Banco de Dados\nO servidor não foi alcançado."_qs);

    Devdb(u"promote"_qs, dir.path());
    EXPECT_EQ(RegisterOnForms(u"5002"_qs, u"6002"_qs), kStored);

    QFile(stopFile).open(QIODevice::WriteOnly);
    for (auto& w : workers) {
        EXPECT_TRUE(w->Finish()) << w->ending;
        EXPECT_FALSE(w->failures.isEmpty()) << "a workstation registered through the outage";
    }

    EXPECT_EQ(ServerSql(standby, u"select pg_is_in_recovery()"_qs), u"f"_qs);
    EXPECT_EQ(ServerSql(standby, u"select l.numlocaliz, l.nome, s.numsetor, s.nome from "
                                 "ostravel.localizacao l join ostravel.setor s using (numlocaliz) "
                                 "where l.numlocaliz in (5001, 5002) order by 1"_qs),
              u"5001|Bloco 5001|6001|Setor 6001\n5002|Bloco 5002|6002|Setor 6002"_qs);
    EXPECT_EQ(CheckStored(standby, workers, false), QStringList());

    // The old primary is fenced: devdb refuses to start it again.
    QString out;
    EXPECT_NE(RunProgram(QStringLiteral(OSTRAVEL_DEVDB), {u"start"_qs, dir.path()}, &out), 0);
    EXPECT_TRUE(out.contains(u"pg_rewind"_qs)) << out.toStdString();
}

} // namespace
