/*
 * Starts a child with posix_spawn, its three standard streams on close-on-exec pipes, and a
 * background collector thread that drains output and error into buffers under a mutex. The
 * constructor starts the collector last. read_frame and wait block on the condition variable that
 * the collector signals on each change. wait and kill both reap the child, and reaped_ keeps the
 * reaping to a single time. The destructor closes input, kills the child, wakes the collector
 * through the stop pipe and joins it before closing the remaining descriptors.
 */
#include "support/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>

extern char** environ;

namespace korvu::test {
namespace {

void make_pipe(int fds[2]) {
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
}

// Merges this process's environment with the option overrides. The first '=' splits name from
// value, and an entry without '=' is dropped. An override with a value replaces the variable, and
// nullopt removes it. The map yields the entries sorted by name.
std::vector<std::string> child_environment(const ChildOptions& options) {
    std::map<std::string, std::string> values;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        values[std::string(text.substr(0, equals))] = std::string(text.substr(equals + 1));
    }
    for (const auto& [name, value] : options.environment) {
        if (value) {
            values[name] = *value;
        } else {
            values.erase(name);
        }
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : values) entries.push_back(name + "=" + value);
    return entries;
}

}  // namespace

std::vector<std::pair<std::string, std::optional<std::string>>> home_environment(
    const std::string& home) {
    return {{"HOME", home},
            {"XDG_CONFIG_HOME", home + "/.config"},
            {"XDG_DATA_HOME", home + "/.local/share"}};
}

ChildProcess::ChildProcess(ChildOptions options) : own_group_(options.own_process_group) {
    // Writing to a child that has gone must fail, not end the test.
    std::signal(SIGPIPE, SIG_IGN);

    int input[2], output[2], error[2];
    make_pipe(input);
    make_pipe(output);
    make_pipe(error);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);
    // The closes run after the dup2 actions, so a listed stream ends up closed even though a pipe
    // was first put there.
    for (int stream : options.closed_streams) posix_spawn_file_actions_addclose(&actions, stream);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // SIGPIPE is ignored here, and that setting would pass through exec. SETSIGDEF gives the child
    // the default action instead.
    short flags = POSIX_SPAWN_SETSIGDEF;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    if (options.own_process_group) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 makes the child's own pid its process group, so kill(-pid_) reaches it and its
        // descendants.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    posix_spawnattr_setflags(&attributes, flags);

    std::vector<std::string> arguments = {options.program};
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = child_environment(options);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    const int spawned = ::posix_spawn(&pid_, options.program.c_str(), &actions, &attributes,
                                      argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(input[0]);
    ::close(output[1]);
    ::close(error[1]);
    if (spawned != 0) {
        ::close(input[1]);
        ::close(output[0]);
        ::close(error[0]);
        throw std::runtime_error("cannot start " + options.program + ": " + std::strerror(spawned));
    }
    input_ = input[1];
    output_ = output[0];
    error_ = error[0];
    // The reading end is closed at once, so the child's writes to standard output fail with a
    // broken pipe.
    if (options.output_reader_gone) {
        ::close(output_);
        output_ = -1;
    }
    make_pipe(stop_);
    // Runs only after every descriptor that collect() reads is set.
    collector_ = std::thread([this] { collect(); });
}

ChildProcess::~ChildProcess() {
    close_input();
    kill();
    // A grandchild may still hold the pipes: tell the collector to stop anyway.
    (void)!::write(stop_[1], "x", 1);
    if (collector_.joinable()) collector_.join();
    for (int fd : {output_, error_, stop_[0], stop_[1]}) {
        if (fd != -1) ::close(fd);
    }
}

