#pragma once

#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/app/app_handle.hpp"
#include "core/common/result.hpp"

namespace korvu {

// Writes `manifest` as the whole content of `file`, creating its folder first.
// Fails with "Failed to create native messaging manifest directory: " or
// "Failed to write manifest file: " and the system's error text.
Status write_manifest_file(const std::filesystem::path& file,
                           const nlohmann::ordered_json& manifest);

// Makes the running executable the native-messaging host NATIVE_HOST_NAME:
// local copies of both manifests in <config>/korvu-zrb/native-messaging, then
// the manifest of each of the five browsers in its folder below the home
// folder, installed or not. A browser whose manifest cannot be written is
// reported on standard error and skipped; the call fails when none was written.
Status register_native_messaging_host(const AppHandle& app);

}  // namespace korvu
