// Stand-in for the embedded web interface's scheme until it is part of the build.
#include <QBuffer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "desktop/context/embedded_resources.hpp"
#include "desktop/framework/app_scheme.hpp"

namespace korvu::desktop {
namespace {

// Answers every request of the scheme from the embedded assets, keyed by the URL's path; the start
// address looks up the path /index.html.
class StandInHandler : public QWebEngineUrlSchemeHandler {
  public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const auto bytes = embedded_asset_lookup()(job->requestUrl().path().toStdString());
        // A path with no embedded asset fails the job as not found rather than replying with an
        // empty body.
        if (!bytes) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The buffer is parented to the job, so it is freed with the job; setData copies the
        // asset's bytes into it.
        auto* body = new QBuffer(job);
        body->setData(reinterpret_cast<const char*>(bytes->data()),
                      static_cast<qsizetype>(bytes->size()));
        job->reply(QByteArrayLiteral("text/html"), body);
    }
};

}  // namespace

void register_application_scheme() {
    QWebEngineUrlScheme scheme(QByteArrayLiteral("korvu"));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // These flags let the pages be treated as secure, take part in CORS and reach local resources.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                    QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void serve_application_scheme(QWebEngineProfile& profile, QObject* owner) {
    // A profile that already has a handler for the scheme keeps it, so a second install is
    // skipped.
    if (profile.urlSchemeHandler(QByteArrayLiteral("korvu")) != nullptr) return;
    profile.installUrlSchemeHandler(QByteArrayLiteral("korvu"), new StandInHandler(owner));
}

QUrl application_start_url() {
    // The host syntax set at registration is why the address carries a host, localhost, before the
    // path.
    return QUrl(QStringLiteral("korvu://localhost/index.html"));
}

}  // namespace korvu::desktop
