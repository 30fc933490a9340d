#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvu::platform {

// The application's folder inside the configuration and data folders.
inline constexpr std::string_view kAppFolderName = "korvu-zrb";

enum class Os { MacOS, Linux };

// A user folder: $<xdg_variable> when it is set to an absolute path, else the
// home folder joined with `home_relative`. macOS has no variable.
struct UserFolderRule {
    std::string_view xdg_variable;
    std::string_view home_relative;
};

// A browser's folder: `relative` below the user folder `base` (on Linux the
// Chromium family keeps its folders in $XDG_CONFIG_HOME, Firefox in ~/.mozilla).
struct BrowserFolder {
    UserFolderRule base;
    std::string_view relative;
};

// One browser's native-messaging manifest folder.
struct ManifestFolder {
    std::string_view browser;  // "chrome", "chromium", "edge", "brave", "firefox"
    BrowserFolder folder;
    bool firefox_form;  // the Firefox manifest form instead of the Chromium one
};

// One browser's profile root, searched by key.
struct ProfileRoot {
    std::string_view key;  // "chrome", "edge", "brave", "firefox"
    BrowserFolder folder;
};

// How a URL is opened in a named browser: `program` with `application_flag`
// and `application` before the URL when the flag is set (macOS `open -a <app>`),
// else `program <url>`.
struct BrowserLauncher {
    std::string_view key;  // "chrome", "edge", "firefox", "brave"
    std::string_view program;
    std::string_view application_flag;
    std::string_view application;
};

// Everything that differs between the platforms the program knows.
struct PlatformTable {
    Os os;
    std::string_view platform_name;     // what the UI is told: "macos", "linux"
    std::string_view converter_folder;  // dependencies/<this>/wkhtmltopdf
    UserFolderRule config_folder;
    UserFolderRule data_folder;
    std::array<ManifestFolder, 5> manifest_folders;  // written in this order
    std::array<ProfileRoot, 4> profile_roots;
    std::array<BrowserLauncher, 4> browsers;
    std::string_view default_opener;  // opens a URL with the default browser
    // The locale the print system's tools run in when their output is read:
    // English lines whatever the desktop's language, UTF-8 queue names intact.
    std::string_view tool_locale;
};

const PlatformTable& macos_table();
const PlatformTable& linux_table();
// The table of the platform this build runs on.
const PlatformTable& current_table();

// Looks up an environment variable; empty optional when unset.
using EnvLookup = std::function<std::optional<std::string>(const char*)>;
std::optional<std::string> process_env(const char* name);

// Why a folder below the home folder cannot be named.
inline constexpr std::string_view kNoHomeFolderText =
    "no home folder: HOME is not set and the user database names none for this user";

// The home folder: HOME when set and not empty, else the user database's entry
// for the current user; nothing when neither gives one.
std::optional<std::filesystem::path> home_folder(const EnvLookup& env = process_env);

// Resolves a folder rule against a home folder and the environment.
std::optional<std::filesystem::path> resolve_user_folder(const UserFolderRule& rule,
                                                         const EnvLookup& env = process_env);

// Resolves a browser's folder; nothing when its base cannot be named.
std::optional<std::filesystem::path> resolve_browser_folder(const BrowserFolder& folder,
                                                            const EnvLookup& env = process_env);

// The user's configuration and data folders on this platform.
std::optional<std::filesystem::path> config_folder();
std::optional<std::filesystem::path> data_folder();

// The temporary folder: TMPDIR when set, else the system's (/tmp).
std::filesystem::path temp_folder();

// The running executable's path as the system reports it (not resolved further).
std::optional<std::filesystem::path> executable_path(std::string* error_text = nullptr);

// The installed converter below a data folder:
// <data>/korvu-zrb/dependencies/<converter folder>/wkhtmltopdf.
std::filesystem::path converter_path(const std::filesystem::path& data,
                                     const PlatformTable& table = current_table());

}  // namespace korvu::platform
