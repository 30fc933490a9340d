#include "core/process/process_runner.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/child_descriptors.hpp"
#include "support/noted_processes.hpp"
#include "support/peak_memory.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace korvu::process {
namespace {

const Streams kCaptureBoth{Stream::Null, Stream::Capture, Stream::Capture};

TEST(ProcessRunner, CapturesBothStreamsAndTheExitStatus) {
    auto outcome = run("sh", {"-c", "printf out; printf err >&2; exit 3"}, kCaptureBoth);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->output, "out");
    EXPECT_EQ(outcome->error, "err");
    EXPECT_EQ(outcome->exit_status, 3);
    EXPECT_FALSE(outcome->success());
}

TEST(ProcessRunner, ArgumentsAreNotInterpretedByAShell) {
    auto outcome = run("printf", {"%s|", "a b", "$HOME", ";", "*"}, kCaptureBoth);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->output, "a b|$HOME|;|*|");
}

TEST(ProcessRunner, LargeOutputOnBothStreamsDoesNotDeadlock) {
    const Streams keep_all{Stream::Null, Stream::Capture, Stream::Capture, 1000000, 1000000};
    auto outcome =
        run("sh", {"-c", "head -c 1000000 /dev/zero; head -c 1000000 /dev/zero >&2"}, keep_all);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->output.size(), 1000000u);
    EXPECT_EQ(outcome->error.size(), 1000000u);
}

// Only a head of each stream is kept, in whole lines where there are any; the
// rest is read to the end, so the program finishes writing and its exit status
// is what it said.
TEST(ProcessRunner, KeepsAHeadOfEachStreamAndDrainsTheRest) {
    struct Case {
        const char* what;
        std::string script;  // exits 7 once it has written everything
        Streams streams;
        std::string output;
        std::string error;
    };
    const std::string line = "device for Q: cups-pdf:/Q\n";  // 26 bytes
    const std::string fifty_mib = "yes 'device for Q: cups-pdf:/Q' | head -c 52428800";
    std::string error_head;
    while (error_head.size() + line.size() <= kErrorTextLimit) error_head += line;
    const std::vector<Case> cases = {
        {"50 MiB of error text: the whole lines within the error limit",
         fifty_mib + " >&2; printf ok", kCaptureBoth, "ok", error_head},
        {"50 MiB of output under a small limit: two whole lines",
         fifty_mib,
         {Stream::Null, Stream::Capture, Stream::Capture, 60, 60},
         line + line,
         ""},
        {"one long line: the limit's worth of it",
         "head -c 100000 /dev/zero | tr '\\0' x",
         {Stream::Null, Stream::Capture, Stream::Capture, 1000, 1000},
         std::string(1000, 'x'),
         ""},
        {"within the limits: everything, up to the last byte",
         "printf 'a\\nb'; printf 'c\\nd' >&2",
         {Stream::Null, Stream::Capture, Stream::Capture, 3, 3},
         "a\nb",
         "c\nd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto outcome = run("sh", {"-c", c.script + "; exit 7"}, c.streams);
        ASSERT_TRUE(outcome) << outcome.error();
        EXPECT_EQ(outcome->exit_status, 7);
        EXPECT_TRUE(outcome->output == c.output) << outcome->output.size() << " bytes";
        EXPECT_TRUE(outcome->error == c.error) << outcome->error.size() << " bytes";
    }
}

// A listing that never ends (gigabytes a second) is read and dropped until
// its time limit stops it; the runner's memory stays where it was.
TEST(ProcessRunner, AnEndlessWriterIsDrainedUntilItsTimeLimitInBoundedMemory) {
    const long before = test::peak_resident_kib();
    auto outcome = run("yes", {"device for Q: cups-pdf:/Q"}, kCaptureBoth,
                       TimeLimit{std::chrono::milliseconds(1500), "KORVU_SOME_TIMEOUT_MS"});
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), "yes timed out after 1500 ms (KORVU_SOME_TIMEOUT_MS)");
    ASSERT_GT(before, 0);
    // Kept whole, the output would grow by hundreds of MiB a second; the bound
    // leaves room for the sanitizer build's own bookkeeping.
    EXPECT_LT(test::peak_resident_kib() - before, 64 * 1024 + kOutputLimit / 1024);
}

TEST(ProcessRunner, EnvironmentChangesSetAndRemoveVariables) {
    test::ScopedEnv kept("KORVU_TEST_KEPT", "kept");
    test::ScopedEnv removed("KORVU_TEST_REMOVED", "there");
    test::ScopedEnv replaced("KORVU_TEST_REPLACED", "old");
    const std::string script =
        "printf '%s|%s|%s|%s' \"$KORVU_TEST_KEPT\" \"${KORVU_TEST_REMOVED-unset}\" "
        "\"$KORVU_TEST_REPLACED\" \"$KORVU_TEST_ADDED\"";
    auto outcome = run("sh", {"-c", script}, kCaptureBoth, {},
                       {{"KORVU_TEST_REMOVED", std::nullopt},
                        {"KORVU_TEST_REPLACED", "new"},
                        {"KORVU_TEST_ADDED", "added=with equals"}});
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->output, "kept|unset|new|added=with equals");
    // Without changes the environment is inherited whole.
    auto plain = run("sh", {"-c", script}, kCaptureBoth);
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(plain->output, "kept|there|old|");
}

TEST(ProcessRunner, ReportsASignal) {
    auto outcome = run("sh", {"-c", "kill -TERM $$"}, kCaptureBoth);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_FALSE(outcome->exit_status.has_value());
    EXPECT_EQ(outcome->signal, 15);
}

