#pragma once

#include <cstddef>

namespace korvu {

// Blocks at least this large are mapped on their own and unmapped when freed.
inline constexpr std::size_t kOwnMappingBytes = 128 * 1024;
// A heap gives back the free memory at its top once it passes this much.
inline constexpr std::size_t kHeapTopKeptBytes = 128 * 1024;

// Makes the process give the memory of large blocks back to the system as soon
// as they are freed, on every thread. By default glibc raises its threshold for
// mapping a block on its own to the size of each mapped block freed (up to
// 32 MiB), and its trim threshold to twice that: after one large message,
// the next ones are carved out of the heaps of the threads that handle them,
// and each of those heaps keeps up to 64 MiB it no longer uses. The fixed
// thresholds set here end that; blocks below them are unaffected. Called once
// by a long-running server before it serves; process-wide, callable from any
// thread. Does nothing where the allocator offers no such setting.
void return_large_blocks_when_freed();

}  // namespace korvu
