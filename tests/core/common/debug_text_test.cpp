/*
 * Checks two helpers for showing text in logs: quoted_debug_text wraps text in double quotes and
 * escapes quotes, backslashes and control characters, while printable_clipped turns control bytes
 * into '?' and cuts text after a character count, noting the full byte count.
 */
#include "core/common/debug_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace korvu {
namespace {

TEST(QuotedDebugText, EscapesQuotesBackslashesAndControls) {
    EXPECT_EQ(quoted_debug_text(""), R"("")");
    EXPECT_EQ(quoted_debug_text("a\"b\\c"), R"("a\"b\\c")");
    EXPECT_EQ(quoted_debug_text(std::string("\n\r\t\0", 4)), R"("\n\r\t\0")");
    EXPECT_EQ(quoted_debug_text("\x01\x1b\x7f"), R"("\u{1}\u{1b}\u{7f}")");
    EXPECT_EQ(quoted_debug_text("\xC2\x85"), R"("\u{85}")");
    EXPECT_EQ(quoted_debug_text("Büro 'x' /"), R"("Büro 'x' /")");
}

TEST(QuotedDebugText, InvalidBytesPassThrough) {
    EXPECT_EQ(quoted_debug_text("a\xFF"
                                "b"),
              "\"a\xFF"
              "b\"");
}

TEST(PrintableClipped, CutsAfterTheCharacterCountAndMarksTheCut) {
    const std::string e_acute = "\xC3\xA9";
    std::string accents;
    for (int i = 0; i < 6; ++i) accents += e_acute;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"abcd", "abcd"},
        {"abcde", "abcd… (5 bytes)"},
        {"a\nb\x1b", "a?b?"},
        {"ab\ncd" + std::string(60000, 'x'), "ab?c… (60005 bytes)"},
        // A UTF-8 sequence counts as one character and is never split.
        {accents, e_acute + e_acute + e_acute + e_acute + "… (12 bytes)"},
        {"\xF0\x9F\x96\xA8xyzw", "\xF0\x9F\x96\xA8xyz… (8 bytes)"},
        // Bytes that are no UTF-8 count one by one, so a run of them is cut too.
        {std::string(10, '\x80'), std::string(4, '\x80') + "… (10 bytes)"},
    };
    for (const auto& [text, expected] : cases) {
        // With a limit of 4, "abcde" keeps "abcd" and adds "… (5 bytes)"; the count is of the
        // whole input, not of what is kept.
        EXPECT_EQ(printable_clipped(text, 4), expected) << text;
    }
    // Text exactly at the limit comes back unchanged, with no marker.
    EXPECT_EQ(printable_clipped(std::string(256, 'o'), 256), std::string(256, 'o'));
}

}  // namespace
}  // namespace korvu
