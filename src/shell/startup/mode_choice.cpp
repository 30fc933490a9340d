#include "shell/startup/mode_choice.hpp"

#include <string_view>

#include "bridge/registration/host_manifest.hpp"

namespace korvu::shell {

Mode choose_mode(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) return Mode::Tray;
    const std::string_view first = arguments[1];
    // A browser passes the caller's origin, or the path of the host manifest,
    // which carries the host name.
    if (first.starts_with("chrome-extension://") || first.starts_with("moz-extension://") ||
        first.find(NATIVE_HOST_NAME) != std::string_view::npos || first == "--native-messaging") {
        return Mode::NativeMessaging;
    }
    return Mode::Tray;
}

}  // namespace korvu::shell
