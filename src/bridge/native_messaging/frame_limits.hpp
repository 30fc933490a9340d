#pragma once

#include <cstddef>
#include <cstdint>

namespace korvu::bridge {

// Bytes of the length that precedes every native-messaging payload.
inline constexpr std::size_t kFrameLengthBytes = sizeof(std::uint32_t);

// The largest request payload the host reads into memory, the same bound as the
// WebSocket server's message limit. A longer frame is skipped unread.
inline constexpr std::uint32_t kMaxRequestFrameBytes = 64u * 1024u * 1024u;

}  // namespace korvu::bridge
