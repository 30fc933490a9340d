#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/common/result.hpp"
#include "core/platform/platform_paths.hpp"

namespace korvu::shell {

// Where the one tray-mode instance of a user on a display is found: the lock
// file whose lock elects it and the Unix socket on which it takes requests,
// both in a folder that only this user can enter.
struct InstanceAddress {
    std::filesystem::path lock_file;
    std::filesystem::path socket;
};

// The display's part of the names: WAYLAND_DISPLAY when set, else "x11" and
// DISPLAY with its screen number dropped (":0" and ":0.0" are one display);
// nothing with neither. Characters other than letters, digits, '.' and '-'
// become '_'; at most 64 characters are kept.
std::optional<std::string> display_key(const platform::EnvLookup& env);

// A folder of this user alone: XDG_RUNTIME_DIR when it is an absolute path
// to one, else <temp folder>/korvu-zrb-<uid>, created 0700 when missing. Of
// one's own means: a folder (not a link to one), owned by this user, that the
// group and others cannot enter. Fails naming the folder and what is wrong.
Result<std::filesystem::path> private_runtime_folder(const platform::EnvLookup& env);

// The address of this user's instance on the display of `env`. Fails when no
// display is set, no folder of the user's own can be had or the socket's path
// is too long.
Result<InstanceAddress> instance_address(const platform::EnvLookup& env = platform::process_env);

}  // namespace korvu::shell
