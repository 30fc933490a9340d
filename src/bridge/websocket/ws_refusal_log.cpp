#include "bridge/websocket/ws_refusal_log.hpp"

#include <string>

#include "bridge/websocket/ws_limits.hpp"
#include "core/common/diagnostics.hpp"

namespace korvu::bridge {
namespace {

// "10 s", or "250 ms" for an interval of no whole seconds.
std::string interval_text(std::chrono::milliseconds interval) {
    if (interval.count() % 1000 == 0) return std::to_string(interval.count() / 1000) + " s";
    return std::to_string(interval.count()) + " ms";
}

}  // namespace

WsRefusalLog::WsRefusalLog(boost::asio::io_context& context, std::chrono::milliseconds interval)
    : interval_(interval), timer_(context) {}

void WsRefusalLog::note(const std::string& line) {
    // Lines are written under the lock, so that none written whole follows the
    // count line of its run.
    std::lock_guard lock(mutex_);
    refused_in_interval_ = true;
    if (logged_whole_ < kWsRefusalsLoggedWhole) {
        ++logged_whole_;
        log_line(line);
    } else {
        ++counted_;
    }
    if (!timing_) {
        timing_ = true;
        wait_for_interval_end();
    }
}

void WsRefusalLog::wait_for_interval_end() {
    timer_.expires_after(interval_);
    timer_.async_wait([this](boost::system::error_code ec) { on_interval_end(ec); });
}

void WsRefusalLog::on_interval_end(boost::system::error_code ec) {
    if (ec) return;  // the server is going
    std::lock_guard lock(mutex_);
    if (counted_ > 0) {
        log_line("⛔ WebSocket handshake refused " + std::to_string(counted_) +
                 " more times in the last " + interval_text(interval_));
        counted_ = 0;
    }
    if (refused_in_interval_) {
        refused_in_interval_ = false;
        wait_for_interval_end();
    } else {
        timing_ = false;
        logged_whole_ = 0;  // the run has ended
    }
}

}  // namespace korvu::bridge
