#pragma once

#include <string>
#include <string_view>

namespace korvu::bridge {

// Writes one diagnostic line (a line feed is added) to standard output, in one
// piece so that lines of concurrent connections do not interleave.
void ws_log_line(std::string_view line);

// The same on standard error.
void ws_log_error_line(std::string_view line);

// `text` with every control byte replaced by '?', for quoting peer-supplied
// header values in a diagnostic line.
std::string printable(std::string_view text);

}  // namespace korvu::bridge
