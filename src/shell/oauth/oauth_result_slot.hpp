#pragma once

#include <mutex>
#include <optional>

#include "shell/oauth/oauth_records.hpp"

namespace korvu::oauth {

// Holds the latest callback outcome, or nothing, behind one mutex. The lock is
// held only to copy or replace the content.
class OAuthResultSlot {
  public:
    std::optional<OAuthResult> peek() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void store(OAuthResult result) {
        std::lock_guard lock(mutex_);
        value_ = std::move(result);
    }
    void clear() {
        std::lock_guard lock(mutex_);
        value_.reset();
    }

  private:
    mutable std::mutex mutex_;
    std::optional<OAuthResult> value_;
};

// The process's one result slot: empty at start, emptied when a callback server
// is started, filled by the server thread of the current sign-in attempt.
extern OAuthResultSlot OAUTH_RESULT;

}  // namespace korvu::oauth
