#pragma once

#include <string>
#include <string_view>

namespace korvu::bridge {

// `text` with every control byte replaced by '?', for quoting peer-supplied
// header values in a diagnostic line.
std::string printable(std::string_view text);

}  // namespace korvu::bridge
