/*
 * Keeps the process's current callback attempt and passes the turn from one attempt to the next.
 * take_callback_turn swaps a new attempt in, cancels the old one and waits for its ended().
 * store_if_current compares against the current pointer under the same mutex, so a replaced
 * server's result is dropped. Each attempt's own mutex orders cancel() against serving(), so
 * whichever runs second sees the other's effect.
 */
#include "shell/oauth/callback_turns.hpp"

#include <utility>

#include "shell/oauth/oauth_result_slot.hpp"

namespace korvu::oauth {
namespace {

// The current attempt, behind its own mutex. Taken before OAUTH_RESULT's lock
// where both are held.
struct CurrentAttempt {
    std::mutex mutex;
    std::shared_ptr<CallbackAttempt> attempt;
};

CurrentAttempt& current() {
    static CurrentAttempt current;
    return current;
}

}  // namespace

void CallbackAttempt::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    if (stop_) stop_();
}

void CallbackAttempt::wait_ended() {
    std::unique_lock lock(mutex_);
    ended_changed_.wait(lock, [this] { return ended_; });
}

// Checking cancelled_ and keeping `stop` under one lock means a cancel either finds stop_ set and
// calls it, or has already run and makes this return false.
bool CallbackAttempt::serving(std::function<void()> stop) {
    std::lock_guard lock(mutex_);
    if (cancelled_) return false;
    stop_ = std::move(stop);
    return true;
}

void CallbackAttempt::stopped_serving() {
    std::lock_guard lock(mutex_);
    stop_ = nullptr;
}

void CallbackAttempt::ended() {
    {
        std::lock_guard lock(mutex_);
        stop_ = nullptr;
        ended_ = true;
    }
    ended_changed_.notify_all();
}

CallbackTurn take_callback_turn() {
    auto turn = std::make_shared<CallbackAttempt>();
    std::shared_ptr<CallbackAttempt> previous;
    {
        auto& now = current();
        std::lock_guard lock(now.mutex);
        previous = std::exchange(now.attempt, turn);
        if (previous) previous->cancel();
    }
    // Outside the lock: the older server's thread may need it to store nothing.
    if (previous) previous->wait_ended();
    return turn;
}

void store_if_current(const std::shared_ptr<CallbackAttempt>& attempt, OAuthResult result) {
    auto& now = current();
    std::lock_guard lock(now.mutex);
    if (now.attempt == attempt) OAUTH_RESULT.store(std::move(result));
}

}  // namespace korvu::oauth
