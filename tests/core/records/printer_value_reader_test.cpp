/*
 * Checks the readers that take an already parsed nlohmann::json value: printer_info_from_value,
 * printer_options_from_value, printer_list_from_value and deserialize_print_request. Their
 * messages match the text reader's but carry no position. nlohmann::json keeps object members in
 * ascending key order, so fields are checked in that order rather than as written. An object's
 * missing fields are reported only after every field it has, nested records included, has been
 * read.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/records/printer_records.hpp"

namespace korvu {
namespace {

using nlohmann::json;

const char* kOptions =
    R"({"width":"80","height":"297","zoom":"1","margin_top":"0","margin_bottom":"0",)"
    R"("margin_left":"0","margin_right":"0","orientation":"Portrait","copies":"1"})";

// extra_members goes in before the closing brace, so it must start with a comma. An empty string
// gives a complete, valid record.
json printer_with(const std::string& extra_members) {
    return json::parse(R"({"name":"A","displayName":"B","options":)" + std::string(kOptions) +
                       extra_members + "}");
}

std::string info_error(const json& value) {
    const auto result = printer_info_from_value(value);
    // A success maps to "<read>", which matches no expected message, so a case that wrongly reads
    // fails as a mismatch.
    return result ? "<read>" : result.error();
}

TEST(PrinterValueReader, FaultsHaveNoPositionAndFollowAscendingKeys) {
    struct Case {
        json value;
        std::string message;
    };
    // Array forms read their elements in order before checking the count. ["A","B",{}] fails
    // inside the options object rather than for being short. ["A","B",[],null] fails on the empty
    // options array before the outer length 4 is looked at. A PrinterInfo array needs five or six
    // values, yet the too-short message names 6. Longer arrays, including a ten-value options
    // array, give the "fewer elements" message.
    const Case cases[] = {
        // Ascending key order: displayName is walked before name.
        {json::parse(R"({"name":1,"displayName":2,"options":{}})"),
         "invalid type: integer `2`, expected a string"},
        {json::parse(R"({"name":"A","display_name":"B","options":)" + std::string(kOptions) + "}"),
         "missing field `displayName`"},
        // The nested record is read before the outer record's missing keys are checked.
        {json::parse(R"({"name":"A","display_name":"B","options":{}})"), "missing field `width`"},
        // "options" comes before "name" in byte order, so its fault shows first.
        {json::parse(R"({"options":{"width":"80"}})"), "missing field `height`"},
        {printer_with(R"(,"is_default":null)"), "invalid type: null, expected a boolean"},
        {printer_with(R"(,"status":false)"), "invalid type: boolean `false`, expected a string"},
        {printer_with(R"(,"description":-3)"), "invalid type: integer `-3`, expected a string"},
        {printer_with(R"(,"description":2.5)"),
         "invalid type: floating point `2.5`, expected a string"},
        {printer_with(R"(,"status":[])"), "invalid type: sequence, expected a string"},
        {printer_with(R"(,"status":{})"), "invalid type: map, expected a string"},
        {json("x\ty"), R"(invalid type: string "x\ty", expected struct PrinterInfo)"},
        {json(nullptr), "invalid type: null, expected struct PrinterInfo"},
        {json::parse(R"(["A","B",{}])"), "missing field `width`"},
        {json::parse(R"(["A","B",[],null])"),
         "invalid length 0, expected struct PrinterOptions with 9 elements"},
        {json::parse(R"(["A","B",["1","2","3","4","5","6","7","8","9"],null])"),
         "invalid length 4, expected struct PrinterInfo with 6 elements"},
        {json::parse(R"(["A","B",["1","2","3","4","5","6","7","8","9"],null,null,false,0])"),
         "invalid length 7, expected fewer elements in array"},
        {json::parse(R"(["A","B",["1","2","3","4","5","6","7","8","9","10"],null,null])"),
         "invalid length 10, expected fewer elements in array"},
    };
    // dump() prints the failing input so the case can be found.
    for (const Case& c : cases) EXPECT_EQ(info_error(c.value), c.message) << c.value.dump();
}

// Absent optional fields read as empty and is_default reads as false. An explicit null status is
// also empty, while an empty description string is kept as a present value.
TEST(PrinterValueReader, OptionalFieldsAndExtraKeys) {
    auto plain = printer_info_from_value(printer_with(""));
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_FALSE(plain->is_default);
    EXPECT_FALSE(plain->status);
    EXPECT_FALSE(plain->description);

    auto with_extras = printer_info_from_value(printer_with(
        R"(,"status":null,"description":"","is_default":true,"zz":[{"a":1}],"Name":5)"));
    ASSERT_TRUE(with_extras) << with_extras.error();
    EXPECT_FALSE(with_extras->status);
    EXPECT_EQ(with_extras->description, "");
    EXPECT_TRUE(with_extras->is_default);
    EXPECT_EQ(with_extras->name, "A");
    EXPECT_EQ(with_extras->options.margin_right, "0");

    // Five values: name, displayName, the options array, status and description.
    auto five = printer_info_from_value(
        json::parse(R"(["A","B",["1","2","3","4","5","6","7","Landscape","9"],"s",null])"));
    ASSERT_TRUE(five) << five.error();
    EXPECT_EQ(five->options.orientation, "Landscape");
    EXPECT_EQ(five->status, "s");
    EXPECT_FALSE(five->is_default);
}

TEST(PrinterValueReader, OptionsAndLists) {
    // An options object can be read on its own. Each of its nine fields is required and must be a
    // string.
    EXPECT_EQ(printer_options_from_value(json::parse(kOptions))->zoom, "1");
    EXPECT_EQ(printer_options_from_value(json(80)).error(),
              "invalid type: integer `80`, expected struct PrinterOptions");
    json eight = json::parse(kOptions);
    eight.erase("copies");
    EXPECT_EQ(printer_options_from_value(eight).error(), "missing field `copies`");
    json number_copies = json::parse(kOptions);
    number_copies["copies"] = 1;
    EXPECT_EQ(printer_options_from_value(number_copies).error(),
              "invalid type: integer `1`, expected a string");

    // A list must be an array, and each element is read as a PrinterInfo, so a bare number fails
    // with the record's name.
    EXPECT_EQ(printer_list_from_value(json::object()).error(),
              "invalid type: map, expected a sequence");
    EXPECT_EQ(printer_list_from_value(json(nullptr)).error(),
              "invalid type: null, expected a sequence");
    EXPECT_EQ(printer_list_from_value(json::parse("[1]")).error(),
              "invalid type: integer `1`, expected struct PrinterInfo");
    const auto two = printer_list_from_value(json::array({printer_with(""), printer_with("")}));
    ASSERT_TRUE(two) << two.error();
    EXPECT_EQ(two->size(), 2u);
}

// A PrintRequest holds html, printers and an optional printer_type. Its array form needs three
// values; printer_type may be null there but may not be left off.
TEST(PrintRequestReader, ReadsAndRefusesLikeTheRecord) {
    auto empty = deserialize_print_request(json::parse(R"({"html":"<p>x</p>","printers":[]})"));
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(empty->html, "<p>x</p>");
    EXPECT_TRUE(empty->printers.empty());
    EXPECT_FALSE(empty->printer_type);

    auto typed = deserialize_print_request(
        json{{"html", ""}, {"printers", json::array({printer_with("")})}, {"printer_type", "x"}});
    ASSERT_TRUE(typed) << typed.error();
    EXPECT_EQ(typed->printers.at(0).displayName, "B");
    EXPECT_EQ(typed->printer_type, "x");

    // A fault inside a nested printer is passed up unchanged, with nothing added about the
    // request.
    const std::pair<json, std::string> faults[] = {
        {json::parse(R"({"html":"x","printers":null})"), "invalid type: null, expected a sequence"},
        {json::parse(R"({"printers":[]})"), "missing field `html`"},
        {json::parse(R"({"html":"x"})"), "missing field `printers`"},
        {json::parse(R"({"html":"x","printers":[],"printer_type":5})"),
         "invalid type: integer `5`, expected a string"},
        {json::parse(R"({"html":"x","printers":[{"name":"A"}]})"), "missing field `displayName`"},
        {json::parse(R"(["x",[]])"),
         "invalid length 2, expected struct PrintRequest with 3 elements"},
        {json::parse(R"(["x",[],null,1])"), "invalid length 4, expected fewer elements in array"},
        {json(true), "invalid type: boolean `true`, expected struct PrintRequest"},
    };
    for (const auto& [value, message] : faults) {
        const auto result = deserialize_print_request(value);
        ASSERT_FALSE(result) << value.dump();
        EXPECT_EQ(result.error(), message) << value.dump();
    }
    // The three-value array form with a null printer_type reads.
    auto array_form = deserialize_print_request(json::parse(R"(["h",[],null])"));
    ASSERT_TRUE(array_form) << array_form.error();
    EXPECT_EQ(array_form->html, "h");
}

}  // namespace
}  // namespace korvu
