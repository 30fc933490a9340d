#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <ostream>  // Boost's string_view needs it before Beast

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/deadline_io.hpp"

namespace korvu::test {

// What the stand-in server answers for one path.
struct StubRoute {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Sent as Content-Length instead of the body's length; "" leaves the field out.
    std::optional<std::string> content_length;
    // Waits this long before the answer's head.
    std::chrono::milliseconds head_delay{0};
    // Sends half the body, then waits this long before the rest.
    std::chrono::milliseconds body_delay{0};
    // Sends half the body and closes.
    bool cut_body = false;
};

// An HTTP/1.1 server on 127.0.0.1 and a free port, answering each request from
// a table of routes (404 for unknown paths), one connection at a time, with
// "Connection: close". Records "METHOD target" of every request.
class StubHttpServer {
  public:
    StubHttpServer() : acceptor_(context_) {
        using tcp = boost::asio::ip::tcp;
        const tcp::endpoint endpoint(boost::asio::ip::address_v4::loopback(), 0);
        acceptor_.open(endpoint.protocol());
        acceptor_.bind(endpoint);
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
        accept_next();
        thread_ = std::thread([this] { context_.run(); });
    }
    ~StubHttpServer() {
        boost::asio::post(context_, [this] {
            boost::system::error_code ignored;
            acceptor_.close(ignored);
        });
        context_.stop();
        thread_.join();
    }
    StubHttpServer(const StubHttpServer&) = delete;
    StubHttpServer& operator=(const StubHttpServer&) = delete;

    void route(const std::string& path, StubRoute answer) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(answer);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    unsigned short port() const { return port_; }

  private:
    void accept_next() {
        acceptor_.async_accept(
            [this](boost::system::error_code error, boost::asio::ip::tcp::socket socket) {
                if (error) return;
                serve_with_deadline(socket);
                accept_next();
            });
    }

    // Serves the connection on an I/O context of its own, so that a client that
    // never sends its request costs kReadDeadline, not the test.
    void serve_with_deadline(boost::asio::ip::tcp::socket& accepted) {
        boost::asio::io_context context;
        boost::asio::ip::tcp::socket socket(context, boost::asio::ip::tcp::v4(),
                                            accepted.release());
        serve(socket);
    }

    void serve(boost::asio::ip::tcp::socket& socket) {
        namespace http = boost::beast::http;
        boost::beast::flat_buffer buffer;
        http::request<http::string_body> request;
        auto [error, ignored] = complete_within(
            socket,
            [&](auto handler) { http::async_read(socket, buffer, request, std::move(handler)); },
            kReadDeadline);
        if (error) return;
        const std::string method(request.method_string());
        const std::string target(request.target());
        StubRoute answer;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(method + " " + target);
            const auto found = routes_.find(target);
            if (found != routes_.end()) {
                answer = found->second;
            } else {
                answer.status = 404;
                answer.reason = "Not Found";
            }
        }
        std::this_thread::sleep_for(answer.head_delay);
        std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + answer.reason +
                           "\r\nConnection: close\r\n";
        for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
        const std::string length =
            answer.content_length ? *answer.content_length : std::to_string(answer.body.size());
        if (!length.empty()) head += "Content-Length: " + length + "\r\n";
        head += "\r\n";
        boost::asio::write(socket, boost::asio::buffer(head), error);
        if (error || method == "HEAD") return close(socket);

        const std::string_view body = answer.body;
        const auto half = body.size() / 2;
        boost::asio::write(socket, boost::asio::buffer(body.substr(0, half)), error);
        if (error || answer.cut_body) return close(socket);
        std::this_thread::sleep_for(answer.body_delay);
        boost::asio::write(socket, boost::asio::buffer(body.substr(half)), error);
        close(socket);
    }

    static void close(boost::asio::ip::tcp::socket& socket) {
        boost::system::error_code ignored;
        socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

    boost::asio::io_context context_;
    boost::asio::ip::tcp::acceptor acceptor_;
    unsigned short port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, StubRoute> routes_;
    std::vector<std::string> requests_;
};

// A loopback address where nothing listens: its port is bound without
// listening and stays bound until the test process ends, so a connection is
// refused at once and no other test can take the port meanwhile.
inline std::string closed_loopback_url(const std::string& path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no loopback port to hold");
    }
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + path;
}

}  // namespace korvu::test
