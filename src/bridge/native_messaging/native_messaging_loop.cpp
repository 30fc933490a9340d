#include "bridge/native_messaging/native_messaging_loop.hpp"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "bridge/commands/native_message_handler.hpp"
#include "bridge/native_messaging/descriptor_io.hpp"
#include "bridge/native_messaging/frame_limits.hpp"
#include "bridge/records/ws_request.hpp"
#include "core/common/utf8.hpp"

namespace korvu::bridge {

void native_messaging_loop(const AppHandle& app) {
    for (;;) {
        std::array<char, kFrameLengthBytes> header;
        if (read_exactly(STDIN_FILENO, header) != ReadEnd::Complete) return;
        std::uint32_t length = 0;
        std::memcpy(&length, header.data(), header.size());

        if (length > kMaxRequestFrameBytes) {
            // Too long to hold in memory: skip its bytes and go on with the next frame.
            if (discard_exactly(STDIN_FILENO, length) != ReadEnd::Complete) return;
            continue;
        }

        std::string payload(length, '\0');
        if (read_exactly(STDIN_FILENO, payload) != ReadEnd::Complete) return;

        auto request = parse_ws_request(utf8_lossy(payload));
        payload = {};
        // Text that is not a request gets no reply.
        if (!request) continue;
        handle_native_message(app, std::move(*request));
    }
}

}  // namespace korvu::bridge
