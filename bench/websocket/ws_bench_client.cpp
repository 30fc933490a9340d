// Load for the WebSocket benchmark: `connections` clients, each on a thread of
// its own, send a request and wait for its reply, again and again, as a page
// does, for `seconds`. Every reply must equal the expected text. Writes the
// replies per second of all clients together.
//   korvu-ws-bench-client <port> <connections> <seconds> <request> <expected reply>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s <port> <connections> <seconds> <request> <reply>\n",
                     argv[0]);
        return 2;
    }
    const auto port = static_cast<unsigned short>(std::atoi(argv[1]));
    const int connections = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);
    const std::string request = argv[4];
    const std::string expected = argv[5];

    // These flags and counters are shared by every client thread; the threads capture them by
    // reference, which holds because main joins all threads before returning.
    std::atomic<bool> go = false;
    std::atomic<bool> done = false;
    std::atomic<bool> failed = false;
    std::atomic<long long> replies = 0;
    // Counts clients that are connected and ready, or that failed, so that a failed connection or
    // handshake does not keep main waiting.
    std::atomic<int> ready = 0;
    std::vector<std::thread> clients;
    for (int c = 0; c < connections; ++c) {
        clients.emplace_back([&] {
            try {
                asio::io_context context;
                websocket::stream<tcp::socket> ws(context);
                ws.next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
                ws.next_layer().set_option(tcp::no_delay(true));
                ws.handshake("127.0.0.1:" + std::to_string(port), "/");
                ws.text(true);
                beast::flat_buffer buffer;
                ++ready;
                while (!go) std::this_thread::yield();
                long long count = 0;
                while (!done) {
                    ws.write(asio::buffer(request));
                    ws.read(buffer);
                    if (beast::buffers_to_string(buffer.data()) != expected) {
                        std::fprintf(stderr, "unexpected reply: %s\n",
                                     beast::buffers_to_string(buffer.data()).c_str());
                        failed = true;
                        break;
                    }
                    // Emptying the buffer keeps the next read from appending to this reply.
                    buffer.consume(buffer.size());
                    ++count;
                }
                // Each thread adds its count once, at the end, so the shared counter is not
                // touched on every reply.
                replies += count;
                ws.close(websocket::close_code::normal);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "client: %s\n", error.what());
                failed = true;
                ++ready;
            }
        });
    }
    while (ready < connections) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The clock starts only after every client has finished its handshake or failed, just before
    // all are released.
    const auto start = std::chrono::steady_clock::now();
    go = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    done = true;
    for (std::thread& client : clients) client.join();
    // The time runs until the last client has joined, so replies still in flight after `done` are
    // counted within it; for example, 50000 replies in 2.0 s print 25000.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // A wrong reply or a client error exits with status 1 and prints no rate.
    if (failed) return 1;
    std::printf("%.0f\n", static_cast<double>(replies) / elapsed.count());
}
