#include "bridge/commands/ws_request_handler.hpp"

#include <variant>

#include "bridge/commands/command_handler.hpp"
#include "bridge/records/bridge_reply.hpp"
#include "bridge/records/ws_request.hpp"
#include "bridge/records/ws_response.hpp"
#include "core/common/debug_text.hpp"
#include "core/common/diagnostics.hpp"

namespace korvu::bridge {
namespace {

constexpr std::string_view kInvalidJsonReply =
    R"({"message":"Invalid JSON structure","success":false})";

}  // namespace

std::string handle_ws_request(const AppHandle& app, std::string_view text) {
    auto request = parse_ws_request(text);
    if (!request) {
        log_line("❌ Failed to parse WebSocket message: " + request.error());
        return std::string(kInvalidJsonReply);
    }
    log_line("📩 Received command: " + printable(request->command));

    CommandReply reply = CommandHandler(app, Transport::WebSocket).run(std::move(*request));
    if (const auto* short_reply = std::get_if<WsResponse>(&reply)) {
        return ws_response_to_json(*short_reply);
    }
    return std::get<BridgeReply>(reply).to_json_text();
}

}  // namespace korvu::bridge
