/*
 * Each connection reads one HTTP request asynchronously and hands its target to the handler, which
 * then calls send_page, send_server_error or close. Every completion handler captures
 * shared_from_this, so the object stays alive while a read or write is pending. Responses turn
 * keep-alive off, and once written the socket is shut for sending and closed, whether the write
 * succeeded or not.
 */
#include "shell/oauth/callback_connection.hpp"

#include <ostream>  // Boost's string_view needs it before Beast

#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

namespace korvu::oauth {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;

}  // namespace

CallbackConnection::CallbackConnection(boost::asio::ip::tcp::socket socket)
    : socket_(std::move(socket)) {}

void CallbackConnection::start(RequestHandler on_request) {
    // The object must already be owned by a shared_ptr, since shared_from_this throws otherwise.
    http::async_read(socket_, buffer_, request_,
                     [self = shared_from_this(), on_request = std::move(on_request)](
                         beast::error_code error, std::size_t) {
                         // No complete request: the connection simply goes.
                         if (error) return self->close();
                         on_request(self, std::string(self->request_.target()));
                     });
}

void CallbackConnection::send_page() {
    http::response<http::string_body> response{http::status::ok, request_.version()};
    response.set(http::field::content_type, "text/html");
    response.body() = std::string(kCallbackPage);
    send(std::move(response));
}

void CallbackConnection::send_server_error() {
    send(
        http::response<http::string_body>{http::status::internal_server_error, request_.version()});
}

void CallbackConnection::send(http::response<http::string_body> response) {
    response.keep_alive(false);
    response.prepare_payload();
    // The response is kept on the heap in a member, because async_write reads it until its handler
    // runs.
    response_ = std::make_shared<http::response<http::string_body>>(std::move(response));
    http::async_write(
        socket_, *response_, [self = shared_from_this()](beast::error_code, std::size_t) {
            beast::error_code ignored;
            self->socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
            self->close();
        });
}

void CallbackConnection::close() {
    beast::error_code ignored;
    socket_.close(ignored);
}

}  // namespace korvu::oauth
