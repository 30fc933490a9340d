#pragma once

#include <array>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/registration/extension_ids.hpp"

namespace korvu {

// The name browsers know this program by as a native-messaging host.
inline constexpr std::string_view NATIVE_HOST_NAME = "com.korvu.zrb";

inline constexpr std::string_view NATIVE_HOST_DESCRIPTION = "Korvu ZRB Native Messaging Host";

// The extensions of the Chromium family that may talk to the host: two
// development builds, the Chromium-store build and the Edge-store build.
inline constexpr std::array<std::string_view, 4> ALLOWED_ORIGINS = {
    "chrome-extension://pfhdkbanmcejgoilpbkfmahdcjenogib/",
    "chrome-extension://ojcmgapekdhnbifkmclgaopjedhbnfka/",
    "chrome-extension://kdnahcfpjemobglikfpadmhcgjneobli/",
    "chrome-extension://gialnocfhbkejdpmaginobfkdhclepjc/",
};

// The manifest for Chrome, Chromium, Edge and Brave; `executable` is the host
// program's path as text.
nlohmann::ordered_json chromium_manifest(const std::string& executable);

// The manifest for Firefox.
nlohmann::ordered_json firefox_manifest(const std::string& executable);

// A manifest's file text: two blanks per level, no line break at the end, only
// what JSON requires escaped (the slash and non-ASCII characters as they are).
std::string manifest_text(const nlohmann::ordered_json& manifest);

}  // namespace korvu
