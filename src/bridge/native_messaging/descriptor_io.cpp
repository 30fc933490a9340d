/*
 * Blocking read and write helpers on raw file descriptors: read_exactly loops until a buffer is
 * full, discard_exactly reuses it chunk by chunk, and write_fully wraps write_all.
 */
#include "bridge/native_messaging/descriptor_io.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "core/common/file_descriptor.hpp"

namespace korvu::bridge {

ReadEnd read_exactly(int fd, std::span<char> buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (got == 0) {
            return ReadEnd::Closed;
        } else if (errno != EINTR) {
            return ReadEnd::Failed;
        }
    }
    return ReadEnd::Complete;
}

ReadEnd discard_exactly(int fd, std::size_t count) {
    // A 64 KiB stack buffer bounds memory whatever count is; for example, 100 MiB is skipped in
    // 1600 chunks.
    std::array<char, 64 * 1024> chunk;
    while (count > 0) {
        const std::size_t step = std::min(count, chunk.size());
        const ReadEnd end = read_exactly(fd, std::span<char>(chunk.data(), step));
        if (end != ReadEnd::Complete) return end;
        count -= step;
    }
    return ReadEnd::Complete;
}

bool write_fully(int fd, std::string_view bytes) {
    // Only whether write_all succeeded is kept; its error detail is dropped.
    return write_all(fd, bytes).has_value();
}

}  // namespace korvu::bridge
