/*
 * Tests parse_decimal_literal, which reads a whole string as a double or answers nothing, and the
 * two field rules built on it, which turn a refusal into a message naming the field. The cases
 * cover the accepted grammar, correct rounding, independence from the C locale's decimal point,
 * and the sign and range of results near zero.
 */
#include "core/config_store/number_parsing.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "core/process/process_runner.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace korvu {
namespace {

struct LiteralCase {
    std::string text;
    std::optional<double> value;  // nothing: not a number
};

// Accepted are an optional sign, digits with at most one point and a digit on at least one side of
// it, an optional exponent that has digits, and inf or infinity in any case; spaces, separators,
// hex forms and trailing text are refused.
TEST(ParseDecimalLiteral, FollowsTheFloatGrammar) {
    const double inf = std::numeric_limits<double>::infinity();
    // Out-of-range exponents do not fail: 1e400 gives infinity and 1e-400 gives zero.
    const LiteralCase cases[] = {
        {"80", 80.0},
        {"+80", 80.0},
        {"-2.5", -2.5},
        {"7.", 7.0},
        {".5", 0.5},
        {"1e3", 1000.0},
        {"1E+3", 1000.0},
        {"25e-1", 2.5},
        {".5e1", 5.0},
        {"007", 7.0},
        {"0.1", 0.1},
        {"inf", inf},
        {"-INF", -inf},
        {"Infinity", inf},
        {"+iNfInItY", inf},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0.0},
        {"4.9e-324", std::numeric_limits<double>::denorm_min()},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {" 80", std::nullopt},
        {"80 ", std::nullopt},
        {"8 0", std::nullopt},
        {"80mm", std::nullopt},
        {"2,5", std::nullopt},
        {"1,000", std::nullopt},
        {"1_000", std::nullopt},
        {"0x10", std::nullopt},
        {"0x1p3", std::nullopt},
        {"++1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"infin", std::nullopt},
        {"nan(1)", std::nullopt},
        {"in", std::nullopt},
        {"1\xC2\xA0", std::nullopt},
        {std::string("1\0", 2), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text: \"" + c.text + "\"");
        EXPECT_EQ(parse_decimal_literal(c.text), c.value);
    }
}

// NaN equals nothing, so EXPECT_EQ cannot check it; each result is tested with isnan instead.
TEST(ParseDecimalLiteral, NanInAnyCaseAndSignIsANumber) {
    for (const char* text : {"nan", "NaN", "NAN", "+nan", "-nAn"}) {
        SCOPED_TRACE(text);
        auto value = parse_decimal_literal(text);
        ASSERT_TRUE(value.has_value());
        EXPECT_TRUE(std::isnan(*value));
    }
}

TEST(ParseDecimalLiteral, AnswersTheNearestDouble) {
    // Halfway cases and long digit strings that a naive digit-by-digit
    // conversion rounds the wrong way.
    EXPECT_EQ(parse_decimal_literal("9007199254740993"), 9007199254740992.0);
    EXPECT_EQ(parse_decimal_literal("2.2250738585072011e-308"), 2.225073858507201e-308);
    EXPECT_EQ(parse_decimal_literal("0.30000000000000004"), 0.30000000000000004);
    EXPECT_EQ(parse_decimal_literal("1.7976931348623157e308"), std::numeric_limits<double>::max());
    // -0 equals 0.0 under ==, so the sign bit is checked on its own; a negative literal that
    // underflows keeps its sign too.
    EXPECT_EQ(parse_decimal_literal("-0"), 0.0);
    EXPECT_TRUE(std::signbit(*parse_decimal_literal("-0")));
    EXPECT_TRUE(std::signbit(*parse_decimal_literal("-1e-400")));
}

TEST(ParseDecimalLiteral, IgnoresTheProcessLocale) {
    // A German locale, built into a private folder, has a decimal comma; it must
    // not change how "2.5" reads once a program has chosen it.
    test::TempDir locales("locales");
    // localedef compiles de_DE into the temporary folder; all three standard streams are discarded
    // so its output stays out of the test log.
    auto built = process::run(
        "localedef", {"-i", "de_DE", "-f", "UTF-8", (locales / "de_DE.UTF-8").string()},
        {process::Stream::Null, process::Stream::Null, process::Stream::Null});
    if (!built || !built->success()) GTEST_SKIP() << "localedef cannot build de_DE here";
    // LOCPATH makes setlocale look in the private folder, so no system-wide locale has to be
    // installed.
    test::ScopedEnv locale_path("LOCPATH", locales.path().string());
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    // Proves the locale really uses a comma; otherwise the checks below would pass without showing
    // anything.
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    EXPECT_EQ(parse_decimal_literal("2.5"), 2.5);
    EXPECT_EQ(parse_decimal_literal("2,5"), std::nullopt);
    // Puts the numeric locale back to C so later tests in this process read numbers as before.
    std::setlocale(LC_NUMERIC, "C");
}

struct RuleCase {
    std::string text;
    std::string positive;      // "" when accepted
    std::string non_negative;  // "" when accepted
};

// Text that is not a number gives the same message from both rules; zero, negative zero and values
// that underflow to zero fail only the positive rule, while NaN and infinity pass both.
TEST(NumberRules, MessagesNameTheField) {
    const std::string p = "Invalid printer configuration: margin_top";
    const RuleCase cases[] = {
        {"80", "", ""},
        {"0.0001", "", ""},
        {"nan", "", ""},
        {"inf", "", ""},
        {"0", p + " must be greater than 0", ""},
        {"-0", p + " must be greater than 0", ""},
        {"+0.0", p + " must be greater than 0", ""},
        {"1e-400", p + " must be greater than 0", ""},
        {"-1e-400", p + " must be greater than 0", ""},
        {"-0.5", p + " must be greater than 0", p + " cannot be negative"},
        {"-inf", p + " must be greater than 0", p + " cannot be negative"},
        {"", p + " must be a number", p + " must be a number"},
        {"80mm", p + " must be a number", p + " must be a number"},
        {" 80", p + " must be a number", p + " must be a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text: \"" + c.text + "\"");
        auto positive = parse_positive_number(c.text, "margin_top");
        auto non_negative = parse_non_negative_number(c.text, "margin_top");
        // An accepted value maps to the empty string, so one comparison checks both acceptance and
        // the exact message.
        EXPECT_EQ(positive ? "" : positive.error(), c.positive);
        EXPECT_EQ(non_negative ? "" : non_negative.error(), c.non_negative);
    }
}

TEST(NumberRules, AnswerTheValue) {
    EXPECT_EQ(parse_positive_number("1e3", "width"), 1000.0);
    EXPECT_EQ(parse_non_negative_number("+7.", "margin_left"), 7.0);
}

}  // namespace
}  // namespace korvu
