// The entry of the desktop library: `korvu-zrb` loads this library only in tray
// mode and calls korvu_run_tray. Nothing but C types crosses that boundary.

#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/common/fatal.hpp"
#include "desktop/context/app_context.hpp"
#include "desktop/framework/app_scheme.hpp"
#include "desktop/framework/command_channel.hpp"
#include "desktop/framework/desktop_application.hpp"
#include "desktop/tray/tray_app.hpp"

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

}  // namespace

extern "C" __attribute__((visibility("default"))) int korvu_run_tray(int argc, char** argv) {
    using namespace korvu::desktop;
    // Tray mode's context is built here, after the mode was chosen, so that
    // native-messaging mode never maps this library.
    const AppContext context = run_context_builder();

    require_display();
    allow_web_engine_as_root();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    register_application_scheme();
    QApplication qt_application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QString::fromStdString(context.identity.product_name));
    QApplication::setApplicationVersion(QString::fromStdString(context.identity.version));

    auto app = std::make_unique<DesktopApplication>(
        context, std::make_shared<korvu::AppState>(korvu::AppState::make()),
        ui_command_dispatcher());
    app->set_setup_hook(setup_app);
    app->set_window_event_listener(handle_window_event);
    const int status = app->run();

    // The window goes first, so the web view writes its storage; threads that
    // serve for the life of the process (the WebSocket server, tasks) are not
    // waited for.
    app.reset();
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}
