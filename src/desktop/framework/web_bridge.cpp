/*
 * Routes a page's calls either to the program's command table or to the built-in operations, and
 * returns each answer through a signal. Both paths first look at the page's current URL. Commands
 * need the application's own scheme. Built-ins go through the permission check with the window
 * label and that URL. Answers travel through a per-call sink that fires once and is queued to the
 * bridge's thread, and events reach only the application's own pages.
 */
#include "desktop/framework/web_bridge.hpp"

#include <QMetaObject>
#include <QPointer>
#include <QWebEnginePage>
#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>

#include "desktop/assets/asset_scheme_handler.hpp"
#include "desktop/framework/builtin_operations.hpp"
#include "desktop/window/main_window.hpp"

namespace korvu::desktop {
WebBridge::WebBridge(MainWindow& window, const AppContext& context,
                     const CommandDispatcher& commands, QObject* parent)
    : QObject(parent), window_(window), context_(context), commands_(commands) {}

std::string WebBridge::page_url() const {
    return window_.page().url().toString().toStdString();
}

bool WebBridge::own_page() const {
    return url_scheme(page_url()) == AssetSchemeHandler::scheme_name;
}

void WebBridge::emit_event(const QString& name, const QString& payload_json) {
    if (own_page()) Q_EMIT eventEmitted(name, payload_json);
}

void WebBridge::answer_now(int id, const CommandAnswer& answer) {
    Q_EMIT answered(id, answer.success, QString::fromStdString(answer.value_json));
}

AnswerSink WebBridge::answer_sink(int id) {
    // The flag is shared by all copies of the sink, so the once-only rule holds even when the
    // dispatcher copies the sink.
    auto used = std::make_shared<std::atomic<bool>>(false);
    QPointer<WebBridge> self(this);
    return [self, id, used](CommandAnswer answer) {
        if (used->exchange(true)) return;  // a second answer to one call is dropped
        if (!self) return;                 // the window is gone
        // Queued even on the main thread, so every answer leaves in one place.
        QMetaObject::invokeMethod(
            self.data(),
            [self, id, answer = std::move(answer)] {
                if (self) self->answer_now(id, answer);
            },
            Qt::QueuedConnection);
    };
}

void WebBridge::call(int id, const QString& kind, const QString& name,
                     const QString& arguments_json) {
    AnswerSink answer = answer_sink(id);
    const std::string name_text = name.toStdString();
    if (kind == QLatin1String("command")) {
        // Pages from elsewhere (a link followed inside the window) get no access
        // to the program's commands, which reach printers and the sign-in data.
        if (!own_page()) {
            answer(
                failure_answer("command " + name_text + " not allowed for the page " + page_url()));
            return;
        }
        const bool handled =
            commands_.dispatch(app_, CommandCall{name_text, arguments_json.toStdString()}, answer);
        // A name outside the table leaves the sink unused, so the failure is sent from here.
        if (!handled) answer(failure_answer(commands_.not_found_message(name_text)));
        return;
    }
    if (kind != QLatin1String("builtin")) {
        answer(failure_answer("unknown kind of call: " + kind.toStdString()));
        return;
    }
    // The name splits at the first colon: "window:close" gives window and close, and a name
    // without a colon gives the whole name and an empty second part.
    const auto colon = name_text.find(':');
    OperationKey key{name_text.substr(0, colon),
                     colon == std::string::npos ? std::string() : name_text.substr(colon + 1)};
    if (auto allowed = context_.permissions.check(key, window_.label(), page_url()); !allowed) {
        answer(failure_answer(allowed.error()));
        return;
    }
    // Bad JSON yields a discarded value instead of an exception; it is not an object, so every
    // text argument then counts as missing.
    const auto arguments = nlohmann::json::parse(arguments_json.toStdString(), nullptr, false);
    run_builtin_operation(key, arguments, window_, context_, std::move(answer));
}

}  // namespace korvu::desktop
