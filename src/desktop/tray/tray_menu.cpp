#include "desktop/tray/tray_app.hpp"

namespace korvu::desktop {

void handle_tray_menu_event(DesktopApplication& app, const std::string& item_id) {
    if (item_id == "quit") {
        app.exit(0);
    } else if (item_id == "open") {
        MainWindow* window = app.window(std::string(kMainWindowLabel));
        if (window == nullptr) return;
        // show() alone leaves a minimized window minimized.
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window->show();
        window->raise();
        window->activateWindow();
        window->setFocus(Qt::ActiveWindowFocusReason);
    }
    // "settings" and any other item: nothing.
}

}  // namespace korvu::desktop
