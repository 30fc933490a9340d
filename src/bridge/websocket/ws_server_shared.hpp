#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include <boost/asio/thread_pool.hpp>

#include "bridge/websocket/ws_byte_budget.hpp"
#include "bridge/websocket/ws_message_handler.hpp"
#include "bridge/websocket/ws_server.hpp"

namespace korvu::bridge {

// What the server shares with its sessions; each session keeps it alive.
struct WsServerShared {
    WsServerShared(WsMessageHandler handler, const WsServerOptions& options,
                   boost::asio::thread_pool::executor_type commands,
                   boost::asio::thread_pool::executor_type prints)
        : handler(std::move(handler)),
          quick_handler(options.quick_handler),
          handshake_timeout(options.handshake_timeout),
          write_timeout(options.write_timeout),
          pending_messages(options.pending_message_bytes),
          commands(std::move(commands)),
          prints(std::move(prints)) {}

    WsMessageHandler handler;
    WsQuickHandler quick_handler;
    std::uint16_t listening_port = 0;
    std::chrono::milliseconds handshake_timeout{0};
    std::chrono::milliseconds write_timeout{0};
    WsByteBudget pending_messages;
    std::atomic<std::size_t> connections{0};           // sessions alive
    boost::asio::thread_pool::executor_type commands;  // where commands run
    boost::asio::thread_pool::executor_type prints;    // where the jobs commands return run
};

}  // namespace korvu::bridge
