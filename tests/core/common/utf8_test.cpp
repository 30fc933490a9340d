#include "core/common/utf8.hpp"

#include <gtest/gtest.h>

namespace korvu {
namespace {

struct LossyCase {
    std::string input;
    std::string expected;
};

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
    const std::string r = "\xEF\xBF\xBD";
    const LossyCase cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\xC3", r},      // truncated two-byte sequence
        {"\xE2\x82", r},  // truncated three-byte sequence: one mark
        {"\xE2\x82"
         "A",
         r + "A"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // emoji
        {"\xF0\x9F\x98", r},                       // truncated four-byte sequence
        {"\xED\xA0\x80", r + r + r},               // surrogate: lead refuses the second byte
        {"\xC0\xAF", r + r},                       // overlong lead bytes are never valid
        {"\x80\x80", r + r},                       // stray continuation bytes
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.input), c.expected) << c.input;
}

TEST(TrimUnicodeWhitespace, TrimsAsciiAndUnicodeSpaceOnBothEnds) {
    EXPECT_EQ(trim_unicode_whitespace("  A B \t\r\n"), "A B");
    EXPECT_EQ(trim_unicode_whitespace("\xC2\xA0name\xE3\x80\x80"), "name");  // NBSP, ideographic
    EXPECT_EQ(trim_unicode_whitespace(" \xE2\x80\x8B "), "\xE2\x80\x8B");  // zero width: not space
    EXPECT_EQ(trim_unicode_whitespace("   "), "");
}

}  // namespace
}  // namespace korvu
