// The page in the real web view reaches the shell over the real web channel:
// program commands through the page module's invoke, events through listen,
// and the built-in operations through the table of granted operations.

#include <gtest/gtest.h>

#include <QWebEngineView>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "desktop/application/desktop_application.hpp"
#include "desktop/page_channel/web_bridge.hpp"
#include "desktop/page_harness.hpp"
#include "desktop/tray/tray_app.hpp"
#include "shell/commands/ui_command_dispatcher.hpp"
#include "support/config_home.hpp"
#include "support/file_text.hpp"
#include "support/loopback_page_server.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace korvu::desktop {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A command table with one command of each kind the framework must carry: a
// main-thread command, a failing one, one that returns its arguments' text,
// and a task that answers from a worker thread after a delay.
CommandDispatcher command_table_double() {
    // The table's dispatch callback handles a call and reports through its return value whether it
    // knew the command, while not_found_message builds the refusal text for commands it did not
    // know.
    CommandDispatcher table;
    // Each answer is a pair of success and JSON text, so string values are sent already quoted.
    // Returning true means the command was handled; returning false leaves the call to the
    // not-found path.
    table.dispatch = [](const AppHandle&, commands::TaskRuntime&, commands::UiCall call,
                        commands::Responder answer) {
        // The double reads only the text alternative of the arguments variant, and std::get throws
        // if the call carries the other alternative.
        const auto& arguments_json = std::get<std::string>(call.arguments);
        if (call.command == "get_platform") {
            answer({true, R"("linux")"});
        } else if (call.command == "fail_with_text") {
            answer({false, json("Failed to save: No space left on device (os error 28)").dump()});
        } else if (call.command == "echo_arguments") {
            // Wrapping the raw argument text as a JSON string sends it back without reparsing, so
            // key order and spacing survive: {b: [1, null], a: 'x'} comes back as
            // {"b":[1,null],"a":"x"}, with b still first.
            answer({true, json(arguments_json).dump()});
        } else if (call.command == "slow_task") {
            // The delay comes from the page's delayMs field, and at() throws if that field is
            // missing.
            const auto delay = json::parse(arguments_json).at("delayMs").get<int>();
            // The worker thread gets its own copies of the responder and the delay and is
            // detached, so dispatch returns at once and the answer arrives later from a thread
            // other than the main one.
            std::thread([answer, delay] {
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                answer({true, R"("task done")"});
            }).detach();
        } else {
            // An unknown name, including a differently cased one such as GET_PLATFORM, falls
            // through to here and gets the not-found text.
            return false;
        }
        return true;
    };
    // For GET_PLATFORM this yields "Command GET_PLATFORM not found", the exact refusal the invoke
    // test expects.
    table.not_found_message = [](std::string_view command) {
        return "Command " + std::string(command) + " not found";
    };
    return table;
}

class WebChannelTest : public ::testing::Test {
  protected:
    // The application is built and started before the answer counter is connected, so every call a
    // test makes afterwards is counted by its id.
    void SetUp() override {
        test::test_pages();
        context_ = build_generated_context();
        app_ = std::make_unique<DesktopApplication>(
            context_, std::make_shared<AppState>(AppState::make()), commands());
        app_->start();
        // The count for each call id is incremented on every answered signal, so TearDown can
        // catch a call that was answered twice or answered under the wrong id.
        QObject::connect(app_->bridge(), &WebBridge::answered,
                         [this](int id, bool, const QString&) { ++answers_[id]; });
    }

    // Virtual so that a derived fixture can swap the command table the application is built with.
    virtual CommandDispatcher commands() { return command_table_double(); }

    void TearDown() override {
        // Every call that was answered at all must have been answered exactly once; a duplicate
        // answer fails here and names the call id.
        for (const auto& [id, count] : answers_) EXPECT_EQ(count, 1) << "answers to call " << id;
        app_.reset();
    }

    // This dereferences the pointer returned for "main", so the main window must exist whenever it
    // is used.
    MainWindow& window() { return *app_->window("main"); }
    QWebEnginePage& page() { return window().page(); }

