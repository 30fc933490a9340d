#include "core/process/process_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "core/common/file_descriptor.hpp"
#include "core/common/os_error.hpp"
#include "core/process/tool_watchdog.hpp"

extern char** environ;

namespace korvu::process {
namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
    FileDescriptor read_end;
    FileDescriptor write_end;
};

Result<Pipe> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return failure(last_os_error_text());
    return Pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

// This process's environment with `changes` applied, as "NAME=value" entries.
std::vector<std::string> with_changes(const std::vector<EnvironmentChange>& changes) {
    std::vector<std::string> entries;
    if (changes.empty()) return entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        const bool replaced = std::any_of(changes.begin(), changes.end(),
                                          [&](const auto& change) { return change.name == name; });
        if (!replaced) entries.emplace_back(text);
    }
    for (const auto& change : changes) {
        if (change.value) entries.push_back(change.name + "=" + *change.value);
    }
    return entries;
}

// The spawn attributes and file actions, released together.
class SpawnSetup {
  public:
    // `own_group`: the child leads a new process group, which a time-out kills whole.
    explicit SpawnSetup(bool own_group) {
        posix_spawnattr_init(&attributes_);
        posix_spawn_file_actions_init(&actions_);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigset_t empty;
        sigemptyset(&empty);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        posix_spawnattr_setsigmask(&attributes_, &empty);
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        if (own_group) {
            posix_spawnattr_setpgroup(&attributes_, 0);
            flags |= POSIX_SPAWN_SETPGROUP;
        }
        posix_spawnattr_setflags(&attributes_, flags);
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

    Result<pid_t> spawn(const std::string& program, const std::vector<std::string>& arguments,
                        const std::vector<EnvironmentChange>& environment = {}) {
        std::vector<char*> argv;
        argv.reserve(arguments.size() + 2);
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // Last of the file actions: the child keeps its three standard streams
        // and nothing else, whatever a library left without close-on-exec (a
        // listening socket held by a converter would keep the port taken).
        posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
        const auto changed = with_changes(environment);
        std::vector<char*> envp;
        if (!environment.empty()) {
            envp.reserve(changed.size() + 1);
            for (const auto& entry : changed) envp.push_back(const_cast<char*>(entry.c_str()));
            envp.push_back(nullptr);
        }
        pid_t pid = 0;
        const int error = ::posix_spawnp(&pid, program.c_str(), &actions_, &attributes_,
                                         argv.data(), environment.empty() ? environ : envp.data());
        if (error != 0) return failure(os_error_text(error));
        return pid;
    }

  private:
    posix_spawnattr_t attributes_;
    posix_spawn_file_actions_t actions_;
};

Result<int> wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return failure(last_os_error_text());
    }
    return status;
}

// Whether `pid` has ended, without reaping it: while it stays unreaped its pid,
// and so its process group's id, cannot be given to another process.
bool has_exited(pid_t pid) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        return errno != EINTR;  // nothing left to wait for
    }
    return info.si_pid != 0;
}

// A started child and what is left to wait for.
struct Started {
    pid_t pid = -1;
    Pipe output;
    Pipe error;
    // Readable once the child has ended (a pidfd), where the system has them.
    FileDescriptor exit_watch;
    bool exited = false;  // it has ended, not yet reaped
    std::optional<Clock::time_point> deadline;
    bool timed_out = false;  // killed with its group at its deadline

    bool ended() const {
        return timed_out || (exited && !output.read_end.is_open() && !error.read_end.is_open());
    }
    // Kills the child and everything else in its process group; whatever they
    // wrote is no longer read.
    void stop() {
        ::kill(-pid, SIGKILL);
        timed_out = true;
        output.read_end.reset();
        error.read_end.reset();
    }
};

Result<Started> start(const Command& command) {
    SpawnSetup setup(/*own_group=*/true);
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

    const auto began = Clock::now();
    auto pid = setup.spawn(command.program, command.arguments, command.environment);
    if (!pid) return failure(pid.error());
    started.pid = *pid;
    watch_group(started.pid);
    started.output.write_end.reset();
    started.error.write_end.reset();
    // Close-on-exec by nature; without it the exit is looked for every few ms.
    started.exit_watch.reset(static_cast<int>(::syscall(SYS_pidfd_open, *pid, 0)));
    if (command.time_limit) started.deadline = began + command.time_limit->limit;
    return started;
}

constexpr int kExitCheckIntervalMs = 20;

// Where one captured stream goes: its first `limit` bytes into `text`; the
// rest is dropped, and marks the head as cut.
struct Sink {
    std::string* text = nullptr;
    std::size_t limit = 0;
    bool cut = false;

    void keep(const char* bytes, std::size_t count) {
        const std::size_t room = limit - std::min(limit, text->size());
        text->append(bytes, std::min(room, count));
        if (count > room) cut = true;
    }
    // A cut head ends at its last line feed, so that only whole lines are kept.
    void finish() {
        if (!cut) return;
        const std::size_t line_end = text->rfind('\n');
        if (line_end != std::string::npos) text->resize(line_end + 1);
    }
};

// The output and error sinks of one child.
struct Sinks {
    Sink output;
    Sink error;
};

