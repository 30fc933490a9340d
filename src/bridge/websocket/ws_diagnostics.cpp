#include "bridge/websocket/ws_diagnostics.hpp"

#include <iostream>

namespace korvu::bridge {
namespace {

void write_line(std::ostream& stream, std::string_view line) {
    std::string whole(line);
    whole.push_back('\n');
    stream << whole << std::flush;
}

}  // namespace

void ws_log_line(std::string_view line) {
    write_line(std::cout, line);
}

void ws_log_error_line(std::string_view line) {
    write_line(std::cerr, line);
}

std::string printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) c = '?';
    }
    return out;
}

}  // namespace korvu::bridge
