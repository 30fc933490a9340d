/*
 * Keeps one tray instance per user and display. claim_instance takes the lock file and listens on
 * the Unix socket, and serve_show_requests answers connections on a detached thread. A later start
 * calls ask_to_show_window, which sends "show" and waits for "shown". Both sides read with
 * read_line under a deadline, and the window is shown only for a peer with the same effective user
 * id.
 */
#include "shell/single_instance/tray_instance.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/common/diagnostics.hpp"
#include "core/common/fatal.hpp"
#include "core/common/os_error.hpp"

namespace korvu::shell {
namespace {

// The one request and its answer, each a line.
constexpr std::string_view kShowRequest = "show\n";
constexpr std::string_view kShownAnswer = "shown\n";
// Neither line is longer; more from a peer is not this protocol.
constexpr std::size_t kLineLimit = 16;
// How long the instance waits for a connected peer to send its request.
constexpr std::chrono::milliseconds kRequestWait{2000};
constexpr int kBacklog = 8;

sockaddr_un socket_address(const std::filesystem::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
    return address;
}

using Clock = std::chrono::steady_clock;

// Reads one line (up to kLineLimit bytes) from a socket until `deadline`:
// what came before the peer closed or failed, or nothing when time ran out.
std::optional<std::string> read_line(int fd, Clock::time_point deadline) {
    std::string line;
    char buffer[kLineLimit];
    // Stops at a newline or at kLineLimit bytes in total; bytes after the newline from the same
    // read stay in the line, so "show\nx" does not equal kShowRequest.
    while (line.size() < kLineLimit && line.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t got = ::read(fd, buffer, kLineLimit - line.size());
        if (got < 0 && errno == EINTR) continue;
        // End of stream or a read error keeps what was read; an empty line means the peer sent
        // nothing before closing.
        if (got <= 0) break;
        line.append(buffer, static_cast<std::size_t>(got));
    }
    return line;
}

// Answers one connection: a show request of this user shows the window.
void answer(FileDescriptor connection, const std::function<void()>& show) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    // A connection whose peer credentials cannot be read is dropped without an answer or a log
    // line.
    if (::getsockopt(connection.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return;
    if (peer.uid != ::geteuid()) {
        log_error_line("Refused a request to show the window from user " +
                       std::to_string(peer.uid) + " (process " + std::to_string(peer.pid) + ")");
        return;
    }
    // The peer gets kRequestWait to send exactly "show\n"; anything else, whether late or cut
    // short, is dropped without showing.
    if (read_line(connection.get(), Clock::now() + kRequestWait) != kShowRequest) return;
    show();
    (void)write_all(connection.get(), kShownAnswer);
}

}  // namespace

Result<std::optional<HeldInstance>> claim_instance(const InstanceAddress& address) {
    auto lock = storage::FileLock::acquire_until(address.lock_file, std::chrono::steady_clock::now());
    if (!lock) return failure("failed to lock " + address.lock_file.string() + ": " + lock.error());
    // A lock held elsewhere is not an error: the empty answer tells the caller that another
    // instance holds it.
    if (!*lock) return std::optional<HeldInstance>();

    // The lock is ours, so a socket file there is left from a run that ended.
    if (::unlink(address.socket.c_str()) != 0 && errno != ENOENT) {
        return failure("failed to remove " + address.socket.string() + ": " + last_os_error_text());
    }
    FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener.is_open()) return failure("failed to open a socket: " + last_os_error_text());
    const sockaddr_un where = socket_address(address.socket);
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&where), sizeof(where)) != 0 ||
        ::listen(listener.get(), kBacklog) != 0) {
        return failure("failed to listen on " + address.socket.string() + ": " +
                       last_os_error_text());
    }
    // The lock moves into HeldInstance beside the listener, so both live as long as that value.
    return std::optional<HeldInstance>(HeldInstance{std::move(**lock), std::move(listener)});
}

Status ask_to_show_window(const std::filesystem::path& socket, std::chrono::milliseconds timeout) {
    // The deadline is fixed before connecting and sending, so the time those steps take counts
    // against `timeout` for the answer.
    const auto deadline = Clock::now() + timeout;
    FileDescriptor connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!connection.is_open()) return failure("failed to open a socket: " + last_os_error_text());
    const sockaddr_un where = socket_address(socket);
    if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&where), sizeof(where)) !=
        0) {
        return failure("failed to connect to " + socket.string() + ": " + last_os_error_text());
    }
    if (auto sent = write_all(connection.get(), kShowRequest); !sent) {
        return failure("failed to send the request: " + sent.error());
    }
    const auto answer = read_line(connection.get(), deadline);
    if (!answer) return failure("no answer within " + std::to_string(timeout.count()) + " ms");
    if (*answer == kShownAnswer) return {};
    // Any answer other than "shown\n", including the empty line of a peer that closed, ends up
    // here.
    return failure("the connection ended without an answer");
}

void serve_show_requests(int listener, std::function<void()> show) {
    try {
        std::thread([listener, show = std::move(show)] {
            for (;;) {
                // Connections are answered one at a time on this thread, so a peer that sends
                // nothing holds the later ones back for up to kRequestWait.
                const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection >= 0) {
                    answer(FileDescriptor(connection), show);
                } else if (errno == EBADF || errno == EINVAL || errno == ENOTSOCK) {
                    // These errors mean the listener itself is unusable, such as a closed
                    // descriptor, so the thread stops instead of retrying forever.
                    log_error_line("Stopped answering later starts: " + last_os_error_text());
                    return;
                } else if (errno != EINTR && errno != ECONNABORTED) {
                    // Out of descriptors or memory for a moment: try again shortly.
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            }
        }).detach();
    } catch (const std::system_error& error) {
        fatal(std::string("failed to start the thread that answers later starts: ") + error.what());
    }
}

}  // namespace korvu::shell
