#include "platform/core/BackgroundWork.h"

#include <QObject>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <limits>
#include <utility>
#include <vector>

namespace core {

namespace {

// Never destroyed: QThreadPool's destructor would wait without end for a work that waits on a
// server that does not answer, while the statics go. The programs drain it first (Drain).
QThreadPool& Pool() {
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::numeric_limits<int>::max());
        return p;
    }();
    return *pool;
}

class Runner : public QRunnable {
public:
    Runner(BackgroundWork::Work work, std::vector<QObject*> handedOver)
        : work_(std::move(work)), handedOver_(std::move(handedOver)) {
        // No thread until the work's own pulls them in (the one move Qt allows from another
        // thread than the object's).
        for (QObject* object : handedOver_)
            object->moveToThread(nullptr);
        promise_.start();
    }

    QFuture<int> Future() { return promise_.future(); }

    void run() override {
        for (QObject* object : handedOver_)
            object->moveToThread(QThread::currentThread());
        {
            Work work = std::exchange(work_, nullptr);
            WorkControl control(promise_);
            try {
                work(control);
            } catch (...) {
                promise_.setException(std::current_exception());
            }
        } // what the work captured goes here, on this thread
        promise_.finish();
    }

private:
    using Work = BackgroundWork::Work;
    Work work_;
    std::vector<QObject*> handedOver_;
    QPromise<int> promise_;
};

} // namespace

BackgroundWork BackgroundWork::Start(Work work, std::vector<QObject*> handedOver) {
    auto* runner = new Runner(std::move(work), std::move(handedOver));
    BackgroundWork started(runner->Future());
    Pool().start(runner); // the pool deletes it when it has run
    return started;
}

void BackgroundWork::RethrowError() const {
    QFuture<int>(future_).waitForFinished(); // a copy shares the state
}

int BackgroundWork::Running() {
    return Pool().activeThreadCount();
}

bool BackgroundWork::Drain(int ms) {
    return Pool().waitForDone(ms);
}

} // namespace core
