/*
 * Tests restore_auth_state, which loads the saved sign-in data into a handle's auth state. The
 * fixture points HOME and XDG_CONFIG_HOME into a temporary directory, so the data store path lands
 * there and each test starts with no store.
 */
#include "shell/sign_in/restore_auth_state.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/app/app_handle.hpp"
#include "core/sign_in_store/data_store.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace korvu::shell {
namespace {

class RestoreAuthStateTest : public testing::Test {
  protected:
    // Members are built in declaration order, so the directory exists before the variables that
    // point into it are set.
    test::TempDir home_{"restore-auth"};
    test::ScopedEnv home_env_{"HOME", home_.path().string()};
    test::ScopedEnv config_env_{"XDG_CONFIG_HOME", (home_ / "config").string()};

    // A handle with fresh, empty state, as start-up makes it.
    static AppHandle fresh_handle() {
        return AppHandle(std::make_shared<AppState>(AppState::make()));
    }
};

TEST_F(RestoreAuthStateTest, NoDataStoreLeavesTheStateEmpty) {
    const AppHandle app = fresh_handle();
    restore_auth_state(app);
    EXPECT_EQ(app.state().auth_data->get(), std::nullopt);
}

TEST_F(RestoreAuthStateTest, StoredTokensComeBackUnchanged) {
    for (const std::string token : {"token-T", ""}) {
        // Saving through one handle and restoring into a second shows the data goes through the
        // file, not through shared state.
        ASSERT_TRUE(save_stored_data(fresh_handle(), StoredData{token}));
        const AppHandle app = fresh_handle();
        restore_auth_state(app);
        // After a sign-out the empty token is restored, not "no sign-in data".
        EXPECT_EQ(app.state().auth_data->get(), AuthData{token}) << token;
    }
}

TEST_F(RestoreAuthStateTest, UnreadableDataStoreCountsAsAbsent) {
    const AppHandle app = fresh_handle();
    std::filesystem::create_directories(data_store_path(app).parent_path());
    // A file that has the store's keys but cannot be read back; after it, the state is expected to
    // stay empty.
    std::ofstream(data_store_path(app)) << R"({"cipher":"AAAA","nonce":"AAAA"})";
    app.state().auth_data->set(std::nullopt);
    restore_auth_state(app);
    EXPECT_EQ(app.state().auth_data->get(), std::nullopt);
}

}  // namespace
}  // namespace korvu::shell
