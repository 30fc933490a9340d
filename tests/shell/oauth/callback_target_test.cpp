/*
 * Tests the parsing side of the callback without sockets. parse_callback_query turns a request
 * target into fields, or fails for a target that cannot be read after the fixed origin.
 * callback_outcome turns those fields, plus an optional expected state, into a code or a failure
 * text. The last test fixes the JSON key order of the result records.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/oauth/callback_target.hpp"
#include "shell/oauth/oauth_records.hpp"

namespace korvu::oauth {
namespace {

struct TargetCase {
    std::string target;
    bool success;
    std::string text;  // the code, or the failure text
};

TEST(CallbackTarget, ReadsTheOutcomeOfEachQuery) {
    // Decoding applies to keys as well as values, and + becomes a space. A lone % is kept as it
    // is, while %FF becomes the three bytes given. Keys match case-sensitively, so Code is not
    // code, and anything after # is ignored.
    const std::vector<TargetCase> cases = {
        {"/auth?code=abc", true, "abc"},
        {"/auth?code=first&code=second", true, "second"},
        {"/auth?code=4%2F0AbC%2B1%3D", true, "4/0AbC+1="},
        {"/auth?code=a+b", true, "a b"},
        {"/auth?c%6Fde=decoded-key", true, "decoded-key"},
        {"/auth?error=access_denied&code=wins", true, "wins"},
        {"/auth?code=", true, ""},
        {"/auth?code", true, ""},
        {"?code=query-only", true, "query-only"},
        {"/auth?code=x#code=fragment", true, "x"},
        {"/auth?state={\"n\":1}&code=raw|chars^`", true, "raw|chars^`"},
        {"/auth?code=100%", true, "100%"},
        {"/auth?code=%FF", true, "\xEF\xBF\xBD"},
        {"/a\\b?code=backslash", true, "backslash"},
        {"/auth?error=access%20denied", false, "OAuth error: access denied"},
        {"/auth?error=", false, "OAuth error: "},
        {"/auth", false, "Missing authorization code"},
        {"/favicon.ico", false, "Missing authorization code"},
        {"/auth?Code=upper", false, "Missing authorization code"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const auto fields = parse_callback_query(c.target);
        ASSERT_TRUE(fields.has_value()) << fields.error();
        const auto outcome = callback_outcome(*fields, std::nullopt);
        ASSERT_EQ(outcome.has_value(), c.success);
        EXPECT_EQ(c.success ? *outcome : outcome.error(), c.text);
    }
}

TEST(CallbackTarget, RejectsTargetsThatRunIntoTheOriginsPort) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://127.0.0.1:5173/auth?code=x", "invalid port number"},
        {"http://evil.example/auth?code=x", "invalid port number"},
        {"*", "invalid port number"},
        {"00/auth", "invalid port number"},  // port 517300
        {"00000", "invalid port number"},
        {"@", "empty host"},
    };
    for (const auto& [target, text] : cases) {
        SCOPED_TRACE(target);
        const auto fields = parse_callback_query(target);
        ASSERT_FALSE(fields.has_value());
        EXPECT_EQ(fields.error(), text);
    }
    // Something a browser reads without complaint still parses.
    EXPECT_TRUE(parse_callback_query("1/auth").has_value());  // port 51731
}

TEST(CallbackTarget, AnExpectedStateMustBeCarriedExactly) {
    const std::optional<std::string> expected = "s-123";
    // The state must match exactly after decoding. %2D decodes to - and passes, while S-123
    // differs in case and fails. A missing state fails even when a code is present. A mismatch is
    // reported even over an error field, so the state is checked first.
    const auto outcome_of = [&](const std::string& target) {
        return callback_outcome(*parse_callback_query(target), expected);
    };
    EXPECT_EQ(outcome_of("/auth?code=c&state=s-123").value_or("failed"), "c");
    EXPECT_EQ(outcome_of("/auth?state=s%2D123&code=c").value_or("failed"), "c");
    for (const std::string target :
         {"/auth?code=c&state=other", "/auth?code=c", "/auth?error=denied&state=S-123"}) {
        SCOPED_TRACE(target);
        const auto outcome = outcome_of(target);
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error(), "OAuth state mismatch");
    }
}

TEST(OAuthRecords, WriteTheirKeysInRecordOrder) {
    // Keys come out as success, code, error in that order, and a quote inside the code is escaped.
    // A default ServerStartResult reports success on port 5173.
    EXPECT_EQ(to_json(OAuthResult::from_outcome(std::string("c\"1"))).dump(),
              R"({"success":true,"code":"c\"1","error":null})");
    EXPECT_EQ(to_json(OAuthResult::from_outcome(failure("Missing authorization code"))).dump(),
              R"({"success":false,"code":null,"error":"Missing authorization code"})");
    EXPECT_EQ(to_json(ServerStartResult{}).dump(), R"({"success":true,"port":5173,"error":null})");
}

}  // namespace
}  // namespace korvu::oauth
