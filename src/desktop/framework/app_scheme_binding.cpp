/*
 * Connects the public scheme functions to AssetSchemeHandler: it registers that handler's scheme,
 * installs at most one handler per profile, and returns that handler's start address.
 */
#include <QWebEngineProfile>

#include "desktop/assets/asset_scheme_handler.hpp"
#include "desktop/framework/app_scheme.hpp"

namespace korvu::desktop {

void register_application_scheme() {
    register_app_scheme();
}

void serve_application_scheme(QWebEngineProfile& profile, QObject* owner) {
    if (profile.urlSchemeHandler(QByteArray(app_scheme)) != nullptr) return;
    profile.installUrlSchemeHandler(QByteArray(app_scheme), new AssetSchemeHandler(owner));
}

QUrl application_start_url() {
    return app_start_url();
}

}  // namespace korvu::desktop
