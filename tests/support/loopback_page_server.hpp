#pragma once

// A small HTTP server on 127.0.0.1 and a port the system picks, for tests that
// need a real browser as a peer: it serves one page at "/page.html" and keeps
// the body of every "POST /result", where the page or extension reports back. Each connection is
// read on a thread of its own; everything is stopped and joined when the object goes.

#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

namespace korvu::test {

class LoopbackPageServer {
  public:
    explicit LoopbackPageServer(std::string page)
        : page_(std::move(page)),
          acceptor_(context_,
                    boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {
        accepting_ = std::thread([this] { accept_loop(); });
    }
    ~LoopbackPageServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            for (int fd : open_sockets_) ::shutdown(fd, SHUT_RDWR);
        }
        ::shutdown(acceptor_.native_handle(), SHUT_RDWR);  // wakes the blocked accept
        accepting_.join();
        for (auto& thread : connections_) thread.join();
    }
    LoopbackPageServer(const LoopbackPageServer&) = delete;
    LoopbackPageServer& operator=(const LoopbackPageServer&) = delete;

    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

    // The body of the first POST /result, waiting up to `timeout` for it.
    std::optional<std::string> wait_for_result(std::chrono::seconds timeout) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, timeout, [this] { return !results_.empty(); })) {
            return std::nullopt;
        }
        return results_.front();
    }

  private:
    void accept_loop() {
        for (;;) {
            boost::system::error_code ec;
            boost::asio::ip::tcp::socket socket(context_);
            acceptor_.accept(socket, ec);
            std::lock_guard lock(mutex_);
            if (stopping_ || (ec && !acceptor_.is_open())) return;
            if (ec) continue;
            open_sockets_.push_back(socket.native_handle());
            connections_.emplace_back(
                [this, s = std::move(socket)]() mutable { serve(std::move(s)); });
        }
    }

    // Answers one request, then closes the connection.
    void serve(boost::asio::ip::tcp::socket socket) {
        answer(socket);
        std::lock_guard lock(mutex_);
        std::erase(open_sockets_, socket.native_handle());
    }

    void answer(boost::asio::ip::tcp::socket& socket) {
        namespace http = boost::beast::http;
        boost::beast::flat_buffer buffer;
        http::request<http::string_body> request;
        boost::system::error_code ec;
        http::read(socket, buffer, request, ec);
        if (ec) return;
        http::response<http::string_body> response{http::status::ok, request.version()};
        response.keep_alive(false);
        if (request.method() == http::verb::get && request.target().starts_with("/page.html")) {
            response.set(http::field::content_type, "text/html; charset=utf-8");
            response.body() = page_;
        } else if (request.method() == http::verb::post && request.target() == "/result") {
            std::lock_guard lock(mutex_);
            results_.push_back(request.body());
            changed_.notify_all();
            response.result(http::status::no_content);
        } else {
            response.result(http::status::not_found);
        }
        response.prepare_payload();
        http::write(socket, response, ec);
    }

    std::string page_;
    boost::asio::io_context context_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::thread accepting_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::vector<int> open_sockets_;
    std::vector<std::thread> connections_;
    std::vector<std::string> results_;
};

}  // namespace korvu::test
