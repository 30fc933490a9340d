/*
 * Tests wait_for_oauth_callback against the process-wide OAUTH_RESULT slot alone, with no server.
 * A result stored before or during the wait is returned at once. With no result, the call returns
 * the timeout failure once its time is up, and looking at the slot never clears it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>

#include "shell/oauth/oauth_commands.hpp"
#include "shell/oauth/oauth_result_slot.hpp"

namespace korvu::oauth {
namespace {

using Clock = std::chrono::steady_clock;
const std::string kTimeoutJson =
    R"({"success":false,"code":null,"error":"Timeout waiting for OAuth callback"})";

TEST(WaitForOAuthCallback, TimeOutZeroLooksOnceAtAnEmptySlot) {
    EXPECT_EQ(to_json(wait_for_oauth_callback(0)).dump(), kTimeoutJson);
}

TEST(WaitForOAuthCallback, AnswersAStoredResultAtTheFirstLook) {
    const auto stored = OAuthResult::from_outcome(std::string("stored-code"));
    OAUTH_RESULT.store(stored);
    EXPECT_EQ(wait_for_oauth_callback(0), stored);
    // A deadline beyond the clock's range is no deadline, not an overflow.
    EXPECT_EQ(wait_for_oauth_callback(std::numeric_limits<std::uint64_t>::max()), stored);
    // Looking does not take the result.
    EXPECT_EQ(OAUTH_RESULT.peek(), stored);
}

TEST(WaitForOAuthCallback, FindsAResultThatArrivesWhileItWaits) {
    const auto stored = OAuthResult::from_outcome(failure("OAuth error: denied"));
    const auto start = Clock::now();
    // The writer stores after 250 ms, so getting the result back shows the wait kept looking
    // instead of looking only once.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        OAUTH_RESULT.store(stored);
    });
    const auto result = wait_for_oauth_callback(10'000);
    writer.join();
    EXPECT_EQ(result, stored);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250));
}

TEST(WaitForOAuthCallback, GivesUpAfterTheTimeOut) {
    const auto start = Clock::now();
    EXPECT_EQ(to_json(wait_for_oauth_callback(300)).dump(), kTimeoutJson);
    // Proves the full 300 ms was waited, not only that the timeout text came back.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
}

}  // namespace
}  // namespace korvu::oauth
