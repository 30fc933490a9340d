// Sign-in data across real starts of the tray application: the page stores and
// clears the token through the program's commands in the real window, driven
// over the web view's remote debugging port.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "desktop/desktop_session.hpp"
#include "desktop/devtools_client.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace korvu {
namespace {

using nlohmann::json;

// One start of the tray application whose page can be driven.
class DrivenTrayApp {
  public:
    DrivenTrayApp(test::DesktopSession& desktop, const test::TempDir& home)
        : port_(test::free_loopback_port()) {
        test::ChildOptions options;
        options.own_process_group = true;
        options.environment = test::home_environment(home.path().string());
        for (auto& entry : desktop.environment()) options.environment.push_back(entry);
        options.environment.push_back(test::remote_debugging_entry(port_));
        app_.emplace(options);
        page_ = test::wait_for_app_page(port_);
        // The address is listed as soon as the page is asked for; its document
        // (with the shell's scripts) comes a moment later.
        if (page_ && !test::wait_for([&] {
                return page_->evaluate(
                           "document.readyState === 'complete' && location.protocol "
                           "=== 'korvu:' && typeof QWebChannel === 'function'") == true;
            })) {
            page_.reset();
        }
    }

    bool driven() const { return page_ != nullptr; }
    std::string errors() { return app_->error_output(); }

    json command(const std::string& name, const std::string& arguments_json = "{}") {
        return page_->evaluate(test::command_call_script(name, arguments_json));
    }

  private:
    std::uint16_t port_;
    std::optional<test::ChildProcess> app_;
    std::unique_ptr<test::DevToolsPage> page_;
};

json ok(const json& value) {
    return {{"ok", true}, {"value", value}};
}

TEST(SignInAcrossStarts, TheStoredTokenSurvivesARestartAndASignOutLeavesTheEmptyToken) {
    test::DesktopSession desktop;
    test::TempDir home("sign-in-home");
    {
        DrivenTrayApp first(desktop, home);
        ASSERT_TRUE(first.driven()) << first.errors();
        EXPECT_EQ(first.command("get_auth_data"), ok(nullptr));
        EXPECT_EQ(first.command("store_auth_data", R"({"laravelToken":"token-1"})"), ok(nullptr));
        EXPECT_EQ(first.command("get_auth_data"), ok({{"laravel_token", "token-1"}}));
    }
    {
        DrivenTrayApp second(desktop, home);
        ASSERT_TRUE(second.driven()) << second.errors();
        EXPECT_EQ(second.command("get_auth_data"), ok({{"laravel_token", "token-1"}}));
        EXPECT_EQ(second.command("logout_auth_data"), ok(nullptr));
        EXPECT_EQ(second.command("get_auth_data"), ok(nullptr));
    }
    {
        DrivenTrayApp third(desktop, home);
        ASSERT_TRUE(third.driven()) << third.errors();
        EXPECT_EQ(third.command("get_auth_data"), ok({{"laravel_token", ""}}));
    }
}

}  // namespace
}  // namespace korvu
