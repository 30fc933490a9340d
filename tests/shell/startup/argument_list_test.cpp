#include "shell/startup/argument_list.hpp"

#include <gtest/gtest.h>

namespace korvu::shell {
namespace {

TEST(ArgumentListTest, QuotesEachEntryWithItsEscapes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain --native-messaging", R"("plain --native-messaging")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"t\tr\rn\n", R"("t\tr\rn\n")"},
        {std::string("\x01\x1b\x7f", 3), R"("\u{1}\u{1b}\u{7f}")"},
        {"caf\xC3\xA9 \xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A",
         "\"caf\xC3\xA9 \xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\""},
        {"e\xCC\x81", R"("e\u{301}")"},
        {"nb\xC2\xA0sp", R"("nb\u{a0}sp")"},
        {"zw\xE2\x80\x8Bsp", R"("zw\u{200b}sp")"},
        {"", R"("")"},
    };
    for (const auto& [argument, quoted] : cases) {
        EXPECT_EQ(quoted_argument_list({argument}), "[" + quoted + "]") << argument;
    }
    // Several entries are joined by a comma and one space, and an empty list gives just the
    // brackets.
    EXPECT_EQ(quoted_argument_list({"/bin/korvu-zrb", "--native-messaging"}),
              R"(["/bin/korvu-zrb", "--native-messaging"])");
    EXPECT_EQ(quoted_argument_list({}), "[]");
}

TEST(ArgumentListTest, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    char program[] = "korvu-zrb";
    char argument[] = "com.korvu.zrb\xFF\xFE!";
    char* argv[] = {program, argument, nullptr};
    // The count 2 excludes the terminating null pointer, so only the program and the one argument
    // are read.
    const auto arguments = collect_arguments(2, argv);
    ASSERT_EQ(arguments.size(), 2u);
    // Each invalid byte, 0xFF and 0xFE, becomes its own three-byte replacement sequence, so two
    // bad bytes give two replacements.
    EXPECT_EQ(arguments[1], "com.korvu.zrb\xEF\xBF\xBD\xEF\xBF\xBD!");
    // The replacement character is printable: shown as it is.
    EXPECT_EQ(quoted_argument_list(arguments),
              "[\"korvu-zrb\", \"com.korvu.zrb\xEF\xBF\xBD\xEF\xBF\xBD!\"]");
}

}  // namespace
}  // namespace korvu::shell
