#pragma once

#include <chrono>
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

// A client that has not completed its upgrade request this long after its
// connection was accepted is closed. Open WebSocket connections have no time-out.
inline constexpr std::chrono::milliseconds kWsHandshakeTimeout{10'000};

// Bytes that received messages not yet answered may hold across all
// connections; a message that would exceed it closes its connection (1009).
inline constexpr std::uint64_t kWsPendingMessageBytes = 256ull * 1024 * 1024;

// After a failed accept (descriptors or memory exhausted) the server waits this
// long before it accepts again.
inline constexpr std::chrono::milliseconds kWsAcceptRetryDelay{100};

// Threads running the sockets' I/O, and threads running commands (a print may
// take seconds): commands of this many connections run side by side.
inline constexpr unsigned kWsIoThreads = 2;
inline constexpr unsigned kWsCommandThreads = 16;

}  // namespace korvu::bridge
