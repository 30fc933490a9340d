#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "core/discovery/printer_discovery.hpp"
#include "support/cups_testbed.hpp"
#include "support/noted_processes.hpp"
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

// A stopped scheduler never answers: each `lpstat` run is killed with its
// children at its time limit, and the answer is what failed runs give.
TEST(GetPrinters, StoppedSchedulerEndsEachRunAtItsTimeLimit) {
    test::CupsTestbed scheduler({"A", "B"});
    test::TempDir bin;
    test::NotedProcesses noted(bin / "noted");
    noted.wrap(bin / "lpstat", "/usr/bin/lpstat");
    test::ScopedEnv path("PATH", bin.path().string() + ":" + std::getenv("PATH"));
    std::optional<test::ScopedEnv> limit;
    limit.emplace("KORVU_PRINT_SYSTEM_TIMEOUT_MS", "1000");

    const int cupsd = scheduler.pid();
    ASSERT_GT(cupsd, 0);
    ASSERT_EQ(::kill(cupsd, SIGSTOP), 0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const auto began = std::chrono::steady_clock::now();
    const auto printers = get_printers();
    const auto took = std::chrono::steady_clock::now() - began;
    ::kill(cupsd, SIGCONT);
    const std::string output = testing::internal::GetCapturedStdout();
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(printers.empty());
    EXPECT_EQ(output, "");
    const std::string line = "❌ lpstat timed out after 1000 ms (KORVU_PRINT_SYSTEM_TIMEOUT_MS)\n";
    EXPECT_EQ(errors, line + line);
    EXPECT_GE(took, std::chrono::milliseconds(1000));
    EXPECT_LT(took, std::chrono::seconds(30));
    ASSERT_EQ(noted.pids().size(), 4u);  // two wrappers, two lpstat
    EXPECT_TRUE(noted.all_gone());

    // The listing's failure is the time-out in its own words, which name lpstat
    // and the setting once.
    ASSERT_EQ(::kill(cupsd, SIGSTOP), 0);
    testing::internal::CaptureStderr();
    const auto listed = list_printers();
    ::kill(cupsd, SIGCONT);
    (void)testing::internal::GetCapturedStderr();
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error(), "lpstat timed out after 1000 ms (KORVU_PRINT_SYSTEM_TIMEOUT_MS)");

    // The scheduler goes on; the next call (with the default limit) is answered in full.
    limit.reset();
    EXPECT_EQ(get_printers().size(), 2u);
}

// A stand-in lpstat on PATH: `listing` is the shell text run for "-v"; "-d"
// names A as the default.
class StandInLpstat {
  public:
    explicit StandInLpstat(const std::string& listing) {
        const auto script = bin_ / "lpstat";
        std::FILE* file = std::fopen(script.c_str(), "w");
        const std::string text = "#!/bin/sh\nif [ \"$1\" = -v ]; then " + listing +
                                 "; fi\necho 'system default destination: A'\n";
        std::fputs(text.c_str(), file);
        std::fclose(file);
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    std::string path() const { return bin_.path().string() + ":/usr/bin:/bin"; }

  private:
    test::TempDir bin_;
};

// When the queues cannot be listed, list_printers says why, while get_printers
// (what the bridge answers) folds it into an empty list as before.
TEST(ListPrinters, ReportsWhyTheQueuesCouldNotBeListed) {
    struct Case {
        const char* what;
        std::string listing;  // the stand-in's -v; empty: the real lpstat
        std::string expected;
    };
    const Case cases[] = {
        {"the real lpstat with no scheduler behind CUPS_SERVER", "",
         "lpstat: Scheduler is not running."},
        {"a failure with several lines of error output",
         "echo 'device for A: x'; echo 'lpstat: Bad file descriptor' >&2; echo more >&2; exit 1",
         "lpstat: Bad file descriptor"},
        {"a failure that says nothing", "exit 3", "lpstat -v exited with status 3"},
        {"a run ended by a signal", "kill -TERM $$", "lpstat -v was ended by signal 15"},
    };
    test::TempDir nothing("no-scheduler");
    test::ScopedEnv server("CUPS_SERVER", (nothing / "cups.sock").string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<StandInLpstat> stand_in;
        std::optional<test::ScopedEnv> path;
        if (!c.listing.empty()) {
            stand_in.emplace(c.listing);
            path.emplace("PATH", stand_in->path());
        }
        const auto listed = list_printers();
        ASSERT_FALSE(listed.has_value());
        EXPECT_EQ(listed.error(), c.expected);
        EXPECT_TRUE(get_printers().empty());
    }
}

TEST(ListPrinters, NoLpstatOnThePathIsAFailureToRunIt) {
    test::TempDir empty_bin;
    test::ScopedEnv path("PATH", empty_bin.path().string());
    const auto listed = list_printers();
    ASSERT_FALSE(listed.has_value());
    EXPECT_TRUE(listed.error().starts_with("Failed to run lpstat: ")) << listed.error();
    EXPECT_NE(listed.error().find("(os error 2)"), std::string::npos) << listed.error();
}

// A scheduler without queues makes lpstat -v fail as well, but that is an
// empty list, not an unreachable print system.
TEST(ListPrinters, AReachableSchedulerWithoutQueuesIsAnEmptyList) {
    test::CupsTestbed scheduler({});
    const auto listed = list_printers();
    ASSERT_TRUE(listed.has_value()) << listed.error();
    EXPECT_TRUE(listed->empty());
}

TEST(ListPrinters, ListsAndMarksLikeGetPrinters) {
    test::CupsTestbed scheduler({"A", "B"});
    const auto listed = list_printers();
    ASSERT_TRUE(listed.has_value()) << listed.error();
    EXPECT_EQ(*listed, get_printers());
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_TRUE((*listed)[0].is_default);
}

}  // namespace
}  // namespace korvu
