#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "core/common/result.hpp"
#include "desktop/context/app_context.hpp"
#include "shell/commands/ui_call.hpp"

class QWidget;

namespace korvu::desktop {

// What an operation gets besides its responder: the window whose page called
// it, the application's description and the page's arguments (a discarded
// value when their text is not JSON).
struct OperationCall {
    QWidget& window;
    const AppContext& context;
    const nlohmann::json& arguments;
};

// Runs one operation and answers through `respond` exactly once.
using OperationRun = void (*)(const OperationCall& call, commands::Responder respond);

// One row of the table of built-in operations granted to the pages of the
// application's own scheme in window "main": the operation and how it runs.
// An operation the application grants but does not offer has no run (nullptr).
struct GrantedOperation {
    std::string_view name;  // "group:name" ("window:minimize", "event:listen")
    OperationRun run;
};

// Every granted operation, in one table: application information, event
// listening, the window actions the page uses, the address opener and the
// default handler's URL opening run; the others are granted but not served.
std::span<const GrantedOperation> granted_operations();

// The row of operation `name` ("group:name") when a page at `page_url` in the
// window labelled `window_label` may call it; else the refusal naming the
// operation and the reason (not granted at all, or not to this window and page).
Result<const GrantedOperation*> granted_operation(std::string_view name,
                                                  std::string_view window_label,
                                                  std::string_view page_url);

// Checks one call of operation `name` by the page at `page_url` in `call.window` (labelled
// as the context's window) and runs it, answering through `respond` exactly
// once: the refusal; "<group:name> is not available in this application" for a
// granted operation without a run; else the operation's outcome. Runs on the
// main thread and answers at once, except the address opener and the URL
// opening, which watch the opener for a while (open_oauth_browser) on a thread
// of their own and answer from there, so the window stays responsive.
void run_granted_operation(std::string_view name, std::string_view page_url,
                           const OperationCall& call, commands::Responder respond);

}  // namespace korvu::desktop
