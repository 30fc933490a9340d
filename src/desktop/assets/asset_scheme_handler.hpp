#pragma once

// Serves the embedded web user interface to the web view under the
// application's own scheme, korvu://app/<path>.

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace korvu::desktop {

inline constexpr char app_scheme[] = "korvu";
inline constexpr char app_host[] = "app";

// Registers the scheme with the web engine: a standard scheme with a host, so
// its pages get an origin of their own (korvu://app) with local storage; secure,
// so the page is a secure context that may call HTTPS and loopback services. Must
// run before the QApplication is made; a second call does nothing.
void register_app_scheme();

// The start page: korvu://app/index.html.
QUrl app_start_url();

// Answers every request of the scheme from the asset table: the file's bytes
// with the content type of its extension; "/" is the start page; any other path
// that is not a key, or another host, fails with UrlNotFound (a 404). An HTML
// page's style sheet links get a query of that load of their own, so a reload
// parses its style sheet afresh instead of reusing the cached one (which hangs
// the renderer with the interface's style sheet).
class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
  public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace korvu::desktop