    // A loaded page is not enough: the test waits until the page module sets window.nativeReady,
    // so native.invoke and native.listen are usable before any script runs.
    void open_module_page() {
        ASSERT_TRUE(test::load_page(window().view(), QUrl("korvu://localhost/module.html")));
        ASSERT_TRUE(test::spin_until(
            [&] { return test::run_script(page(), "window.nativeReady === true") == "true"; }));
    }

    // The raw page exposes a shellReady promise, and awaiting it through evaluate must report ok
    // before rawCall is used.
    void open_raw_page(const QUrl& url) {
        ASSERT_TRUE(test::load_page(window().view(), url));
        ASSERT_TRUE(test::evaluate(page(), "await window.shellReady")["ok"].get<bool>());
    }

    // The arguments are dumped twice: first to JSON text, then into a JavaScript string literal.
    // For example, {"a":1} reaches rawCall as the text "{\"a\":1}", the form the channel carries.
    json raw_call(const std::string& kind, const std::string& name, const json& arguments) {
        return test::evaluate(page(), "return await window.rawCall(" + json(kind).dump() + ", " +
                                          json(name).dump() + ", " + json(arguments.dump()).dump() +
                                          ")");
    }

    // Declared first, so it is constructed before the application context and destroyed after
    // everything else in the fixture.
    test::ConfigHome home_;
    AppContext context_;
    std::unique_ptr<DesktopApplication> app_;
    // Maps each call id to the number of answers seen for it.
    std::map<int, int> answers_;
};

// The shape evaluate returns for a promise that resolved with the given value.
json ok(const json& value) {
    return {{"ok", true}, {"value", value}};
}
// The shape evaluate returns for a promise that rejected with the given value.
json refused(const json& value) {
    return {{"ok", false}, {"value", value}};
}

TEST_F(WebChannelTest, InvokeSettlesWithTheCommandsValuesUnchanged) {
    open_module_page();
    // Command names are matched case-sensitively, and an invoke without arguments reaches the
    // command as the text {}.
    const std::pair<const char*, json> cases[] = {
        {"return await native.invoke('get_platform')", ok("linux")},
        {"return await native.invoke('fail_with_text', {})",
         refused("Failed to save: No space left on device (os error 28)")},
        {"return await native.invoke('GET_PLATFORM')", refused("Command GET_PLATFORM not found")},
        {"return await native.invoke('no_such_command', {a: 1})",
         refused("Command no_such_command not found")},
        // The arguments reach the command as the page wrote them.
        {"return await native.invoke('echo_arguments', {b: [1, null], a: 'x'})",
         ok(R"({"b":[1,null],"a":"x"})")},
        {"return await native.invoke('echo_arguments')", ok("{}")},
    };
    for (const auto& [script, expected] : cases) {
        EXPECT_EQ(test::evaluate(page(), script), expected) << script;
    }
}

// The task is started first but finishes after 400 ms, while get_platform is answered at once. The
// order "linux" then "task done" shows that a pending task does not hold back a later main-thread
// command.
TEST_F(WebChannelTest, ATaskFinishingLaterIsAnsweredAfterALaterMainCommand) {
    open_module_page();
    const json outcome = test::evaluate(page(), R"(
        const order = []
        const task = native.invoke('slow_task', {delayMs: 400}).then(v => order.push(v))
        const main = native.invoke('get_platform').then(v => order.push(v))
        await Promise.all([task, main])
        return order)");
    EXPECT_EQ(outcome, ok(json::array({"linux", "task done"})));
}

