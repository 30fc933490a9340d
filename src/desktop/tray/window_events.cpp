/*
 * Turns a close request into hiding the window and showing a notification; every other window
 * event is left alone.
 */
#include "desktop/framework/notifications.hpp"
#include "desktop/tray/tray_app.hpp"

namespace korvu::desktop {

void handle_window_event(MainWindow& window, const WindowEvent& event) {
    if (event.kind != WindowEvent::Kind::CloseRequested) return;
    event.prevent_close();
    window.hide();
    show_notification("korvu-zrb", kCloseNotificationTitle, kCloseNotificationBody);
}

}  // namespace korvu::desktop
