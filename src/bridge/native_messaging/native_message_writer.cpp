#include "bridge/native_messaging/native_message_writer.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "bridge/native_messaging/descriptor_io.hpp"
#include "bridge/native_messaging/frame_limits.hpp"
#include "core/records/json_text_writer.hpp"

namespace korvu::bridge {

void send_native_message(nlohmann::json reply) {
    const std::string text = to_compact_json_text(reply);
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) return;

    const auto length = static_cast<std::uint32_t>(text.size());
    std::string frame(kFrameLengthBytes, '\0');
    std::memcpy(frame.data(), &length, kFrameLengthBytes);
    frame += text;
    // One write for the whole frame; nothing is buffered, so no flush is due.
    (void)write_fully(STDOUT_FILENO, frame);
}

}  // namespace korvu::bridge
