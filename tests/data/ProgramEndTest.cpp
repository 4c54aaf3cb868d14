// The programs' end waits for the work still running on worker threads, at most the settings'
// statement limit: a work that ends within it is waited for, one that does not is cut off with the
// process, which keeps its exit code.
#include "data/ProgramEnd.h"
#include "platform/core/BackgroundWork.h"
#include "tests/data/EnvGuard.h"
#include "tests/data/TestFiles.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using core::BackgroundWork;

class ProgramEnd : public ::testing::Test {
protected:
    QTemporaryDir dir;
    const QString file = WriteFile(dir.filePath(u"connection.ini"_qs),
                                   "[database]\nstatement_timeout = 1\n", QFile::ReadOwner);
    EnvGuard config{"OSTRAVEL_CONFIG", file.toLocal8Bit()};
};

TEST_F(ProgramEnd, AWorkThatEndsWithinTheStatementLimitIsWaitedFor) {
    QSemaphore started;
    bool ended = false;
    BackgroundWork::Start([&](core::WorkControl&) {
        started.release();
        QThread::msleep(200);
        ended = true;
    });
    started.acquire();
    EXPECT_EQ(registration::EndProgram(3), 3);
    EXPECT_TRUE(ended);
    EXPECT_EQ(BackgroundWork::Running(), 0);
}

TEST_F(ProgramEnd, AWorkStillRunningAfterTheStatementLimitIsCutOffWithTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static QSemaphore never;
            BackgroundWork::Start([](core::WorkControl&) { never.acquire(); });
            registration::EndProgram(7);
            std::fprintf(stderr, "EndProgram returned\n");
        },
        ::testing::ExitedWithCode(7), "^$");
}

} // namespace
