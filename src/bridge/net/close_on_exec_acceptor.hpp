#pragma once

#include <sys/socket.h>

#include <cerrno>
#include <functional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "core/common/result.hpp"

namespace korvu::net {

// Opens, binds and listens on `endpoint` with a socket that is close-on-exec
// from its creation, so no program started meanwhile holds the port. Address
// reuse is on (a new server binds while old connections linger in TIME_WAIT; a
// port another socket listens on still refuses the bind). Fails with the
// system's error text.
Status listen_close_on_exec(boost::asio::ip::tcp::acceptor& acceptor,
                            const boost::asio::ip::tcp::endpoint& endpoint, int backlog);

// Accepts the next connection as a close-on-exec socket (accept4), waiting on
// the acceptor's executor; `done` gets the error or the connected socket. The
// acceptor must have been opened by listen_close_on_exec (it is non-blocking).
// A connection the peer gave up before it was taken is skipped.
using AcceptHandler = std::function<void(boost::system::error_code, boost::asio::ip::tcp::socket)>;
void async_accept_close_on_exec(boost::asio::ip::tcp::acceptor& acceptor, AcceptHandler done);

// The same, with the connected socket bound to `socket_executor` (another I/O
// context's, say) instead of the acceptor's executor.
void async_accept_close_on_exec(boost::asio::ip::tcp::acceptor& acceptor,
                                boost::asio::any_io_executor socket_executor, AcceptHandler done);

}  // namespace korvu::net
