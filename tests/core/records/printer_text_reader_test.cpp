/*
 * Checks printer_list_from_json, which parses text into a list of PrinterInfo, taking each record
 * as either an object or an array. On the first fault it returns a message that ends in a line and
 * column. The column counts bytes since the last newline. Scalars are placed after their last byte
 * and containers before their opening bracket. Missing fields and short arrays are placed after
 * the closing bracket. The tests pin whole messages, so both the wording and the positions stay
 * fixed.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/records/printer_records.hpp"

namespace korvu {
namespace {

// The nine option values in declaration order, which is the array form of PrinterOptions.
const std::string kOptionsArray = R"(["80","297","1","0","0","0","0","Portrait","1"])";
const std::string kOptionsObject =
    R"({"width":"80","height":"297","zoom":"1","margin_top":"0","margin_bottom":"0",)"
    R"("margin_left":"0","margin_right":"0","orientation":"Portrait","copies":"1"})";

struct FaultCase {
    std::string text;
    std::string message;
};

// Lets gtest print a failing case as its input text.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.text;
}

class PrinterTextReaderFaults : public testing::TestWithParam<FaultCase> {};

// Each case must fail, and the whole message, position included, must match. ASSERT_FALSE returns
// before error() is read if the text was wrongly accepted.
TEST_P(PrinterTextReaderFaults, GivesTheMessageWithItsPosition) {
    const auto result = printer_list_from_json(GetParam().text);
    ASSERT_FALSE(result.has_value()) << GetParam().text;
    EXPECT_EQ(result.error(), GetParam().message) << GetParam().text;
}

// Worked position: in [{"displayName":"B"}], the bracket, the brace, the 13-byte key, the colon
// and the 3-byte value fill columns 1 to 19. The closing brace is column 20, so the missing name
// is reported there. 18446744073709551616 and -9223372036854775809 are read as floating point, -0
// as integer 0 and 1e2 as floating 100.0. A ten-value options array gives trailing characters, not
// an invalid length. Test names are the case index, because the texts are not valid names.
INSTANTIATE_TEST_SUITE_P(
    Table, PrinterTextReaderFaults,
    testing::Values(
        // Another kind in place of the list: containers are placed before themselves.
        FaultCase{R"({"name":"A"})", "invalid type: map, expected a sequence at line 1 column 0"},
        FaultCase{R"("x")", "invalid type: string \"x\", expected a sequence at line 1 column 3"},
        FaultCase{"[1]",
                  "invalid type: integer `1`, expected struct PrinterInfo at line 1 column 2"},
        FaultCase{"[null]", "invalid type: null, expected struct PrinterInfo at line 1 column 5"},
        // Missing fields, reported after the closing brace, in declaration order.
        FaultCase{R"([{"name":"A","display_name":"B","options":)" + kOptionsArray + "}]",
                  "missing field `displayName` at line 1 column 90"},
        FaultCase{R"([{"displayName":"B"}])", "missing field `name` at line 1 column 20"},
        FaultCase{R"([{"name":"A","displayName":"B"}])",
                  "missing field `options` at line 1 column 31"},
        FaultCase{R"([{"name":"A","displayName":"B","options":{"width":"80"}}])",
                  "missing field `height` at line 1 column 55"},
        // Repeated keys, placed after the key (and the blanks behind it).
        FaultCase{R"([{"name":"A","name":"B"}])", "duplicate field `name` at line 1 column 19"},
        FaultCase{R"([{"name":"A","name" : "B"}])", "duplicate field `name` at line 1 column 20"},
        FaultCase{R"([{"status":null,"status":null}])",
                  "duplicate field `status` at line 1 column 24"},
        // Wrong kinds for fields, every found form.
        FaultCase{R"([{"name":"A","displayName":"B","options":)" + kOptionsArray +
                      R"(,"is_default":null}])",
                  "invalid type: null, expected a boolean at line 1 column 106"},
        FaultCase{R"([{"name":true}])",
                  "invalid type: boolean `true`, expected a string at line 1 column 13"},
        FaultCase{R"([{"is_default":"yes"}])",
                  "invalid type: string \"yes\", expected a boolean at line 1 column 20"},
        FaultCase{R"([{"name":-5}])",
                  "invalid type: integer `-5`, expected a string at line 1 column 11"},
        FaultCase{R"([{"name":1.5}])",
                  "invalid type: floating point `1.5`, expected a string at line 1 column 12"},
        FaultCase{R"([{"name":80.0}])",
                  "invalid type: floating point `80.0`, expected a string at line 1 column 13"},
        FaultCase{R"([{"name":1e2}])",
                  "invalid type: floating point `100.0`, expected a string at line 1 column 12"},
        FaultCase{R"([{"name":18446744073709551616}])",
                  "invalid type: floating point `18446744073709552000.0`, expected a string at "
                  "line 1 column 29"},
        FaultCase{R"([{"name":-0}])",
                  "invalid type: integer `0`, expected a string at line 1 column 11"},
        FaultCase{R"([{"name":-0.0}])",
                  "invalid type: floating point `-0.0`, expected a string at line 1 column 13"},
        FaultCase{R"([{"name":-9223372036854775808}])",
                  "invalid type: integer `-9223372036854775808`, expected a string at line 1 "
                  "column 29"},
        FaultCase{R"([{"name":-9223372036854775809}])",
                  "invalid type: floating point `-9223372036854776000.0`, expected a string at "
                  "line 1 column 29"},
        FaultCase{R"([{"name":"A","displayName":["B"]}])",
                  "invalid type: sequence, expected a string at line 1 column 27"},
        FaultCase{R"([{"name":"A","displayName":"B","options":{}, "status":{}}])",
                  "missing field `width` at line 1 column 43"},
        FaultCase{R"([{"name":"A","displayName":"B","options":"x"}])",
                  "invalid type: string \"x\", expected struct PrinterOptions at line 1 column 44"},
        FaultCase{R"([{"name":"A","status":{"a":1}}])",
                  "invalid type: map, expected a string at line 1 column 22"},
        FaultCase{
            R"([{"is_default":"a\"b\\c\nd\u0001"}])",
            R"(invalid type: string "a\"b\\c\nd\u{1}", expected a boolean at line 1 column 33)"},
        FaultCase{std::string(R"([{"name":"A","displayName":"B","options":)") +
                      R"({"width":"80","height":"297","zoom":"1","margin_top":"0",)" +
                      R"("margin_bottom":"0","margin_left":"0","margin_right":"0",)" +
                      R"("orientation":"Portrait","copies":1}}])",
                  "invalid type: integer `1`, expected a string at line 1 column 190"},
        // Array forms of the wrong length.
        FaultCase{
            R"([{"name":"A","displayName":"B","options":["80","297","1","0","0","0","0","Portrait"]}])",
            "invalid length 8, expected struct PrinterOptions with 9 elements at line 1 "
            "column 84"},
        FaultCase{
            R"([{"name":"A","displayName":"B","options":["80","297","1","0","0","0","0","Portrait","1","9"]}])",
            "trailing characters at line 1 column 89"},
        FaultCase{
            R"([["A","B",)" + kOptionsArray + ",null]]",
            "invalid length 4, expected struct PrinterInfo with 6 elements at line 1 column 63"},
        FaultCase{
            "[[]]",
            "invalid length 0, expected struct PrinterInfo with 6 elements at line 1 column 3"},
        // Positions count lines and the bytes of the line.
        FaultCase{"[\n  {\n    \"name\": 5\n  }\n]",
                  "invalid type: integer `5`, expected a string at line 3 column 13"},
        FaultCase{"[\n{\"name\":\"A\"}\n]", "missing field `displayName` at line 2 column 12"},
        FaultCase{"[\n{\"name\":\n[]}]",
                  "invalid type: sequence, expected a string at line 3 column 0"},
        // Text after the list.
        FaultCase{"[] x", "trailing characters at line 1 column 4"},
        FaultCase{"[]\n\n[]", "trailing characters at line 3 column 1"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::to_string(info.index); });

// The text reader takes keys in the order they are written, unlike printer_info_from_value, which
// walks a parsed object in ascending key order.
TEST(PrinterTextReader, FirstFaultInDocumentOrderWins) {
    // The reader stops at the first fault, before the broken text after it.
    auto result = printer_list_from_json(R"([{"name":5,"displayName":)");
    ASSERT_FALSE(result);
    // Column 10 is just past the 5: the bracket, the brace, the six-byte key "name" and the colon
    // fill columns 1 to 9.
    EXPECT_EQ(result.error(), "invalid type: integer `5`, expected a string at line 1 column 10");
    // Keys are taken in document order: the later `name` fault is not reached.
    result = printer_list_from_json(R"([{"displayName":1,"name":2}])");
    ASSERT_FALSE(result);
    // displayName's value ends at column 17, so its fault is reported and name's value is never
    // checked.
    EXPECT_EQ(result.error(), "invalid type: integer `1`, expected a string at line 1 column 17");
}

TEST(PrinterTextReader, ReadsObjectAndArrayFormsAndSkipsExtraKeys) {
    // The extra key holds nested containers, which shows that skipped values are parsed whole and
    // thrown away. "Name" differs from name only by case, so it is also an extra key and its
    // integer causes no fault.
    const std::string text =
        "[\n"
        R"({"extra":{"deep":[1,{"x":null}],"y":"z"},"name":"Q1",)"
        R"("displayName":"Kitchen \"Q\"","options":)" +
        kOptionsObject + R"(,"status":null,"Name":7,"is_default":true},)" + "\n" +
        R"(["Q2","Büro",)" + kOptionsArray + R"(,"idle",null],)" + R"(["Q3","Q3",)" +
        kOptionsArray + R"(,null,"ipp://h/q",false]])";
    const auto result = printer_list_from_json(text);
    ASSERT_TRUE(result.has_value()) << result.error();
    ASSERT_EQ(result->size(), 3u);
    const PrinterInfo& first = (*result)[0];
    EXPECT_EQ(first.name, "Q1");
    EXPECT_EQ(first.displayName, "Kitchen \"Q\"");
    EXPECT_EQ(first.options.width, "80");
    EXPECT_EQ(first.options.orientation, "Portrait");
    EXPECT_EQ(first.options.copies, "1");
    EXPECT_FALSE(first.status.has_value());
    EXPECT_TRUE(first.is_default);
    const PrinterInfo& second = (*result)[1];
    EXPECT_EQ(second.displayName, "Büro");
    // In the array forms, the fourth value is status, the fifth is description and the sixth is
    // is_default.
    EXPECT_EQ(second.status, "idle");
    EXPECT_FALSE(second.description.has_value());
    EXPECT_FALSE(second.is_default);  // left off the five-value array
    EXPECT_EQ((*result)[2].description, "ipp://h/q");
}

// Spaces, CR, LF and tab are allowed around the list. Option values are kept as raw text, with no
// check that they are numbers.
TEST(PrinterTextReader, KeepsTextsUntrimmedAndAllowsBlanksAround) {
    const auto result = printer_list_from_json(
        " \r\n\t[{\"name\":\" A \",\"displayName\":\"\",\"options\":[\" 8\",\"x\",\"\",\"\",\"\","
        "\"\",\"\",\"portrait\",\"1.5\"]}]\n ");
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ((*result)[0].name, " A ");
    EXPECT_EQ((*result)[0].displayName, "");
    EXPECT_EQ((*result)[0].options.width, " 8");
    EXPECT_EQ((*result)[0].options.copies, "1.5");
    // An empty list reads as an empty vector, not an error.
    EXPECT_TRUE(printer_list_from_json("[]")->empty());
}

// A skipped value nested 100000 arrays deep must be read and passed over, and the fields after it
// must still be read. So the reader must not refuse nesting at that depth.
TEST(PrinterTextReader, SkippedValuesMayNestDeeply) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const auto result = printer_list_from_json(
        R"([{"x":)" + deep + R"(,"name":"A","displayName":"B","options":)" + kOptionsArray + "}]");
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->at(0).name, "A");
}

TEST(PrinterTextReader, RefusesTextThatIsNotOneJsonValue) {
    // Each text is broken JSON: empty or blank input, unclosed brackets, a missing value, a
    // trailing comma, a leading UTF-8 byte order mark, two top-level values, a lone surrogate
    // escape, a number too large for a double, a byte that is not UTF-8, a raw control character
    // in a string, a misspelled literal and a missing comma.
    for (const char* text : {"", "   ", "[", "[{]", R"([{"name":}])", "[1,]", "\xEF\xBB\xBF[]",
                             "[] []", R"([{"name":"\ud800"}])", "[1e400]", "[\"\xff\"]",
                             "[\"a\x01\"]", "[tru]", "[{\"name\":\"A\" \"x\":1}]"}) {
        const auto result = printer_list_from_json(text);
        ASSERT_FALSE(result.has_value()) << text;
        // Only the presence of a position is checked, not the exact wording.
        EXPECT_NE(result.error().find(" at line "), std::string::npos) << result.error();
    }
}

}  // namespace
}  // namespace korvu
