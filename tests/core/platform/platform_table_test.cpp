#include "core/platform/platform_paths.hpp"

#include <gtest/gtest.h>

#include <map>

namespace korvu::platform {
namespace {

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
    EXPECT_EQ(resolve_user_folder(mac.config_folder, home),
              std::filesystem::path("/Users/ann/Library/Application Support"));
    EXPECT_EQ(resolve_user_folder(mac.data_folder, home),
              std::filesystem::path("/Users/ann/Library/Application Support"));
    EXPECT_EQ(converter_path("/D", mac), "/D/korvu-zrb/dependencies/mac/wkhtmltopdf");

    const std::pair<std::string_view, std::string_view> manifests[] = {
        {"chrome", "Library/Application Support/Google/Chrome/NativeMessagingHosts"},
        {"chromium", "Library/Application Support/Chromium/NativeMessagingHosts"},
        {"edge", "Library/Application Support/Microsoft Edge/NativeMessagingHosts"},
        {"brave", "Library/Application Support/BraveSoftware/Brave-Browser/NativeMessagingHosts"},
        {"firefox", "Library/Application Support/Mozilla/NativeMessagingHosts"},
    };
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(mac.manifest_folders[i].browser, manifests[i].first);
        EXPECT_EQ(mac.manifest_folders[i].home_relative, manifests[i].second);
        EXPECT_EQ(mac.manifest_folders[i].firefox_form, i == 4);
    }
    EXPECT_EQ(mac.profile_roots[3].home_relative, "Library/Application Support/Firefox/Profiles");
    EXPECT_EQ(mac.browsers[0].application, "Google Chrome");
    EXPECT_EQ(mac.browsers[3].application, "Brave Browser");
    EXPECT_EQ(mac.default_opener, "open");
}

TEST(LinuxTable, FollowsXdgWithHomeFallbacks) {
    const auto& linux_ = linux_table();
    EXPECT_EQ(resolve_user_folder(linux_.config_folder, env_of({{"HOME", "/h"}})),
              std::filesystem::path("/h/.config"));
    EXPECT_EQ(resolve_user_folder(linux_.config_folder,
                                  env_of({{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/x/conf"}})),
              std::filesystem::path("/x/conf"));
    // A relative XDG value is ignored, as the XDG rules ask.
    EXPECT_EQ(
        resolve_user_folder(linux_.data_folder, env_of({{"HOME", "/h"}, {"XDG_DATA_HOME", "rel"}})),
        std::filesystem::path("/h/.local/share"));
    EXPECT_EQ(converter_path("/D", linux_), "/D/korvu-zrb/dependencies/linux/wkhtmltopdf");
}

TEST(HomeFolder, EmptyHomeFallsBackToTheUserDatabase) {
    auto home = home_folder(env_of({{"HOME", ""}}));
    ASSERT_TRUE(home.has_value());
    EXPECT_FALSE(home->empty());
}

}  // namespace
}  // namespace korvu::platform
