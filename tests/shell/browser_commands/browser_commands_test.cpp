#include "shell/browser_commands/browser_commands.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "bridge/registration/extension_ids.hpp"
#include "support/file_text.hpp"
#include "support/scoped_env.hpp"
#include "support/stand_in_programs.hpp"
#include "support/temp_dir.hpp"
#include "support/without_home.hpp"

namespace korvu {
namespace {

namespace fs = std::filesystem;

// Each test owns its process: PATH holds only stand-in programs, each of which
// writes its arguments ("<arg>" lines, then "END") to <name>.args, and HOME is
// a fresh folder.
class BrowserCommands : public ::testing::Test {
  protected:
    test::TempDir root{"korvu-browser-commands"};
    // PATH holds only this folder, so no real browser or opener on the machine can be started by a
    // test.
    test::ScopedEnv path_env{"PATH", (root.path() / "bin").string()};
    test::ScopedEnv home_env{"HOME", (root.path() / "home").string()};
    // XDG_CONFIG_HOME is unset here, so the configuration paths checked below fall under
    // HOME/.config.
    test::ScopedEnv config_env{"XDG_CONFIG_HOME", std::nullopt};

    void SetUp() override {
        fs::create_directories(root / "bin");
        fs::create_directories(root / "home");
    }

    // The arguments files sit directly in the root, as "xdg-open.args" is removed there below,
    // while the programs themselves sit in the bin folder.
    test::StandInPrograms stand_ins{root.path()};

    void add_stand_in(const std::string& name) { stand_ins.add(name); }
    bool started(const std::string& name) const { return stand_ins.started(name); }
    std::string arguments_of(const std::string& name) const { return stand_ins.arguments_of(name); }
};

TEST_F(BrowserCommands, EachKnownBrowserStartsItsOwnProgramWithTheAddress) {
    const std::pair<std::string, std::string> browsers[] = {
        {"chrome", "google-chrome"},
        {"edge", "microsoft-edge"},
        {"firefox", "firefox"},
        {"brave", "brave-browser"},
    };
    // xdg-open is also provided, so a wrong fall back to the default opener would leave a record
    // and fail the last check.
    for (const auto& [key, program] : browsers) add_stand_in(program);
    add_stand_in("xdg-open");

    for (const auto& [key, program] : browsers) {
        // The address holds "&", "$HOME", ";" and a space. It must still arrive as one unchanged
        // argument, so it is neither expanded nor split by a shell.
        const std::string url = "https://example.com/" + key + "?a=1&b=$HOME;x y";
        auto result = open_url_in_browser(key, url);
        ASSERT_TRUE(result) << result.error();
        // A single "<...>" line means the browser got exactly one argument, the address.
        EXPECT_EQ(arguments_of(program), "<" + url + ">\n") << key;
    }
    EXPECT_FALSE(started("xdg-open"));
}

TEST_F(BrowserCommands, WritesWhatItOpens) {
    add_stand_in("google-chrome");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(open_url_in_browser("chrome", "https://korvu.example/store"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "🌐 Opening URL in chrome: https://korvu.example/store\n");
}

// The edge browser's program is not provided, so the call falls back to xdg-open and still
// succeeds.
TEST_F(BrowserCommands, MissingBrowserProgramFallsBackToTheDefaultOpener) {
    add_stand_in("xdg-open");
    auto result = open_url_in_browser("edge", "https://example.com/");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(arguments_of("xdg-open"), "<https://example.com/>\n");
}

TEST_F(BrowserCommands, OtherKeysUseTheDefaultOpener) {
    add_stand_in("google-chrome");
    add_stand_in("xdg-open");
    // The keys are case-sensitive: "Chrome" does not select google-chrome. An unknown key or an
    // empty key goes to the default opener.
    for (const std::string key : {"Chrome", "safari", ""}) {
        // The old arguments file is removed first, so each check sees only the current call's
        // arguments.
        fs::remove(root / "xdg-open.args");
        ASSERT_TRUE(open_url_in_browser(key, "https://example.com/" + key));
        EXPECT_EQ(arguments_of("xdg-open"), "<https://example.com/" + key + ">\n") << key;
    }
    EXPECT_FALSE(started("google-chrome"));
}

TEST_F(BrowserCommands, FailsWithTheOpenersErrorWhenNothingCanBeStarted) {
    auto known = open_url_in_browser("firefox", "https://example.com/");
    ASSERT_FALSE(known);
    EXPECT_EQ(known.error(), "No such file or directory (os error 2)");

    auto unknown = open_url_in_browser("safari", "https://example.com/");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "No such file or directory (os error 2)");
}

// The refusal comes before any program starts. The checks below confirm that neither the browser
// nor the opener was run.
TEST_F(BrowserCommands, AnAddressThatLooksLikeAnOptionIsNotPassedOn) {
    add_stand_in("google-chrome");
    add_stand_in("xdg-open");
    const std::string url = "--renderer-cmd-prefix=touch /tmp/owned";

    auto result = open_url_in_browser("chrome", url);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Refusing to open an address that starts with \"-\": " + url);
    // The OAuth call applies the same leading-dash refusal, even to a two-character address.
    auto oauth = open_oauth_browser("-a");
    ASSERT_FALSE(oauth);
    EXPECT_FALSE(started("google-chrome"));
    EXPECT_FALSE(started("xdg-open"));
}

TEST_F(BrowserCommands, OAuthAddressGoesToTheDefaultOpener) {
    add_stand_in("xdg-open");
    ASSERT_TRUE(open_oauth_browser("https://accounts.example/auth?x=1"));
    EXPECT_EQ(arguments_of("xdg-open"), "<https://accounts.example/auth?x=1>\n");

    // Removing the opener from bin turns the next call into a start failure.
    fs::remove(root / "bin/xdg-open");
    auto result = open_oauth_browser("https://accounts.example/auth");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "No such file or directory (os error 2)");
}

