// get_printers, get_configured_printers, save_printer_config: printer lists in
// their declaration-order JSON form.
#include "core/config_store/printer_config_store.hpp"
#include "core/discovery/printer_discovery.hpp"
#include "shell/commands/command_handlers.hpp"

namespace korvu::commands {

void handle_get_printers(const CommandCall&, Responder respond) {
    respond(success_answer(serialize_printer_list(get_printers())));
}

void handle_get_configured_printers(const CommandCall& call, Responder respond) {
    respond(success_answer(serialize_printer_list(get_configured_printers(call.app))));
}

void handle_save_printer_config(const CommandCall& call, Responder respond) {
    auto printer = call.arguments.printer_info("printer");
    if (!printer) return respond(failure_answer(printer.error()));
    auto saved = save_printer_config(call.app, std::move(*printer));
    if (!saved) return respond(failure_answer(saved.error()));
    respond(success_answer(serialize_printer_list(*saved)));
}

}  // namespace korvu::commands
