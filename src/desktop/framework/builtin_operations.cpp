#include "desktop/framework/builtin_operations.hpp"

#include <QWindow>
#include <string>

#include "desktop/framework/main_window.hpp"
#include "desktop/permissions/address_rules.hpp"
#include "shell/browser_commands/browser_commands.hpp"

namespace korvu::desktop {
namespace {

CommandAnswer succeed(const nlohmann::json& value = nullptr) {
    return {true, value.dump()};
}

// The text argument `key`; nothing when it is missing or not a string.
std::optional<std::string> text_argument(const nlohmann::json& arguments, const char* key) {
    if (!arguments.is_object()) return std::nullopt;
    const auto found = arguments.find(key);
    if (found == arguments.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

bool program_given(const nlohmann::json& arguments) {
    if (!arguments.is_object()) return false;
    const auto found = arguments.find("with");
    return found != arguments.end() && !found->is_null();
}

// The address opener: the sign-in page in the user's browser.
CommandAnswer open_address(const nlohmann::json& arguments, const AppContext& context) {
    const auto path = text_argument(arguments, "path");
    if (!path) return failure_answer("shell:open needs the text argument path");
    if (!context.opener.open) return failure_answer("shell:open is switched off");
    if (!address_opener_accepts(*path))
        return failure_answer("shell:open refused the address " + *path);
    if (program_given(arguments))
        return failure_answer("shell:open with a chosen program is not supported");
    if (auto opened = open_oauth_browser(*path); !opened) return failure_answer(opened.error());
    return succeed();
}

// The default handler's URL opening, within its URL scope.
CommandAnswer open_url(const nlohmann::json& arguments) {
    const auto url = text_argument(arguments, "url");
    if (!url) return failure_answer("opener:open_url needs the text argument url");
    if (!default_handler_scope_accepts(*url)) {
        return failure_answer("opener:open_url refused the URL " + *url +
                              ": it is outside the allowed scope");
    }
    if (program_given(arguments)) {
        return failure_answer("opener:open_url with a chosen program is not supported");
    }
    if (auto opened = open_oauth_browser(*url); !opened) return failure_answer(opened.error());
    return succeed();
}

}  // namespace

CommandAnswer run_builtin_operation(const OperationKey& key, const nlohmann::json& arguments,
                                    MainWindow& window, const AppContext& context) {
    const std::string name = key.text();
    if (name == "app:name") return succeed(context.identity.product_name);
    if (name == "app:version") return succeed(context.identity.version);
    if (name == "app:identifier") return succeed(context.identity.identifier);
    // The page keeps its listeners; the native side sends every event to the
    // pages of the application's own scheme.
    if (name == "event:listen" || name == "event:unlisten") return succeed();
    if (name == "window:minimize") {
        window.showMinimized();
        return succeed();
    }
    if (name == "window:close") {
        window.close();
        return succeed();
    }
    if (name == "window:start_dragging") {
        QWindow* handle = window.windowHandle();
        if (handle == nullptr || !handle->startSystemMove()) {
            return failure_answer(
                "window:start_dragging: the window system cannot move the window");
        }
        return succeed();
    }
    if (name == "window:internal_toggle_maximize") {
        if (window.isMaximized()) {
            window.showNormal();
        } else {
            window.showMaximized();
        }
        return succeed();
    }
    if (starts_a_program(key)) return run_program_operation(key, arguments, context);
    return failure_answer(name + " is not available in this application");
}

bool starts_a_program(const OperationKey& key) {
    const std::string name = key.text();
    return name == "shell:open" || name == "opener:open_url";
}

CommandAnswer run_program_operation(const OperationKey& key, const nlohmann::json& arguments,
                                    const AppContext& context) {
    if (key.text() == "shell:open") return open_address(arguments, context);
    return open_url(arguments);
}

}  // namespace korvu::desktop