// The opener is watched for a moment: one that finds no browser ends at once
// with a failure (xdg-open answers status 3), and the call says so; one that
// hands the address on, or keeps running with a browser in the foreground,
// succeeds, the latter once the watch is over.
TEST_F(BrowserCommands, OAuthAddressReportsAnOpenerThatFails) {
    // body is the shell script that stands in for xdg-open. An empty failure means the call must
    // succeed.
    struct Case {
        std::string body;
        std::optional<std::string> failure;
    };
    // Each case exercises one exit path: exit status 3, ended by SIGTERM (15, from the script
    // killing its own shell), a clean exit, or a program that outlives the watch.
    const std::vector<Case> cases = {
        {"exit 3", "xdg-open exited with status 3"},
        {"kill -TERM $$", "xdg-open was ended by signal 15"},
        {"exit 0", std::nullopt},
        {"exec /bin/sleep 3", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        test::write_text(root / "bin/xdg-open", "#!/bin/sh\n" + c.body + "\n");
        // The script is written fresh for each case and must be executable to start.
        fs::permissions(root / "bin/xdg-open", fs::perms::owner_all);
        const auto start = std::chrono::steady_clock::now();
        const auto result = open_oauth_browser("https://accounts.example/auth");
        // Even the three-second sleeper must not hold the call much past kOpenerFailureGrace,
        // which limits how long the call can block.
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  kOpenerFailureGrace + std::chrono::seconds(1));
        ASSERT_EQ(result.has_value(), !c.failure);
        if (c.failure) {
            EXPECT_EQ(result.error(), *c.failure);
        }
    }
}

// Any version folder under the Chrome profile's Extensions folder for the extension id counts as
// installed.
TEST_F(BrowserCommands, ExtensionInstallOpensNothingWhenInstalled) {
    add_stand_in("xdg-open");
    fs::create_directories(root / "home/.config/google-chrome/Default/Extensions" /
                           std::string(CHROME_EXTENSION_ID) / "1.0_0");

    auto status = open_browser_extension_install();
    ASSERT_TRUE(status) << status.error();
    EXPECT_TRUE(status->installed);
    EXPECT_EQ(status->browser_name, "chrome");
    EXPECT_FALSE(started("xdg-open"));
}

// With no extension found, the install address is empty, and the opener is still started with it
// as one empty argument ("<>").
TEST_F(BrowserCommands, ExtensionInstallAsksTheOpenerForTheEmptyInstallAddress) {
    add_stand_in("xdg-open");
    auto status = open_browser_extension_install();
    ASSERT_TRUE(status) << status.error();
    EXPECT_FALSE(status->installed);
    EXPECT_EQ(status->install_url, "");
    EXPECT_EQ(arguments_of("xdg-open"), "<>\n");

    fs::remove(root / "bin/xdg-open");
    auto failed = open_browser_extension_install();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "No such file or directory (os error 2)");
}

// Both manifests are written: one under the configuration folder and one in the Firefox
// native-messaging folder.
TEST_F(BrowserCommands, RegisterBridgeWritesTheManifestsOrPassesTheFailureOn) {
    AppHandle app;
    ASSERT_TRUE(register_bridge(app));
    EXPECT_TRUE(fs::exists(root / "home/.config/korvu-zrb/native-messaging/com.korvu.zrb.json"));
    EXPECT_TRUE(fs::exists(root / "home/.mozilla/native-messaging-hosts/com.korvu.zrb.json"));

    fs::remove_all(root / "home/.mozilla");
    // A plain file named .mozilla makes creating the folder beneath it fail with ENOTDIR. The
    // error text names that folder's full path.
    std::ofstream(root / "home/.mozilla") << "file";
    auto result = register_bridge(app);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Failed to create Firefox native host directory " +
                                  (root / "home/.mozilla/native-messaging-hosts").string() +
                                  ": Not a directory (os error 20)");
}

TEST(RegisterBridgeWithoutHome, PassesTheConfigDirectoryFailureOn) {
    // The skip text says taking an unknown user id needs root, so without root the test is skipped
    // rather than failed.
    if (::geteuid() != 0) GTEST_SKIP() << "taking an unknown user id needs root";
    // The callable reports "success" or the error text as a string, so a single comparison covers
    // both outcomes.
    const std::string answer = test::run_without_home([] {
        auto result = register_bridge(AppHandle());
        return result ? std::string("success") : result.error();
    });
    EXPECT_TRUE(answer.starts_with("Failed to get config directory: ")) << answer;
}

}  // namespace
}  // namespace korvu
