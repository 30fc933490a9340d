#include "core/common/debug_text.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace korvu
