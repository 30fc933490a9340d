#include "core/process/process_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "core/common/file_descriptor.hpp"
#include "core/common/os_error.hpp"

extern char** environ;

namespace korvu::process {
namespace {

struct Pipe {
    FileDescriptor read_end;
    FileDescriptor write_end;
};

Result<Pipe> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return failure(last_os_error_text());
    return Pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

// The spawn attributes and file actions, released together.
class SpawnSetup {
  public:
    SpawnSetup() {
        posix_spawnattr_init(&attributes_);
        posix_spawn_file_actions_init(&actions_);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigset_t empty;
        sigemptyset(&empty);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        posix_spawnattr_setsigmask(&attributes_, &empty);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    void open_null(int target, int flags) {
        posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", flags, 0);
    }
    void dup_to(int source, int target) {
        posix_spawn_file_actions_adddup2(&actions_, source, target);
    }

    Result<pid_t> spawn(const std::string& program, const std::vector<std::string>& arguments) {
        std::vector<char*> argv;
        argv.reserve(arguments.size() + 2);
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // Last of the file actions: the child keeps its three standard streams
        // and nothing else, whatever a library left without close-on-exec (a
        // listening socket held by a converter would keep the port taken).
        posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
        pid_t pid = 0;
        const int error =
            ::posix_spawnp(&pid, program.c_str(), &actions_, &attributes_, argv.data(), environ);
        if (error != 0) return failure(os_error_text(error));
        return pid;
    }

  private:
    posix_spawnattr_t attributes_;
    posix_spawn_file_actions_t actions_;
};

// Reads every pipe to its end without letting any fill up; `sinks[i]` collects
// what `fds[i]` gives (a negative descriptor is skipped).
void drain(std::vector<pollfd>& fds, const std::vector<std::string*>& sinks) {
    char buffer[65536];
    for (;;) {
        bool any_open = false;
        for (const auto& entry : fds) any_open = any_open || entry.fd >= 0;
        if (!any_open) return;
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                fds[i].fd = -1;
            }
        }
    }
}

Result<int> wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return failure(last_os_error_text());
    }
    return status;
}

// A started child whose captured streams are still to be read.
struct Started {
    pid_t pid = -1;
    Pipe output;
    Pipe error;
};

Result<Started> start(const Command& command) {
    SpawnSetup setup;
    Started started;

    if (command.streams.input == Stream::Null) setup.open_null(STDIN_FILENO, O_RDONLY);

    const auto connect = [&](Stream mode, int target, Pipe& pipe) -> Status {
        if (mode == Stream::Null) {
            setup.open_null(target, O_WRONLY);
        } else if (mode == Stream::Capture) {
            auto made = make_pipe();
            if (!made) return failure(made.error());
            pipe = std::move(*made);
            setup.dup_to(pipe.write_end.get(), target);
        }
        return {};
    };
    if (auto ok = connect(command.streams.output, STDOUT_FILENO, started.output); !ok)
        return failure(ok.error());
    if (auto ok = connect(command.streams.error, STDERR_FILENO, started.error); !ok)
        return failure(ok.error());

    auto pid = setup.spawn(command.program, command.arguments);
    if (!pid) return failure(pid.error());
    started.pid = *pid;
    started.output.write_end.reset();
    started.error.write_end.reset();
    return started;
}

Result<Outcome> finish(pid_t pid, Outcome outcome) {
    auto status = wait_for(pid);
    if (!status) return failure(status.error());
    if (WIFEXITED(*status)) outcome.exit_status = WEXITSTATUS(*status);
    if (WIFSIGNALED(*status)) outcome.signal = WTERMSIG(*status);
    return outcome;
}

}  // namespace

Result<Outcome> run(const std::string& program, const std::vector<std::string>& arguments,
                    const Streams& streams) {
    return std::move(run_together({Command{program, arguments, streams}}).front());
}

std::vector<Result<Outcome>> run_together(const std::vector<Command>& commands) {
    std::vector<Result<Started>> started;
    started.reserve(commands.size());
    for (const Command& command : commands) started.push_back(start(command));

    // Every child's output is read at once, so none waits on a full pipe.
    std::vector<Outcome> outcomes(commands.size());
    std::vector<pollfd> fds;
    std::vector<std::string*> sinks;
    for (size_t i = 0; i < started.size(); ++i) {
        if (!started[i]) continue;
        fds.push_back({started[i]->output.read_end.get(), POLLIN, 0});
        sinks.push_back(&outcomes[i].output);
        fds.push_back({started[i]->error.read_end.get(), POLLIN, 0});
        sinks.push_back(&outcomes[i].error);
    }
    drain(fds, sinks);

    std::vector<Result<Outcome>> results;
    results.reserve(commands.size());
    for (size_t i = 0; i < started.size(); ++i) {
        if (!started[i]) {
            results.push_back(failure(started[i].error()));
        } else {
            results.push_back(finish(started[i]->pid, std::move(outcomes[i])));
        }
    }
    return results;
}

Status start_detached(const std::string& program, const std::vector<std::string>& arguments) {
    SpawnSetup setup;
    auto pid = setup.spawn(program, arguments);
    if (!pid) return failure(pid.error());
    std::thread([child = *pid] { (void)wait_for(child); }).detach();
    return {};
}

Status start_watched(const std::string& program, const std::vector<std::string>& arguments,
                     std::chrono::milliseconds grace) {
    SpawnSetup setup;
    auto pid = setup.spawn(program, arguments);
    if (!pid) return failure(pid.error());
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(*pid, &status, WNOHANG);
        if (ended < 0 && errno != EINTR) return failure(last_os_error_text());
        if (ended == *pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
            if (WIFEXITED(status)) {
                return failure(program + " exited with status " +
                               std::to_string(WEXITSTATUS(status)));
            }
            return failure(program + " was ended by signal " + std::to_string(WTERMSIG(status)));
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Still running: it is on its way (a browser may stay in the foreground).
    std::thread([child = *pid] { (void)wait_for(child); }).detach();
    return {};
}

}  // namespace korvu::process
