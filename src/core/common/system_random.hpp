#pragma once

#include <cstddef>

#include "core/common/result.hpp"

namespace korvu {

// Fills `buffer` with `size` bytes from the operating system's random source
// (getrandom(2), waiting only until the kernel's pool is first seeded). Fails
// with the system's error text.
Status fill_system_random(void* buffer, std::size_t size);

}  // namespace korvu
