#pragma once

// A start of the tray application whose page is driven by data-testid over the
// web view's remote debugging port, and pictures of its window kept in the
// artefacts folder.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "core/process/process_runner.hpp"
#include "desktop/desktop_session.hpp"
#include "desktop/devtools_client.hpp"
#include "support/child_process.hpp"
#include "support/wait_for.hpp"

namespace korvu::test {

// A start of the tray application with `home` as its home folder on `desktop`,
// `bin` first on PATH (stand-ins of the programs it starts) and the web view's
// remote debugging on `debugging_port`; in a process group of its own, so the
// web view's helper processes end with it.
inline ChildOptions tray_app_options(const std::filesystem::path& home,
                                     const DesktopSession& desktop,
                                     const std::filesystem::path& bin,
                                     std::uint16_t debugging_port) {
    ChildOptions options;
    options.own_process_group = true;
    options.environment = home_environment(home.string());
    for (auto& entry : desktop.environment()) options.environment.push_back(entry);
    const char* path = std::getenv("PATH");
    options.environment.emplace_back("PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin"));
    options.environment.push_back(remote_debugging_entry(debugging_port));
    return options;
}

// The application's window, its page driven by data-testid. `options` gives the
// program's start for a remote debugging port; a world (EndToEndWorld) gives it
// through its app_options.
class DrivenWindow {
  public:
    explicit DrivenWindow(const std::function<ChildOptions(std::uint16_t)>& options)
        : port_(free_loopback_port()) {
        app_.emplace(options(port_));
        page_ = wait_for_app_page(port_);
        if (page_ && !shown(".app-layout")) page_.reset();
    }

    template <typename World>
        requires requires(const World& world) { world.app_options(std::uint16_t{}); }
    explicit DrivenWindow(const World& world)
        : DrivenWindow([&world](std::uint16_t port) { return world.app_options(port); }) {}

    bool driven() const { return page_ != nullptr; }
    std::string errors() { return app_->error_output(); }
    // The running program (its pid, its exit, its output).
    ChildProcess& process() { return *app_; }
    // The page over the remote debugging port, for calls beyond evaluate().
    DevToolsPage& page() { return *page_; }

    nlohmann::json evaluate(const std::string& script) { return page_->evaluate(script); }

    // Calls a program command over the page's web channel: {"ok", "value"}.
    nlohmann::json command(const std::string& name, const std::string& arguments_json = "{}") {
        return evaluate(command_call_script(name, arguments_json));
    }

    // An element matching `selector` is there (waiting up to 30 s).
    bool shown(const std::string& selector) {
        return wait_for([&] {
            return evaluate("document.querySelector(" + nlohmann::json(selector).dump() +
                            ") !== null") == true;
        });
    }
    bool shown_id(const std::string& id) { return shown(by_id(id)); }

    bool click(const std::string& selector) {
        if (!shown(selector)) return false;
        return evaluate("(() => { document.querySelector(" + nlohmann::json(selector).dump() +
                        ").click(); return true })()") == true;
    }
    bool click_id(const std::string& id) { return click(by_id(id)); }

    // Types a value into a field as the user would (an input event after it).
    bool fill_id(const std::string& id, const std::string& value) {
        if (!shown_id(id)) return false;
        return evaluate("(() => { const field = document.querySelector(" +
                        nlohmann::json(by_id(id)).dump() +
                        "); field.value = " + nlohmann::json(value).dump() +
                        "; field.dispatchEvent(new Event('input', { bubbles: true })); return "
                        "true })()") == true;
    }

    std::string text(const std::string& selector) {
        const nlohmann::json value = evaluate(
            "document.querySelector(" + nlohmann::json(selector).dump() + ")?.innerText ?? ''");
        return value.is_string() ? value.get<std::string>() : value.dump();
    }

    // Waits until the element's text contains `part`; answers its last text.
    std::string wait_for_text(const std::string& id, const std::string& part) {
        std::string last;
        wait_for([&] {
            last = text(by_id(id));
            return last.find(part) != std::string::npos;
        });
        return last;
    }

    // Clicks the Test button of `printer`'s card and answers the outcome the
    // card shows once the print has ended, or '' when it has not ended within
    // `timeout` (a print may take long on a busy machine). The card's outcome
    // is this print's own; the message line may already show another text,
    // since an earlier message's clearing takes a later one with it.
    std::string test_print_on_card(const std::string& printer,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(120)) {
        const std::string card =
            "[data-testid=\"printer-card\"][data-printer=" + nlohmann::json(printer).dump() + "] ";
        if (!click(card + by_id("printer-test"))) return {};
        std::string outcome;
        wait_for(
            [&] {
                outcome = text(card + by_id("printer-test-result"));
                return !outcome.empty();
            },
            timeout);
        return outcome;
    }

    // Waits until the clearing of every message shown so far has run. Each
    // message clears the message line 5 s after it was shown, whatever shows
    // then: a message shown sooner may go with it at once.
    void after_messages() { std::this_thread::sleep_for(std::chrono::milliseconds(5250)); }

    bool condition(const std::string& script) {
        return wait_for([&] { return evaluate(script) == true; });
    }

    static std::string by_id(const std::string& id) { return "[data-testid=\"" + id + "\"]"; }

  private:
    std::uint16_t port_;
    std::optional<ChildProcess> app_;
    std::unique_ptr<DevToolsPage> page_;
};

// Signs `user` in through the page: the shell keeps the token
// ("token-state"), the page the user, and a reload of the page starts it
// signed in (with a channel client of its own again, see command()).
inline void sign_in_through_the_page(DrivenWindow& window, const nlohmann::json& user) {
    ASSERT_EQ(window.command("store_auth_data", R"({"laravelToken":"token-state"})"),
              nlohmann::json({{"ok", true}, {"value", nullptr}}));
    ASSERT_EQ(window.evaluate("localStorage.setItem('korvuUser', " +
                              nlohmann::json(user.dump()).dump() + "); location.reload(); true"),
              true);
    ASSERT_TRUE(window.shown_id("nav-dashboard")) << window.errors();
}

// Keeps the application's window (width x height on `desktop`) as a picture
// in the artefacts folder.
inline void keep_window_picture(const DesktopSession& desktop, const std::string& name,
                                int width = 1000, int height = 700) {
    namespace fs = std::filesystem;
    const fs::path artifacts = KORVU_ARTIFACT_DIR;
    fs::create_directories(artifacts);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the page transition ends
    const auto window = desktop.visible_window("korvu-zrb", width, height);
    ASSERT_TRUE(window.has_value()) << "the window is not shown";
    const std::string screen = (artifacts / (name + "-screen.png")).string();
    ASSERT_TRUE(desktop.screenshot(screen));
    const std::string crop = std::to_string(window->width) + "x" + std::to_string(window->height) +
                             "+" + std::to_string(window->x) + "+" + std::to_string(window->y);
    auto cropped = process::run(
        "convert", {screen, "-crop", crop, "+repage", (artifacts / (name + ".png")).string()},
        {process::Stream::Null, process::Stream::Null, process::Stream::Null});
    EXPECT_TRUE(cropped && cropped->success());
    fs::remove(screen);
}

}  // namespace korvu::test
