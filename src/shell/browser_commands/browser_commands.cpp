#include "shell/browser_commands/browser_commands.hpp"

#include <vector>

#include "bridge/extension_detection/extension_detection.hpp"
#include "bridge/registration/native_host_registration.hpp"
#include "core/common/diagnostics.hpp"
#include "core/platform/platform_paths.hpp"
#include "core/process/process_runner.hpp"

namespace korvu {
namespace {

const platform::BrowserLauncher* launcher_for(std::string_view key) {
    for (const auto& launcher : platform::current_table().browsers) {
        if (launcher.key == key) return &launcher;
    }
    return nullptr;
}

// An address is one argument of the program that opens it; one starting with
// "-" would be taken as an option (some browser options run other programs).
// No absolute URL starts with "-", its scheme starts with a letter.
Status refuse_option_like(const std::string& url) {
    if (!url.empty() && url.front() == '-') {
        return failure("Refusing to open an address that starts with \"-\": " + url);
    }
    return {};
}

Status open_with_default_opener(const std::string& url) {
    return process::start_detached(std::string(platform::current_table().default_opener), {url});
}

}  // namespace

Status open_url_in_browser(const std::string& browser, const std::string& url) {
    log_line("🌐 Opening URL in " + browser + ": " + url);
    if (auto allowed = refuse_option_like(url); !allowed) return allowed;

    const auto* launcher = launcher_for(browser);
    if (launcher == nullptr) return open_with_default_opener(url);

    std::vector<std::string> arguments;
    if (!launcher->application_flag.empty()) {
        arguments.emplace_back(launcher->application_flag);
        arguments.emplace_back(launcher->application);
    }
    arguments.push_back(url);
    if (process::start_detached(std::string(launcher->program), arguments)) return {};
    // The browser's own start failed; its error is dropped for the opener's.
    return open_with_default_opener(url);
}

Status open_oauth_browser(const std::string& url) {
    if (auto allowed = refuse_option_like(url); !allowed) return allowed;
    return process::start_watched(std::string(platform::current_table().default_opener), {url},
                                  kOpenerFailureGrace);
}

Result<ExtensionStatus> open_browser_extension_install() {
    auto status = detect_browser_extension(std::nullopt);
    if (status.installed) return status;
    if (auto opened = open_with_default_opener(status.install_url); !opened) {
        return failure(opened.error());
    }
    return status;
}

Status register_bridge(const AppHandle& app) {
    return register_native_messaging_host(app);
}

}  // namespace korvu
