#include "shell/startup/mode_choice.hpp"

#include <string_view>

namespace korvu::shell {
namespace {

// The host name browsers know the program by; a browser may pass the path of
// its manifest, which carries this name.
constexpr std::string_view kHostNameMarker = "com.korvu.zrb";

}  // namespace

Mode choose_mode(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) return Mode::Tray;
    const std::string_view first = arguments[1];
    if (first.starts_with("chrome-extension://") || first.starts_with("moz-extension://") ||
        first.find(kHostNameMarker) != std::string_view::npos || first == "--native-messaging") {
        return Mode::NativeMessaging;
    }
    return Mode::Tray;
}

}  // namespace korvu::shell
