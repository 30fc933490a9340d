#pragma once

#include <string>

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

// The tray icon with the menu Open App, Settings, Quit.
Status create_tray(DesktopApplication& app);

// A choice in the tray menu: "open" un-minimizes, shows, raises and focuses
// window "main" (keeping it maximized if it was), "quit"
// ends the application with status 0, anything else does nothing.
void handle_tray_menu_event(DesktopApplication& app, const std::string& item_id);

}  // namespace korvu::desktop
