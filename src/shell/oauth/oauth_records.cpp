/*
 * Builds OAuthResult values from a callback outcome and writes both records as ordered JSON, with
 * an absent text written as null rather than left out.
 */
#include "shell/oauth/oauth_records.hpp"

namespace korvu::oauth {
namespace {

nlohmann::ordered_json text_or_null(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

OAuthResult OAuthResult::from_outcome(const Result<std::string>& outcome) {
    // An empty code is still a success; only a failed outcome goes through failed(), carrying the
    // outcome's error text.
    if (outcome) return OAuthResult{.success = true, .code = *outcome, .error = std::nullopt};
    return failed(outcome.error());
}

OAuthResult OAuthResult::failed(std::string error) {
    return OAuthResult{.success = false, .code = std::nullopt, .error = std::move(error)};
}

nlohmann::ordered_json to_json(const OAuthResult& result) {
    nlohmann::ordered_json json;
    json["success"] = result.success;
    json["code"] = text_or_null(result.code);
    json["error"] = text_or_null(result.error);
    return json;
}

nlohmann::ordered_json to_json(const ServerStartResult& result) {
    nlohmann::ordered_json json;
    json["success"] = result.success;
    json["port"] = result.port;
    json["error"] = text_or_null(result.error);
    return json;
}

}  // namespace korvu::oauth
