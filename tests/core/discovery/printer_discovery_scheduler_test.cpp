#include <gtest/gtest.h>

#include "core/discovery/printer_discovery.hpp"
#include "support/cups_testbed.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace korvu {
namespace {

TEST(GetPrinters, ListsTheSchedulersQueuesInOrderWithTheDefaultMarked) {
    test::CupsTestbed scheduler({"A", "B"});
    const auto printers = get_printers();
    ASSERT_EQ(printers.size(), 2u);
    EXPECT_EQ(printers[0].name, "A");
    EXPECT_EQ(printers[0].displayName, "A");
    EXPECT_EQ(printers[0].description, std::optional<std::string>("cups-pdf:/A"));
    EXPECT_EQ(printers[0].status, std::optional<std::string>(""));
    EXPECT_EQ(printers[0].options, default_printer_options());
    EXPECT_TRUE(printers[0].is_default);
    EXPECT_EQ(printers[1].name, "B");
    EXPECT_EQ(printers[1].description, std::optional<std::string>("cups-pdf:/B"));
    EXPECT_FALSE(printers[1].is_default);
}

TEST(GetPrinters, SchedulerWithoutQueuesGivesAnEmptyList) {
    test::CupsTestbed scheduler({});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(get_printers().empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(GetPrinters, NoLpstatOnThePathGivesAnEmptyList) {
    test::TempDir empty_bin;
    test::ScopedEnv path("PATH", empty_bin.path().string());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(get_printers().empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(GetPrinters, FailingListingStillTriesTheDefaultButHasNothingToMark) {
    // A stand-in lpstat whose -v fails after printing a device line.
    test::TempDir bin;
    const auto script = bin / "lpstat";
    {
        std::FILE* file = std::fopen(script.c_str(), "w");
        std::fputs(
            "#!/bin/sh\n"
            "if [ \"$1\" = -v ]; then echo 'device for A: x'; exit 1; fi\n"
            "echo 'system default destination: A'\n",
            file);
        std::fclose(file);
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    test::ScopedEnv path("PATH", bin.path().string() + ":/usr/bin:/bin");
    EXPECT_TRUE(get_printers().empty());
}

}  // namespace
}  // namespace korvu
