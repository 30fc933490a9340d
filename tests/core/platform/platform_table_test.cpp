/*
 * Checks the platform path tables against fixed expected folders. Each test takes macos_table() or
 * linux_table() and resolves its folder entries through resolve_user_folder or
 * resolve_browser_folder, using an environment built by env_of. It then compares whole paths.
 * Since the environment is passed in as an EnvLookup, no real variable is read, except where
 * home_folder must look past an empty HOME.
 */
#include "core/platform/platform_paths.hpp"

#include <gtest/gtest.h>

#include <map>

namespace korvu::platform {
namespace {

// The map is captured by value, so the lookup outlives its argument. A name absent from the map
// reads as unset (nullopt), which is not the same as a name mapped to an empty string.
EnvLookup env_of(std::map<std::string, std::string> values) {
    return [values](const char* name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

TEST(MacosTable, HoldsTheMacFoldersExactly) {
    const auto& mac = macos_table();
    EXPECT_EQ(mac.converter_folder, "mac");
    EXPECT_EQ(mac.platform_name, "macos");
    const auto home = env_of({{"HOME", "/Users/ann"}});
    // With only HOME set, the config and data folders both resolve to the same Application Support
    // folder below it.
    EXPECT_EQ(resolve_user_folder(mac.config_folder, home),
              std::filesystem::path("/Users/ann/Library/Application Support"));
    EXPECT_EQ(resolve_user_folder(mac.data_folder, home),
              std::filesystem::path("/Users/ann/Library/Application Support"));
    // With root "/D", the path is the root, then "/korvu-zrb/dependencies/", then converter_folder
    // ("mac"), then "/wkhtmltopdf".
    EXPECT_EQ(converter_path("/D", mac), "/D/korvu-zrb/dependencies/mac/wkhtmltopdf");

    const std::pair<std::string_view, std::string_view> manifests[] = {
        {"chrome", "Library/Application Support/Google/Chrome/NativeMessagingHosts"},
        {"chromium", "Library/Application Support/Chromium/NativeMessagingHosts"},
        {"edge", "Library/Application Support/Microsoft Edge/NativeMessagingHosts"},
        {"brave", "Library/Application Support/BraveSoftware/Brave-Browser/NativeMessagingHosts"},
        {"firefox", "Library/Application Support/Mozilla/NativeMessagingHosts"},
    };
    // XDG_CONFIG_HOME means nothing on macOS.
    const auto home_and_xdg = env_of({{"HOME", "/Users/ann"}, {"XDG_CONFIG_HOME", "/x"}});
    // manifests[i] is matched by position with manifest_folders[i], so the table must keep this
    // order. Only the fifth entry may carry firefox_form.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(mac.manifest_folders[i].browser, manifests[i].first);
        EXPECT_EQ(resolve_browser_folder(mac.manifest_folders[i].folder, home_and_xdg),
                  std::filesystem::path("/Users/ann") / manifests[i].second);
        EXPECT_EQ(mac.manifest_folders[i].firefox_form, i == 4);
    }
    EXPECT_EQ(resolve_browser_folder(mac.profile_roots[3].folder, home_and_xdg),
              "/Users/ann/Library/Application Support/Firefox/Profiles");
    EXPECT_EQ(mac.browsers[0].application, "Google Chrome");
    EXPECT_EQ(mac.browsers[3].application, "Brave Browser");
    EXPECT_EQ(mac.default_opener, "open");
}

TEST(LinuxTable, FollowsXdgWithHomeFallbacks) {
    const auto& linux_ = linux_table();
    // Without XDG_CONFIG_HOME, the folder is HOME plus ".config". An absolute XDG_CONFIG_HOME is
    // used as it stands, with nothing appended.
    EXPECT_EQ(resolve_user_folder(linux_.config_folder, env_of({{"HOME", "/h"}})),
              std::filesystem::path("/h/.config"));
    EXPECT_EQ(resolve_user_folder(linux_.config_folder,
                                  env_of({{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/x/conf"}})),
              std::filesystem::path("/x/conf"));
    // A relative XDG value is ignored, as the XDG rules ask.
    EXPECT_EQ(
        resolve_user_folder(linux_.data_folder, env_of({{"HOME", "/h"}, {"XDG_DATA_HOME", "rel"}})),
        std::filesystem::path("/h/.local/share"));
    // Same splice as in the macOS table, here with converter_folder "linux".
    EXPECT_EQ(converter_path("/D", linux_), "/D/korvu-zrb/dependencies/linux/wkhtmltopdf");
}

// Chrome, Chromium, Edge and Brave keep their folders in $XDG_CONFIG_HOME when
// it is set; Firefox keeps ~/.mozilla.
TEST(LinuxTable, ChromiumFamilyFoldersFollowXdgConfigHomeAndFirefoxStaysInHome) {
    const auto& linux_ = linux_table();
    struct Case {
        const char* what;
        EnvLookup env;
        std::string config;  // where the Chromium family's folders are
    };
    // Each environment comes with one expected base. A relative value such as "rel" counts as
    // unset, so it gives /h/.config just like the unset case.
    const Case cases[] = {
        {"XDG_CONFIG_HOME set", env_of({{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/x/conf"}}),
         "/x/conf"},
        {"XDG_CONFIG_HOME unset", env_of({{"HOME", "/h"}}), "/h/.config"},
        {"XDG_CONFIG_HOME relative", env_of({{"HOME", "/h"}, {"XDG_CONFIG_HOME", "rel"}}),
         "/h/.config"},
    };
    const std::pair<std::string_view, std::string> manifests[] = {
        {"chrome", "google-chrome/NativeMessagingHosts"},
        {"chromium", "chromium/NativeMessagingHosts"},
        {"edge", "microsoft-edge/NativeMessagingHosts"},
        {"brave", "BraveSoftware/Brave-Browser/NativeMessagingHosts"},
    };
    const std::pair<std::string_view, std::string> roots[] = {
        {"chrome", "google-chrome"},
        {"edge", "microsoft-edge"},
        {"brave", "BraveSoftware/Brave-Browser"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the first four manifest folders and the first three profile roots follow the config
        // base. Index 4 and profile_roots[3] are checked below with fixed HOME paths.
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(linux_.manifest_folders[i].browser, manifests[i].first);
            EXPECT_EQ(resolve_browser_folder(linux_.manifest_folders[i].folder, c.env),
                      std::filesystem::path(c.config) / manifests[i].second);
        }
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(linux_.profile_roots[i].key, roots[i].first);
            EXPECT_EQ(resolve_browser_folder(linux_.profile_roots[i].folder, c.env),
                      std::filesystem::path(c.config) / roots[i].second);
        }
        // These expected values are the same in all three cases: the two entries stay under HOME
        // whatever XDG_CONFIG_HOME holds.
        EXPECT_EQ(resolve_browser_folder(linux_.manifest_folders[4].folder, c.env),
                  "/h/.mozilla/native-messaging-hosts");
        EXPECT_EQ(resolve_browser_folder(linux_.profile_roots[3].folder, c.env),
                  "/h/.mozilla/firefox");
    }
}

TEST(HomeFolder, EmptyHomeFallsBackToTheUserDatabase) {
    // An empty HOME is treated as missing. Only a non-empty result is asserted, because the user
    // database entry differs from machine to machine.
    auto home = home_folder(env_of({{"HOME", ""}}));
    ASSERT_TRUE(home.has_value());
    EXPECT_FALSE(home->empty());
}

}  // namespace
}  // namespace korvu::platform
