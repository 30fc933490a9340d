#include "core/common/diagnostics.hpp"

#include <iostream>
#include <string>

namespace korvu {
namespace {

void write_line(std::ostream& stream, std::string_view line) {
    std::string whole(line);
    whole.push_back('\n');
    stream << whole << std::flush;
}

}  // namespace

void log_line(std::string_view line) {
    write_line(std::cout, line);
}

void log_error_line(std::string_view line) {
    write_line(std::cerr, line);
}

}  // namespace korvu
