#pragma once

#include <QFuture>
#include <QPromise>

#include <functional>
#include <vector>

class QObject;

namespace core {

// How a wait for background work ended.
enum class WaitEnd { Finished, TimeLimit, Cancelled };

// What a background work sees of its waiter: whether it gave up, and a way to move its deadline.
class WorkControl {
public:
    explicit WorkControl(QPromise<int>& promise) : promise_(promise) {}

    // The waiter gave up (a time limit, the user's Cancelar): the work should stop at its next
    // step and do nothing that its waiter would have to know of.
    bool Abandoned() const { return promise_.isCanceled(); }
    // From now on the waiter waits at most `ms` more milliseconds.
    void SetTimeLimit(int ms) { promise_.addResult(ms); }

private:
    QPromise<int>& promise_;
};

// Work done on a thread of the programs' own thread pool while the GUI thread waits for it in a
// local event loop (an engine call that may wait on the server). The work touches no widget.
// The waiter's side is a QFuture: it finishes when the work has ended, holds what the work threw
// (waitForFinished rethrows it), and its results are the time limits the work set; cancelling it
// abandons the work. A waiter that gives up returns at once; the work then ends on its own,
// later, and frees what it holds on its own thread. The pool never queues a work behind one
// that waits on a server that does not answer: each gets a thread at once.
class BackgroundWork {
public:
    using Work = std::function<void(WorkControl&)>;

    // Starts `work` on a thread of the pool. `handedOver` are objects without a parent, made on
    // this thread, that the work owns (through what it captures): they are moved to the work's
    // thread before it starts, so that they are used and destroyed there. What the work captures
    // is destroyed on that thread, before the waiter hears that the work has finished.
    static BackgroundWork Start(Work work, std::vector<QObject*> handedOver = {});

    // Finished, canceled (abandoned, or ended by an exception), results: the time limits set.
    const QFuture<int>& Future() const { return future_; }
    bool Finished() const { return future_.isFinished(); }
    // After Finished: rethrows what the work threw; returns when it threw nothing.
    void RethrowError() const;
    void Abandon() { future_.cancel(); }

    // Works started and not yet ended (their captures freed), abandoned ones included.
    static int Running();
    // Waits at most `ms` milliseconds for every work to end; true when none runs any more. The
    // programs call it at their end, before their statics go.
    static bool Drain(int ms);

private:
    explicit BackgroundWork(QFuture<int> future) : future_(std::move(future)) {}
    QFuture<int> future_;
};

} // namespace core
