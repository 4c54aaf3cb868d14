// Background work on the programs' thread pool, without a database or a window: what the work
// throws reaches its waiter; a waiter that gives up leaves the work to end on its own, which then
// frees what it holds on its own thread; a work that waits does not hold back the next one.
#include "platform/core/BackgroundWork.h"
#include "platform/core/Exception.h"

#include <QObject>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using core::BackgroundWork;
using core::WorkControl;

constexpr int kHangMs = 60000; // only a work that never ends takes this long

TEST(BackgroundWork, WhatTheWorkThrowsReachesTheWaiterAsThrown) {
    struct Case {
        const char* what;
        std::function<void()> work;
        std::function<void(const BackgroundWork&)> check;
    };
    const Case cases[] = {
        {"nothing", [] {}, [](const BackgroundWork& w) { EXPECT_NO_THROW(w.RethrowError()); }},
        {"an Exception", [] { throw EConvertError(u"'x' is not a valid integer value"_qs); },
         [](const BackgroundWork& w) {
             try {
                 w.RethrowError();
                 ADD_FAILURE() << "nothing thrown";
             } catch (const EConvertError& e) {
                 EXPECT_EQ(e.Message(), u"'x' is not a valid integer value"_qs);
             }
         }},
        {"a standard exception", [] { throw std::runtime_error("no memory"); },
         [](const BackgroundWork& w) { EXPECT_THROW(w.RethrowError(), std::runtime_error); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BackgroundWork work = BackgroundWork::Start([&c](WorkControl&) { c.work(); });
        ASSERT_TRUE(BackgroundWork::Drain(kHangMs));
        ASSERT_TRUE(work.Finished());
        c.check(work);
    }
}

// Remembers the thread it was destroyed on.
struct Probe : QObject {
    explicit Probe(std::atomic<QThread*>& destroyedOn) : destroyedOn_(destroyedOn) {}
    ~Probe() override { destroyedOn_ = QThread::currentThread(); }
    std::atomic<QThread*>& destroyedOn_;
};

TEST(BackgroundWork, AnAbandonedWorkEndsOnItsOwnAndFreesWhatItHoldsOnItsOwnThread) {
    QSemaphore started, go;
    std::atomic<QThread*> ranOn{nullptr}, usedOn{nullptr}, destroyedOn{nullptr};
    std::atomic<bool> sawAbandoned{false};
    auto probe = std::make_shared<Probe>(destroyedOn);
    Probe* const handed = probe.get();
    BackgroundWork work = BackgroundWork::Start(
        [&, probe = std::move(probe)](WorkControl& w) {
            ranOn = QThread::currentThread();
            usedOn = probe->thread();
            started.release();
            go.acquire();
            sawAbandoned = w.Abandoned();
        },
        {handed});
    started.acquire();
    EXPECT_NE(ranOn.load(), QThread::currentThread());
    EXPECT_EQ(usedOn.load(), ranOn.load()) << "the object handed over lives on the work's thread";

    work.Abandon(); // the waiter gives up and goes: nothing waits for the work
    EXPECT_FALSE(work.Finished());
    EXPECT_GE(BackgroundWork::Running(), 1);
    EXPECT_FALSE(BackgroundWork::Drain(0));
    EXPECT_EQ(destroyedOn.load(), nullptr);

    go.release();
    ASSERT_TRUE(BackgroundWork::Drain(kHangMs));
    EXPECT_EQ(BackgroundWork::Running(), 0);
    EXPECT_TRUE(work.Finished());
    EXPECT_TRUE(sawAbandoned);
    EXPECT_EQ(destroyedOn.load(), ranOn.load()) << "freed on the work's own thread";
}

TEST(BackgroundWork, WorksWaitingOnTheirServerDoNotHoldBackTheNext) {
    // More waiting works than the machine has cores: a pool of the usual size would queue the
    // next work behind them.
    QSemaphore go;
    std::vector<BackgroundWork> waiting;
    for (int i = 0; i < QThread::idealThreadCount() + 2; ++i)
        waiting.push_back(BackgroundWork::Start([&go](WorkControl&) { go.acquire(); }));
    QSemaphore done;
    const BackgroundWork next = BackgroundWork::Start([&done](WorkControl&) { done.release(); });
    EXPECT_TRUE(done.tryAcquire(1, kHangMs)) << "the next work waited for the others";
    for (const BackgroundWork& w : waiting)
        EXPECT_FALSE(w.Finished());
    go.release(int(waiting.size()));
    ASSERT_TRUE(BackgroundWork::Drain(kHangMs));
    EXPECT_TRUE(next.Finished());
}

} // namespace
