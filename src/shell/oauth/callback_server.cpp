#include "shell/oauth/callback_server.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <system_error>

#include "core/common/os_error.hpp"
#include "shell/oauth/callback_connection.hpp"
#include "shell/oauth/callback_target.hpp"
#include "shell/oauth/oauth_records.hpp"

namespace korvu::oauth {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

std::string system_text(const boost::system::error_code& error) {
    if (error.category() == boost::system::system_category()) {
        return os_error_text(std::error_code(error.value(), std::system_category()));
    }
    return error.message();
}

Result<std::string> serve_one_request(tcp::acceptor& acceptor,
                                      const std::optional<std::string>& expected_state) {
    for (;;) {
        tcp::socket socket(acceptor.get_executor());
        boost::system::error_code error;
        acceptor.accept(socket, error);
        if (error) return failure("Failed to receive request");

        CallbackConnection connection(std::move(socket));
        const auto target = connection.read_target();
        if (!target) continue;  // a connection without a request: wait for the next one

        auto fields = parse_callback_query(*target);
        if (!fields) {
            connection.send_server_error();
            return failure(fields.error());
        }
        connection.send_page();
        return callback_outcome(*fields, expected_state);
    }
}

}  // namespace

Result<std::string> receive_oauth_callback(const std::optional<std::string>& expected_state) {
    net::io_context context;
    tcp::acceptor acceptor(context);
    const tcp::endpoint endpoint(net::ip::address_v4::loopback(), kOAuthCallbackPort);
    boost::system::error_code error;
    acceptor.open(endpoint.protocol(), error);
    // Lets a new server bind while an old one's connections linger in
    // TIME_WAIT; a port another socket listens on still refuses the bind.
    if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(tcp::acceptor::max_listen_connections, error);
    if (error) return failure(system_text(error));

    // The acceptor closes when this returns, before the caller sees the outcome.
    return serve_one_request(acceptor, expected_state);
}

}  // namespace korvu::oauth
