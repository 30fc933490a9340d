// What the settings make of the numbers a deployment writes, above all of
// numbers too large to be waited for: a clock reading plus such a wait would
// overflow and count as long past.
#include "core/settings/settings.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/scoped_env.hpp"

namespace korvu::settings {
namespace {

using std::chrono::milliseconds;

struct DurationSetting {
    const char* name;
    std::function<milliseconds()> read;
    long long fallback;
    long long least;  // the smallest value taken
};

const std::vector<DurationSetting>& duration_settings() {
    static const std::vector<DurationSetting> all{
        {"KORVU_HTTP_CONNECT_TIMEOUT_MS", http_connect_timeout, 10'000, 0},
        {"KORVU_HTTP_TOTAL_TIMEOUT_MS", http_total_timeout, 30'000, 0},
        {"KORVU_CONVERTER_TIMEOUT_MS", converter_timeout, 120'000, 1},
        {"KORVU_PRINT_SYSTEM_TIMEOUT_MS", print_system_timeout, 15'000, 1},
        {"KORVU_SAVE_LOCK_TIMEOUT_MS", save_lock_timeout, 10'000, 0},
        {"KORVU_OAUTH_CALLBACK_WAIT_MS", oauth_callback_wait, 60'000, 0},
        {"KORVU_SIGN_IN_TIMEOUT_MS", sign_in_timeout, 30'000, 0},
        {"KORVU_WS_WRITE_TIMEOUT_MS", ws_write_timeout, 30'000, 1},
    };
    return all;
}

// Every duration setting takes a huge number as the longest duration, and
// that duration still lies ahead of the clock; what is no number of at least
// the setting's least leaves the default.
TEST(Settings, HugeDurationsAreCappedAndUnusableTextsLeaveTheDefault) {
    constexpr long long kCap = kLongestDuration.count();
    enum Expect { Cap, Default, Itself };
    const std::vector<std::pair<std::optional<std::string>, Expect>> cases{
        {"9999999999999", Cap},
        {"9223372036854775807", Cap},
        {"99999999999999999999999999", Cap},  // beyond any integer
        {"2147483648", Cap},
        {"2147483647", Itself},
        {"1500", Itself},
        {"1", Itself},
        {"-99999999999999999999999999", Default},
        {"-1", Default},
        {"1e30", Default},
        {"12 ", Default},
        {"", Default},
        {std::nullopt, Default},
    };
    for (const auto& setting : duration_settings()) {
        for (const auto& [text, expect] : cases) {
            SCOPED_TRACE(std::string(setting.name) + "=" + text.value_or("(unset)"));
            test::ScopedEnv value(setting.name, text);
            const long long got = setting.read().count();
            switch (expect) {
                case Cap:
                    EXPECT_EQ(got, kCap);
                    break;
                case Default:
                    EXPECT_EQ(got, setting.fallback);
                    break;
                case Itself:
                    EXPECT_EQ(got, std::stoll(*text));
                    break;
            }
            const auto now = std::chrono::steady_clock::now();
            EXPECT_GT(now + setting.read(), now);
        }
        // 0 is taken only where it means something (no limit, try once).
        test::ScopedEnv zero(setting.name, "0");
        EXPECT_EQ(setting.read().count(), setting.least == 0 ? 0 : setting.fallback)
            << setting.name;
    }
}

// The connection count holds any number that fits; one too large to hold
// leaves the default.
TEST(Settings, HugeConnectionCountsFitOrLeaveTheDefault) {
    const auto largest = std::to_string(std::numeric_limits<std::size_t>::max());
    for (const auto& [text, expected] : std::vector<std::pair<std::string, std::size_t>>{
             {"3", 3},
             {largest, std::numeric_limits<std::size_t>::max()},
             {largest + "0", 64},
             {"0", 64},
             {"-1", 64}}) {
        test::ScopedEnv value("KORVU_WS_MAX_CONNECTIONS", text);
        EXPECT_EQ(ws_max_connections(), expected) << text;
    }
}

}  // namespace
}  // namespace korvu::settings
