// The native-messaging host of the built executable, given many large frames
// one after another (prints of 20 MiB pages, pings near the 64 MiB frame
// limit): once idle again, waiting for the next frame, it has given the memory
// back.

#include <gtest/gtest.h>

#include "support/child_process.hpp"
#include "support/process_memory.hpp"
#include "support/temp_dir.hpp"

namespace korvu::test {
namespace {

TEST(NativeMessagingMemory, IdleHostGivesBackTheMemoryOfLargeFrames) {
    TempDir home("nm-memory");
    ChildOptions options;
    options.arguments = {"--native-messaging"};
    options.environment = large_print_environment(home.path());
    ChildProcess host(options);

    for (int i = 0; i < kLargePrints; ++i) {
        const std::string id = std::string("p") + std::to_string(i);
        ASSERT_TRUE(host.send_frame(large_print_request(id)));
        const auto reply = host.read_frame(kLargeReplyDeadline);
        ASSERT_TRUE(reply && is_large_print_reply(*reply, id))
            << reply.value_or("no reply").substr(0, 300) << host.error_output();
    }
    for (int i = 0; i < kLargePings; ++i) {
        ASSERT_TRUE(host.send_frame(large_ping_request(kLargePingBytes)));
        EXPECT_EQ(host.read_frame(kLargeReplyDeadline),
                  R"({"apiVersion":1,"id":"big","success":true,"transport":"nativeMessaging","type":"KORVU_READY"})");
    }

    expect_idle_memory_given_back(host.pid());
    host.close_input();
    EXPECT_EQ(host.wait().status, 0) << host.error_output();
}

}  // namespace
}  // namespace korvu::test
