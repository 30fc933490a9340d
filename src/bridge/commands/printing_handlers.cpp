/*
 * Turns a PRINT_HTML request into a PrintRequest and prints it, answering with type
 * PRINT_HTML_RESULT on every path.
 */
#include <utility>

#include "bridge/commands/bridge_commands.hpp"
#include "core/printing/print_html.hpp"
#include "core/records/printer_records.hpp"

namespace korvu::bridge {

BridgeReply BridgeCommands::print_html(BridgeRequest& request) const {
    // A request without html fails with INVALID_ARGUMENT before anything is printed.
    if (!request.html) {
        BridgeReply reply = failure_reply(request, "INVALID_ARGUMENT", "HTML data is required");
        reply.set("type", "PRINT_HTML_RESULT");
        return reply;
    }

    PrintRequest order;
    // The html and printers are moved out of the request; after this, only its id is used.
    order.html = std::move(*request.html);
    if (request.printers) order.printers = std::move(*request.printers);

    auto printed = print_html_to_printers(app_, std::move(order));
    // On failure the print's error text becomes the message; on success a fixed message is added
    // instead.
    BridgeReply reply = printed ? reply_base(request, true)
                                : failure_reply(request, "PRINT_FAILED", printed.error());
    if (printed) reply.set("message", "Print job sent successfully");
    reply.set("type", "PRINT_HTML_RESULT");
    return reply;
}

}  // namespace korvu::bridge
