#pragma once

// Runs the desktop layer's window in this test process on Qt's offscreen
// platform: a real web view, the real web channel and the real page module,
// with the pages of the application's scheme served from memory.

#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "desktop/assets/asset_scheme_handler.hpp"
#include "support/file_text.hpp"

namespace korvu::test {

// Serves fixed files under the application's scheme, by path.
class MemorySchemeHandler : public QWebEngineUrlSchemeHandler {
  public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void add(const QString& path, const QByteArray& type, const QByteArray& body) {
        files_[path] = {type, body};
    }

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const auto found = files_.find(job->requestUrl().path());
        if (found == files_.end()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* body = new QBuffer(job);
        body->setData(found->second.second);
        job->reply(found->second.first, body);
    }

  private:
    std::map<QString, std::pair<QByteArray, QByteArray>> files_;
};

// A page script that reaches the shell's channel object directly, without the
// page module: rawCall(kind, name, argumentsText) answers a promise.
inline const char* kRawChannelScript = R"(
window.shellReady = new Promise((ready) => {
  new QWebChannel(qt.webChannelTransport, (channel) => {
    const korvu = channel.objects.korvu
    window.rawShell = korvu
    const pending = new Map()
    let next = 1
    window.rawEvents = []
    korvu.eventEmitted.connect((name, payload) => window.rawEvents.push(name))
    korvu.answered.connect((id, ok, value) => {
      const call = pending.get(id)
      pending.delete(id)
      ;(ok ? call.resolve : call.reject)(JSON.parse(value))
    })
    window.rawCall = (kind, name, text) => new Promise((resolve, reject) => {
      const id = next++
      pending.set(id, { resolve, reject })
      korvu.call(id, kind, name, text)
    })
    ready()
  })
})
)";

// The one QApplication of the test process, on the offscreen platform, with
// the application's scheme served by a MemorySchemeHandler holding the test
// pages: "/module.html" (imports the page module), "/raw.html" (raw channel),
// "/index.html" (an empty start page).
inline MemorySchemeHandler& test_pages() {
    static int argc = 1;
    static char name[] = "korvu-desktop-test";
    static char* argv[] = {name, nullptr};
    static MemorySchemeHandler* pages = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        desktop::AssetSchemeHandler::register_url_scheme();
        new QApplication(argc, argv);
        auto* handler = new MemorySchemeHandler(qApp);
        const QByteArray html = "text/html";
        handler->add("/index.html", html, "<!doctype html><title>start</title>");
        handler->add(
            "/native/index.js", "text/javascript",
            QByteArray::fromStdString(read_text(KORVU_SOURCE_DIR "/frontend/src/native/index.js")));
        handler->add("/module.html", html,
                     "<!doctype html><body><div id=bar data-drag-region>bar</div><script "
                     "type=module>import * as native from '/native/index.js'; window.native = "
                     "native; window.nativeReady = true;</script></body>");
        handler->add(
            "/raw.html", html,
            QByteArray("<!doctype html><body><script>") + kRawChannelScript + "</script></body>");
        QWebEngineProfile::defaultProfile()->installUrlSchemeHandler("korvu", handler);
        return handler;
    }();
    return *pages;
}

// Runs the event loop until `done` holds or `timeout` passes; answers `done()`.
inline bool spin_until(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Loads `url` into `view` and waits for it.
inline bool load_page(QWebEngineView& view, const QUrl& url) {
    std::optional<bool> finished;
    auto connection = QObject::connect(&view, &QWebEngineView::loadFinished,
                                       [&finished](bool ok) { finished = ok; });
    view.setUrl(url);
    const bool loaded = spin_until([&] { return finished.has_value(); }) && *finished;
    QObject::disconnect(connection);
    return loaded;
}

// The value of a synchronous script, as JSON text; nothing at the time-out.
inline std::optional<std::string> run_script(QWebEnginePage& page, const QString& script) {
    std::optional<std::string> result;
    page.runJavaScript(script, [&result](const QVariant& value) {
        result = value.isNull() ? "null" : value.toString().toStdString();
    });
    if (!spin_until([&] { return result.has_value(); })) return std::nullopt;
    return result;
}

// Runs `body` as an async function in the page and waits for it to settle:
// {"ok": true, "value": ...} or {"ok": false, "value": <the rejection>}.
inline nlohmann::json evaluate(QWebEnginePage& page, const std::string& body,
                               std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    static int counter = 0;
    const std::string slot = "window.__results[" + std::to_string(++counter) + "]";
    page.runJavaScript(QString::fromStdString(
        "window.__results = window.__results || {};\n(async () => {\n" + body +
        "\n})().then(v => { " + slot +
        " = JSON.stringify({ok: true, value: v === undefined ? null : v}) }, e => { " + slot +
        " = JSON.stringify({ok: false, value: e instanceof Error ? String(e) : e}) }); null;"));
    std::optional<std::string> settled;
    spin_until(
        [&] {
            auto text = run_script(page, QString::fromStdString(slot + " || ''"));
            if (text && !text->empty() && *text != "null") settled = *text;
            return settled.has_value();
        },
        timeout);
    if (!settled) return {{"ok", false}, {"value", "time-out: the script did not settle"}};
    return nlohmann::json::parse(*settled);
}

}  // namespace korvu::test
