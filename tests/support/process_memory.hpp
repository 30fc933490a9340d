#pragma once

// The large-message load of the memory tests, and the resident size of a child
// process read from /proc/<pid>/status.

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/child_process.hpp"
#include "support/wait_for.hpp"

namespace korvu::test {

// Prints of pages this large, one after another, then pings padded close to
// the 64 MiB message limit: a server that kept the memory of large messages
// would hold some 460 MiB after the prints alone.
inline constexpr int kLargePrints = 8;
inline constexpr std::size_t kLargePageBytes = 20u << 20;
inline constexpr int kLargePings = 2;
inline constexpr std::size_t kLargePingBytes = (64u << 20) - 1024;
inline constexpr std::chrono::seconds kLargeReplyDeadline{30};

// What an idle process may keep once the load has passed.
inline constexpr std::size_t kIdleResidentBytesMax = 150u << 20;

// A home below `home` whose PATH finds no converter: every print carries its
// page through the bridge, writes it to a file below `home` and then fails at
// once, naming the converter.
inline std::vector<std::pair<std::string, std::optional<std::string>>> large_print_environment(
    const std::filesystem::path& home) {
    auto environment = home_environment(home.string());
    std::filesystem::create_directories(home / "no-programs");
    environment.push_back({"PATH", (home / "no-programs").string()});
    environment.push_back({"CUPS_SERVER", (home / "no-cups.sock").string()});
    environment.push_back({"TMPDIR", home.string()});
    return environment;
}

inline std::string large_print_request(const std::string& id) {
    std::string request = R"({"id":")" + id + R"(","command":"PRINT_HTML","html":"<p>)";
    request.append(kLargePageBytes, 'x');
    return request.append(R"(</p>"})");
}

// Whether `reply` is the failure of that print for want of a converter.
inline bool is_large_print_reply(const std::string& reply, const std::string& id) {
    return reply.starts_with(R"({"apiVersion":1,"errorCode":"PRINT_FAILED","id":")" + id +
                             R"(","message":"wkhtmltopdf binary not found at: )");
}

inline std::string large_ping_request(std::size_t bytes) {
    std::string request = R"({"id":"big","command":"KORVU_PING","padding":")";
    const std::string_view tail = R"("})";
    request.append(bytes - request.size() - tail.size(), 'x');
    return request.append(tail);
}

// VmRSS of a process in bytes; nothing once it has gone.
inline std::optional<std::size_t> resident_bytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with("VmRSS:")) continue;
        std::istringstream fields(line.substr(6));
        std::size_t kib = 0;
        fields >> kib;
        return kib * 1024;
    }
    return std::nullopt;
}

// Expects the process `pid`, idle since its last reply, to come down to
// kIdleResidentBytesMax within a few seconds, and prints the size it reached. Under AddressSanitizer, whose
// allocator keeps freed memory in quarantine, the size says nothing and is
// only printed.
inline void expect_idle_memory_given_back(pid_t pid) {
    // The reply may leave before the message's memory is freed.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::size_t resident = 0;
    const bool small = wait_for(
        [&] {
            resident = resident_bytes(pid).value_or(0);
            return resident <= kIdleResidentBytesMax;
        },
        std::chrono::seconds(5));
    std::cout << "idle resident size after the load: " << (resident >> 20) << " MiB\n";
#if defined(__SANITIZE_ADDRESS__)
    (void)small;
#else
    EXPECT_TRUE(small) << "VmRSS " << (resident >> 20) << " MiB";
#endif
}

}  // namespace korvu::test
