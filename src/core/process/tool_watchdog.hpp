#pragma once

#include <sys/types.h>

#include <filesystem>
#include <vector>

namespace korvu::process {

// A small process that outlives the program by a moment and cleans up after it,
// however the program ends (its last line, a signal, SIGKILL, its process group
// killed): it stops the tools the program left running and removes the files of
// the work the program left half done.
//
// It is forked on the first call of any function below and then lives as long
// as the program. It sits in a session of its own, ignores SIGINT, SIGTERM and
// SIGHUP, holds no descriptor of the program's, and reads what the program
// tells it over a socket whose other end only the program holds (close-on-exec,
// so no tool inherits it). When that socket reaches its end (the program's last
// descriptor of it was closed, which the system does when the program ends) it
// kills every process group still registered with SIGKILL, removes every file
// still registered, and exits.
//
// Registration is one message to it; the functions may be called from any
// thread. Every failure (it cannot be started, it has gone) is silent: the
// program then runs as it would without it, and the next registration starts a
// new one. Limits: it keeps kWatchedGroups groups and kWatchedFiles files at a
// time and a path of up to kWatchedPathBytes - 1 bytes; what is over them is
// not looked after.

// Starts the watchdog now rather than at the first registration. A forked
// process keeps its own copy of every page the program writes after the fork,
// so a program that grows large (the tray application, with its web engine)
// starts it while it is still small.
void start_tool_watchdog();

inline constexpr std::size_t kWatchedGroups = 256;
inline constexpr std::size_t kWatchedFiles = 128;
inline constexpr std::size_t kWatchedPathBytes = 4088;

// Registers the process group `group` (a started tool that leads its own
// group): killed if the program ends before release_group(group). Release a
// group before its leader is reaped, so that its id cannot have been given to
// another process while registered.
void watch_group(pid_t group);
void release_group(pid_t group);

// Files removed if the program ends while the object lives; from its end on
// they are the program's own business again. The paths are registered before
// the files exist, so that a file is never left between its creation and its
// registration; removing a path that does not exist is harmless.
class FilesRemovedOnExit {
  public:
    explicit FilesRemovedOnExit(std::vector<std::filesystem::path> files);
    ~FilesRemovedOnExit();
    FilesRemovedOnExit(const FilesRemovedOnExit&) = delete;
    FilesRemovedOnExit& operator=(const FilesRemovedOnExit&) = delete;

  private:
    std::vector<std::filesystem::path> files_;
};

}  // namespace korvu::process
