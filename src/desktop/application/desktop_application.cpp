/*
 * Builds and runs the desktop window. Its web page loads assets through a custom scheme and gets
 * the web channel library and a settings script injected at document creation. The page talks to
 * native code through a WebBridge registered on a QWebChannel. start creates the window, runs the
 * optional setup hook, then loads the start URL and shows the window as the context asks. Native
 * events reach the bridge on the main thread through the AppHandle, and page texts flow back
 * through take_page_texts to the window and to every watcher.
 */
#include "desktop/application/desktop_application.hpp"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "core/common/fatal.hpp"
#include "desktop/assets/asset_scheme_handler.hpp"
#include "desktop/page_channel/web_bridge.hpp"
#include "desktop/window/page_scripts.hpp"

namespace korvu::desktop {
namespace {

// DocumentCreation in the main world runs before the page's own scripts and shares their globals,
// so page code can use what these define at once. Subframes get neither script.
QWebEngineScript document_creation_script(const QString& name, const QString& source) {
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

// The web channel's page-side library, shipped inside Qt WebChannel.
QString web_channel_library() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    // The library comes from Qt's resources; if it cannot be read, the process ends.
    if (!file.open(QIODevice::ReadOnly)) fatal("failed to read qwebchannel.js from Qt WebChannel");
    return QString::fromUtf8(file.readAll());
}

}  // namespace

QImage window_icon_image(const AppContext& context) {
    const RgbaImage& icon = context.window_icon;
    // Any inconsistent icon falls back to a null image. For example, 32×32 pixels needs a size of
    // exactly 4096 bytes.
    if (icon.pixels == nullptr || icon.width <= 0 || icon.height <= 0 ||
        icon.size !=
            static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4) {
        return {};
    }
    // Refers to the pixels where they lie; they live as long as the program.
    return QImage(icon.pixels, icon.width, icon.height, static_cast<qsizetype>(icon.width) * 4,
                  QImage::Format_RGBA8888);
}

DesktopApplication::DesktopApplication(const AppContext& context, std::shared_ptr<AppState> state,
                                       CommandDispatcher commands)
    : context_(context), state_(std::move(state)), commands_(std::move(commands)) {}

DesktopApplication::~DesktopApplication() {
    delete window_.data();
}

void DesktopApplication::create_main_window() {
    window_ = new MainWindow(context_.window, profile_);
    window_->setWindowIcon(QIcon(QPixmap::fromImage(window_icon_image(context_))));

    QWebEnginePage& page = window_->page();
    // A profile that serves the scheme already keeps that handler: one per scheme.
    QWebEngineProfile& profile = *page.profile();
    if (profile.urlSchemeHandler(AssetSchemeHandler::scheme_name) == nullptr) {
        profile.installUrlSchemeHandler(AssetSchemeHandler::scheme_name,
                                        new AssetSchemeHandler(&owner_));
    }
    page.scripts().insert(
        document_creation_script(QStringLiteral("korvu-web-channel"), web_channel_library()));
    page.scripts().insert(document_creation_script(QStringLiteral("korvu-settings"),
                                                   QString::fromStdString(page_settings_script())));

    bridge_ = new WebBridge(*window_, page, context_, commands_, window_);
    // The channel is parented to the window, so deleting the window deletes it.
    channel_ = new QWebChannel(window_);
    // The page's channel reaches the bridge under the name "korvu".
    channel_->registerObject(QStringLiteral("korvu"), bridge_);
    page.setWebChannel(channel_, QWebEngineScript::MainWorld);

    // Events may be sent from any thread; they reach the page on the main thread.
    QPointer<WebBridge> bridge(bridge_);
    // The sender holds only a QPointer, so events sent after the bridge is gone are dropped. Name
    // and payload are copied into QStrings before queueing, because the string_views need not
    // outlive the call.
    handle_ = AppHandle(state_, [bridge](std::string_view name, std::string_view payload) {
        if (!bridge) return;
        QMetaObject::invokeMethod(
            bridge.data(),
            [bridge, name = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
             payload = QString::fromUtf8(payload.data(), static_cast<qsizetype>(payload.size()))] {
                if (bridge) bridge->emit_event(name, payload);
            },
            Qt::QueuedConnection);
    });
    bridge_->set_app_handle(handle_);
    bridge_->set_texts_sink([this](const std::string& texts_json) { take_page_texts(texts_json); });
    window_->set_texts(texts_);
}

void DesktopApplication::take_page_texts(const std::string& texts_json) {
    // with_page_texts merges the page's JSON into the current texts; then the window and every
    // watcher see the merged result.
    texts_ = with_page_texts(texts_, texts_json);
    if (window_) window_->set_texts(texts_);
    for (const auto& watcher : text_watchers_) watcher(texts_);
}

void DesktopApplication::watch_texts(std::function<void(const DesktopTexts&)> watcher) {
    // A new watcher is called with the current texts right away, so it needs no separate first
    // read.
    watcher(texts_);
    text_watchers_.push_back(std::move(watcher));
}

void DesktopApplication::start() {
    // The window exists before the hook runs, so the hook can reach it. The URL is set only
    // afterwards, so the page starts after the hook's setup.
    create_main_window();
    if (setup_hook_) {
        if (auto done = setup_hook_(*this); !done) fatal("the setup hook failed: " + done.error());
    }
    window_->view().setUrl(AssetSchemeHandler::start_url());
    if (context_.window.visible) {
        window_->show();
        // Focus is only requested for a window that was shown.
        if (context_.window.focus) {
            window_->raise();
            window_->activateWindow();
        }
    }
}

void DesktopApplication::exit(int status) {
    QApplication::exit(status);
}

void DesktopApplication::close_windows() {
    // These pointers would dangle once the window that parents the channel is deleted, so they are
    // cleared first.
    bridge_ = nullptr;
    channel_ = nullptr;
    delete window_.data();
}

MainWindow* DesktopApplication::window(const std::string& label) const {
    // There is only the one main window, so any other label gives null.
    if (window_ && window_->label() == label) return window_.data();
    return nullptr;
}

std::optional<MonitorGeometry> DesktopApplication::primary_monitor() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return std::nullopt;
    const QRect area = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    // Screen geometry is in device-independent units; multiplying by the ratio gives physical
    // pixels. For example, a width of 1920 at ratio 1.25 gives 2400. The casts drop any fraction.
    return MonitorGeometry{static_cast<std::int32_t>(area.x() * ratio),
                           static_cast<std::int32_t>(area.y() * ratio),
                           static_cast<std::uint32_t>(area.width() * ratio),
                           static_cast<std::uint32_t>(area.height() * ratio)};
}

}  // namespace korvu::desktop
