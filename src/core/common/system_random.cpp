/*
 * Loops because getrandom may return fewer bytes than asked or be interrupted by a signal; EINTR
 * retries and any other error ends with the system's error text.
 */
#include "core/common/system_random.hpp"

#include <sys/random.h>

#include <cerrno>

#include "core/common/os_error.hpp"

namespace korvu {

Status fill_system_random(void* buffer, std::size_t size) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t count = ::getrandom(out, size, 0);
        if (count < 0) {
            if (errno == EINTR) continue;
            return failure(last_os_error_text());
        }
        out += count;
        size -= static_cast<std::size_t>(count);
    }
    return {};
}

}  // namespace korvu
