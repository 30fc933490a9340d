#pragma once

#include <cstddef>
#include <cstdint>

namespace korvu::bridge {

// The WebSocket server's address in the running application.
inline constexpr const char* WS_SERVER_HOST = "127.0.0.1";
inline constexpr std::uint16_t WS_SERVER_PORT = 48922;
inline constexpr const char* WS_SERVER_ADDR = "127.0.0.1:48922";

// Pending connections the listening socket holds.
inline constexpr int kWsListenBacklog = 128;

// Opening handshake: the request is read in pieces of at most this many bytes...
inline constexpr std::size_t kHandshakeReadSize = 4096;
// ...and refused after more than this many bytes in all,
inline constexpr std::size_t kHandshakeMaxBytes = 64 * 1024;
// more than this many reads,
inline constexpr std::size_t kHandshakeMaxReads = 512;
// or more than this many reads that average fewer than kHandshakeMinAverageRead bytes.
inline constexpr std::size_t kHandshakeSmallReadCount = 64;
inline constexpr std::size_t kHandshakeMinAverageRead = 128;

// Largest message and largest single frame accepted from a client.
inline constexpr std::uint64_t kWsMaxMessageBytes = 64ull * 1024 * 1024;
inline constexpr std::uint64_t kWsMaxFrameBytes = 16ull * 1024 * 1024;

// Most bytes taken from the WebSocket layer per read while a message is assembled.
inline constexpr std::size_t kWsReadChunk = 128 * 1024;

}  // namespace korvu::bridge
