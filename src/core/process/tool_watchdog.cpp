#include "core/process/tool_watchdog.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

namespace korvu::process {
namespace {

enum Kind : std::uint32_t { kWatchGroup = 1, kReleaseGroup, kWatchFile, kReleaseFile };

// One message; a socket of packets keeps each whole. A file's path ends with
// its first zero byte.
struct Record {
    std::uint32_t kind = 0;
    std::int32_t group = 0;
    char path[kWatchedPathBytes] = {};
};
constexpr std::size_t kRecordHead = offsetof(Record, path);

// ---- The watchdog's side: after the fork only async-signal-safe calls, no
// allocation, nothing shared with the program but these (copied) tables.

pid_t watched_groups[kWatchedGroups];
char watched_files[kWatchedFiles][kWatchedPathBytes];
Record received;

void note(const Record& record) {
    switch (record.kind) {
        case kWatchGroup:
        case kReleaseGroup: {
            if (record.group <= 0) return;
            const pid_t from = record.kind == kWatchGroup ? 0 : record.group;
            const pid_t to = record.kind == kWatchGroup ? record.group : 0;
            for (pid_t& slot : watched_groups) {
                if (slot == from) {
                    slot = to;
                    return;
                }
            }
            return;  // full: not looked after
        }
        case kWatchFile:
            if (record.path[0] == '\0') return;
            for (auto& slot : watched_files) {
                if (slot[0] == '\0') {
                    std::memcpy(slot, record.path, std::strlen(record.path) + 1);
                    return;
                }
            }
            return;
        case kReleaseFile:
            if (record.path[0] == '\0') return;
            for (auto& slot : watched_files) {
                if (std::strcmp(slot, record.path) == 0) {
                    slot[0] = '\0';
                    return;
                }
            }
            return;
        default:
            return;
    }
}

[[noreturn]] void watch(int channel) {
    // Nothing of the program's stays open here: not its standard streams (a
    // reader waiting for their end), sockets or the program's end of the channel.
    if (channel > 0) ::close_range(0, static_cast<unsigned>(channel) - 1, 0);
    ::close_range(static_cast<unsigned>(channel) + 1, ~0U, 0);
    // Out of the program's session and group: what ends them leaves it running.
    ::setsid();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        ::sigaction(signal_number, &ignore, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::prctl(PR_SET_NAME, "korvu-watchdog", 0, 0, 0);

    for (;;) {
        const ssize_t count = ::recv(channel, &received, sizeof received, 0);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;  // the program has ended
        if (static_cast<std::size_t>(count) < kRecordHead) continue;
        received.path[sizeof received.path - 1] = '\0';
        note(received);
    }
    for (const pid_t group : watched_groups) {
        if (group > 0) ::kill(-group, SIGKILL);
    }
    for (const auto& file : watched_files) {
        if (file[0] != '\0') ::unlink(file);
    }
    ::_exit(0);
}

// ---- The program's side.

std::mutex channel_mutex;
int channel = -1;  // the program's end; -1 until the watchdog runs

// Under channel_mutex.
bool start_watchdog() {
    if (channel >= 0) return true;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
    // No fork handler runs: the child touches nothing they would have prepared.
    const pid_t pid = ::_Fork();
    if (pid == 0) watch(ends[1]);
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return false;
    }
    channel = ends[0];
    return true;
}

void tell(Kind kind, pid_t group, const std::string& path = {}) {
    if (path.size() >= kWatchedPathBytes) return;
    Record record;
    record.kind = kind;
    record.group = group;
    std::memcpy(record.path, path.data(), path.size());
    const std::size_t length = kRecordHead + path.size() + 1;

    std::lock_guard lock(channel_mutex);
    if (!start_watchdog()) return;
    ssize_t sent;
    do {
        sent = ::send(channel, &record, length, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        // It has gone: the next registration starts another.
        ::close(channel);
        channel = -1;
    }
}

}  // namespace

void start_tool_watchdog() {
    std::lock_guard lock(channel_mutex);
    (void)start_watchdog();
}

void watch_group(pid_t group) {
    tell(kWatchGroup, group);
}

void release_group(pid_t group) {
    tell(kReleaseGroup, group);
}

FilesRemovedOnExit::FilesRemovedOnExit(std::vector<std::filesystem::path> files)
    : files_(std::move(files)) {
    for (const auto& file : files_) tell(kWatchFile, 0, file.string());
}

FilesRemovedOnExit::~FilesRemovedOnExit() {
    for (const auto& file : files_) tell(kReleaseFile, 0, file.string());
}

}  // namespace korvu::process
