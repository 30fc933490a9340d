// print_html_to_printers and its retired twin korvu_print_html.
#include "core/printing/print_html.hpp"
#include "shell/commands/command_handlers.hpp"

namespace korvu::commands {

void handle_print_html_to_printers(const CommandCall& call, Responder respond) {
    auto request = call.arguments.print_request("req");
    if (!request) return respond(failure_answer(request.error()));
    respond(null_or_failure(print_html_to_printers(call.app, std::move(*request))));
}

// Reads the request as print_html_to_printers does, then discards it: nothing
// is printed.
void handle_korvu_print_html(const CommandCall& call, Responder respond) {
    auto request = call.arguments.print_request("req");
    if (!request) return respond(failure_answer(request.error()));
    respond(success_answer(json_text("Use print_html_to_printers instead")));
}

}  // namespace korvu::commands
