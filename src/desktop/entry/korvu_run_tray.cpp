// The entry of the desktop library: `korvu-zrb` loads this library only in tray
// mode and calls korvu_run_tray, once it has become this user's instance on the
// display. Nothing but C types crosses that boundary.

#include <unistd.h>

#include <QApplication>
#include <QLoggingCategory>
#include <QWebEngineProfile>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "core/common/fatal.hpp"
#include "core/process/tool_watchdog.hpp"
#include "desktop/application/desktop_application.hpp"
#include "desktop/application/quit_signals.hpp"
#include "desktop/application/web_profile.hpp"
#include "desktop/assets/asset_scheme_handler.hpp"
#include "desktop/context/app_context.hpp"
#include "desktop/page_channel/web_bridge.hpp"
#include "desktop/tray/tray_app.hpp"
#include "shell/single_instance/tray_instance.hpp"

namespace {

// Chromium's sandbox refuses to run as root; the web view then runs without it.
void allow_web_engine_as_root() {
    if (::geteuid() == 0 && std::getenv("QTWEBENGINE_DISABLE_SANDBOX") == nullptr) {
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    }
}

// Without a display the window system cannot be reached; say so plainly rather
// than through the toolkit's own abort.
void require_display() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM")) {
        korvu::fatal(
            "tray mode needs a display: neither DISPLAY nor WAYLAND_DISPLAY is set "
            "(scripts/start.sh starts a private one)");
    }
}

// The web engine writes a long dump of its set-up (category
// qt.webenginecontext) at every start; standard error keeps the program's own
// lines unless the user asks for the engine's through QT_LOGGING_RULES.
void quiet_web_engine_set_up_dump() {
    if (std::getenv("QT_LOGGING_RULES") != nullptr) return;
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext=false"));
}

}  // namespace

// `instance_listener`: the socket on which later starts ask this instance to
// show its window (-1 for none); each request is answered once the window was
// shown as the tray's Open App shows it.
extern "C" __attribute__((visibility("default"))) int korvu_run_tray(int argc, char** argv,
                                                                     int instance_listener) {
    using namespace korvu::desktop;
    // Before the web engine makes the process large (see start_tool_watchdog).
    korvu::process::start_tool_watchdog();
    // Tray mode's context is built here, after the mode was chosen, so that
    // native-messaging mode never maps this library.
    const AppContext context = build_generated_context();

    require_display();
    allow_web_engine_as_root();
    quiet_web_engine_set_up_dump();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    AssetSchemeHandler::register_url_scheme();
    std::optional<QApplication> qt_application(std::in_place, argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QString::fromStdString(context.identity.product_name));
    QApplication::setApplicationVersion(QString::fromStdString(context.identity.version));

    QWebEngineProfile* profile = application_web_profile();
    // Kept to the end of the process: its task runtime is never joined, so a
    // command still waiting on a tool or the network cannot hold up the exit.
    auto* app =
        new DesktopApplication(context, std::make_shared<korvu::AppState>(korvu::AppState::make()),
                               CommandDispatcher{});
    app->set_web_profile(profile);
    app->set_setup_hook(setup_app);
    app->start();
    if (instance_listener >= 0) {
        korvu::shell::serve_show_requests(instance_listener, [app] {
            QMetaObject::invokeMethod(
                app->owner(), [app] { handle_tray_menu_event(*app, "open"); },
                Qt::BlockingQueuedConnection);
        });
    }
    quit_on_termination_signals([app] { app->exit(0); }, app->owner());
    const int status = QApplication::exec();

    // What the page stored reaches the disk: the window goes, then its
    // profile, then the web engine shuts down with the QApplication and writes
    // the profile's storage. Threads that serve for the life of the process
    // (the WebSocket server, tasks) are not waited for.
    app->close_windows();
    if (profile != QWebEngineProfile::defaultProfile()) delete profile;
    qt_application.reset();
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}
