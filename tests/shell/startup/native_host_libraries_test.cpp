#include <gtest/gtest.h>

#include "core/process/process_runner.hpp"
#include "support/child_process.hpp"
#include "support/file_text.hpp"
#include "support/temp_dir.hpp"

namespace korvu {
namespace {

// A browser may start the host for every message: the executable must not map
// the desktop framework's libraries at start.
TEST(NativeHostExecutable, LinksNoGuiFramework) {
    auto outcome =
        process::run("ldd", {KORVU_EXECUTABLE},
                     {process::Stream::Null, process::Stream::Capture, process::Stream::Capture});
    ASSERT_TRUE(outcome) << outcome.error();
    ASSERT_TRUE(outcome->success()) << outcome->error;
    EXPECT_EQ(outcome->output.find("libQt"), std::string::npos) << outcome->output;
    EXPECT_NE(outcome->output.find("libc.so"), std::string::npos) << outcome->output;
}

// Nor does a running host load any: the desktop library (and Qt with it) is
// loaded only in tray mode.
TEST(NativeHostExecutable, RunningHostMapsNoGuiFramework) {
    test::TempDir home("native-host-maps");
    test::ChildProcess host(
        test::ChildOptions{.arguments = {"--native-messaging"},
                           .environment = test::home_environment(home.path().string())});
    // A ping answered shows the host is past start-up and in its read loop.
    ASSERT_TRUE(host.send_frame(R"({"command":"KORVU_PING","id":"1"})"));
    ASSERT_TRUE(host.read_frame().has_value()) << host.error_output();

    const std::string maps = test::read_text("/proc/" + std::to_string(host.pid()) + "/maps");
    EXPECT_NE(maps.find("korvu-zrb"), std::string::npos) << maps;
    EXPECT_EQ(maps.find("libQt6"), std::string::npos) << maps;
    EXPECT_EQ(maps.find("libkorvu_desktop"), std::string::npos) << maps;
    host.close_input();
    EXPECT_EQ(host.wait().status, 0);
}

}  // namespace
}  // namespace korvu
