#pragma once

#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>
#include <optional>
#include <string>

#include "bridge/websocket/bridge_ws_server.hpp"
#include "core/common/result.hpp"
#include "desktop/application/desktop_application.hpp"

namespace korvu::desktop {

// The setup hook of tray mode, run once before the event loop: centres the
// main window, restores the sign-in data, starts the WebSocket server on a
// detached thread, writes the host manifests and creates the tray.
Status setup_app(DesktopApplication& app);

// Moves window "main" to the centre of the primary monitor; skipped silently
// when there is no window or no monitor.
void center_main_window(DesktopApplication& app);

// What the tray shows of the program, kept on the main thread: its icon once
// made, and whether the bridge serves once its server has said so.
struct TrayView {
    QPointer<QSystemTrayIcon> icon;
    std::optional<bridge::ServeState> serving;
};

// The tray icon with the menu Open App, Settings, Quit and a tooltip naming
// the product and whether the bridge serves, both in the texts the page last
// handed over. Without a system tray it says so once on standard error; the
// icon then shows by itself when a tray host starts.
Status create_tray(DesktopApplication& app, const std::shared_ptr<TrayView>& view);

// The tray's tooltip: the product's name until the server has told how its
// bind went, then the serving or the not-serving text with its address or reason.
std::string tray_tooltip(const DesktopTexts& texts,
                         const std::optional<bridge::ServeState>& serving);

// A choice in the tray menu: "open" un-minimizes, shows, raises and focuses
// window "main" (keeping it maximized if it was); "settings" does the same
// and sends the page "configure-printer" for no printer in particular, which
// opens the printers' settings (a signed-out page does not listen for it);
// "quit" ends the application with status 0; anything else does nothing.
void handle_tray_menu_event(DesktopApplication& app, const std::string& item_id);

}  // namespace korvu::desktop
