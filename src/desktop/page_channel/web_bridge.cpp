/*
 * Routes each call from a page to one of two paths and answers it through a signal. Program
 * commands reach the CommandDispatcher only from the application's own pages, and built-in
 * operations go to run_granted_operation, which judges the page by its address. Each call gets its
 * own responder, which allows one answer and moves it onto the bridge's thread before answered()
 * fires.
 */
#include "desktop/page_channel/web_bridge.hpp"

#include <QMetaObject>
#include <QPointer>
#include <QWebEnginePage>
#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>

#include "desktop/page_channel/granted_operations.hpp"
#include "desktop/permissions/address_rules.hpp"

namespace korvu::desktop {

using commands::failure_answer;

WebBridge::WebBridge(QWidget& window, QWebEnginePage& page, const AppContext& context,
                     const CommandDispatcher& commands, QObject* parent)
    : QObject(parent), window_(window), page_(page), context_(context), commands_(commands) {}

// The address is read again at each call, so a page that has navigated elsewhere is judged by
// where it is now.
std::string WebBridge::page_url() const {
    return page_.url().toString().toStdString();
}

void WebBridge::emit_event(const QString& name, const QString& payload_json) {
    if (is_app_page(page_url())) Q_EMIT eventEmitted(name, payload_json);
}

commands::Responder WebBridge::responder(int id) {
    // The flag is shared by every copy of the responder and exchanged atomically, so the single
    // answer holds even when copies answer from several threads.
    auto used = std::make_shared<std::atomic<bool>>(false);
    QPointer<WebBridge> self(this);
    return [self, id, used](commands::UiAnswer answer) {
        if (used->exchange(true)) return;  // a second answer to one call is dropped
        if (!self) return;                 // the window is gone
        // Queued even on the main thread, so every answer leaves in one place.
        QMetaObject::invokeMethod(
            self.data(),
            [self, id, answer = std::move(answer)] {
                // Checked again because the bridge can be destroyed between the answer being
                // queued and the queue running.
                if (self) {
                    Q_EMIT self->answered(id, answer.success,
                                          QString::fromStdString(answer.value_json));
                }
            },
            Qt::QueuedConnection);
    };
}

void WebBridge::call(int id, const QString& kind, const QString& name,
                     const QString& arguments_json) {
    commands::Responder respond = responder(id);
    const std::string name_text = name.toStdString();
    if (kind == QLatin1String("command")) {
        // Pages from elsewhere (a link followed inside the window) get no access
        // to the program's commands, which reach printers and the sign-in data.
        if (!is_app_page(page_url())) {
            return respond(
                failure_answer("command " + name_text + " not allowed for the page " + page_url()));
        }
        // When dispatch returns true it answers through respond itself; when it returns false it
        // has not touched it, so the not-found answer is the only one.
        if (!commands_.dispatch(app_, *commands_.tasks,
                                commands::UiCall{name_text, arguments_json.toStdString()},
                                respond)) {
            respond(failure_answer(commands_.not_found_message(name_text)));
        }
        return;
    }
    if (kind != QLatin1String("builtin")) {
        return respond(failure_answer("unknown kind of call: " + kind.toStdString()));
    }
    // Parsing without exceptions turns text that is not JSON into a discarded value instead of
    // throwing, and the operation receives that value as it is.
    const auto arguments = nlohmann::json::parse(arguments_json.toStdString(), nullptr, false);
    run_granted_operation(name_text, page_url(), OperationCall{window_, context_, arguments},
                          std::move(respond));
}

void WebBridge::setDesktopTexts(const QString& texts_json) {
    // Without a sink the texts are dropped.
    if (!is_app_page(page_url()) || !texts_sink_) return;
    texts_sink_(texts_json.toStdString());
}

}  // namespace korvu::desktop
