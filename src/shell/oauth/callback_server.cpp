#include "shell/oauth/callback_server.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <memory>
#include <vector>

#include "bridge/net/close_on_exec_acceptor.hpp"
#include "core/settings/settings.hpp"
#include "shell/oauth/callback_connection.hpp"
#include "shell/oauth/callback_target.hpp"
#include "shell/oauth/oauth_records.hpp"

namespace korvu::oauth {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// One start of the callback server: accepts connections and reads them side by
// side on one thread; the first complete request on any of them is the
// callback. Then the port is closed, the other connections are dropped and the
// outcome is final. The same happens, without an answer to anyone, when the
// wait's time runs out or when stop() is called from another thread.
class CallbackServer {
  public:
    explicit CallbackServer(std::optional<std::string> expected_state)
        : acceptor_(context_), deadline_(context_), expected_state_(std::move(expected_state)) {}

    Status listen() {
        const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), kOAuthCallbackPort);
        return net::listen_close_on_exec(acceptor_, endpoint,
                                         tcp::acceptor::max_listen_connections);
    }

    // Serves until the callback has been answered, accepting fails, `wait`
    // has passed or stop() was called.
    Result<std::string> serve(std::chrono::milliseconds wait) {
        deadline_.expires_after(wait);
        deadline_.async_wait([this](boost::system::error_code error) {
            if (!error && !outcome_) finish(failure(std::string(kCallbackTimeoutText)));
        });
        accept_next();
        context_.run();
        return outcome_.value_or(failure("Failed to receive request"));
    }

    // Ends the wait from any thread; does not block.
    void stop() {
        asio::post(context_, [this] {
            if (!outcome_) finish(failure(std::string(kReplacedText)));
        });
    }

  private:
    void accept_next() {
        net::async_accept_close_on_exec(
            acceptor_, [this](boost::system::error_code error, tcp::socket socket) {
                if (outcome_) return;  // the callback came while this one waited
                if (error) return finish(failure("Failed to receive request"));
                auto connection = std::make_shared<CallbackConnection>(std::move(socket));
                connections_.push_back(connection);
                connection->start([this](const std::shared_ptr<CallbackConnection>& from,
                                         std::string target) { on_request(from, target); });
                accept_next();
            });
    }

    void on_request(const std::shared_ptr<CallbackConnection>& from, const std::string& target) {
        if (outcome_) return from->close();  // a later request loses
        auto fields = parse_callback_query(target);
        if (!fields) {
            from->send_server_error();
            return finish(failure(fields.error()), from);
        }
        from->send_page();
        finish(callback_outcome(*fields, expected_state_), from);
    }

    // Fixes the outcome, frees the port and lets every other connection go; the
    // winning answer is still written before the context runs out of work.
    void finish(Result<std::string> outcome,
                const std::shared_ptr<CallbackConnection>& answering = nullptr) {
        outcome_ = std::move(outcome);
        deadline_.cancel();
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        for (const auto& weak : connections_) {
            auto connection = weak.lock();
            if (connection && connection != answering) connection->close();
        }
        connections_.clear();
    }

    asio::io_context context_;
    tcp::acceptor acceptor_;
    asio::steady_timer deadline_;
    std::optional<std::string> expected_state_;
    std::vector<std::weak_ptr<CallbackConnection>> connections_;
    std::optional<Result<std::string>> outcome_;
};

// Marks the attempt ended when the serving scope is left.
struct EndedOnExit {
    CallbackAttempt& attempt;
    ~EndedOnExit() { attempt.ended(); }
};

// Registers a running server's stop for as long as the server lives.
struct StopRegistration {
    StopRegistration(CallbackAttempt& attempt, std::function<void()> stop)
        : attempt(attempt), accepted(attempt.serving(std::move(stop))) {}
    ~StopRegistration() { attempt.stopped_serving(); }
    StopRegistration(const StopRegistration&) = delete;
    StopRegistration& operator=(const StopRegistration&) = delete;

    CallbackAttempt& attempt;
    const bool accepted;
};

}  // namespace

Result<std::string> receive_oauth_callback(const CallbackTurn& turn,
                                           const std::optional<std::string>& expected_state) {
    // Declared first, so the attempt counts as ended only once the server has
    // gone and the port is closed.
    const EndedOnExit ended{*turn};
    CallbackServer server(expected_state);
    if (auto listening = server.listen(); !listening) return failure(listening.error());
    const StopRegistration stoppable(*turn, [&server] { server.stop(); });
    if (!stoppable.accepted) return failure(std::string(kReplacedText));
    return server.serve(settings::oauth_callback_wait());
}

Result<std::string> receive_oauth_callback(const std::optional<std::string>& expected_state) {
    return receive_oauth_callback(take_callback_turn(), expected_state);
}

}  // namespace korvu::oauth
