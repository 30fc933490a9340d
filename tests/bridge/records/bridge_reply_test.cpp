/*
 * Checks that BridgeReply writes its keys in byte order no matter which order set() adds them,
 * that nested printer values are sorted the same way, and how strings are escaped.
 * ws_response_to_json, by contrast, keeps its fields in declaration order.
 */
#include <gtest/gtest.h>

#include "bridge/records/bridge_reply.hpp"
#include "bridge/records/bridge_request.hpp"
#include "bridge/records/ws_response.hpp"
#include "core/records/printer_records.hpp"

namespace korvu {
namespace {

TEST(BridgeReply, KeysComeOutInByteOrderWhateverTheInsertionOrder) {
    BridgeReply ping;
    // set() returns the reply, so calls chain. Byte order puts "transport" before "type" because
    // 'r' sorts below 'y'.
    ping.set("type", "KORVU_READY")
        .set("transport", "webSocket")
        .set("success", true)
        .set("id", request_id_value(std::string("r1")))
        .set("apiVersion", 1);
    EXPECT_EQ(
        ping.to_json_text(),
        R"({"apiVersion":1,"id":"r1","success":true,"transport":"webSocket","type":"KORVU_READY"})");

    // request_id_value(std::nullopt) gives a JSON null, so "id":null appears rather than the key
    // being left out.
    BridgeReply failed;
    failed.set("success", false)
        .set("message", "Printer not found: ")
        .set("id", request_id_value(std::nullopt))
        .set("errorCode", "PRINTER_NOT_FOUND")
        .set("apiVersion", 1);
    EXPECT_EQ(failed.to_json_text(), R"({"apiVersion":1,"errorCode":"PRINTER_NOT_FOUND","id":null,)"
                                     R"("message":"Printer not found: ","success":false})");
}

TEST(BridgeReply, PrinterBeforePrintersAndPrinterValuesSorted) {
    PrinterInfo printer;
    // The quote must come out escaped and the ü unchanged. displayName is assigned from a single
    // char.
    printer.name = "Bür\"o";
    printer.displayName = 'B';
    // The nine strings fill the options in the order width, height, zoom, the four margins,
    // orientation and copies.
    printer.options = {"80", "297", "1", "0", "0", "0", "0", "Portrait", "1"};
    BridgeReply reply;
    reply.set("printers", printer_list_to_value({printer}))
        .set("printer", printer_info_to_value(printer))
        .set("apiVersion", 1);
    // Fields left unset come out as null status and description and false is_default. "printer"
    // sorts before "printers" because a prefix comes first.
    const std::string object =
        R"({"description":null,"displayName":"B","is_default":false,"name":"Bür\"o",)"
        R"("options":{"copies":"1","height":"297","margin_bottom":"0","margin_left":"0",)"
        R"("margin_right":"0","margin_top":"0","orientation":"Portrait","width":"80","zoom":"1"},)"
        R"("status":null})";
    EXPECT_EQ(reply.to_json_text(),
              R"({"apiVersion":1,"printer":)" + object + R"(,"printers":[)" + object + "]}");
}

TEST(BridgeReply, StringEscapes) {
    BridgeReply reply;
    // The explicit length of 19 keeps the trailing NUL. The é counts as two UTF-8 bytes.
    reply.set("message", std::string("a\"b\\c/d\b\f\n\r\t\x01\x1f\x7f é\0", 19));
    EXPECT_EQ(reply.to_json_text(),
              "{\"message\":\"a\\\"b\\\\c/d\\b\\f\\n\\r\\t\\u0001\\u001f\x7f é\\u0000\"}");
}

// Unlike BridgeReply, the order is always id, success, message.
TEST(WsResponse, DeclarationOrder) {
    EXPECT_EQ(ws_response_to_json({std::string("r1"), false, "Unknown command"}),
              R"({"id":"r1","success":false,"message":"Unknown command"})");
    EXPECT_EQ(ws_response_to_json({std::nullopt, false, "Unknown command"}),
              R"({"id":null,"success":false,"message":"Unknown command"})");
    EXPECT_EQ(ws_response_to_json({std::string("\n"), true, "\"é\""}),
              R"({"id":"\n","success":true,"message":"\"é\""})");
}

}  // namespace
}  // namespace korvu
