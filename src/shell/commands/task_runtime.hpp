#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace korvu::commands {

// The asynchronous task runtime of the command interface: a small pool of
// worker threads. Tasks run concurrently with each other and with the caller.
// Destruction stops the pool and joins its threads: tasks already running end
// first; tasks not yet started and pending timers are dropped without running.
class TaskRuntime {
  public:
    static constexpr std::size_t kDefaultThreads = 4;

    explicit TaskRuntime(std::size_t threads = kDefaultThreads);
    ~TaskRuntime();
    TaskRuntime(const TaskRuntime&) = delete;
    TaskRuntime& operator=(const TaskRuntime&) = delete;

    // Runs `task` on a worker thread; returns at once.
    void spawn(std::function<void()> task);
    // Runs `task` on a worker thread once `delay` has passed; no thread waits
    // in the meantime.
    void spawn_after(std::chrono::milliseconds delay, std::function<void()> task);

  private:
    struct Pool;
    std::unique_ptr<Pool> pool_;
};

}  // namespace korvu::commands
