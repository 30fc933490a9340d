#pragma once

#include <chrono>
#include <string>

#include "bridge/extension_detection/extension_status.hpp"
#include "core/app/app_handle.hpp"
#include "core/common/result.hpp"

namespace korvu {

// Opens `url` in the browser named by `browser` ("chrome", "edge", "firefox",
// "brave"; any other key means the default browser). The program is started
// and not waited for. When the browser's own program cannot be started, the
// default opener is tried instead; the call fails with the system's error text
// of the last start. An address that starts with "-" is refused before
// anything is started: a browser program would read it as an option.
Status open_url_in_browser(const std::string& browser, const std::string& url);

// How long open_oauth_browser watches the default opener for a failure: an
// opener that finds no browser (xdg-open without one answers status 3) ends
// within it, while one that hands the address on ends at once with status 0.
inline constexpr std::chrono::milliseconds kOpenerFailureGrace{2000};

// Opens `url` with the default opener and watches it for kOpenerFailureGrace
// (holding the calling thread at most that long): fails with the system's
// error text when it cannot be started, and with "xdg-open exited with status
// N" when it ends unsuccessfully meanwhile. An opener still running then (a
// browser in the foreground) counts as success.
Status open_oauth_browser(const std::string& url);

// Looks for the companion extension in Chrome. When it is missing, asks the
// default opener to open the status's install address (which is empty) and
// fails with the start's error text if the opener cannot be started.
Result<ExtensionStatus> open_browser_extension_install();

// Writes the native-messaging host manifests again.
Status register_bridge(const AppHandle& app);

}  // namespace korvu
