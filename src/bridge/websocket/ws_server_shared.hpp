#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <utility>

#include <boost/asio/thread_pool.hpp>

#include "bridge/websocket/ws_byte_budget.hpp"
#include "bridge/websocket/ws_message_handler.hpp"

namespace korvu::bridge {

// What the server shares with its sessions; each session keeps it alive.
struct WsServerShared {
    WsServerShared(WsMessageHandler handler, WsQuickHandler quick_handler,
                   std::chrono::milliseconds handshake_timeout, std::uint64_t pending_message_bytes,
                   boost::asio::thread_pool::executor_type commands)
        : handler(std::move(handler)),
          quick_handler(std::move(quick_handler)),
          handshake_timeout(handshake_timeout),
          pending_messages(pending_message_bytes),
          commands(std::move(commands)) {}

    WsMessageHandler handler;  // each session serves with a copy of its own
    WsQuickHandler quick_handler;
    std::uint16_t listening_port = 0;
    std::chrono::milliseconds handshake_timeout{0};
    WsByteBudget pending_messages;
    std::atomic<std::size_t> connections{0};           // sessions alive
    boost::asio::thread_pool::executor_type commands;  // where commands run
};

}  // namespace korvu::bridge
