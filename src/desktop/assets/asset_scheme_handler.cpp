#include "desktop/assets/asset_scheme_handler.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "desktop/assets/asset_table.hpp"

namespace korvu::desktop {

void register_app_scheme() {
    if (!QWebEngineUrlScheme::schemeByName(app_scheme).name().isEmpty()) return;
    QWebEngineUrlScheme scheme(app_scheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl app_start_url() {
    QUrl url;
    url.setScheme(app_scheme);
    url.setHost(app_host);
    url.setPath("/index.html");
    return url;
}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    if (url.host() != app_host) {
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
    body->setData(reinterpret_cast<const char*>(bytes->data()),
                  static_cast<qsizetype>(bytes->size()));
    const std::string_view type = content_type_for(key);
    job->reply(QByteArray(type.data(), static_cast<qsizetype>(type.size())), body);
}

}  // namespace korvu::desktop
