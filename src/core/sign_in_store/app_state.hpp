#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace korvu {

// The signed-in user's data as the shell and the web user interface see it.
struct AuthData {
    std::string laravel_token;

    bool operator==(const AuthData&) const = default;
};

// A mutex-guarded optional AuthData. Readers take a copy; writers replace the
// whole value. No file work happens while the mutex is held.
class AuthSlot {
  public:
    std::optional<AuthData> get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(std::optional<AuthData> value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

  private:
    mutable std::mutex mutex_;
    std::optional<AuthData> value_;
};

// The application state, one per process.
struct AppState {
    std::shared_ptr<AuthSlot> auth_data = std::make_shared<AuthSlot>();
    // Held by a sign-in or sign-out across its memory update and its save, so
    // that overlapping ones leave data_store.json with the record auth_data
    // holds. Readers of auth_data never take it.
    std::shared_ptr<std::mutex> sign_in_writes = std::make_shared<std::mutex>();

    // The empty state: no sign-in data.
    static AppState make() { return AppState{}; }
};

}  // namespace korvu
