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
    auto& now = current();
    std::lock_guard lock(now.mutex);
    CallbackTurn turn{std::make_shared<CallbackAttempt>(), std::move(now.attempt)};
    now.attempt = turn.attempt;
    if (turn.previous) turn.previous->cancel();
    return turn;
}

void store_if_current(const std::shared_ptr<CallbackAttempt>& attempt, OAuthResult result) {
    auto& now = current();
    std::lock_guard lock(now.mutex);
    if (now.attempt == attempt) OAUTH_RESULT.store(std::move(result));
}

}  // namespace korvu::oauth
