/*
 * Collects reply fields in a JSON object and writes them out through the shared compact writer.
 */
#include "bridge/records/bridge_reply.hpp"

#include "core/records/json_text_writer.hpp"

namespace korvu {

BridgeReply& BridgeReply::set(const std::string& key, nlohmann::json value) {
    object_[key] = std::move(value);
    return *this;
}

std::string BridgeReply::to_json_text() const {
    return to_compact_json_text(object_);
}

}  // namespace korvu
