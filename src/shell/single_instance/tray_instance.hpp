#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/common/file_descriptor.hpp"
#include "core/common/result.hpp"
#include "core/storage/file_lock.hpp"
#include "shell/single_instance/instance_address.hpp"

namespace korvu::shell {

// One tray-mode instance per user and display. The first start takes the lock
// of the lock file (flock: the system drops it however the process ends, so
// files left by a killed run never block a start) and listens on the socket;
// a later start finds the lock taken and asks the holder, over the socket, to
// show its window. Only processes of the same user are answered (the socket's
// folder is the user's alone, and each connection's peer credentials are
// checked). Every descriptor here is closed on exec, so no program the
// instance starts keeps the lock.

// This process as the instance: the lock, held while the object lives, and
// the socket it listens on.
struct HeldInstance {
    storage::FileLock lock;
    FileDescriptor listener;
};

// Takes the instance of `address` for this process; nothing when another
// process holds it. A socket file left by an earlier run is replaced. Fails
// naming the step, with the system's error text.
Result<std::optional<HeldInstance>> claim_instance(const InstanceAddress& address);

// Asks the instance listening on `socket` to show its window and waits up to
// `timeout` for it to say it did. Fails when nobody listens, the connection
// ends without that answer, or the time runs out.
Status ask_to_show_window(const std::filesystem::path& socket, std::chrono::milliseconds timeout);

// Answers requests on `listener` on a detached thread of its own, for the life
// of the process: for each connection of a process of this user that asks to
// show the window, calls `show` on that thread (which hands the work to the
// thread that owns the window and waits for it) and then answers. Connections
// of other users are closed unanswered, with a line on standard error. A thread
// that cannot be started is fatal.
void serve_show_requests(int listener, std::function<void()> show);

}  // namespace korvu::shell
