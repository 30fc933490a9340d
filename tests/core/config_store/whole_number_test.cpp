/*
 * Fixes the text form parse_whole_number accepts: one optional plus and then digits only, with
 * leading zeros allowed and the value within uint32_t. Anything else gives nullopt, including
 * blanks, a minus, a doubled plus, dots and exponents.
 */
#include "core/config_store/whole_number.hpp"

#include <gtest/gtest.h>

namespace korvu {
namespace {

TEST(ParseWholeNumber, AcceptsOptionalPlusAndDigitsUpToUint32Max) {
    // Zero parses, so a lower bound such as the one for copies is left to the caller. 4294967296
    // is one past the largest uint32_t and is refused rather than wrapped.
    const std::pair<std::string, std::optional<uint32_t>> cases[] = {
        {"1", 1u},
        {"+3", 3u},
        {"003", 3u},
        {"+003", 3u},
        {"0", 0u},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.0", std::nullopt},
        {"1e2", std::nullopt},
        {"++1", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parse_whole_number(text), expected) << text;
}

}  // namespace
}  // namespace korvu
