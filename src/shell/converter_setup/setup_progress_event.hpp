#pragma once

#include <string_view>

#include "core/app/app_handle.hpp"

namespace korvu::converter_setup {

// The event that carries setup progress to the user interface.
inline constexpr std::string_view kSetupProgressEvent = "setup-progress";

// Sends one "setup-progress" event whose payload is `text` as a JSON string. A
// failure to send is ignored.
void emit_setup_progress(const AppHandle& app, std::string_view text);

}  // namespace korvu::converter_setup
