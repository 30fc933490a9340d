/*
 * Tests the network steps of the converter setup. http_status_text turns a code into "code
 * phrase". check_internet_connection sends HEAD to each address in KORVU_CONNECTIVITY_URLS, split
 * on spaces or commas, until one answers 2xx. validate_resource_availability sends one HEAD to
 * KORVU_CONVERTER_URL and judges the status and announced length. Server request logs show which
 * endpoints were contacted, and errors show which failure is reported.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/converter_setup/connectivity_check.hpp"
#include "shell/converter_setup/http_status_text.hpp"
#include "shell/converter_setup/resource_validation.hpp"
#include "shell/converter_setup/stub_http_server.hpp"
#include "support/scoped_env.hpp"

namespace korvu::converter_setup {
namespace {

using test::ScopedEnv;
using test::StubHttpServer;
using test::StubRoute;

// A route with a status and reason but no body, enough for HEAD-only checks.
StubRoute answer(int status, std::string reason) {
    StubRoute route;
    route.status = status;
    route.reason = std::move(reason);
    return route;
}

// The phrase comes from the code, not from the server: 599 and 299 have no registered phrase and
// print "<unknown status code>".
TEST(HttpStatusText, PrintsTheRegisteredPhraseOrMarksTheCodeUnknown) {
    const std::vector<std::pair<long, std::string>> cases = {
        {404, "404 Not Found"},
        {500, "500 Internal Server Error"},
        {206, "206 Partial Content"},
        {418, "418 I'm a teapot"},
        {599, "599 <unknown status code>"},
        {299, "299 <unknown status code>"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(http_status_text(code), text);
}

// The closed first address fails, the 204 at the second ends the search, and the third is never
// requested, so the log holds one HEAD.
TEST(CheckInternetConnection, StopsAtTheFirstEndpointThatAnswers2xx) {
    StubHttpServer server;
    server.route("/second", answer(204, "No Content"));
    const std::string first = test::closed_loopback_url("/first");
    ScopedEnv urls("KORVU_CONNECTIVITY_URLS",
                   first + " " + server.url("/second") + " " + server.url("/third"));

    EXPECT_TRUE(check_internet_connection().has_value());
    EXPECT_EQ(server.requests(), std::vector<std::string>{"HEAD /second"});
}

// The 302 is followed to /landing, and only the 200 found there decides success.
TEST(CheckInternetConnection, FollowsRedirectsAndJudgesTheFinalAnswer) {
    StubHttpServer server;
    StubRoute moved = answer(302, "Found");
    moved.headers = {{"Location", "/landing"}};
    server.route("/moved", moved);
    server.route("/landing", answer(200, "OK"));
    ScopedEnv urls("KORVU_CONNECTIVITY_URLS", server.url("/moved"));

    EXPECT_TRUE(check_internet_connection().has_value());
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"HEAD /moved", "HEAD /landing"}));
}

// Commas separate addresses too. The 503 from /busy is overwritten by the later connection
// failures, so the error names only the third address and never /busy.
TEST(CheckInternetConnection, ReportsOnlyTheLastEndpointsError) {
    StubHttpServer server;
    server.route("/busy", answer(503, "Service Unavailable"));
    const std::string second = test::closed_loopback_url("/second");
    const std::string third = test::closed_loopback_url("/third");
    ScopedEnv urls("KORVU_CONNECTIVITY_URLS", server.url("/busy") + "," + second + "," + third);

    const auto checked = check_internet_connection();
    ASSERT_FALSE(checked.has_value());
    const std::string prefix =
        "No internet connectivity detected. Last error: Failed to connect to " + third + ": ";
    EXPECT_TRUE(checked.error().starts_with(prefix)) << checked.error();
    EXPECT_GT(checked.error().size(), prefix.size());  // the client's own text follows
    EXPECT_EQ(checked.error().find("/busy"), std::string::npos);
}

// When the last endpoint answers with a non-2xx status, the error names that status with its
// registered phrase and the address.
TEST(CheckInternetConnection, NamesTheStatusOfALastEndpointThatRefuses) {
    StubHttpServer server;
    server.route("/down", answer(503, "Service Unavailable"));
    ScopedEnv urls("KORVU_CONNECTIVITY_URLS", server.url("/down"));

    const auto checked = check_internet_connection();
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error(),
              "No internet connectivity detected. Last error: HTTP 503 Service "
              "Unavailable from " +
                  server.url("/down"));
}

// The 300 ms total limit expires well before the 1500 ms delayed answer, and a timeout is reported
// in the same "Failed to connect to" form as a closed port.
TEST(CheckInternetConnection, TimesOutAnEndpointThatNeverAnswers) {
    StubHttpServer server;
    StubRoute slow = answer(200, "OK");
    slow.head_delay = std::chrono::milliseconds(1500);
    server.route("/slow", slow);
    ScopedEnv urls("KORVU_CONNECTIVITY_URLS", server.url("/slow"));
    ScopedEnv total("KORVU_HTTP_TOTAL_TIMEOUT_MS", "300");

    const auto checked = check_internet_connection();
    ASSERT_FALSE(checked.has_value());
    EXPECT_TRUE(
        checked.error().starts_with("No internet connectivity detected. Last error: "
                                    "Failed to connect to " +
                                    server.url("/slow") + ": "))
        << checked.error();
}

// One HEAD answer and the error it must produce.
struct ResourceCase {
    std::string name;
    StubRoute route;
    std::string expected;  // "" when validation passes; {url} stands for the address
};

// Builds a 200 answer whose Content-Length header is the given text.
StubRoute head_with_length(std::optional<std::string> length) {
    StubRoute route = answer(200, "OK");
    route.content_length = std::move(length);
    return route;
}

// An announced length of 1023 is too small and 1024 passes, so the limit is 1024 bytes, inclusive.
// A missing or non-numeric length passes unchecked. Only 200 is accepted: 201 and 204 fail like
// other codes, 403 and 404 have their own messages, and the rest use http_status_text, so
// "Whatever" on 599 shows as unknown.
TEST(ValidateResourceAvailability, JudgesEachStatusAndAnnouncedLength) {
    const std::vector<ResourceCase> cases = {
        {"1023 bytes", head_with_length("1023"),
         "Resource at {url} appears too small (1023 bytes)"},
        {"0 bytes", head_with_length("0"), "Resource at {url} appears too small (0 bytes)"},
        {"1024 bytes", head_with_length("1024"), ""},
        {"no length", head_with_length(""), ""},
        {"not a number", head_with_length("12abc"), ""},
        {"201", answer(201, "Created"), "Resource {url} returned HTTP 201 Created"},
        {"204", answer(204, "No Content"), "Resource {url} returned HTTP 204 No Content"},
        {"401", answer(401, "Unauthorized"), "Resource {url} returned HTTP 401 Unauthorized"},
        {"500", answer(500, "Internal Server Error"),
         "Resource {url} returned HTTP 500 Internal Server Error"},
        {"599", answer(599, "Whatever"), "Resource {url} returned HTTP 599 <unknown status code>"},
        {"403", answer(403, "Forbidden"), "Access forbidden to resource: {url}"},
        {"404", answer(404, "Not Found"), "Resource not found: {url}"},
    };
    // A new server per case keeps each request log to the single HEAD this case sends.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StubHttpServer server;
        server.route("/downloads/wkhtmltopdf", c.route);
        const std::string url = server.url("/downloads/wkhtmltopdf");
        ScopedEnv converter("KORVU_CONVERTER_URL", url);

        const auto checked = validate_resource_availability();
        if (c.expected.empty()) {
            EXPECT_TRUE(checked.has_value()) << checked.error();
        } else {
            std::string expected = c.expected;
            // 5 is the length of "{url}", so exactly the placeholder is replaced by the case's
            // address.
            expected.replace(expected.find("{url}"), 5, url);
            ASSERT_FALSE(checked.has_value());
            EXPECT_EQ(checked.error(), expected);
        }
        EXPECT_EQ(server.requests(), std::vector<std::string>{"HEAD /downloads/wkhtmltopdf"});
    }
}

// A closed port yields the "Failed to reach resource" form followed by the client's own error
// text.
TEST(ValidateResourceAvailability, ReportsAnUnreachableServer) {
    const std::string url = test::closed_loopback_url("/downloads/wkhtmltopdf");
    ScopedEnv converter("KORVU_CONVERTER_URL", url);

    const auto checked = validate_resource_availability();
    ASSERT_FALSE(checked.has_value());
    EXPECT_TRUE(checked.error().starts_with("Failed to reach resource " + url + ": "))
        << checked.error();
}

}  // namespace
}  // namespace korvu::converter_setup
