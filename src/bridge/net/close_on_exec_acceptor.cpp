/*
 * Creates listening TCP sockets and accepted connections with close-on-exec set by the creating
 * kernel call itself, then hands the raw descriptors to Boost.Asio objects. listen_close_on_exec
 * must run first: it leaves the acceptor non-blocking, and async_accept_close_on_exec relies on
 * that, because it waits for readability through Asio and then calls accept4 directly.
 */
#include "bridge/net/close_on_exec_acceptor.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <system_error>

#include "core/common/os_error.hpp"

namespace korvu::net {

using tcp = boost::asio::ip::tcp;

Status listen_close_on_exec(tcp::acceptor& acceptor, const tcp::endpoint& endpoint, int backlog) {
    const auto protocol = endpoint.protocol();
    // Setting SOCK_CLOEXEC at creation leaves no moment in which a fork and exec on another thread
    // could inherit the descriptor.
    const int fd = ::socket(protocol.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return failure(last_os_error_text());
    boost::system::error_code error;
    acceptor.assign(protocol, fd, error);
    // The descriptor is closed here so it is not left open when the assign fails.
    if (error) {
        ::close(fd);
        return failure(os_error_text(std::error_code(error)));
    }
    acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(backlog, error);
    // With non-blocking on, a wake-up whose connection is already gone makes accept4 fail with
    // EAGAIN instead of blocking the I/O thread.
    if (!error) acceptor.non_blocking(true, error);
    if (error) {
        boost::system::error_code ignored;
        // Closing releases the descriptor that the acceptor owns after the successful assign.
        acceptor.close(ignored);
        return failure(os_error_text(std::error_code(error)));
    }
    return {};
}

void async_accept_close_on_exec(tcp::acceptor& acceptor, AcceptHandler done) {
    async_accept_close_on_exec(acceptor, acceptor.get_executor(), std::move(done));
}

void async_accept_close_on_exec(tcp::acceptor& acceptor,
                                boost::asio::any_io_executor socket_executor, AcceptHandler done) {
    acceptor.async_wait(tcp::acceptor::wait_read, [&acceptor, socket_executor,
                                                   done = std::move(done)](
                                                      boost::system::error_code error) mutable {
        tcp::socket socket(socket_executor);
        if (error) return done(error, std::move(socket));
        const int fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            const int code = errno;
            // Nothing to take after all, or the peer gave up first: wait
            // again.
            if (code == EAGAIN || code == EWOULDBLOCK || code == ECONNABORTED || code == EINTR) {
                return async_accept_close_on_exec(acceptor, socket_executor, std::move(done));
            }
            return done(boost::system::error_code(code, boost::system::system_category()),
                        std::move(socket));
        }
        // The acceptor's local endpoint supplies the protocol, v4 or v6, for the new descriptor.
        // On any failure the descriptor is closed and `done` gets the error with an unopened
        // socket.
        const auto local = acceptor.local_endpoint(error);
        if (!error) socket.assign(local.protocol(), fd, error);
        if (error) ::close(fd);
        done(error, std::move(socket));
    });
}

}  // namespace korvu::net
