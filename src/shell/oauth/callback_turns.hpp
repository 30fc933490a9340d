#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "shell/oauth/oauth_records.hpp"

namespace korvu::oauth {

// The text a callback wait ends with when a newer sign-in attempt took its turn.
inline constexpr std::string_view kReplacedText =
    "OAuth callback wait replaced by a newer sign-in attempt";

// One sign-in attempt's claim on the callback port. The server that serves it
// registers how it is stopped; cancelling stops that server (or keeps it from
// starting), and whoever takes the next turn waits until this one has ended,
// that is until its server has closed the port.
//
// Threads: cancel() runs on the thread that takes the next turn, the rest on
// the attempt's server thread; one mutex guards the state, and the stop
// function is called under it (it only posts to the server's own loop).
class CallbackAttempt {
  public:
    // Stops the registered server, or keeps a server from registering.
    void cancel();
    // Holds the caller until ended() has been called.
    void wait_ended();

    // Registers how the attempt's server is stopped; false (and nothing kept)
    // when the attempt was cancelled already. `stop` must not block.
    bool serving(std::function<void()> stop);
    // Forgets the stop function; called before the server goes.
    void stopped_serving();
    // The server has gone and its port is closed.
    void ended();

  private:
    std::mutex mutex_;
    std::condition_variable ended_changed_;
    bool cancelled_ = false;
    bool ended_ = false;
    std::function<void()> stop_;
};

// An attempt that holds the turn.
using CallbackTurn = std::shared_ptr<CallbackAttempt>;

// Makes a new attempt the process's current one, cancels the one before it and
// waits until that one has ended (its server stops within moments), so at most
// one callback server waits on the port, the newest wins, and once this returns
// no connection can reach the older server any more.
CallbackTurn take_callback_turn();

// Puts `result` in OAUTH_RESULT while `attempt` is still the current one; an
// attempt that was replaced leaves the slot to the newer one.
void store_if_current(const std::shared_ptr<CallbackAttempt>& attempt, OAuthResult result);

}  // namespace korvu::oauth
