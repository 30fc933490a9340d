/*
 * Copies the text, turning each byte below 0x20 and DEL into '?'; bytes from 0x80 up pass
 * unchanged.
 */
#include "bridge/websocket/ws_diagnostics.hpp"

namespace korvu::bridge {
std::string printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) c = '?';
    }
    return out;
}

}  // namespace korvu::bridge
