#pragma once

// Reads with a deadline for test helpers. A blocking Asio read waits without
// limit (a socket's SO_RCVTIMEO only makes it wait again), so a peer that
// never answers would hang the test until CTest kills it. These helpers run
// the asynchronous form of the read on the stream's own I/O context for at
// most the given time instead, and fail with beast::error::timeout after it.

#include <chrono>
#include <cstddef>
#include <optional>
#include <utility>

#include <boost/asio/execution/context.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/query.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/system/system_error.hpp>

namespace korvu::test {

// What every read of a test helper waits at most, unless the test says otherwise.
inline constexpr std::chrono::milliseconds kReadDeadline{std::chrono::seconds(20)};

// Starts the asynchronous operation `start` (called with a completion handler
// taking an error code and, for reads, a byte count) on `stream` and runs the
// stream's I/O context until it completes or `limit` passes. At the deadline
// the stream's socket is closed, which ends the operation, and the result is
// beast::error::timeout. Returns the operation's error code and byte count.
// The I/O context must not be run by another thread meanwhile.
template <class Stream, class Start>
std::pair<boost::beast::error_code, std::size_t> complete_within(Stream& stream, Start&& start,
                                                                 std::chrono::milliseconds limit) {
    auto& context = static_cast<boost::asio::io_context&>(
        boost::asio::query(stream.get_executor(), boost::asio::execution::context));
    std::optional<boost::beast::error_code> result;
    std::size_t bytes = 0;
    start([&result, &bytes](boost::beast::error_code ec, auto... count) {
        result = ec;
        ((bytes = static_cast<std::size_t>(count)), ...);
    });
    context.restart();
    context.run_for(limit);
    if (result) return {*result, bytes};
    boost::beast::error_code ignored;
    boost::beast::get_lowest_layer(stream).close(ignored);
    context.restart();
    context.run();  // the operation completes, cancelled
    return {boost::beast::error::timeout, bytes};
}

// The same, throwing boost::system::system_error on any error.
template <class Stream, class Start>
std::size_t complete_or_throw(Stream& stream, Start&& start,
                              std::chrono::milliseconds limit = kReadDeadline) {
    const auto [ec, bytes] = complete_within(stream, std::forward<Start>(start), limit);
    if (ec) throw boost::system::system_error(ec);
    return bytes;
}

}  // namespace korvu::test
