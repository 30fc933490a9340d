// get_printers, get_configured_printers, save_printer_config: printer lists in
// their declaration-order JSON form.
#include "core/config_store/printer_config_store.hpp"
#include "core/discovery/printer_discovery.hpp"
#include "shell/commands/command_handlers.hpp"

namespace korvu::commands {

// The two lists fail with the listing's error when the print system cannot be
// asked, so the page can tell a stopped scheduler from a machine without
// printers (the bridge answers an empty list instead).
void handle_get_printers(const CommandCall&, Responder respond) {
    auto printers = list_printers();
    if (!printers) return respond(failure_answer(printers.error()));
    respond(success_answer(serialize_printer_list(*printers)));
}

void handle_get_configured_printers(const CommandCall& call, Responder respond) {
    auto printers = list_configured_printers(call.app);
    if (!printers) return respond(failure_answer(printers.error()));
    respond(success_answer(serialize_printer_list(*printers)));
}

void handle_save_printer_config(const CommandCall& call, Responder respond) {
    auto printer = call.arguments.printer_info("printer");
    if (!printer) return respond(failure_answer(printer.error()));
    auto saved = save_printer_config(call.app, std::move(*printer));
    if (!saved) return respond(failure_answer(saved.error()));
    respond(success_answer(serialize_printer_list(*saved)));
}

}  // namespace korvu::commands
