#include "core/common/fatal.hpp"

#include <unistd.h>

#include <string>

namespace korvu {

void fatal(std::string_view message) {
    std::string line(message);
    line.push_back('\n');
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written <= 0) break;
        data += written;
        left -= static_cast<size_t>(written);
    }
    ::_exit(1);
}

}  // namespace korvu
