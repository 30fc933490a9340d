/*
 * Works out where a user's tray instance lives on a display. display_key turns WAYLAND_DISPLAY or
 * DISPLAY into a key that is safe in a file name. private_runtime_folder finds or makes a folder
 * only this user can enter, and instance_address joins the two into the lock file and socket
 * paths. Every folder used, whether it comes from XDG_RUNTIME_DIR or is made in the temp folder,
 * must pass check_private.
 */
#include "shell/single_instance/instance_address.hpp"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>

#include "core/common/os_error.hpp"

namespace korvu::shell {
namespace {

constexpr std::size_t kDisplayKeyLimit = 64;

// Whether `folder` is a folder of this user that nobody else can enter; the
// reason when it is not.
Status check_private(const std::filesystem::path& folder) {
    struct stat facts {};
    // lstat rather than stat: a symbolic link to a folder is judged as the link itself, which
    // S_ISDIR then rejects.
    if (::lstat(folder.c_str(), &facts) != 0) {
        return failure(folder.string() + ": " + last_os_error_text());
    }
    if (!S_ISDIR(facts.st_mode)) return failure(folder.string() + " is not a folder");
    if (facts.st_uid != ::geteuid()) {
        return failure(folder.string() + " belongs to another user");
    }
    if ((facts.st_mode & 077) != 0) {
        return failure(folder.string() + " can be entered by other users");
    }
    return {};
}

}  // namespace

std::optional<std::string> display_key(const platform::EnvLookup& env) {
    std::string key;
    if (auto wayland = env("WAYLAND_DISPLAY"); wayland && !wayland->empty()) {
        key = *wayland;
    } else if (auto x11 = env("DISPLAY"); x11 && !x11->empty()) {
        key = std::string("x11") + *x11;
        // host:display.screen: the screen number is dropped.
        const auto colon = key.rfind(':');
        const auto dot = key.rfind('.');
        // Drops the screen only when at least one character sits between the colon and the dot and
        // only digits follow the dot: "x11:0.0" becomes "x11:0", then "x11_0" after the character
        // pass below.
        if (colon != std::string::npos && dot != std::string::npos && dot > colon + 1 &&
            dot + 1 < key.size() &&
            key.find_first_not_of("0123456789", dot + 1) == std::string::npos) {
            key.resize(dot);
        }
    } else {
        return std::nullopt;
    }
    for (char& c : key) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!kept) c = '_';
    }
    if (key.size() > kDisplayKeyLimit) key.resize(kDisplayKeyLimit);
    return key;
}

Result<std::filesystem::path> private_runtime_folder(const platform::EnvLookup& env) {
    if (auto runtime = env("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
        const std::filesystem::path folder(*runtime);
        // A runtime folder that is relative or not private is passed over for the temp folder
        // rather than failing.
        if (folder.is_absolute() && check_private(folder)) return folder;
    }
    const std::filesystem::path folder =
        platform::temp_folder() /
        (std::string(platform::kAppFolderName) + "-" + std::to_string(::geteuid()));
    if (::mkdir(folder.c_str(), 0700) == 0) {
        // Exactly 0700 also under a umask that takes the owner's bits away.
        if (::chmod(folder.c_str(), 0700) != 0) {
            return failure("failed to set the modes of " + folder.string() + ": " +
                           last_os_error_text());
        }
    } else if (errno != EEXIST) {
        return failure("failed to create " + folder.string() + ": " + last_os_error_text());
    }
    // An existing folder is not given new modes; it must already pass the same check, so one owned
    // by another user, or a link put in its place, fails here.
    if (auto checked = check_private(folder); !checked) return failure(checked.error());
    return folder;
}

Result<InstanceAddress> instance_address(const platform::EnvLookup& env) {
    const auto display = display_key(env);
    if (!display) return failure("no display is set");
    auto folder = private_runtime_folder(env);
    if (!folder) return failure(folder.error());
    const std::string stem = std::string(platform::kAppFolderName) + "-tray-" + *display;
    InstanceAddress address{*folder / (stem + ".lock"), *folder / (stem + ".sock")};
    // sun_path needs room for the terminating zero that socket_address leaves in place, so a path
    // of exactly its size is already too long.
    if (address.socket.native().size() >= sizeof(sockaddr_un::sun_path)) {
        return failure("the socket path " + address.socket.string() + " is too long");
    }
    return address;
}

}  // namespace korvu::shell
