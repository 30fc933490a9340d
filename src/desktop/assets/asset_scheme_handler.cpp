#include "desktop/assets/asset_scheme_handler.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <atomic>

#include "desktop/assets/asset_table.hpp"

namespace korvu::desktop {
namespace {

// Gives every style sheet that a page links a query of this load of its own
// (`href="/assets/x.css"` becomes `href="/assets/x.css?load=7"`). The engine
// keeps a parsed style sheet in the renderer's memory cache and hands it to the
// next document that links the same address; with the interface's layered
// style sheet that reuse spins the renderer for good, so a reload or a new load
// of the page never finished. Under a new address every document parses its
// own copy. The handler serves by path, so the query changes nothing else.
QByteArray with_fresh_style_sheet_links(QByteArray html) {
    static std::atomic<unsigned long> loads{0};
    const QByteArray query = "?load=" + QByteArray::number(++loads);
    const QByteArray attribute = "href=\"";
    for (qsizetype at = html.indexOf(attribute); at >= 0; at = html.indexOf(attribute, at + 1)) {
        const qsizetype start = at + attribute.size();
        const qsizetype end = html.indexOf('"', start);
        if (end < 0) break;
        const QByteArray address = html.mid(start, end - start);
        if (!address.endsWith(".css") || address.contains(':')) continue;
        html.insert(end, query);
    }
    return html;
}

}  // namespace

void AssetSchemeHandler::register_url_scheme() {
    if (!QWebEngineUrlScheme::schemeByName(scheme_name).name().isEmpty()) return;
    QWebEngineUrlScheme scheme(scheme_name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl AssetSchemeHandler::start_url() {
    QUrl url;
    url.setScheme(scheme_name);
    url.setHost(host_name);
    url.setPath("/index.html");
    return url;
}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    if (url.host() != host_name) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QByteArray path = url.path(QUrl::FullyDecoded).toUtf8();
    if (path.isEmpty() || path == "/") path = "/index.html";

    const std::string_view key(path.constData(), static_cast<std::size_t>(path.size()));
    auto bytes = lookup_asset(key);
    if (!bytes) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The engine reads the buffer on its own thread until the job is gone.
    auto* body = new QBuffer;
    QObject::connect(job, &QObject::destroyed, body, &QObject::deleteLater);
    QByteArray data(reinterpret_cast<const char*>(bytes->data()),
                    static_cast<qsizetype>(bytes->size()));
    const std::string_view type = content_type_for(key);
    if (type == "text/html") data = with_fresh_style_sheet_links(std::move(data));
    body->setData(data);
    job->reply(QByteArray(type.data(), static_cast<qsizetype>(type.size())), body);
}

}  // namespace korvu::desktop
