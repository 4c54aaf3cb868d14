// After the server is stopped and started again, the next use connects anew: on a cluster of
// this test's own, so the shared one is untouched.
#include "data/uDM.h"
#include "tests/common/QtPrinters.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void Devdb(const char* action, const QString& dir) {
    const QString devdb = qEnvironmentVariable("OSTRAVEL_DEVDB");
    ASSERT_FALSE(devdb.isEmpty()) << "OSTRAVEL_DEVDB is not set";
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(devdb, {QString::fromLatin1(action), dir});
    ASSERT_TRUE(p.waitForFinished(240000)) << "devdb " << action << " did not finish";
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(p.exitCode(), 0) << "devdb " << action << " failed";
}

class Reconnect : public ::testing::Test {
protected:
    QTemporaryDir dir{QDir::tempPath() + u"/ostravel-rc-XXXXXX"_qs};

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Devdb("start", dir.path());
        setenv("ODBCINI", QDir(dir.path()).filePath(u"odbc.ini"_qs).toUtf8().constData(), 1);
        setenv("OSTRAVEL_CONFIG",
               QDir(dir.path()).filePath(u"connection.ini"_qs).toUtf8().constData(), 1);
    }
    void TearDown() override { Devdb("stop", dir.path()); }
};

TEST_F(Reconnect, TheNextUseAfterARestartConnectsAnew) {
    Tdmbd2 m;             // closes after each use, as the programs run
    Tdmbd2 kept(nullptr); // holds its connection across the restart
    kept.dm->KeepConnection = true;
    EXPECT_EQ(m.qinsereLocaliz->ReadFirstColumn().size(), 3); // the seeded locations
    EXPECT_EQ(kept.qinsereLocaliz->ReadFirstColumn().size(), 3);
    EXPECT_TRUE(kept.dm->Connected());

    Devdb("stop", dir.path());
    EXPECT_THROW(m.qinsereLocaliz->ReadFirstColumn(), EDBEngineError);
    EXPECT_THROW(kept.qinsereLocaliz->ReadFirstColumn(), EDBEngineError);
    EXPECT_FALSE(m.dm->Connected());
    EXPECT_FALSE(kept.dm->Connected()); // the dead connection was dropped

    Devdb("start", dir.path());
    EXPECT_EQ(m.qinsereLocaliz->ReadFirstColumn().size(), 3);
    EXPECT_EQ(kept.qinsereLocaliz->ReadFirstColumn().size(), 3);
    kept.spCadLocaliz->Param(0).SetAsInteger(77);
    kept.spCadLocaliz->Param(1).SetAsString(u"Depois do reinício"_qs);
    EXPECT_NO_THROW(kept.spCadLocaliz->ExecProc());
}

} // namespace
