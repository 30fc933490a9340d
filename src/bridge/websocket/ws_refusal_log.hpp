#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

namespace korvu::bridge {

// The diagnostic lines of refused handshakes, for all I/O threads. A page that
// keeps retrying would otherwise fill the log: the first kWsRefusalsLoggedWhole
// refusals of a run are logged whole, the later ones only counted, and each
// interval with such refusals ends with one line giving their number. A run
// ends when a whole interval passes without a refusal. note() may be called
// from any thread; the interval's end runs on the given context, which must
// outlive this object and be run.
class WsRefusalLog {
  public:
    WsRefusalLog(boost::asio::io_context& context, std::chrono::milliseconds interval);
    WsRefusalLog(const WsRefusalLog&) = delete;
    WsRefusalLog& operator=(const WsRefusalLog&) = delete;

    // One refused handshake and its whole line.
    void note(const std::string& line);

  private:
    void wait_for_interval_end();
    void on_interval_end(boost::system::error_code ec);

    const std::chrono::milliseconds interval_;
    std::mutex mutex_;                     // guards what follows
    boost::asio::steady_timer timer_;      // waits for the interval's end
    bool timing_ = false;                  // timer_ is waiting
    bool refused_in_interval_ = false;     // a refusal since the interval began
    std::uint64_t logged_whole_ = 0;       // lines of this run logged whole
    std::uint64_t counted_ = 0;            // refusals since the last count line
};

}  // namespace korvu::bridge
