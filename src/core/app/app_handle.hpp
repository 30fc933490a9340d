#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/common/result.hpp"
#include "core/sign_in_store/app_state.hpp"

namespace korvu {

// Receives an event for the user interface: its name and its JSON payload text.
using EventSink = std::function<void(std::string_view name, std::string_view payload_json)>;

// What the services need of the running application: the configuration folder,
// the application state and a way to send events to the user interface. Cheap
// to copy; copies share the state.
class AppHandle {
  public:
    AppHandle();
    explicit AppHandle(std::shared_ptr<AppState> state, EventSink events = {});

    // The user's configuration folder, or why there is none (no home folder).
    Result<std::filesystem::path> find_config_folder() const;
    // The same for the stores, which have no way to answer its absence: without
    // a home folder the process ends with the fatal error "failed to get config dir".
    std::filesystem::path config_folder() const;
    // <configuration folder>/korvu-zrb, where the program's files live.
    std::filesystem::path app_config_folder() const;

    AppState& state() const { return *state_; }

    // Sends one event; does nothing when no sink is attached.
    void emit(std::string_view name, std::string_view payload_json) const;

  private:
    std::shared_ptr<AppState> state_;
    EventSink events_;
};

}  // namespace korvu
