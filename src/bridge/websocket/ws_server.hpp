#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include "bridge/websocket/ws_limits.hpp"
#include "bridge/websocket/ws_message_handler.hpp"
#include "bridge/websocket/ws_refusal_log.hpp"
#include "core/common/result.hpp"

namespace korvu::bridge {

// How a WsServer bounds its load; the defaults are the product's values.
struct WsServerOptions {
    // Connections served at once (KORVU_WS_MAX_CONNECTIONS); one more is closed
    // as soon as it is accepted.
    std::size_t max_connections;
    // Time a client has from its connection to a complete upgrade request.
    std::chrono::milliseconds handshake_timeout = kWsHandshakeTimeout;
    // Bytes of received messages whose reply is not yet produced, across all
    // connections.
    std::uint64_t pending_message_bytes = kWsPendingMessageBytes;
    // A connection whose peer has taken no byte of a waiting reply for this
    // long is closed (KORVU_WS_WRITE_TIMEOUT_MS).
    std::chrono::milliseconds write_timeout;
    // Refused handshakes beyond the first of a run are counted over this long.
    std::chrono::milliseconds refusal_count_interval = kWsRefusalCountInterval;
    // Pause after a failed accept.
    std::chrono::milliseconds accept_retry_delay = kWsAcceptRetryDelay;
    unsigned io_threads = ws_io_threads();
    unsigned command_threads = kWsCommandThreads;
    unsigned print_threads = kWsPrintThreads;
    unsigned save_threads = kWsSaveThreads;

    // The defaults, with the connection limit and the write time-out from the
    // settings.
    WsServerOptions();
};

struct WsServerShared;

// The WebSocket server: one I/O context per I/O thread (one per processor),
// each run by its thread alone, and per accepted connection a WsHandshake,
// then a WsSession, given to the contexts in turn; every step of a connection
// runs on its context's thread, so it never waits for a hand-over between
// threads. The first context also accepts. `handler` answers each text
// message on its connection's thread; the jobs it gives run on a separate
// pool of command threads, prints on a third and saves on a fourth, so a slow
// command holds only its own connection, and waiting prints and saves never
// hold up the other commands; the
// messages of one connection are answered one at a time, in the order they
// arrive. A connection costs its socket and no thread.
class WsServer {
  public:
    WsServer(boost::asio::ip::tcp::endpoint endpoint, WsMessageHandler handler,
             WsServerOptions options = {});
    WsServer(const WsServer&) = delete;
    WsServer& operator=(const WsServer&) = delete;
    ~WsServer();

    // Opens the listening socket (address reuse on, backlog 128). Fails with the
    // system's error text.
    Status bind();

    // The bound port (the chosen one when the endpoint asked for port 0).
    std::uint16_t port() const;
    // "<address>:<port>" of the bound socket.
    std::string address_text() const;

    // Accepts and serves connections until stop() is called. A failed accept
    // never ends it: it is logged and accepting resumes after a short pause.
    void run();
    // Ends run(), from any thread. Connections still open are closed when the
    // server goes; a command in progress finishes first, its reply is dropped.
    void stop();

  private:
    void accept_next();
    void on_accept(boost::system::error_code ec, boost::asio::ip::tcp::socket socket);
    // Serves one accepted connection, or closes it when the server is full.
    void serve(boost::asio::ip::tcp::socket socket);
    // Runs one context on the calling thread until the server stops.
    static void run_io(boost::asio::io_context& context);

    std::shared_ptr<WsServerShared> shared_;
    std::vector<std::unique_ptr<boost::asio::io_context>> contexts_;
    // Each context keeps running while it has no connection.
    std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> idle_;
    std::size_t serving_contexts_ = 1;  // those that got a thread
    std::size_t next_context_ = 0;      // the one the next connection goes to
    // Declared after the contexts: commands and prints still running when the
    // server goes post their replies into contexts that still exist; and
    // prints and saves before commands, which may hand jobs over to them.
    boost::asio::thread_pool prints_;
    boost::asio::thread_pool saves_;
    boost::asio::thread_pool commands_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer accept_pause_;
    WsRefusalLog refusals_;  // the connections' handshakes write to it
    boost::asio::ip::tcp::endpoint endpoint_;
    WsServerOptions options_;
    // When an accept last failed; a failure is logged once per run of them.
    std::optional<std::chrono::steady_clock::time_point> last_accept_failure_;
};

// "<address>:<port>" of an endpoint, e.g. "127.0.0.1:48922".
std::string endpoint_text(const boost::asio::ip::tcp::endpoint& endpoint);

}  // namespace korvu::bridge
