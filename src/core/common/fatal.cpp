/*
 * Writes the message and a line feed to standard error, then _exit(1) skips exit handlers.
 */
#include "core/common/fatal.hpp"

#include <unistd.h>

#include <string>

#include "core/common/file_descriptor.hpp"

namespace korvu {

void fatal(std::string_view message) {
    std::string line(message);
    line.push_back('\n');
    (void)write_all(STDERR_FILENO, line);
    ::_exit(1);
}

}  // namespace korvu
