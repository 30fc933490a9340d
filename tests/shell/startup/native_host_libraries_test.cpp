#include <gtest/gtest.h>

#include "core/process/process_runner.hpp"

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

}  // namespace
}  // namespace korvu
