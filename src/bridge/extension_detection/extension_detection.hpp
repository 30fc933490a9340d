#pragma once

#include <optional>
#include <string>

#include "bridge/extension_detection/extension_status.hpp"

namespace korvu {

// Looks for the companion extension in the profiles of the browser named by
// `browser_key` ("chrome" when none is given; "edge", "brave" and "firefox"
// are the others searched). Reads folders only and never fails: whatever
// cannot be read counts as not found. Writes its progress lines to standard
// output.
ExtensionStatus detect_browser_extension(std::optional<std::string> browser_key);

}  // namespace korvu
