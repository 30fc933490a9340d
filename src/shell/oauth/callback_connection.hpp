#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <functional>
#include <memory>
#include <string>

namespace korvu::oauth {

// The exact page the browser gets for every callback it makes.
inline constexpr std::string_view kCallbackPage =
    "<html><body><script>window.close();</script>Login complete. You can close this "
    "tab.</body></html>";

// One accepted connection of the callback server, served asynchronously on the
// server's io_context beside any others: it reads one request and reports its
// target, then answers at most once and closes. A connection whose peer sends
// nothing, or nothing that is HTTP, reports nothing and holds up no other.
class CallbackConnection : public std::enable_shared_from_this<CallbackConnection> {
  public:
    // Called with the connection and the target of its first complete request
    // (body read and ignored).
    using RequestHandler =
        std::function<void(const std::shared_ptr<CallbackConnection>&, std::string target)>;

    explicit CallbackConnection(boost::asio::ip::tcp::socket socket);
    CallbackConnection(const CallbackConnection&) = delete;
    CallbackConnection& operator=(const CallbackConnection&) = delete;

    // Starts reading the request.
    void start(RequestHandler on_request);

    // 200 with the page as text/html, then the connection closes. A failure to
    // send is ignored.
    void send_page();
    // 500 with an empty body, then the connection closes. A failure to send is
    // ignored.
    void send_server_error();
    // Drops the connection without an answer (another one won).
    void close();

  private:
    void send(boost::beast::http::response<boost::beast::http::string_body> response);

    boost::asio::ip::tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
    boost::beast::http::request<boost::beast::http::string_body> request_;
    std::shared_ptr<boost::beast::http::response<boost::beast::http::string_body>> response_;
};

}  // namespace korvu::oauth
