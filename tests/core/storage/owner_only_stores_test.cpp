// The stores' files hold the sign-in token (under a key built into the
// program) and the printer settings: they are owner-only whatever the umask,
// and a file left with wider modes becomes owner-only on its next write.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/config_store/printer_config_store.hpp"
#include "core/discovery/printer_discovery.hpp"
#include "core/sign_in_store/data_store.hpp"
#include "support/config_home.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace korvu {
namespace {

PrinterInfo printer(std::string name) {
    PrinterInfo info;
    info.name = std::move(name);
    info.displayName = "Front desk";
    info.options = default_printer_options();
    return info;
}

TEST(OwnerOnlyStores, EveryStoreFileIsWrittenOwnerOnlyUnderAnyUmask) {
    // Discovery meets a scheduler that is not there and answers no printers.
    test::TempDir no_cups("no-cups");
    test::ScopedEnv server("CUPS_SERVER", (no_cups / "no-such.sock").string());
    for (const mode_t mask : {mode_t{022}, mode_t{0}}) {
        SCOPED_TRACE(mask);
        test::ConfigHome home;
        AppHandle app;
        const auto configs = home.app_folder() / "printer_configs.json";
        const auto lock = home.app_folder() / "printer_configs.json.lock";
        const auto data_store = home.app_folder() / "data_store.json";

        // A save of each store, under the umask of the case.
        const auto save_both = [&](const std::string& name, const std::string& token) {
            const mode_t previous = ::umask(mask);
            const bool saved = save_printer_config(app, printer(name)).has_value() &&
                               save_stored_data(app, {token}).has_value();
            ::umask(previous);
            return saved;
        };
        ASSERT_TRUE(save_both("A", "token-1"));
        EXPECT_EQ(test::file_mode(configs), 0600u);
        EXPECT_EQ(test::file_mode(lock), 0600u);
        EXPECT_EQ(test::file_mode(data_store), 0600u);
        EXPECT_EQ(test::folder_entries(home.app_folder()),
                  (std::vector<std::string>{"data_store.json", "printer_configs.json",
                                            "printer_configs.json.lock"}));

        // Files an earlier version left readable by everyone.
        ASSERT_EQ(::chmod(configs.c_str(), 0644), 0);
        ASSERT_EQ(::chmod(data_store.c_str(), 0666), 0);
        ASSERT_TRUE(save_both("B", "token-2"));
        EXPECT_EQ(test::file_mode(configs), 0600u);
        EXPECT_EQ(test::file_mode(data_store), 0600u);
        EXPECT_EQ(load_printer_configs(app),
                  (std::vector<PrinterInfo>{printer("A"), printer("B")}));
        EXPECT_EQ(load_stored_data(app), StoredData{"token-2"});
    }
}

}  // namespace
}  // namespace korvu
