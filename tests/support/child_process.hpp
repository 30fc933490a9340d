#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace korvu::test {

// How a child process is started.
struct ChildOptions {
    std::string program = KORVU_EXECUTABLE;
    std::vector<std::string> arguments = {};  // after the program's own path
    // Environment changes on top of this process's environment: a value sets
    // the variable, nullopt removes it.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment = {};
    // Standard streams (0, 1, 2) the child starts with closed.
    std::vector<int> closed_streams = {};
    // Standard output is a pipe whose reading end is closed at once, as when a
    // browser stops listening.
    bool output_reader_gone = false;
    // The child leads a process group of its own, ended as a whole by kill().
    bool own_process_group = false;
};

// How a child ended.
struct ChildExit {
    std::optional<int> status;  // exit status, when it exited
    std::optional<int> signal;  // the signal that ended it
    bool timed_out = false;     // still running at the deadline; it was killed
};

// A child process with its standard input, output and error on pipes. Output and
// error are collected by a background reader, so the child never blocks on a
// full pipe. Native-messaging frames (a native-order 32-bit length, then the
// payload) can be written to its input and read from its output.
class ChildProcess {
  public:
    explicit ChildProcess(ChildOptions options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // A frame: the payload's length in native byte order, then the payload.
    static std::string frame(std::string_view payload);

    // Writes raw bytes to the child's standard input; false when that fails.
    bool write(std::string_view bytes);
    bool send_frame(std::string_view payload) { return write(frame(payload)); }
    // Closes the child's standard input (end of the conversation).
    void close_input();

    // The next whole frame's payload from standard output; nothing when the
    // output ends first or no frame is complete within `timeout`.
    std::optional<std::string> read_frame(
        std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // Waits for the child to end; kills it (or its group) at the deadline.
    ChildExit wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Ends the child (its group, if it leads one) with SIGKILL and reaps it.
    void kill();

    // What the child wrote and no read_frame took yet; complete once it has ended.
    std::string unread_output();
    std::string error_output();

  private:
    void collect();

    pid_t pid_ = -1;
    bool own_group_ = false;
    bool reaped_ = false;
    ChildExit exit_;
    int input_ = -1;
    int output_ = -1;
    int error_ = -1;
    std::thread collector_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string output_bytes_;
    std::string error_bytes_;
    bool output_ended_ = false;
    bool error_ended_ = false;
    int stop_[2] = {-1, -1};  // written to end the collector
};

// Environment entries that give a child its own home, configuration and data
// folders below `home`.
std::vector<std::pair<std::string, std::optional<std::string>>> home_environment(
    const std::string& home);

}  // namespace korvu::test
