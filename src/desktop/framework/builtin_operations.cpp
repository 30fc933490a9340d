#include "desktop/framework/builtin_operations.hpp"

#include <QWindow>
#include <string>
#include <system_error>
#include <thread>
#include <variant>

#include "desktop/permissions/address_rules.hpp"
#include "desktop/window/main_window.hpp"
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

// Opens `address` with the default opener on a thread of its own, which
// answers when the opener has been watched.
void open_on_worker(std::string address, AnswerSink answer) {
    try {
        std::thread([address = std::move(address), answer]() mutable {
            auto opened = open_oauth_browser(address);
            answer(opened ? succeed() : failure_answer(opened.error()));
        }).detach();
    } catch (const std::system_error& error) {
        answer(failure_answer(std::string("Failed to start a thread: ") + error.what()));
    }
}

// The address opener (the sign-in page in the user's browser): the address to
// open once it passed the checks, else the refusal.
std::variant<std::string, CommandAnswer> address_to_open(const nlohmann::json& arguments,
                                                         const AppContext& context) {
    const auto path = text_argument(arguments, "path");
    if (!path) return failure_answer("shell:open needs the text argument path");
    if (!context.opener.open) return failure_answer("shell:open is switched off");
    if (!address_opener_accepts(*path))
        return failure_answer("shell:open refused the address " + *path);
    if (program_given(arguments))
        return failure_answer("shell:open with a chosen program is not supported");
    return *path;
}

// The default handler's URL opening, within its URL scope: the same.
std::variant<std::string, CommandAnswer> url_to_open(const nlohmann::json& arguments) {
    const auto url = text_argument(arguments, "url");
    if (!url) return failure_answer("opener:open_url needs the text argument url");
    if (!default_handler_scope_accepts(*url)) {
        return failure_answer("opener:open_url refused the URL " + *url +
                              ": it is outside the allowed scope");
    }
    if (program_given(arguments)) {
        return failure_answer("opener:open_url with a chosen program is not supported");
    }
    return *url;
}

// The operations answered at once, on the main thread.
CommandAnswer run_at_once(const std::string& name, MainWindow& window, const AppContext& context) {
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
    return failure_answer(name + " is not available in this application");
}

}  // namespace

void run_builtin_operation(const OperationKey& key, const nlohmann::json& arguments,
                           MainWindow& window, const AppContext& context, AnswerSink answer) {
    const std::string name = key.text();
    if (name == "shell:open" || name == "opener:open_url") {
        auto checked =
            name == "shell:open" ? address_to_open(arguments, context) : url_to_open(arguments);
        if (auto* refusal = std::get_if<CommandAnswer>(&checked)) return answer(*refusal);
        return open_on_worker(std::get<std::string>(std::move(checked)), std::move(answer));
    }
    answer(run_at_once(name, window, context));
}

}  // namespace korvu::desktop
