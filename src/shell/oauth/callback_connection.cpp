#include "shell/oauth/callback_connection.hpp"

#include <ostream>  // Boost's string_view needs it before Beast

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

namespace korvu::oauth {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;

}  // namespace

CallbackConnection::CallbackConnection(boost::asio::ip::tcp::socket socket)
    : socket_(std::move(socket)) {}

CallbackConnection::~CallbackConnection() {
    beast::error_code ignored;
    socket_.close(ignored);
}

std::optional<std::string> CallbackConnection::read_target() {
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    beast::error_code error;
    http::read(socket_, buffer, request, error);
    if (error) return std::nullopt;
    version_ = request.version();
    return std::string(request.target());
}

void CallbackConnection::send_page() {
    http::response<http::string_body> response{http::status::ok, version_};
    response.set(http::field::content_type, "text/html");
    response.keep_alive(false);
    response.body() = std::string(kCallbackPage);
    response.prepare_payload();
    beast::error_code ignored;
    http::write(socket_, response, ignored);
    finish();
}

void CallbackConnection::send_server_error() {
    http::response<http::string_body> response{http::status::internal_server_error, version_};
    response.keep_alive(false);
    response.prepare_payload();
    beast::error_code ignored;
    http::write(socket_, response, ignored);
    finish();
}

void CallbackConnection::finish() {
    beast::error_code ignored;
    socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
}

}  // namespace korvu::oauth
