#include "core/printing/converter_location.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace korvu {
namespace {

namespace fs = std::filesystem;

TEST(ConverterLocation, NoDataFolderIsReportedAsSuch) {
    auto path = wkhtmltopdf_path_in(std::nullopt);
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error(), "Failed to get app data directory");
}

TEST(ConverterLocation, MissingConverterNamesTheFullPathBelowTheDataFolder) {
    test::TempDir data("converter-data");
    test::ScopedEnv xdg("XDG_DATA_HOME", data.path().string());
    auto path = wkhtmltopdf_path();
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error(), "wkhtmltopdf binary not found at: " + data.path().string() +
                                "/korvu-zrb/dependencies/linux/wkhtmltopdf");
}

TEST(ConverterLocation, ConverterIsMadeExecutableOnEveryCall) {
    test::TempDir data("converter-data");
    test::ScopedEnv xdg("XDG_DATA_HOME", data.path().string());
    const fs::path folder = data / "korvu-zrb/dependencies/linux";
    fs::create_directories(folder);
    { std::ofstream(folder / "wkhtmltopdf") << "#!/bin/sh\n"; }
    const auto rwxr_xr_x = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;

    for (const auto before : {fs::perms::owner_read, fs::perms::owner_all | fs::perms::others_write,
                              fs::perms::set_uid | fs::perms::owner_all}) {
        fs::permissions(folder / "wkhtmltopdf", before);
        auto path = wkhtmltopdf_path();
        ASSERT_TRUE(path) << path.error();
        EXPECT_EQ(*path, folder / "wkhtmltopdf");
        EXPECT_EQ(fs::status(*path).permissions(), rwxr_xr_x);
    }
}

}  // namespace
}  // namespace korvu
