// The bridge's WebSocket server as the tray runs it (run_bridge_ws_server), on
// 127.0.0.1 and a port the system picks, in a process of its own: for the
// benchmark and for tests that must bound the server's process. Writes the listening line (with the
// port) and serves until killed.
//   korvu-ws-bridge-server [--max-connections N] [--handshake-timeout-ms N]
//                          [--max-open-files N] [--io-threads N]

#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <string_view>

#include <boost/asio/ip/address_v4.hpp>

#include "bridge/websocket/bridge_ws_server.hpp"
#include "core/app/app_handle.hpp"

namespace {

bool read_number(std::string_view text, unsigned long long& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
    korvu::bridge::WsServerOptions options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        unsigned long long value = 0;
        if (!read_number(argv[i + 1], value)) {
            std::fprintf(stderr, "not a number: %s\n", argv[i + 1]);
            return 2;
        }
        if (name == "--max-connections") {
            options.max_connections = value;
        } else if (name == "--handshake-timeout-ms") {
            options.handshake_timeout = std::chrono::milliseconds(value);
        } else if (name == "--io-threads") {
            options.io_threads = static_cast<unsigned>(value);
        } else if (name == "--max-open-files") {
            const rlimit limit{value, value};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
                std::perror("setrlimit");
                return 2;
            }
        } else {
            std::fprintf(stderr, "unknown option: %s\n", argv[i]);
            return 2;
        }
    }
    korvu::bridge::run_bridge_ws_server(
        korvu::AppHandle(), {boost::asio::ip::make_address_v4("127.0.0.1"), 0}, options);
    return 1;  // the bind failed
}
