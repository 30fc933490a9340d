/*
 * Gives services the shared application state, an optional event sink and the configuration
 * folder, whose lookup config_folder and app_config_folder turn into a fatal error when no home
 * folder exists.
 */
#include "core/app/app_handle.hpp"

#include "core/common/fatal.hpp"
#include "core/platform/platform_paths.hpp"

namespace korvu {

// A default handle owns a freshly made state; copies share it through the pointer.
AppHandle::AppHandle() : state_(std::make_shared<AppState>(AppState::make())) {}

AppHandle::AppHandle(std::shared_ptr<AppState> state, EventSink events)
    : state_(std::move(state)), events_(std::move(events)) {}

Result<std::filesystem::path> AppHandle::find_config_folder() const {
    auto folder = platform::config_folder();
    if (!folder) return failure(std::string(platform::kNoHomeFolderText));
    return *folder;
}

std::filesystem::path AppHandle::config_folder() const {
    auto folder = find_config_folder();
    if (!folder) fatal("failed to get config dir");
    return *folder;
}

std::filesystem::path AppHandle::app_config_folder() const {
    return config_folder() / std::string(platform::kAppFolderName);
}

void AppHandle::emit(std::string_view name, std::string_view payload_json) const {
    if (events_) events_(name, payload_json);
}

}  // namespace korvu
