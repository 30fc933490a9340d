#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace korvu::bridge {

// How a complete read of a file descriptor ended.
enum class ReadEnd {
    Complete,  // every requested byte arrived
    Closed,    // the input ended first
    Failed,    // a read failed
};

// Reads until `buffer` is full, retrying reads interrupted by a signal.
ReadEnd read_exactly(int fd, std::span<char> buffer);

// Reads and throws away exactly `count` bytes, a bounded chunk at a time.
ReadEnd discard_exactly(int fd, std::size_t count);

// Writes every byte of `bytes`, retrying short and interrupted writes. Answers
// false when a write fails (the reader has gone, for instance).
bool write_fully(int fd, std::string_view bytes);

}  // namespace korvu::bridge
