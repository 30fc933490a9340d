// The framework's argument rules, through the real dispatcher: every failure
// here is answered before a command's body runs, so no service is reached.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/commands/ui_command_dispatcher.hpp"
#include "support/config_home.hpp"
#include "support/ui_answers.hpp"

namespace korvu {
namespace {

using test::json_string;

// For a success, value is the answer's raw JSON. For a failure, it is plain text that the test
// wraps as a JSON string before comparing.
struct ArgumentCase {
    std::string command;
    std::string arguments;  // the JSON text the page sends
    bool success;
    std::string value;  // the success value's JSON text, or the failure text
};

// This gives gtest a readable parameter in failure messages: the command and its argument text.
void PrintTo(const ArgumentCase& c, std::ostream* out) {
    *out << c.command << " " << c.arguments;
}

// Builds the dispatcher's key-error text. For example, invalid("greet", "name", "x") gives
// "invalid args `name` for command `greet`: x".
std::string invalid(const std::string& command, const std::string& key,
                    const std::string& description) {
    return "invalid args `" + key + "` for command `" + command + "`: " + description;
}

// For example, missing("greet", "name") gives "invalid args `name` for command `greet`: command
// greet missing required key name".
std::string missing(const std::string& command, const std::string& key) {
    return invalid(command, key, "command " + command + " missing required key " + key);
}

// The smallest request accepted: html plus an empty printers list. korvu_print_html still succeeds
// with it, answering the kRetired text as its value.
const std::string kReadyRequest = R"({"html":"<p>x</p>","printers":[]})";
const std::string kRetired = "Use print_html_to_printers instead";

class ArgumentRules : public testing::TestWithParam<ArgumentCase> {
  protected:
    // Each case gets its own test::ConfigHome, so stored values such as tokens do not leak between
    // cases.
    test::ConfigHome home_;
};

TEST_P(ArgumentRules, AnswerOnce) {
    const ArgumentCase& c = GetParam();
    test::UiCalls calls;
    auto call = calls.text(c.command, c.arguments);
    // Every command in the tables is known to the dispatcher, so each call must be handled. Only
    // the answer differs.
    ASSERT_TRUE(call.handled);
    const commands::UiAnswer answer = call.answer();
    EXPECT_EQ(answer.success, c.success) << answer.value_json;
    EXPECT_EQ(answer.value_json, c.success ? c.value : json_string(c.value));
}

// Type errors name the JSON kind that was found: integer or boolean with its value, null, sequence
// for an array, map for an object. The key is matched exactly, so "Name" and "laravel_token" count
// as missing. get_stored_token takes no keys and, with a fresh config home, answers an empty
// string.
INSTANTIATE_TEST_SUITE_P(
    Strings, ArgumentRules,
    testing::Values(
        ArgumentCase{"greet", R"({"name":"Ana"})", true,
                     json_string("Hello, Ana! Korvu Print is ready.")},
        ArgumentCase{"greet", "{}", false, missing("greet", "name")},
        ArgumentCase{"greet", R"({"Name":"Ana"})", false, missing("greet", "name")},
        ArgumentCase{"greet", R"({"name":5})", false,
                     invalid("greet", "name", "invalid type: integer `5`, expected a string")},
        ArgumentCase{"greet", R"({"name":null})", false,
                     invalid("greet", "name", "invalid type: null, expected a string")},
        ArgumentCase{"greet", R"({"name":["Ana"]})", false,
                     invalid("greet", "name", "invalid type: sequence, expected a string")},
        // Keys a command does not use are ignored; of a key written twice the last counts.
        ArgumentCase{"store_token", R"({"token":"t","other":[1,{}]})", true, "null"},
        ArgumentCase{"store_token", R"({"token":5,"token":"t"})", true, "null"},
        ArgumentCase{
            "store_token", R"({"token":"t","token":5})", false,
            invalid("store_token", "token", "invalid type: integer `5`, expected a string")},
        ArgumentCase{"store_token", "{}", false, missing("store_token", "token")},
        ArgumentCase{"get_stored_token", R"({"token":"t"})", true, json_string("")},
        ArgumentCase{"get_platform", "{}", true, json_string("linux")},
        // Arguments that are no object: every key is missing.
        ArgumentCase{"greet", "[\"Ana\"]", false, missing("greet", "name")},
        ArgumentCase{"store_auth_data", "{}", false, missing("store_auth_data", "laravelToken")},
        ArgumentCase{"store_auth_data", R"({"laravel_token":"t"})", false,
                     missing("store_auth_data", "laravelToken")},
        ArgumentCase{"store_auth_data", R"({"laravelToken":true})", false,
                     invalid("store_auth_data", "laravelToken",
                             "invalid type: boolean `true`, expected a string")},
        ArgumentCase{"open_oauth_browser", R"({"url":{}})", false,
                     invalid("open_oauth_browser", "url", "invalid type: map, expected a string")},
        // Keys are taken in table order: browser before url.
        ArgumentCase{"open_url_in_browser", "{}", false, missing("open_url_in_browser", "browser")},
        ArgumentCase{"open_url_in_browser", R"({"url":"https://example.com/"})", false,
                     missing("open_url_in_browser", "browser")},
        ArgumentCase{"open_url_in_browser", R"({"browser":"chrome"})", false,
                     missing("open_url_in_browser", "url")},
        ArgumentCase{
            "open_url_in_browser", R"({"browser":null,"url":"https://example.com/"})", false,
            invalid("open_url_in_browser", "browser", "invalid type: null, expected a string")},
        // The optional keys: absent and null alike; any other kind fails.
        ArgumentCase{"check_browser_extension", R"({"browser":5})", false,
                     invalid("check_browser_extension", "browser",
                             "invalid type: integer `5`, expected a string")},
        ArgumentCase{"start_oauth_server", R"({"state":5})", false,
                     invalid("start_oauth_server", "state",
                             "invalid type: integer `5`, expected a string")}));

// A timeout that runs out is not an argument error. The call succeeds, and its value is this
// object with success false.
const std::string kTimeoutResult =
    R"({"success":false,"code":null,"error":"Timeout waiting for OAuth callback"})";

// For example, bad_timeout("null") gives "invalid args `timeout` for command
// `wait_for_oauth_callback`: invalid type: null, expected an unsigned integer".
std::string bad_timeout(const std::string& found) {
    return invalid("wait_for_oauth_callback", "timeout",
                   "invalid type: " + found + ", expected an unsigned integer");
}

// Only whole numbers from zero upward pass. A number written with a fraction or an exponent counts
// as floating point even when its value is whole, so 6e4 is reported as 60000.0.
// 18446744073709551616, one above the largest unsigned 64-bit value, is read as floating point and
// shown rounded. A numeric string is not converted.
INSTANTIATE_TEST_SUITE_P(
    UnsignedTimeout, ArgumentRules,
    testing::Values(
        ArgumentCase{"wait_for_oauth_callback", R"({"timeout":0})", true, kTimeoutResult},
        ArgumentCase{"wait_for_oauth_callback", R"({"timeout":150})", true, kTimeoutResult},
        ArgumentCase{"wait_for_oauth_callback", "{}", false,
                     missing("wait_for_oauth_callback", "timeout")},
        ArgumentCase{"wait_for_oauth_callback", R"({"timeout":-1})", false,
                     bad_timeout("integer `-1`")},
        ArgumentCase{"wait_for_oauth_callback", R"({"timeout":60000.5})", false,
                     bad_timeout("floating point `60000.5`")},
        ArgumentCase{"wait_for_oauth_callback", R"({"timeout":60000.0})", false,
                     bad_timeout("floating point `60000.0`")},
        ArgumentCase{"wait_for_oauth_callback", R"({"timeout":6e4})", false,
                     bad_timeout("floating point `60000.0`")},
        ArgumentCase{"wait_for_oauth_callback", R"({"timeout":18446744073709551616})", false,
                     bad_timeout("floating point `18446744073709552000.0`")},
        ArgumentCase{"wait_for_oauth_callback", R"({"timeout":"60000"})", false,
                     bad_timeout("string \"60000\"")},
        ArgumentCase{"wait_for_oauth_callback", R"({"timeout":null})", false, bad_timeout("null")},
        ArgumentCase{"wait_for_oauth_callback", R"({"timeout":[1]})", false,
                     bad_timeout("sequence")}));

// The key is always req. The description is the error from reading the request inside it.
std::string bad_req(const std::string& command, const std::string& description) {
    return invalid(command, "req", description);
}

// A request is read from an object or from a three-element array of html, printers and
// printer_type, where printer_type may be null. Two or four elements fail with different length
// texts, and a bare string fails as the wrong type. print_html_to_printers reads req by the same
// rules. A failure names req, not the inner field.
INSTANTIATE_TEST_SUITE_P(
    PrintRequests, ArgumentRules,
    testing::Values(
        ArgumentCase{"korvu_print_html", R"({"req":)" + kReadyRequest + "}", true,
                     json_string(kRetired)},
        ArgumentCase{"korvu_print_html",
                     R"({"req":{"html":"a","printers":[],"printer_type":"thermal","x":{"y":1}}})",
                     true, json_string(kRetired)},
        ArgumentCase{"korvu_print_html",
                     R"({"req":{"html":"a","printers":[],"printer_type":null}})", true,
                     json_string(kRetired)},
        ArgumentCase{"korvu_print_html", R"({"req":["a",[],null]})", true, json_string(kRetired)},
        ArgumentCase{"korvu_print_html", R"({"req":["a",[],"thermal"]})", true,
                     json_string(kRetired)},
        ArgumentCase{"korvu_print_html", "{}", false, missing("korvu_print_html", "req")},
        ArgumentCase{"korvu_print_html", R"({"req":{"printers":[]}})", false,
                     bad_req("korvu_print_html", "missing field `html`")},
        ArgumentCase{"korvu_print_html", R"({"req":{"html":"a"}})", false,
                     bad_req("korvu_print_html", "missing field `printers`")},
        ArgumentCase{"korvu_print_html", R"({"req":{"html":"a","printers":null}})", false,
                     bad_req("korvu_print_html", "invalid type: null, expected a sequence")},
        ArgumentCase{"korvu_print_html", R"({"req":{"html":"a","printers":[],"printer_type":5}})",
                     false,
                     bad_req("korvu_print_html", "invalid type: integer `5`, expected a string")},
        ArgumentCase{"korvu_print_html", R"({"req":["a",[]]})", false,
                     bad_req("korvu_print_html",
                             "invalid length 2, expected struct PrintRequest with 3 elements")},
        ArgumentCase{
            "korvu_print_html", R"({"req":["a",[],null,1]})", false,
            bad_req("korvu_print_html", "invalid length 4, expected fewer elements in array")},
        ArgumentCase{"korvu_print_html", R"({"req":"<p>x</p>"})", false,
                     bad_req("korvu_print_html",
                             "invalid type: string \"<p>x</p>\", expected struct PrintRequest")},
        // Any of the three keys written twice fails, even with equal values.
        ArgumentCase{"korvu_print_html", R"({"req":{"html":"a","html":"a","printers":[]}})", false,
                     bad_req("korvu_print_html", "duplicate field `html`")},
        ArgumentCase{"print_html_to_printers", R"({"req":{"html":"a","printers":[],"html":"b"}})",
                     false, bad_req("print_html_to_printers", "duplicate field `html`")},
        ArgumentCase{"print_html_to_printers",
                     R"({"req":{"html":"a","printers":[],"printers":[]}})", false,
                     bad_req("print_html_to_printers", "duplicate field `printers`")},
        ArgumentCase{"print_html_to_printers",
                     R"({"req":{"html":"a","printers":[],"printer_type":null,"printer_type":"x"}})",
                     false, bad_req("print_html_to_printers", "duplicate field `printer_type`")},
        // Only the three keys of the request itself; an ignored key may repeat, and of a
        // `req` written twice the last one counts, its repeats included.
        ArgumentCase{"korvu_print_html", R"({"req":{"html":"a","printers":[],"x":1,"x":2}})", true,
                     json_string(kRetired)},
        ArgumentCase{"korvu_print_html",
                     R"({"req":{"html":"a","html":"b","printers":[]},"req":)" + kReadyRequest + "}",
                     true, json_string(kRetired)},
        ArgumentCase{
            "korvu_print_html",
            R"({"req":)" + kReadyRequest + R"(,"req":{"html":"a","html":"b","printers":[]}})",
            false, bad_req("korvu_print_html", "duplicate field `html`")},
        // Printers inside the request are read by the printer record's rules.
        ArgumentCase{"korvu_print_html", R"({"req":{"html":"a","printers":[{"name":"A"}]}})", false,
                     bad_req("korvu_print_html", "missing field `displayName`")},
        ArgumentCase{"save_printer_config", "{}", false, missing("save_printer_config", "printer")},
        // Parsed objects are walked in ascending key order: displayName before name.
        ArgumentCase{"save_printer_config", R"({"printer":{"name":1,"displayName":2}})", false,
                     invalid("save_printer_config", "printer",
                             "invalid type: integer `2`, expected a string")},
        ArgumentCase{"save_printer_config",
                     R"({"printer":{"name":"A","display_name":"A",)"
                     R"("options":["80","297","1","0","0","0","0","Portrait","1"]}})",
                     false,
                     invalid("save_printer_config", "printer", "missing field `displayName`")},
        ArgumentCase{"save_printer_config", R"({"printer":["A","A"]})", false,
                     invalid("save_printer_config", "printer",
                             "invalid length 2, expected struct PrinterInfo with 6 elements")}));

// Arguments that are not a JSON object, as text or as a parsed value, count as
// an object with no keys: every command with a required key fails naming the
// command and its key; the others run (an optional key counts as not given).
TEST(ArgumentsNotAnObject, FailEveryCommandWithARequiredKey) {
    test::ConfigHome home;
    // Each command is paired with the key its failure names. For open_url_in_browser that is
    // browser, the first key in its table.
    const std::vector<std::pair<std::string, std::string>> keyed = {
        {"greet", "name"},
        {"save_printer_config", "printer"},
        {"print_html_to_printers", "req"},
        {"korvu_print_html", "req"},
        {"open_oauth_browser", "url"},
        {"store_token", "token"},
        {"wait_for_oauth_callback", "timeout"},
        {"store_auth_data", "laravelToken"},
        {"open_url_in_browser", "browser"},
    };
    test::UiCalls calls;
    for (const auto& [command, key] : keyed) {
        // nlohmann::json("{}") is a JSON string, not an object, and "[1,2]" is an array. Both
        // count as arguments with no keys.
        for (auto call :
             {calls.value(command, nlohmann::json("{}")), calls.text(command, "[1,2]")}) {
            ASSERT_TRUE(call.handled) << command;
            EXPECT_EQ(call.answer(),
                      (commands::UiAnswer{false, json_string(missing(command, key))}))
                << command;
        }
    }
    // Commands with no required key still run on such arguments. get_platform answers "linux" and
    // get_stored_token an empty string.
    auto platform = calls.value("get_platform", nlohmann::json::array());
    EXPECT_EQ(platform.answer(), (commands::UiAnswer{true, json_string("linux")}));
    auto token = calls.text("get_stored_token", "[1,2]");
    EXPECT_EQ(token.answer(), (commands::UiAnswer{true, json_string("")}));
    // An array gives the same answer as an empty object, so the optional browser key counts as not
    // given.
    EXPECT_EQ(calls.text("check_browser_extension", "[]").answer(),
              calls.text("check_browser_extension", "{}").answer());
}

// Parsed arguments follow the same rules; a number built in the program as a
// signed value still counts as unsigned when it is not negative.
TEST(ParsedArguments, FollowTheSameRules) {
    test::ConfigHome home;
    test::UiCalls calls;
    EXPECT_EQ(calls.value("greet", nlohmann::json{{"name", "Ana"}}).answer(),
              (commands::UiAnswer{true, json_string("Hello, Ana! Korvu Print is ready.")}));
    // The 0 here is built as a signed integer, yet it is accepted because it is not negative.
    EXPECT_EQ(calls.value("wait_for_oauth_callback", nlohmann::json{{"timeout", 0}}).answer(),
              (commands::UiAnswer{true, kTimeoutResult}));
    // The same value passed as text fails with the same message, so parsed and text arguments
    // share one rule.
    EXPECT_EQ(calls.value("wait_for_oauth_callback", nlohmann::json{{"timeout", -1}}).answer(),
              (commands::UiAnswer{false, json_string(bad_timeout("integer `-1`"))}));
    // An empty object built in the program fails like the text "{}".
    EXPECT_EQ(calls.value("store_token", nlohmann::json::object()).answer(),
              (commands::UiAnswer{false, json_string(missing("store_token", "token"))}));
}

TEST(ArgumentsText, ThatIsNotJsonFailsAHandledCall) {
    test::ConfigHome home;
    test::UiCalls calls;
    // Neither command needs a key, yet unparsable text still fails them. The error names only the
    // command, not a key.
    for (const std::string command : {"get_platform", "logout_auth_data"}) {
        auto call = calls.text(command, "{\"name\":");
        ASSERT_TRUE(call.handled);
        const auto answer = call.answer();
        EXPECT_FALSE(answer.success);
        const std::string text = nlohmann::json::parse(answer.value_json).get<std::string>();
        EXPECT_TRUE(text.starts_with("invalid args for command `" + command + "`: parse error"))
            << text;
    }
}

}  // namespace
}  // namespace korvu
