#include "platform/core/BackgroundWork.h"

#include <thread>

namespace {
std::atomic<int> running{0};
}

std::shared_ptr<BackgroundWork> BackgroundWork::Start(Work work) {
    auto state = std::make_shared<BackgroundWork>();
    running.fetch_add(1);
    // Detached: an abandoned work may wait on a server that never answers; it holds its own
    // state, and the waiter holds nothing of its thread.
    std::thread([state, work = std::move(work)] { state->Run(work); }).detach();
    return state;
}

void BackgroundWork::Run(const Work& work) {
    try {
        work(*this);
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        error_ = std::current_exception();
    }
    finished_.store(true);
    Wake();
    running.fetch_sub(1);
}

std::exception_ptr BackgroundWork::Error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

void BackgroundWork::SetTimeLimit(int ms) {
    timeLimit_.store(ms);
    Wake();
}

int BackgroundWork::TakeTimeLimit() {
    return timeLimit_.exchange(-1);
}

void BackgroundWork::SetWake(std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = std::move(wake);
}

void BackgroundWork::Wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (wake_)
        wake_();
}

int BackgroundWork::Running() {
    return running.load();
}
