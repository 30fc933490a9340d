#pragma once

#include <expected>
#include <string>

namespace korvu {

// Every fallible operation answers its value or a human-readable message that
// names what failed and why ("Failed to create deps dir: " + cause).
template <typename T>
using Result = std::expected<T, std::string>;

// An operation that answers nothing on success.
using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> failure(std::string message) {
    return std::unexpected<std::string>(std::move(message));
}

}  // namespace korvu
