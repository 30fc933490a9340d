/*
 * Checks how the converter's location is chosen. The program's own copy below the data folder
 * (here from XDG_DATA_HOME) comes first and is given fixed permissions on every lookup. Otherwise
 * system_wkhtmltopdf searches PATH, and when neither yields a file, the error names the own copy's
 * full path. The tests set XDG_DATA_HOME, PATH and the working folder, so each result depends only
 * on files made in temporary folders.
 */
#include "core/printing/converter_location.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <vector>

#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace korvu {
namespace {

namespace fs = std::filesystem;

TEST(ConverterLocation, NoDataFolderIsReportedAsSuch) {
    // Given no data folder at all, the lookup answers with this fixed error text.
    auto path = wkhtmltopdf_path_in(std::nullopt);
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error(), "Failed to get app data directory");
}

TEST(ConverterLocation, MissingConverterNamesTheFullPathBelowTheDataFolder) {
    test::TempDir data("converter-data");
    test::ScopedEnv xdg("XDG_DATA_HOME", data.path().string());
    // No wkhtmltopdf along PATH either.
    test::ScopedEnv search_path("PATH", data.path().string());
    // PATH names only the empty data folder, so the PATH search finds nothing. The error therefore
    // reports the own copy's expected location.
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

    // Each starting mode (owner read only, an extra others_write, an extra set_uid) must end at
    // exactly rwxr-xr-x. So each call both adds execute bits and strips write and set-id bits, not
    // just the first call.
    for (const auto before : {fs::perms::owner_read, fs::perms::owner_all | fs::perms::others_write,
                              fs::perms::set_uid | fs::perms::owner_all}) {
        fs::permissions(folder / "wkhtmltopdf", before);
        auto path = wkhtmltopdf_path();
        ASSERT_TRUE(path) << path.error();
        EXPECT_EQ(*path, folder / "wkhtmltopdf");
        EXPECT_EQ(fs::status(*path).permissions(), rwxr_xr_x);
    }
}

// Without a copy of the program's own, the first executable wkhtmltopdf in an
// absolute PATH folder is used, as it is.
TEST(ConverterLocation, WithoutAnOwnCopyTheSystemConverterAlongPathIsUsed) {
    test::TempDir root("converter-system");
    test::ScopedEnv xdg("XDG_DATA_HOME", (root / "data").string());
    // Writes a small script at root/folder/wkhtmltopdf with the given mode and returns its path.
    const auto place = [&](const std::string& folder, fs::perms mode) {
        fs::create_directories(root / folder);
        std::ofstream(root / folder / "wkhtmltopdf") << "#!/bin/sh\n";
        fs::permissions(root / folder / "wkhtmltopdf", mode);
        return root / folder / "wkhtmltopdf";
    };
    const auto readable = fs::perms::owner_read | fs::perms::group_read;
    const auto executable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;
    place("not-executable", readable);
    // A directory carrying the converter's name, which the search must pass over.
    fs::create_directories(root / "a-folder" / "wkhtmltopdf");
    const fs::path first = place("first", executable);
    const fs::path second = place("second", executable);
    place("relative", executable);

    struct Case {
        std::string path;
        std::optional<fs::path> found;
    };
    const std::string r = root.path().string();
    // First case: the non-executable file and the directory are skipped, and "first" wins over
    // "second" by order. Second case: "second" is found before the empty entry and "first" are
    // reached. Third and fourth cases: only relative, empty or absent entries, so nothing is
    // found.
    const std::vector<Case> cases = {
        {r + "/not-executable:" + r + "/a-folder:" + r + "/first:" + r + "/second", first},
        {r + "/second::" + r + "/first", second},
        // Relative and empty entries would name the working folder's files.
        {"relative::.:" + r + "/nothing-here", std::nullopt},
        {"", std::nullopt},
    };
    const fs::path working = fs::current_path();
    // With the working folder at root, "relative" and "." would name real executables if such
    // entries were honoured. The folder is restored after the loop.
    fs::current_path(root.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        test::ScopedEnv search_path("PATH", c.path);
        EXPECT_EQ(system_wkhtmltopdf(), c.found);
        auto path = wkhtmltopdf_path();
        if (c.found) {
            ASSERT_TRUE(path) << path.error();
            EXPECT_EQ(*path, *c.found);
        } else {
            ASSERT_FALSE(path);
            EXPECT_EQ(path.error(), "wkhtmltopdf binary not found at: " + r +
                                        "/data/korvu-zrb/dependencies/linux/wkhtmltopdf");
        }
    }
    fs::current_path(working);
    // The system's file is not the program's to change.
    EXPECT_EQ(fs::status(first).permissions(), executable);

    // A copy of the program's own comes first.
    test::ScopedEnv search_path("PATH", r + "/first");
    // PATH still names an executable, yet once the own copy exists it is returned instead.
    const fs::path own = root / "data/korvu-zrb/dependencies/linux/wkhtmltopdf";
    fs::create_directories(own.parent_path());
    { std::ofstream(own) << "#!/bin/sh\n"; }
    auto path = wkhtmltopdf_path();
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, own);
}

}  // namespace
}  // namespace korvu
