#pragma once

#include <QObject>
#include <QString>

#include "core/app/app_handle.hpp"
#include "desktop/context/app_context.hpp"
#include "desktop/framework/command_channel.hpp"

namespace korvu::desktop {

class MainWindow;

// The object a window's pages reach over the web channel, published as
// "korvu". A page calls call(); every call is answered exactly once by the
// signal answered(), on the main thread, in the order the answers are ready.
// Events of the application reach the page as eventEmitted().
class WebBridge : public QObject {
    Q_OBJECT

  public:
    WebBridge(MainWindow& window, const AppContext& context, const CommandDispatcher& commands,
              QObject* parent = nullptr);

    // Set once the application handle exists (it carries this bridge's event sink).
    void set_app_handle(AppHandle app) { app_ = std::move(app); }

    // Sends one event to the window's page, when it is one of the application's
    // own pages. Main thread only.
    void emit_event(const QString& name, const QString& payload_json);

    // `kind` is "command" (a program command) or "builtin" (a framework
    // operation, "group:name"); `arguments_json` is the page's argument object.
    Q_INVOKABLE void call(int id, const QString& kind, const QString& name,
                          const QString& arguments_json);

  Q_SIGNALS:
    void answered(int id, bool success, const QString& value_json);
    void eventEmitted(const QString& name, const QString& payload_json);

  private:
    // A sink that delivers its answer on the main thread, once.
    AnswerSink answer_sink(int id);
    void answer_now(int id, const CommandAnswer& answer);
    bool own_page() const;
    std::string page_url() const;

    MainWindow& window_;
    const AppContext& context_;
    const CommandDispatcher& commands_;
    AppHandle app_;
};

}  // namespace korvu::desktop
