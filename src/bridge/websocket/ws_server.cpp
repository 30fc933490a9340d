#include "bridge/websocket/ws_server.hpp"

#include <memory>
#include <system_error>
#include <thread>

#include "bridge/websocket/ws_diagnostics.hpp"
#include "bridge/websocket/ws_limits.hpp"
#include "bridge/websocket/ws_session.hpp"
#include "core/common/diagnostics.hpp"
#include "core/common/os_error.hpp"

namespace korvu::bridge {
namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

void serve_session(std::shared_ptr<WsSession> session) {
    try {
        session->run();
    } catch (const std::exception&) {
        // A request the handler could not serve (out of memory, say) ends its
        // connection, not the process.
    }
}

}  // namespace

std::string endpoint_text(const tcp::endpoint& endpoint) {
    return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

WsServer::WsServer(tcp::endpoint endpoint, WsMessageHandler handler)
    : acceptor_(context_), endpoint_(endpoint), handler_(std::move(handler)) {}

Status WsServer::bind() {
    boost::system::error_code ec;
    const auto fail = [&]() {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        return failure(os_error_text(std::error_code(ec)));
    };
    acceptor_.open(endpoint_.protocol(), ec);
    if (ec) return fail();
    acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (ec) return fail();
    acceptor_.bind(endpoint_, ec);
    if (ec) return fail();
    acceptor_.listen(kWsListenBacklog, ec);
    if (ec) return fail();
    endpoint_ = acceptor_.local_endpoint(ec);
    if (ec) return fail();
    return {};
}

std::uint16_t WsServer::port() const {
    return endpoint_.port();
}

std::string WsServer::address_text() const {
    return endpoint_text(endpoint_);
}

void WsServer::run() {
    accept_next();
    context_.run();
}

void WsServer::stop() {
    context_.stop();
}

void WsServer::accept_next() {
    // Each connection gets its own I/O context, so a session owns everything
    // its socket needs and may outlive the server.
    auto session_context = std::make_shared<asio::io_context>(1);
    acceptor_.async_accept(*session_context, [this, session_context](boost::system::error_code ec,
                                                                     tcp::socket socket) {
        if (!ec) {
            boost::system::error_code peer_error;
            const tcp::endpoint peer = socket.remote_endpoint(peer_error);
            log_line("🟢 New WebSocket connection attempt from: " +
                     (peer_error ? "Err(" + os_error_text(std::error_code(peer_error)) + ")"
                                 : "Ok(" + endpoint_text(peer) + ")"));
            auto session =
                std::make_shared<WsSession>(session_context, std::move(socket), port(), handler_);
            try {
                std::thread(serve_session, std::move(session)).detach();
            } catch (const std::system_error&) {
                // No thread to serve it: the connection is dropped (the session
                // closes its socket when it goes) and the server goes on.
            }
        }
        // A failed accept is ignored; the server waits for the next connection.
        if (acceptor_.is_open()) accept_next();
    });
}

}  // namespace korvu::bridge