TEST_F(WebChannelTest, EventsEmittedOnAnyThreadReachListenersUntilUnlisten) {
    open_module_page();
    ASSERT_TRUE(test::evaluate(page(), R"(
        window.progress = []
        window.configure = []
        window.stopProgress = await native.listen('setup-progress', e => progress.push(e))
        await native.listen('configure-printer', e => configure.push(e)))")["ok"]
                    .get<bool>());

    // The handle is copied into each worker thread, so events are emitted from a thread other than
    // the page's.
    const AppHandle handle = app_->handle();
    // Joining only ensures that both emits have returned. Delivery to the page is asynchronous, so
    // the test then polls for it.
    std::thread([handle] {
        handle.emit("setup-progress", R"("🔍 Checking internet connection...")");
        handle.emit("setup-progress", R"("✅ Setup complete")");
    }).join();
    // Both events must arrive, in the order they were emitted and with their payloads parsed as
    // JSON.
    ASSERT_TRUE(test::spin_until(
        [&] { return test::run_script(page(), "String(window.progress.length)") == "2"; }));
    EXPECT_EQ(
        json::parse(*test::run_script(page(), "JSON.stringify(window.progress)")),
        json::parse(R"([{"event":"setup-progress","payload":"🔍 Checking internet connection..."},
                              {"event":"setup-progress","payload":"✅ Setup complete"}])"));

    // After unlisten no further progress arrives; a later event of another
    // name shows that the channel still delivers.
    test::run_script(page(), "window.stopProgress()");
    // The late progress event is emitted before the configure event, so the progress count is
    // checked only after the later event has arrived.
    std::thread([handle] {
        handle.emit("setup-progress", R"("late")");
        handle.emit("configure-printer", R"({"printerName":"A"})");
    }).join();
    ASSERT_TRUE(test::spin_until(
        [&] { return test::run_script(page(), "String(window.configure.length)") == "1"; }));
    EXPECT_EQ(test::run_script(page(), "JSON.stringify(window.configure[0].payload)"),
              R"({"printerName":"A"})");
    EXPECT_EQ(test::run_script(page(), "String(window.progress.length)"), "2");
}

// The environment variables are set before a second application is created, because the settings
// are read when its window is made; the fixture's first application is replaced.
TEST_F(WebChannelTest, SettingsObjectIsInjectedBeforeThePageAndReadOnly) {
    test::ScopedEnv client("KORVU_GOOGLE_CLIENT_ID", "client-7.apps.example");
    test::ScopedEnv account("KORVU_ACCOUNT_SERVICE_URL", "http://127.0.0.1:9/");
    test::ScopedEnv sign_in_wait("KORVU_SIGN_IN_TIMEOUT_MS", "1500");
    // A value that is not a number, used to check that a bad value falls back to the default.
    test::ScopedEnv bad_callback_wait("KORVU_OAUTH_CALLBACK_WAIT_MS", "soon");
    // The settings are read when the window is made.
    app_ = std::make_unique<DesktopApplication>(
        context_, std::make_shared<AppState>(AppState::make()), command_table_double());
    app_->start();
    open_module_page();
    // The script first tries to overwrite the injected object, then reads native.appSettings;
    // getting the original client id back shows that the write did not take effect.
    const json settings = test::evaluate(page(), R"(
        window.__KORVU_SETTINGS__.googleClientId = 'changed'
        return native.appSettings)");
    ASSERT_TRUE(settings["ok"].get<bool>()) << settings;
    EXPECT_EQ(settings["value"]["googleClientId"], "client-7.apps.example");
    EXPECT_EQ(settings["value"]["accountServiceUrl"], "http://127.0.0.1:9/");
    // The two waits as numbers of milliseconds; a value that is not one keeps the default.
    EXPECT_EQ(settings["value"]["signInTimeoutMs"], 1500);
    // Because "soon" is not a number, this falls back to 60000, whereas the numeric 1500 above is
    // taken as given.
    EXPECT_EQ(settings["value"]["oauthCallbackWaitMs"], 60000);
    EXPECT_EQ(settings["value"]["googleAuthEndpoint"],
              "https://accounts.google.com/o/oauth2/v2/auth");
    EXPECT_TRUE(settings["value"]["extensionStorePages"]["chrome"].is_string());
}

