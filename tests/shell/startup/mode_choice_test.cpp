// Start-up of the built executable: the mode each first argument selects, the
// start-up line, and the standard streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace korvu {
namespace {

// A native-messaging ping. Only a child in native mode answers it with kPingReply.
const std::string kPing = R"({"id":"m","command":"KORVU_PING"})";
const std::string kPingReply =
    R"({"apiVersion":1,"id":"m","success":true,"transport":"nativeMessaging","type":"KORVU_READY"})";
// The prefix of the first line that every run writes to standard error, whatever the mode.
const std::string kStartLine = "🚀 KORVU-ZRB-v4.1: App started with args: ";
// Tray mode without a display ends at once with this fatal message (status 1);
// a build without the desktop library ends there, at its loading.
#if KORVU_DESKTOP_BUILT
const std::string kTrayLine = "tray mode needs a display";
#else
const std::string kTrayLine = "failed to load the desktop library";
#endif

class ModeChoiceTest : public testing::Test {
  protected:
    test::TempDir home_{"mode-choice"};

    // Builds start options for one run: a private home and configuration below the temporary
    // folder, CUPS_SERVER set to a path inside it, and the display variables removed.
    test::ChildOptions options(std::vector<std::string> arguments) const {
        test::ChildOptions options;
        options.arguments = std::move(arguments);
        options.environment = test::home_environment(home_.path().string());
        options.environment.push_back({"CUPS_SERVER", (home_ / "no-cups.sock").string()});
        // No window system: tray mode must not open windows here.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            // A nullopt value erases the variable from the inherited environment rather than
            // setting it empty.
            options.environment.push_back({name, std::nullopt});
        }
        return options;
    }
};

TEST_F(ModeChoiceTest, FirstArgumentChoosesTheMode) {
    struct Case {
        std::vector<std::string> arguments;
        bool native;
    };
    const std::vector<Case> cases = {
        {{}, false},
        {{"--native-messaging"}, true},
        {{"--native-messaging=1"}, false},
        {{"--Native-Messaging"}, false},
        {{" --native-messaging"}, false},
        {{"chrome-extension://"}, true},
        {{"chrome-extension://abcdefghijklmnopabcdefghijklmnop/"}, true},
        {{"Chrome-Extension://abcdefghijklmnopabcdefghijklmnop/"}, false},
        {{"chrome-extension:/"}, false},
        {{"moz-extension://4b1c0fd3-1111-2222-3333-444455556666/"}, true},
        {{"MOZ-EXTENSION://x/"}, false},
        {{"/home/u/.config/chromium/NativeMessagingHosts/com.korvu.zrb.json"}, true},
        {{"com.korvu.zrb"}, true},
        {{"com.korvu.zr"}, false},
        {{"Com.Korvu.Zrb"}, false},
        {{"-v", "--native-messaging"}, false},
        {{"", "--native-messaging"}, false},
        {{"--native-messaging", "ignored"}, true},
        // Invalid UTF-8 is replaced before the tests; the marker still holds.
        {{"x\xFF"
          "com.korvu.zrb"},
         true},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& argument : c.arguments) shown += "[" + argument + "]";
        test::ChildProcess child(options(c.arguments));
        // A native-mode child must answer the ping before its input closes.
        if (c.native) {
            ASSERT_TRUE(child.send_frame(kPing)) << shown;
            EXPECT_EQ(child.read_frame(), kPingReply) << shown;
        }
        // End of input ends native mode with status 0. Tray mode ends with status 1 on its own
        // because no display is set.
        child.close_input();
        const auto end = child.wait();
        EXPECT_EQ(end.status, c.native ? 0 : 1) << shown;
        // read_frame has already taken the reply, so any byte left on standard output would be
        // extra output in either mode.
        EXPECT_EQ(child.unread_output(), "") << shown;
        const std::string errors = child.error_output();
        EXPECT_TRUE(errors.starts_with(kStartLine)) << shown << ": " << errors;
        // The tray failure message appears in exactly the runs that are not native.
        EXPECT_EQ(errors.find(kTrayLine) != std::string::npos, !c.native) << shown << errors;
    }
}

// The start line lists the program's path first and then each argument quoted. The invalid byte
// 0xFF comes out as a replacement character.
TEST_F(ModeChoiceTest, StartLineQuotesEveryArgument) {
    test::ChildProcess child(options({"--native-messaging", "a \"quoted\" \\ path",
                                      "tab\there\nline", "\x01", "\xC3\xA9t\xC3\xA9", "bad\xFF"}));
    child.close_input();
    // Status 0 with no frame sent, because native mode ends cleanly at end of input.
    EXPECT_EQ(child.wait().status, 0);
    EXPECT_EQ(
        child.error_output(),
        kStartLine + "[\"" + KORVU_EXECUTABLE +
            R"(", "--native-messaging", "a \"quoted\" \\ path", "tab\there\nline", "\u{1}", )" +
            "\"\xC3\xA9t\xC3\xA9\", \"bad\xEF\xBF\xBD\"]\n");
}

TEST_F(ModeChoiceTest, ClosedStandardStreamsAreHarmless) {
    for (const std::vector<int>& closed : {std::vector<int>{0}, {1}, {0, 1, 2}}) {
        auto settings = options({"--native-messaging"});
        settings.closed_streams = closed;
        test::ChildProcess child(settings);
        // With stream 0 closed, the ping's write may fail, and that is accepted. The ignored
        // SIGPIPE turns the failure into a false return.
        ASSERT_TRUE(child.send_frame(kPing) || closed[0] == 0);
        child.close_input();
        const auto end = child.wait();
        EXPECT_EQ(end.status, 0) << closed.size();
        // read_frame is never called, so an empty result also means a child with stream 1 closed
        // put no reply bytes on the pipe.
        EXPECT_EQ(child.unread_output(), "");
    }
}

}  // namespace
}  // namespace korvu
