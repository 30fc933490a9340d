/*
 * Holds one table per platform of where the application's configuration and data live, where each
 * browser keeps its native-messaging manifests and profiles, how a URL is opened in a named
 * browser, and which locale tools run in; the table is picked when the program is built. Folders
 * are named by a two-step rule: an absolute path in the rule's environment variable, else a path
 * below the home folder, which is itself HOME or, failing that, the user database's entry. Every
 * resolver takes its environment lookup as a parameter, so a caller can pass its own variables
 * instead of the process's. Each resolver answers nothing rather than a relative path when no home
 * folder can be found.
 */
#include "core/platform/platform_paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/common/os_error.hpp"

namespace korvu::platform {
namespace {

// With no variable named, this rule always resolves below the home folder, for example
// HOME=/Users/a gives /Users/a/Library/Application Support.
constexpr UserFolderRule kMacSupport{"", "Library/Application Support"};
// The Chromium family follows the XDG rules on Linux; Firefox does not.
constexpr UserFolderRule kXdgConfig{"XDG_CONFIG_HOME", ".config"};
// Also has no variable, so the Firefox folders are always found below ~/.mozilla, whatever
// XDG_CONFIG_HOME says.
constexpr UserFolderRule kMozilla{"", ".mozilla"};

}  // namespace

const PlatformTable& macos_table() {
    // A static constexpr object, so the returned reference stays valid for the whole run. The
    // arrays' sizes are fixed in the header, and entries left out are filled with empty views, so
    // each list must have exactly that many entries.
    static constexpr PlatformTable table{
        .os = Os::MacOS,
        .platform_name = "macos",
        .converter_folder = "mac",
        .config_folder = kMacSupport,
        .data_folder = kMacSupport,
        .manifest_folders = {{
            {"chrome", {kMacSupport, "Google/Chrome/NativeMessagingHosts"}, false},
            {"chromium", {kMacSupport, "Chromium/NativeMessagingHosts"}, false},
            {"edge", {kMacSupport, "Microsoft Edge/NativeMessagingHosts"}, false},
            {"brave", {kMacSupport, "BraveSoftware/Brave-Browser/NativeMessagingHosts"}, false},
            {"firefox", {kMacSupport, "Mozilla/NativeMessagingHosts"}, true},
        }},
        .profile_roots = {{
            {"chrome", {kMacSupport, "Google/Chrome"}},
            {"edge", {kMacSupport, "Microsoft Edge"}},
            {"brave", {kMacSupport, "BraveSoftware/Brave-Browser"}},
            {"firefox", {kMacSupport, "Firefox/Profiles"}},
        }},
        .browsers = {{
            {"chrome", "open", "-a", "Google Chrome"},
            {"edge", "open", "-a", "Microsoft Edge"},
            {"firefox", "open", "-a", "Firefox"},
            {"brave", "open", "-a", "Brave Browser"},
        }},
        .default_opener = "open",
        .tool_locale = "en_US.UTF-8",  // macOS has no C.UTF-8
    };
    return table;
}

const PlatformTable& linux_table() {
    static constexpr PlatformTable table{
        .os = Os::Linux,
        .platform_name = "linux",
        .converter_folder = "linux",
        .config_folder = kXdgConfig,
        .data_folder = {"XDG_DATA_HOME", ".local/share"},
        .manifest_folders = {{
            {"chrome", {kXdgConfig, "google-chrome/NativeMessagingHosts"}, false},
            {"chromium", {kXdgConfig, "chromium/NativeMessagingHosts"}, false},
            {"edge", {kXdgConfig, "microsoft-edge/NativeMessagingHosts"}, false},
            {"brave", {kXdgConfig, "BraveSoftware/Brave-Browser/NativeMessagingHosts"}, false},
            {"firefox", {kMozilla, "native-messaging-hosts"}, true},
        }},
        .profile_roots = {{
            {"chrome", {kXdgConfig, "google-chrome"}},
            {"edge", {kXdgConfig, "microsoft-edge"}},
            {"brave", {kXdgConfig, "BraveSoftware/Brave-Browser"}},
            {"firefox", {kMozilla, "firefox"}},
        }},
        .browsers = {{
            {"chrome", "google-chrome", "", ""},
            {"edge", "microsoft-edge", "", ""},
            {"firefox", "firefox", "", ""},
            {"brave", "brave-browser", "", ""},
        }},
        .default_opener = "xdg-open",
        .tool_locale = "C.UTF-8",
    };
    return table;
}

// The choice is made at compile time: every build that is not for Apple gets the Linux table.
const PlatformTable& current_table() {
#ifdef __APPLE__
    return macos_table();
#else
    return linux_table();
#endif
}

std::optional<std::string> process_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::optional<std::filesystem::path> home_folder(const EnvLookup& env) {
    // An empty HOME counts as unset and falls through to the user database.
    if (auto home = env("HOME"); home && !home->empty()) return std::filesystem::path(*home);
    // sysconf answers -1 when the system sets no limit; a fixed 16384-byte buffer is used then.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A zero return with a null `found` means the user database has no entry for this uid; an
    // entry with an empty home folder is also treated as none.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
        return std::filesystem::path(found->pw_dir);
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> resolve_user_folder(const UserFolderRule& rule,
                                                         const EnvLookup& env) {
    if (!rule.xdg_variable.empty()) {
        const std::string name(rule.xdg_variable);
        // Only an absolute value is taken. For example, XDG_CONFIG_HOME=config is ignored, and
        // HOME=/home/a then gives /home/a/.config.
        if (auto value = env(name.c_str()); value && !value->empty() && value->front() == '/') {
            return std::filesystem::path(*value);
        }
    }
    auto home = home_folder(env);
    if (!home) return std::nullopt;
    // The home folder is only looked up when the variable gives nothing, so a set variable works
    // even without a home folder.
    return *home / std::string(rule.home_relative);
}

std::optional<std::filesystem::path> resolve_browser_folder(const BrowserFolder& folder,
                                                            const EnvLookup& env) {
    // For example, Linux's Firefox manifest folder with HOME=/home/a gives
    // /home/a/.mozilla/native-messaging-hosts.
    auto base = resolve_user_folder(folder.base, env);
    if (!base) return std::nullopt;
    return *base / std::string(folder.relative);
}

std::optional<std::filesystem::path> config_folder() {
    return resolve_user_folder(current_table().config_folder);
}

std::optional<std::filesystem::path> data_folder() {
    return resolve_user_folder(current_table().data_folder);
}

std::filesystem::path temp_folder() {
    // Unlike the home-folder lookup, any set value is used exactly as given, with no check that it
    // is absolute or not empty.
    if (const char* value = std::getenv("TMPDIR"); value != nullptr) {
        return std::filesystem::path(value);
    }
    return std::filesystem::path("/tmp");
}

std::optional<std::filesystem::path> executable_path(std::string* error_text) {
#ifdef __linux__
    std::error_code error;
    // On Linux this link names the file of the running program.
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        if (error_text != nullptr) *error_text = os_error_text(error);
        return std::nullopt;
    }
    return path;
#else
    // Other platforms report the text for "function not implemented".
    if (error_text != nullptr) *error_text = os_error_text(ENOSYS);
    return std::nullopt;
#endif
}

std::filesystem::path converter_path(const std::filesystem::path& data,
                                     const PlatformTable& table) {
    // For example, the Linux data folder /home/a/.local/share gives
    // /home/a/.local/share/korvu-zrb/dependencies/linux/wkhtmltopdf.
    return data / std::string(kAppFolderName) / "dependencies" /
           std::string(table.converter_folder) / "wkhtmltopdf";
}

}  // namespace korvu::platform
