#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <optional>
#include <string>

namespace korvu::oauth {

// The exact page the browser gets for every callback it makes.
inline constexpr std::string_view kCallbackPage =
    "<html><body><script>window.close();</script>Login complete. You can close this "
    "tab.</body></html>";

// One accepted connection of the callback server: reads one request and
// answers it once, then closes.
class CallbackConnection {
  public:
    explicit CallbackConnection(boost::asio::ip::tcp::socket socket);
    ~CallbackConnection();
    CallbackConnection(const CallbackConnection&) = delete;
    CallbackConnection& operator=(const CallbackConnection&) = delete;

    // The target of the first complete request (body read and ignored), or
    // nothing when the peer sends none (it closed, or sent something that is
    // not HTTP).
    std::optional<std::string> read_target();

    // 200 with the page as text/html. A failure to send is ignored.
    void send_page();
    // 500 with an empty body. A failure to send is ignored.
    void send_server_error();

  private:
    void finish();

    boost::asio::ip::tcp::socket socket_;
    unsigned version_ = 11;
};

}  // namespace korvu::oauth
