#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace korvu::bridge {

// The WebSocket server's address in the running application.
inline constexpr const char* WS_SERVER_HOST = "127.0.0.1";
inline constexpr std::uint16_t WS_SERVER_PORT = 48922;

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

// Longest message the bridge reads on the I/O thread; reading a longer one
// takes a while, so it is read on a command thread.
inline constexpr std::size_t kWsReadAtOnceMaxBytes = 64 * 1024;

// Most bytes taken from the WebSocket layer per read while a message is assembled.
inline constexpr std::size_t kWsReadChunk = 128 * 1024;

// A client that has not completed its upgrade request this long after its
// connection was accepted is closed. Open WebSocket connections have no time-out.
inline constexpr std::chrono::milliseconds kWsHandshakeTimeout{10'000};

// Bytes that received messages whose reply is not yet produced may hold across
// all connections; a message that would exceed it closes its connection (1009).
// A reply waiting to be written no longer counts: each connection has at most
// one (its next message is read only after the reply is written), and the
// write time-out (KORVU_WS_WRITE_TIMEOUT_MS) closes a connection whose peer
// reads nothing.
inline constexpr std::uint64_t kWsPendingMessageBytes = 256ull * 1024 * 1024;

// A value a peer chose (a refused Host or Origin, a command name) is logged up
// to this many characters.
inline constexpr std::size_t kWsLoggedValueMaxChars = 256;

// Refused handshakes (Host or Origin not allowed): the first this many of a run
// are logged whole, later ones are counted and their number is logged once per
// interval; a run ends when an interval passes without a refusal.
inline constexpr std::uint64_t kWsRefusalsLoggedWhole = 20;
inline constexpr std::chrono::milliseconds kWsRefusalCountInterval{10'000};

// After a failed accept (descriptors or memory exhausted) the server waits this
// long before it accepts again.
inline constexpr std::chrono::milliseconds kWsAcceptRetryDelay{100};
// A failed accept is logged once per run of failures; a run ends when no
// accept has failed for this long (a few accepts that succeed while
// descriptors are still scarce do not end it).
inline constexpr std::chrono::seconds kWsAcceptFailureQuiet{10};

// Threads running the sockets' I/O: one per processor, at least two, so that
// many connections are served on all cores.
inline unsigned ws_io_threads() {
    return std::max(2u, std::thread::hardware_concurrency());
}
// Threads running commands that wait on files or processes (listings,
// configurations), and threads running prints (a print may take as long as
// its converter and lp): prints of this many connections run side by side and
// further ones wait in line, while the other commands never wait behind them.
inline constexpr unsigned kWsCommandThreads = 16;
inline constexpr unsigned kWsPrintThreads = 16;
// Threads running saves of printer configurations. A save may wait for the
// save lock up to KORVU_SAVE_LOCK_TIMEOUT_MS (a stopped process may hold it):
// saves of this many connections wait side by side, further ones in line, and
// the listings, reads and prints on the other threads go on meanwhile.
inline constexpr unsigned kWsSaveThreads = 16;

}  // namespace korvu::bridge
