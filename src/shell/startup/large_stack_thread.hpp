#pragma once

#include <functional>

namespace korvu::shell {

// Runs `work` on a new thread with an 8 MiB stack and waits for it to end. A
// thread that cannot be started is fatal.
void run_on_large_stack(const std::function<void()>& work);

}  // namespace korvu::shell
