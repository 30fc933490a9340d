#pragma once

#include <QUrl>

class QObject;
class QWebEngineProfile;

namespace korvu::desktop {

// Registers the application's own scheme; must run before the QApplication is made.
void register_application_scheme();

// Serves the embedded web interface under the application's own scheme to the
// pages of `profile`; the handler is owned by `owner`.
void serve_application_scheme(QWebEngineProfile& profile, QObject* owner);

// The address of the start page under the application's own scheme.
QUrl application_start_url();

}  // namespace korvu::desktop
