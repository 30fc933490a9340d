/*
 * Builds the native-messaging host manifests for the Chromium family and for Firefox, which differ
 * only in the key and the contents of the allow list, and renders them as indented JSON text.
 */
#include "bridge/registration/host_manifest.hpp"

namespace korvu {
namespace {

// ordered_json keeps insertion order, so the allow list comes first, followed by description,
// name, path and type.
nlohmann::ordered_json manifest_with(const char* list_key, nlohmann::ordered_json allowed,
                                     const std::string& executable) {
    nlohmann::ordered_json manifest;
    manifest[list_key] = std::move(allowed);
    manifest["description"] = NATIVE_HOST_DESCRIPTION;
    manifest["name"] = NATIVE_HOST_NAME;
    manifest["path"] = executable;
    manifest["type"] = "stdio";
    return manifest;
}

}  // namespace

nlohmann::ordered_json chromium_manifest(const std::string& executable) {
    auto origins = nlohmann::ordered_json::array();
    // Each origin is copied into a JSON string in the table's order.
    for (auto origin : ALLOWED_ORIGINS) origins.push_back(origin);
    return manifest_with("allowed_origins", std::move(origins), executable);
}

nlohmann::ordered_json firefox_manifest(const std::string& executable) {
    return manifest_with("allowed_extensions",
                         nlohmann::ordered_json::array({FIREFOX_EXTENSION_ID}), executable);
}

std::string manifest_text(const nlohmann::ordered_json& manifest) {
    // Texts reaching a manifest are valid UTF-8 already; replace rather than
    // throw should one ever not be.
    return manifest.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace korvu
