#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app/app_handle.hpp"
#include "core/common/result.hpp"
#include "desktop/application/desktop_texts.hpp"
#include "desktop/context/app_context.hpp"
#include "desktop/page_channel/web_bridge.hpp"
#include "desktop/window/main_window.hpp"
#include "desktop/window/window_centering.hpp"

class QWebChannel;
class QWebEngineProfile;

namespace korvu::desktop {

class WebBridge;
class DesktopApplication;

using SetupHook = std::function<Status(DesktopApplication&)>;

// The application object of tray mode: built from the context with its managed
// state, it creates the window of the context, serves its pages from the asset
// table, runs the setup hook once, routes calls of the page to the command
// table or the built-in operations, sends the application's events to the
// page, and keeps the texts the desktop shows by itself as the page hands them
// over (the window's and the tray's). A QApplication must exist; main thread only, except that the
// application handle's events may be sent from any thread.
class DesktopApplication {
  public:
    DesktopApplication(const AppContext& context, std::shared_ptr<AppState> state,
                       CommandDispatcher commands);
    ~DesktopApplication();
    DesktopApplication(const DesktopApplication&) = delete;
    DesktopApplication& operator=(const DesktopApplication&) = delete;

    void set_setup_hook(SetupHook hook) { setup_hook_ = std::move(hook); }
    // The profile the window's pages live in (kept by the caller, who deletes
    // it after close_windows()); without one, the engine's default profile.
    void set_web_profile(QWebEngineProfile* profile) { profile_ = profile; }

    // Creates the window, runs the setup hook (a failure is fatal) and shows
    // the window; the caller then runs the event loop until exit() is called.
    void start();
    // Ends the event loop with `status`.
    void exit(int status);
    // Deletes the window with its web view, so its profile can go.
    void close_windows();

    const AppContext& context() const { return context_; }
    const AppHandle& handle() const { return handle_; }
    // The window with `label`; nullptr when there is none.
    MainWindow* window(const std::string& label) const;
    WebBridge* bridge() const { return bridge_; }
    // The primary monitor in physical pixels; nothing when none is reported.
    std::optional<MonitorGeometry> primary_monitor() const;
    // Keeps a tray icon (or any other object) for the life of the application.
    QObject* owner() { return &owner_; }

    // The desktop's own texts as the page last handed them (English until then).
    const DesktopTexts& texts() const { return texts_; }
    // Calls `watcher` with the texts now and again at every change.
    void watch_texts(std::function<void(const DesktopTexts&)> watcher);

  private:
    void create_main_window();
    void take_page_texts(const std::string& texts_json);

    const AppContext& context_;
    std::shared_ptr<AppState> state_;
    CommandDispatcher commands_;
    AppHandle handle_;
    SetupHook setup_hook_;
    QWebEngineProfile* profile_ = nullptr;
    QObject owner_;
    QPointer<MainWindow> window_;
    WebBridge* bridge_ = nullptr;
    QWebChannel* channel_ = nullptr;
    DesktopTexts texts_;
    std::vector<std::function<void(const DesktopTexts&)>> text_watchers_;
};

// The image of the context's default window icon; a null image when it has none.
QImage window_icon_image(const AppContext& context);

}  // namespace korvu::desktop
