#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace korvu::test {

// Looks at `done` until it holds or `timeout` passes; answers `done()`.
inline bool wait_for(const std::function<bool()>& done,
                     std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace korvu::test
