#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/common/result.hpp"

namespace korvu {

// A version-4 UUID in its 36-character hyphenated lower-case form, drawn from
// OpenSSL's secure random source. Fails only when that source fails.
Result<std::string> random_uuid_v4();

// The text form of 16 random bytes with the version (4) and variant (RFC 4122)
// bits set.
std::string format_uuid_v4(std::array<std::uint8_t, 16> bytes);

}  // namespace korvu
