#pragma once

#include <string_view>

namespace korvu {

// A fault that cannot be answered: the message goes to standard error and the
// whole process ends at once, on whatever thread, without unwinding.
[[noreturn]] void fatal(std::string_view message);

}  // namespace korvu
