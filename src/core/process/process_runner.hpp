#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/result.hpp"

namespace korvu::process {

// What a child's standard stream is connected to.
enum class Stream {
    Inherit,  // the program's own stream
    Null,     // the null device
    Capture,  // a pipe read to the end by the runner (standard input: not allowed)
};

// How much of a captured stream is kept: its first bytes up to the limit, cut
// back to the last line feed within them when there is one. The rest is read
// and dropped as it comes, so a program that writes without end neither blocks
// on a full pipe nor fills the program's memory.
// Standard error: the first lines of a tool's complaint, which a failure
// message carries.
inline constexpr std::size_t kErrorTextLimit = 4 * 1024;
// Standard output: a listing read line by line (`lpstat -v` writes a line of
// about a hundred bytes per queue, at most a 127-byte name and a 1 KiB device
// URI): thousands of queues even at the longest.
inline constexpr std::size_t kOutputLimit = 4 * 1024 * 1024;

struct Streams {
    Stream input = Stream::Inherit;
    Stream output = Stream::Inherit;
    Stream error = Stream::Inherit;
    std::size_t output_limit = kOutputLimit;    // of a captured standard output
    std::size_t error_limit = kErrorTextLimit;  // of a captured standard error
};

// A change to the environment a child inherits: the variable set to `value`,
// or removed when it has none.
struct EnvironmentChange {
    std::string name;
    std::optional<std::string> value;
};

// How long a run may take, and the setting that chose it (named in the failure
// text, so that whoever reads it knows what to raise).
struct TimeLimit {
    std::chrono::milliseconds limit;
    std::string_view setting;
};

// How a run ended, with whatever was captured.
struct Outcome {
    std::optional<int> exit_status;  // set when the program exited
    std::optional<int> signal;       // set when a signal ended it
    std::string output;              // the kept head of standard output (raw bytes)
    std::string error;               // the kept head of standard error (raw bytes)

    bool success() const { return exit_status && *exit_status == 0; }
};

// The failure text of a run stopped at its time limit:
// "<program's file name> timed out after <ms> ms (<setting>)".
std::string timed_out_text(std::string_view program, const TimeLimit& limit);

// Runs `program` with the explicit argument list `arguments` (no shell; argv[0] is
// the program itself) and waits for it to end. A program without a slash is
// looked up along PATH. The child inherits the environment (with `environment`
// applied) and working folder, with the broken-pipe signal back at its default,
// and no descriptor but its
// standard input, output and error. It leads a process group of its own, so
// that whatever it starts can be stopped with it: the group is killed too
// should the program end while it runs (see tool_watchdog.hpp).
// A run ends when the program has exited and its captured streams are closed.
// With a time limit, a run that has not ended by then is killed with its whole
// process group (SIGKILL), reaped, and answered with timed_out_text(); what it
// wrote is dropped. Without one it is waited for as long as it takes.
// Fails with the system's error text when the program cannot be started or
// waiting for it fails.
Result<Outcome> run(const std::string& program, const std::vector<std::string>& arguments,
                    const Streams& streams, const std::optional<TimeLimit>& time_limit = {},
                    const std::vector<EnvironmentChange>& environment = {});

// One program run: what `run` takes.
struct Command {
    std::string program;
    std::vector<std::string> arguments;
    Streams streams;
    std::optional<TimeLimit> time_limit = {};
    std::vector<EnvironmentChange> environment = {};
};

// Runs every command at the same time and waits for all of them; the answers
// stand in the order of the commands, each as `run` would give it (each time
// limit counts from the common start).
std::vector<Result<Outcome>> run_together(const std::vector<Command>& commands);

// Starts `program` and does not wait for it: a background thread reaps it when it
// ends. Fails with the system's error text when it cannot be started.
Status start_detached(const std::string& program, const std::vector<std::string>& arguments);

// Starts `program` like start_detached and watches it for up to `grace` on the
// calling thread: when it ends unsuccessfully by then, the call fails with
// "<program> exited with status N" (or "... was ended by signal N"); when it
// succeeds, or still runs at the end of `grace` (then a background thread reaps
// it), the call succeeds. Fails with the system's error text when it cannot be
// started.
Status start_watched(const std::string& program, const std::vector<std::string>& arguments,
                     std::chrono::milliseconds grace);

}  // namespace korvu::process