// Reads every child's pipes without letting any fill up and waits until each
// child has ended or passed its deadline (then it is stopped). `sinks[i]`
// keeps the heads of child i's output and error.
void wait_all(std::vector<Started*>& children, std::vector<Sinks>& sinks) {
    char buffer[65536];
    for (;;) {
        const auto now = Clock::now();
        std::vector<pollfd> fds;
        std::vector<std::pair<size_t, int>> owners;  // child index, 0 output, 1 error, 2 exit
        int timeout_ms = -1;
        bool pending = false;
        bool exit_ticks = false;
        for (size_t i = 0; i < children.size(); ++i) {
            Started& child = *children[i];
            if (child.ended()) continue;
            if (child.deadline && now >= *child.deadline) {
                child.stop();
                continue;
            }
            pending = true;
            if (child.deadline) {
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(*child.deadline - now);
                const int left_ms = static_cast<int>(std::min<long long>(left.count(), 1 << 30));
                timeout_ms = timeout_ms < 0 ? left_ms : std::min(timeout_ms, left_ms);
            }
            if (child.output.read_end.is_open()) {
                fds.push_back({child.output.read_end.get(), POLLIN, 0});
                owners.emplace_back(i, 0);
            }
            if (child.error.read_end.is_open()) {
                fds.push_back({child.error.read_end.get(), POLLIN, 0});
                owners.emplace_back(i, 1);
            }
            if (!child.exited && child.exit_watch.is_open()) {
                fds.push_back({child.exit_watch.get(), POLLIN, 0});
                owners.emplace_back(i, 2);
            } else if (!child.exited) {
                exit_ticks = true;
            }
        }
        if (!pending) return;
        if (exit_ticks) {
            timeout_ms =
                timeout_ms < 0 ? kExitCheckIntervalMs : std::min(timeout_ms, kExitCheckIntervalMs);
        }
        if (::poll(fds.data(), fds.size(), timeout_ms) < 0) {
            if (errno == EINTR) continue;
            return;  // the children are reaped below, as long as they take
        }
        for (size_t f = 0; f < fds.size(); ++f) {
            if (fds[f].revents == 0) continue;
            Started& child = *children[owners[f].first];
            const int which = owners[f].second;
            if (which == 2) {
                child.exited = true;
                continue;
            }
            Pipe& pipe = which == 0 ? child.output : child.error;
            if (!pipe.read_end.is_open()) continue;
            const ssize_t count = ::read(fds[f].fd, buffer, sizeof buffer);
            if (count > 0) {
                Sinks& child_sinks = sinks[owners[f].first];
                (which == 0 ? child_sinks.output : child_sinks.error)
                    .keep(buffer, static_cast<size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                pipe.read_end.reset();
            }
        }
        if (exit_ticks) {
            for (Started* child : children) {
                if (!child->exited && !child->exit_watch.is_open())
                    child->exited = has_exited(child->pid);
            }
        }
    }
}

Result<Outcome> finish(const Started& child, const Command& command, Outcome outcome) {
    release_group(child.pid);
    auto status = wait_for(child.pid);
    if (!status) return failure(status.error());
    if (child.timed_out) return failure(timed_out_text(command.program, *command.time_limit));
    if (WIFEXITED(*status)) outcome.exit_status = WEXITSTATUS(*status);
    if (WIFSIGNALED(*status)) outcome.signal = WTERMSIG(*status);
    return outcome;
}

}  // namespace

std::string timed_out_text(std::string_view program, const TimeLimit& limit) {
    const auto slash = program.rfind('/');
    const std::string_view name =
        slash == std::string_view::npos ? program : program.substr(slash + 1);
    return std::string(name) + " timed out after " + std::to_string(limit.limit.count()) + " ms (" +
           std::string(limit.setting) + ")";
}

Result<Outcome> run(const std::string& program, const std::vector<std::string>& arguments,
                    const Streams& streams, const std::optional<TimeLimit>& time_limit,
                    const std::vector<EnvironmentChange>& environment) {
    return std::move(
        run_together({Command{program, arguments, streams, time_limit, environment}}).front());
}

std::vector<Result<Outcome>> run_together(const std::vector<Command>& commands) {
    std::vector<Result<Started>> started;
    started.reserve(commands.size());
    for (const Command& command : commands) started.push_back(start(command));

    // Every child's output is read at once, so none waits on a full pipe.
    std::vector<Outcome> outcomes(commands.size());
    std::vector<Started*> running;
    std::vector<Sinks> sinks;
    for (size_t i = 0; i < started.size(); ++i) {
        if (!started[i]) continue;
        running.push_back(&*started[i]);
        const Streams& streams = commands[i].streams;
        sinks.push_back({{&outcomes[i].output, streams.output_limit},
                         {&outcomes[i].error, streams.error_limit}});
    }
    wait_all(running, sinks);
    for (Sinks& child : sinks) {
        child.output.finish();
        child.error.finish();
    }

    std::vector<Result<Outcome>> results;
    results.reserve(commands.size());
    for (size_t i = 0; i < started.size(); ++i) {
        if (!started[i]) {
            results.push_back(failure(started[i].error()));
        } else {
            results.push_back(finish(*started[i], commands[i], std::move(outcomes[i])));
        }
    }
    return results;
}

Status start_detached(const std::string& program, const std::vector<std::string>& arguments) {
    // A program started for the user (a browser) stays in the program's group.
    SpawnSetup setup(/*own_group=*/false);
    auto pid = setup.spawn(program, arguments);
    if (!pid) return failure(pid.error());
    std::thread([child = *pid] { (void)wait_for(child); }).detach();
    return {};
}

Status start_watched(const std::string& program, const std::vector<std::string>& arguments,
                     std::chrono::milliseconds grace) {
    SpawnSetup setup(/*own_group=*/false);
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
