#pragma once

#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

// Work done on a thread of its own while the GUI thread waits for it in a local event loop (an
// engine call that may wait on the server). The work touches no widget. The state is shared by
// both sides: a waiter that gives up returns at once, and the work then ends on its own, later,
// and frees what it holds on its own thread.
class BackgroundWork {
public:
    using Work = std::function<void(BackgroundWork&)>;
    // Starts `work` on a new thread. What it throws is kept for the waiter (Error).
    static std::shared_ptr<BackgroundWork> Start(Work work);

    bool Finished() const { return finished_.load(); }
    std::exception_ptr Error() const; // after Finished: what the work threw, or null

    // The waiter gave up (a time limit, the user's Cancelar): the work should stop at its next
    // step and do nothing that its waiter would have to know of.
    void Abandon() { abandoned_.store(true); }
    bool Abandoned() const { return abandoned_.load(); }

    // Told by the work: from now on the waiter waits at most `ms` more milliseconds.
    void SetTimeLimit(int ms);
    int TakeTimeLimit(); // the limit set since the last call, or -1

    // The waiter's wake-up, called on the work's thread after every SetTimeLimit and once when
    // the work has finished; nullptr when the waiter no longer listens.
    void SetWake(std::function<void()> wake);

    // Works started and not yet finished, abandoned ones included (tests wait for them).
    static int Running();

private:
    void Wake();
    void Run(const Work& work);

    std::atomic<bool> finished_{false};
    std::atomic<bool> abandoned_{false};
    std::atomic<int> timeLimit_{-1};
    mutable std::mutex mutex_;
    std::exception_ptr error_;
    std::function<void()> wake_;
};
