// The yardstick of the tray memory benchmark: the least a Qt WebEngine window
// showing the application's start page costs. A frameless 1000x700 window with
// one web view, the page served from the same embedded assets, nothing else
// (no tray, no web channel, no bridge).

#include <unistd.h>

#include <QApplication>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <cstdlib>

#include "desktop/assets/asset_scheme_handler.hpp"

int main(int argc, char** argv) {
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    using korvu::desktop::AssetSchemeHandler;
    AssetSchemeHandler::register_url_scheme();
    QApplication application(argc, argv);
    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("bare-webengine-window"));
    view.setWindowFlag(Qt::FramelessWindowHint, true);
    view.resize(1000, 700);
    view.page()->profile()->installUrlSchemeHandler(AssetSchemeHandler::scheme_name,
                                                    new AssetSchemeHandler(&application));
    view.setUrl(AssetSchemeHandler::start_url());
    view.show();
    return QApplication::exec();
}
