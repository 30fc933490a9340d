#pragma once

#include <string>
#include <system_error>

namespace korvu {

// The system's error text: the operating system's description of the error code,
// then " (os error <code>)", e.g. "No such file or directory (os error 2)".
std::string os_error_text(int error_number);
std::string os_error_text(const std::error_code& error);

// os_error_text(errno), read at the moment of the call.
std::string last_os_error_text();

}  // namespace korvu
