/*
 * Lets tests reach the OAuth callback server on its fixed loopback port 5173. The connect is
 * retried every 20 ms for up to 10 seconds, so a server that is still binding does not fail the
 * test.
 */
#pragma once

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <thread>

namespace korvu::test {

inline const boost::asio::ip::tcp::endpoint kCallbackEndpoint(
    boost::asio::ip::address_v4::loopback(), 5173);

// Connects to the callback port, retrying while the server is still binding.
inline boost::asio::ip::tcp::socket connect_to_callback_port(boost::asio::io_context& context) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        boost::asio::ip::tcp::socket socket(context);
        boost::system::error_code error;
        socket.connect(kCallbackEndpoint, error);
        if (!error) return socket;
        // On giving up it records a non-fatal failure and returns the socket, still unconnected,
        // instead of throwing, so the test goes on running.
        if (std::chrono::steady_clock::now() > give_up) {
            ADD_FAILURE() << "no server on 127.0.0.1:5173: " << error.message();
            return socket;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace korvu::test
