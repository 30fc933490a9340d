#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/app/app_handle.hpp"
#include "desktop/context/app_context.hpp"
#include "shell/commands/task_runtime.hpp"
#include "shell/commands/ui_call.hpp"
#include "shell/commands/ui_command_dispatcher.hpp"

class QWebEnginePage;
class QWidget;

namespace korvu::desktop {

// The program's command table as the page channel holds it: by default the
// web user interface's table (commands::dispatch_ui_command) with a task
// runtime of its own, which lives as long as any copy of this value.
struct CommandDispatcher {
    // Handles a call and answers it through the responder, at once or later;
    // false when the name is not in the table (the responder is then left
    // untouched).
    bool (*dispatch)(const AppHandle&, commands::TaskRuntime&, commands::UiCall,
                     commands::Responder) = commands::dispatch_ui_command;
    // The failure text for a name that is not in the table.
    std::string (*not_found_message)(std::string_view command) =
        commands::command_not_found_message;
    std::shared_ptr<commands::TaskRuntime> tasks = std::make_shared<commands::TaskRuntime>();
};

// The object a window's pages reach over the web channel, published as
// "korvu". A page calls call(); every call is answered exactly once by the
// signal answered(), on the main thread, in the order the answers are ready.
// Events of the application reach the page as eventEmitted(). The page hands
// the texts the desktop shows by itself with setDesktopTexts().
class WebBridge : public QObject {
    Q_OBJECT

  public:
    // Serves `page`, shown in `window`, the context's window.
    WebBridge(QWidget& window, QWebEnginePage& page, const AppContext& context,
              const CommandDispatcher& commands, QObject* parent = nullptr);

    // Set once the application handle exists (it carries this bridge's event sink).
    void set_app_handle(AppHandle app) { app_ = std::move(app); }
    // Where the page's desktop texts go (as the JSON the page wrote).
    void set_texts_sink(std::function<void(const std::string& texts_json)> sink) {
        texts_sink_ = std::move(sink);
    }

    // Sends one event to the window's page, when it is one of the application's
    // own pages. Main thread only.
    void emit_event(const QString& name, const QString& payload_json);

    // `kind` is "command" (a program command, only for the application's own
    // pages) or "builtin" (a framework operation, "group:name", run when the
    // table of granted operations lets this page call it); `arguments_json` is
    // the page's argument object, handed on as the page wrote it.
    Q_INVOKABLE void call(int id, const QString& kind, const QString& name,
                          const QString& arguments_json);

    // The desktop's own texts in the interface's language (an object as
    // DesktopTexts describes), handed to the texts sink; only the
    // application's own pages are heard.
    Q_INVOKABLE void setDesktopTexts(const QString& texts_json);

  Q_SIGNALS:
    void answered(int id, bool success, const QString& value_json);
    void eventEmitted(const QString& name, const QString& payload_json);

  private:
    // A responder that delivers its answer on the main thread, once.
    commands::Responder responder(int id);
    std::string page_url() const;

    QWidget& window_;
    QWebEnginePage& page_;
    const AppContext& context_;
    const CommandDispatcher& commands_;
    AppHandle app_;
    std::function<void(const std::string&)> texts_sink_;
};

}  // namespace korvu::desktop
