#pragma once

#include <atomic>
#include <cstdint>

namespace korvu::bridge {

// A count of bytes shared by all connections, bounded by a limit: what the
// received messages not yet answered may hold in memory together.
class WsByteBudget {
  public:
    explicit WsByteBudget(std::uint64_t limit) : limit_(limit) {}

    // Takes `bytes` from the budget; false, taking nothing, when that would pass
    // the limit.
    bool take(std::uint64_t bytes) {
        std::uint64_t used = used_.load(std::memory_order_relaxed);
        do {
            if (bytes > limit_ - used) return false;
        } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
        return true;
    }

    void give_back(std::uint64_t bytes) { used_.fetch_sub(bytes, std::memory_order_relaxed); }

  private:
    const std::uint64_t limit_;
    std::atomic<std::uint64_t> used_{0};
};

}  // namespace korvu::bridge
