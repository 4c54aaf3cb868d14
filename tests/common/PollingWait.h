#pragma once

// A registration's wait without widgets, for tests and the failure table's workstations: waits as
// the wait note does (the limit restarted by the work, the work abandoned when the wait ends
// otherwise), polling; `cancel` says when the clerk presses Cancelar.

#include "data/Registration.h"
#include "platform/core/BackgroundWork.h"

#include <QElapsedTimer>
#include <QThread>

#include <functional>

inline registration::Wait PollingWait(std::function<bool()> cancel = {}) {
    return [cancel](core::BackgroundWork& work, int timeLimitMs, bool cancellable) {
        QElapsedTimer clock;
        clock.start();
        qint64 deadline = timeLimitMs;
        int limitsSeen = 0; // the limits the work set, newest last
        for (;;) {
            if (work.Finished())
                return core::WaitEnd::Finished;
            if (const int set = work.Future().resultCount(); set > limitsSeen) {
                limitsSeen = set;
                deadline = clock.elapsed() + work.Future().resultAt(set - 1);
            }
            core::WaitEnd end = core::WaitEnd::Finished;
            if (clock.elapsed() >= deadline)
                end = core::WaitEnd::TimeLimit;
            else if (cancellable && cancel && cancel())
                end = core::WaitEnd::Cancelled;
            if (end != core::WaitEnd::Finished) {
                work.Abandon();
                return end;
            }
            QThread::msleep(20);
        }
    };
}