TEST_F(WebChannelTest, BuiltInOperationsFollowTheTableOfGrantedOperations) {
    // The default opener is a stand-in that notes what it was asked to open.
    test::TempDir bin("opener");
    // Every address the opener script receives is appended here as one line.
    const auto noted = bin.path() / "opened.txt";
    // The script writes its first argument followed by a newline, so two opens leave two lines in
    // order.
    test::write_text(bin.path() / "xdg-open",
                     "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + noted.string() + "'\n");
    // owner_all includes the execute bit, so the script can be run as a program.
    std::filesystem::permissions(bin.path() / "xdg-open", std::filesystem::perms::owner_all);
    // Prepending the folder to PATH makes this xdg-open the one found first.
    test::ScopedEnv path("PATH", bin.path().string() + ":" + std::getenv("PATH"));

    open_raw_page(QUrl("korvu://localhost/raw.html"));
    const auto refusal = [](const std::string& text) {
        return json{{"ok", false}, {"value", text}};
    };
    // A refused operation must also have no effect on the window, which the next line checks.
    EXPECT_EQ(raw_call("builtin", "window:maximize", json::object()),
              refusal("window:maximize not allowed: the operation is not granted"));
    EXPECT_FALSE(window().isMaximized());
    EXPECT_EQ(raw_call("builtin", "window:set_title", {{"value", "x"}}),
              refusal("window:set_title not allowed: the operation is not granted"));
    // The title keeps the application name, since set_title was refused.
    EXPECT_EQ(window().windowTitle(), "korvu-zrb");

    // These three read-only operations are granted and answer with the application's name, version
    // and identifier.
    EXPECT_EQ(raw_call("builtin", "app:name", json::object()), ok("korvu-zrb"));
    EXPECT_EQ(raw_call("builtin", "app:version", json::object()), ok("0.1.0"));
    EXPECT_EQ(raw_call("builtin", "app:identifier", json::object()), ok("com.korvu.korvu-zrb"));
    EXPECT_FALSE(raw_call("builtin", "tray:set_title", json::object())["ok"].get<bool>());
    // Granted but not served.
    EXPECT_EQ(raw_call("builtin", "event:emit", {{"event", "x"}}),
              refusal("event:emit is not available in this application"));

    // The address opener's rule and the default handler's URL scope.
    EXPECT_FALSE(raw_call("builtin", "shell:open", {{"path", "file:///etc/passwd"}})["ok"]);
    // This address has the same scheme as the accepted one below but is still refused, so the rule
    // checks more than the scheme.
    EXPECT_FALSE(raw_call("builtin", "shell:open", {{"path", "https://x"}})["ok"]);
    EXPECT_EQ(raw_call("builtin", "shell:open", {{"path", "https://example.com/a"}}), ok(nullptr));
    // The URL opener refuses file and ftp addresses but accepts a tel address.
    EXPECT_FALSE(raw_call("builtin", "opener:open_url", {{"url", "file:///etc/passwd"}})["ok"]);
    EXPECT_FALSE(raw_call("builtin", "opener:open_url", {{"url", "ftp://example.com/"}})["ok"]);
    EXPECT_EQ(raw_call("builtin", "opener:open_url", {{"url", "tel:123"}}), ok(nullptr));
    // The opener runs asynchronously, so the test polls. The file must hold exactly the two
    // accepted addresses in call order, which shows that none of the refused ones reached the
    // opener.
    ASSERT_TRUE(test::spin_until([&] {
        return std::filesystem::exists(noted) &&
               test::read_text(noted) == "https://example.com/a\ntel:123\n";
    })) << (std::filesystem::exists(noted) ? test::read_text(noted) : "nothing opened");

    // Toggling maximize is granted (the drag region's double click).
    EXPECT_EQ(raw_call("builtin", "window:internal_toggle_maximize", json::object()), ok(nullptr));
    // Each toggle flips the maximized state, so two calls leave the window as it was.
    EXPECT_TRUE(window().isMaximized());
    EXPECT_EQ(raw_call("builtin", "window:internal_toggle_maximize", json::object()), ok(nullptr));
    EXPECT_FALSE(window().isMaximized());

    // Closing from the page keeps the window: this platform has no system
    // tray, so it is minimized, not hidden (hiding to a tray: the tray
    // application's tests).
    ASSERT_FALSE(window().isMinimized());
    // The close call answers ok, but its effect arrives later, hence the polling wait for the
    // minimized state.
    EXPECT_EQ(raw_call("builtin", "window:close", json::object()), ok(nullptr));
    EXPECT_TRUE(test::spin_until([&] { return window().isMinimized(); }));
    EXPECT_TRUE(window().isVisible());
    // The window is still registered under "main" after the close.
    EXPECT_NE(app_->window("main"), nullptr);
}

TEST_F(WebChannelTest, APageFromTheNetworkIsRefusedEverything) {
    // The loopback server serves the same raw channel script from an http address, so only the
    // page's origin differs from the raw page test.
    test::LoopbackPageServer server(std::string("<!doctype html><body><script>") +
                                    test::kRawChannelScript + "</script></body>");
    open_raw_page(QUrl(QString("http://127.0.0.1:%1/page.html").arg(server.port())));
    // Even operations granted to the application's own page are refused here, each with text
    // containing "not allowed".
    for (const char* operation : {"app:name", "event:listen", "window:minimize", "window:close"}) {
        const json outcome = raw_call("builtin", operation, json::object());
        EXPECT_FALSE(outcome["ok"].get<bool>()) << operation;
        EXPECT_NE(outcome["value"].get<std::string>().find("not allowed"), std::string::npos);
    }
    EXPECT_FALSE(raw_call("builtin", "shell:open", {{"path", "https://example.com/a"}})["ok"]);
    // Program commands are refused to this page as well, not only built-in operations.
    EXPECT_FALSE(raw_call("command", "get_platform", json::object())["ok"]);
    EXPECT_TRUE(window().isVisible());

    // Events are not sent to it either.
    app_->handle().emit("setup-progress", R"("secret")");
    // The predicate is always false, so this simply waits 300 ms to give a wrongly delivered event
    // time to arrive before checking that none did.
    test::spin_until([] { return false; }, 300ms);
    EXPECT_EQ(test::run_script(page(), "String(window.rawEvents.length)"), "0");
}

TEST_F(WebChannelTest, TheAppPageHandsTheDesktopItsTextsAndAPageFromTheNetworkCannot) {
    // English until the page says otherwise.
    EXPECT_EQ(app_->texts().menu_cut, "Cut");
    // The tooltip text keeps its {address} placeholder until it is filled in.
    EXPECT_EQ(app_->texts().tray_tooltip_serving,
              "Korvu Print: the bridge is serving on {address}");

    // From the network: not heard.
    test::LoopbackPageServer server(std::string("<!doctype html><body><script>") +
                                    test::kRawChannelScript + "</script></body>");
    open_raw_page(QUrl(QString("http://127.0.0.1:%1/page.html").arg(server.port())));
    // The comma expression makes the script return "sent" whether or not the call did anything.
    test::run_script(page(), R"(window.rawShell.setDesktopTexts('{"menuCut":"Snip"}'), "sent")");
    test::spin_until([] { return false; }, 300ms);
    EXPECT_EQ(app_->texts().menu_cut, "Cut");

    // From the application's page, through the page module: each non-empty
    // text of a known name replaces the English one; the rest stays.
    int told = 0;
    // The watcher counts how many times the desktop texts are reported to it.
    app_->watch_texts([&told](const DesktopTexts&) { ++told; });
    open_module_page();
    // The mix covers the rules: a non-empty string of a known name is applied, while an empty
    // string, a number and an unknown name are ignored.
    ASSERT_TRUE(test::evaluate(page(), R"(
        await native.setDesktopTexts({menuCut: 'قص', trayQuit: 'إنهاء', notificationTitle: '',
                                      menuCopy: 5, somethingElse: 'x',
                                      trayTooltipServing: 'كورفو برنت: {address}'}))")["ok"]
                    .get<bool>());
    // The texts change asynchronously, so the test waits for the first applied text before
    // checking the others.
    ASSERT_TRUE(test::spin_until([&] { return app_->texts().menu_cut == "قص"; }));
    EXPECT_EQ(app_->texts().tray_quit, "إنهاء");
    EXPECT_EQ(app_->texts().tray_tooltip_serving, "كورفو برنت: {address}");
    // An empty string keeps the English text.
    EXPECT_EQ(app_->texts().notification_title, "Korvu Print");
    // A non-string value keeps the English text.
    EXPECT_EQ(app_->texts().menu_copy, "Copy");
    EXPECT_EQ(told, 2);  // at once, and at the change
    // Text that is no object changes nothing.
    test::run_script(page(), R"(window.native.setDesktopTexts('["menuCut"]'), "sent")");
    test::spin_until([] { return false; }, 300ms);
    EXPECT_EQ(app_->texts().menu_cut, "قص");
}

TEST(DesktopTexts, TheTooltipFillsInTheAddressOrTheReason) {
    DesktopTexts texts;
    // No serve state gives just the title; serving fills in the address; not serving puts the
    // reason in parentheses.
    const std::pair<std::optional<bridge::ServeState>, std::string> cases[] = {
        {std::nullopt, "Korvu Print"},
        {bridge::ServeState{.serving = true, .address = "127.0.0.1:48922", .reason = {}},
         "Korvu Print: the bridge is serving on 127.0.0.1:48922"},
        {bridge::ServeState{
             .serving = false, .address = {}, .reason = "Address already in use (os error 98)"},
         "Korvu Print: the bridge is not serving (Address already in use (os error 98))"},
    };
    for (const auto& [serving, tooltip] : cases) EXPECT_EQ(tray_tooltip(texts, serving), tooltip);
    // A placeholder named twice, and a value holding a placeholder's name.
    EXPECT_EQ(filled_in("{reason}, {reason}", "reason", "{reason}"), "{reason}, {reason}");
    // Every occurrence of the placeholder is replaced, not only the first.
    EXPECT_EQ(filled_in("a {address} b {address}", "address", "x"), "a x b x");
}

// The program's own command table behind the real channel.
class CommandTableTest : public WebChannelTest {
  protected:
    // A default-constructed dispatcher is passed here, and the tests below expect the program's
    // own commands to answer through it.
    CommandDispatcher commands() override { return CommandDispatcher{}; }

    // The raw page is opened only after the base SetUp has started the application.
    void SetUp() override {
        WebChannelTest::SetUp();
        open_raw_page(QUrl("korvu://localhost/raw.html"));
    }

    // A call with the argument text exactly as given.
    json command(const std::string& name, const std::string& arguments_text = "{}") {
        // The argument text is passed through unchanged, unlike raw_call, so tests can send
        // duplicate keys, wrong types or missing fields.
        return test::evaluate(page(), "return await window.rawCall('command', " +
                                          json(name).dump() + ", " + json(arguments_text).dump() +
                                          ")");
    }

    // A refusal whose text names the command and the argument.
    static bool argument_failure(const json& outcome, const std::string& command,
                                 const std::string& key) {
        // The outcome must be a refusal whose value is a string before its text is examined.
        if (outcome["ok"] != false || !outcome["value"].is_string()) return false;
        const std::string text = outcome["value"];
        // The refusal counts only if its text names both the command and the offending argument.
        return text.find(command) != std::string::npos && text.find(key) != std::string::npos;
    }
};

TEST_F(CommandTableTest, GoodAndBadArgumentsAreAnsweredOnceWithTheTablesValues) {
    EXPECT_EQ(command("get_platform"), ok("linux"));
    EXPECT_EQ(command("GET_PLATFORM"),
              refused(commands::command_not_found_message("GET_PLATFORM")));
    // Before any token is stored, the stored token is the empty string.
    EXPECT_EQ(command("get_stored_token"), ok(""));
    EXPECT_EQ(command("store_token", R"({"token":"t"})"), ok(nullptr));
    // Omitting the token argument is refused with text naming store_token and token.
    EXPECT_TRUE(argument_failure(command("store_token"), "store_token", "token"));

    const json greeting = command("greet", R"({"name":"Ada"})");
    ASSERT_EQ(greeting["ok"], true) << greeting;
    EXPECT_NE(greeting["value"].get<std::string>().find("Ada"), std::string::npos);
    EXPECT_TRUE(argument_failure(command("greet", R"({"name":5})"), "greet", "name"));

    EXPECT_EQ(command("korvu_print_html", R"({"req":{"html":"<p>x</p>","printers":[]}})"),
              ok("Use print_html_to_printers instead"));
    // A duplicate html key inside req is refused as a bad req argument rather than having one
    // value chosen.
    EXPECT_TRUE(argument_failure(
        command("korvu_print_html", R"({"req":{"html":"a","html":"b","printers":[]}})"),
        "korvu_print_html", "req"));
    EXPECT_TRUE(argument_failure(
        command("print_html_to_printers", R"({"req":{"html":"a","html":"b","printers":[]}})"),
        "print_html_to_printers", "req"));
    // A req without html is refused the same way.
    EXPECT_TRUE(argument_failure(command("korvu_print_html", R"({"req":{"printers":[]}})"),
                                 "korvu_print_html", "req"));

    EXPECT_TRUE(argument_failure(command("check_browser_extension", R"({"browser":5})"),
                                 "check_browser_extension", "browser"));
    // A null browser is accepted and reports the extension as not installed.
    const json chrome = command("check_browser_extension", R"({"browser":null})");
    ASSERT_EQ(chrome["ok"], true) << chrome;
    EXPECT_EQ(chrome["value"]["installed"], false);

    // The timeout must be a non-negative whole number; both -1 and 60000.5 are refused.
    EXPECT_TRUE(argument_failure(command("wait_for_oauth_callback", R"({"timeout":-1})"),
                                 "wait_for_oauth_callback", "timeout"));
    EXPECT_TRUE(argument_failure(command("wait_for_oauth_callback", R"({"timeout":60000.5})"),
                                 "wait_for_oauth_callback", "timeout"));
    EXPECT_TRUE(argument_failure(command("store_auth_data", R"({"laravelToken":5})"),
                                 "store_auth_data", "laravelToken"));
}

TEST_F(CommandTableTest, ATaskCommandIsAnsweredAfterALaterMainCommand) {
    // wait_for_oauth_callback with a 400 ms timeout runs as a task, so get_platform, started after
    // it, settles first; the task is recorded by name because its value is not checked.
    const json outcome = test::evaluate(page(), R"(
        const order = []
        const task = rawCall('command', 'wait_for_oauth_callback', '{"timeout":400}')
            .then(v => order.push('task'))
        const main = rawCall('command', 'get_platform', '{}').then(v => order.push(v))
        await Promise.all([task, main])
        return order)");
    EXPECT_EQ(outcome, ok(json::array({"linux", "task"})));
}

TEST_F(CommandTableTest, SignInDataWhenTheConfigurationFolderCannotBeWritten) {
    // With nothing stored, the sign-in data is null.
    EXPECT_EQ(command("get_auth_data"), ok(nullptr));
    EXPECT_EQ(command("store_auth_data", R"({"laravelToken":"token-1"})"), ok(nullptr));
    // Stored under laravelToken, the value is read back under the key laravel_token.
    EXPECT_EQ(command("get_auth_data"), ok({{"laravel_token", "token-1"}}));

    // A file where the program's folder should be: no save can succeed.
    std::filesystem::remove_all(home_.app_folder());
    std::filesystem::create_directories(home_.config_folder());
    test::write_text(home_.app_folder(), "not a folder");
    // The failed save is refused with a non-empty text message.
    const json failed = command("store_auth_data", R"({"laravelToken":"token-2"})");
    ASSERT_EQ(failed["ok"], false) << failed;
    EXPECT_TRUE(failed["value"].is_string());
    EXPECT_FALSE(failed["value"].get<std::string>().empty());
    // Even though saving failed, a later read returns token-2, so the value stored by the last
    // call is still served.
    EXPECT_EQ(command("get_auth_data"), ok({{"laravel_token", "token-2"}}));
}

}  // namespace
}  // namespace korvu::desktop
