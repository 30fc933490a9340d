#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/common/result.hpp"

namespace korvu::process {

// What a child's standard stream is connected to.
enum class Stream {
    Inherit,  // the program's own stream
    Null,     // the null device
    Capture,  // a pipe read to the end by the runner (standard input: not allowed)
};

struct Streams {
    Stream input = Stream::Inherit;
    Stream output = Stream::Inherit;
    Stream error = Stream::Inherit;
};

// How a run ended, with whatever was captured.
struct Outcome {
    std::optional<int> exit_status;  // set when the program exited
    std::optional<int> signal;       // set when a signal ended it
    std::string output;              // captured standard output (raw bytes)
    std::string error;               // captured standard error (raw bytes)

    bool success() const { return exit_status && *exit_status == 0; }
};

// Runs `program` with the explicit argument list `arguments` (no shell; argv[0] is
// the program itself) and waits for it to end. A program without a slash is
// looked up along PATH. The child inherits the environment and working folder,
// with the broken-pipe signal back at its default, and no descriptor but its
// standard input, output and error.
// Fails with the system's error text when the program cannot be started or
// waiting for it fails.
Result<Outcome> run(const std::string& program, const std::vector<std::string>& arguments,
                    const Streams& streams);

// One program run: what `run` takes.
struct Command {
    std::string program;
    std::vector<std::string> arguments;
    Streams streams;
};

// Runs every command at the same time and waits for all of them; the answers
// stand in the order of the commands, each as `run` would give it.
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
