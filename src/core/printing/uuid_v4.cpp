/*
 * Produces version-4 UUID text from 16 system-random bytes, which format_uuid_v4 stamps with the
 * version and variant bits and writes as hyphenated lower-case hex.
 */
#include "core/printing/uuid_v4.hpp"

#include "core/common/system_random.hpp"

namespace korvu {

std::string format_uuid_v4(std::array<std::uint8_t, 16> bytes) {
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens go before bytes 4, 6, 8 and 10, giving the 8-4-4-4-12 digit groups: 32 digits
        // plus 4 hyphens makes the 36 characters reserved.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

Result<std::string> random_uuid_v4() {
    std::array<std::uint8_t, 16> bytes{};
    if (auto filled = fill_system_random(bytes.data(), bytes.size()); !filled) {
        return failure("Failed to get random bytes: " + filled.error());
    }
    return format_uuid_v4(bytes);
}

}  // namespace korvu
