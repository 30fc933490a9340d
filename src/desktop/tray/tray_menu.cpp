/*
 * Turns the id of a chosen tray menu item into an action: "quit" ends the application with code 0,
 * "open" brings the main window forward, and "settings" brings it forward and then, if a bridge
 * exists, emits configure-printer with an empty printer name.
 */
#include "desktop/tray/tray_app.hpp"

namespace korvu::desktop {
namespace {

void bring_main_window_forward(DesktopApplication& app) {
    MainWindow* window = app.window(std::string(kMainWindowLabel));
    // With no window under the main label the whole call does nothing.
    if (window == nullptr) return;
    // show() alone leaves a minimized window minimized.
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
    window->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace

void handle_tray_menu_event(DesktopApplication& app, const std::string& item_id) {
    if (item_id == "quit") {
        app.exit(0);
    } else if (item_id == "open") {
        bring_main_window_forward(app);
    } else if (item_id == "settings") {
        bring_main_window_forward(app);
        if (WebBridge* bridge = app.bridge()) {
            bridge->emit_event(QStringLiteral("configure-printer"),
                               QStringLiteral(R"({"printerName":""})"));
        }
    }
    // Any other item: nothing.
}

}  // namespace korvu::desktop
