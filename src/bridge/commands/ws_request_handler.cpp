/*
 * Turns WebSocket message text into reply text in three ways: handle_ws_request answers fully,
 * answer_ws_request defers only prints that carry html to a job, and answer_ws_request_at_once
 * answers only what needs no waiting. Each one parses with parse_ws_request, answers unparsable
 * text with a fixed invalid-JSON reply, logs the received command and runs it through a WebSocket
 * CommandHandler.
 */
#include "bridge/commands/ws_request_handler.hpp"

#include <variant>

#include "bridge/commands/command_handler.hpp"
#include "bridge/records/bridge_reply.hpp"
#include "bridge/records/ws_request.hpp"
#include "bridge/records/ws_response.hpp"
#include "bridge/websocket/ws_limits.hpp"
#include "core/common/debug_text.hpp"
#include "core/common/diagnostics.hpp"

namespace korvu::bridge {
namespace {

constexpr std::string_view kInvalidJsonReply =
    R"({"message":"Invalid JSON structure","success":false})";

// Larger requests are not read on the spot: parsing them takes a while.
constexpr std::size_t kAtOnceMaxBytes = 64 * 1024;

std::string unreadable_request_reply(const std::string& error) {
    // The reader's message may quote a value of the request at any length.
    log_line("❌ Failed to parse WebSocket message: " +
             printable_clipped(error, kWsLoggedValueMaxChars));
    return std::string(kInvalidJsonReply);
}

std::string command_reply_text(const AppHandle& app, WsRequest request) {
    CommandReply reply = CommandHandler(app, Transport::WebSocket).run(std::move(request));
    // An unknown command comes back as the short record; every other command serialises its full
    // reply object.
    if (const auto* short_reply = std::get_if<WsResponse>(&reply)) {
        return ws_response_to_json(*short_reply);
    }
    return std::get<BridgeReply>(reply).to_json_text();
}

void log_received(const WsRequest& request) {
    log_line("📩 Received command: " + printable_clipped(request.command, kWsLoggedValueMaxChars));
}

}  // namespace

std::string handle_ws_request(const AppHandle& app, std::string_view text) {
    WsAnswer answer = answer_ws_request(app, text);
    // A deferred print is run here on the calling thread, so the caller gets the same reply text
    // either way.
    if (auto* print = std::get_if<WsSlowReply>(&answer)) return (*print)();
    return std::get<std::string>(std::move(answer));
}

WsAnswer answer_ws_request(const AppHandle& app, std::string_view text) {
    auto request = parse_ws_request(text);
    if (!request) return unreadable_request_reply(request.error());
    log_received(*request);
    // Only a PRINT_HTML that carries html is deferred; one without html fails at once with
    // INVALID_ARGUMENT.
    if (request->command != "PRINT_HTML" || !request->html) {
        return command_reply_text(app, std::move(*request));
    }
    // The parsed request moves into a shared_ptr captured by the job, which moves it out when run;
    // app is captured by copy.
    return WsSlowReply([app, print = std::make_shared<WsRequest>(std::move(*request))] {
        return command_reply_text(app, std::move(*print));
    });
}

std::optional<std::string> answer_ws_request_at_once(const AppHandle& app, std::string_view text) {
    // Size is checked before parsing, so a large message costs no parse here; for example, 70000
    // bytes exceeds 65536 and is left to the caller.
    if (text.size() > kAtOnceMaxBytes) return std::nullopt;
    auto request = parse_ws_request(text);
    if (!request) return unreadable_request_reply(request.error());
    // A command that may wait returns nothing without a log line, so the later full handling logs
    // it once when it parses again.
    if (!CommandHandler::answers_at_once(request->command)) return std::nullopt;
    log_received(*request);
    return command_reply_text(app, std::move(*request));
}

}  // namespace korvu::bridge
