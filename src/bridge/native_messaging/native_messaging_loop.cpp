#include "bridge/native_messaging/native_messaging_loop.hpp"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>

#include "bridge/commands/bridge_commands.hpp"
#include "bridge/native_messaging/descriptor_io.hpp"
#include "bridge/native_messaging/frame_limits.hpp"
#include "bridge/native_messaging/native_message_writer.hpp"
#include "bridge/records/bridge_request.hpp"
#include "core/common/memory_return.hpp"
#include "core/common/utf8.hpp"

namespace korvu::bridge {

void native_messaging_loop(const AppHandle& app) {
    const BridgeCommands commands(app, Transport::NativeMessaging);
    // Frames of up to 64 MiB pass through; their memory goes back to the
    // system once they are answered.
    return_large_blocks_when_freed();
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

        auto request = parse_bridge_request(utf8_lossy(payload));
        payload = {};
        // Text that is not a request gets no reply.
        if (!request) continue;
        const BridgeCommands::Row* row = BridgeCommands::find(request->command);
        // Native messaging answers every command with a full reply object.
        send_native_message(std::get<BridgeReply>(commands.run(row, std::move(*request))).value());
    }
}

}  // namespace korvu::bridge
