#pragma once

#include <string_view>

namespace korvu {

// Writes one diagnostic line (a line feed is added) to standard output, in one
// piece, so that lines written by concurrent threads never interleave.
void log_line(std::string_view line);

// The same on standard error.
void log_error_line(std::string_view line);

}  // namespace korvu
