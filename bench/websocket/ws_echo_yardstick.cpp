// The yardstick of the WebSocket benchmark: a bare Beast server in the style of
// Beast's asynchronous WebSocket example (one I/O context run by `threads`
// threads, a strand per connection) that answers every message at once with
// the same reply bytes the bridge sends to a KORVU_PING. The benchmark runs it
// with several thread counts and takes the best. Writes "listening <port>" and
// serves until killed.
//   korvu-ws-echo-yardstick <reply text> <threads>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/dispatch.hpp>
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

void accept(tcp::acceptor& acceptor, asio::io_context& context, const std::string& reply) {
    acceptor.async_accept(asio::make_strand(context),
                          [&acceptor, &context, &reply](beast::error_code ec, tcp::socket socket) {
                              if (!ec) std::make_shared<Session>(std::move(socket), reply)->run();
                              accept(acceptor, context, reply);
                          });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[2]) < 1) {
        std::fprintf(stderr, "usage: %s <reply text> <threads>\n", argv[0]);
        return 2;
    }
    const std::string reply = argv[1];
    const auto threads = static_cast<unsigned>(std::atoi(argv[2]));
    asio::io_context context(static_cast<int>(threads));
    tcp::acceptor acceptor(context, {asio::ip::make_address("127.0.0.1"), 0});
    std::printf("listening %u\n", static_cast<unsigned>(acceptor.local_endpoint().port()));
    std::fflush(stdout);
    accept(acceptor, context, reply);
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back([&context] { context.run(); });
    context.run();
    for (std::thread& thread : pool) thread.join();
}
