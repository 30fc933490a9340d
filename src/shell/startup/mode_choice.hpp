#pragma once

#include <string>
#include <vector>

namespace korvu::shell {

enum class Mode {
    Tray,             // the user started the program
    NativeMessaging,  // a browser started it as its native-messaging host
};

// Chooses the mode from the first real argument (the entry after the program's
// own path) alone; no argument, or one that no test matches, means tray mode.
Mode choose_mode(const std::vector<std::string>& arguments);

}  // namespace korvu::shell
