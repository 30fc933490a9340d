// The browser, extension and bridge commands through the real dispatcher. PATH
// holds only stand-in programs that write their arguments ("<arg>" lines, then
// "END") to <name>.args; HOME is a fresh folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "bridge/extension_detection/extension_detection.hpp"
#include "bridge/registration/extension_ids.hpp"
#include "bridge/registration/native_host_registration.hpp"
#include "shell/browser_commands/browser_commands.hpp"
#include "support/file_text.hpp"
#include "support/scoped_env.hpp"
#include "support/stand_in_programs.hpp"
#include "support/temp_dir.hpp"
#include "support/ui_answers.hpp"

namespace korvu {
namespace {

namespace fs = std::filesystem;
using commands::UiAnswer;
using test::json_string;

// Same arrangement as the direct tests, but every call goes through the dispatcher by command name
// with JSON argument text.
class BrowserCommandCalls : public testing::Test {
  protected:
    test::TempDir root_{"ui-browser-commands"};
    test::ScopedEnv path_{"PATH", (root_ / "bin").string()};
    test::ScopedEnv home_{"HOME", (root_ / "home").string()};
    test::ScopedEnv config_{"XDG_CONFIG_HOME", std::nullopt};
    // calls_ sends a command with its argument text. answer() gives the success flag and the JSON
    // text of the value or error.
    test::UiCalls calls_;

    void SetUp() override { fs::create_directories(root_ / "home"); }

    test::StandInPrograms stand_ins_{root_.path()};

    void add_stand_in(const std::string& name) { stand_ins_.add(name); }
    bool started(const std::string& name) const { return stand_ins_.started(name); }
    std::string arguments_of(const std::string& name) const {
        return stand_ins_.arguments_of(name);
    }
};

TEST_F(BrowserCommandCalls, OpenUrlInBrowserStartsTheBrowserOrNothing) {
    add_stand_in("google-chrome");
    add_stand_in("xdg-open");
    // The missing-url failure is answered before the command body runs, so nothing may start.
    EXPECT_EQ(
        calls_.text("open_url_in_browser", R"({"browser":"chrome"})").answer(),
        (UiAnswer{false, json_string("invalid args `url` for command `open_url_in_browser`: "
                                     "command open_url_in_browser missing required key url")}));
    // The pause gives any wrongly started program time to write its arguments file before the
    // checks.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(started("google-chrome"));
    EXPECT_FALSE(started("xdg-open"));

    // A successful open answers a JSON null, and only the named browser's program runs.
    EXPECT_EQ(calls_
                  .text("open_url_in_browser",
                        R"({"browser":"chrome","url":"https://example.com/a?b=1"})")
                  .answer(),
              test::kNullAnswer);
    EXPECT_EQ(arguments_of("google-chrome"), "<https://example.com/a?b=1>\n");
    EXPECT_FALSE(started("xdg-open"));
}

TEST_F(BrowserCommandCalls, OpenerFailuresAreTheirTextUnchanged) {
    // No opener on PATH: the start's own error text.
    const auto direct = open_url_in_browser("safari", "https://example.com/");
    ASSERT_FALSE(direct);
    EXPECT_EQ(
        calls_.text("open_url_in_browser", R"({"browser":"safari","url":"https://example.com/"})")
            .answer(),
        (UiAnswer{false, json_string(direct.error())}));
    // An address beginning with "-" is refused by the command itself, and the dispatcher relays
    // that refusal unchanged.
    const auto refused = open_oauth_browser("--no-sandbox");
    ASSERT_FALSE(refused);
    EXPECT_EQ(calls_.text("open_oauth_browser", R"({"url":"--no-sandbox"})").answer(),
              (UiAnswer{false, json_string(refused.error())}));
    // With no opener on PATH and no extension installed, the install call fails to start the
    // opener.
    const auto install = open_browser_extension_install();
    ASSERT_FALSE(install);
    EXPECT_EQ(calls_.text("open_browser_extension_install").answer(),
              (UiAnswer{false, json_string(install.error())}));

    add_stand_in("xdg-open");
    EXPECT_EQ(
        calls_.text("open_oauth_browser", R"({"url":"https://accounts.example/auth"})").answer(),
        test::kNullAnswer);
    EXPECT_EQ(arguments_of("xdg-open"), "<https://accounts.example/auth>\n");
}

TEST_F(BrowserCommandCalls, ExtensionStatusObjects) {
    fs::create_directories(root_ / "home/.config/google-chrome/Default/Extensions" /
                           std::string(CHROME_EXTENSION_ID) / "1.0_0");
    // Only the Chrome folder exists, so automatic detection reports Chrome as installed. This
    // status is the reference answer.
    const std::string chrome = extension_status_to_json(detect_browser_extension(std::nullopt));
    ASSERT_TRUE(nlohmann::json::parse(chrome)["installed"].get<bool>());
    // Leaving out browser, passing null, or naming "chrome" all give the same status as automatic
    // detection.
    for (const std::string arguments : {"{}", R"({"browser":null})", R"({"browser":"chrome"})"}) {
        EXPECT_EQ(calls_.text("check_browser_extension", arguments).answer(),
                  (UiAnswer{true, chrome}))
            << arguments;
    }
    const auto firefox =
        calls_.text("check_browser_extension", R"({"browser":"firefox"})").answer();
    // Asking for Firefox gives Firefox's own status, named "firefox", even though only Chrome's
    // extension exists.
    EXPECT_EQ(firefox,
              (UiAnswer{true, extension_status_to_json(detect_browser_extension("firefox"))}));
    EXPECT_EQ(nlohmann::json::parse(firefox.value_json)["browser_name"], "firefox");

    // Installed: the status, and nothing is opened.
    add_stand_in("xdg-open");
    // The answer is the installed status itself, and the pause below confirms that no opener was
    // started.
    EXPECT_EQ(calls_.text("open_browser_extension_install").answer(), (UiAnswer{true, chrome}));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(started("xdg-open"));
}

TEST_F(BrowserCommandCalls, RegisterBridgeWritesTheManifestsOrFailsWithTheirText) {
    EXPECT_EQ(calls_.text("register_bridge").answer(), test::kNullAnswer);
    EXPECT_TRUE(fs::exists(root_ / "home/.config/korvu-zrb/native-messaging/com.korvu.zrb.json"));

    // Replacing the configuration folder with a plain file makes the registration fail. The
    // dispatcher's answer must carry that same error.
    fs::remove_all(root_ / "home/.config/korvu-zrb");
    test::write_text(root_ / "home/.config/korvu-zrb", "file");
    const auto direct = register_native_messaging_host(calls_.app());
    ASSERT_FALSE(direct);
    EXPECT_EQ(calls_.text("register_bridge").answer(),
              (UiAnswer{false, json_string(direct.error())}));
}

}  // namespace
}  // namespace korvu
