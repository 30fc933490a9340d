#pragma once

// Drives a page of a running program through the web view's remote debugging
// port (QTWEBENGINE_REMOTE_DEBUGGING): the raw DevTools protocol over a
// WebSocket, enough to evaluate a script in the page and take its value.

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "support/deadline_io.hpp"
#include "support/wait_for.hpp"

namespace korvu::test {

// A loopback port that was free a moment ago.
inline std::uint16_t free_loopback_port() {
    boost::asio::io_context context;
    boost::asio::ip::tcp::acceptor acceptor(context,
                                            {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

class DevToolsPage {
  public:
    // Connects to the first page whose address starts with `url_prefix`;
    // nothing when there is none (yet) or the port does not answer.
    static std::unique_ptr<DevToolsPage> connect(std::uint16_t port,
                                                 const std::string& url_prefix) {
        namespace http = boost::beast::http;
        try {
            auto page = std::unique_ptr<DevToolsPage>(new DevToolsPage());
            boost::asio::ip::tcp::socket socket(page->context_);
            socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
            const std::string host = "127.0.0.1:" + std::to_string(port);
            http::request<http::empty_body> request{http::verb::get, "/json/list", 11};
            request.set(http::field::host, host);
            http::write(socket, request);
            boost::beast::flat_buffer buffer;
            http::response<http::string_body> response;
            complete_or_throw(socket, [&](auto handler) {
                http::async_read(socket, buffer, response, std::move(handler));
            });
            std::string target;
            for (const auto& entry : nlohmann::json::parse(response.body())) {
                if (entry.value("type", "") != "page") continue;
                if (!entry.value("url", "").starts_with(url_prefix)) continue;
                const std::string ws = entry.at("webSocketDebuggerUrl");
                target = ws.substr(ws.find('/', ws.find("//") + 2));
                break;
            }
            if (target.empty()) return nullptr;
            boost::asio::ip::tcp::socket ws_socket(page->context_);
            ws_socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
            page->stream_.emplace(std::move(ws_socket));
            page->stream_->handshake(host, target);
            return page;
        } catch (const std::exception&) {
            return nullptr;
        }
    }

    // Evaluates `expression` in the page, awaiting a promise; answers the value
    // (returned by value) or a description of the exception.
    nlohmann::json evaluate(const std::string& expression) {
        const nlohmann::json result =
            call("Runtime.evaluate",
                 {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}});
        if (result.contains("exceptionDetails")) {
            return {{"exception", result["exceptionDetails"]}};
        }
        return result.value("result", nlohmann::json::object()).value("value", nlohmann::json());
    }

    // Calls a method of the protocol (such as "Page.reload") and answers its
    // result object.
    nlohmann::json call(const std::string& method, const nlohmann::json& params) {
        const int id = ++next_id_;
        nlohmann::json message = {{"id", id}, {"method", method}, {"params", params}};
        stream_->text(true);
        stream_->write(boost::asio::buffer(message.dump()));
        for (;;) {
            boost::beast::flat_buffer buffer;
            // A page's own work (a sign-in, a print) may take a while.
            complete_or_throw(
                *stream_, [&](auto handler) { stream_->async_read(buffer, std::move(handler)); },
                std::chrono::seconds(60));
            auto reply = nlohmann::json::parse(boost::beast::buffers_to_string(buffer.data()));
            if (!reply.contains("id") || reply["id"] != id) continue;  // an event
            return reply.value("result", nlohmann::json::object());
        }
    }

  private:
    DevToolsPage() = default;

    boost::asio::io_context context_;
    std::optional<boost::beast::websocket::stream<boost::asio::ip::tcp::socket>> stream_;
    int next_id_ = 0;
};

// The environment entry that opens a program's web view to remote debugging
// on `port` of the loopback address.
inline std::pair<std::string, std::optional<std::string>> remote_debugging_entry(
    std::uint16_t port) {
    return {"QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port)};
}

// Connects to the page of the application's own scheme of a program just
// started with remote debugging on `port`, waiting up to 60 s for it to be
// listed; nothing when it was not.
inline std::unique_ptr<DevToolsPage> wait_for_app_page(std::uint16_t port) {
    std::unique_ptr<DevToolsPage> page;
    wait_for(
        [&] {
            page = DevToolsPage::connect(port, "korvu:");
            return page != nullptr;
        },
        std::chrono::seconds(60));
    return page;
}

// A script that calls a program command over the page's web channel and
// settles with {"ok": bool, "value": the answer}. It opens its own channel
// client, which takes the channel over from the page's own scripts.
inline std::string command_call_script(const std::string& command,
                                       const std::string& arguments_json) {
    return R"((async () => {
  if (!window.__testCall) {
    window.__testCall = new Promise((ready) => {
      new QWebChannel(qt.webChannelTransport, (channel) => {
        const korvu = channel.objects.korvu
        const pending = new Map()
        let next = 1000000
        korvu.answered.connect((id, ok, value) => {
          const call = pending.get(id)
          if (!call) return
          pending.delete(id)
          call({ ok, value: JSON.parse(value) })
        })
        ready((command, text) => new Promise((settle) => {
          const id = next++
          pending.set(id, settle)
          korvu.call(id, 'command', command, text)
        }))
      })
    })
  }
  const call = await window.__testCall
  return await call()" +
           nlohmann::json(command).dump() + ", " + nlohmann::json(arguments_json).dump() +
           R"()
})())";
}

}  // namespace korvu::test
