/*
 * Checks the writers. printer_info_to_value and printer_list_to_value build nlohmann::json values
 * whose dump lists keys in ascending byte order. serialize_printer_list and
 * printer_list_to_pretty_text write text in field declaration order, compact or indented. Absent
 * optional fields are written as null rather than left out, and the written text reads back to an
 * equal list.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/records/printer_records.hpp"

namespace korvu {
namespace {

// name must be copied before displayName is moved from the parameter; in the reverse order, name
// would get the moved-from string.
PrinterInfo discovered(std::string name) {
    PrinterInfo printer;
    printer.name = name;
    printer.displayName = std::move(name);
    // Nine option values in declaration order. status is an empty string, which is written as ""
    // rather than null.
    printer.options = {"80", "297", "1", "0", "0", "0", "0", "Portrait", "1"};
    printer.status = "";
    printer.description = "ipp://localhost/printers/A";
    return printer;
}

TEST(PrinterValueWriter, KeysInAscendingByteOrder) {
    EXPECT_EQ(printer_info_to_value(discovered("A")).dump(),
              R"({"description":"ipp://localhost/printers/A","displayName":"A","is_default":false,)"
              R"("name":"A","options":{"copies":"1","height":"297","margin_bottom":"0",)"
              R"("margin_left":"0","margin_right":"0","margin_top":"0","orientation":"Portrait",)"
              R"("width":"80","zoom":"1"},"status":""})");
    PrinterInfo bare = discovered("B");
    bare.status.reset();
    bare.description.reset();
    bare.is_default = true;
    EXPECT_EQ(printer_list_to_value({bare}).dump(),
              R"([{"description":null,"displayName":"B","is_default":true,"name":"B",)"
              R"("options":{"copies":"1","height":"297","margin_bottom":"0","margin_left":"0",)"
              R"("margin_right":"0","margin_top":"0","orientation":"Portrait","width":"80",)"
              R"("zoom":"1"},"status":null}])");
    EXPECT_EQ(printer_list_to_value({}).dump(), "[]");
}

TEST(PrinterOrderedWriter, CompactInDeclarationOrder) {
    PrinterInfo printer = discovered("A");
    printer.status.reset();
    printer.is_default = true;
    // The second name runs a non-ASCII letter, a quote, a newline and a slash through escaping.
    // The quote and newline are escaped; the letter and slash are written unchanged.
    EXPECT_EQ(serialize_printer_list({printer, discovered("Ü \"q\"\n/")}),
              R"([{"name":"A","displayName":"A","options":{"width":"80","height":"297",)"
              R"("zoom":"1","margin_top":"0","margin_bottom":"0","margin_left":"0",)"
              R"("margin_right":"0","orientation":"Portrait","copies":"1"},"status":null,)"
              R"("description":"ipp://localhost/printers/A","is_default":true},)"
              R"({"name":"Ü \"q\"\n/","displayName":"Ü \"q\"\n/","options":{"width":"80",)"
              R"("height":"297","zoom":"1","margin_top":"0","margin_bottom":"0",)"
              R"("margin_left":"0","margin_right":"0","orientation":"Portrait","copies":"1"},)"
              R"("status":"","description":"ipp://localhost/printers/A","is_default":false}])");
    EXPECT_EQ(serialize_printer_list({}), "[]");
}

TEST(PrinterOrderedWriter, PrettyTextForTheConfigurationFile) {
    PrinterInfo printer = discovered("Büro");
    printer.description.reset();
    // The pretty text indents two spaces per level, puts a space after each colon and has no
    // trailing newline. An empty list stays "[]" with no line breaks.
    EXPECT_EQ(printer_list_to_pretty_text({printer}),
              "[\n"
              "  {\n"
              "    \"name\": \"Büro\",\n"
              "    \"displayName\": \"Büro\",\n"
              "    \"options\": {\n"
              "      \"width\": \"80\",\n"
              "      \"height\": \"297\",\n"
              "      \"zoom\": \"1\",\n"
              "      \"margin_top\": \"0\",\n"
              "      \"margin_bottom\": \"0\",\n"
              "      \"margin_left\": \"0\",\n"
              "      \"margin_right\": \"0\",\n"
              "      \"orientation\": \"Portrait\",\n"
              "      \"copies\": \"1\"\n"
              "    },\n"
              "    \"status\": \"\",\n"
              "    \"description\": null,\n"
              "    \"is_default\": false\n"
              "  }\n"
              "]");
    EXPECT_EQ(printer_list_to_pretty_text({}), "[]");
}

TEST(PrinterOrderedWriter, ControlCharactersAndBrokenBytes) {
    PrinterInfo printer = discovered(std::string("\b\f\r\t\x01\x1f\x7f\\", 8));
    const std::string text = serialize_printer_list({printer});
    EXPECT_NE(text.find(R"("name":"\b\f\r\t\u0001\u001f)"
                        "\x7f"
                        R"(\\")"),
              std::string::npos)
        << text;
    // Bytes that are not UTF-8 never make writing fail.
    printer.name = "a\xff";
    // The byte 0xFF comes out as EF BF BD, the UTF-8 form of the replacement character U+FFFD.
    EXPECT_NE(serialize_printer_list({printer}).find("\"name\":\"a\xEF\xBF\xBD\""),
              std::string::npos);
}

// Reading drops the unknown key and fills in status, description and is_default, so the rewritten
// text differs from the stored one. Values such as "80.5" and "03" pass through unchanged as text.
TEST(PrinterRoundTrip, KeepsEveryValueAndDropsExtraKeys) {
    const std::string stored =
        R"([{"name":" x ","displayName":"Y","extra":1,"options":{"width":"80.5",)"
        R"("height":"","zoom":"2","margin_top":"-1","margin_bottom":"a","margin_left":"0",)"
        R"("margin_right":"0","orientation":"landscape","copies":"03"}}])";
    const auto read = printer_list_from_json(stored);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(serialize_printer_list(*read),
              R"([{"name":" x ","displayName":"Y","options":{"width":"80.5","height":"",)"
              R"("zoom":"2","margin_top":"-1","margin_bottom":"a","margin_left":"0",)"
              R"("margin_right":"0","orientation":"landscape","copies":"03"},"status":null,)"
              R"("description":null,"is_default":false}])");
    const auto again = printer_list_from_json(printer_list_to_pretty_text(*read));
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, *read);
    EXPECT_EQ(*printer_list_from_value(printer_list_to_value(*read)), *read);
}

// Assigning the char '5' makes copies the one-character string "5". The source keeps "1" and its
// empty status, so each copy holds its own strings.
TEST(PrinterCopy, SharesNothingWithItsSource) {
    PrinterInfo source = discovered("A");
    PrinterInfo copy = source;
    copy.options.copies = '5';
    copy.status = "busy";
    EXPECT_EQ(source.options.copies, "1");
    EXPECT_EQ(source.status, "");
}

}  // namespace
}  // namespace korvu
