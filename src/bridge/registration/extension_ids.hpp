#pragma once

#include <string_view>

namespace korvu {

// The companion extension's identifiers in the browser stores. They name the
// extension in the host manifests and in the profile folders searched for it.
inline constexpr std::string_view CHROME_EXTENSION_ID = "kdnahcfpjemobglikfpadmhcgjneobli";
inline constexpr std::string_view EDGE_EXTENSION_ID = "gialnocfhbkejdpmaginobfkdhclepjc";
inline constexpr std::string_view FIREFOX_EXTENSION_ID = "{5f1ad73e-92b4-4e6c-a8d0-17c3b9e4f250}";

}  // namespace korvu
