// The korvu:// scheme in a real web engine page (offscreen): the start page and
// its scripts come from the asset table, the page has a secure origin of its own
// with local storage and may call a loopback service, and every path that is not
// a key fails as not found.

#include "desktop/assets/asset_scheme_handler.hpp"

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "support/loopback_page_server.hpp"

namespace {

using korvu::desktop::AssetSchemeHandler;

// The off-the-record profile with the korvu handler installed. main sets it before the tests and
// clears it after, and every page is made on it so the scheme resolves.
QWebEngineProfile* profile = nullptr;

// finished stays false when the 30-second timer ends the wait first; error_code and error are
// filled only from a LoadFailedStatus notice.
struct LoadOutcome {
    bool finished = false;
    bool ok = false;
    int error_code = 0;
    QString error;
};

LoadOutcome load(QWebEnginePage& page, const QUrl& url) {
    LoadOutcome outcome;
    QEventLoop loop;
    // loadFinished gives only a bool, so the error code and text are taken from loadingChanged.
    auto failed = QObject::connect(
        &page, &QWebEnginePage::loadingChanged, [&](const QWebEngineLoadingInfo& info) {
            if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
                outcome.error_code = info.errorCode();
                outcome.error = info.errorString();
            }
        });
    auto finished = QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) {
        outcome.finished = true;
        outcome.ok = ok;
        loop.quit();
    });
    // The timer is parented to the loop, so it ends this wait if the page never finishes and is
    // dropped with the loop.
    QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
    page.load(url);
    loop.exec();
    // The lambdas capture this frame's locals, so they are disconnected before it returns.
    QObject::disconnect(failed);
    QObject::disconnect(finished);
    return outcome;
}

QVariant eval(QWebEnginePage& page, const QString& script) {
    QVariant result;
    QEventLoop loop;
    // runJavaScript answers through a callback, so a nested loop waits for it; after 10 s the
    // result stays an invalid QVariant.
    page.runJavaScript(script, [&](const QVariant& value) {
        result = value;
        loop.quit();
    });
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    loop.exec();
    return result;
}

// Evaluates `expression` until it gives something other than null.
QVariant eval_until(QWebEnginePage& page, const QString& expression) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15'000) {
        QVariant value = eval(page, expression);
        // An invalid result (a timeout) and null both count as not ready; the 50 ms pause runs the
        // event loop so the page can go on between tries.
        if (value.isValid() && !value.isNull()) return value;
        QEventLoop pause;
        QTimer::singleShot(50, &pause, &QEventLoop::quit);
        pause.exec();
    }
    // After 15 s an invalid QVariant comes back, which the callers read as 0 or fail on.
    return {};
}

TEST(AssetSchemeHandler, StartPageRunsItsScriptsInASecureOriginWithLocalStorage) {
    QWebEnginePage page(profile);
    const LoadOutcome outcome = load(page, AssetSchemeHandler::start_url());
    ASSERT_TRUE(outcome.finished);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(page.url(), QUrl("korvu://app/index.html"));
    EXPECT_EQ(eval(page, "document.title").toString().trimmed(), "Korvu Harbor Link");
    EXPECT_EQ(eval(page, "document.contentType").toString(), "text/html");
    // The module script ran, so it came with a script content type.
    EXPECT_GT(eval_until(page, "document.getElementById('app').childElementCount || null").toInt(),
              0);
    EXPECT_EQ(eval(page, "location.origin").toString(), "korvu://app");
    EXPECT_TRUE(eval(page, "window.isSecureContext").toBool());
    EXPECT_EQ(eval(page,
                   "localStorage.setItem('korvu-test', 'kept'); "
                   "localStorage.getItem('korvu-test')")
                  .toString(),
              "kept");
}

TEST(AssetSchemeHandler, RootIsTheStartPage) {
    QWebEnginePage page(profile);
    ASSERT_TRUE(load(page, QUrl("korvu://app/")).ok);
    EXPECT_EQ(eval(page, "document.title").toString().trimmed(), "Korvu Harbor Link");
}

