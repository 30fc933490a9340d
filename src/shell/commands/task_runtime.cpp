/*
 * Wraps a Boost.Asio thread pool behind TaskRuntime. spawn posts a task to the pool. spawn_after
 * arms a steady timer on the same pool and runs the task from the timer's handler.
 */
#include "shell/commands/task_runtime.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

namespace korvu::commands {

struct TaskRuntime::Pool {
    explicit Pool(std::size_t threads) : threads(threads) {}
    boost::asio::thread_pool threads;
};

TaskRuntime::TaskRuntime(std::size_t threads) : pool_(std::make_unique<Pool>(threads)) {}

TaskRuntime::~TaskRuntime() {
    // Stopping before joining keeps join from waiting for queued tasks and pending timers to
    // finish.
    pool_->threads.stop();
    pool_->threads.join();
}

void TaskRuntime::spawn(std::function<void()> task) {
    boost::asio::post(pool_->threads, std::move(task));
}

void TaskRuntime::spawn_after(std::chrono::milliseconds delay, std::function<void()> task) {
    auto timer = std::make_shared<boost::asio::steady_timer>(pool_->threads, delay);
    // The handler keeps its timer alive until it has run (or is dropped).
    timer->async_wait([timer, task = std::move(task)](const boost::system::error_code& error) {
        // Only a timer that expired normally runs the task; an error such as a cancellation drops
        // it.
        if (!error) task();
    });
}

}  // namespace korvu::commands
