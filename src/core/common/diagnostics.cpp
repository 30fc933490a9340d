#include "core/common/diagnostics.hpp"

#include <unistd.h>

#include <string>

#include "core/common/file_descriptor.hpp"

namespace korvu {
namespace {

// One write(2) per line: the system appends a line as a whole, so lines of
// concurrent threads never interleave and no lock is taken.
void write_line(int fd, std::string_view line) {
    std::string whole;
    whole.reserve(line.size() + 1);
    whole.append(line);
    whole.push_back('\n');
    (void)write_all(fd, whole);  // nowhere to report a diagnostic that cannot be written
}

}  // namespace

void log_line(std::string_view line) {
    write_line(STDOUT_FILENO, line);
}

void log_error_line(std::string_view line) {
    write_line(STDERR_FILENO, line);
}

}  // namespace korvu
