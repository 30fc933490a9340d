// The yardstick of the WebSocket benchmark: a bare Beast server in the style of
// Beast's asynchronous WebSocket example (a strand per connection) that answers
// every message at once with the same reply bytes the bridge sends to a
// KORVU_PING, its `threads` threads running one shared I/O context ("shared")
// or one context each, connections given to them in turn, without strands
// ("per-thread"). The
// benchmark runs it in several layouts and takes the best. Writes "listening
// <port>" and serves until killed.
//   korvu-ws-echo-yardstick <reply text> <threads> shared|per-thread

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(tcp::socket socket, const std::string& reply) : ws_(std::move(socket)), reply_(reply) {}

    void run() {
        asio::dispatch(ws_.get_executor(), [self = shared_from_this()] {
            self->ws_.async_accept(beast::bind_front_handler(&Session::on_accept, self));
        });
    }

  private:
    void on_accept(beast::error_code ec) {
        if (!ec) read();
    }
    void read() {
        ws_.async_read(buffer_, beast::bind_front_handler(&Session::on_read, shared_from_this()));
    }
    void on_read(beast::error_code ec, std::size_t) {
        if (ec) return;
        buffer_.consume(buffer_.size());
        ws_.text(true);
        ws_.async_write(asio::buffer(reply_),
                        beast::bind_front_handler(&Session::on_write, shared_from_this()));
    }
    void on_write(beast::error_code ec, std::size_t) {
        if (!ec) read();
    }

    websocket::stream<tcp::socket> ws_;
    beast::flat_buffer buffer_;
    const std::string& reply_;
};

// Accepts connections for ever; each goes to the next of `contexts` in turn,
// on a strand of its own when the contexts are run by several threads.
void accept(tcp::acceptor& acceptor, std::vector<std::unique_ptr<asio::io_context>>& contexts,
            std::size_t next, bool strands, const std::string& reply) {
    asio::io_context& context = *contexts[next];
    const asio::any_io_executor executor =
        strands ? asio::any_io_executor(asio::make_strand(context)) : context.get_executor();
    acceptor.async_accept(executor, [&acceptor, &contexts, next, strands, &reply](
                                        beast::error_code ec, tcp::socket socket) {
        if (!ec) std::make_shared<Session>(std::move(socket), reply)->run();
        accept(acceptor, contexts, (next + 1) % contexts.size(), strands, reply);
    });
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view layout = argc == 4 ? argv[3] : "";
    if (argc != 4 || std::atoi(argv[2]) < 1 || (layout != "shared" && layout != "per-thread")) {
        std::fprintf(stderr, "usage: %s <reply text> <threads> shared|per-thread\n", argv[0]);
        return 2;
    }
    const std::string reply = argv[1];
    const auto threads = static_cast<unsigned>(std::atoi(argv[2]));
    // One context run by all threads, or one context per thread.
    const unsigned context_count = layout == "shared" ? 1 : threads;
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    for (unsigned i = 0; i < context_count; ++i) {
        contexts.push_back(
            std::make_unique<asio::io_context>(static_cast<int>(layout == "shared" ? threads : 1)));
    }
    tcp::acceptor acceptor(*contexts.front(), {asio::ip::make_address("127.0.0.1"), 0});
    std::printf("listening %u\n", static_cast<unsigned>(acceptor.local_endpoint().port()));
    std::fflush(stdout);
    accept(acceptor, contexts, 0, layout == "shared" && threads > 1, reply);
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> idle;
    for (auto& context : contexts) idle.push_back(asio::make_work_guard(*context));
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < threads; ++i) {
        asio::io_context& context = *contexts[i % context_count];
        pool.emplace_back([&context] { context.run(); });
    }
    contexts.front()->run();
    for (std::thread& thread : pool) thread.join();
}
