#pragma once

// Serves the embedded web user interface to the web view under the
// application's own scheme, korvu://app/<path>. The handler owns the scheme:
// its name, its registration with the engine and the start page's address.

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace korvu::desktop {

// Answers every request of the scheme from the asset table: the file's bytes
// with the content type of its extension; "/" is the start page; any other path
// that is not a key, or another host, fails with UrlNotFound (a 404). An HTML
// page's style sheet links get a query of that load of their own, so a reload
// parses its style sheet afresh instead of reusing the cached one (which hangs
// the renderer with the interface's style sheet). Requests arrive on the main
// thread; the engine reads each reply's buffer on its own thread.
class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
  public:
    // The application's own scheme and the one host it serves.
    static constexpr char scheme_name[] = "korvu";
    static constexpr char host_name[] = "app";

    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // Registers the scheme with the web engine: a standard scheme with a host,
    // so its pages get an origin of their own (korvu://app) with local storage;
    // secure, so the page is a secure context that may call HTTPS and loopback
    // services. Must run before the QApplication is made; a second call does
    // nothing.
    static void register_url_scheme();

    // The start page: korvu://app/index.html.
    static QUrl start_url();

    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace korvu::desktop
