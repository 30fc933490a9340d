/*
 * Serialises an ExtensionStatus as compact JSON with ordered_json, so the keys keep the order in
 * which they are set.
 */
#include "bridge/extension_detection/extension_status.hpp"

#include <nlohmann/json.hpp>

namespace korvu {

std::string extension_status_to_json(const ExtensionStatus& status) {
    nlohmann::ordered_json value;
    value["installed"] = status.installed;
    value["browser_name"] = status.browser_name;
    value["extension_id"] = status.extension_id;
    value["install_url"] = status.install_url;
    // An absent path is written as null rather than omitted.
    value["detected_path"] =
        status.detected_path ? nlohmann::ordered_json(*status.detected_path) : nullptr;
    value["install_supported"] = status.install_supported;
    value["message"] = status.message;
    // Indent -1 gives single-line output, and error_handler_t::replace swaps invalid UTF-8 for
    // U+FFFD instead of throwing.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace korvu