TEST(ProcessRunner, MissingProgramIsTheSystemErrorText) {
    auto outcome = run("korvu-no-such-program", {}, kCaptureBoth);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), "No such file or directory (os error 2)");
}

TEST(ProcessRunner, NullInputEndsReadsAtOnce) {
    auto outcome = run("cat", {}, kCaptureBoth);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_TRUE(outcome->success());
    EXPECT_EQ(outcome->output, "");
}

TEST(ProcessRunner, ChildGetsTheDefaultBrokenPipeAction) {
    // Even when this process ignores SIGPIPE, the child must not inherit that.
    signal(SIGPIPE, SIG_IGN);
    auto status = run("sh", {"-c", "trap - PIPE; kill -PIPE $$"}, kCaptureBoth);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->signal, SIGPIPE);
}

TEST(ProcessRunner, ChildKeepsOnlyItsStandardStreams) {
    // Descriptors a library opened without close-on-exec, the kind a converter
    // or `lp` must never hold on to.
    const int file = ::open("/dev/null", O_RDONLY);
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    ASSERT_GE(file, 0);
    ASSERT_GE(socket, 0);

    EXPECT_EQ(test::child_descriptor_list(), "0\n1\n2\n");

    for (int fd : {file, socket, pipe_ends[0], pipe_ends[1]}) ::close(fd);
}

// The writer blocks until the reader has opened the FIFO: only runs at the same
// time can finish.
TEST(ProcessRunner, RunTogetherRunsAllAtOnceAndAnswersInOrder) {
    const test::TempDir folder("together");
    const std::string fifo = (folder.path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const auto outcomes = run_together({
        {"sh", {"-c", "printf rendezvous > " + fifo + "; printf wrote"}, kCaptureBoth},
        {"korvu-no-such-program", {}, kCaptureBoth},
        {"cat", {fifo}, kCaptureBoth},
    });
    ASSERT_EQ(outcomes.size(), 3u);
    ASSERT_TRUE(outcomes[0]) << outcomes[0].error();
    EXPECT_EQ(outcomes[0]->output, "wrote");
    EXPECT_EQ(outcomes[1].error(), "No such file or directory (os error 2)");
    ASSERT_TRUE(outcomes[2]) << outcomes[2].error();
    EXPECT_EQ(outcomes[2]->output, "rendezvous");
    EXPECT_TRUE(outcomes[2]->success());
}

// A run past its time limit is killed with its whole process group and
// answered with a text naming the limit and its setting; one that ends in time
// is answered as usual.
TEST(ProcessRunner, TimeLimitKillsTheRunWithItsChildren) {
    const test::TempDir folder("time-limit");
    test::NotedProcesses noted(folder / "noted");
    noted.wrap(folder / "slow", "sleep");  // a shell that waits for its child
    const TimeLimit limit{std::chrono::milliseconds(300), "KORVU_SOME_TIMEOUT_MS"};

    struct Case {
        std::string program;
        std::vector<std::string> arguments;
        Streams streams;
        std::string answer;  // the failure text, or the captured output
    };
    const std::string slow = (folder / "slow").string();
    const std::vector<Case> cases = {
        {slow, {"30"}, kCaptureBoth, "slow timed out after 300 ms (KORVU_SOME_TIMEOUT_MS)"},
        // Nothing captured: the exit alone is waited for.
        {slow,
         {"30"},
         {Stream::Null, Stream::Null, Stream::Null},
         "slow timed out after 300 ms (KORVU_SOME_TIMEOUT_MS)"},
        // The program ends at once, but a child it left keeps the output open.
        {"sh",
         {"-c", "sleep 30 & echo started"},
         kCaptureBoth,
         "sh timed out after 300 ms (KORVU_SOME_TIMEOUT_MS)"},
        {"sh", {"-c", "sleep 0.05; printf done"}, kCaptureBoth, "done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.arguments.back());
        const auto began = std::chrono::steady_clock::now();
        auto outcome = run(c.program, c.arguments, c.streams, limit);
        const auto took = std::chrono::steady_clock::now() - began;
        EXPECT_LT(took, std::chrono::seconds(10));
        if (c.answer == "done") {
            ASSERT_TRUE(outcome) << outcome.error();
            EXPECT_TRUE(outcome->success());
            EXPECT_EQ(outcome->output, c.answer);
            continue;
        }
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(), c.answer);
        EXPECT_GE(took, std::chrono::milliseconds(300));
    }
    ASSERT_EQ(noted.pids().size(), 4u);
    EXPECT_TRUE(noted.all_gone());
}

TEST(ProcessRunner, RunTogetherStopsOnlyTheRunPastItsLimit) {
    const auto outcomes = run_together({
        {"sleep", {"30"}, kCaptureBoth, TimeLimit{std::chrono::milliseconds(200), "A_MS"}},
        {"sh", {"-c", "sleep 0.5; printf late-but-unlimited"}, kCaptureBoth},
        {"printf", {"quick"}, kCaptureBoth, TimeLimit{std::chrono::milliseconds(5000), "B_MS"}},
    });
    ASSERT_EQ(outcomes.size(), 3u);
    ASSERT_FALSE(outcomes[0]);
    EXPECT_EQ(outcomes[0].error(), "sleep timed out after 200 ms (A_MS)");
    ASSERT_TRUE(outcomes[1]) << outcomes[1].error();
    EXPECT_EQ(outcomes[1]->output, "late-but-unlimited");
    ASSERT_TRUE(outcomes[2]) << outcomes[2].error();
    EXPECT_EQ(outcomes[2]->output, "quick");
}

}  // namespace
}  // namespace korvu::process
