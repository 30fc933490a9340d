// The native-messaging channel of the built executable, driven through its
// standard input and output like a browser drives it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace korvu {
namespace {

namespace fs = std::filesystem;

// The request text for a ping with the given id, which the host echoes back.
std::string ping(const std::string& id) {
    return R"({"id":")" + id + R"(","command":"KORVU_PING"})";
}

// The exact reply to a ping, compared byte for byte, with keys in the order the host writes them.
std::string ping_reply(const std::string& id) {
    return R"({"apiVersion":1,"id":")" + id +
           R"(","success":true,"transport":"nativeMessaging","type":"KORVU_READY"})";
}

// Four length bytes in this machine's byte order, as native-messaging framing takes them; 5
// becomes 05 00 00 00 on a little-endian machine.
std::string length_prefix(std::uint32_t length) {
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes;
}

// A host with a home of its own and no print system to ask.
class NativeMessagingFramingTest : public testing::Test {
  protected:
    // Made fresh for each test, so no saved settings carry from one test to the next.
    test::TempDir home_{"nm-framing"};

    test::ChildOptions options() const {
        test::ChildOptions options;
        options.arguments = {"--native-messaging"};
        options.environment = test::home_environment(home_.path().string());
        // Points the print system at a socket path that is never created, so no queue can be
        // found.
        options.environment.push_back({"CUPS_SERVER", (home_ / "no-cups.sock").string()});
        return options;
    }

    // Closes the input and expects a clean exit with nothing left unread.
    static void expect_clean_end(test::ChildProcess& host) {
        host.close_input();
        const auto end = host.wait();
        EXPECT_EQ(end.status, 0) << host.error_output();
        EXPECT_FALSE(end.signal);
        // Any reply the test did not read shows up here and fails the check.
        EXPECT_EQ(host.unread_output(), "");
    }
};

TEST_F(NativeMessagingFramingTest, ZeroLengthFrameIsDroppedAndTheNextAnswered) {
    test::ChildProcess host(options());
    // Only the four zero bytes: a frame with no payload, which gets no reply, so the next reply
    // read must be the ping's.
    ASSERT_TRUE(host.write(length_prefix(0)));
    ASSERT_TRUE(host.send_frame(ping("after-empty")));
    EXPECT_EQ(host.read_frame(), ping_reply("after-empty"));
    expect_clean_end(host);
}

TEST_F(NativeMessagingFramingTest, TwoFramesInOneWriteAreAnsweredInOrder) {
    test::ChildProcess host(options());
    // Both frames reach the host in one write, so it must split them by their length prefixes
    // alone.
    ASSERT_TRUE(host.write(test::ChildProcess::frame(ping("first")) +
                           test::ChildProcess::frame(ping("second"))));
    EXPECT_EQ(host.read_frame(), ping_reply("first"));
    EXPECT_EQ(host.read_frame(), ping_reply("second"));
    expect_clean_end(host);
}

TEST_F(NativeMessagingFramingTest, UnreadableRequestsGetNoReply) {
    // Each is dropped without a reply; the ping framed after each is answered,
    // so every reply read belongs to the ping right behind the dropped text.
    const std::vector<std::string> unreadable = {
        R"({"id":1,"command":"KORVU_PING"})",
        R"({"id":"x","command":"KORVU_PING"} {"id":"y","command":"KORVU_PING"})",
        "not json",
        R"({"id":"a","command":"GET_PRINTER_CONFIG","printers":[{"name":"X"}]})",
        R"(["r1","KORVU_PING"])",
    };
    test::ChildProcess host(options());
    for (size_t i = 0; i < unreadable.size(); ++i) {
        const std::string id = "after-" + std::to_string(i);
        // The dropped text goes first: had it been answered, that reply would be read instead of
        // the ping's and fail the compare.
        ASSERT_TRUE(host.send_frame(unreadable[i]));
        ASSERT_TRUE(host.send_frame(ping(id)));
        EXPECT_EQ(host.read_frame(), ping_reply(id)) << unreadable[i];
    }
    expect_clean_end(host);
}

