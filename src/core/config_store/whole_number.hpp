#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvu {

// A whole-number text as copies are written: an optional "+", then one or more
// ASCII digits and nothing else, with a value of at most 4294967295. Leading
// zeros are allowed; signs, blanks, fractions and exponents are not.
std::optional<uint32_t> parse_whole_number(std::string_view text);

}  // namespace korvu
