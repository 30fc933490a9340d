/*
 * Runs a callable on a new pthread whose stack size is set explicitly, and blocks the caller until
 * that thread ends. A failure to set the size or to start the thread ends the process through
 * fatal, with the same message either way.
 */
#include "shell/startup/large_stack_thread.hpp"

#include <pthread.h>

#include "core/common/fatal.hpp"

namespace korvu::shell {
namespace {

constexpr std::size_t kStackBytes = 8 * 1024 * 1024;

// pthread_join in run_on_large_stack keeps the caller's std::function alive for as long as this
// thread calls it.
void* run_work(void* work) {
    (*static_cast<const std::function<void()>*>(work))();
    return nullptr;
}

}  // namespace

void run_on_large_stack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) fatal("unable to create thread with 8MiB stack");
    pthread_t thread;
    const bool started = ::pthread_attr_setstacksize(&attributes, kStackBytes) == 0 &&
                         ::pthread_create(&thread, &attributes, run_work,
                                          const_cast<std::function<void()>*>(&work)) == 0;
    ::pthread_attr_destroy(&attributes);
    if (!started) fatal("unable to create thread with 8MiB stack");
    ::pthread_join(thread, nullptr);
}

}  // namespace korvu::shell