// A reload, however it is asked for, serves the start page and its scripts
// again: the interface mounts anew each time.
TEST(AssetSchemeHandler, ReloadsServeTheStartPageAgain) {
    QWebEnginePage page(profile);
    ASSERT_TRUE(load(page, AssetSchemeHandler::start_url()).ok);
    // ?. and || null turn a missing element or zero children into null, so eval_until keeps
    // waiting.
    const QString mounted = "document.getElementById('app')?.childElementCount || null";
    ASSERT_TRUE(eval_until(page, mounted).isValid());
    const std::vector<std::pair<const char*, std::function<void()>>> reloads = {
        {"a new load of the start page", [&] { page.load(AssetSchemeHandler::start_url()); }},
        {"the engine's reload", [&] { page.triggerAction(QWebEnginePage::Reload); }},
        {"location.reload()", [&] { page.runJavaScript("location.reload()"); }},
        {"a reload past the cache",
         [&] { page.triggerAction(QWebEnginePage::ReloadAndBypassCache); }},
        {"the engine's reload again", [&] { page.triggerAction(QWebEnginePage::Reload); }},
    };
    for (const auto& [name, reload] : reloads) {
        // The flag lives on the old window, so it is gone afterwards only if a new document
        // replaced the page.
        eval(page, "window.beforeReload = true");
        std::optional<bool> finished;
        QEventLoop loop;
        // Connected before reload() runs, so a load that finishes quickly is not missed.
        auto connection = QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) {
            finished = ok;
            loop.quit();
        });
        QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
        reload();
        loop.exec();
        QObject::disconnect(connection);
        // std::nullopt here means the 30-second timer fired before any load finished.
        ASSERT_EQ(finished, std::optional<bool>(true)) << name;
        EXPECT_TRUE(eval(page, "window.beforeReload === undefined").toBool()) << name;
        EXPECT_GT(eval_until(page, mounted).toInt(), 0) << name;
    }
}

TEST(AssetSchemeHandler, PathsThatAreNotKeysAreNotFound) {
    // Keys match exactly: changed case, a suffix, a trailing slash and another host all fail.
    for (const char* url : {"korvu://app/missing.html", "korvu://app/INDEX.HTML",
                            "korvu://app/Index.html", "korvu://app/index.html.bak",
                            "korvu://app/index.html/", "korvu://elsewhere/index.html"}) {
        QWebEnginePage page(profile);
        const LoadOutcome outcome = load(page, QUrl(url));
        EXPECT_TRUE(outcome.finished) << url;
        EXPECT_FALSE(outcome.ok) << url;
        // net::ERR_FILE_NOT_FOUND, which the engine gives for UrlNotFound.
        EXPECT_EQ(outcome.error_code, -6) << url << ": " << outcome.error.toStdString();
    }
}

TEST(AssetSchemeHandler, PageRequestsAreServedByExactPath) {
    QWebEnginePage page(profile);
    ASSERT_TRUE(load(page, AssetSchemeHandler::start_url()).ok);
    eval(page, R"(
        window.images = {};
        for (const path of ['/favicon.ico', '/FAVICON.ICO', '/assets/missing.png']) {
            const image = new Image();
            image.onload = () => { images[path] = 'loaded ' + image.naturalWidth; };
            image.onerror = () => { images[path] = 'failed'; };
            image.src = path;
        })");
    // The loads end in any order; the answer lists them in the order asked.
    const QVariant images = eval_until(
        page,
        "Object.keys(images).length === 3 ? JSON.stringify(['/favicon.ico', "
        "'/FAVICON.ICO', '/assets/missing.png'].map((path) => [path, images[path]])) : null");
    // Only the exact lower-case path loads, and the image it serves is 64 pixels wide.
    EXPECT_EQ(
        images.toString(),
        R"([["/favicon.ico","loaded 64"],["/FAVICON.ICO","failed"],["/assets/missing.png","failed"]])");
}

TEST(AssetSchemeHandler, PageMayCallALoopbackService) {
    korvu::test::LoopbackPageServer server("");
    QWebEnginePage page(profile);
    ASSERT_TRUE(load(page, AssetSchemeHandler::start_url()).ok);
    // The catch keeps a rejected fetch quiet; the test looks only at what the server received.
    eval(page, QString("fetch('http://127.0.0.1:%1/result', {method: 'POST', body: "
                       "'from ' + location.origin}).catch(() => {})")
                   .arg(server.port()));
    std::optional<std::string> posted;
    QElapsedTimer clock;
    clock.start();
    // processEvents keeps the engine running while the server is polled with no wait, for at most
    // 15 s.
    while (!posted && clock.elapsed() < 15'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        posted = server.wait_for_result(std::chrono::seconds(0));
    }
    // The body carries location.origin, so it shows the request left the page under its korvu
    // origin.
    EXPECT_EQ(posted.value_or("nothing"), "from korvu://app");
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen lets the engine run without a display unless a platform is already chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine's sandbox cannot run as root.
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt needs custom schemes registered before the application object exists, which is why this
    // comes first.
    AssetSchemeHandler::register_url_scheme();
    // Qt WebEngine needs shared OpenGL contexts, and the attribute has to be set before
    // QApplication is made.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);

    // A default-constructed QWebEngineProfile is off the record, so storage and cache do not
    // outlive the run.
    QWebEngineProfile off_the_record;
    // The handler and the profile stay on main's stack until RUN_ALL_TESTS returns, so they
    // outlive every page the tests make.
    AssetSchemeHandler handler;
    off_the_record.installUrlSchemeHandler(AssetSchemeHandler::scheme_name, &handler);
    profile = &off_the_record;
    const int status = RUN_ALL_TESTS();
    // Cleared before the profile is destroyed on return, so the pointer never refers to a
    // destroyed object.
    profile = nullptr;
    return status;
}
