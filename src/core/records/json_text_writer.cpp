/*
 * Wraps nlohmann's dump with fixed arguments: indent -1 writes one line and 2 nests with spaces;
 * ensure_ascii false keeps UTF-8 bytes as they are, and the replace handler substitutes rather
 * than throws.
 */
#include "core/records/json_text_writer.hpp"

namespace korvu {

std::string to_compact_json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string to_compact_json_text(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string to_pretty_json_text(const nlohmann::ordered_json& value) {
    return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace korvu
