#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvu {

// Standard base64 (RFC 4648 alphabet with "+" and "/"), padded with "=" to a
// multiple of four characters.
std::string base64_encode(std::string_view bytes);

// Strict standard base64: only the standard alphabet, no white space, a length
// that is a multiple of four, "=" exactly where the length calls for it (one
// or two, only at the end), and the unused low bits of the last data character
// zero. Answers the bytes, or nothing for any other text.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace korvu
