/*
 * Sets up tray mode before the event loop and keeps the tray's menu and tooltip in step with the
 * page's texts and the bridge's serve state. A shared TrayView holds the tray icon and the last
 * serve state. The server thread's sink and the texts watcher both update the tray through it on
 * the main thread. The steps run in a fixed order and end with the tray, whose outcome is the
 * hook's result.
 */
#include <QImage>
#include <QMetaObject>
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

// Each missing piece (the window, the monitor or a non-empty size) ends the function without
// moving anything.
void center_main_window(DesktopApplication& app) {
    MainWindow* window = app.window(std::string(kMainWindowLabel));
    if (window == nullptr) return;
    const auto monitor = app.primary_monitor();
    if (!monitor) return;
    const QSize size = window->outer_size_physical();
    if (size.isEmpty()) return;
    // The size is passed in physical pixels, the same unit move_physical takes.
    const WindowPosition position = centered_position(
        *monitor,
        {static_cast<std::uint32_t>(size.width()), static_cast<std::uint32_t>(size.height())});
    window->move_physical(position.x, position.y);
}

namespace {

std::vector<MenuItem> tray_items(const DesktopTexts& texts) {
    return {
        {"open", texts.tray_open}, {"settings", texts.tray_settings}, {"quit", texts.tray_quit}};
}

void show_tray_view(const TrayView& view, const DesktopTexts& texts) {
    // Before the icon is made, or once it has been deleted, the QPointer is null, so updates are
    // only kept in the view.
    if (!view.icon) return;
    set_tray_menu_texts(*view.icon, tray_items(texts));
    view.icon->setToolTip(QString::fromStdString(tray_tooltip(texts, view.serving)));
}

}  // namespace

std::string tray_tooltip(const DesktopTexts& texts,
                         const std::optional<bridge::ServeState>& serving) {
    // Before the server has reported, the tooltip is the notification title; a bound server fills
    // in "address" and a failed bind fills in "reason".
    if (!serving) return texts.notification_title;
    if (serving->serving) return filled_in(texts.tray_tooltip_serving, "address", serving->address);
    return filled_in(texts.tray_tooltip_not_serving, "reason", serving->reason);
}

Status create_tray(DesktopApplication& app, const std::shared_ptr<TrayView>& view) {
    const QImage icon = window_icon_image(app.context());
    // A null icon ends the program instead of failing the hook.
    if (icon.isNull()) fatal("the application has no default window icon");
    auto tray = build_tray_icon(
        icon, tray_items(app.texts()),
        [&app](const std::string& id) { handle_tray_menu_event(app, id); }, app.owner());
    if (!tray) return failure(tray.error());
    // A missing system tray is only logged; the icon is kept and the hook still succeeds.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        log_error_line(
            "The desktop has no system tray: the tray icon shows once a tray host starts, and "
            "until then closing the window minimizes it.");
    }
    view->icon = *tray;
    // The watcher holds the view, so the view outlives this function, and each new set of texts
    // renames the menu and rewrites the tooltip.
    app.watch_texts([view](const DesktopTexts& texts) { show_tray_view(*view, texts); });
    return {};
}

Status setup_app(DesktopApplication& app) {
    auto view = std::make_shared<TrayView>();
    // Told on the server's thread; shown on the main thread, where the tray
    // exists by then (the event loop runs only after this hook).
    const bridge::ServeStateSink tell_tray = [&app, view](const bridge::ServeState& state) {
        // Queued onto the owner object, so the state is stored and shown on the main thread
        // whichever thread the server reports from.
        QMetaObject::invokeMethod(
            app.owner(),
            [&app, view, state] {
                view->serving = state;
                show_tray_view(*view, app.texts());
            },
            Qt::QueuedConnection);
    };
    center_main_window(app);
    shell::restore_auth_state(app.handle());
    log_line("📡 Attempting to start WebSocket server on " +
             bridge::endpoint_text(bridge::bridge_ws_endpoint()) + "...");
    try {
        // The detached thread runs for the rest of the process and holds its own copies of the
        // handle and the sink.
        std::thread([handle = app.handle(), tell_tray] {
            bridge::run_bridge_ws_server(handle, bridge::bridge_ws_endpoint(), {}, tell_tray);
        }).detach();
    } catch (const std::system_error& error) {
        fatal(std::string("failed to start the WebSocket server thread: ") + error.what());
    }
    // A failed registration is logged and setup carries on.
    if (auto registered = register_native_messaging_host(app.handle()); !registered) {
        log_error_line("Failed to register native messaging host: " + registered.error());
    }
    return create_tray(app, view);
}

}  // namespace korvu::desktop