// The stop pipe is always the last entry. The loop runs while at least one stream is still watched
// and leaves at once when the stop pipe becomes readable.
void ChildProcess::collect() {
    std::vector<pollfd> watched;
    if (output_ != -1) watched.push_back({output_, POLLIN, 0});
    if (error_ != -1) watched.push_back({error_, POLLIN, 0});
    watched.push_back({stop_[0], POLLIN, 0});
    {
        std::lock_guard lock(mutex_);
        // A stream closed at start counts as ended, so waiters do not wait for it.
        if (output_ == -1) output_ended_ = true;
    }
    while (watched.size() > 1) {
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (watched.back().revents != 0) break;
        for (auto it = watched.begin(); it + 1 != watched.end();) {
            if (it->revents == 0) {
                ++it;
                continue;
            }
            char buffer[65536];
            // A read of 0 (end of file), or a read error other than EINTR, ends that stream and
            // removes it from the watch list.
            const ssize_t got = ::read(it->fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                ++it;
                continue;
            }
            std::lock_guard lock(mutex_);
            const bool is_output = it->fd == output_;
            if (got > 0) {
                (is_output ? output_bytes_ : error_bytes_).append(buffer, static_cast<size_t>(got));
                ++it;
            } else {
                (is_output ? output_ended_ : error_ended_) = true;
                it = watched.erase(it);
            }
            changed_.notify_all();
        }
    }
    // Also reached through the stop pipe or a poll error, so waiters never hang on a stream that
    // will not end.
    std::lock_guard lock(mutex_);
    output_ended_ = true;
    error_ended_ = true;
    changed_.notify_all();
}

// The 4-byte length goes in native byte order, then the payload. A 5-byte payload gives 9 bytes.
std::string ChildProcess::frame(std::string_view payload) {
    const auto length = static_cast<std::uint32_t>(payload.size());
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    bytes.append(payload);
    return bytes;
}

bool ChildProcess::write(std::string_view bytes) {
    while (!bytes.empty()) {
        if (input_ == -1) return false;
        const ssize_t written = ::write(input_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

void ChildProcess::close_input() {
    if (input_ != -1) ::close(input_);
    input_ = -1;
}

std::optional<std::string> ChildProcess::read_frame(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    std::optional<std::string> payload;
    changed_.wait_for(lock, timeout, [&] {
        if (output_bytes_.size() >= 4) {
            std::uint32_t length = 0;
            std::memcpy(&length, output_bytes_.data(), sizeof length);
            // Subtracting avoids overflow when the length field is huge. A frame is taken only
            // when all of it has arrived, and a partial one stays buffered.
            if (output_bytes_.size() - 4 >= length) {
                payload = output_bytes_.substr(4, length);
                output_bytes_.erase(0, 4 + static_cast<size_t>(length));
                return true;
            }
        }
        // With the output ended and no whole frame, the call returns nullopt. On timeout it also
        // returns nullopt, and the buffered bytes are kept.
        return output_ended_;
    });
    return payload;
}

ChildExit ChildProcess::wait(std::chrono::milliseconds timeout) {
    if (reaped_) return exit_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        // On a waitpid error other than EINTR, exit_ is returned unchanged and the child stays
        // unreaped.
        if (done < 0 && errno != EINTR) return exit_;
        if (std::chrono::steady_clock::now() > deadline) {
            // kill() reaps the child, so the returned exit_ also carries the killing signal.
            kill();
            exit_.timed_out = true;
            return exit_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reaped_ = true;
    if (WIFEXITED(status)) exit_.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) exit_.signal = WTERMSIG(status);
    // Let the collector take the last bytes the child wrote.
    std::unique_lock lock(mutex_);
    // Gives the collector up to 5 seconds to reach end of file on both streams, so the output
    // getters hold everything the child wrote.
    changed_.wait_for(lock, std::chrono::seconds(5), [&] { return output_ended_ && error_ended_; });
    return exit_;
}

void ChildProcess::kill() {
    // The group is signalled even after the child was reaped, to end descendants that outlived it.
    if (own_group_) ::kill(-pid_, SIGKILL);
    if (reaped_) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    if (WIFEXITED(status)) exit_.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) exit_.signal = WTERMSIG(status);
}

// A copy is taken under the lock. The collector may still be appending to the buffer.
std::string ChildProcess::unread_output() {
    std::lock_guard lock(mutex_);
    return output_bytes_;
}

std::string ChildProcess::error_output() {
    std::lock_guard lock(mutex_);
    return error_bytes_;
}

}  // namespace korvu::test
