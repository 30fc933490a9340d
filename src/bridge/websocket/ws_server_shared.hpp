#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>

#include "bridge/websocket/ws_byte_budget.hpp"
#include "bridge/websocket/ws_message_handler.hpp"
#include "bridge/websocket/ws_refusal_log.hpp"
#include "bridge/websocket/ws_server.hpp"

namespace korvu::bridge {

// What the server shares with its connections; each connection keeps it alive.
struct WsServerShared {
    using Executor = boost::asio::thread_pool::executor_type;
    // Where the jobs of each WsPool run.
    struct Pools {
        Executor commands;
        Executor prints;
        Executor saves;
    };

    WsServerShared(WsMessageHandler handler, const WsServerOptions& options,
                   WsRefusalLog& refusals, Pools pools)
        : handler(std::move(handler)),
          handshake_timeout(options.handshake_timeout),
          write_timeout(options.write_timeout),
          pending_messages(options.pending_message_bytes),
          refusals(refusals),
          pools(std::move(pools)) {}

    // The threads a job for `pool` runs on.
    const Executor& executor_for(WsPool pool) const {
        switch (pool) {
            case WsPool::Prints:
                return pools.prints;
            case WsPool::Saves:
                return pools.saves;
            case WsPool::Commands:
                break;
        }
        return pools.commands;
    }

    WsMessageHandler handler;
    std::uint16_t listening_port = 0;
    std::chrono::milliseconds handshake_timeout{0};
    std::chrono::milliseconds write_timeout{0};
    WsByteBudget pending_messages;
    WsRefusalLog& refusals;  // the server's, which outlives every handshake
    std::atomic<std::size_t> connections{0};  // connections holding a slot
    Pools pools;
};

// A connection's hold on the server: the shared state, kept alive, and one of
// the server's connection slots, taken when the connection is accepted and
// given back when the hold goes. The handshake hands it on to the session, so
// the count of open connections stays exact from the accept to the close.
class WsConnectionSlot {
  public:
    explicit WsConnectionSlot(std::shared_ptr<WsServerShared> server) : server_(std::move(server)) {
        server_->connections.fetch_add(1, std::memory_order_relaxed);
    }
    WsConnectionSlot(WsConnectionSlot&&) noexcept = default;
    WsConnectionSlot& operator=(WsConnectionSlot&&) = delete;
    ~WsConnectionSlot() {
        if (server_) server_->connections.fetch_sub(1, std::memory_order_relaxed);
    }

    WsServerShared* operator->() const { return server_.get(); }

  private:
    std::shared_ptr<WsServerShared> server_;
};

// Shuts a connection's socket down both ways and closes it; does nothing to a
// closed one. Errors (a peer already gone) are ignored.
inline void close_connection(boost::asio::ip::tcp::socket& socket) {
    if (!socket.is_open()) return;
    boost::system::error_code ignored;
    socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

}  // namespace korvu::bridge
