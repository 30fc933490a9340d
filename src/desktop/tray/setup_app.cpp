#include <QImage>
#include <system_error>
#include <thread>

#include "bridge/registration/native_host_registration.hpp"
#include "bridge/websocket/bridge_ws_server.hpp"
#include "core/common/diagnostics.hpp"
#include "core/common/fatal.hpp"
#include "desktop/tray/tray_app.hpp"
#include "desktop/tray/tray_icon.hpp"
#include "shell/sign_in/restore_auth_state.hpp"

namespace korvu::desktop {

void center_main_window(DesktopApplication& app) {
    MainWindow* window = app.window(std::string(kMainWindowLabel));
    if (window == nullptr) return;
    const auto monitor = app.primary_monitor();
    if (!monitor) return;
    const QSize size = window->outer_size_physical();
    if (size.isEmpty()) return;
    const WindowPosition position = centered_position(
        *monitor,
        {static_cast<std::uint32_t>(size.width()), static_cast<std::uint32_t>(size.height())});
    window->move_physical(position.x, position.y);
}

Status create_tray(DesktopApplication& app) {
    const QImage icon = window_icon_image(app.context());
    if (icon.isNull()) fatal("the application has no default window icon");
    const std::vector<MenuItem> items = {
        {"open", "Open App"}, {"settings", "Settings"}, {"quit", "Quit"}};
    auto tray = build_tray_icon(
        icon, items, [&app](const std::string& id) { handle_tray_menu_event(app, id); },
        app.owner());
    if (!tray) return failure(tray.error());
    return {};
}

Status setup_app(DesktopApplication& app) {
    center_main_window(app);
    shell::restore_auth_state(app.handle());
    log_line("📡 Attempting to start WebSocket server on " +
             bridge::endpoint_text(bridge::bridge_ws_endpoint()) + "...");
    try {
        std::thread([handle = app.handle()] { bridge::run_bridge_ws_server(handle); }).detach();
    } catch (const std::system_error& error) {
        fatal(std::string("failed to start the WebSocket server thread: ") + error.what());
    }
    if (auto registered = register_native_messaging_host(app.handle()); !registered) {
        log_error_line("Failed to register native messaging host: " + registered.error());
    }
    return create_tray(app);
}

}  // namespace korvu::desktop
