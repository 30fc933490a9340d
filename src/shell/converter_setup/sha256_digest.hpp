#pragma once

#include <string>
#include <string_view>

namespace korvu::converter_setup {

// The SHA-256 of `bytes` as 64 lower-case hex digits.
std::string sha256_hex(std::string_view bytes);

// Whether `bytes` have the SHA-256 named by `pin` (hex, either case, blanks
// around it ignored).
bool sha256_matches(std::string_view bytes, std::string_view pin);

}  // namespace korvu::converter_setup
