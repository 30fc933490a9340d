/*
 * Holds the table of built-in operation names a page may be granted, each paired with its handler
 * or with none, and runs a call through it. run_granted_operation looks the name up with the
 * window's label and the page URL. It answers refusals and unserved rows itself, and otherwise
 * hands the call and its Responder to the row's handler. The handlers answer at once on the
 * calling thread, except the two openings, which check their arguments and then watch the opener
 * on a detached thread that answers from there.
 */
#include "desktop/page_channel/granted_operations.hpp"

#include <QWidget>
#include <QWindow>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "desktop/permissions/address_rules.hpp"
#include "shell/browser_commands/browser_commands.hpp"

namespace korvu::desktop {
namespace {

using commands::failure_answer;
using commands::Responder;
using commands::UiAnswer;

// The value is serialised compactly, so the default answers with the JSON text null and a product
// name with a quoted JSON string.
UiAnswer succeed(const nlohmann::json& value = nullptr) {
    return {true, value.dump()};
}

// The text argument `key`; nothing when it is missing or not a string.
std::optional<std::string> text_argument(const nlohmann::json& arguments, const char* key) {
    // Arguments that are not an object, such as an array or an unparsable value, have no text
    // arguments.
    if (!arguments.is_object()) return std::nullopt;
    const auto found = arguments.find(key);
    // A key holding a number or null counts as missing too: {"path": 5} yields nothing.
    if (found == arguments.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

bool program_given(const nlohmann::json& arguments) {
    if (!arguments.is_object()) return false;
    const auto found = arguments.find("with");
    // Only an absent or null "with" means no program; any other value, even false, counts as a
    // chosen program, which the callers refuse.
    return found != arguments.end() && !found->is_null();
}

// Opens `address` with the default opener on a thread of its own, which
// answers when the opener has been watched.
void open_on_worker(std::string address, Responder respond) {
    try {
        // The thread is detached and owns copies of the address and the responder, so it outlives
        // this call and answers from that thread.
        std::thread([address = std::move(address), respond]() mutable {
            auto opened = open_oauth_browser(address);
            respond(opened ? succeed() : failure_answer(opened.error()));
        }).detach();
    } catch (const std::system_error& error) {
        // When the thread cannot start, the answer is given at once on the calling thread, so the
        // call is still answered.
        respond(failure_answer(std::string("Failed to start a thread: ") + error.what()));
    }
}

// ---- application information ---------------------------------------------

void app_name(const OperationCall& call, Responder respond) {
    respond(succeed(call.context.identity.product_name));
}

void app_version(const OperationCall& call, Responder respond) {
    respond(succeed(call.context.identity.version));
}

void app_identifier(const OperationCall& call, Responder respond) {
    respond(succeed(call.context.identity.identifier));
}

// ---- events: the page keeps its listeners; the native side sends every
// event to the pages of the application's own scheme -------------------------

void event_listening(const OperationCall&, Responder respond) {
    // Both event:listen and event:unlisten run this; nothing is recorded natively, so the answer
    // is a bare success.
    respond(succeed());
}

// ---- the window --------------------------------------------------------------

void window_minimize(const OperationCall& call, Responder respond) {
    // Success is answered right after the request; whether the window system carried out the
    // minimise is not checked.
    call.window.showMinimized();
    respond(succeed());
}

void window_close(const OperationCall& call, Responder respond) {
    // close() asks the window to close, which its close handling may refuse; the answer is success
    // either way.
    call.window.close();
    respond(succeed());
}

void window_start_dragging(const OperationCall& call, Responder respond) {
    QWindow* handle = call.window.windowHandle();
    // A window without a native handle yet, or a platform that refuses system moves, is answered
    // as a failure rather than ignored.
    if (handle == nullptr || !handle->startSystemMove()) {
        return respond(
            failure_answer("window:start_dragging: the window system cannot move the window"));
    }
    respond(succeed());
}

// The toggle follows the current state: a maximised window is restored to normal, and any other
// window is maximised.
void window_toggle_maximize(const OperationCall& call, Responder respond) {
    if (call.window.isMaximized()) {
        call.window.showNormal();
    } else {
        call.window.showMaximized();
    }
    respond(succeed());
}

// ---- openings ----------------------------------------------------------------

// The address opener (the sign-in page in the user's browser): opens the
// address once it passed the checks, else answers the refusal.
void shell_open(const OperationCall& call, Responder respond) {
    // The checks run in a fixed order, and the first to fail names the refusal: {"path": "x",
    // "with": "y"} with the opener switched off answers that shell:open is switched off, not the
    // program refusal.
    const auto path = text_argument(call.arguments, "path");
    if (!path) return respond(failure_answer("shell:open needs the text argument path"));
    // The opener's open flag in the context turns the whole operation off, whatever the address.
    if (!call.context.opener.open) return respond(failure_answer("shell:open is switched off"));
    if (!address_opener_accepts(*path)) {
        return respond(failure_answer("shell:open refused the address " + *path));
    }
    if (program_given(call.arguments)) {
        return respond(failure_answer("shell:open with a chosen program is not supported"));
    }
    // The answer comes later from the worker; respond has been moved, so nothing after this line
    // may use it.
    open_on_worker(*path, std::move(respond));
}

// The default handler's URL opening, within its URL scope: the same.
void opener_open_url(const OperationCall& call, Responder respond) {
    // Unlike shell:open, no context switch applies here; only the scope check on the URL and the
    // program argument decide.
    const auto url = text_argument(call.arguments, "url");
    if (!url) return respond(failure_answer("opener:open_url needs the text argument url"));
    if (!default_handler_scope_accepts(*url)) {
        return respond(failure_answer("opener:open_url refused the URL " + *url +
                                      ": it is outside the allowed scope"));
    }
    if (program_given(call.arguments)) {
        return respond(failure_answer("opener:open_url with a chosen program is not supported"));
    }
    open_on_worker(*url, std::move(respond));
}

// Granted, but the application does not offer it.
constexpr OperationRun kNotServed = nullptr;

// clang-format off
constexpr GrantedOperation kGranted[] = {
    {"app:identifier", app_identifier}, {"app:name", app_name},
    {"app:framework_version", kNotServed}, {"app:version", app_version},

    {"event:emit", kNotServed}, {"event:emit_to", kNotServed},
    {"event:listen", event_listening}, {"event:unlisten", event_listening},

    {"image:from_bytes", kNotServed}, {"image:from_path", kNotServed}, {"image:new", kNotServed},
    {"image:rgba", kNotServed}, {"image:size", kNotServed},

    {"menu:append", kNotServed}, {"menu:create_default", kNotServed}, {"menu:get", kNotServed},
    {"menu:insert", kNotServed}, {"menu:is_checked", kNotServed}, {"menu:is_enabled", kNotServed},
    {"menu:items", kNotServed}, {"menu:new", kNotServed}, {"menu:popup", kNotServed},
    {"menu:prepend", kNotServed}, {"menu:remove", kNotServed}, {"menu:remove_at", kNotServed},
    {"menu:set_accelerator", kNotServed}, {"menu:set_as_app_menu", kNotServed},
    {"menu:set_as_help_menu_for_nsapp", kNotServed}, {"menu:set_as_window_menu", kNotServed},
    {"menu:set_as_windows_menu_for_nsapp", kNotServed}, {"menu:set_checked", kNotServed},
    {"menu:set_enabled", kNotServed}, {"menu:set_icon", kNotServed},
    {"menu:set_text", kNotServed}, {"menu:text", kNotServed},

    {"notification:batch", kNotServed}, {"notification:cancel", kNotServed},
    {"notification:check_permissions", kNotServed}, {"notification:create_channel", kNotServed},
    {"notification:delete_channel", kNotServed}, {"notification:get_active", kNotServed},
    {"notification:get_pending", kNotServed}, {"notification:is_permission_granted", kNotServed},
    {"notification:list_channels", kNotServed}, {"notification:notify", kNotServed},
    {"notification:permission_state", kNotServed},
    {"notification:register_action_types", kNotServed},
    {"notification:register_listener", kNotServed}, {"notification:remove_active", kNotServed},
    {"notification:request_permission", kNotServed}, {"notification:show", kNotServed},

    {"opener:open_path", kNotServed}, {"opener:open_url", opener_open_url},
    {"opener:reveal_item_in_dir", kNotServed},

    {"path:basename", kNotServed}, {"path:dirname", kNotServed}, {"path:extname", kNotServed},
    {"path:is_absolute", kNotServed}, {"path:join", kNotServed}, {"path:normalize", kNotServed},
    {"path:resolve", kNotServed}, {"path:resolve_directory", kNotServed},

    {"resources:close", kNotServed},

    {"shell:open", shell_open},

    {"tray:get_by_id", kNotServed}, {"tray:new", kNotServed}, {"tray:remove_by_id", kNotServed},
    {"tray:set_icon", kNotServed}, {"tray:set_icon_as_template", kNotServed},
    {"tray:set_menu", kNotServed}, {"tray:set_show_menu_on_left_click", kNotServed},
    {"tray:set_temp_dir_path", kNotServed}, {"tray:set_title", kNotServed},
    {"tray:set_tooltip", kNotServed}, {"tray:set_visible", kNotServed},

    {"webview:get_all_webviews", kNotServed}, {"webview:internal_toggle_devtools", kNotServed},
    {"webview:webview_position", kNotServed}, {"webview:webview_size", kNotServed},

    // the window's queries
    {"window:available_monitors", kNotServed}, {"window:current_monitor", kNotServed},
    {"window:cursor_position", kNotServed}, {"window:get_all_windows", kNotServed},
    {"window:inner_position", kNotServed}, {"window:inner_size", kNotServed},
    {"window:is_always_on_top", kNotServed}, {"window:is_closable", kNotServed},
    {"window:is_decorated", kNotServed}, {"window:is_enabled", kNotServed},
    {"window:is_focused", kNotServed}, {"window:is_fullscreen", kNotServed},
    {"window:is_maximizable", kNotServed}, {"window:is_maximized", kNotServed},
    {"window:is_minimizable", kNotServed}, {"window:is_minimized", kNotServed},
    {"window:is_resizable", kNotServed}, {"window:is_visible", kNotServed},
    {"window:monitor_from_point", kNotServed}, {"window:outer_position", kNotServed},
    {"window:outer_size", kNotServed}, {"window:primary_monitor", kNotServed},
    {"window:scale_factor", kNotServed}, {"window:theme", kNotServed},
    {"window:title", kNotServed},
    // the window's actions
    {"window:close", window_close}, {"window:hide", kNotServed},
    {"window:minimize", window_minimize}, {"window:show", kNotServed},
    {"window:set_focus", kNotServed}, {"window:set_position", kNotServed},
    {"window:set_size", kNotServed}, {"window:set_resizable", kNotServed},
    {"window:start_dragging", window_start_dragging},
    {"window:internal_toggle_maximize", window_toggle_maximize},
};
// clang-format on

}  // namespace

// The whole table in the order written, as a view of static storage that stays valid for the
// program's life.
std::span<const GrantedOperation> granted_operations() {
    return kGranted;
}

Result<const GrantedOperation*> granted_operation(std::string_view name,
                                                  std::string_view window_label,
                                                  std::string_view page_url) {
    const std::string text(name);
    for (const GrantedOperation& row : kGranted) {
        // Rows are scanned in order, and the first one with an equal name decides.
        if (row.name != name) continue;
        // A granted name is allowed only for the window labelled kMainWindowLabel showing an
        // application page. Any other window or page is refused with both named, even for
        // operations that are not served.
        if (window_label == kMainWindowLabel && is_app_page(page_url)) return &row;
        return failure(text + " not allowed on window \"" + std::string(window_label) +
                       "\" for the page " + std::string(page_url));
    }
    // No row has the name: "foo:bar" answers "foo:bar not allowed: the operation is not granted".
    return failure(text + " not allowed: the operation is not granted");
}

void run_granted_operation(std::string_view name, std::string_view page_url,
                           const OperationCall& call, Responder respond) {
    // The label checked is the one in the call's context window settings.
    auto row = granted_operation(name, call.context.window.label, page_url);
    if (!row) return respond(failure_answer(row.error()));
    // Rows written with kNotServed are granted but not served. For example, menu:new on the main
    // window's application page passes the check and answers "menu:new is not available in this
    // application".
    if ((*row)->run == kNotServed) {
        return respond(failure_answer(std::string(name) + " is not available in this application"));
    }
    (*row)->run(call, std::move(respond));
}

}  // namespace korvu::desktop
