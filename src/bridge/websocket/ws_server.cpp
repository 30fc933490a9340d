#include "bridge/websocket/ws_server.hpp"

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "bridge/net/close_on_exec_acceptor.hpp"
#include "bridge/websocket/ws_handshake.hpp"
#include "bridge/websocket/ws_server_shared.hpp"
#include "core/common/diagnostics.hpp"
#include "core/common/memory_return.hpp"
#include "core/common/os_error.hpp"
#include "core/settings/settings.hpp"

namespace korvu::bridge {
namespace asio = boost::asio;
using asio::ip::tcp;

std::string endpoint_text(const tcp::endpoint& endpoint) {
    return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

WsServerOptions::WsServerOptions()
    : max_connections(settings::ws_max_connections()),
      write_timeout(settings::ws_write_timeout()) {}

namespace {

std::vector<std::unique_ptr<asio::io_context>> make_contexts(unsigned count) {
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    for (unsigned i = 0; i < std::max(1u, count); ++i) {
        contexts.push_back(std::make_unique<asio::io_context>(1));  // run by one thread
    }
    return contexts;
}

}  // namespace

WsServer::WsServer(tcp::endpoint endpoint, WsMessageHandler handler, WsServerOptions options)
    : contexts_(make_contexts(options.io_threads)),
      prints_(std::max(1u, options.print_threads)),
      saves_(std::max(1u, options.save_threads)),
      commands_(std::max(1u, options.command_threads)),
      acceptor_(*contexts_.front()),
      accept_pause_(*contexts_.front()),
      refusals_(*contexts_.front(), options.refusal_count_interval),
      endpoint_(endpoint),
      options_(options) {
    shared_ = std::make_shared<WsServerShared>(
        std::move(handler), options_, refusals_,
        WsServerShared::Pools{commands_.get_executor(), prints_.get_executor(),
                              saves_.get_executor()});
    for (auto& context : contexts_) idle_.push_back(asio::make_work_guard(*context));
}

WsServer::~WsServer() {
    stop();
}

Status WsServer::bind() {
    // The listening socket and every connection are close-on-exec from their
    // creation, so no program the bridge starts holds the port.
    if (auto listening = net::listen_close_on_exec(acceptor_, endpoint_, kWsListenBacklog);
        !listening) {
        return listening;
    }
    boost::system::error_code ec;
    endpoint_ = acceptor_.local_endpoint(ec);
    if (ec) {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        return failure(os_error_text(std::error_code(ec)));
    }
    shared_->listening_port = endpoint_.port();
    return {};
}

std::uint16_t WsServer::port() const {
    return endpoint_.port();
}

std::string WsServer::address_text() const {
    return endpoint_text(endpoint_);
}

void WsServer::run() {
    // Messages of up to 64 MiB pass through the I/O, command and print
    // threads; their memory goes back to the system once they are answered.
    return_large_blocks_when_freed();
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < contexts_.size(); ++i) {
        try {
            threads.emplace_back([context = contexts_[i].get()] { run_io(*context); });
        } catch (const std::system_error&) {
            break;  // fewer threads serve as well, only slower
        }
    }
    serving_contexts_ = threads.size() + 1;
    accept_next();
    run_io(*contexts_.front());
    for (std::thread& thread : threads) thread.join();
}

void WsServer::stop() {
    for (auto& context : contexts_) context->stop();
}

void WsServer::run_io(asio::io_context& context) {
    for (;;) {
        try {
            context.run();
            return;
        } catch (const std::exception&) {
            // A step of one connection failed (out of memory, say): that
            // connection is dropped, the others are served on.
        }
    }
}

void WsServer::accept_next() {
    // Connections go to the contexts in turn.
    asio::io_context& context = *contexts_[next_context_];
    next_context_ = (next_context_ + 1) % serving_contexts_;
    net::async_accept_close_on_exec(acceptor_, context.get_executor(),
                                    [this](boost::system::error_code ec, tcp::socket socket) {
                                        on_accept(ec, std::move(socket));
                                    });
}

void WsServer::on_accept(boost::system::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
    if (ec) {
        // Out of descriptors or memory: the connections already open are
        // served on, and accepting is tried again after a pause.
        const auto now = std::chrono::steady_clock::now();
        if (!last_accept_failure_ || now - *last_accept_failure_ >= kWsAcceptFailureQuiet) {
            log_error_line("❌ WebSocket server could not accept a connection: " +
                           os_error_text(std::error_code(ec)) + "; accepting again shortly");
        }
        last_accept_failure_ = now;
        accept_pause_.expires_after(options_.accept_retry_delay);
        accept_pause_.async_wait([this](boost::system::error_code wait_error) {
            if (!wait_error) accept_next();
        });
        return;
    }
    try {
        serve(std::move(socket));
    } catch (const std::bad_alloc&) {
        // No memory to serve it: the connection is dropped.
    }
    accept_next();
}

void WsServer::serve(tcp::socket socket) {
    boost::system::error_code peer_error;
    const tcp::endpoint peer = socket.remote_endpoint(peer_error);
    log_line("🟢 New WebSocket connection attempt from: " +
             (peer_error ? "Err(" + os_error_text(std::error_code(peer_error)) + ")"
                         : "Ok(" + endpoint_text(peer) + ")"));
    if (shared_->connections.load(std::memory_order_relaxed) >= options_.max_connections) {
        log_line("⛔ WebSocket connection refused: " + std::to_string(options_.max_connections) +
                 " connections are open");
        return;  // the socket closes here
    }
    // The connection holds a slot among the open connections until it closes.
    std::make_shared<WsHandshake>(std::move(socket), WsConnectionSlot(shared_))->start();
}

}  // namespace korvu::bridge
