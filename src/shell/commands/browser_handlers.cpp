// Extension detection, the browser openers and the bridge registration.
#include "bridge/extension_detection/extension_detection.hpp"
#include "shell/browser_commands/browser_commands.hpp"
#include "shell/commands/command_handlers.hpp"

namespace korvu::commands {

// A missing browser key counts as no browser. A present value that does not read as an optional
// string fails the call.
void handle_check_browser_extension(const CommandCall& call, Responder respond) {
    auto browser = call.arguments.optional_string("browser");
    if (!browser) return respond(failure_answer(browser.error()));
    respond(
        success_answer(extension_status_to_json(detect_browser_extension(std::move(*browser)))));
}

void handle_open_browser_extension_install(const CommandCall&, Responder respond) {
    // An extension that is already installed answers with its status without opening anything.
    auto status = open_browser_extension_install();
    if (!status) return respond(failure_answer(status.error()));
    respond(success_answer(extension_status_to_json(*status)));
}

void handle_open_oauth_browser(const CommandCall& call, Responder respond) {
    // A missing or non-string url fails before any opener is started.
    auto url = call.arguments.string("url");
    if (!url) return respond(failure_answer(url.error()));
    respond(null_or_failure(open_oauth_browser(*url)));
}

void handle_open_url_in_browser(const CommandCall& call, Responder respond) {
    // browser is required here, although any key the table does not know falls back to the default
    // opener.
    auto browser = call.arguments.string("browser");
    if (!browser) return respond(failure_answer(browser.error()));
    auto url = call.arguments.string("url");
    if (!url) return respond(failure_answer(url.error()));
    respond(null_or_failure(open_url_in_browser(*browser, *url)));
}

void handle_register_bridge(const CommandCall& call, Responder respond) {
    // Takes no arguments; it only rewrites the manifests for the calling app.
    respond(null_or_failure(register_bridge(call.app)));
}

}  // namespace korvu::commands
