/*
 * Checks the two text helpers behind read error messages. float_text spells a double in plain
 * decimal. describe_found and describe_container name the kind of value that was found, quoting
 * its text where it has one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/records/json_scalar.hpp"

namespace korvu::json_read {
namespace {

TEST(FloatText, ShortestDigitsWithoutExponentAndAlwaysAFraction) {
    // Integral values still end in ".0", and very large or very small magnitudes are written out
    // in full with no exponent. 18446744073709551616.0 shows the shortest digits that read back as
    // the same double, padded with zeros.
    const std::pair<double, const char*> cases[] = {
        {1.5, "1.5"},
        {80.0, "80.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {-2.25, "-2.25"},
        {0.1, "0.1"},
        {1e-7, "0.0000001"},
        {123456.789, "123456.789"},
        {1e21, "1000000000000000000000.0"},
        {18446744073709551616.0, "18446744073709552000.0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "NaN"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(float_text(value), text);
    EXPECT_EQ(float_text(1e300), "1" + std::string(300, '0') + ".0");
    // The smallest positive double prints as 323 zeros after the point, then its one shortest
    // digit, 5.
    EXPECT_EQ(float_text(5e-324), "0." + std::string(323, '0') + "5");
}

TEST(DescribeFound, EveryForm) {
    // A default Scalar describes as null. Numbers go in backticks and strings in double quotes,
    // and both integer kinds say "integer".
    Scalar s;
    EXPECT_EQ(describe_found(s), "null");
    s.kind = Scalar::Kind::boolean;
    s.boolean = false;
    EXPECT_EQ(describe_found(s), "boolean `false`");
    s.kind = Scalar::Kind::unsigned_integer;
    s.unsigned_integer = 18446744073709551615u;
    EXPECT_EQ(describe_found(s), "integer `18446744073709551615`");
    s.kind = Scalar::Kind::signed_integer;
    s.signed_integer = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(describe_found(s), "integer `-9223372036854775808`");
    s.kind = Scalar::Kind::floating;
    s.floating = 3.0;
    EXPECT_EQ(describe_found(s), "floating point `3.0`");
    s.kind = Scalar::Kind::string;
    s.string = "80";
    EXPECT_EQ(describe_found(s), "string \"80\"");
    EXPECT_EQ(describe_container(true), "map");
    EXPECT_EQ(describe_container(false), "sequence");
}

}  // namespace
}  // namespace korvu::json_read
