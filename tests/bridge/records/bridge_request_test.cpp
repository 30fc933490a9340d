/*
 * Runs parse_bridge_request over the object form and the four-element array form of a request, and
 * over bad input. For bad input the failed result must carry an exact message ending in the line
 * and column where parsing stopped. Also checks that request_id_value yields a string or null.
 */
#include <gtest/gtest.h>

#include <string>

#include "bridge/records/bridge_request.hpp"

namespace korvu {
namespace {

// Options are given as a nine-element positional array, not an object.
const std::string kPrinter =
    R"({"name":"A","displayName":"B","options":["80","297","1","0","0","0","0","Portrait","1"]})";

TEST(ParseBridgeRequest, ObjectForm) {
    // Only command is required; id, html and printers stay empty when absent.
    auto ping = parse_bridge_request(R"({"command":"KORVU_PING"})");
    ASSERT_TRUE(ping) << ping.error();
    EXPECT_EQ(ping->command, "KORVU_PING");
    EXPECT_FALSE(ping->id);
    EXPECT_FALSE(ping->html);
    EXPECT_FALSE(ping->printers);

    auto full = parse_bridge_request(
        " \n{\"type\":\"x\",\"id\":\"r1\",\"Command\":1,\"data\":{\"a\":[1]},"
        "\"command\":\"korvu_ping \",\"html\":\"<b>\\u00e9</b>\","
        "\"printers\":[" +
        kPrinter + "," + kPrinter + "]}\r\n");
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->id, "r1");
    EXPECT_EQ(full->command, "korvu_ping ");
    EXPECT_EQ(full->html, "<b>é</b>");
    ASSERT_TRUE(full->printers);
    EXPECT_EQ(full->printers->size(), 2u);
    EXPECT_EQ(full->printers->at(1).displayName, "B");

    // Null counts as absent for the optional fields, but a null command is an error, as a later
    // case shows.
    auto nulls = parse_bridge_request(R"({"id":null,"command":"C","html":null,"printers":null})");
    ASSERT_TRUE(nulls) << nulls.error();
    EXPECT_FALSE(nulls->id);
    EXPECT_FALSE(nulls->html);
    EXPECT_FALSE(nulls->printers);

    // An empty array gives a present but empty list, which callers can tell apart from no list.
    auto empty_list = parse_bridge_request(R"({"command":"C","printers":[]})");
    ASSERT_TRUE(empty_list) << empty_list.error();
    ASSERT_TRUE(empty_list->printers);
    EXPECT_TRUE(empty_list->printers->empty());
}

TEST(ParseBridgeRequest, ArrayForm) {
    // Elements are read by position as id, command, html and printers.
    auto ping = parse_bridge_request(R"(["r1","KORVU_PING",null,null])");
    ASSERT_TRUE(ping) << ping.error();
    EXPECT_EQ(ping->id, "r1");
    EXPECT_EQ(ping->command, "KORVU_PING");
    EXPECT_FALSE(ping->printers);

    auto print = parse_bridge_request("[null,\"PRINT_HTML\",\"<p/>\",[" + kPrinter + "]]");
    ASSERT_TRUE(print) << print.error();
    EXPECT_FALSE(print->id);
    EXPECT_EQ(print->html, "<p/>");
    EXPECT_EQ(print->printers->at(0).name, "A");
}

TEST(ParseBridgeRequest, FaultsWithPositions) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"id":7,"command":"KORVU_PING"})",
         "invalid type: integer `7`, expected a string at line 1 column 7"},
        {R"({"id":true})", "invalid type: boolean `true`, expected a string at line 1 column 10"},
        {R"({"id":{"a":1},"command":"X"})",
         "invalid type: map, expected a string at line 1 column 6"},
        {R"({"command":null})", "invalid type: null, expected a string at line 1 column 15"},
        {R"({"id":"r1"})", "missing field `command` at line 1 column 11"},
        {R"({"Command":"KORVU_PING"})", "missing field `command` at line 1 column 24"},
        {R"({"id":null,"command":"A","id":"x"})", "duplicate field `id` at line 1 column 29"},
        {R"({"command":"A","html":5})",
         "invalid type: integer `5`, expected a string at line 1 column 23"},
        {R"({"command":"A","printers":{}})",
         "invalid type: map, expected a sequence at line 1 column 26"},
        {R"({"command":"A","printers":"x"})",
         "invalid type: string \"x\", expected a sequence at line 1 column 29"},
        {R"({"id":"a","command":"GET_PRINTER_CONFIG","printers":[{"name":"X"}]})",
         "missing field `displayName` at line 1 column 65"},
        {R"({"command":"A","printers":[{"name":"A","name":"B"}]})",
         "duplicate field `name` at line 1 column 45"},
        {R"(["r1","KORVU_PING"])",
         "invalid length 2, expected struct WsRequest with 4 elements at line 1 column 19"},
        {R"(["r1","KORVU_PING",null,null,5])", "trailing characters at line 1 column 30"},
        {R"("KORVU_PING")",
         "invalid type: string \"KORVU_PING\", expected struct WsRequest at line 1 column 12"},
        {"null", "invalid type: null, expected struct WsRequest at line 1 column 4"},
        {"12", "invalid type: integer `12`, expected struct WsRequest at line 1 column 2"},
        {R"({"command":"A"}{"command":"B"})", "trailing characters at line 1 column 16"},
        {"{\"command\":\"A\"}\n x", "trailing characters at line 2 column 2"},
    };
    for (const auto& [text, message] : cases) {
        const auto result = parse_bridge_request(text);
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error(), message) << text;
    }
    // For malformed JSON the wording is not pinned; only the position suffix is required.
    for (const char* text : {"", "{", "{\"command\":\"A\"", "not json", "{\"command\":\"A\",}"}) {
        const auto result = parse_bridge_request(text);
        ASSERT_FALSE(result) << text;
        EXPECT_NE(result.error().find(" at line 1 column "), std::string::npos) << result.error();
    }
}

TEST(RequestIdValue, TextOrNull) {
    // The result is a JSON value, so dump() shows a quoted string or a bare null.
    EXPECT_EQ(request_id_value(std::string("r1")).dump(), R"("r1")");
    EXPECT_EQ(request_id_value(std::nullopt).dump(), "null");
}

}  // namespace
}  // namespace korvu