// Forms the host still answers: trailing CR LF, the array form with extra nulls, a byte that is
// not UTF-8, and a request without id but with extra fields, whose reply carries a null id.
TEST_F(NativeMessagingFramingTest, AcceptedRequestForms) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{\"id\":\"nl\",\"command\":\"KORVU_PING\"}\r\n", ping_reply("nl")},
        {R"(["arr",  "KORVU_PING", null, null])", ping_reply("arr")},
        // A byte that is not UTF-8 becomes U+FFFD.
        {"{\"id\":\"a\xFF"
         "b\",\"command\":\"KORVU_PING\"}",
         ping_reply("a\xEF\xBF\xBD"
                    "b")},
        {R"({"command":"KORVU_PING","html":"<b>x</b>","printers":[]})",
         R"({"apiVersion":1,"id":null,"success":true,"transport":"nativeMessaging","type":"KORVU_READY"})"},
    };
    test::ChildProcess host(options());
    for (const auto& [request, reply] : cases) {
        ASSERT_TRUE(host.send_frame(request));
        EXPECT_EQ(host.read_frame(), reply) << request;
    }
    expect_clean_end(host);
}

TEST_F(NativeMessagingFramingTest, TruncatedPayloadEndsQuietly) {
    test::ChildProcess host(options());
    // The prefix promises 100 bytes but only 40 come before the input closes; the host must end
    // with status 0 and no reply.
    ASSERT_TRUE(host.write(length_prefix(100) + std::string(40, ' ')));
    expect_clean_end(host);
}

TEST_F(NativeMessagingFramingTest, TruncatedLengthEndsQuietly) {
    test::ChildProcess host(options());
    // Two of the four length bytes, then the end of input.
    ASSERT_TRUE(host.write(std::string("\x05\x00", 2)));
    expect_clean_end(host);
}

TEST_F(NativeMessagingFramingTest, ClosedInputAtOnceEndsQuietly) {
    test::ChildProcess host(options());
    expect_clean_end(host);
    // The host still writes its start line to standard error before ending.
    EXPECT_NE(host.error_output().find("🚀 KORVU-ZRB-v4.1: App started with args: "),
              std::string::npos);
}

TEST_F(NativeMessagingFramingTest, ClosedOutputDoesNotEndTheHost) {
    auto settings = options();
    // Nobody reads the host's output, so writing a reply fails; the host must neither die by a
    // signal nor stop reading requests.
    settings.output_reader_gone = true;
    test::ChildProcess host(settings);
    // The ping's reply cannot be written; the save after it must still happen.
    ASSERT_TRUE(host.send_frame(ping("lost")));
    ASSERT_TRUE(host.send_frame(
        R"({"id":"s","command":"SAVE_PRINTER_CONFIG","printers":[{"name":"Kitchen","displayName":"Kitchen","options":{"width":"58","height":"200","zoom":"1","margin_top":"0","margin_bottom":"0","margin_left":"0","margin_right":"0","orientation":"Portrait","copies":"1"}}]})"));
    host.close_input();
    const auto end = host.wait();
    EXPECT_EQ(end.status, 0) << host.error_output();
    EXPECT_FALSE(end.signal) << "ended by signal " << end.signal.value_or(0);

    // The save is seen in the file: width 58 appears in the saved settings.
    std::ifstream saved(home_.path() / ".config" / "korvu-zrb" / "printer_configs.json");
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_NE(text.str().find("\"58\""), std::string::npos) << text.str();
}

TEST_F(NativeMessagingFramingTest, FrameAboveTheLimitIsSkippedUnread) {
    // 64 MiB, that is 67108864 bytes.
    constexpr std::uint32_t kLimit = 64u * 1024u * 1024u;
    // Readable pings padded with blanks: the one at the limit is answered, the
    // one a byte above it is skipped whole, and the host reads on after it.
    const auto padded_ping = [](const std::string& id, std::uint32_t size) {
        std::string request = ping(id);
        // Pads with blanks until the payload is exactly size bytes; the 40-byte at-limit ping gets
        // kLimit minus 40 blanks.
        request.append(size - request.size(), ' ');
        return request;
    };
    test::ChildProcess host(options());
    ASSERT_TRUE(host.send_frame(padded_ping("at-limit", kLimit)));
    EXPECT_EQ(host.read_frame(), ping_reply("at-limit"));
    ASSERT_TRUE(host.send_frame(padded_ping("above-limit", kLimit + 1)));
    // Answered only if the host skipped exactly the above-limit frame's payload and found this
    // frame's prefix right after it.
    ASSERT_TRUE(host.send_frame(ping("next")));
    EXPECT_EQ(host.read_frame(), ping_reply("next"));
    expect_clean_end(host);
}

TEST_F(NativeMessagingFramingTest, HugeLengthWithoutPayloadEndsQuietly) {
    test::ChildProcess host(options());
    // A length of 4294967295 with two bytes of payload, then the end of input.
    ASSERT_TRUE(host.write(length_prefix(0xFFFFFFFFu) + "{}"));
    expect_clean_end(host);
}

}  // namespace
}  // namespace korvu
